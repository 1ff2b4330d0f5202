// Which overload a call names, or why it names none: overloads told apart
// by structure types and array sizes, the language versions' two rules
// for calls that conversions fit to several overloads, and user overloads
// hiding the built-in functions of their name.
#include "SourceCompile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pxc {
namespace {

class OverloadVerdictsTest : public SourceCompileTest {
protected:
  static constexpr const char *V110 = "#version 110\n";
  static constexpr const char *V120 = "#version 120\n";
  static constexpr const char *V130 = "#version 130\n";
  static constexpr const char *V150 = "#version 150\n";
  static constexpr const char *V330 = "#version 330\n";
  static constexpr const char *V400 = "#version 400\n";
  static constexpr const char *V420 = "#version 420\n";
  static constexpr const char *V430 = "#version 430\n";
  static constexpr const char *V150Gpu5 = "#version 150\n#extension GL_ARB_gpu_shader5 : enable\n";
  static constexpr const char *V150Fp64 =
      "#version 150\n#extension GL_ARB_gpu_shader_fp64 : enable\n";
  static constexpr const char *Es100 = "#version 100\nprecision mediump float;\n";
  static constexpr const char *Es300 = "#version 300 es\nprecision mediump float;\n";
  static constexpr const char *Es310Conversions =
      "#version 310 es\n#extension GL_EXT_shader_implicit_conversions : enable\n"
      "precision mediump float;\n";

  static constexpr const char *NoMatch = "no matching overloaded function found";
  static constexpr const char *Ambiguous = "ambiguous best function under implicit type conversion";

  struct Call {
    const char *Head;         // version line and what goes with it
    std::string Declarations; // the overloads
    std::string Body;         // main's body, one line
    const char *Called;       // the refused call's name, or null: accepted
    const char *Refusal;
  };

