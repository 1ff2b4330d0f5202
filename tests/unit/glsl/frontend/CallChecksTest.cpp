// Calls, constructors and brace initializers as a compile from source
// reaches them: argument shapes and data, parameter directions and
// conversions, result precisions, folding and the gradient warning.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

// These tests compile small GLSL programs from source and compare the messages produced with an
// expected text, which is empty where the source should compile cleanly. Most of them hand rows of
// stage, source and messages to the fixture's check, while the gradient test adds a flags column
// and runs its own loop. The expected texts carry line numbers, so a line added to a shared source
// prefix shifts the numbers in the rows built on it. Folded values are tested inside the shader
// itself: a condition picks the array size 1 or -1, and a false one makes the size illegal. The
// tests share no changing state of their own, so their order does not matter.
class CallChecksTest : public SourceCompileTest {};

const std::string Desktop420 = "#version 420\n";

// Covers how constructor arguments are counted in components against what the target type needs,
// including shapes that have rules of their own, such as a matrix built from a matrix.
TEST_F(CallChecksTest, ConstructorData) {
  // Leaves main open, so a row must supply the closing brace. The prefix holds two full lines
  // before main, which is why the errors in these rows are reported at 0:3.
  const std::string Head = std::string(Es310) + "void main() { ";
  // An argument may be cut short, but one that starts after the target is full is an error.
  // vec3(a) with a vec4 drops the fourth component and compiles. In vec3(a, 1.0) the vec4 already
  // fills all three components, so 1.0 is one argument too many. vec4(a, 1.0) with a vec2 gives 2
  // + 1 = 3 of 4 components and falls short. A single scalar is the exception: vec4(1.0) fills the
  // whole vector.
  check({
      {Fragment, Head + "vec4 v = vec4(1.0); }\n", ""},
      {Fragment, Head + "vec2 a = vec2(1.0); vec4 v = vec4(a, 1.0); }\n",
       "ERROR: 0:3: 'constructor' : not enough data provided for construction\n"},
      {Fragment, Head + "vec4 a = vec4(1.0); vec3 v = vec3(a, 1.0); }\n",
       "ERROR: 0:3: 'constructor' : too many arguments\n"},
      {Fragment, Head + "vec4 a = vec4(1.0); vec3 v = vec3(a); }\n", ""},
      {Fragment, Head + "mat3 a = mat3(1.0); mat2 m = mat2(a); }\n", ""},
      {Fragment, Head + "mat3 a = mat3(1.0); mat2 m = mat2(a, 1.0); }\n",
       "ERROR: 0:3: 'constructor' : only a single matrix should be supplied when constructing "
       "matrix from matrix\n"},
      {Fragment, Head + "vec2 v = vec2(); }\n",
       "ERROR: 0:3: 'constructor' : not enough data provided for construction\n"},
      // Opaque types have no constructors.
      {Fragment,
       "#version 330\nuniform sampler2D s;\nout vec4 o;\n"
       "void main() { o = texture(sampler2D(s), vec2(0.0)); }\n",
       "ERROR: 0:4: sampler cannot be used as constructor\n"},
      {Fragment,
       "#version 430\nlayout(rgba8) uniform image2D s;\nout vec4 o;\n"
       "void main() { o = imageLoad(image2D(s), ivec2(0)); }\n",
       "ERROR: 0:4: image cannot be used as constructor\n"},
      // Data is counted in the constructor's base when doubles meet floats.
      {Fragment,
       "#version 400\nvoid main() { dvec3 d = dvec3(vec2(1.0), 1.0); "
       "vec3 v = vec3(dvec2(1.0), 1.0); }\n",
       ""},
      {Fragment,
       "#version 400\nvoid main() { const dvec2 d = dvec2(true); "
       "const dvec3 e = dvec3(1.0, 2, dvec2(3.0).x); const dmat2 m = dmat2(1.0); "
       "int t[(d.y == 1.0LF && e.z == 3.0LF && m[1][1] == 1.0LF) ? 1 : -1]; }\n",
       ""},
  });
}

