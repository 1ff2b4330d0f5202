// The convert_ built-ins written for one call and run in the stand-in back
// end, against host conversions: every rounding suffix, saturation, NaN
// and infinities, the exact limit 2^24 of int to float, and 64-bit sides.
#include "RecordExecution.h"
#include "WriterFixture.h"

#include "pxwriter/PXArithmeticTranslator.h"

#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;
using namespace llvm;

namespace {

// One element's conversion: source bits in, destination bits expected.
using ConvertReference = std::function<uint64_t(uint64_t)>;

// One built-in to check: the callee and element types from which runConvert builds the IR, the
// inputs, and the host function that gives the expected bits. IR integers have no sign, so
// signedness shows only in the mangled name and has to agree with the one given to Expected.
struct ConvertCase {
  std::string Mangled;              // the callee, e.g. _Z15convert_int_rtpf
  std::string SourceType, DestType; // element types in IR
  std::vector<uint64_t> Inputs;     // element bit patterns
  ConvertReference Expected;
  unsigned Lanes = 1; // vector elements; run k gives element e input k + e
};

// Passed to KLDStandInRun as its step limit; a run that does not report that it finished counts as
// a problem, not as a result.
constexpr uint64_t ConvertStepLimit = 100000;

// Any name not listed counts as 64 bits, which is right for i64, the only other type in the cases.
unsigned bitsOfType(const std::string &T) {
  if (T == "float" || T == "i32")
    return 32;
  if (T == "half" || T == "i16")
    return 16;
  if (T == "i8")
    return 8;
  return 64;
}

// Writes the call for one element and runs it; the destination's bits, or
// a problem.
bool runConvert(const ConvertCase &C, const std::vector<uint64_t> &Input,
                std::vector<uint64_t> &Result, std::string &Problem) {
  auto typeOf = [&](const std::string &Element) {
    return C.Lanes == 1 ? Element : "<" + std::to_string(C.Lanes) + " x " + Element + ">";
  };
  const std::string ST = typeOf(C.SourceType), DT = typeOf(C.DestType);
  const std::string IR = "target triple = \"zyt64\"\n"
                         "declare " +
                         DT + " @" + C.Mangled + "(" + ST +
                         ")\n"
                         "define spir_kernel void @k(" +
                         ST +
                         " %x) {\n"
                         "  %r = call " +
                         DT + " @" + C.Mangled + "(" + ST + " %x)\n  ret void\n}\n";
  WriterFixture F(IR, OpenCLModule, "k");
  Function *K = F.fn("k");
  F.Writer.setCurrentKernel(K);
  PXInstList &L = F.Writer.getInstList(K);
  F.Writer.setCurrentList(&L);
  auto *Call = cast<CallInst>(&K->getEntryBlock().front());
  // The last letter is the source element's Itanium code, also for vectors: h, t, j and m are
  // unsigned char, short, int and long. Half is coded Dh and ends in h too, so it is put back
  // among the signed ones.
  const bool Signed = !(C.Mangled.back() == 'h' || C.Mangled.back() == 't' ||
                        C.Mangled.back() == 'j' || C.Mangled.back() == 'm') ||
                      StringRef(C.Mangled).endswith("Dh");
  // The argument's operand is fetched with this signedness before the call is translated; the
  // inputs are written to its registers further down.
  const PXOperand *S = F.Writer.getValueOperand(K->getArg(0), Signed);
  PXArithmeticTranslator(F.Writer, F.Operands, L)
      .translateConvertCall(*Call, F.Writer.getCallTable().classify(*Call->getCalledFunction()));
  const PXOperand *D = F.Writer.getOperand(Call);
  L.appendPlain(140, {});
  PolyvexInst *Records = nullptr;
  uint32_t Entry = 0;
  if (!F.Writer.emitPolyvexInsts(Records, &Entry) || !Records) {
    Problem = "no records";
    return false;
  }
  // The records are released only after the run and the last register read, and on the failing
  // path as well.
  WorkItem W = makeWorkItem(Records);
  auto at = [&](const PXOperand *Op, uint32_t Component, uint32_t &Number, uint32_t &Channel) {
    const PXOperand *One = F.Operands.componentOrSelf(Op, Component);
    Number = One->registerNumber;
    Channel = One->firstLane();
  };
  // A 64-bit element takes two components, low word first, so element 1 of a long2 sits in
  // components 2 and 3.
  const unsigned SourceWords = bitsOfType(C.SourceType) == 64 ? 2 : 1;
  for (unsigned Lane = 0; Lane < C.Lanes; ++Lane)
    for (uint32_t Word = 0; Word < SourceWords; ++Word) {
      uint32_t Number, Channel;
      at(S, Lane * SourceWords + Word, Number, Channel);
      // A half argument arrives as its encoding.
      const uint32_t Bits = static_cast<uint32_t>(Input[Lane] >> (32 * Word));
      if (C.SourceType == "half")
        KLDStandInSetHalfRegister(W.get(), S->registerKind, S->bank, Number, Channel, Bits);
      else
        KLDStandInSetRegister(W.get(), S->registerKind, S->bank, Number, Channel, Bits);
    }
  if (KLDStandInRun(W.get(), ConvertStepLimit, 0) != KLD_STANDIN_FINISHED) {
    Problem = KLDStandInRunMessage(W.get());
    std::free(Records);
    return false;
  }
  Result.assign(C.Lanes, 0);
  const unsigned DestWords = bitsOfType(C.DestType) == 64 ? 2 : 1;
  const unsigned Bits = bitsOfType(C.DestType);
  for (unsigned Lane = 0; Lane < C.Lanes; ++Lane) {
    for (uint32_t Word = 0; Word < DestWords; ++Word) {
      uint32_t Number, Channel;
      at(D, Lane * DestWords + Word, Number, Channel);
      // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
      Result[Lane] |=
          uint64_t(KLDStandInGetRegister(W.get(), D->registerKind, D->bank, Number, Channel))
          << (32 * Word);
    }
    // Bits above a narrow type are ignored: 0xFFFFFFFD in an i8 result counts as 0xFD. The test on
    // Bits also avoids a shift by 64, which is undefined.
    if (Bits < 64)
      Result[Lane] &= (1ull << Bits) - 1;
  }
  std::free(Records);
  return true;
}

uint32_t bitsOfFloat(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

float floatOfBits(uint64_t B) {
  float F;
  uint32_t W = static_cast<uint32_t>(B);
  std::memcpy(&F, &W, 4);
  return F;
}

// The order is used: convertCases counts from RTZ to RTP and takes the suffix at the same index.
enum Rounding { RTZ, RTE, RTN, RTP };

// -2.5 becomes -2 under RTZ, RTE and RTP and -3 under RTN; 1.5 becomes 1, 2, 1 and 2 in enum
// order. RTP is the default branch.
double roundedAs(double V, Rounding R) {
  switch (R) {
  case RTZ:
    return std::trunc(V);
  case RTE:
    return std::nearbyint(V); // the host's default mode is to nearest even
  case RTN:
    return std::floor(V);
  default:
    return std::ceil(V);
  }
}

// Float to an integer of Bits (signed or not), OpenCL style: with
// saturation NaN is 0 and values clamp.
ConvertReference floatToInt(unsigned Bits, bool Signed, bool Saturate, Rounding R) {
  // Captures by value, because the returned function outlives these parameters. Without Saturate
  // the input has to fit the destination, since nothing clamps it and the cast at the end is
  // undefined for values beyond 64 bits.
  return [=](uint64_t In) -> uint64_t {
    double V = floatOfBits(In);
    const double Min = Signed ? -std::ldexp(1.0, int(Bits) - 1) : 0.0;
    // For 64 bits the subtraction of 1 is lost in a double, so Max is 2^63 or 2^64, one more than
    // the type holds.
    const double Max = Signed ? std::ldexp(1.0, int(Bits) - 1) - 1 : std::ldexp(1.0, int(Bits)) - 1;
    if (std::isnan(V))
      return 0;
    // Rounding comes before clamping: 127.5 to char under RTE first becomes 128 and then 127.
    V = roundedAs(V, R);
    if (Saturate)
      V = V < Min ? Min : V > Max ? Max : V;
    const uint64_t Mask = Bits == 64 ? ~0ull : (1ull << Bits) - 1;
    // Clamping to the inexact Max can leave 2^63 here, which a cast to int64_t cannot hold, so the
    // largest value is returned directly; the next test does the same for 2^64.
    if (Bits == 64 && Signed && V >= 9.2233720368547758e18)
      return 0x7FFFFFFFFFFFFFFFull;
    if (Bits == 64 && !Signed && V >= 1.8446744073709552e19)
      return ~0ull;
    // Negative values go through int64_t so that the mask keeps their two's complement: -3 in 8
    // bits is 0xFD.
    return (Signed ? static_cast<uint64_t>(static_cast<int64_t>(V)) : static_cast<uint64_t>(V)) &
           Mask;
  };
}

// An integer (Bits wide, signed or not) to float, rounded once.
ConvertReference intToFloat(unsigned Bits, bool Signed, Rounding R) {
  return [=](uint64_t In) -> uint64_t {
    // Must hold 64-bit integers exactly, which takes a 64-bit significand such as that of x86's
    // extended format.
    long double Exact;
    if (Signed) {
      int64_t V = Bits == 64 ? int64_t(In) : int64_t(int32_t(uint32_t(In)));
      Exact = static_cast<long double>(V);
    } else {
      uint64_t V = Bits == 64 ? In : uint64_t(uint32_t(In));
      Exact = static_cast<long double>(V);
    }
    float F = static_cast<float>(Exact); // nearest even
    const long double Got = F;
    // The nearest float is off by less than one step, so where it lies on the wrong side one step
    // back is enough. 16777217 lies midway between 16777216 and 16777218 and first gives 16777216;
    // RTP then moves up to 16777218. RTZ compares magnitudes, which covers both signs.
    if (R == RTZ && std::fabs(Got) > std::fabs(Exact))
      F = std::nextafter(F, 0.0f);
    if (R == RTN && Got > Exact)
      F = std::nextafter(F, -INFINITY);
    if (R == RTP && Got < Exact)
      F = std::nextafter(F, INFINITY);
    return bitsOfFloat(F);
  };
}

// An integer to another integer width, clamped when saturating.
ConvertReference intToInt(unsigned FromBits, bool FromSigned, unsigned ToBits, bool ToSigned,
                          bool Saturate) {
  return [=](uint64_t In) -> uint64_t {
    // 128 bits hold signed and unsigned 64-bit values alike, so the limits and comparisons below
    // cannot overflow or change sign.
    __int128 V;
    const uint64_t FromMask = FromBits == 64 ? ~0ull : (1ull << FromBits) - 1;
    In &= FromMask;
    // Fills the bits above the source width when its sign bit is set: 0x80000000 from 32 bits
    // becomes -2147483648.
    if (FromSigned && FromBits < 64 && (In >> (FromBits - 1)) & 1)
      V = static_cast<__int128>(int64_t(In | ~FromMask));
    else if (FromSigned)
      V = static_cast<__int128>(int64_t(In));
    else
      V = static_cast<__int128>(In);
    if (Saturate) {
      const __int128 Min = ToSigned ? -(__int128(1) << (ToBits - 1)) : 0;
      const __int128 Max =
          ToSigned ? (__int128(1) << (ToBits - 1)) - 1 : (__int128(1) << ToBits) - 1;
      V = V < Min ? Min : V > Max ? Max : V;
    }
    // The mask alone narrows the value when not saturating: 0x7FFFFFC1 to 8 bits gives 0xC1.
    const uint64_t ToMask = ToBits == 64 ? ~0ull : (1ull << ToBits) - 1;
    return static_cast<uint64_t>(V) & ToMask;
  };
}

// The half nearest V in direction R (V exact in a long double), written
// out from the format: 10 fraction bits, exponent bias 15, subnormals
// below 2^-14, and the largest finite value 65504.
uint64_t halfOf(long double V, Rounding R) {
  // signbit rather than V < 0, so that -0.0 keeps its sign. V must not be NaN, for which there is
  // no branch.
  const bool Negative = std::signbit(V);
  const uint64_t Sign = Negative ? 0x8000 : 0;
  const long double A = std::fabs(V);
  if (A == 0)
    return Sign;
  if (std::isinf(A))
    return Sign | 0x7C00;
  int E = 0;
  std::frexp(A, &E);
  // frexp gives a fraction from 0.5 up to 1, so the exponent is E - 1. Below -14 it is held there,
  // which gives subnormals the fixed step 2^-24.
  const int Exponent = E - 1 < -14 ? -14 : E - 1;
  const long double Quantum = std::ldexp(1.0L, Exponent - 10);
  // The value counted in steps, so that rounding it to an integer rounds the half: 2049 has the
  // step 2 and N is 1024.5, which RTE takes to 1024 (2048) and RTP, for this positive value, to
  // 1025 (2050).
  long double N = A / Quantum;
  const bool Away = (R == RTP && !Negative) || (R == RTN && Negative);
  if (R == RTE)
    N = std::nearbyint(N);
  else
    N = Away ? std::ceil(N) : std::trunc(N);
  const long double Result = N * Quantum;
  // 65520 is 2047.5 steps of 32 and ties to 2048 under RTE, reaching 65536 and so infinity.
  // Directions that do not round away from zero end at the largest finite half, as 1.0e6 does
  // under RTZ.
  if (Result >= 65536.0L) {
    const bool Infinite = R == RTE || Away;
    return Sign | (Infinite ? 0x7C00 : 0x7BFF);
  }
  // A subnormal is stored as its count of 2^-24 steps, which N already is.
  if (Result < std::ldexp(1.0L, -14))
    return Sign | static_cast<uint64_t>(N);
  // The exponent is taken again because rounding may have reached the next power of two: 4095
  // under RTE becomes 4096.
  std::frexp(Result, &E);
  const long double Fraction = Result / std::ldexp(1.0L, E - 1) - 1;
  return Sign | (uint64_t(E - 1 + 15) << 10) | static_cast<uint64_t>(Fraction * 1024);
}

// 0x3E00 has exponent 15 and fraction 512, so (1024 + 512) * 2^-10 is 1.5. Exponent 31 reads as
// infinity whatever the fraction, so the inputs must hold no NaN.
long double valueOfHalf(uint64_t Bits) {
  const int Exponent = int(Bits >> 10) & 0x1F;
  const long double Fraction = Bits & 0x3FF;
  long double V = Exponent == 0    ? std::ldexp(Fraction, -24)
                  : Exponent == 31 ? std::numeric_limits<long double>::infinity()
                                   : std::ldexp(1024 + Fraction, Exponent - 25);
  return (Bits & 0x8000) ? -V : V;
}

std::vector<uint64_t> floats(std::initializer_list<float> Values) {
  std::vector<uint64_t> Out;
  for (float F : Values)
    Out.push_back(bitsOfFloat(F));
  return Out;
}

// The length covers the rounding suffix and vector size too: convert_int_rtp with f gives
// _Z15convert_int_rtpf.
std::string mangled(const std::string &Identifier, const std::string &Parameter) {
  return "_Z" + std::to_string(Identifier.size()) + Identifier + Parameter;
}

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Pairs each callee with the reference for its name. Without a suffix, conversions from float to
// integers are expected to round towards zero and conversions from integers to float to nearest
// even. Floats outside an integer destination's range go only to _sat callees.
std::vector<ConvertCase> convertCases() {
  std::vector<ConvertCase> Cases;
  // All fit a 32-bit int, as needed without _sat; 16777217.0f is itself already 16777216, the
  // nearest float.
  const std::vector<uint64_t> InRange =
      floats({0.0f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49f, -0.5f, 1.0e9f, -2147483648.0f, 16777217.0f});
  const char *Suffixes[] = {"_rtz", "_rte", "_rtn", "_rtp"};
  for (int R = RTZ; R <= RTP; ++R) {
    const std::string Id = std::string("convert_int") + Suffixes[R];
    Cases.push_back(
        {mangled(Id, "f"), "float", "i32", InRange, floatToInt(32, true, false, Rounding(R))});
  }
  Cases.push_back(
      {mangled("convert_int", "f"), "float", "i32", InRange, floatToInt(32, true, false, RTZ)});
  const std::vector<uint64_t> Wild =
      floats({NaN, Inf, -Inf, 300.0f, -3.0f, 127.5f, 255.5f, -128.7f, 65535.5f, 4.0e9f, -0.0f});
  Cases.push_back(
      {mangled("convert_uchar_sat", "f"), "float", "i8", Wild, floatToInt(8, false, true, RTZ)});
  Cases.push_back(
      {mangled("convert_char_sat_rte", "f"), "float", "i8", Wild, floatToInt(8, true, true, RTE)});
  Cases.push_back({mangled("convert_ushort_sat_rtp", "f"), "float", "i16", Wild,
                   floatToInt(16, false, true, RTP)});
  Cases.push_back({mangled("convert_uint_sat_rtn", "f"), "float", "i32", Wild,
                   floatToInt(32, false, true, RTN)});

  // 16777217 and 16777219 are ties between two floats that go to 16777216 and 16777220 under RTE;
  // 0xFEFFFFFF is -16777217 when signed.
  const std::vector<uint64_t> Ints = {0,          1,        0xFFFFFFFF, 16777217,
                                      0xFEFFFFFF, 16777219, 0x7FFFFFFF, 0x80000000,
                                      0x7FFFFFC1, 33554435, 0xFDFFFFFD, 16777216};
  for (int R = RTZ; R <= RTP; ++R) {
    for (bool Signed : {true, false}) {
      const std::string Id = std::string("convert_float") + Suffixes[R];
      Cases.push_back({mangled(Id, Signed ? "i" : "j"), "i32", "float", Ints,
                       intToFloat(32, Signed, Rounding(R))});
    }
  }
  Cases.push_back({mangled("convert_float", "i"), "i32", "float", Ints, intToFloat(32, true, RTE)});

  Cases.push_back(
      {mangled("convert_uchar_sat", "i"), "i32", "i8", Ints, intToInt(32, true, 8, false, true)});
  Cases.push_back(
      {mangled("convert_char_sat", "j"), "i32", "i8", Ints, intToInt(32, false, 8, true, true)});
  Cases.push_back(
      {mangled("convert_short_sat", "i"), "i32", "i16", Ints, intToInt(32, true, 16, true, true)});
  Cases.push_back(
      {mangled("convert_uint_sat", "i"), "i32", "i32", Ints, intToInt(32, true, 32, false, true)});
  Cases.push_back(
      {mangled("convert_int_sat", "j"), "i32", "i32", Ints, intToInt(32, false, 32, true, true)});
  Cases.push_back(
      {mangled("convert_char", "i"), "i32", "i8", Ints, intToInt(32, true, 8, true, false)});

  // 64-bit destinations from float.
  const std::vector<uint64_t> Big =
      floats({0.0f, 1.5f, -1.5f, 1099511627776.0f, -1099511627776.0f, 1.0e19f, -1.0e19f, 9.3e18f,
              -9.3e18f, NaN, Inf, -Inf, 4294967296.0f, 3.0e9f, -0.5f, 2.5e12f});
  for (int R = RTZ; R <= RTP; ++R) {
    for (bool Signed : {true, false}) {
      const std::string Id =
          std::string(Signed ? "convert_long_sat" : "convert_ulong_sat") + Suffixes[R];
      Cases.push_back(
          {mangled(Id, "f"), "float", "i64", Big, floatToInt(64, Signed, true, Rounding(R))});
    }
  }
  Cases.push_back(
      {mangled("convert_long", "f"), "float", "i64",
       floats({0.0f, 1.5f, -1.5f, 1099511627776.0f, -9.2e18f, 9.2e18f, 3.0e9f, 2.5e12f}),
       floatToInt(64, true, false, RTZ)});

  // 64-bit sources to float, every rounding.
  const std::vector<uint64_t> Longs = {0,
                                       1,
                                       ~0ull,
                                       (1ull << 24) + 1,
                                       (1ull << 53) + 1,
                                       0x7FFFFFFFFFFFFFFFull,
                                       0x8000000000000000ull,
                                       0x0000008000000081ull,
                                       0xFFFFFF7FFFFFFF7Full,
                                       0x00000000FFFFFFFFull,
                                       0x0000000100000000ull,
                                       0x0000000002000003ull,
                                       0x8000008000000000ull};
  // (1ull << 53) + 1 is not a double, so a conversion by way of a double rounded to nearest would
  // lose the 1, and RTP would miss the step up.
  for (int R = RTZ; R <= RTP; ++R) {
    for (bool Signed : {true, false}) {
      const std::string Id = std::string("convert_float") + Suffixes[R];
      Cases.push_back({mangled(Id, Signed ? "l" : "m"), "i64", "float", Longs,
                       intToFloat(64, Signed, Rounding(R))});
    }
  }
  // 64-bit sources to narrower integers and between 64-bit types.
  Cases.push_back(
      {mangled("convert_int_sat", "l"), "i64", "i32", Longs, intToInt(64, true, 32, true, true)});
  Cases.push_back(
      {mangled("convert_uchar_sat", "l"), "i64", "i8", Longs, intToInt(64, true, 8, false, true)});
  Cases.push_back({mangled("convert_uint_sat", "m"), "i64", "i32", Longs,
                   intToInt(64, false, 32, false, true)});
  Cases.push_back(
      {mangled("convert_int", "l"), "i64", "i32", Longs, intToInt(64, true, 32, true, false)});
  // Between 64-bit types only the sign matters: a negative long saturates to 0 as ulong, and in
  // the next case a ulong from 2^63 up saturates to the largest long.
  Cases.push_back({mangled("convert_ulong_sat", "l"), "i64", "i64", Longs,
                   intToInt(64, true, 64, false, true)});
  Cases.push_back(
      {mangled("convert_long_sat", "m"), "i64", "i64", Longs, intToInt(64, false, 64, true, true)});
  Cases.push_back(
      {mangled("convert_long", "m"), "i64", "i64", Longs, intToInt(64, false, 64, true, false)});
  // 32-bit sources to 64-bit integers.
  Cases.push_back(
      {mangled("convert_ulong_sat", "i"), "i32", "i64", Ints, intToInt(32, true, 64, false, true)});
  Cases.push_back(
      {mangled("convert_long", "j"), "i32", "i64", Ints, intToInt(32, false, 64, true, false)});
  Cases.push_back(
      {mangled("convert_long", "i"), "i32", "i64", Ints, intToInt(32, true, 64, true, false)});
  // The source's sign decides the upper word, not the destination's: 0xFFFFFFFF gives 64 one bits
  // here and 4294967295 in the case from j.
  Cases.push_back(
      {mangled("convert_ulong", "i"), "i32", "i64", Ints, intToInt(32, true, 64, false, false)});

  // Halves: from float and from 64-bit integers in every rounding, and to
  // integers and float through a clean half.
  const std::vector<uint64_t> ToHalf =
      floats({0.0f,        1.0f,         -1.0f,    2049.0f,   2051.0f, 65504.0f, 65519.0f,
              65520.0f,    1.0e6f,       -1.0e6f,  6.0e-8f,   3.0e-5f, -1.0e-6f, 1.0009765f,
              0.33333334f, -0.33333334f, 65505.0f, -65505.0f, Inf,     -Inf});
  for (int R = RTZ; R <= RTP; ++R) {
    const std::string Id = std::string("convert_half") + Suffixes[R];
    // R is captured by value, since the function runs after the loop has ended.
    Cases.push_back({mangled(Id, "f"), "float", "half", ToHalf,
                     [R](uint64_t In) { return halfOf(floatOfBits(In), Rounding(R)); }});
  }
  const std::vector<uint64_t> LongsToHalf = {
      0,     1,          ~0ull, 2049,         2051,       65504,
      65519, 65520,      70000, 0ull - 70000, 1ull << 40, 0x8000000000000000ull,
      4095,  0ull - 4097};
  for (int R = RTZ; R <= RTP; ++R) {
    const std::string Id = std::string("convert_half") + Suffixes[R];
    Cases.push_back({mangled(Id, "l"), "i64", "half", LongsToHalf, [R](uint64_t In) {
                       return halfOf(static_cast<long double>(int64_t(In)), Rounding(R));
                     }});
  }
  Cases.push_back({mangled("convert_half_rte", "m"), "i64", "half", LongsToHalf,
                   [](uint64_t In) { return halfOf(static_cast<long double>(In), RTE); }});
  const std::vector<uint64_t> Halves = {0x0000, 0x3C00, 0xBC00, 0x3E00, 0xC100, 0x7BFF,
                                        0xFBFF, 0x0001, 0x8200, 0x7C00, 0xFC00, 0x5A00};
  // Every finite or infinite half has an exact float, so passing through float adds no rounding
  // before floatToInt.
  auto halfToInt = [](unsigned Bits, bool Signed, bool Saturate, Rounding R) {
    return [=](uint64_t In) {
      return floatToInt(Bits, Signed, Saturate,
                        R)(bitsOfFloat(static_cast<float>(valueOfHalf(In))));
    };
  };
  Cases.push_back(
      {mangled("convert_int_sat", "Dh"), "half", "i32", Halves, halfToInt(32, true, true, RTZ)});
  // The smallest half, 0x0001, rounds up to 1 here and to 0 in the case before.
  Cases.push_back({mangled("convert_int_sat_rtp", "Dh"), "half", "i32", Halves,
                   halfToInt(32, true, true, RTP)});
  Cases.push_back({mangled("convert_uchar_sat_rtn", "Dh"), "half", "i8", Halves,
                   halfToInt(8, false, true, RTN)});
  Cases.push_back({mangled("convert_float", "Dh"), "half", "float", Halves, [](uint64_t In) {
                     return uint64_t(bitsOfFloat(static_cast<float>(valueOfHalf(In))));
                   }});

  // Vectors: each element converted on its own.
  Cases.push_back({mangled("convert_int4_sat_rte", "Dv4_f"), "float", "i32", Wild,
                   floatToInt(32, true, true, RTE), 4});
  Cases.push_back(
      {mangled("convert_float4_rtn", "Dv4_i"), "i32", "float", Ints, intToFloat(32, true, RTN), 4});
  Cases.push_back({mangled("convert_uchar3_sat", "Dv3_i"), "i32", "i8", Ints,
                   intToInt(32, true, 8, false, true), 3});
  Cases.push_back({mangled("convert_long2_sat_rtp", "Dv2_f"), "float", "i64", Big,
                   floatToInt(64, true, true, RTP), 2});
  Cases.push_back({mangled("convert_float2_rtz", "Dv2_m"), "i64", "float", Longs,
                   intToFloat(64, false, RTZ), 2});
  Cases.push_back({mangled("convert_ulong2_sat", "Dv2_l"), "i64", "i64", Longs,
                   intToInt(64, true, 64, false, true), 2});
  Cases.push_back({mangled("convert_half4_rtp", "Dv4_f"), "float", "half", ToHalf,
                   [](uint64_t In) { return halfOf(floatOfBits(In), RTP); }, 4});
  return Cases;
}

TEST(ConvertCallExecution, ConversionsMatchHostConversions) {
  for (const ConvertCase &C : convertCases())
    for (size_t K = 0; K < C.Inputs.size(); ++K) {
      std::vector<uint64_t> In, Got;
      // Inputs wrap around, so each of them passes through each lane: with 11 inputs and 4 lanes,
      // run 9 takes inputs 9, 10, 0 and 1.
      for (unsigned Lane = 0; Lane < C.Lanes; ++Lane)
        In.push_back(C.Inputs[(K + Lane) % C.Inputs.size()]);
      std::string Problem;
      const std::string What = C.Mangled + " of 0x" + llvm::utohexstr(In[0]);
      // A run without a result ends the test, because Got then has no elements to compare; a wrong
      // value below is only recorded and the cases go on.
      ASSERT_TRUE(runConvert(C, In, Got, Problem)) << What << ": " << Problem;
      for (unsigned Lane = 0; Lane < C.Lanes; ++Lane)
        EXPECT_EQ(Got[Lane], C.Expected(In[Lane])) << What << " lane " << Lane;
    }
}

} // namespace
