// Which overload a call names, or why it names none: overloads told apart
// by structure types and array sizes.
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
  static constexpr const char *V430 = "#version 430\n";
  static constexpr const char *V150Gpu5 =
      "#version 150\n#extension GL_ARB_gpu_shader5 : enable\n";
  static constexpr const char *V150Fp64 =
      "#version 150\n#extension GL_ARB_gpu_shader_fp64 : enable\n";
  static constexpr const char *Es100 = "#version 100\nprecision mediump float;\n";
  static constexpr const char *Es300 = "#version 300 es\nprecision mediump float;\n";

  static constexpr const char *NoMatch = "no matching overloaded function found";
  static constexpr const char *Ambiguous =
      "ambiguous best function under implicit type conversion";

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
        Expected = "ERROR: 0:" +
                   std::to_string(std::count(Before.begin(), Before.end(), '\n') + 1) + ": '" +
                   C.Called + "' : " + C.Refusal + "\n";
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
                         {Es300, Structures + F2 + F1,
                          "float r = f(S1(1.0), 1.0); bool q = f(S2(2.0), 1.0);", nullptr,
                          nullptr},
                         // A structure or a size no overload takes, and an
                         // int array for a float one.
                         {V400, Structures + "struct S3 { float x; };\n" + F1 + F2,
                          "f(S3(1.0), 1);", "f", NoMatch},
                         {V400, G2 + G3, "g(float[4](1.0, 2.0, 3.0, 4.0), 1);", "g", NoMatch},
                         {V400, G2 + G3, "g(int[2](1, 2), 1.0);", "g", NoMatch},
                         {V130, G3 + G2, "g(int[3](1, 2, 3), 1);", "g", NoMatch},
                     });
}

} // namespace
} // namespace pxc
