// Double constant expressions folded by the front end, against the same
// operations computed exactly (MPFR at 256 bits) from the literals as the
// compiler reads them, rounded to double.
#include "SourceCompile.h"

#include <mpfr.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace pxc {
namespace {

class DoubleFoldingAccuracyTest : public SourceCompileTest {};

// A real number of 256 bits: far more than any of the expressions below
// loses, so its value rounded to double is the correctly rounded result.
class Exact {
public:
  Exact(double X = 0) {
    mpfr_init2(V, 256);
    mpfr_set_d(V, X, MPFR_RNDN);
  }
  Exact(const Exact &O) {
    mpfr_init2(V, 256);
    mpfr_set(V, O.V, MPFR_RNDN);
  }
  Exact &operator=(const Exact &O) {
    mpfr_set(V, O.V, MPFR_RNDN);
    return *this;
  }
  ~Exact() { mpfr_clear(V); }
  double toDouble() const { return mpfr_get_d(V, MPFR_RNDN); }

  friend Exact operator+(const Exact &A, const Exact &B) { return apply(mpfr_add, A, B); }
  friend Exact operator-(const Exact &A, const Exact &B) { return apply(mpfr_sub, A, B); }
  friend Exact operator*(const Exact &A, const Exact &B) { return apply(mpfr_mul, A, B); }
  friend Exact operator/(const Exact &A, const Exact &B) { return apply(mpfr_div, A, B); }
  friend Exact sqrt(const Exact &A) {
    Exact R;
    mpfr_sqrt(R.V, A.V, MPFR_RNDN);
    return R;
  }
  friend Exact floor(const Exact &A) {
    Exact R;
    mpfr_floor(R.V, A.V);
    return R;
  }

private:
  using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  static Exact apply(Binary F, const Exact &A, const Exact &B) {
    Exact R;
    F(R.V, A.V, B.V, MPFR_RNDN);
    return R;
  }
  mpfr_t V;
};

// A literal as the compiler reads it: rounded to double, then exact.
Exact lit(double X) { return Exact(X); }

struct FoldRow {
  const char *Expression; // a double constant expression
  std::function<Exact()> Reference;
};

// GLSL 4.00 section 4.3.3: a built-in call whose arguments are all
// constant expressions is a constant expression, and section 4.1.4 makes
// double arithmetic double precision. A value folded through float is off
// by about 1e-8 relative; the bound is a few double ulps.
TEST_F(DoubleFoldingAccuracyTest, FoldsInDoublePrecision) {
  const FoldRow Rows[] = {
      // Vector with scalar, both orders.
      {"(dvec2(1.1lf, 2.2lf) * 3.3lf).y", [] { return lit(2.2) * lit(3.3); }},
      {"(0.1lf + dvec3(0.2lf)).z", [] { return lit(0.1) + lit(0.2); }},
      {"(1.0lf / dvec2(3.0lf)).x", [] { return Exact(1.0) / lit(3.0); }},
      {"(dvec2(0.7lf) - 0.1lf).y", [] { return lit(0.7) - lit(0.1); }},
      // Matrix products and the vector-matrix distance.
      {"(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf) * dmat2(0.5lf, 0.6lf, 0.7lf, 0.8lf))[1][1]",
       [] { return lit(0.2) * lit(0.7) + lit(1.4) * lit(0.8); }},
      {"distance(dvec2(-0.1lf, -1.2lf) * dmat3x2(0.09lf, -1.19lf, 1.3lf, 0.08lf, 1.25lf, "
       "1.08lf), dvec3(1.419lf, -0.226lf, -1.421lf))",
       [] {
         Exact A = lit(-0.1) * lit(0.09) + lit(-1.2) * lit(-1.19) - lit(1.419);
         Exact B = lit(-0.1) * lit(1.3) + lit(-1.2) * lit(0.08) - lit(-0.226);
         Exact C = lit(-0.1) * lit(1.25) + lit(-1.2) * lit(1.08) - lit(-1.421);
         return sqrt(A * A + B * B + C * C);
       }},
      // Built-ins.
      {"sqrt(2.0lf)", [] { return sqrt(lit(2.0)); }},
      {"inversesqrt(3.0lf)", [] { return Exact(1.0) / sqrt(lit(3.0)); }},
      {"abs(-0.1lf)", [] { return lit(0.1); }},
      {"length(dvec2(0.3lf, 0.4lf))",
       [] { return sqrt(lit(0.3) * lit(0.3) + lit(0.4) * lit(0.4)); }},
      {"dot(dvec3(0.1lf, 0.2lf, 0.3lf), dvec3(0.4lf, 0.5lf, 0.6lf))",
       [] { return lit(0.1) * lit(0.4) + lit(0.2) * lit(0.5) + lit(0.3) * lit(0.6); }},
      {"cross(dvec3(0.1lf, 0.2lf, 0.3lf), dvec3(0.4lf, 0.5lf, 0.6lf)).z",
       [] { return lit(0.1) * lit(0.5) - lit(0.2) * lit(0.4); }},
      {"normalize(dvec2(0.3lf, 0.4lf)).x",
       [] { return lit(0.3) / sqrt(lit(0.3) * lit(0.3) + lit(0.4) * lit(0.4)); }},
      {"outerProduct(dvec2(0.1lf, 0.2lf), dvec2(0.3lf, 0.7lf))[1][0]",
       [] { return lit(0.1) * lit(0.7); }},
      {"transpose(dmat3x2(0.09lf, -1.19lf, 1.3lf, 0.08lf, 1.25lf, 1.08lf))[0][2]",
       [] { return lit(1.25); }},
      {"determinant(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf))",
       [] { return lit(1.1) * lit(1.4) - lit(0.3) * lit(0.2); }},
      {"inverse(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf))[0][0]",
       [] { return lit(1.4) / (lit(1.1) * lit(1.4) - lit(0.3) * lit(0.2)); }},
      {"determinant(dmat3(2.1lf, 0.3lf, 0.5lf, 0.7lf, 1.9lf, 0.2lf, 0.1lf, 0.4lf, 3.3lf))",
       [] {
         Exact A = lit(2.1), B = lit(0.7), C = lit(0.1), E = lit(0.3), F = lit(1.9), G = lit(0.4);
         Exact H = lit(0.5), I = lit(0.2), J = lit(3.3);
         // Rows (A B C), (E F G), (H I J) of the column-major matrix.
         return A * (F * J - G * I) - B * (E * J - G * H) + C * (E * I - F * H);
       }},
      {"mod(7.3lf, 2.1lf)", [] { return lit(7.3) - lit(2.1) * floor(lit(7.3) / lit(2.1)); }},
      {"fract(-1.3lf)", [] { return lit(-1.3) - floor(lit(-1.3)); }},
      {"mix(0.1lf, 0.7lf, 0.3lf)",
       [] { return lit(0.1) * (lit(1.0) - lit(0.3)) + lit(0.7) * lit(0.3); }},
      {"clamp(0.123456789lf, 0.0lf, 1.0lf)", [] { return lit(0.123456789); }},
      {"min(dvec2(0.3lf, 0.1lf), 0.2lf).y", [] { return lit(0.1); }},
      {"smoothstep(0.0lf, 1.0lf, 0.3lf)",
       [] { return lit(0.3) * lit(0.3) * (lit(3.0) - lit(2.0) * lit(0.3)); }},
  };
  for (const FoldRow &Row : Rows) {
    Exact Reference = Row.Reference();
    double Nearest = Reference.toDouble();
    double Bound = 8 * DBL_EPSILON * std::fmax(1.0, std::fabs(Nearest));
    char Text[512];
    // The size is 1 only when the folded value is within the bound of the
    // exact value rounded to double.
    std::snprintf(Text, sizeof(Text),
                  "#version 400\nconst double d = %s;\n"
                  "int within[abs(d - %.17glf) <= %.6elf ? 1 : -1];\nvoid main() { }\n",
                  Row.Expression, Nearest, Bound);
    EXPECT_EQ(compileOnlyLog(Data, {Text}, Fragment), "") << Row.Expression;
  }
}

// GLSL 4.00 section 4.1.4: a double literal is a double-precision value,
// so a decimal literal is the double nearest it, and it equals a division
// of two exact integers, itself correctly rounded: each size is 1 only when
// the literal is read to the bit.
TEST_F(DoubleFoldingAccuracyTest, LiteralsAreTheNearestDoubles) {
  const char *Equalities[] = {
      "0.75lf == 3.0lf / 4.0lf",     "0.3lf == 3.0lf / 10.0lf",
      "1.19lf == 119.0lf / 100.0lf", "1.419lf == 1419.0lf / 1000.0lf",
      "0.009lf == 9.0lf / 1000.0lf", "1.421e2lf == 1421.0lf / 10.0lf",
  };
  for (const char *Equality : Equalities) {
    std::string Text =
        std::string("#version 400\nint exact[") + Equality + " ? 1 : -1];\nvoid main() { }\n";
    EXPECT_EQ(compileOnlyLog(Data, {Text.c_str()}, Fragment), "") << Equality;
  }
}

// GLSL 4.00 section 8.3: fma(a, b, c) computes a * b + c as one operation,
// and section 4.3.3 folds every built-in but the texture lookups; ldexp
// scales by a power of two exactly. Each row's operands make a * b + c
// rounded twice differ from the fused value, so the folded bits tell
// which was computed.
TEST_F(DoubleFoldingAccuracyTest, FusedMultiplyAddRoundsOnce) {
  const double A = 0.1, B = 10.0, C = -1.0;
  ASSERT_NE(std::fma(A, B, C), A * B + C);
  const float Af = 0.1f, Bf = 10.0f, Cf = -1.0f;
  volatile float Product = Af * Bf; // no contraction of the reference
  ASSERT_NE(std::fma(Af, Bf, Cf), Product + Cf);
  auto Words = [](double D, uint32_t &Low, uint32_t &High) {
    uint64_t Bits;
    std::memcpy(&Bits, &D, 8);
    Low = uint32_t(Bits);
    High = uint32_t(Bits >> 32);
  };
  uint32_t Low, High, LdexpLow, LdexpHigh;
  Words(std::fma(A, B, C), Low, High);
  Words(std::ldexp(0.75, -1070), LdexpLow, LdexpHigh); // a denormal
  float Fused = std::fma(Af, Bf, Cf);
  int32_t FusedBits;
  std::memcpy(&FusedBits, &Fused, 4);
  char Text[1024];
  std::snprintf(Text, sizeof(Text),
                "#version 400\n"
                "const uvec2 d = unpackDouble2x32(fma(0.1lf, 10.0lf, -1.0lf));\n"
                "const dvec2 v = fma(dvec2(0.1lf, 2.0lf), dvec2(10.0lf), dvec2(-1.0lf, 1.0lf));\n"
                "const uvec2 l = unpackDouble2x32(ldexp(0.75lf, -1070));\n"
                "const dvec3 s = ldexp(dvec3(1.0lf, 3.0lf, -0.5lf), ivec3(-1, 3, 2));\n"
                "const int f = floatBitsToInt(fma(0.1, 10.0, -1.0));\n"
                "const vec2 e = ldexp(vec2(0.5, 3.0), ivec2(2, -1));\n"
                "const bool c = d == uvec2(%uu, %uu) && unpackDouble2x32(v.x) == d &&"
                " v.y == 21.0lf && l == uvec2(%uu, %uu) && s == dvec3(0.5lf, 24.0lf, -2.0lf)"
                " && f == %d && e == vec2(2.0, 1.5);\n"
                "int folded[c ? 1 : -1];\nvoid main() { }\n",
                Low, High, LdexpLow, LdexpHigh, FusedBits);
  EXPECT_EQ(compileOnlyLog(Data, {Text}, Fragment), "") << Text;
  // GLSL ES 3.20 has both functions too.
  EXPECT_EQ(compileOnlyLog(Data,
                           {"#version 320 es\nprecision mediump float;\n"
                            "const float m = fma(2.0, 3.0, 1.0);\nconst float l = ldexp(3.0, 1);\n"
                            "float y[m == 7.0 && l == 6.0 ? 1 : -1];\nvoid main() {}\n"},
                           Fragment),
            "");
}

} // namespace
} // namespace pxc
