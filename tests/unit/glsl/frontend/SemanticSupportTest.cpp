// Literal conversion.
#include "glsl/frontend/SemanticSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace pxc {
namespace {

TEST(ParseFloatLiteralTest, AgainstStrtod) {
  struct Case {
    const char *Text;
    double Expected;
  } Exact[] = {
      {"0.5", 0.5},
      {"1e-3", 1e-3},
      {"12.25", 12.25},
      {"0.0", 0.0},
      {"1.5f", 1.5},
      {"2.5lf", 2.5},
      {".25", 0.25},
      {"3.", 3.0},
      {"1E+2", 100.0},
      {"0e5", 0.0},
      // Not a floating-point literal: no "." and no exponent, or an
      // exponent marker without digits.
      {"5", 0.0},
      {"1e", 0.0},
      {"1e+", 0.0},
  };
  for (const Case &C : Exact)
    EXPECT_EQ(ParseFloatLiteral(C.Text), C.Expected) << C.Text;
  // The largest float: digit by digit the double may differ from strtod's
  // in its last place, but it rounds to the same float.
  double Max = ParseFloatLiteral("3.4028235e38");
  double Reference = std::strtod("3.4028235e38", nullptr);
  EXPECT_LE(std::fabs(Max - Reference), std::ldexp(Reference, -51));
  EXPECT_EQ(static_cast<float>(Max), FLT_MAX);
}

} // namespace
} // namespace pxc
