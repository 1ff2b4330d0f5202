// Doubles in constant expressions: where double constants exist, and
// folded values against the same operations computed in long double.
#include "SourceCompile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace pxc {
namespace {

class DoubleFoldingTest : public SourceCompileTest {};

// A literal as the compiler reads it (rounded to double), widened.
long double D(double X) { return X; }

struct FoldRow {
  const char *Expression; // a double constant expression
  std::function<long double()> Reference;
};

// GLSL 4.00 section 4.3.3: a built-in call whose arguments are all
// constant expressions is a constant expression, and section 4.1.4 makes
// double arithmetic double precision. A value folded through float is off
// by about 1e-8 relative; the bound is a few double ulps.
TEST_F(DoubleFoldingTest, FoldsInDoublePrecision) {
  const FoldRow Rows[] = {
      // Vector with scalar, both orders.
      {"(dvec2(1.1lf, 2.2lf) * 3.3lf).y", [] { return D(2.2) * D(3.3); }},
      {"(0.1lf + dvec3(0.2lf)).z", [] { return D(0.1) + D(0.2); }},
      {"(1.0lf / dvec2(3.0lf)).x", [] { return 1.0L / 3.0L; }},
      {"(dvec2(0.7lf) - 0.1lf).y", [] { return D(0.7) - D(0.1); }},
      // Matrix products and the vector-matrix distance.
      {"(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf) * dmat2(0.5lf, 0.6lf, 0.7lf, 0.8lf))[1][1]",
       [] { return D(0.2) * D(0.7) + D(1.4) * D(0.8); }},
      {"distance(dvec2(-0.1lf, -1.2lf) * dmat3x2(0.09lf, -1.19lf, 1.3lf, 0.08lf, 1.25lf, "
       "1.08lf), dvec3(1.419lf, -0.226lf, -1.421lf))",
       [] {
         long double A = D(-0.1) * D(0.09) + D(-1.2) * D(-1.19) - D(1.419);
         long double B = D(-0.1) * D(1.3) + D(-1.2) * D(0.08) - D(-0.226);
         long double C = D(-0.1) * D(1.25) + D(-1.2) * D(1.08) - D(-1.421);
         return std::sqrt(A * A + B * B + C * C);
       }},
      // Built-ins.
      {"sqrt(2.0lf)", [] { return std::sqrt(2.0L); }},
      {"inversesqrt(3.0lf)", [] { return 1.0L / std::sqrt(3.0L); }},
      {"abs(-0.1lf)", [] { return D(0.1); }},
      {"length(dvec2(0.3lf, 0.4lf))", [] { return std::sqrt(D(0.3) * D(0.3) + D(0.4) * D(0.4)); }},
      {"dot(dvec3(0.1lf, 0.2lf, 0.3lf), dvec3(0.4lf, 0.5lf, 0.6lf))",
       [] { return D(0.1) * D(0.4) + D(0.2) * D(0.5) + D(0.3) * D(0.6); }},
      {"cross(dvec3(0.1lf, 0.2lf, 0.3lf), dvec3(0.4lf, 0.5lf, 0.6lf)).z",
       [] { return D(0.1) * D(0.5) - D(0.2) * D(0.4); }},
      {"normalize(dvec2(0.3lf, 0.4lf)).x",
       [] { return D(0.3) / std::sqrt(D(0.3) * D(0.3) + D(0.4) * D(0.4)); }},
      {"outerProduct(dvec2(0.1lf, 0.2lf), dvec2(0.3lf, 0.7lf))[1][0]",
       [] { return D(0.1) * D(0.7); }},
      {"transpose(dmat3x2(0.09lf, -1.19lf, 1.3lf, 0.08lf, 1.25lf, 1.08lf))[0][2]",
       [] { return D(1.25); }},
      {"determinant(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf))",
       [] { return D(1.1) * D(1.4) - D(0.3) * D(0.2); }},
      {"inverse(dmat2(1.1lf, 0.2lf, 0.3lf, 1.4lf))[0][0]",
       [] { return D(1.4) / (D(1.1) * D(1.4) - D(0.3) * D(0.2)); }},
      {"determinant(dmat3(2.1lf, 0.3lf, 0.5lf, 0.7lf, 1.9lf, 0.2lf, 0.1lf, 0.4lf, 3.3lf))",
       [] {
         long double A = D(2.1), B = D(0.7), C = D(0.1), E = D(0.3), F = D(1.9), G = D(0.4);
         long double H = D(0.5), I = D(0.2), J = D(3.3);
         // Rows (A B C), (E F G), (H I J) of the column-major matrix.
         return A * (F * J - G * I) - B * (E * J - G * H) + C * (E * I - F * H);
       }},
      {"mod(7.3lf, 2.1lf)", [] { return D(7.3) - D(2.1) * std::floor(D(7.3) / D(2.1)); }},
      {"fract(-1.3lf)", [] { return D(-1.3) - std::floor(D(-1.3)); }},
      {"mix(0.1lf, 0.7lf, 0.3lf)", [] { return D(0.1) * (1 - D(0.3)) + D(0.7) * D(0.3); }},
      {"clamp(0.123456789lf, 0.0lf, 1.0lf)", [] { return D(0.123456789); }},
      {"min(dvec2(0.3lf, 0.1lf), 0.2lf).y", [] { return D(0.1); }},
      {"smoothstep(0.0lf, 1.0lf, 0.3lf)", [] { return D(0.3) * D(0.3) * (3 - 2 * D(0.3)); }},
  };
  for (const FoldRow &Row : Rows) {
    long double Reference = Row.Reference();
    long double Bound = 8 * DBL_EPSILON * std::fmax(1.0L, std::fabs(Reference));
    char Text[512];
    // The size is 1 only when the folded value is within the bound.
    std::snprintf(Text, sizeof(Text),
                  "#version 400\nconst double d = %s;\n"
                  "int within[abs(d - %.21Lglf) <= %.6Lelf ? 1 : -1];\nvoid main() { }\n",
                  Row.Expression, Reference, Bound);
    EXPECT_EQ(compileOnlyLog(Data, {Text}, Fragment), "") << Row.Expression;
  }
}

// A double constant needs doubles: from 400, or GL_ARB_gpu_shader_fp64
// (GL_ARB_vertex_attrib_64bit only adds double vertex inputs to it).
TEST_F(DoubleFoldingTest, DoubleConstantsWhereDoublesExist) {
  const char *const Refused =
      "double constants requires either core support or the extension GL_ARB_gpu_shader_fp64\n";
  struct Row {
    const char *Source;
    bool Accepted;
  } Rows[] = {
      {"#version 400\nconst double d = 1.5lf;\n", true},
      {"#version 150\n#extension GL_ARB_gpu_shader_fp64 : require\nconst double d = 1.5lf;\n",
       true},
      {"#version 150\n#extension GL_ARB_gpu_shader_fp64 : enable\n"
       "const dvec2 v = dvec2(1.0LF) * 2.0lf;\n",
       true},
      {"#version 150\nfloat f() { return float(1.5lf); }\n", false},
  };
  for (const Row &R : Rows) {
    std::string Log = compileOnlyLog(Data, {std::string(R.Source) + "void main() { }\n"}, Vertex);
    if (R.Accepted)
      EXPECT_EQ(Log, "") << R.Source;
    else
      EXPECT_NE(Log.find(Refused), std::string::npos) << R.Source << Log;
  }
}

} // namespace
} // namespace pxc
