// The statement rules as a compile from source reaches them: discard, the
// conditions of if, while and do, switch and its labels, what a
// declaration's initialiser settles, and values folded at compile time.
#include "SourceCompile.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <string>

namespace pxc {
namespace {

// Compiles short GLSL sources through the inherited fixture and compares the whole message log
// with an expected text, so a missing, extra or reworded message fails the row. Most tests hand
// check() a table of stage, source and log, where an empty log means the source is accepted. Tests
// that change settings in Data or pass parse flags call compile or compileOnlyLog themselves, and
// one runs GLSLCompileSource directly to read records from the symbol table. Expected line numbers
// count from the version line, so a longer shared prefix moves the numbers in the rows built on
// it.
class StatementsFromSourceTest : public SourceCompileTest {};

// Es310 fills the first two source lines, which is why a body placed straight after it reports at
// 0:3, and at 0:4 once a uniform line stands between them.
TEST_F(StatementsFromSourceTest, DiscardAndConditions) {
  // A condition must be one scalar boolean; nothing is converted to it. An int, a float and the
  // float that length() returns are refused, and so is a bvec2, although its components are
  // boolean. any() turns the same kind of vector into one bool and passes. The two discard rows
  // have the same source and differ in the stage alone, so the message depends on the stage and
  // not on the statement.
  check({
      {Vertex, std::string(Es310) + "void main() { discard; }\n",
       "ERROR: 0:3: 'discard' : only supported in fragment programs\n"},
      {Fragment, std::string(Es310) + "void main() { discard; }\n", ""},
      {Fragment, std::string(Es310) + "void main() { int i = 1; if (i) {} }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "void main() { float f = 1.0; while (f) {} }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "void main() { bvec2 b; do {} while (b); }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "uniform vec2 v;\nvoid main() { if (length(v)) {} }\n",
       "ERROR: 0:4: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "uniform vec2 v;\nvoid main() { if (any(bvec2(v))) {} }\n",
       ""},
      {Fragment,
       std::string(Es310) + "void main() { int i = 1; bool b = i > 0;\n"
                            "if (b) {} else if (i == 2) {} while (b && i < 3) { i++; } }\n",
       ""},
  });
}

// A default precision holds to the end of the scope that declared it,
// through the scopes opened inside it, and no further.
TEST_F(StatementsFromSourceTest, DefaultPrecisionEndsWithItsScope) {
  check({
      {Fragment,
       "#version 310 es\n"
       "void f() { precision highp float; { { float a = 1.0; } } float b = 2.0; }\n"
       "void g() { { precision lowp float; } float c = 1.0; }\n"
       "void main() { precision mediump float; { precision highp float; }\n"
       "{ { float d = 1.0; } } float e = 0.0; }\n"
       "float h() { return 1.0; }\n",
       "ERROR: 0:3: 'float' : No precision defined for this type\n"
       "ERROR: 0:6: 'float' : No precision defined for this type\n"},
  });
}

// Covers the type of the switch value, the place and form of the labels, and the checks made over
// the whole label list.
TEST_F(StatementsFromSourceTest, SwitchAndLabels) {
  const std::string Head = std::string(Es310) + "const int K = 3;\nvoid main() { int i = 1;\n";
  // The switch value is judged by its type: floor(f) is still a float and is refused, int(f) is
  // accepted. The duplicate row repeats label 1 with K, which is 3, in between, so labels that are
  // not neighbours are compared too. The message prints the value of the label. In the last row i
  // is refused as a label because it is not constant, although it holds 1 at that point.
  check({
      {Fragment, Head + "switch (i) { case 1: break; case K: i = 2; default: break; } }\n", ""},
      {Fragment, Head + "float f = 0.0; switch (f) { case 1: break; } }\n",
       "ERROR: 0:5: 'switch statement' : Only scalar integer expressions may be used\n"},
      {Fragment, Head + "float f = 0.0; switch (floor(f)) { case 1: break; } }\n",
       "ERROR: 0:5: 'switch statement' : Only scalar integer expressions may be used\n"},
      {Fragment, Head + "float f = 0.0; switch (int(f)) { case 1: break; } }\n", ""},
      {Fragment, Head + "switch (i) { i = 2; case 1: break; } }\n",
       "ERROR: 0:5: 'switch statement' : No statements are allowed in a switch statement before "
       "the first case statement\n"},
      {Fragment, Head + "switch (i) { case 1: break; case K: break; case 1: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels 1\n"},
      {Fragment, Head + "switch (i) { default: break; default: break; } }\n",
       "ERROR: 0:5: 'switch statement' : more than one default\n"},
      {Fragment, Head + "switch (i) { case 1: break; default: } }\n",
       "ERROR: 0:5: 'switch statement' : There is no statement between a label and the end of "
       "the switch statement\n"},
      {Fragment, Head + "switch (i) { case i: break; } }\n",
       "ERROR: 0:5: 'case label' : Only constant integer expressions may be used\n"},
  });
}

// Takes the rules for globals in ES and on the desktop side by side, then the sizes an unsized
// array gets from its initialiser.
TEST_F(StatementsFromSourceTest, Initialisers) {
  // The same uniform initialiser is an error at global scope in ES and accepted in version 430.
  // Inside main it is accepted in ES as well, since the constant rule is for globals. The product
  // g * 2.0 counts as constant because g is a const with a constant value. In the last row a has
  // one dimension and b has two, so the count of dimensions is reported and no size is taken over.
  check({
      // Globals without a qualifier take constants only in ES.
      {Fragment, std::string(Es310) + "uniform float u;\nfloat g = u;\nvoid main() { }\n",
       "ERROR: 0:4: 'assign' : globals declared with no storage qualifier must be initialized "
       "with a constant expression\n"},
      {Fragment,
       std::string(Es310) + "uniform float u;\nconst float g = 1.0;\nfloat h = g * 2.0;\n"
                            "void main() { float l = u; }\n",
       ""},
      {Fragment, "#version 430\nuniform float u;\nfloat g = u;\nvoid main() { }\n", ""},
      // An unsized array takes its initialiser's size, so its length is known.
      {Fragment,
       std::string(Es310) + "out vec4 o;\n"
                            "void main() { float b[3]; float a[] = b; o = vec4(a.length()); }\n",
       ""},
      {Fragment, std::string(Es310) + "void main() { float b[3][2]; float a[] = b; }\n",
       "ERROR: 0:3: '=' : Wrong operand types. Array dimension mismatch (1 vs 2)\n"},
  });
}

// What "=" takes, as an assignment and as an initialiser: constants
// initialised with values known at compile time (locally in 420 with any
// value), uniforms initialised on the desktop, the types and shapes.
TEST_F(StatementsFromSourceTest, AssignmentsAndInitialisers) {
  const std::string U = "uniform float u;\n";
  const std::string NonConst =
      "ERROR: 0:3: 'assign' : cannot initialize constant with non-const 'uniform float'\n";
  // The first five rows vary version and scope around one initialiser, u, and show that the
  // 420pack extension gives a 410 local the 420 rule. Among the folded values, k[1] takes c.y,
  // which is 2.0, so s is 1.0 * 2.0. A const parameter is not a compile-time value and has a
  // message of its own. Among the unsized arrays, a[][2] initialised from c[3][2] becomes [3][2],
  // which makes a[2][1] its last element and a legal write; a[][3] clashes with the inner size 2.
  check({
      {Fragment, "#version 410\n" + U + "const float g = u;\nvoid main() { }\n", NonConst},
      {Fragment, "#version 410\n" + U + "void main() { const float l = u; }\n", NonConst},
      {Fragment, "#version 420\n" + U + "const float g = u;\nvoid main() { }\n", NonConst},
      {Fragment, "#version 420\n" + U + "void main() { const float l = u; }\n", ""},
      {Fragment,
       "#version 410\n#extension GL_ARB_shading_language_420pack : enable\n" + U +
           "void main() { const float l = u; }\n",
       ""},
      // Values folded at compile time, constructors and conversions among them.
      {Fragment,
       "#version 410\nconst vec3 c = vec3(1.0, 2.0, 3.0);\nconst float k[2] = float[2](1.0, c.y);\n"
       "const float s = c.x * k[1];\nvoid main() { const int i = 2 + 3; }\n",
       ""},
      {Fragment,
       "#version 410\nfloat f(const float p) { const float c = p; return c; }\n"
       "void main() { }\n",
       "ERROR: 0:2: 'assign' : cannot initialize const variable with function parameter.\n"},
      // ES 3.00 globals: constant values, unless the extension allows more.
      {Fragment,
       "#version 300 es\nprecision mediump float;\n" + U + "float g = u;\nvoid main() { }\n",
       "ERROR: 0:4: 'assign' : globals declared with no storage qualifier must be initialized "
       "with a constant expression\n"},
      {Fragment,
       "#version 300 es\nprecision mediump float;\n" + U + "const float g = u;\nvoid main() { }\n",
       "ERROR: 0:4: 'assign' : cannot initialize constant with non-const 'uniform float'\n"},
      {Fragment,
       "#version 300 es\nprecision mediump float;\n" + U + "float g = sin(u);\nvoid main() { }\n",
       "ERROR: 0:4: 'assign' : globals declared with no storage qualifier must be initialized "
       "with a constant expression\n"},
      {Fragment,
       "#version 300 es\n#extension GL_EXT_shader_non_constant_global_initializers : enable\n"
       "precision mediump float;\n" +
           U + "float g = u;\nvoid main() { }\n",
       ""},
      // Uniforms take constant initialisers on the desktop only.
      {Fragment,
       "#version 410\nuniform float v = 1.0;\nuniform vec2 w = vec2(1.0, 2.0);\n"
       "void main() { }\n",
       ""},
      {Fragment, "#version 410\n" + U + "uniform float v = u;\nvoid main() { }\n",
       "ERROR: 0:3: 'assign' : cannot initialize constant with non-const 'uniform float'\n"},
      {Fragment, std::string(Es310) + "uniform float v = 1.0;\nvoid main() { }\n",
       "ERROR: 0:3: 'uniform' : cannot initialize this type of qualifier\n"},
      {Fragment, "#version 410\nin float x = 1.0;\nvoid main() { }\n",
       "ERROR: 0:2: 'fragment in/varying' : cannot initialize this type of qualifier\n"},
      // Types after the value's conversion.
      {Fragment, "#version 410\nvoid main() { float f = 1; vec2 v = ivec2(1); }\n", ""},
      {Fragment, "#version 410\nvoid main() { vec3 v; float f = v; }\n",
       "ERROR: 0:2: 'assign' : cannot convert from '3-component vector of float' to 'float'\n"},
      {Fragment, "#version 410\nvoid main() { vec3 v; v = 1; }\n",
       "ERROR: 0:2: 'assign' : cannot convert from 'const int' to '3-component vector of float'\n"},
      {Fragment, "#version 410\nvoid main() { const float f = ivec2(1); }\n",
       "ERROR: 0:2: 'const' : non-matching types for const initializer\n"},
      {Fragment, std::string(Es310) + "void main() { float f = 1; }\n",
       "ERROR: 0:3: 'assign' : cannot convert from 'const int' to 'float'\n"},
      // What cannot be written.
      {Fragment, "#version 410\n" + U + "void main() { u = 1.0; }\n",
       "ERROR: 0:3: 'assign' : l-value required (can't modify a uniform variable)\n"},
      {Fragment,
       "#version 430\nlayout(std430) readonly buffer B { float x; };\n"
       "void main() { x = 1.0; }\n",
       "ERROR: 0:3: cannot write to readonly variable\n"},
      // Array shapes.
      {Fragment, "#version 410\nvoid main() { float a[2]; float b[3]; a = b; }\n",
       "ERROR: 0:2: '=' : Wrong operand types. Array size mismatch at dimension 1 (2 vs 3)\n"},
      {Fragment, "#version 410\nvoid main() { float a[2]; float b[2]; a = b; }\n", ""},
      {Fragment, "#version 430\nvoid main() { float c[3][2]; float a[][2] = c; a[2][1] = 1.0; }\n",
       ""},
      // Unsized arrays take the initialiser's sizes.
      {Fragment,
       "#version 430\nout vec4 o;\nvoid main() { float a[] = float[3](1.0, 2.0, 3.0);\n"
       "float b[2][] = float[2][3](float[3](1.0, 2.0, 3.0), float[3](4.0, 5.0, 6.0));\n"
       "o = vec4(a.length() * 10 + b[1].length()); a[3] = 1.0; }\n",
       "ERROR: 0:5: Array index '3' out of bounds. Array size is 3\n"},
      {Fragment,
       "#version 430\n" + U + "void main() { float a[] = float[3](u, u, u); a[3] = 1.0; }\n",
       "ERROR: 0:3: Array index '3' out of bounds. Array size is 3\n"},
      {Fragment, "#version 430\nvoid main() { float c[3][2]; float a[][3] = c; }\n",
       "ERROR: 0:2: '=' : Wrong operand types. Array sizes must be explicitly declared before "
       "use\n"},
  });
}

// Arrays as initialisers and operands: from 120, or from 110 when the
// driver relaxes the version of implicit conversions.
TEST_F(StatementsFromSourceTest, ArrayValuesByVersion) {
  // One source is compiled under both settings, so the override is the sole difference between the
  // two results. It holds an array initialiser and an array assignment, which are judged
  // separately.
  const std::string Source = "#version 110\nvoid main() { float b[2]; float a[2] = b; a = b; }\n";
  // The initialiser gives two messages, one for the language version and one for the types, and
  // the assignment gives the second kind alone. This compile has to come before the override is
  // set, because Data keeps its settings from one compile to the next within the test.
  EXPECT_EQ(compile(Source, Fragment),
            "ERROR: 0:2: 'a' : cannot initialise arrays in this version of the language\n"
            "ERROR: 0:2: 'assign' : cannot convert from 'arrays of float' to 'arrays of float'\n"
            "ERROR: 0:2: 'assign' : cannot convert from 'arrays of float' to 'arrays of float'\n");
  // From here on both compiles run with the relaxed rule; nothing below sets it back.
  Data.implicitConversionOverride = 1;
  EXPECT_EQ(compile(Source, Fragment), "");
  // The override lifts the version limit and not the shape rule: an array of 2 still cannot
  // initialise an array of 3. The message names the types without their sizes, so both sides read
  // the same.
  EXPECT_EQ(compile("#version 110\nvoid main() { float b[2]; float a[3] = b; }\n", Fragment),
            "ERROR: 0:2: 'assign' : cannot convert from 'arrays of float' to 'arrays of float'\n");
}

// A plain assignment shows its value to the position-transform
// recogniser; an initialisation does not.
TEST_F(StatementsFromSourceTest, AssignmentsRecordThePositionTransform) {
  // One row is one body for main with the kinds expected afterwards. A v that the body never
  // assigns is expected to read 3, as in the last two rows. The matrix product assigned straight
  // to gl_Position gives 1, while the same product under an if, or carried through the initialised
  // local w, leaves gl_Position at 0.
  struct Row {
    const char *Body;
    uint32_t PositionKind; // of gl_Position
    uint32_t VKind;        // of the global v
  } Rows[] = {
      {"v = vec4(pos, 1.0); gl_Position = mvp * vec4(pos, 1.0);", 1, 2},
      {"if (pos.x > 0.0) { gl_Position = mvp * vec4(pos, 1.0); }", 0, 3},
      {"vec4 w = mvp * vec4(pos, 1.0); gl_Position = w;", 0, 3},
  };
  // Each pass compiles its own program with a new request, result and log, so no kind recorded for
  // one row can be seen by the next.
  for (const Row &R : Rows) {
    std::string Source = std::string(Es310) +
                         "uniform mat4 mvp;\nin vec3 pos;\nvec4 v;\nvoid main() {\n" + R.Body +
                         "\n}\n";
    ShaderUnits Sources({Source});
    GLSLShaderRequest Request = {};
    // Set on every pass, so no row starts from a profile value left by the compile before it.
    Data.languageProfile = 0;
    Request.compilerData = &Data;
    Sources.fill(Request);
    Request.shaderKind = Vertex;
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    // Starts as null so that the assertion below can tell whether the compile produced a result.
    GLSLModuleResult *Result = nullptr;
    EXPECT_TRUE(GLSLCompileSource(&Request, &Result, nullptr, &Log, 0)) << Source;
    // Has to stop the test and not merely record a failure, since the lines below take the program
    // table out of Result.
    ASSERT_NE(Result, nullptr);
    // Reads the pattern kind stored in a symbol's type record. It returns 99 when the name is not
    // found and 98 when the symbol has no record; no row expects either value, so a failure also
    // tells which step went wrong. The u suffixes matter: the return type is deduced, and every
    // return must give the same unsigned type.
    auto kindOf = [](SymbolTable *Table, const char *Name) {
      SymbolId Id = 0;
      if (!SymTabLookupName(Table, Name, &Id, false, true))
        return 99u;
      auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id));
      return Record ? uint32_t(Record->positionPattern.kind) : 98u;
    };
    // The table is reached through Result, so both kinds are read before Result is freed below.
    EXPECT_EQ(kindOf(FrontEndResultProgramTable(Result), "gl_Position"), R.PositionKind) << R.Body;
    EXPECT_EQ(kindOf(FrontEndResultProgramTable(Result), "v"), R.VKind) << R.Body;
    FreeGLSLModuleResult(Result);
    InfoLogFree(&Log);
    // Log is local to this pass while Data.state lives on. Clearing the pointer keeps the state
    // from referring to a log that has been freed.
    Data.state->infoLog = nullptr;
  }
}

