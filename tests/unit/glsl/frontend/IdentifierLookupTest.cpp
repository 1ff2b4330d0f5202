// Names in expressions: variables in reach, functions only where called,
// built-ins only where their stage and version declare them.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

class IdentifierLookupTest : public SourceCompileTest {};

const std::string Es100 = "#version 100\nprecision mediump float;\n";
const std::string Es300 = "#version 300 es\nprecision mediump float;\nout vec4 o;\n";
const std::string Es310Out = std::string(Es310) + "out vec4 o;\n";
const std::string Gl330 = "#version 330\nout vec4 o;\n";

TEST_F(IdentifierLookupTest, UndeclaredVariables) {
  check({
      {Fragment, Es100 + "void main() {\n  gl_FragColor = vec4(undeclared);\n}\n",
       "ERROR: 0:4: 'undeclared' : undeclared identifier\n"},
      // Out of its block's scope.
      {Fragment, Es300 + "void main() {\n  { float t = 1.0; }\n  o = vec4(t);\n}\n",
       "ERROR: 0:6: 't' : undeclared identifier\n"},
      // Used before its declaration.
      {Fragment,
       Gl330 + "void main() {\n  float a = b + 1.0;\n  float b = 1.0;\n  o = vec4(a);\n}\n",
       "ERROR: 0:4: 'b' : undeclared identifier\n"},
      // One message for the name, none for the operators above it.
      {Fragment, Gl330 + "void main() {\n  o = vec4(undeclared * 2.0 + 1.0);\n}\n",
       "ERROR: 0:4: 'undeclared' : undeclared identifier\n"},
      // Nor for the conditional or the index that reads it.
      {Fragment, Gl330 + "void main() {\n  o = vec4(undeclared ? 1.0 : 0.0);\n}\n",
       "ERROR: 0:4: 'undeclared' : undeclared identifier\n"},
      {Fragment,
       Gl330 + "void main() {\n  float q[2];\n  q[undeclared] = 1.0;\n  o = vec4(q[0]);\n}\n",
       "ERROR: 0:5: 'undeclared' : undeclared identifier\n"},
      // A local hides the function of its name.
      {Fragment, Gl330 + "void main() {\n  float sin = 1.0;\n  o = vec4(sin);\n}\n", ""},
  });
}

// An operand in error has a stand-in type: the operators that read it,
// directly or through parentheses and sequences, add no message of their own.
TEST_F(IdentifierLookupTest, OneMessagePerUndeclaredName) {
  const char *Bodies[] = {
      "bool b = !undeclared;",
      "o = vec4(~undeclared);",
      "o = vec4((undeclared) + 1.0);",
      "o = vec4(((undeclared)));",
      "o = vec4((1.0, undeclared) * 2.0);",
      "o = (undeclared);",
      "bool b = undeclared && true;",
      "bool b = undeclared == o;",
      "float a[2]; bool b = a == undeclared;",
      "o = vec4(undeclared << 1);",
      "o = vec4(1 << undeclared);",
      "o = vec4(true ? undeclared : 1);",
      "o = vec4(true ? o : (undeclared));",
      "bool b = (undeclared + true) && false;",
      "o = vec4(undeclared[0]);",
      "o = vec4((undeclared)[1]);",
  };
  std::vector<Row> Cases;
  for (const char *Body : Bodies)
    Cases.push_back({Fragment, Gl330 + "void main() {\n  " + Body + "\n}\n",
                     "ERROR: 0:4: 'undeclared' : undeclared identifier\n"});
  // A wrong operand is reported once, not again by the operator reading
  // its result.
  Cases.push_back({Fragment, Gl330 + "void main() {\n  bool b = -true && false;\n}\n",
                   "ERROR: 0:4: '-' : Wrong operand type. No operation '-' exists that takes "
                   "an operand of type 'const bool' (and there is no acceptable conversion)\n"});
  check(Cases);
}