// Covers unsized array constructors, which take their sizes from the arguments, and the checks on
// whether an argument has the right depth and size to be an element.
TEST_F(CallChecksTest, ArrayConstructors) {
  const std::string Head = std::string(Es310) + "void main() { ";
  // The last two rows differ in which check fires. Two float[3] arguments agree with each other
  // but not with the declared inner size, so the message gives expected 2 and actual 3. A float[2]
  // beside a float[3] disagree among themselves, and that is reported instead of the mismatch with
  // the declared type.
  check({
      {Fragment, Head + "float a[3] = float[](1.0, 2.0, 3.0); }\n", ""},
      {Fragment,
       Head + "float a[2][3] = float[][](float[3](1.0, 2.0, 3.0), "
              "float[3](4.0, 5.0, 6.0)); }\n",
       ""},
      {Fragment, Head + "float[](); }\n",
       "ERROR: 0:3: 'constructor' : no arguments supplied for array\n"},
      {Fragment, Head + "float a[2] = float[2](float[2](1.0, 2.0), 1.0); }\n",
       "ERROR: 0:3: 'constructor' : parameter cannot be an array\n"},
      {Fragment, Head + "float a[2][2] = float[2][2](1.0, 2.0); }\n",
       "ERROR: 0:3: 'constructor' : parameter must be an array of dimension 0\n"},
      {Fragment,
       Head + "float a[2][2] = float[2][2](float[3](1.0, 2.0, 3.0), "
              "float[3](1.0, 2.0, 3.0)); }\n",
       "ERROR: 0:3: 'constructor' : parameter mismatch in array size in dimension 1, expected 2, "
       "but is 3\n"},
      {Fragment,
       Head + "float a[2][2] = float[2][2](float[2](1.0, 2.0), "
              "float[3](1.0, 2.0, 3.0)); }\n",
       "ERROR: 0:3: 'constructor' : parameters have different array size in dimension 0\n"},
  });
}

// Struct constructors match arguments to fields by position: the count must be equal, and an
// argument must have its field's type or convert to it implicitly.
TEST_F(CallChecksTest, StructConstructorArguments) {
  const std::string Struct = "struct S { float f; int i; };\n";
  check({
      {Fragment, "#version 120\n" + Struct + "void main() { S s = S(1, 2); }\n", ""},
      {Fragment,
       "#version 300 es\nprecision mediump float;\n" + Struct + "void main() { S s = S(1, 2); }\n",
       "ERROR: 0:4: 'constructor' : Cannot convert parameter 1 from 'int' to 'float'\n"},
      {Fragment, "#version 120\n" + Struct + "void main() { S s = S(1.0); }\n",
       "ERROR: 0:3: 'constructor' : Number of constructor parameters does not match the number "
       "of structure fields (2 vs 1)\n"},
      {Fragment,
       "#version 120\n" + Struct + "struct T { float f; int i; };\n" +
           "void main() { T t = T(1.0, 1); S s = S(t.f, t.i); }\n",
       ""},
  });
}