// An operand whose error was reported is not judged again by "=": one
// fault, one message.
TEST_F(StatementsFromSourceTest, AssignmentsAfterOperandErrors) {
  // In each row the operator inside the value is already wrong, and the outer assignment or
  // initialiser must stay silent. The last row goes furthest: the failed product passes through a
  // .xxx selection, whose three components would not fit the vec2 either, yet the log holds
  // nothing but the message for -true.
  check({
      {Fragment, "#version 410\nvoid main() { vec3 v = -true; }\n",
       "ERROR: 0:2: '-' : Wrong operand type. No operation '-' exists that takes an operand of "
       "type 'const bool' (and there is no acceptable conversion)\n"},
      {Fragment, "#version 410\nvoid main() { float f; f = vec2(1.0) * mat3(1.0); }\n",
       "ERROR: 0:2: '*' : Wrong operand types. No operation '*' exists that takes a left-hand "
       "operand of type 'const 2-component vector of float' and a right operand of type 'const "
       "3X3 matrix of float' (and there is no acceptable conversion)\n"},
      {Fragment, "#version 420\nvoid main() { vec2 v = (2.0 * -true).xxx; }\n",
       "ERROR: 0:2: '-' : Wrong operand type. No operation '-' exists that takes an operand of "
       "type 'const bool' (and there is no acceptable conversion)\n"},
  });
}

