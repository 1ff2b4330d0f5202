// The math built-ins the run tests call, by format, as the OpenCL C
// front end declares them.
#pragma once

#include <cmath>
#include <limits>

#include "MathRunFixture.h"

namespace pxc::test {

// The scalar OpenCL name of Identifier for format F and parameter codes
// Codes, where "T" stands for the format's own code.
inline std::string mathName(const std::string &Identifier, jit::FloatFormat F,
                            const std::string &Codes) {
  std::string Out;
  for (char C : Codes)
    Out += C == 'T' ? manglingOf(F) : std::string(1, C);
  return mangled(Identifier, Out);
}

inline std::vector<Callee> mathCallees(jit::FloatFormat F) {
  const std::string T = irTypeOf(F), P = T + "*";
  const std::string NanCode = F == jit::FloatFormat::Half    ? "t"
                              : F == jit::FloatFormat::Float ? "j"
                                                             : "m";
  const std::string NanType = F == jit::FloatFormat::Half    ? "i16"
                              : F == jit::FloatFormat::Float ? "i32"
                                                             : "i64";
  std::vector<Callee> C;
  for (const char *Unary : {"trunc", "round", "rint", "logb", "log", "log10", "log2", "sqrt",
                            "rsqrt", "exp2", "sin", "cos", "atan", "floor", "ceil", "fabs"})
    C.push_back({mathName(Unary, F, "T"), T, {T}});
  for (const char *Binary : {"nextafter", "fdim", "minmag", "maxmag", "fmod", "remainder", "frem",
                             "copysign", "fmin", "fmax"})
    C.push_back({mathName(Binary, F, "TT"), T, {T, T}});
  C.push_back({mathName("fma", F, "TTT"), T, {T, T, T}});
  C.push_back({mathName("modf", F, "TPT"), T, {T, P}});
  C.push_back({mathName("fract", F, "TPT"), T, {T, P}});
  C.push_back({mathName("frexp", F, "TPi"), T, {T, "i32*"}});
  C.push_back({mathName("ldexp", F, "Ti"), T, {T, "i32"}});
  C.push_back({mathName("ilogb", F, "T"), "i32", {T}});
  C.push_back({mathName("remquo", F, "TTPi"), T, {T, T, "i32*"}});
  C.push_back({mangled("nan", NanCode), T, {NanType}});
  return C;
}

inline std::vector<Callee> allMathCallees() {
  std::vector<Callee> All;
  for (jit::FloatFormat F :
       {jit::FloatFormat::Half, jit::FloatFormat::Float, jit::FloatFormat::Double}) {
    std::vector<Callee> C = mathCallees(F);
    All.insert(All.end(), C.begin(), C.end());
  }
  return All;
}

// Whether A and B are the same value: both NaN, or equal with equal signs.
inline bool sameValue(double A, double B) {
  return (std::isnan(A) && std::isnan(B)) || (A == B && std::signbit(A) == std::signbit(B));
}

inline const double PInf = std::numeric_limits<double>::infinity();
inline const double QNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace pxc::test