// Brace lists are checked level by level against the declared type: a vector wants scalars, a
// matrix wants columns, an array wants elements and a struct wants members.
TEST_F(CallChecksTest, InitializerLists) {
  const std::string Head = Desktop420 + "void main() { ";
  // Counts must match exactly, with no filling up: {1.0, 2.0} is an error for float[3]. An unsized
  // array takes its size from the list, which the copy of a into float b[2] confirms. Elements
  // convert only implicitly, so 4 is accepted as a float but true is not, although a constructor
  // would take it. A braced {1.0} does not stand for a scalar, either as an element or as the
  // whole initializer of a float.
  check({
      // Braces need 420 or the 420pack extension.
      {Fragment, "#version 410\nvoid main() { vec2 v = {1.0, 2.0}; }\n",
       "ERROR: 0:2: 'initializer list' : requires GLSL version 420 or extension "
       "GL_ARB_shading_language_420pack.\n"},
      {Fragment,
       "#version 410\n#extension GL_ARB_shading_language_420pack : enable\n"
       "void main() { vec2 v = {1.0, 2.0}; }\n",
       ""},
      {Fragment, Head + "vec4 v = {1.0, 2.0, 3.0, 4}; }\n", ""},
      {Fragment, Head + "vec4 v = {1.0, 2.0, 3.0}; }\n",
       "ERROR: 0:2: 'initializer list' : expected 4 elements but given 3\n"},
      {Fragment, Head + "vec2 v = {{1.0}, 2.0}; }\n",
       "ERROR: 0:2: 'initializer list' : element 0 must be convertible to type 'float'\n"},
      {Fragment, Head + "vec2 v = {1.0, true}; }\n",
       "ERROR: 0:2: 'initializer list' : element 1 must be convertible to type 'float'\n"},
      {Fragment, Head + "float a[] = {1.0, 2.0}; float b[2] = a; }\n", ""},
      {Fragment, Head + "float a[3] = {1.0, 2.0}; }\n",
       "ERROR: 0:2: 'initializer list' : expected 3 elements but given 2\n"},
      {Fragment, "#version 430\nvoid main() { float a[2][2] = {{1.0, 2.0}, {3.0}}; }\n",
       "ERROR: 0:2: 'initializer list' : expected 2 elements but given 1\n"},
      {Fragment, Head + "mat2 m = {{1.0, 0.0}, {0.0, 1.0}}; mat2 n = {vec2(1.0), vec2(2.0)}; }\n",
       ""},
      {Fragment, Head + "mat2 m = {vec2(1.0)}; }\n",
       "ERROR: 0:2: 'initializer list' : expected 2 elements but given 1\n"},
      {Fragment, Desktop420 + "struct S { float f; int i; };\nvoid main() { S s = {1, 2}; }\n", ""},
      {Fragment, Desktop420 + "struct S { float f; int i; };\nvoid main() { S s = {1.0, true}; }\n",
       "ERROR: 0:3: 'initializer list' : member 1 must be convertible to type 'int'\n"},
      {Fragment, Head + "float f = {1.0}; }\n",
       "ERROR: 0:2: 'initializer list' : cannot be used for type 'float'.\n"},
      // A list of constants is a constant; one naming a uniform is not.
      {Fragment,
       "#version 420\nuniform vec2 g = {1.0, 2.0};\nuniform float h[2] = {1.0, 2.0};\n"
       "void main() { }\n",
       ""},
      {Fragment, "#version 420\nuniform float u;\nconst vec2 v = {u, 1.0};\nvoid main() { }\n",
       "ERROR: 0:3: 'assign' : cannot initialize constant with non-const '2-component vector of "
       "float'\n"},
  });
}

// Covers what may be passed to out and inout parameters, and in which direction an argument has to
// convert.
TEST_F(CallChecksTest, ParameterDirections) {
  const std::string Head = std::string(Es310) + "void g(out float x) { x = 1.0; }\n"
                                                "void h(inout float x) { x += 1.0; }\n"
                                                "float k(float x) { return x; }\n";
  // For an in parameter the argument converts to the parameter's type, as with the int passed to k
  // under version 400. For an out parameter the value travels back, so the parameter's type must
  // convert to the argument's. That is why g(out int) accepts a float variable: the int result
  // becomes a float on return. The ES row has no implicit conversions, so k(int) finds no
  // overload.
  check({
      {Fragment, Head + "void main() { float y; g(y); h(y); }\n", ""},
      {Fragment, Head + "void main() { g(1.0); }\n",
       "ERROR: 0:6: 'Error' : Constant value cannot be passed for 'out' or 'inout' "
       "parameters.\n"},
      {Fragment, Head + "const float c = 2.0;\nvoid main() { h(c); }\n",
       "ERROR: 0:7: 'Error' : Constant value cannot be passed for 'out' or 'inout' "
       "parameters.\n"},
      {Fragment, Head + "void main() { int i = 1; float y = k(i); }\n",
       "ERROR: 0:6: 'k' : no matching overloaded function found\n"},
      {Fragment,
       "#version 400\nfloat k(float x) { return x; }\n"
       "void main() { int i = 1; float y = k(i); }\n",
       ""},
      {Fragment,
       "#version 400\nvoid g(out int x) { x = 1; }\n"
       "void main() { float f; g(f); }\n",
       ""},
  });
}