// Case values computed at compile time meet the duplicate check.
TEST_F(StatementsFromSourceTest, FoldedCaseLabels) {
  const std::string Head = std::string(Es310) + "const int K = 3;\nvoid main() { int i = 1;\n";
  // Each failing row writes one value in two ways. 3 - 1 and 2 * 1 are 2; (1 << 3) | 1 is 9; 3 > 2
  // selects -3; 3 / 2 and 3 % 2 are both 1; ~3 and 3 - 7 are both -4. The message prints the
  // folded value, so it also checks the arithmetic and the sign. The last row gives 4 and 2, which
  // differ, and passes.
  check({
      {Fragment, Head + "switch (i) { case 3 - 1: break; case 2 * 1: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels 2\n"},
      {Fragment, Head + "switch (i) { case (1 << K) | 1: break; case 9: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels 9\n"},
      {Fragment, Head + "switch (i) { case K > 2 ? -K : K: break; case -3: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels -3\n"},
      {Fragment, Head + "switch (i) { case K / 2: break; case K % 2: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels 1\n"},
      {Fragment, Head + "switch (i) { case ~K: break; case K - 7: break; case K: break; } }\n",
       "ERROR: 0:5: 'switch statement' : duplicated case labels -4\n"},
      {Fragment, Head + "switch (i) { case K + 1: break; case K - 1: break; } }\n", ""},
  });
}