  // Each row compiled as a fragment shader: accepted, or refused with the
  // one message at main's line.
  void expectCalls(const std::vector<Call> &Calls) {
    for (const Call &C : Calls) {
      std::string Before = std::string(C.Head) + C.Declarations;
      std::string Source = Before + "void main() { " + C.Body + " }\n";
      std::string Expected;
      if (C.Called)
        Expected =
            "ERROR: 0:" + std::to_string(std::count(Before.begin(), Before.end(), '\n') + 1) +
            ": '" + C.Called + "' : " + C.Refusal + "\n";
      EXPECT_EQ(compile(Source, Fragment), Expected) << Source;
    }
  }
};

// GLSL 1.20 and 4.00 section 4.1.10: "There are no implicit array or
// structure conversions". An overload whose structure or array size differs
// from the argument's never fits it, however the other arguments convert,
// and the one that does is called whichever was declared first (each
// returns a type of its own, which the initialisers check).
TEST_F(OverloadVerdictsTest, StructuresAndArraySizesTellOverloadsApart) {
  const std::string Structures = "struct S1 { float x; };\nstruct S2 { float x; };\n";
  const std::string F1 = "float f(S1 s, float y) { return y; }\n";
  const std::string F2 = "bool f(S2 s, float y) { return true; }\n";
  const std::string G2 = "float g(float a[2], float b) { return b; }\n";
  const std::string G3 = "bool g(float a[3], float b) { return true; }\n";
  const std::string H1 = "float h(S1 a[2], float b) { return b; }\n";
  const std::string H2 = "bool h(S2 a[2], float b) { return true; }\n";
  const std::string BothF = "float r = f(S1(1.0), 1); bool q = f(S2(2.0), 1);";
  const std::string BothG =
      "float r = g(float[2](1.0, 2.0), 1); bool q = g(float[3](1.0, 2.0, 3.0), 1);";
  const std::string BothH =
      "float r = h(S1[2](S1(1.0), S1(2.0)), 1); bool q = h(S2[2](S2(1.0), S2(2.0)), 1);";
  expectCalls({
      {V130, Structures + F1 + F2, BothF, nullptr, nullptr},
      {V130, Structures + F2 + F1, BothF, nullptr, nullptr},
      {V400, Structures + F1 + F2, BothF, nullptr, nullptr},
      {V400, Structures + F2 + F1, BothF, nullptr, nullptr},
      {V130, G2 + G3, BothG, nullptr, nullptr},
      {V130, G3 + G2, BothG, nullptr, nullptr},
      {V400, G2 + G3, BothG, nullptr, nullptr},
      {V400, G3 + G2, BothG, nullptr, nullptr},
      {V400, Structures + H1 + H2, BothH, nullptr, nullptr},
      {V400, Structures + H2 + H1, BothH, nullptr, nullptr},
      // GLSL ES 3.00 converts nothing: the exact one.
      {Es300, Structures + F2 + F1, "float r = f(S1(1.0), 1.0); bool q = f(S2(2.0), 1.0);", nullptr,
       nullptr},
      // A structure or a size no overload takes, and an int array for a
      // float one, beside another overload or alone.
      {V400, Structures + "struct S3 { float x; };\n" + F1 + F2, "f(S3(1.0), 1);", "f", NoMatch},
      {V400, G2 + G3, "g(float[4](1.0, 2.0, 3.0, 4.0), 1);", "g", NoMatch},
      {V400, G2 + G3, "g(int[2](1, 2), 1.0);", "g", NoMatch},
      {V130, G3 + G2, "g(int[3](1, 2, 3), 1);", "g", NoMatch},
      {V400, G2, "g(int[2](1, 2), 1.0);", "g", NoMatch},
      // A block's member is a storage variant of its structure: the same
      // structure to the call.
      {V330, Structures + F1 + F2 + "layout(std140) uniform B { S1 s; };\n", "float r = f(s, 1);",
       nullptr, nullptr},
      {V400, Structures + F2 + F1 + "layout(std140) uniform B { S1 s; };\n", "float r = f(s, 1);",
       nullptr, nullptr},
      {V430, Structures + F2 + F1 + "layout(std430, binding = 0) buffer C { S1 t; };\n",
       "float r = f(t, 1);", nullptr, nullptr},
  });
}

// Before 4.00 a call no overload spells exactly takes the one that the
// conversions fit: GLSL 1.20 section 6.1 (the same in 1.30 to 3.30), "When
// argument conversions are used to find a match, it is a semantic error if
// there are multiple ways to apply these conversions to make the call
// match more than one function." GLSL 4.00 section 6.1 ranks the
// conversions instead and calls the best match; GL_ARB_gpu_shader5 and
// GL_ARB_gpu_shader_fp64 bring that ranking with their conversions. GLSL
// 1.10 and GLSL ES have no implicit conversions (GLSL 1.20 section 4.1.10
// added them), so nothing but an exact match is called.
TEST_F(OverloadVerdictsTest, EachVersionResolvesConversionsByItsOwnRule) {
  const std::string P = "float p(float a, float b) { return a; }\n"
                        "bool p(float a, int b) { return true; }\n";
  const std::string D = "float d(float a) { return a; }\nbool d(double a) { return true; }\n";
  const std::string E = "float e(float a) { return a; }\n";
  expectCalls({
      // Two fit through conversions.
      {V120, P, "p(1, 1);", "p", Ambiguous},
      {V130, P, "p(1, 1);", "p", Ambiguous},
      {V150, P, "p(1, 1);", "p", Ambiguous},
      {V330, P, "p(1, 1);", "p", Ambiguous},
      {V400, P, "bool q = p(1, 1);", nullptr, nullptr},
      {V430, P, "bool q = p(1, 1);", nullptr, nullptr},
      {V150Gpu5, P, "bool q = p(1, 1);", nullptr, nullptr},
      {V150Fp64, P, "bool q = p(1, 1);", nullptr, nullptr},
      {V150Fp64, D, "float r = d(1);", nullptr, nullptr},
      {Es310Conversions, P, "bool q = p(1, 1);", nullptr, nullptr},
      // An exact match is taken, and a single fit.
      {V130, P, "float r = p(1.0, 2.0); bool q = p(1.0, 2);", nullptr, nullptr},
      {V330, P, "float r = p(1, 2.0);", nullptr, nullptr},
      // No conversions at all.
      {V110, E, "e(1);", "e", NoMatch},
      {V110, P, "p(1, 1);", "p", NoMatch},
      {Es100, E, "e(1);", "e", NoMatch},
      {Es300, E, "e(1);", "e", NoMatch},
      {Es300, P, "p(1, 1);", "p", NoMatch},
  });
}

// Desktop GLSL and GLSL ES 1.00 let a shader overload a built-in function;
// GLSL ES 3.00 section 6.1 does not. GLSL 1.20 to 4.20 section 4.2: "The
// built-in functions are scoped in a scope outside the global scope users
// declare global variables in ... When a function name is redeclared in a
// nested scope, it hides all functions declared with that name in the outer
// scope": once the shader declares a function of a built-in's name, its
// calls of that name see the shader's overloads alone, exact or converted,
// ranked or not. GLSL 1.10 section 8 only lets a shader replace a built-in
// by declaring its very signature again; there, in GLSL ES 1.00 and from
// GLSL 4.30 the built-ins' exact signatures stay callable beside the
// shader's overloads, and from 4.00 the ranking weighs both alike.
TEST_F(OverloadVerdictsTest, UserOverloadsOfBuiltInsHideTheBuiltIns) {
  const std::string SinInt = "float sin(int x) { return 1.0; }\n";
  const std::string SinUint = "float sin(uint x) { return 1.0; }\n";
  const std::string SinTwo = "float sin(float x, float y) { return x; }\n";
  const std::string Max = "float max(float a, bool b) { return a; }\n";
  const std::string Clamp = "bool clamp(float x, int a, float b) { return true; }\n";
  const std::string UintMax = "float max(float a, uint b) { return a; }\n";
  const std::string PowWrapper = "vec3 pow(vec3 a, float b) { return pow(a, vec3(b)); }\n";
  expectCalls({
      // The built-in sin(float) is hidden: no conversion reaches int.
      {V120, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V130, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V150, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V330, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V400, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V420, SinInt, "float r = sin(1.0);", "sin", NoMatch},
      {V330, "float sin(int x);\n", "float r = sin(1.0);", "sin", NoMatch},
      {V330, SinTwo, "float r = sin(1.0);", "sin", NoMatch},
      {V130, Clamp, "float r = clamp(1.0, 0.0, 1.0);", "clamp", NoMatch},
      {V420, Max, "float r = max(1.0, 2.0);", "max", NoMatch},
      // The shader's own overloads, exact or converted.
      {V120, SinInt, "float r = sin(1);", nullptr, nullptr},
      {V420, SinInt + SinTwo, "float r = sin(1) + sin(1.0, 2.0);", nullptr, nullptr},
      {V130, Max, "float r = max(1.0, true) + max(1, true);", nullptr, nullptr},
      {V130, Clamp, "bool q = clamp(1.0, 0, 1);", nullptr, nullptr},
      {V330, Clamp, "bool q = clamp(1.0, 0, 1);", nullptr, nullptr},
      {V400, Clamp, "bool q = clamp(1.0, 0, 1);", nullptr, nullptr},
      // int to uint converts from 4.00 only; the hidden sin(float) never
      // takes the call.
      {V330, SinUint, "float r = sin(1);", "sin", NoMatch},
      {V400, SinUint, "float r = sin(1);", nullptr, nullptr},
      // max(1, 1u) converts its first argument to float for the shader's
      // overload; hidden, max(uint, uint) makes it no ambiguity before 4.30.
      {V330, UintMax, "float r = max(1, 1u);", nullptr, nullptr},
      {V400, UintMax, "float r = max(1, 1u);", nullptr, nullptr},
      {V430, UintMax, "max(1, 1u);", "max", Ambiguous},
      // The other built-ins are untouched.
      {V330, SinInt, "float r = cos(1.0) + max(1, 2.0);", nullptr, nullptr},
      // Nothing hidden in GLSL 1.10, GLSL ES 1.00 and from GLSL 4.30.
      {V110, SinInt, "float r = sin(1.0) + sin(1);", nullptr, nullptr},
      {Es100, SinInt, "float r = sin(1.0) + sin(1);", nullptr, nullptr},
      {Es100, Max, "float r = max(1.0, true) + max(1.0, 2.0);", nullptr, nullptr},
      {V430, SinInt, "float r = sin(1.0) + sin(1);", nullptr, nullptr},
      {V430, Max, "float r = max(1.0, true) + max(1.0, 2.0) + max(1, 2.0);", nullptr, nullptr},
      {V430, PowWrapper, "vec3 r = pow(vec3(1.0), 2.0);", nullptr, nullptr},
  });
  // Inside the shader's own overload the built-in it wraps is hidden too.
  EXPECT_EQ(compile(std::string(V330) + PowWrapper + "void main() {}\n", Fragment),
            "ERROR: 0:2: 'pow' : no matching overloaded function found\n");
  EXPECT_EQ(compile(std::string(Es300) + "float max(float a, bool b);\nvoid main() {}\n", Fragment),
            "ERROR: 0:3: 'max' : cannot redeclare or overload built-in function\n");
}

// GLSL 1.20 to 4.20 section 4.2: the hiding is a rule of the global scope
// of the shader that declares the name. Another shader of the stage,
// compiled with it, still calls the built-ins of that name, before or after
// it in the program; a shader that declares the name itself does not.
TEST_F(OverloadVerdictsTest, OnlyTheDeclaringShaderLosesTheBuiltIns) {
  const std::string SinInt = std::string(V330) + "float sin(int x) { return 2.0; }\n";
  const std::string SinMain =
      std::string(V330) + "out vec4 o;\nvoid main() { o = vec4(sin(1.0)); }\n";
  struct Program {
    std::vector<std::string> Units;
    const char *Log;
  };
  const Program Programs[] = {
      {{SinInt, SinMain}, ""},
      {{SinMain, SinInt}, ""},
      {{std::string(V330) + "float sin(int x);\n", SinMain}, ""},
      {{std::string(V420) + "vec3 pow(vec3 a, float b);\n",
        std::string(V420) +
            "out vec4 o;\nvoid main() { o = vec4(pow(vec3(2.0), vec3(2.0)), 1.0); }\n"},
       ""},
      // The second shader declares the first one's sin(int) again.
      {{SinInt, std::string(V330) + "float sin(int x);\nout vec4 o;\n"
                                    "void main() { o = vec4(sin(1.0)); }\n"},
       "ERROR: 0:4: 'sin' : no matching overloaded function found\n"},
      // A call of another shader's function needs no prototype, as before.
      {{SinInt + "float helper() { return sin(1); }\n",
        std::string(V330) + "out vec4 o;\nvoid main() { o = vec4(sin(1.0) + helper()); }\n"},
       ""},
  };
  for (const Program &P : Programs)
    EXPECT_EQ(compileUnits(P.Units, Fragment), P.Log) << P.Units[0] << P.Units[1];
}

// GLSL ES 3.00, 3.10 and 3.20 section 6.1: every declaration of a
// function repeats its parameters' qualifiers, precision included; an
// unwritten precision is the default one (section 4.5.4). The desktop
// versions' precisions change nothing (GLSL 4.30 section 4.7).
TEST_F(OverloadVerdictsTest, DeclarationsOfAFunctionAgreeOnParameterPrecision) {
  const std::string Mixed = "void f(mediump float x);\nvoid f(highp float x) {}\n";
  const std::string Call = "void main() { f(1.0); }\n";
  const char *Refused = "ERROR: 0:4: 'highp' : overloaded functions must have the same parameter "
                        "qualifiers\n";
  check({
      {Vertex, std::string(Es300) + Mixed + Call, Refused},
      {Vertex, std::string(Es310) + Mixed + Call, Refused},
      {Fragment, std::string(Es320) + Mixed + Call, Refused},
      {Fragment,
       std::string(Es300) + "void f(int a, lowp vec2 b);\nvoid f(int a, mediump vec2 b) {}\n" +
           "void main() { f(1, vec2(1.0)); }\n",
       "ERROR: 0:4: 'mediump' : overloaded functions must have the same parameter qualifiers\n"},
      // The default precision stands for an unwritten one.
      {Fragment, std::string(Es300) + "void f(float x);\nvoid f(mediump float x) {}\n" + Call, ""},
      {Fragment, std::string(Es300) + "void f(highp float x);\nvoid f(highp float x) {}\n" + Call,
       ""},
      {Fragment, std::string(V430) + Mixed + Call, ""},
  });
}

} // namespace
} // namespace pxc