// A texture lookup with implicit derivatives inside a conditional block draws a warning, but only
// when the compile flags ask for it.
TEST_F(CallChecksTest, GradientWarning) {
  const std::string Head = std::string(Es310) + "uniform mediump sampler2D s;\nin vec2 c;\n"
                                                "out vec4 o;\n";
  // Compared as part of the complete log, so the trailing newline is needed.
  const std::string Warning =
      "WARNING: 0:6: Calls to any function that may require a gradient calculation inside a "
      "conditional block may return undefined results\n";
  // Rows are filled by position, so the field order must stay in step with the initializers below.
  struct Row {
    uint32_t Kind;
    // Passed to the compile unchanged; 1 enables the gradient warning and 0 leaves it off.
    uint32_t Flags;
    std::string Body;
    // A loop body counts as conditional just as an if body does. The third row repeats the first
    // with the flag off, and the fourth keeps the flag on but samples unconditionally; both expect
    // an empty log, so the warning needs the flag and the conditional block together.
    std::string Messages;
  } Rows[] = {
      {Fragment, 1, "void main() { if (c.x > 0.0) { o = texture(s, c); } }\n", Warning},
      {Fragment, 1, "void main() { for (int i = 0; i < 2; ++i) { o = texture(s, c); } }\n",
       Warning},
      {Fragment, 0, "void main() { if (c.x > 0.0) { o = texture(s, c); } }\n", ""},
      {Fragment, 1, "void main() { o = texture(s, c); }\n", ""},
  };
  // Compares the whole log, so an extra message fails a row too. EXPECT_EQ does not stop the loop,
  // and the printed body tells which row failed.
  for (const Row &R : Rows)
    EXPECT_EQ(compileOnlyLog(Data, {Head + R.Body}, R.Kind, R.Flags), R.Messages) << R.Body;
}

// Some built-ins restrict what their first argument may refer to, beyond its type: where the
// variable is stored, whether it is an input, or which memory qualifiers it has.
TEST_F(CallChecksTest, BuiltInFirstArguments) {
  // The atomicAdd row calls it on both sh and g but expects one error, so the shared variable must
  // be accepted and the plain global refused. Both v and w are vec4, so only v being an input
  // separates those two rows, and v.x is refused although v itself is fine. The last row expects
  // two errors in source order, which requires checking to go on after the first.
  check({
      {Compute,
       std::string(Es310) + "shared int sh; int g;\n"
                            "void main() { atomicAdd(sh, 1); atomicAdd(g, 1); }\n",
       "ERROR: 0:4: 'Error' : Atomic memory function can only be used for shader storage block "
       "member or shared variable.\n"},
      {Fragment,
       "#version 320 es\nprecision mediump float;\nin vec4 v; vec4 w;\nout vec4 o;\n"
       "void main() { o = interpolateAtCentroid(v); }\n",
       ""},
      {Fragment,
       "#version 320 es\nprecision mediump float;\nin vec4 v; vec4 w;\nout vec4 o;\n"
       "void main() { o = interpolateAtCentroid(w); }\n",
       "ERROR: 0:5: 'Error' : Interpolation functions can only be used with input varying "
       "variables.\n"},
      {Fragment,
       "#version 320 es\nprecision mediump float;\nin vec4 v; vec4 w;\nout vec4 o;\n"
       "void main() { o.x = interpolateAtCentroid(v.x); }\n",
       "ERROR: 0:5: 'Error' : Component selection operators may not be used when specifying "
       "<interpolant>.\n"},
      {Fragment,
       std::string(Es310) + "layout(rgba32f) uniform writeonly highp image2D i;\n"
                            "layout(rgba32f) uniform readonly highp image2D r;\n"
                            "out vec4 o;\nvoid main() { o = imageLoad(i, ivec2(0)); "
                            "imageStore(r, ivec2(0), vec4(0.0)); }\n",
       "ERROR: 0:6: 'imageLoad' : function does not accept <writeonly> qualified images\n"
       "ERROR: 0:6: 'imageStore' : function does not accept <readonly> qualified images\n"},
  });
}