// Array sizes are constant expressions, folded before the declaration.
TEST_F(StatementsFromSourceTest, FoldedArraySizes) {
  const std::string Head = std::string(Es310) + "const int K = 2;\nvoid main() {\n";
  // Most rows read the folded size back through the bounds check: a write one past the end makes
  // the message print the size. K * 2 - 1 and 2u + 1u are 3, so index 2 is the last one allowed,
  // and K + 1 is 3, so index 3 fails. K - 2 is 0 and gets the same message as a variable or a
  // float size. Further down, s.n[1] + s.m is 4 + 7 = 11, and D.wy.x is the w component, 5.0,
  // converted to 5.
  check({
      {Fragment, Head + "float a[K * 2 - 1]; a[2] = 1.0; }\n", ""},
      {Fragment, Head + "const uint U = 2u; float a[U + 1u]; a[2] = 1.0; }\n", ""},
      {Fragment, Head + "float a[K + 1]; a[3] = 1.0; }\n",
       "ERROR: 0:5: Array index '3' out of bounds. Array size is 3\n"},
      {Fragment, Head + "float a[K - 2]; }\n",
       "ERROR: 0:5: 'a' : array size must be a positive integer\n"},
      {Fragment, Head + "int n = 2; float a[n]; }\n",
       "ERROR: 0:5: 'a' : array size must be a positive integer\n"},
      {Fragment, Head + "const float F = 2.0; float a[F]; }\n",
       "ERROR: 0:5: 'a' : array size must be a positive integer\n"},
      // A constant known only when the shader runs sizes nothing.
      {Fragment, "#version 420\nuniform int u;\nvoid main() {\nconst int n = u; float a[n]; }\n",
       "ERROR: 0:4: 'a' : array size must be a positive integer\n"},
      // Sizes that are constants without being literals or operators:
      // built-in constants, lengths, selections and elements of constants.
      {Fragment, Head + "float a[gl_MaxDrawBuffers]; a[8] = 1.0; }\n",
       "ERROR: 0:5: Array index '8' out of bounds. Array size is 8\n"},
      {Fragment, Head + "float b[3]; float a[b.length()]; a[3] = 1.0; }\n",
       "ERROR: 0:5: Array index '3' out of bounds. Array size is 3\n"},
      {Fragment, Head + "const ivec3 V = ivec3(1, 2, 5); float a[V.z]; a[5] = 1.0; }\n",
       "ERROR: 0:5: Array index '5' out of bounds. Array size is 5\n"},
      {Fragment, Head + "const int L[3] = int[3](4, 6, 7); float a[L[1]]; a[6] = 1.0; }\n",
       "ERROR: 0:5: Array index '6' out of bounds. Array size is 6\n"},
      // Members at their offsets, components of doubles.
      {Fragment,
       "#version 430\nstruct S { float f; int n[2]; vec3 v; int m; };\n"
       "const S s = S(1.0, int[2](3, 4), vec3(0.0), 7);\nfloat a[s.n[1] + s.m];\n"
       "void main() { a[11] = 1.0; }\n",
       "ERROR: 0:5: Array index '11' out of bounds. Array size is 11\n"},
      {Fragment,
       "#version 430\nconst dvec4 D = dvec4(1.0, 2.0, 3.0, 5.0);\nfloat a[int(D.wy.x)];\n"
       "void main() { a[5] = 1.0; }\n",
       "ERROR: 0:4: Array index '5' out of bounds. Array size is 5\n"},
  });
}

