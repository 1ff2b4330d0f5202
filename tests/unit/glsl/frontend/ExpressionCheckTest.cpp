// Expression typing, field selections, calls and the output-write rules,
// compiled from source: the messages of a function body, the result types
// the tree dump names, and the whole-program facts the writes record.
#include "ShaderUnits.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pxc {
namespace {

struct Compiled {
  bool Ok = false;
  std::string Messages;
  std::string Tree;
  uint32_t InternalErrors = 0;
  uint32_t Flags = 0;
};

class ExpressionCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
  }
  void TearDown() override { GLSLShutDownCompiler(&Data); }

  Compiled compile(const std::string &Source, uint32_t Kind = 1, uint32_t Api = 0,
                   bool CompileOnly = true, bool DumpTree = true, bool FromIntermediate = false) {
    Data.languageProfile = Api;
    ShaderUnits Sources({Source});
    GLSLShaderRequest Request = {};
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Kind;
    Request.wholeProgramChecks = 1;
    Request.compileOnly = CompileOnly;
    Request.intermediateSupplied = FromIntermediate;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    GLSLModuleResult *Result = nullptr;
    Compiled Out;
    if (DumpTree) {
      Data.state->parseTreeDump = [](void *User, const char *Text) {
        *static_cast<std::string *>(User) = Text;
      };
      Data.state->parseTreeDumpUser = &Out.Tree;
    } else {
      Data.state->parseTreeDump = nullptr;
      Data.state->parseTreeDumpUser = nullptr;
    }
    Out.Ok = GLSLCompileSource(&Request, &Result, &Out.Flags, &Log, 0);
    for (uint32_t I = 0; I < Log.stored; ++I)
      Out.Messages += InfoLogGetMessage(&Log, I)->text.text;
    Out.InternalErrors = Log.internalErrors;
    FreeGLSLModuleResult(Result);
    InfoLogFree(&Log);
    Data.state->infoLog = nullptr;
    return Out;
  }

public:
  // Without a tree dump: the dumps of huge trees are not what is tested.
  Compiled compileSource(const std::string &Source) { return compile(Source, 1, 0, true, false); }

  // The nodes use marking visits in the compiles until the next call go to
  // Counter (null: counted nowhere).
  void countUseMarkingVisits(uint64_t *Counter) { Data.state->useMarkingVisits = Counter; }

protected:
  GLSLCompilerData Data;
};

const char *const TwoOperands = "'%s' : Wrong operand types. No operation '%s' exists that takes "
                                "a left-hand operand of type '%s' and a right operand of type "
                                "'%s' (and there is no acceptable conversion)\n";

std::string twoOperandError(int Line, const std::string &Op, const std::string &Left,
                            const std::string &Right) {
  char Text[512];
  std::snprintf(Text, sizeof Text, TwoOperands, Op.c_str(), Op.c_str(), Left.c_str(),
                Right.c_str());
  return "ERROR: 0:" + std::to_string(Line) + ": " + Text;
}

// Operator typing: the result type the operator node's symbol names, or
// the exact messages.
TEST_F(ExpressionCheckTest, OperatorTyping) {
  struct Case {
    uint32_t Api;
    const char *Header;     // version line and declarations
    const char *Expression; // an expression statement
    const char *ResultType; // the operator's "@result_<type>", or null
    std::string Messages;
  } Cases[] = {
      // int and float: converted where the version allows it.
      {0, "#version 120\nint i; float f;\n", "i + f", "float", ""},
      {1, "#version 300 es\nprecision mediump float; precision mediump int; int i; float f;\n",
       "f + i", nullptr, twoOperandError(4, "+", "float", "int")},
      {1,
       "#version 310 es\n#extension GL_EXT_shader_implicit_conversions : require\n"
       "precision mediump float; precision mediump int; int i; float f;\n",
       "f + i", "float", ""},
      {0, "#version 120\nivec3 a; int i; float f;\n", "a * i", "ivec3", ""},
      {0, "#version 120\nivec3 a; int i; float f;\n", "a * f", "vec3", ""},
      // Linear algebra.
      {0, "#version 120\nmat3x2 m; vec3 v3; vec2 v2;\n", "m * v3", "vec2", ""},
      {0, "#version 120\nmat3x2 m; vec3 v3; vec2 v2;\n", "v3 * m", nullptr,
       twoOperandError(4, "*", "3-component vector of float", "3X2 matrix of float")},
      {0, "#version 120\nmat3x2 m; vec3 v3; vec2 v2;\n", "v2 * m", "vec3", ""},
      {0, "#version 400\ndmat3x2 m; dvec2 v;\n", "v * m", "dvec3", ""},
      // Swizzles.
      {0, "#version 120\nvec4 v;\n", "v.xyz", "vec3", ""},
      {0, "#version 120\nvec2 v;\n", "v.z", nullptr,
       "ERROR: 0:4: 'z' : vector field selection out of range\n"},
      {0, "#version 410\nfloat f;\n", "f.x", nullptr,
       "ERROR: 0:4: 'x' : field selection requires structure or vector on left hand side\n"},
      {0, "#version 420\nfloat f;\n", "f.xx", "vec2", ""},
      // One operand.
      {0, "#version 120\nbool b;\n", "-b", nullptr,
       "ERROR: 0:4: '-' : Wrong operand type. No operation '-' exists that takes an operand "
       "of type 'bool' (and there is no acceptable conversion)\n"},
      {0, "#version 120\nbvec2 b;\n", "!b", nullptr,
       "ERROR: 0:4: '!' : Wrong operand type. No operation '!' exists that takes an operand "
       "of type '2-component vector of bool' (and there is no acceptable conversion)\n"},
      // Arrays compared.
      {0, "#version 120\nfloat a[2]; float b[3];\n", "a == b", nullptr,
       "ERROR: 0:4: '==' : Wrong operand types. Array size mismatch at dimension 1 (2 vs 3)\n"},
      {0, "#version 430\nfloat a[2]; float b[2][2];\n", "a != b", nullptr,
       "ERROR: 0:4: '!=' : Wrong operand types. Array dimension mismatch (1 vs 2)\n"},
      {0, "#version 430\nuniform float u[]; float a[2];\n", "a == u", nullptr,
       "ERROR: 0:4: '==' : Wrong operand types. Array sizes must be explicitly declared before "
       "use\n"},
      {0, "#version 430\nfloat a[2]; float f;\n", "a == f", nullptr,
       twoOperandError(4, "==", "arrays of float", "float")},
      {0, "#version 430\nfloat a[2]; float b[2];\n", "a == b", "bool", ""},
      {0, "#version 430\nuniform sampler2D s;\n", "s == s", nullptr,
       twoOperandError(4, "==", "uniform sampler2D", "uniform sampler2D")},
      // Shifts: the left's type; a vector shift count of the left's size.
      {0, "#version 430\nivec2 iv; uvec2 uv; int i;\n", "uv << iv", "uvec2", ""},
      {0, "#version 430\nivec2 iv; uvec2 uv; int i;\n", "iv >> 1", "ivec2", ""},
      {0, "#version 430\nivec2 iv; uvec2 uv; int i;\n", "i << iv", nullptr,
       twoOperandError(4, "<<", "int", "2-component vector of int")},
      {0, "#version 430\nivec2 iv; ivec3 v3;\n", "iv << v3", nullptr,
       twoOperandError(4, "<<", "2-component vector of int", "3-component vector of int")},
      // Logical operators and the integer and numeric unary ones.
      {0, "#version 430\nbool b;\n", "b ^^ 1", nullptr,
       twoOperandError(4, "^^", "bool", "const int")},
      {0, "#version 430\nbvec2 b;\n", "b && b", nullptr,
       twoOperandError(4, "&&", "2-component vector of bool", "2-component vector of bool")},
      {0, "#version 430\nuvec2 u;\n", "~u", "uvec2", ""},
      {0, "#version 430\nfloat f;\n", "~f", nullptr,
       "ERROR: 0:4: '~' : Wrong operand type. No operation '~' exists that takes an operand "
       "of type 'float' (and there is no acceptable conversion)\n"},
      {0, "#version 430\nbool b;\n", "++b", nullptr,
       "ERROR: 0:4: '++' : Wrong operand type. No operation '++' exists that takes an operand "
       "of type 'bool' (and there is no acceptable conversion)\n"},
      // Relational operators take scalars only.
      {0, "#version 430\nvec3 v;\n", "v < v", nullptr,
       twoOperandError(4, "<", "3-component vector of float", "3-component vector of float")},
      // Constant indices.
      {0, "#version 120\nfloat a[4];\n", "a[5]", nullptr,
       "ERROR: 0:4: Array index '5' out of bounds. Array size is 4\n"},
      {0, "#version 120\nvec3 v;\n", "v[3]", nullptr,
       "ERROR: 0:4: '[' : field selection out of range '3'\n"},
      // Samplers indexed by a variable.
      {1,
       "#version 300 es\nprecision mediump float; precision mediump int; precision lowp sampler2D; "
       "uniform sampler2D s[2]; int i;\n",
       "texture(s[i], vec2(0.0)).x", nullptr,
       "ERROR: 0:4: '[i]' : arrays of samplers may only be indexed by a constant integer "
       "expression\n"},
      {1,
       "#version 320 es\nprecision mediump float; precision mediump int; precision lowp sampler2D; "
       "uniform sampler2D s[2]; int i;\n",
       "texture(s[i], vec2(0.0)).x", "float", ""},
      // The conditional converts its int operand.
      {0, "#version 120\nbool c; int i; float f;\n", "c ? i : f", "float", ""},
  };
  for (const Case &C : Cases) {
    // An expression statement: the expression's own type is what is seen.
    std::string Source = std::string(C.Header) + "void main() {\n  " + C.Expression + ";\n}\n";
    Compiled Out = compile(Source, 1, C.Api);
    SCOPED_TRACE(Source);
    EXPECT_EQ(Out.Messages, C.Messages);
    EXPECT_EQ(Out.InternalErrors, 0u);
    if (C.ResultType) {
      EXPECT_NE(Out.Tree.find(std::string("#@result_") + C.ResultType + "@"), std::string::npos)
          << Out.Tree;
    }
  }
}