// Images keep their memory qualifiers (GLSL 4.20 section 4.10: only
// restrict may be dropped when passing one to a function), opaque values
// are neither out parameters nor operands of ?: (section 4.1.7), and
// memory qualifiers belong to images and buffer variables alone.
TEST_F(CallChecksTest, ImageMemoryQualifiers) {
  const std::string Gl = "#version 430\n";
  // ES gives image types no default precision, so the precision statement lets the rows declare
  // images and image parameters without a qualifier. It makes this prefix three lines long,
  // against one for Gl.
  const std::string Es = std::string(Es310) + "precision highp image2D;\n";
  // The %s is a plain marker that WithMemory replaces; no printf formatting takes place.
  const std::string Image = "layout(rgba32f) %s uniform image2D img;\n";
  // The deduced return type is std::string by value, although replace returns a reference to the
  // local Text, so the result outlives the call. An empty Memory merely leaves two spaces, which
  // GLSL ignores.
  auto WithMemory = [&](const char *Memory) {
    // Works on a copy so that the template keeps its marker for the next row.
    std::string Text = Image;
    return Text.replace(Text.find("%s"), 2, Memory);
  };
  // A parameter may add qualifiers but not lose them: a plain image passes to a coherent readonly
  // parameter, while a coherent image fails against a readonly one. With readonly writeonly passed
  // to readonly, only writeonly is lost, and the message names it. Dropped qualifiers are reported
  // on the line of the call, whereas out and inout opaque parameters are reported at the
  // declaration, even if the function is never called.
  check({
      {Fragment,
       Gl + WithMemory("readonly") +
           "vec4 f(readonly image2D i) { return imageLoad(i, ivec2(0)); }\n"
           "void main() { f(img); }\n",
       ""},
      {Fragment,
       Gl + WithMemory("") +
           "vec4 f(coherent readonly image2D i) { return imageLoad(i, ivec2(0)); }\n"
           "void main() { f(img); }\n",
       ""},
      {Fragment, Gl + WithMemory("restrict") + "void f(image2D i) {}\nvoid main() { f(img); }\n",
       ""},
      {Fragment,
       Gl + WithMemory("coherent") + "void f(readonly image2D i) {}\nvoid main() { f(img); }\n",
       "ERROR: 0:4: 'coherent' : argument cannot drop memory qualifier when passed to formal "
       "parameter\n"},
      {Fragment, Gl + WithMemory("volatile") + "void f(image2D i) {}\nvoid main() { f(img); }\n",
       "ERROR: 0:4: 'volatile' : argument cannot drop memory qualifier when passed to formal "
       "parameter\n"},
      {Fragment,
       Gl + WithMemory("readonly writeonly") +
           "void f(readonly image2D i) {}\n"
           "void main() { f(img); }\n",
       "ERROR: 0:4: 'writeonly' : argument cannot drop memory qualifier when passed to formal "
       "parameter\n"},
      {Fragment,
       Es + "layout(rgba32f) readonly uniform image2D img;\nvoid f(image2D i) {}\n"
            "void main() { f(img); }\n",
       "ERROR: 0:6: 'readonly' : argument cannot drop memory qualifier when passed to formal "
       "parameter\n"},
      {Fragment, Gl + "void f(out image2D i) {}\nvoid main() {}\n",
       "ERROR: 0:2: 'image2D' : samplers, images and atomic counters cannot be out or inout "
       "parameters\n"},
      {Fragment, Gl + "void f(inout sampler2D s) {}\nvoid main() {}\n",
       "ERROR: 0:2: 'sampler2D' : samplers, images and atomic counters cannot be out or inout "
       "parameters\n"},
      {Fragment, Es + "void f(out image2D i) {}\nvoid main() {}\n",
       "ERROR: 0:4: 'image2D' : samplers, images and atomic counters cannot be out or inout "
       "parameters\n"},
      {Fragment, Gl + "void f(in image2D i, const sampler2D s) {}\nvoid main() {}\n", ""},
      {Fragment,
       Gl + WithMemory("") +
           "layout(rgba32f) uniform image2D other;\nuniform bool c;\n"
           "void main() { vec4 v = imageLoad(c ? img : other, ivec2(0)); }\n",
       "ERROR: 0:5: ':' : Wrong operand types. No operation ':' exists that takes a left-hand "
       "operand of type 'uniform image2D' and a right operand of type 'uniform image2D' (or there "
       "is no acceptable conversion)\n"},
      {Fragment,
       std::string(Es310) + "uniform lowp sampler2D a, b;\nuniform bool c;\nout vec4 o;\n"
                            "void main() { o = texture(c ? a : b, vec2(0)); }\n",
       "ERROR: 0:6: ':' : Wrong operand types. No operation ':' exists that takes a left-hand "
       "operand of type 'uniform sampler2D' and a right operand of type 'uniform "
       "sampler2D' (or there is no acceptable conversion)\n"},
      {Fragment, Gl + "readonly uniform vec4 v;\nvoid main() {}\n",
       "ERROR: 0:2: 'readonly' : memory qualifiers cannot be used on this type\n"},
      {Fragment, Gl + "restrict uniform vec4 v;\nvoid main() {}\n",
       "ERROR: 0:2: 'restrict' : memory qualifiers cannot be used on this type\n"},
      {Fragment, std::string(Es310) + "in coherent vec4 v;\nvoid main() {}\n",
       "ERROR: 0:3: 'in' : memory qualifiers cannot be used on this type\n"},
      {Fragment, Gl + "buffer B { readonly vec4 v; coherent float f[]; };\nvoid main() {}\n", ""},
  });
}