// A return is judged against the function it stands in, and a refused one has a second effect on
// that function.
TEST_F(StatementsFromSourceTest, ReturnsAgainstTheirFunction) {
  // A refused return does not count as returning a value, so a function with no other return gets
  // two messages: one at the return and one under the function's name. normalize(v) has the type
  // of its argument, vec2, so the same expression is refused in a float function and accepted in a
  // vec2 one. In the row with f and g, vec2 and int returns follow each other, which would fail if
  // the first function's type were kept for the second.
  check({
      {Fragment, std::string(Es310) + "float f() { return 1.0; }\nvoid main() { return; }\n", ""},
      {Fragment, std::string(Es310) + "void main() { return 1; }\n",
       "ERROR: 0:3: 'return' : void function cannot return a value\n"},
      // A function none of whose returns is accepted returns no value.
      {Fragment, std::string(Es310) + "float f() { return; }\nvoid main() {}\n",
       "ERROR: 0:3: 'return' : non-void function must return a value\n"
       "ERROR: 0:3: 'f' : function does not return a value\n"},
      {Fragment, std::string(Es310) + "float f() { return true; }\nvoid main() {}\n",
       "ERROR: 0:3: 'return' : type does not match function's return type\n"
       "ERROR: 0:3: 'f' : function does not return a value\n"},
      // Each definition is checked against its own return type.
      {Fragment,
       std::string(Es310) + "vec2 f(int i) { return vec2(i); }\nint g() { return 2; }\n"
                            "void main() { if (g() > 1) return; }\n",
       ""},
      // A call's value is the function's result, fields and all.
      {Fragment,
       std::string(Es310) + "vec2 g(int i) { return vec2(i); }\n"
                            "float h() { return g(1).x; }\nvoid main() { float x = h(); }\n",
       ""},
      // Values that are call results are checked like any other.
      {Fragment,
       std::string(Es310) + "uniform vec2 v;\nfloat f() { return normalize(v); }\n"
                            "void main() {}\n",
       "ERROR: 0:4: 'return' : type does not match function's return type\n"
       "ERROR: 0:4: 'f' : function does not return a value\n"},
      {Fragment,
       std::string(Es310) + "uniform vec2 v;\nvec2 f() { return normalize(v); }\n"
                            "void main() {}\n",
       ""},
      // A prototype and its definition share one function.
      {Fragment, std::string(Es310) + "int f(int i);\nint f(int i) { return i; }\nvoid main() {}\n",
       ""},
  });
}