// Constant indices: a negative one, and the size they record for an
// unsized array, which a later declaration of its size must reach.
TEST_F(ExpressionCheckTest, ConstantIndices) {
  const char *const UsedHigher = "ERROR: 0:6: 'a' : higher index value already used for the "
                                 "array\n";
  struct Case {
    const char *Source;
    const char *Messages;
  } Cases[] = {
      {"#version 120\nvoid main() {\n  float a[4];\n  a[-1] = 1.0;\n}\n",
       "ERROR: 0:4: Array index '-1' is negative\n"},
      {"#version 120\nfloat a[];\nvoid f() {\n  a[7] = 1.0;\n}\nfloat a[7];\n"
       "void main() { f(); }\n",
       UsedHigher},
      {"#version 120\nfloat a[];\nvoid f() {\n  a[7] = 1.0;\n}\nfloat a[8];\n"
       "void main() { f(); }\n",
       ""},
      {"#version 120\nfloat a[];\nvoid f() {\n  int i = 1;\n  a[i] = 1.0;\n}\n"
       "void main() { f(); }\n",
       "ERROR: 0:5: '[' : array must be redeclared with a size before being indexed with a "
       "variable\n"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(compile(C.Source).Messages, C.Messages) << C.Source;
}

// Indices that are not constant, by what they index and the version; and
// what may be indexed at all.
TEST_F(ExpressionCheckTest, NonConstantIndices) {
  const char *const Es = "precision mediump float;\nuniform highp int k;\n";
  const char *const Gl = "uniform int k;\n";
  struct Case {
    uint32_t Api;
    const char *Version;
    const char *Declaration;
    const char *Use;
    const char *Messages;
  } Cases[] = {
      {1, "300 es", "out vec4 o[2];", "o[k] = vec4(1.0);",
       "ERROR: 0:5: '[k]' : constant integer expression required\n"},
      {0, "330", "out vec4 o[2];", "o[k] = vec4(1.0);", ""},
      {1, "310 es", "uniform U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;",
       "ERROR: 0:6: '[k]' : arrays of uniform blocks may only be indexed by a constant integer "
       "expression\n"},
      {1, "320 es", "uniform U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;", ""},
      {0, "330", "uniform U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;",
       "ERROR: 0:5: '[k]' : arrays of uniform blocks may only be indexed by a constant integer "
       "expression\n"},
      {0, "400", "uniform U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;", ""},
      {1, "310 es", "buffer U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;",
       "ERROR: 0:6: '[k]' : arrays of buffer blocks may only be indexed by a constant integer "
       "expression\n"},
      {0, "430", "buffer U { vec4 x; } u[2];\nout vec4 o;", "o = u[k].x;", ""},
      {1, "310 es", "layout(rgba8) readonly uniform highp image2D im[2];\nout vec4 o;",
       "o = imageLoad(im[k], ivec2(0));",
       "ERROR: 0:6: '[k]' : arrays of images may only be indexed by a constant integer "
       "expression\n"},
      {0, "430", "layout(rgba8) readonly uniform image2D im[2];\nout vec4 o;",
       "o = imageLoad(im[k], ivec2(0));", ""},
      {0, "330", "float a[2];\nout vec4 o;", "o = vec4(a[1.0]);",
       "ERROR: 0:5: '[1.0]' : (unsigned) integer expression required\n"},
      {0, "330", "float f;\nout vec4 o;", "o = vec4(f[0]);",
       "ERROR: 0:5: 'f' : left of '[' is not of type array, matrix, or vector\n"},
  };
  for (const Case &C : Cases) {
    std::string Source = std::string("#version ") + C.Version + "\n" + (C.Api ? Es : Gl) +
                         C.Declaration + "\nvoid main() { " + C.Use + " }\n";
    EXPECT_EQ(compile(Source, 1, C.Api).Messages, C.Messages) << Source;
  }
}

// Memory qualifiers of buffer members against the operators using them.
TEST_F(ExpressionCheckTest, ReadonlyAndWriteonlyMembers) {
  const std::string Header = "#version 430\nlayout(std430) buffer B { readonly float r; "
                             "writeonly float w; };\nout vec4 o;\nvoid main() {\n  ";
  const std::string Write = "ERROR: 0:5: cannot write to a readonly variable\n";
  const std::string Read = "ERROR: 0:5: cannot read from a writeonly variable\n";
  struct Case {
    const char *Body;
    std::string Messages;
  } Cases[] = {
      {"r++;", Write},
      {"r += 1.0;", Write},
      {"o = vec4(w + 1.0);", Read},
      {"o = vec4(-w);", Read},
      {"w = r + 1.0; o = vec4(r);", ""},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(compile(Header + C.Body + "\n}\n").Messages, C.Messages) << C.Body;
}

// The integer operators are refused before desktop 130 and ES 300, and the
// parse stops there. GL_EXT_gpu_shader4, which would bring "%" to earlier
// versions, is not offered.
TEST_F(ExpressionCheckTest, IntegerOperatorsByVersion) {
  struct Case {
    uint32_t Api;
    const char *Version;
    const char *Statement;
    const char *Messages;
  } Cases[] = {
      {0, "120", "j = ~i;", "ERROR: 0:6: 'bitwise operators' :  requires language version 130\n"},
      {0, "120", "j = i << 1;", "ERROR: 0:6: '<< operators' :  requires language version 130\n"},
      {0, "120", "j = i & 1;", "ERROR: 0:6: '& operators' :  requires language version 130\n"},
      {0, "120", "j = i % 2;", "ERROR: 0:6: 'modulus operator' :  requires language version 130\n"},
      {0, "120", "j %= 2;",
       "ERROR: 0:6: 'modulus assign operator' :  requires language version 130\n"},
      {0, "120", "j |= 1;", "ERROR: 0:6: '|= operators' :  requires language version 130\n"},
      {1, "100", "j = i >> 1;", "ERROR: 0:6: '>> operators' :  requires language version 300\n"},
      {1, "100", "j = i ^ 1;", "ERROR: 0:6: '^ operators' :  requires language version 300\n"},
      {0, "120\n#extension GL_EXT_gpu_shader4 : enable", "j = i % 2;",
       "WARNING: 0:2: Extension GL_EXT_gpu_shader4 not supported\n"
       "ERROR: 0:7: 'modulus operator' :  requires language version 130\n"},
      {0, "130", "j = (i % 2) & ~(i << 1) | (j >>= 1) ^ (j &= 3);", ""},
      {1, "300 es", "j = (i % 2) & ~(i << 1) | (j >>= 1) ^ (j &= 3);", ""},
  };
  for (const Case &C : Cases) {
    std::string Source = std::string("#version ") + C.Version +
                         "\nprecision mediump float;\nprecision mediump int;\n"
                         "void main() {\n  int i = 3, j = 1;\n  " +
                         C.Statement + "\n}\n";
    Compiled Out = compile(Source, 1, C.Api);
    EXPECT_EQ(Out.Messages, C.Messages) << Source;
    EXPECT_EQ(Out.Ok, !*C.Messages) << Source;
  }
}

// Compound assignments: the shapes each operator takes, and the target.
TEST_F(ExpressionCheckTest, CompoundAssignments) {
  const char *const Header = "#version 430\nvec3 v; mat3 m3; mat2 m2; int i; ivec2 iv; float f; "
                             "uint u; const float c = 1.0;\nvoid main() {\n  ";
  struct Case {
    const char *Statement;
    std::string Messages;
  } Cases[] = {
      {"v *= m3;", ""},
      {"m3 *= m3;", ""},
      {"v += 1.0;", ""},
      {"iv <<= iv; iv <<= 1; iv &= 1; u %= 2u;", ""},
      {"v *= m2;", twoOperandError(4, "*=", "3-component vector of float", "2X2 matrix of float")},
      {"v /= m3;", twoOperandError(4, "/=", "3-component vector of float", "3X3 matrix of float")},
      {"i <<= iv;", twoOperandError(4, "<<=", "int", "2-component vector of int")},
      {"f &= 1;", twoOperandError(4, "&=", "float", "const int")},
      {"i &= iv;", twoOperandError(4, "&=", "int", "2-component vector of int")},
      {"c += 1.0;", "ERROR: 0:4: 'assign' : l-value required (can't modify a const variable)\n"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(compile(std::string(Header) + C.Statement + "\n}\n").Messages, C.Messages)
        << C.Statement;
}

// An int operand converted for a float operator becomes a call of the
// float constructor over it; results are named by type.
TEST_F(ExpressionCheckTest, ConversionsInTheTree) {
  Compiled Out = compile("#version 120\nint i; float f;\nvoid main() {\n  f = f * i;\n}\n");
  EXPECT_EQ(Out.Messages, "");
  EXPECT_NE(Out.Tree.find("        Multiply 4:8 '*' #@result_float@"), std::string::npos)
      << Out.Tree;
  EXPECT_NE(Out.Tree.find("            Call 4:10 'i' #@function_call_@@_float_float@"),
            std::string::npos)
      << Out.Tree;
  EXPECT_NE(Out.Tree.find("              Leaf 4:10 'i' #i"), std::string::npos) << Out.Tree;
}

// A tree dump without the counters that end the names of float results
// ("@function_call_@@_float_float@12" becomes "..._float@").
std::string withoutCallCounters(const std::string &Dump) {
  std::string Tree;
  for (size_t At = 0; At < Dump.size(); ++At) {
    Tree += Dump[At];
    if (Tree.size() >= 7 && !Tree.compare(Tree.size() - 7, 7, "_float@"))
      while (At + 1 < Dump.size() && std::isdigit(uint8_t(Dump[At + 1])))
        ++At;
  }
  return Tree;
}

// Operands of lower precision are converted to the result's: the higher
// operand's for an operator and a conditional, the target's for "=".
TEST_F(ExpressionCheckTest, PrecisionConversions) {
  Compiled Out = compile("#version 300 es\nprecision mediump float;\nuniform lowp float a;\n"
                         "uniform highp float b;\nout vec4 o;\nvoid main() {\n"
                         "  lowp float l = b;\n  o = vec4(a + b, l, true ? a : b, 1.0);\n}\n",
                         1, 1);
  EXPECT_EQ(Out.Messages, "");
  EXPECT_EQ(Out.InternalErrors, 0u);
  const char *const Expected[] = {
      "          Assign 7:15 '=' #@result_float@\n"
      "            Leaf 7:13 'l' #l\n"
      "            Call 7:17 'b' #@function_call_@@_float_float@\n"
      "              Leaf 7:17 'b' #b\n",
      "              Add 8:13 '+' #@result_float@\n"
      "                Call 8:11 'a' #@function_call_@@_float_float@\n"
      "                  Leaf 8:11 'a' #a\n"
      "                Leaf 8:15 'b' #b\n",
      "              Conditional 8:28 'a' #@result_float@\n"
      "                Leaf 8:21 'true' #true\n"
      "                Sequence 8:28 'a' #@function_call_@@_float_float@\n"
      "                  Call 8:28 'a' #@function_call_@@_float_float@\n"
      "                    Leaf 8:28 'a' #a\n"
      "                Leaf 8:32 'b' #b\n",
  };
  std::string Tree = withoutCallCounters(Out.Tree);
  for (const char *Text : Expected)
    EXPECT_NE(Tree.find(Text), std::string::npos) << Text << Tree;
}

// A parenthesised sequence stands for its last element: that element is
// converted, and the sequence names the converted value.
TEST_F(ExpressionCheckTest, ConversionsOfSequences) {
  Compiled Out = compile("#version 330\nuniform bool c; uniform float f; uniform int i;\n"
                         "out vec4 o;\nvoid main() {\n  float r = c ? 1.0 : (f, i);\n"
                         "  o = vec4(r + (f, ((i))));\n}\n");
  EXPECT_EQ(Out.Messages, "");
  EXPECT_EQ(Out.InternalErrors, 0u);
  const char *const Expected[] = {
      "              Parenthesised 5:23 'f' #@function_call_@@_float_float@\n"
      "                Leaf 5:23 'f' #f\n"
      "                Call 5:26 'i' #@function_call_@@_float_float@\n"
      "                  Leaf 5:26 'i' #i\n",
      "                Parenthesised 6:16 'f' #@function_call_@@_float_float@\n"
      "                  Leaf 6:16 'f' #f\n"
      "                  Parenthesised 6:20 '(' #@function_call_@@_float_float@\n"
      "                    Parenthesised 6:21 'i' #@function_call_@@_float_float@\n"
      "                      Call 6:21 'i' #@function_call_@@_float_float@\n"
      "                        Leaf 6:21 'i' #i\n",
  };
  std::string Tree = withoutCallCounters(Out.Tree);
  for (const char *Text : Expected)
    EXPECT_NE(Tree.find(Text), std::string::npos) << Text << Tree;
}

// Elements, components and members of constants become constants: the
// index and selection nodes are gone from the tree. An index past the end
// stays an index and is reported.
TEST_F(ExpressionCheckTest, SelectionsOfConstantsFold) {
  Compiled Out = compile("#version 430\n"
                         "const float K[3] = float[3](1.0, 2.5, 4.0);\n"
                         "const vec3 V = vec3(1.0, 2.0, 3.0);\n"
                         "uniform float u; out vec4 o;\n"
                         "void main() { o = vec4(K[1] + u, V.zy + u, V[0] + u); }\n");
  EXPECT_EQ(Out.Messages, "");
  EXPECT_NE(Out.Tree.find("Leaf 5:24 '[' #@result_float@"), std::string::npos) << Out.Tree;
  EXPECT_NE(Out.Tree.find("Leaf 5:34 '.' #@result_vec2@"), std::string::npos) << Out.Tree;
  EXPECT_NE(Out.Tree.find("Leaf 5:44 '[' #@result_float@"), std::string::npos) << Out.Tree;
  Out = compile("#version 430\nconst float K[3] = float[3](1.0, 2.5, 4.0);\nuniform float u;\n"
                "void main() { float x = K[3] + u; }\n");
  EXPECT_EQ(Out.Messages, "ERROR: 0:4: Array index '3' out of bounds. Array size is 3\n");
  EXPECT_NE(Out.Tree.find("Index 4:25 '[' #@result_float@"), std::string::npos) << Out.Tree;
}

// Outside loops a plain local assigned a literal names the literal where
// it is read; inside a loop, and after another write, it names itself.
TEST_F(ExpressionCheckTest, KnownValues) {
  Compiled Out = compile("void main() {\n"
                         "  float x = 1.0;\n"
                         "  float y = x * 2.0;\n"
                         "  for (int i = 0; i < 2; ++i) y = x + y;\n"
                         "  x += y;\n"
                         "  y = x - y;\n"
                         "  gl_FragColor = vec4(y);\n"
                         "}\n");
  EXPECT_EQ(Out.Messages, "");
  // x's known 1.0 stands in its place, so x * 2.0 folds to 2.0.
  EXPECT_NE(Out.Tree.find("Leaf 3:14 '*' #40000000\n"), std::string::npos) << Out.Tree;
  EXPECT_NE(Out.Tree.find("Leaf 4:34 'x' #x\n"), std::string::npos) << Out.Tree;
  EXPECT_NE(Out.Tree.find("Leaf 6:6 'x' #x\n"), std::string::npos) << Out.Tree;
}

TEST_F(ExpressionCheckTest, LValues) {
  struct Case {
    const char *Body;
    const char *Messages;
  } Cases[] = {
      {"vec2 v; v.xx += vec2(1.0);",
       "ERROR: 0:3: 'assign' : l-value of swizzle cannot have duplicate components\n"},
      {"const float c = 1.0; c++;",
       "ERROR: 0:3: '++' : l-value required (can't modify a const variable)\n"},
      {"vec2 v; v.xy += vec2(1.0); v.x++;", ""},
  };
  for (const Case &C : Cases) {
    std::string Source = std::string("#version 120\nvoid main() {\n") + C.Body + "\n}\n";
    EXPECT_EQ(compile(Source).Messages, C.Messages) << C.Body;
  }
}

TEST_F(ExpressionCheckTest, FieldNames) {
  struct Case {
    const char *Body;
    const char *Messages;
  } Cases[] = {
      {"vec4 v; float f = v.xg;",
       "ERROR: 0:3: 'xg' : vector field components do not come from the same set\n"},
      {"vec4 v; float f = v.xyzwx;", "ERROR: 0:3: 'xyzwx' : illegal vector field selection\n"},
      {"vec4 v; vec4 w = v.stpq + v.rgba + v.xyzw;", ""},
  };
  for (const Case &C : Cases) {
    std::string Source = std::string("#version 120\nvoid main() {\n") + C.Body + "\n}\n";
    EXPECT_EQ(compile(Source).Messages, C.Messages) << C.Body;
  }
  // The three letter sets name one swizzle symbol; w is written '{'.
  Compiled Out = compile("void main() {\n vec4 v; vec2 a = v.xw; vec2 b = v.ra;\n}\n");
  EXPECT_EQ(Out.Messages, "");
  size_t First = Out.Tree.find("Leaf 2:20 'xw' #@x{_@swizzle\n");
  EXPECT_NE(First, std::string::npos) << Out.Tree;
  EXPECT_NE(Out.Tree.find("Leaf 2:35 'ra' #@x{_@swizzle\n"), std::string::npos) << Out.Tree;
}

// The output-write rules of a fragment shader.
TEST_F(ExpressionCheckTest, FragmentOutputWrites) {
  struct Case {
    uint32_t Api;
    const char *Source;
    const char *Messages;
  } Cases[] = {
      {0, "void main() {\n  gl_FragColor = vec4(1.0);\n  gl_FragData[0] = vec4(1.0);\n}\n",
       "ERROR: 0:3: Fragment shader may not write to more than one of gl_FragColor, gl_FragData "
       "or custom fragment output variables\n"},
      {0, "void main() {\n  gl_FragColor = vec4(1.0);\n  gl_FragColor = vec4(0.0);\n}\n", ""},
      {0,
       "#version 130\nout vec4 o;\nvoid main() {\n  o = vec4(1.0);\n  gl_FragColor = vec4(1.0);\n"
       "}\n",
       "ERROR: 0:5: Fragment shader may not write to more than one of gl_FragColor, gl_FragData "
       "or custom fragment output variables\n"},
      // Without GL_EXT_draw_buffers an ES 100 shader has one draw buffer;
      // a write makes the array active up to its index.
      {1, "void main() {\n  gl_FragData[0] = vec4(1.0);\n}\n", ""},
      {1, "void main() {\n  gl_FragData[1] = vec4(1.0);\n}\n",
       "ERROR: 0:2: Active array size for gl_FragData is 2, greater than number of draw buffers "
       "supported: 1\n"},
  };
  Data.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = 4;
  for (const Case &C : Cases)
    EXPECT_EQ(compile(C.Source, 1, C.Api).Messages, C.Messages) << C.Source;
}

// Tessellation control outputs are written only at gl_InvocationID (an
// index not declared yet is not judged); one message per write. GLSL 4.30
// section 4.3.6: a per-vertex output used as an l-value must have the
// identifier gl_InvocationID as its vertex index, so a write of the whole
// array (assigned, passed to an out or inout parameter) is refused too.
// Patch outputs are written freely.
TEST_F(ExpressionCheckTest, PerVertexOutputWrites) {
  const std::string PerVertex = "ERROR: 0:4: Per-vertex output variables can only be assigned to "
                                "with the index gl_InvocationID.\n";
  struct Case {
    int Version;
    const char *Body; // declarations and main, all on line 4
    std::string Messages;
  } Cases[] = {
      {400, "void main() { o[0] = vec4(1.0); }\n", PerVertex},
      {400, "void main() { int i = 1; o[i].x = 1.0; }\n", PerVertex},
      {400, "void main() { o[gl_InvocationID] = vec4(1.0); }\n", ""},
      // The whole array, as it stands and inside parentheses.
      {400, "void main() { vec4 r[3]; o = r; }\n", PerVertex},
      {400, "void main() { (o) = vec4[3](vec4(1.0), vec4(2.0), vec4(3.0)); }\n", PerVertex},
      {400, "void main() { vec4 r[3]; r = o = r; }\n", PerVertex},
      {400, "struct S { float f; vec2 g; }; out S t[]; void main() { S r[3]; t = r; }\n",
       PerVertex},
      {430, "out float s[][2]; void main() { float r[3][2]; s = r; }\n", PerVertex},
      // Passed whole to a parameter that writes it.
      {400, "void f(out vec4 x[3]) { x[0] = vec4(1.0); } void main() { f(o); }\n", PerVertex},
      {400, "void f(inout vec4 x[3]) { x[0] = vec4(1.0); } void main() { f((o)); }\n", PerVertex},
      {400, "void f(vec4 x[3]) {} void main() { f(o); vec4 r[3] = o; }\n", ""},
      // The vertex dimension is the first one indexed.
      {430,
       "out float s[][2]; void main() { s[gl_InvocationID][1] = 1.0; "
       "s[gl_InvocationID] = float[2](1.0, 2.0); }\n",
       ""},
      {430, "out float s[][2]; void main() { s[1][gl_InvocationID] = 1.0; }\n", PerVertex},
      {400, "void main() { (o)[gl_InvocationID] = vec4(1.0); o[(gl_InvocationID)].x = 1.0; }\n",
       ""},
      {400, "void main() { (o)[1] = vec4(1.0); }\n", PerVertex},
      {400, "out B { float x; } b[]; void main() { b[gl_InvocationID] = b[0]; }\n", ""},
      {400, "out B { float x; } b[]; void main() { b[1] = b[0]; }\n", PerVertex},
      // A selection refused already brings no second message.
      {400, "void main() { o.x = 1.0; }\n",
       "ERROR: 0:4: '.' : cannot apply dot operator to an array\n"},
      {400,
       "struct S { float f; }; patch out float p[4]; patch out S q; void main() { "
       "p = float[4](1.0, 2.0, 3.0, 4.0); q = S(1.0); p[1] = 2.0; }\n",
       ""},
  };
  for (const Case &C : Cases) {
    std::string Source = "#version " + std::to_string(C.Version) +
                         "\nlayout(vertices = 3) out;\nout vec4 o[];\n" + C.Body;
    EXPECT_EQ(compile(Source, 4).Messages, C.Messages) << C.Body;
  }
}

// The write rules, by assignment and through out parameters: one message
// per offending write.
TEST_F(ExpressionCheckTest, WriteRules) {
  struct Case {
    uint32_t Kind;
    uint32_t Api;
    const char *Source;
    const char *Messages;
  } Cases[] = {
      {4, 0,
       "#version 400\nlayout(vertices = 3) out;\nvoid main() {\n"
       "  gl_out[0].gl_Position = vec4(1.0);\n"
       "  gl_out[gl_InvocationID].gl_Position = vec4(1.0);\n}\n",
       "ERROR: 0:4: Per-vertex output variables can only be assigned to with the index "
       "gl_InvocationID.\n"},
      {4, 0,
       "#version 400\nlayout(vertices = 3) out;\nvoid f(out vec4 x) { x = vec4(1.0); }\n"
       "void main() {\n  f(gl_out[0].gl_Position);\n  f(gl_out[gl_InvocationID].gl_Position);\n}\n",
       "ERROR: 0:5: Per-vertex output variables can only be assigned to with the index "
       "gl_InvocationID.\n"},
      {0, 0,
       "#version 130\nvoid main() {\n  gl_ClipVertex = vec4(1.0);\n  gl_ClipDistance[0] = 1.0;\n"
       "  gl_Position = vec4(1.0);\n}\n",
       "ERROR: 0:4: Vertex shader may not write to both gl_ClipDistance and gl_ClipVertex\n"},
      {0, 0,
       "#version 130\nvoid f(out float x) { x = 1.0; }\nvoid main() {\n"
       "  gl_ClipVertex = vec4(1.0);\n  f(gl_ClipDistance[0]);\n  gl_Position = vec4(1.0);\n}\n",
       "ERROR: 0:5: Vertex shader may not write to both gl_ClipDistance and gl_ClipVertex\n"},
      {1, 0, "#version 400\nvoid f(out int x) { x = 1; }\nvoid main() {\n  f(gl_SampleID);\n}\n",
       "ERROR: 0:4: Shader may not write to input variable gl_SampleID\n"},
      {1, 0, "#version 400\nvoid f(inout int x) { x = 1; }\nvoid main() {\n  f(gl_SampleID);\n}\n",
       "ERROR: 0:4: Shader may not write to input variable gl_SampleID\n"},
      {1, 0,
       "#version 130\nout vec4 o;\nvoid f(out vec4 x) { x = vec4(1.0); }\nvoid main() {\n"
       "  o = vec4(1.0);\n  f(gl_FragColor);\n}\n",
       "ERROR: 0:6: Fragment shader may not write to more than one of gl_FragColor, gl_FragData "
       "or custom fragment output variables\n"},
      {1, 1,
       "#version 100\nprecision mediump float;\nvoid main() {\n"
       "  gl_FragColor = gl_LastFragData[0];\n}\n",
       "ERROR: 0:4: gl_LastFragData requires the extension GL_EXT_shader_framebuffer_fetch\n"},
      {1, 1,
       "#version 100\n#extension GL_EXT_shader_framebuffer_fetch : require\n"
       "precision mediump float;\nvoid main() {\n  gl_FragColor = gl_LastFragData[0];\n}\n",
       ""},
  };
  Data.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = 4;
  Data.builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES] = 32;
  // An index sizes gl_ClipDistance, to at most this limit.
  Data.builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 8;
  for (const Case &C : Cases)
    EXPECT_EQ(compile(C.Source, C.Kind, C.Api).Messages, C.Messages) << C.Source;
}

// What the writes and reads of a shader leave in the compiler state for
// the code generator: buffer writes, gl_PrimitiveID read, a precise output
// written, pixel local storage written (and whether before the outputs).
TEST_F(ExpressionCheckTest, FactsOfWritesAndReads) {
  const std::string Pls = "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : "
                          "require\nprecision mediump float;\n__pixel_localEXT L { "
                          "layout(rgba8) highp vec4 c; } pls;\nout vec4 o;\n";
  struct Case {
    uint32_t Api;
    std::string Source;
    uint8_t Buffer, PrimitiveId, Precise, PlsWritten, PlsFirst;
    const char *Messages;
  } Cases[] = {
      {0,
       "#version 430\nlayout(std430) buffer B { float x; };\nout vec4 o;\n"
       "void main() { o = vec4(x); }\n",
       0, 0, 0, 0, 0, ""},
      {0,
       "#version 430\nlayout(std430) buffer B { float x[]; };\nout vec4 o;\n"
       "void main() { x[1] = 1.0; o = vec4(1.0); }\n",
       1, 0, 0, 0, 0, ""},
      {0, "#version 400\nprecise out vec4 o;\nvoid main() { o = vec4(float(gl_PrimitiveID)); }\n",
       0, 1, 1, 0, 0, ""},
      // A precise output written through an out parameter.
      {0,
       "#version 400\nprecise out vec4 o;\nvoid f(out vec4 v) { v = vec4(1.0); }\n"
       "void main() { f(o); }\n",
       0, 0, 1, 0, 0, ""},
      {1, Pls + "void main() {\n  o = vec4(1.0);\n  pls.c = vec4(1.0);\n}\n", 0, 0, 0, 1, 0, ""},
      {1, Pls + "void main() {\n  pls.c = vec4(1.0);\n  o = vec4(1.0);\n}\n", 0, 0, 0, 1, 1,
       "ERROR: 0:8: Fragment shader may not write to gl_FragColor, gl_FragData or custom "
       "fragment output variables as well as pixel local storage variables.\n"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Source);
    EXPECT_EQ(compile(C.Source, 1, C.Api).Messages, C.Messages);
    const GLSLCompilerState *State = Data.state;
    EXPECT_EQ(State->bufferWritten, C.Buffer);
    EXPECT_EQ(State->primitiveIdRead, C.PrimitiveId);
    EXPECT_EQ(State->preciseOutput, C.Precise);
    EXPECT_EQ(State->plsWritten, C.PlsWritten);
    EXPECT_EQ(State->plsWrittenFirst, C.PlsFirst);
  }
}

// A desktop vertex shader below 130 must write gl_Position (a full
// compile only); the writes of gl_PointSize reach the result flags.
TEST_F(ExpressionCheckTest, PositionWritten) {
  Compiled Missing = compile("void main() { }\n", 0, 0, false);
  EXPECT_FALSE(Missing.Ok);
  EXPECT_EQ(Missing.Messages, "ERROR: gl_Position must be written by all paths through a vertex "
                              "shader.\n");
  EXPECT_TRUE(compile("void main() { }\n", 0, 0, true).Ok);
  EXPECT_TRUE(compile("#version 130\nvoid main() { }\n", 0, 0, false).Ok);
  Compiled Written =
      compile("void main() { gl_Position = vec4(0.0); gl_PointSize = 1.0; }\n", 0, 0, false);
  EXPECT_TRUE(Written.Ok) << Written.Messages;
}

struct SmallStackJob {
  ExpressionCheckTest *Test;
  std::string Source;
  Compiled Out;
  uint64_t Visits = 0;
};

// Compiles a job's source on a thread with a 256 KiB stack.
void compileOnSmallStack(SmallStackJob &Job);

// A chain of 100,000 terms meets the tree's depth limit with its message;
// a balanced expression of 100,000 nodes is checked with each subtree
// marked once; both on a small stack.
TEST_F(ExpressionCheckTest, DeepAndWideExpressionsOnASmallStack) {
  std::string Chain = "float a;\nvoid main() {\n  float r = a";
  for (int I = 0; I < 100000; ++I)
    Chain += " + a";
  Chain += ";\n}\n";
  // ((a + a) * (a + a)) ... : 2^16 leaves.
  std::vector<std::string> Level(1 << 16, "a");
  for (int Depth = 0; Level.size() > 1; ++Depth) {
    std::vector<std::string> Up;
    for (size_t I = 0; I + 1 < Level.size(); I += 2)
      Up.push_back("(" + Level[I] + (Depth % 2 ? " * " : " + ") + Level[I + 1] + ")");
    Level.swap(Up);
  }
  std::string Balanced = "float a;\nvoid main() {\n  float r = " + Level[0] + ";\n}\n";
  SmallStackJob Jobs[] = {{this, Chain, {}, 0}, {this, Balanced, {}, 0}};
  for (SmallStackJob &Job : Jobs)
    compileOnSmallStack(Job);
  EXPECT_EQ(Jobs[0].Out.Messages, "ERROR: 0:3: program is nested too deeply (more than 512 "
                                  "levels)\n");
  EXPECT_EQ(Jobs[1].Out.Messages, "");
  EXPECT_EQ(Jobs[1].Out.InternalErrors, 0u);
  // 2^17 - 1 nodes: each operator node and leaf is visited a bounded
  // number of times.
  EXPECT_LT(Jobs[1].Visits, 4u * (1u << 17));
}

void compileOnSmallStack(SmallStackJob &Job) {
  pthread_attr_t Attributes;
  ASSERT_EQ(pthread_attr_init(&Attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&Attributes, 256 * 1024), 0);
  pthread_t Thread;
  auto Run = [](void *Argument) -> void * {
    auto *J = static_cast<SmallStackJob *>(Argument);
    J->Test->countUseMarkingVisits(&J->Visits);
    J->Out = J->Test->compileSource(J->Source);
    J->Test->countUseMarkingVisits(nullptr);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attributes, Run, &Job), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attributes);
}

// Long flat input on a small stack: 100,000 statements in one block, a
// call with 10,000 arguments, 10,000 overloads of one name (the call picks
// the one its argument fits).
TEST_F(ExpressionCheckTest, LongFlatInput) {
  std::string Statements = "#version 330\nout vec4 o;\nvoid main() {\n  float x = 0.0;\n";
  constexpr unsigned StatementCount = 80000; // within the source limit
  for (unsigned I = 0; I < StatementCount; ++I)
    Statements += "  x += 1.0;\n";
  Statements += "  o = vec4(x);\n}\n";
  std::string Arguments = "#version 330\nout vec4 o;\nvoid main() {\n  float a[10000] = "
                          "float[10000](1.0";
  for (int I = 1; I < 10000; ++I)
    Arguments += ", 1.0";
  Arguments += ");\n  o = vec4(a[9999]);\n}\n";
  std::string Overloads = "#version 330\nout vec4 o;\n";
  for (int I = 1; I <= 10000; ++I)
    Overloads += "float f(float a[" + std::to_string(I) + "]) { return a[" + std::to_string(I - 1) +
                 "]; }\n";
  Overloads += "void main() {\n  float a[5000];\n  a[4999] = 1.0;\n  o = vec4(f(a));\n"
               "  float b[5001];\n  o = vec4(f(b, 1.0));\n}\n";
  SmallStackJob Jobs[] = {
      {this, Statements, {}, 0}, {this, Arguments, {}, 0}, {this, Overloads, {}, 0}};
  for (SmallStackJob &Job : Jobs)
    compileOnSmallStack(Job);
  EXPECT_EQ(Jobs[0].Out.Messages, "");
  // Each statement is a handful of nodes, each marked once.
  EXPECT_LT(Jobs[0].Visits, 8u * StatementCount);
  EXPECT_EQ(Jobs[1].Out.Messages, "");
  EXPECT_EQ(Jobs[2].Out.Messages, "ERROR: 0:10008: 'f' : no matching overloaded function found\n");
  for (const SmallStackJob &Job : Jobs)
    EXPECT_EQ(Job.Out.InternalErrors, 0u);
}

// Marking walks each subtree once: a long sum costs visits in proportion
// to its length, not its square.
TEST_F(ExpressionCheckTest, EachSubtreeMarkedOnce) {
  std::string Sum = "a";
  for (int I = 0; I < 400; ++I)
    Sum += " + a";
  uint64_t Visits = 0;
  countUseMarkingVisits(&Visits);
  Compiled Out = compile("float a;\nvoid main() {\n  float r = " + Sum + ";\n}\n");
  countUseMarkingVisits(nullptr);
  EXPECT_EQ(Out.Messages, "");
  EXPECT_LT(Visits, 4000u);
}

// Declares a built-in function by hand: Return Name(Parameters), each
// parameter a (type, direction) pair.
void addBuiltInFunction(GLSLCompilerState *State, const char *Name, uint32_t Return,
                        std::initializer_list<std::pair<uint32_t, uint32_t>> Parameters,
                        const char *Method = nullptr) {
  SymbolTable *Table = State->builtInTable;
  std::vector<QualifiedType> Types;
  for (const auto &P : Parameters) {
    QualifiedType T = {};
    T.typeSpecifier = P.first;
    T.parameterQualifier = P.second;
    T.storageQualifier = GSQ_None;
    T.memberPrecision = GP_NotRecorded;
    Types.push_back(T);
  }
  char *Signature =
      MakeFunctionSignatureName(Table, Method, Name, uint32_t(Types.size()), Types.data());
  ASSERT_NE(Signature, nullptr);
  FullySpecifiedType Value;
  ASTInitFullySpecifiedType(&Value);
  Value.type.storageQualifier = GSQ_None;
  Value.type.typeSpecifier = Return;
  Value.arrayKind = AK_None;
  Value.usageFlags = UF_BuiltIn | UF_Assigned;
  FunctionRecord F = {};
  ASSERT_TRUE(ASTAddVariableSymbol(State, Table, (std::string("@returnval_") + Signature).c_str(),
                                   &Value, &F.returnValueId));
  F.kind = SK_Function;
  F.name = const_cast<char *>(Name);
  F.functionKind = 4;
  F.builtinNumber = 103; // folds nothing: the calls stay calls
  F.returnType = Value.type;
  F.parameterCount = uint32_t(Types.size());
  F.parameterTypes = Types.data();
  std::vector<SymbolId> Ids(Types.size() + 1);
  F.parameterIds = Ids.data();
  ASSERT_TRUE(AddFunctionSymbol(State, Table, Signature, &F, nullptr));
  std::free(Signature);
}

// Overloads: the one candidate whose every argument converts at least as
// well as for each other candidate, and one better (exact, then float to
// double, then int to float over int to double; int to uint and int to
// float are neither better): several without a best one make the call
// ambiguous. Each candidate returns a type of its own, which names the
// call's result.
TEST_F(ExpressionCheckTest, OverloadResolution) {
  // The built-ins are declared before the parse, and a table is kept for
  // the next compile whose tokens name the same built-ins: the calls come
  // from intermediates of shaders calling real built-ins, renamed, all made
  // first, and the candidates join the table their compiles share.
  std::string Prefix = "#version 400\nfloat f; int i;\nvoid main() {\n  ";
  std::vector<std::string> Calls = {"fa(1)", "fb(1)", "fc(1, 1)", "fc(1, 1.0)", "fd(f)", "fe(i)"};
  std::vector<std::string> Names(Calls.size());
  std::vector<GLSLIntermediate *> Made(Calls.size(), nullptr);
  for (size_t C = 0; C < Calls.size(); ++C) {
    const std::string &Call = Calls[C];
    std::string Real = Call.find(',') != std::string::npos ? "pow" : "sin";
    Compiled Source = compile(Prefix + Real + Call.substr(2) + ";\n}\n", 1, 0, false, false);
    EXPECT_TRUE(Source.Ok) << Source.Messages;
    std::swap(Made[C], Data.state->intermediate);
    ASSERT_NE(Made[C], nullptr);
    Names[C] = Call.substr(0, 2);
    for (uint32_t I = 0; I < Made[C]->tokenCount; ++I)
      if (Made[C]->tokens[I].text && Real == Made[C]->tokens[I].text)
        Made[C]->tokens[I].text = const_cast<char *>(Names[C].c_str());
  }
  auto FromIntermediate = [&](size_t C, bool DumpTree) {
    std::swap(Made[C], Data.state->intermediate);
    Compiled Out = compile("", 1, 0, true, DumpTree, true);
    std::swap(Made[C], Data.state->intermediate);
    return Out;
  };
  FromIntermediate(0, false); // declares the table to keep
  GLSLCompilerState *State = Data.state;
  addBuiltInFunction(State, "fa", GTS_Float, {{GTS_Float, GPQ_In}});
  addBuiltInFunction(State, "fa", GTS_Uint, {{GTS_Uint, GPQ_In}});
  addBuiltInFunction(State, "fb", GTS_Float, {{GTS_Float, GPQ_In}});
  addBuiltInFunction(State, "fb", GTS_Double, {{GTS_Double, GPQ_In}});
  addBuiltInFunction(State, "fc", GTS_Int, {{GTS_Int, GPQ_In}, {GTS_Float, GPQ_In}});
  addBuiltInFunction(State, "fc", GTS_Float, {{GTS_Float, GPQ_In}, {GTS_Int, GPQ_In}});
  addBuiltInFunction(State, "fd", GTS_Bool, {{GTS_Int, GPQ_Out}});
  addBuiltInFunction(State, "fe", GTS_Bool, {{GTS_Float, GPQ_Out}});
  // The chosen candidate's call result by call, or null with the message
  // of the refused call.
  const char *None = "no matching overloaded function found";
  const char *Ambiguous = "ambiguous best function under implicit type conversion";
  const struct {
    const char *Result;
    const char *Refusal;
  } Expected[] = {
      {nullptr, Ambiguous},                     // int to uint against int to float
      {"@function_call_@@_fb_float@", nullptr}, // int to float over int to double
      {nullptr, Ambiguous},                     // each better for one argument
      {"@function_call_@@_fc_int@", nullptr},   // exact
      {"@function_call_@@_fd_bool@", nullptr},  // an out int into a float
      {nullptr, None},                          // an out float into no int
  };
  for (size_t C = 0; C < Calls.size(); ++C) {
    Compiled Out = FromIntermediate(C, true);
    SCOPED_TRACE(Calls[C]);
    const char *Refusal = Expected[C].Refusal;
    for (const char *Message : {None, Ambiguous})
      EXPECT_EQ(Out.Messages.find(Message) != std::string::npos, Refusal == Message)
          << Out.Messages;
    if (const char *Result = Expected[C].Result) {
      EXPECT_NE(Out.Tree.find(Result), std::string::npos) << Out.Tree;
    } else {
      EXPECT_EQ(Out.Tree.find("@function_call_"), std::string::npos) << Out.Tree;
    }
  }
  for (GLSLIntermediate *&I : Made)
    GLSLFreeIntermediate(&I); // the texts live in their arenas
}

// length() on arrays, vectors and matrices: the method it names, or why
// there is none.
TEST_F(ExpressionCheckTest, LengthMethods) {
  ASSERT_TRUE(compile("void main() { }\n").Ok); // makes the built-in table
  for (const char *Method : {"#array", "#vector", "#matrix"})
    addBuiltInFunction(Data.state, "length", GTS_Int, {{GTS_Float, GPQ_In}}, Method);
  struct Case {
    const char *Version;
    const char *Call;
    const char *Result; // the folded length, or null
    const char *Messages;
  } Cases[] = {
      {"120", "a.length()", "'length' #3_high", ""},
      {"120", "u.length()", nullptr,
       "ERROR: 0:4: 'length' : length method calling from an unsized array\n"},
      {"120", "a.size()", nullptr, "ERROR: 0:4: 'size' : undefined method\n"},
      {"410", "v.length()", nullptr, "ERROR: 0:4: 'length' : illegal method call\n"},
      {"420", "v.length()", "'length' #3_high", ""},
      {"420", "m.length()", "'length' #2_high", ""},
  };
  for (const Case &C : Cases) {
    std::string Source =
        std::string("#version ") + C.Version +
        "\nfloat a[3]; float u[];\nvec3 v; mat2 m;\nvoid main() { int n = " + C.Call + "; }\n";
    Compiled Out = compile(Source);
    SCOPED_TRACE(Source);
    EXPECT_EQ(Out.Messages, C.Messages);
    if (C.Result) {
      EXPECT_NE(Out.Tree.find(C.Result), std::string::npos) << Out.Tree;
    }
  }
}

// length() of an array value of any form: a constant for a sized array
// (GLSL 4.30 section 4.1.9, "whether or not the object itself is
// constant"); a run-time sized buffer member has its length only where it
// is named, not as a conditional's or a sequence's value.
TEST_F(ExpressionCheckTest, LengthOfArrayValues) {
  ASSERT_TRUE(compile("void main() { }\n").Ok); // makes the built-in table
  addBuiltInFunction(Data.state, "length", GTS_Int, {{GTS_Float, GPQ_In}}, "#array");
  const std::string Declarations =
      "#version 430\nuniform int k; float a[3]; float b[3]; float aa[2][5]; "
      "struct S { float x[4]; }; S s; S t; float[6] f() { return float[6](0.0, 0.0, 0.0, 0.0, "
      "0.0, 0.0); } S g() { return s; } buffer B { float h; float d[]; } bb; "
      "buffer C { float h; float d[]; } cc;\n";
  const std::string RunTimeValue =
      "ERROR: 0:3: 'length' : array must be declared with a size before using this method\n";
  struct Case {
    const char *Call;
    const char *Length; // the folded length, or null
    std::string Messages;
  } Cases[] = {
      {"(k > 0 ? a : b).length()", "3", ""},
      {"(a).length()", "3", ""},
      {"(k, aa).length()", "2", ""},
      {"(a = b).length()", "3", ""},
      {"f().length()", "6", ""},
      {"float[7](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0).length()", "7", ""},
      {"g().x.length()", "4", ""},
      {"(k > 0 ? s : t).x.length()", "4", ""},
      {"aa[k].length()", "5", ""},
      {"(k > 0 ? aa : aa)[1].length()", "5", ""},
      {"(bb.d).length()", nullptr, ""},
      {"(k > 0 ? bb.d : cc.d).length()", nullptr, RunTimeValue},
      {"(k, bb.d).length()", nullptr, RunTimeValue},
  };
  for (const Case &C : Cases) {
    std::string Source = Declarations + "void main() { int n = " + C.Call + "; }\n";
    Compiled Out = compile(Source);
    SCOPED_TRACE(C.Call);
    EXPECT_EQ(Out.Messages, C.Messages);
    if (C.Length) {
      EXPECT_NE(Out.Tree.find(std::string("'length' #") + C.Length + "_"), std::string::npos)
          << Out.Tree;
    } else if (C.Messages.empty()) {
      EXPECT_NE(Out.Tree.find("#array_length"), std::string::npos) << Out.Tree;
    }
  }
}

} // namespace
} // namespace pxc