// length() folds to the size, which then sizes an array.
TEST_F(CallChecksTest, LengthFolds) {
  const std::string Head = std::string(Es310) + "float a[3];\nvoid main() { ";
  // The second row is the control: 3 == 2 is false, so the size becomes -1 and the error shows
  // that the real length was used. The variables themselves are not constant; only their lengths
  // are. A mat2x4 has length 2, its number of columns, not 4.
  check({
      {Fragment, Head + "int t[a.length() == 3 ? 1 : -1]; }\n", ""},
      {Fragment, Head + "int t[a.length() == 2 ? 1 : -1]; }\n",
       "ERROR: 0:4: 't' : array size must be a positive integer\n"},
      {Fragment,
       "#version 420\nvec3 v; mat2x4 m;\nvoid main() { "
       "int t[v.length() == 3 && m.length() == 2 ? 1 : -1]; }\n",
       ""},
  });
}

// Calls of constants fold: the folded values size arrays.
TEST_F(CallChecksTest, CallsOfConstantsFold) {
  // Builds a declaration that compiles only if Condition is a constant expression and true. It
  // always declares t, so use it once per scope and join several conditions with &&.
  auto Assert = [](const std::string &Condition) { return "int t[(" + Condition + ") ? 1 : -1];"; };
  const std::string Head = std::string(Es310) + "void main() { ";
  // Values are picked to tell close alternatives apart. Converting -1.9 to int must give -1,
  // cutting toward zero, where rounding down would give -2. The dot product is 1*3 + 2*4 = 11. A
  // mat2 from mat3(2.0) keeps the upper left corner, so the diagonal is 2.0 and the rest 0.0. For
  // the packings, 1.0 has the high word 0x3ff00000 and 2.5 has 0x40040000, both with a zero low
  // word, so swapped halves would fail.
  check({
      {Fragment, Head + "const vec4 v = vec4(1.0); " + Assert("v.w == 1.0 && v.x == 1.0") + " }\n",
       ""},
      {Fragment,
       Head + "const mat2 m = mat2(2.0); " + Assert("m[1][1] == 2.0 && m[0][1] == 0.0") + " }\n",
       ""},
      {Fragment,
       Head + "const mat2 m = mat2(mat3(2.0)); " + Assert("m[1][1] == 2.0 && m[1][0] == 0.0") +
           " }\n",
       ""},
      {Fragment,
       Head + "const ivec2 i = ivec2(vec2(1.9, -1.9)); " + Assert("i.x == 1 && i.y == -1") + " }\n",
       ""},
      {Fragment,
       Head + "const vec2 v = vec2(true, 0); " + Assert("v.x == 1.0 && v.y == 0.0") + " }\n", ""},
      {Fragment, Head + "const bool b = bool(5); " + Assert("b == true") + " }\n", ""},
      {Fragment, Head + "const float m = max(1.0, 2.0); " + Assert("m == 2.0") + " }\n", ""},
      {Fragment,
       Head + "const float d = dot(vec2(1.0, 2.0), vec2(3.0, 4.0)); " + Assert("d == 11.0") +
           " }\n",
       ""},
      {Fragment, Head + "const float a[2] = float[](1.0, 2.0); " + Assert("a[1] == 2.0") + " }\n",
       ""},
      {Fragment,
       "#version 420\nconst vec2 v = {1.0, 2.0};\nvoid main() { " + Assert("v.y == 2.0") + " }\n",
       ""},
      // A constant converted by an operator or a constructor stays one.
      {Fragment,
       "#version 120\nconst float x = 1 + 2.0;\nconst vec2 v = vec2(1, 2) * 2;\n"
       "void main() { " +
           Assert("x == 3.0 && v.y == 4.0") + " }\n",
       ""},
      {Fragment,
       "#version 120\nstruct S { float f; int i; };\nconst S s = S(1, 2);\n"
       "void main() { " +
           Assert("s.i == 2 && s.f == 1.0") + " }\n",
       ""},
      // The double packings copy words, the first the low half.
      {Fragment,
       "#version 430\nconst double d = packDouble2x32(uvec2(0u, 0x3ff00000u));\n"
       "const uvec2 w = unpackDouble2x32(2.5LF);\nvoid main() { " +
           Assert("d == 1.0LF && w.x == 0u && w.y == 0x40040000u") + " }\n",
       ""},
  });
}