// A returned local is read where the return stands: with the warning on
// (parse flag 2) a value not yet given one is reported once, at the return.
TEST_F(StatementsFromSourceTest, ReturnedLocalsAreRead) {
  const std::string Head = std::string(Es310) + "uniform bool b;\n";
  const std::string Warning = "WARNING: 0:5: 'x' : used without being initialised\n";
  // Flags are the parse flags for the compile. The first and last rows have the same body and
  // differ in the flag alone, which shows that the warning is off unless asked for. The row with
  // if (b) reads x too early once and properly once, and must warn a single time. A parameter
  // counts as having a value from the start.
  struct Row {
    uint32_t Flags;
    std::string Body;
    std::string Messages;
  } Rows[] = {
      {2, "float f() {\n float x; return x; }\nvoid main() {}\n", Warning},
      {2, "float f() {\n float x; return -x; }\nvoid main() {}\n", Warning},
      {2, "float f() {\n float x; if (b) return x; x = 1.0; return x; }\nvoid main() {}\n",
       Warning},
      {2, "float f() {\n for (;;) { float x; return x; } }\nvoid main() {}\n", Warning},
      {2, "float f() {\n float x = 1.0; return x; }\nvoid main() {}\n", ""},
      {2, "float f(float x) {\n return x; }\nvoid main() {}\n", ""},
      {0, "float f() {\n float x; return x; }\nvoid main() {}\n", ""},
  };
  // Prints the body on a failure, because several rows share one expected message and could not be
  // told apart by it.
  for (const Row &R : Rows)
    EXPECT_EQ(compileOnlyLog(Data, {Head + R.Body}, Fragment, R.Flags), R.Messages) << R.Body;
}