TEST_F(IdentifierLookupTest, FunctionNames) {
  check({
      // A call of a name that is nothing.
      {Fragment, Es300 + "void main() {\n  o = vec4(missing(1.0));\n}\n",
       "ERROR: 0:5: 'missing' : undeclared identifier\nERROR: 0:5: invalid function call\n"},
      // A function's name that is not called is no value.
      {Fragment, Es300 + "void main() {\n  o = vec4(sin);\n}\n",
       "ERROR: 0:5: 'sin' : undeclared identifier\n"},
      {Fragment, Gl330 + "float f() { return 1.0; }\nvoid main() {\n  o = vec4(f);\n}\n",
       "ERROR: 0:5: 'f' : undeclared identifier\n"},
      {Fragment, Gl330 + "void main() {\n  o = vec4(sin + 1.0);\n}\n",
       "ERROR: 0:4: 'sin' : undeclared identifier\n"},
      // A variable called as a function: the name is the variable's.
      {Fragment, Gl330 + "void main() {\n  float v = 1.0;\n  o = vec4(v(1.0));\n}\n",
       "ERROR: 0:5: 'v' : can't use function syntax on variable\n"},
      // Declared functions are called.
      {Fragment,
       Gl330 + "float f() { return 1.0; }\nvoid main() {\n  o = vec4(f() + sin(1.0));\n}\n", ""},
  });
}

TEST_F(IdentifierLookupTest, SelectionsFromUndeclaredNames) {
  check({
      {Fragment, Es310Out + "void main() {\n  o = vec4(float(arr.length()));\n}\n",
       "ERROR: 0:5: 'arr' : undeclared identifier\nERROR: 0:5: 'length' : illegal method call\n"},
      {Fragment, Gl330 + "void main() {\n  o = vec4(sin.length());\n}\n",
       "ERROR: 0:4: 'length' : illegal method call\n"},
      {Fragment, Gl330 + "void main() {\n  o = vec4(s.member);\n}\n",
       "ERROR: 0:4: 's' : undeclared identifier\n"
       "ERROR: 0:4: 'member' : field selection requires structure, vector, or matrix on left "
       "hand side\n"},
      {Fragment, Gl330 + "void main() {\n  o.x = undeclared.x;\n}\n",
       "ERROR: 0:4: 'undeclared' : undeclared identifier\n"
       "ERROR: 0:4: 'x' : field selection requires structure, vector, or matrix on left hand "
       "side\n"},
  });
}

TEST_F(IdentifierLookupTest, BuiltInsOutsideTheirStageOrVersion) {
  check({
      {Vertex, "#version 300 es\nvoid main() {\n  gl_Position = gl_FragCoord;\n}\n",
       "ERROR: 0:3: 'gl_FragCoord' : undeclared identifier\n"},
      {Vertex, "#version 310 es\nvoid main() {\n  gl_Position = vec4(gl_LocalInvocationID);\n}\n",
       "ERROR: 0:3: 'gl_LocalInvocationID' : undeclared identifier\n"},
      {Compute,
       "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {\n"
       "  uvec3 i = gl_LocalInvocationID + uvec3(gl_FragCoord);\n}\n",
       "ERROR: 0:4: 'gl_FragCoord' : undeclared identifier\n"},
      // gl_InstanceID from 140 on.
      {Vertex, "#version 130\nvoid main() {\n  gl_Position = vec4(float(gl_InstanceID));\n}\n",
       "ERROR: 0:3: 'gl_InstanceID' : undeclared identifier\n"},
      {Vertex, "#version 140\nvoid main() {\n  gl_Position = vec4(float(gl_InstanceID));\n}\n", ""},
      {Fragment, "#version 150\nout vec4 o;\nvoid main() {\n  o = vec4(float(gl_VertexID));\n}\n",
       "ERROR: 0:4: 'gl_VertexID' : undeclared identifier\n"},
      // texture() from GLSL ES 300 on; the 100 form is texture2D().
      {Fragment,
       Es100 + "uniform sampler2D s;\nvoid main() {\n  gl_FragColor = texture(s, vec2(0.0));\n}\n",
       "ERROR: 0:5: 'texture' : undeclared identifier\nERROR: 0:5: invalid function call\n"},
      {Fragment,
       Es100 +
           "uniform sampler2D s;\nvoid main() {\n  gl_FragColor = texture2D(s, vec2(0.0));\n}\n",
       ""},
  });
}

} // namespace
} // namespace pxc