// Calls through subroutine uniforms, single or in an array, are checked against the parameter list
// of the subroutine type.
TEST_F(CallChecksTest, SubroutineCalls) {
  const std::string Head = "#version 400\nsubroutine float Sub(float x);\n"
                           "subroutine(Sub) float twice(float x) { return 2.0 * x; }\n"
                           "subroutine uniform Sub u;\nsubroutine uniform Sub arr[2];\n"
                           "out vec4 o;\n";
  // In the first row u(1) passes an int where the type takes a float, so implicit conversion
  // applies to these calls too. An array has to be indexed before it is called, so arr(2.0) fails
  // at the parenthesis. The count is checked in both directions, with one argument too many for u
  // and none for arr[0].
  check({
      {Fragment, Head + "void main() { o = vec4(u(1.0), arr[1](2.0), u(1), 1.0); }\n", ""},
      {Fragment, Head + "void main() { o = vec4(arr(2.0)); }\n",
       "ERROR: 0:7: 'arr' : Expected '[' but found '('.\n"},
      // A count other than the subroutine type's is reported, not dropped.
      {Fragment, Head + "void main() { o = vec4(u(1.0, 2.0)); }\n",
       "ERROR: 0:7: 'u' : 2 arguments given where the subroutine type takes 1\n"},
      {Fragment, Head + "void main() { o = vec4(arr[0]()); }\n",
       "ERROR: 0:7: 'arr' : 0 arguments given where the subroutine type takes 1\n"},
  });
}

} // namespace
} // namespace pxc