// In a tessellation control shader the barrier must stand in the plain flow of main, before any
// return.
TEST_F(StatementsFromSourceTest, BarrierPlacement) {
  const std::string Tcs = "#version 320 es\nlayout(vertices = 3) out;\n";
  // A return inside an if is enough to make a later barrier an error, even though the return may
  // not be taken. The return in f does not count against main. The compute row has the same kind
  // of conditional barrier as the second row and passes, so the rule is tied to the stage.
  check({
      {TessControl, Tcs + "void main() {\n barrier(); }\n", ""},
      {TessControl, Tcs + "void main() {\n if (gl_InvocationID == 0) barrier(); }\n",
       "ERROR: 0:4: '' : barrier must not be inside flow control\n"},
      {TessControl, Tcs + "void main() {\n for (int i = 0; i < 2; i++) { barrier(); } }\n",
       "ERROR: 0:4: '' : barrier must not be inside flow control\n"},
      {TessControl, Tcs + "void main() {\n if (gl_InvocationID == 1) return;\n barrier(); }\n",
       "ERROR: 0:5: '' : barrier must not be after return statement\n"},
      // Only a return of the same function counts.
      {TessControl, Tcs + "void f() { return; }\nvoid main() {\n barrier(); }\n", ""},
      // Other stages place their barriers freely.
      {Compute,
       "#version 310 es\nlayout(local_size_x = 1) in;\n"
       "void main() { if (gl_LocalInvocationIndex == 0u) barrier(); }\n",
       ""},
  });
}

// Large constants and switches from source: a 100,000-element constant
// array by a constructor and by an initializer list (folded whole, its last
// element read back by a static assertion), one of the wrong size, and
// 10,000 case labels with a duplicate at the end.
TEST_F(StatementsFromSourceTest, LargeConstantArraysAndSwitches) {
  // Count is the number of array elements and Labels the number of different case labels. Two
  // expected texts below spell out 100000, 99999 and 9999, so they have to change along with these
  // values.
  const int Count = 100000, Labels = 10000;
  // Writes N float literals separated by commas, with no comma before the first. The values repeat
  // 0.0 to 6.0, so an element read from a wrong position will usually show a different value.
  auto Values = [](int N) {
    std::string V;
    for (int I = 0; I < N; ++I)
      V += (I ? ", " : "") + std::to_string(I % 7) + ".0";
    return V;
  };
  // The last index is 99999, and 99999 % 7 is 4, so Last is "4.0", the same text that Values
  // writes for that element.
  const std::string All = Values(Count), Last = std::to_string((Count - 1) % 7) + ".0";
  // A static assertion built from an array size: the size is 1 when both comparisons hold and -1
  // otherwise, which the compiler refuses. The condition must be folded at compile time to be a
  // size at all, so an empty log proves that both the length and the last element were known.
  const std::string Check = "int t[(a.length() == " + std::to_string(Count) + " && a[" +
                            std::to_string(Count - 1) + "] == " + Last + ") ? 1 : -1];\n";
  std::string Cases;
  for (int I = 0; I < Labels; ++I)
    Cases += "case " + std::to_string(I) + ": r = " + std::to_string(I) + "; break;\n";
  // The sources are too long to print: each row is named.
  const struct {
    const char *Name;
    std::string Source, Messages;
  } Rows[] = {
      {"constructor",
       "#version 430\nconst float a[] = float[](" + All + ");\n" + Check + "void main() { }\n", ""},
      {"initializer list",
       "#version 430\nconst float a[" + std::to_string(Count) + "] = {" + All + "};\n" + Check +
           "void main() { }\n",
       ""},
      {"short initializer list",
       "#version 430\nconst float a[" + std::to_string(Count) + "] = {" + Values(Count - 1) +
           "};\nvoid main() { }\n",
       "ERROR: 0:2: 'initializer list' : expected 100000 elements but given 99999\n"},
      {"case labels",
       "#version 430\nuniform int u;\nout vec4 o;\nvoid main() { int r = 0;\nswitch (u) {\n" +
           Cases + "case " + std::to_string(Labels - 1) + ": break;\n}\no = vec4(r); }\n",
       "ERROR: 0:" + std::to_string(Labels + 6) +
           ": 'switch statement' : duplicated case labels 9999\n"},
  };
  // The short list row has one value too few, 99999, and must be refused by count and not padded.
  for (const auto &R : Rows)
    EXPECT_EQ(compile(R.Source, Fragment), R.Messages) << R.Name;
}

} // namespace
} // namespace pxc
