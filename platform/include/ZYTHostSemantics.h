//===- ZYTHostSemantics.h - Host meaning of the target's operations -*- C++ -*-===//
//
// What the llvm.zyt. intrinsics and the shader core's reserved pseudo-calls
// ("::VEM:...", "::VEM::...", "barrier", "mem_fence") compute, as plain C++
// on host values. Everything that evaluates these operations away from the
// shader core (the host runs of generated bodies, the stand-in back end's
// evaluator, constant folders) takes its answers from here, so that they all
// agree. Header only, no LLVM types; it sits with the platform's headers
// because the back end and the compiler's tests both read it.
//
// Choices the shader core leaves open, fixed here:
//  - ftb(0) is all ones, so width - 1 - ftb(x) counts the leading zeros of
//    every x, 0 included; other operands are read as unsigned bits;
//  - flsb(0) is the bit width; ctlzs(0) and ctlzs(-1) are all ones;
//  - frac(x) = x - floor(x); atan is rounded once to the operand format;
//  - addh, mulh, madh and their unsigned forms give the high word of the
//    exact double-width result (sign-extended for the signed forms); addl,
//    usubl, mull (umull), madl and umadl its low word;
//  - madsat and umadsat clamp the exact x * y + z to the operand type's range;
//  - rotate turns left by the count modulo the width;
//  - "VEM::DotU8" adds its accumulator to the packed unsigned byte dot
//    product, wrapping;
//  - recip, rsqrt, lrp(a, b, t) = a·t + b·(1 − t), dot, doth and cross are
//    correctly rounded to the operand format, to nearest even: half and
//    float operands are evaluated in double, products and sums as exact
//    expansions of doubles rounded once, rsqrt of a double as 1/sqrt
//    corrected by one Newton step. Only IEEE double arithmetic and fma are
//    used, so every host gives the same bits;
//  - "::VEM:packToHalf"(x, 9, 0, flag) rounds x to half to nearest even
//    when flag is 0 and toward zero otherwise;
//  - pack and packu round each float to the nearest integer (ties to even)
//    and saturate it to the signed or unsigned range of the field width
//    (8, 16 or 32 bits; NaN gives 0); unpack and unpacku read each field
//    sign- or zero-extended and convert it to float (to nearest even);
//    field k of a word starts at bit k * width;
//  - asynccopy copies count elements of the pointee type and returns 0;
//  - a sub-group shuffle from a lane outside the sub-group reads 0;
//  - "barrier" and "mem_fence" compute nothing: an evaluator orders memory
//    at them and, for "barrier", waits for the whole work-group.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pxc::zythost {

// ---- Integers ---------------------------------------------------------------

template <typename T> using UnsignedOf = std::make_unsigned_t<T>;

// The integer type twice as wide as T, with T's signedness.
template <typename T> struct Wider;
template <> struct Wider<int8_t> { using type = int16_t; };
template <> struct Wider<uint8_t> { using type = uint16_t; };
template <> struct Wider<int16_t> { using type = int32_t; };
template <> struct Wider<uint16_t> { using type = uint32_t; };
template <> struct Wider<int32_t> { using type = int64_t; };
template <> struct Wider<uint32_t> { using type = uint64_t; };
#if defined(__GNUC__)
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
template <> struct Wider<int64_t> { using type = Int128; };
template <> struct Wider<uint64_t> { using type = UInt128; };
#endif
template <typename T> using WiderOf = typename Wider<T>::type;

template <typename T> constexpr unsigned bitWidth() { return sizeof(T) * 8; }

// High word of a double-width value (arithmetic shift for signed types).
template <typename T> T highWord(WiderOf<T> V) { return static_cast<T>(V >> bitWidth<T>()); }
template <typename T> T lowWord(WiderOf<T> V) {
  return static_cast<T>(static_cast<UnsignedOf<T>>(V));
}

template <typename T> T addl(T X, T Y) { return lowWord<T>(WiderOf<T>(X) + WiderOf<T>(Y)); }
template <typename T> T addh(T X, T Y) { return highWord<T>(WiderOf<T>(X) + WiderOf<T>(Y)); }
template <typename T> T usubl(T X, T Y) { return lowWord<T>(WiderOf<T>(X) - WiderOf<T>(Y)); }
template <typename T> T mulh(T X, T Y) { return highWord<T>(WiderOf<T>(X) * WiderOf<T>(Y)); }
template <typename T> T mull(T X, T Y) { return lowWord<T>(WiderOf<T>(X) * WiderOf<T>(Y)); }
template <typename T> T madl(T X, T Y, T Z) {
  return lowWord<T>(WiderOf<T>(X) * WiderOf<T>(Y) + WiderOf<T>(Z));
}
template <typename T> T madh(T X, T Y, T Z) {
  return highWord<T>(WiderOf<T>(X) * WiderOf<T>(Y) + WiderOf<T>(Z));
}
template <typename T> T madsat(T X, T Y, T Z) {
  WiderOf<T> R = WiderOf<T>(X) * WiderOf<T>(Y);
  // X * Y + Z cannot overflow the double width: |X * Y| < 2^(2w-2) signed,
  // and X * Y + Z < 2^(2w) unsigned.
  R += WiderOf<T>(Z);
  if (R > WiderOf<T>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  if (R < WiderOf<T>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  return static_cast<T>(R);
}

// Unsigned comparisons whatever T's signedness.
template <typename T> T umax(T X, T Y) { return UnsignedOf<T>(X) < UnsignedOf<T>(Y) ? Y : X; }
template <typename T> T umin(T X, T Y) { return UnsignedOf<T>(Y) < UnsignedOf<T>(X) ? Y : X; }

template <typename T> T rotate(T X, T Count) {
  constexpr unsigned W = bitWidth<T>();
  unsigned N = static_cast<unsigned>(UnsignedOf<T>(Count) % W);
  UnsignedOf<T> U = UnsignedOf<T>(X);
  if (N == 0)
    return X;
  return static_cast<T>(static_cast<UnsignedOf<T>>((U << N) | (U >> (W - N))));
}

// Index of the top set bit; all ones for 0.
template <typename T> T ftb(T X) {
  UnsignedOf<T> U = UnsignedOf<T>(X);
  if (U == 0)
    return static_cast<T>(~UnsignedOf<T>(0));
  unsigned I = 0;
  while (U >>= 1)
    ++I;
  return static_cast<T>(I);
}

// Index of the lowest set bit; the bit width for 0 (what the shader core's
// bit count gives).
template <typename T> T flsb(T X) {
  UnsignedOf<T> U = UnsignedOf<T>(X);
  if (U == 0)
    return static_cast<T>(bitWidth<T>());
  unsigned I = 0;
  while (!(U & 1u)) {
    U >>= 1;
    ++I;
  }
  return static_cast<T>(I);
}

// Leading zeros of X, or of ~X when X is negative, within the width; all
// ones when that leaves nothing (0 and -1).
template <typename T> T ctlzs(T X) {
  constexpr unsigned W = bitWidth<T>();
  UnsignedOf<T> U = UnsignedOf<T>(X);
  if (U >> (W - 1))
    U = static_cast<UnsignedOf<T>>(~U);
  if (U == 0)
    return static_cast<T>(~UnsignedOf<T>(0));
  unsigned N = 0;
  for (UnsignedOf<T> Bit = UnsignedOf<T>(UnsignedOf<T>(1) << (W - 1)); !(U & Bit); Bit >>= 1)
    ++N;
  return static_cast<T>(N);
}

// Signed comparisons whatever T's signedness.
template <typename T> T smax(T X, T Y) {
  using S = std::make_signed_t<T>;
  return S(X) < S(Y) ? Y : X;
}
template <typename T> T smin(T X, T Y) {
  using S = std::make_signed_t<T>;
  return S(Y) < S(X) ? Y : X;
}

// "::VEM:abs": wraps at the most negative value; an unsigned value is its
// own absolute value.
template <typename T> T vemAbs(T X) {
  if constexpr (std::is_signed_v<T>)
    return X < 0 ? static_cast<T>(UnsignedOf<T>(0) - UnsignedOf<T>(X)) : X;
  else
    return X;
}

// "VEM::DotU8": the four unsigned byte lanes of X and Y multiplied pairwise
// and added to Acc, wrapping at 2^32 (saturation is the callers' business).
inline uint32_t dotU8(uint32_t X, uint32_t Y, uint32_t Acc) {
  for (unsigned Lane = 0; Lane < 4; ++Lane)
    Acc += ((X >> (8 * Lane)) & 0xFF) * ((Y >> (8 * Lane)) & 0xFF);
  return Acc;
}

// ---- Half precision -----------------------------------------------------------

// A binary16 value by its bits.
struct Half {
  uint16_t Bits = 0;
  static Half fromBits(uint16_t B) { return Half{B}; }
};

enum class HalfRounding { NearestEven, TowardZero };

inline double halfToDouble(Half H) {
  int Sign = H.Bits >> 15;
  int Exp = (H.Bits >> 10) & 0x1F;
  int Frac = H.Bits & 0x3FF;
  double Mag;
  if (Exp == 0x1F)
    Mag = Frac ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  else if (Exp == 0)
    Mag = std::ldexp(double(Frac), -24);
  else
    Mag = std::ldexp(double(Frac | 0x400), Exp - 25);
  return Sign ? -Mag : Mag;
}
inline float halfToFloat(Half H) { return static_cast<float>(halfToDouble(H)); }

// Rounds X + Below to half once, where Below is a remainder much smaller than
// X's last bit (the low part of a double-double, else 0): it only decides
// ties of round to nearest.
inline Half doubleToHalf(double X, HalfRounding Mode = HalfRounding::NearestEven,
                         double Below = 0.0) {
  uint16_t Sign = std::signbit(X) ? 0x8000 : 0;
  if (std::isnan(X)) {
    uint64_t B;
    std::memcpy(&B, &X, sizeof B);
    return Half{uint16_t(Sign | 0x7E00 | ((B >> 42) & 0x1FF))};
  }
  double A = std::fabs(X);
  if (Sign)
    Below = -Below;
  uint16_t MaxFinite = 0x7BFF, Inf = 0x7C00;
  if (std::isinf(A))
    return Half{uint16_t(Sign | Inf)};
  if (A == 0.0)
    return Half{Sign};
  int E;
  std::frexp(A, &E); // A = f * 2^E, f in [0.5, 1)
  E -= 1;            // A in [2^E, 2^(E+1))
  if (E < -14)
    E = -14;
  if (E > 15)
    return Half{uint16_t(Sign | (Mode == HalfRounding::NearestEven ? Inf : MaxFinite))};
  double M = std::ldexp(A, 10 - E); // exact; M < 2048
  double N = std::floor(M);
  double Frac = M - N;
  if (Mode == HalfRounding::NearestEven) {
    bool Up = Frac > 0.5 || (Frac == 0.5 && (Below > 0 || (Below == 0 && std::fmod(N, 2.0) != 0)));
    if (Up)
      N += 1;
  }
  if (N >= 2048) {
    N /= 2;
    ++E;
    if (E > 15)
      return Half{uint16_t(Sign | (Mode == HalfRounding::NearestEven ? Inf : MaxFinite))};
  }
  unsigned Mant = unsigned(N);
  if (Mant < 1024) // subnormal (only with E == -14) or rounded to zero
    return Half{uint16_t(Sign | Mant)};
  return Half{uint16_t(Sign | ((E + 15) << 10) | (Mant - 1024))};
}
inline Half floatToHalf(float X, HalfRounding Mode = HalfRounding::NearestEven) {
  return doubleToHalf(double(X), Mode);
}

// "::VEM:packToHalf"(X, 9, 0, Flag).
inline Half packToHalf(float X, uint32_t Flag) {
  return floatToHalf(X, Flag == 0 ? HalfRounding::NearestEven : HalfRounding::TowardZero);
}

// ---- Word packing (llvm.zyt.pack, packu, unpack, unpacku) -------------------

// Field K (of Width bits, 8, 16 or 32) of Word as a float.
inline float unpackField(uint32_t Word, unsigned Width, unsigned K, bool Signed) {
  if (Width >= 32)
    return Signed ? static_cast<float>(static_cast<int32_t>(Word)) : static_cast<float>(Word);
  uint32_t Bits = (Word >> (K * Width)) & ((uint32_t(1) << Width) - 1);
  if (Signed && (Bits >> (Width - 1)) != 0)
    return static_cast<float>(static_cast<int64_t>(Bits) - (int64_t(1) << Width));
  return static_cast<float>(Bits);
}

// X rounded to an integer, ties to even, saturated to the field's range;
// the field's bits.
inline uint32_t packField(float X, unsigned Width, bool Signed) {
  if (std::isnan(X))
    return 0;
  double Lo = Signed ? -std::ldexp(1.0, int(Width) - 1) : 0.0;
  double Hi = Signed ? std::ldexp(1.0, int(Width) - 1) - 1 : std::ldexp(1.0, int(Width)) - 1;
  double V = double(X);
  if (V <= Lo)
    return static_cast<uint32_t>(static_cast<int64_t>(Lo)) &
           (Width >= 32 ? ~0u : (1u << Width) - 1);
  if (V >= Hi)
    return static_cast<uint32_t>(static_cast<int64_t>(Hi));
  double Floor = std::floor(V);
  double Diff = V - Floor;
  double R = Floor;
  if (Diff > 0.5 || (Diff == 0.5 && std::fmod(Floor, 2.0) != 0.0))
    R = Floor + 1;
  uint32_t Bits = static_cast<uint32_t>(static_cast<int64_t>(R));
  return Width >= 32 ? Bits : Bits & ((uint32_t(1) << Width) - 1);
}

// ---- Wide evaluation ----------------------------------------------------------

// An unevaluated sum Hi + Lo with |Lo| at most half an ulp of Hi.
struct DoubleDouble {
  double Hi = 0.0, Lo = 0.0;

  static DoubleDouble twoSum(double A, double B) {
    double S = A + B;
    double Bv = S - A;
    double E = (A - (S - Bv)) + (B - Bv);
    return {S, E};
  }
  static DoubleDouble twoProduct(double A, double B) {
    double P = A * B;
    return {P, std::fma(A, B, -P)};
  }
};

// The exact sum of a few doubles, kept as non-overlapping parts in order of
// increasing magnitude, so that no cancellation loses a bit.
class ExactSum {
public:
  void add(double X) {
    double Q = X;
    unsigned Kept = 0;
    for (unsigned I = 0; I < Count; ++I) {
      DoubleDouble S = DoubleDouble::twoSum(Q, Parts[I]);
      Q = S.Hi;
      if (S.Lo != 0.0)
        Parts[Kept++] = S.Lo;
    }
    if (Q != 0.0 && Kept < MaxParts)
      Parts[Kept++] = Q;
    Count = Kept;
  }
  void add(DoubleDouble X) {
    add(X.Lo);
    add(X.Hi);
  }
  void addProduct(double A, double B) { add(DoubleDouble::twoProduct(A, B)); }
  // The sum as Hi + Lo, Hi the sum rounded to double.
  DoubleDouble value() const {
    DoubleDouble R;
    for (unsigned I = Count; I-- > 0;) {
      DoubleDouble S = DoubleDouble::twoSum(R.Hi, Parts[I]);
      R = DoubleDouble::twoSum(S.Hi, S.Lo + R.Lo);
    }
    return R;
  }

private:
  static constexpr unsigned MaxParts = 40;
  double Parts[MaxParts] = {};
  unsigned Count = 0;
};

// Rounds Hi + Lo to the format of T once (to nearest even).
template <typename T> T roundOnce(DoubleDouble V);
template <> inline double roundOnce<double>(DoubleDouble V) { return V.Hi + V.Lo; }
template <> inline float roundOnce<float>(DoubleDouble V) {
  float F = static_cast<float>(V.Hi);
  if (V.Lo == 0.0 || !std::isfinite(F))
    return F;
  double Diff = V.Hi - double(F);
  if (Diff == 0.0)
    return F;
  float Other = std::nextafter(F, Diff > 0 ? std::numeric_limits<float>::infinity()
                                           : -std::numeric_limits<float>::infinity());
  double Gap = std::fabs(double(Other) - double(F));
  // Hi was a tie broken toward F; a remainder away from F makes Other nearer.
  if (2 * std::fabs(Diff) == Gap && (Diff > 0) == (V.Lo > 0))
    return Other;
  return F;
}
template <> inline Half roundOnce<Half>(DoubleDouble V) {
  return doubleToHalf(V.Hi, HalfRounding::NearestEven, V.Lo);
}

inline double widen(double X) { return X; }
inline double widen(float X) { return X; }
inline double widen(Half X) { return halfToDouble(X); }

template <typename T> T recip(T X) {
  if constexpr (std::is_same_v<T, double>)
    return 1.0 / X; // IEEE division is correctly rounded
  else
    return roundOnce<T>({1.0 / widen(X), 0.0});
}

// atan rounded once to T: half and float through double, double through
// the host's long double.
template <typename T> T atan(T X) {
  if constexpr (std::is_same_v<T, double>)
    return static_cast<double>(std::atan(static_cast<long double>(X)));
  else
    return roundOnce<T>({std::atan(widen(X)), 0.0});
}

// "VEM::QuantizeToF16": x rounded once to half (nearest even, overflow to
// infinity) and widened back.
inline float quantizeToF16(float X) { return halfToFloat(floatToHalf(X)); }

template <typename T> T rsqrt(T X) {
  double D = widen(X);
  if constexpr (std::is_same_v<T, double>) {
    if (!(D > 0.0) || std::isinf(D))
      return 1.0 / std::sqrt(D);
    // D = M·2^E with E even and M in [0.5, 2): the answer is rsqrt(M)
    // scaled by 2^(-E/2), exactly.
    int E;
    double M = std::frexp(D, &E);
    if (E % 2) {
      M *= 2;
      --E;
    }
    double R = 1.0 / std::sqrt(M);
    // One correction with the residual 1 - R²·M formed exactly enough.
    DoubleDouble R2 = DoubleDouble::twoProduct(R, R);
    double Residual = std::fma(-R2.Hi, M, 1.0) - R2.Lo * M;
    return std::ldexp(std::fma(R * 0.5, Residual, R), -E / 2);
  } else {
    return roundOnce<T>({1.0 / std::sqrt(D), 0.0});
  }
}

// x − floor(x), rounded once: in [0, 1] for finite x (a tiny negative x
// rounds up to 1); a NaN stays, an infinity gives the positive quiet NaN.
template <typename T> T frac(T X) {
  double D = widen(X);
  if (std::isnan(D))
    return X;
  if (std::isinf(D))
    return roundOnce<T>({std::numeric_limits<double>::quiet_NaN(), 0.0});
  return roundOnce<T>(DoubleDouble::twoSum(D, -std::floor(D)));
}

// a·t + b·(1 − t)
template <typename T> T lrp(T A, T B, T Tv) {
  double a = widen(A), b = widen(B), t = widen(Tv);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(t))
    return roundOnce<T>({a * t + b * (1.0 - t), 0.0});
  DoubleDouble OneMinusT = DoubleDouble::twoSum(1.0, -t);
  ExactSum Sum;
  Sum.addProduct(a, t);
  Sum.addProduct(b, OneMinusT.Hi);
  Sum.addProduct(b, OneMinusT.Lo);
  DoubleDouble V = Sum.value();
  if (!std::isfinite(V.Hi))
    return roundOnce<T>({a * t + b * (1.0 - t), 0.0});
  return roundOnce<T>(V);
}

template <typename T> T dot(const T *X, const T *Y, unsigned N) {
  ExactSum Sum;
  double Plain = 0.0;
  bool Finite = true;
  for (unsigned I = 0; I < N; ++I) {
    double P = widen(X[I]) * widen(Y[I]);
    Plain += P;
    Finite &= std::isfinite(P);
    Sum.addProduct(widen(X[I]), widen(Y[I]));
  }
  DoubleDouble V = Sum.value();
  // Infinities and NaNs, and sums past the double range, as plain arithmetic.
  if (!Finite || !std::isfinite(V.Hi))
    return roundOnce<T>({Plain, 0.0});
  return roundOnce<T>(V);
}

// Component I of X × Y: X[J]·Y[K] − X[K]·Y[J].
template <typename T> T crossComponent(const T *X, const T *Y, unsigned J, unsigned K) {
  double P = widen(X[J]) * widen(Y[K]), Q = widen(X[K]) * widen(Y[J]);
  ExactSum Sum;
  Sum.addProduct(widen(X[J]), widen(Y[K]));
  Sum.addProduct(-widen(X[K]), widen(Y[J]));
  DoubleDouble V = Sum.value();
  if (!std::isfinite(P) || !std::isfinite(Q) || !std::isfinite(V.Hi))
    return roundOnce<T>({P - Q, 0.0});
  return roundOnce<T>(V);
}

// Cross product of 3- or 4-element vectors; a fourth result element is 0.
template <typename T> void cross(const T *X, const T *Y, T *Out, unsigned N) {
  Out[0] = crossComponent(X, Y, 1, 2);
  Out[1] = crossComponent(X, Y, 2, 0);
  Out[2] = crossComponent(X, Y, 0, 1);
  if (N > 3)
    Out[3] = T{};
}

// ---- Memory -------------------------------------------------------------------

inline uint32_t asyncCopy(void *Dst, const void *Src, uint32_t Count, size_t ElementSize) {
  std::memmove(Dst, Src, size_t(Count) * ElementSize);
  return 0;
}

// ---- Work-items ---------------------------------------------------------------

// The geometry of an NDRange and one work-item's place in it. Dimensions at
// or above WorkDim answer as a size of 1 and an id or offset of 0.
struct WorkItemContext {
  uint32_t WorkDim = 1;
  uint64_t GlobalSize[3] = {1, 1, 1};
  uint64_t EnqueuedLocalSize[3] = {1, 1, 1};
  uint64_t GlobalOffset[3] = {0, 0, 0};
  uint64_t GroupId[3] = {0, 0, 0};
  uint64_t LocalId[3] = {0, 0, 0};

  bool valid(uint32_t D) const { return D < WorkDim && D < 3; }
  uint32_t globalSize(uint32_t D) const { return valid(D) ? uint32_t(GlobalSize[D]) : 1; }
  uint32_t enqueuedLocalSize(uint32_t D) const {
    return valid(D) ? uint32_t(EnqueuedLocalSize[D]) : 1;
  }
  uint32_t globalOffset(uint32_t D) const { return valid(D) ? uint32_t(GlobalOffset[D]) : 0; }
  uint32_t groupId(uint32_t D) const { return valid(D) ? uint32_t(GroupId[D]) : 0; }
  uint32_t localId(uint32_t D) const { return valid(D) ? uint32_t(LocalId[D]) : 0; }
  uint32_t numGroups(uint32_t D) const {
    return valid(D) ? uint32_t((GlobalSize[D] + EnqueuedLocalSize[D] - 1) / EnqueuedLocalSize[D])
                    : 1;
  }
  // The last group of a dimension holds what is left of the global size.
  uint32_t actualLocalSize(uint32_t D) const {
    if (!valid(D))
      return 1;
    uint64_t Start = GroupId[D] * EnqueuedLocalSize[D];
    uint64_t Left = GlobalSize[D] > Start ? GlobalSize[D] - Start : 0;
    return uint32_t(Left < EnqueuedLocalSize[D] ? Left : EnqueuedLocalSize[D]);
  }
  uint32_t localLinearId() const {
    return uint32_t((LocalId[2] * actualLocalSize(1) + LocalId[1]) * actualLocalSize(0) +
                    LocalId[0]);
  }
  uint32_t actualGroupItems() const {
    return actualLocalSize(0) * actualLocalSize(1) * actualLocalSize(2);
  }
  uint32_t enqueuedGroupItems() const {
    return enqueuedLocalSize(0) * enqueuedLocalSize(1) * enqueuedLocalSize(2);
  }
  // Sub-groups are runs of consecutive local linear ids, at most 128 long.
  uint32_t maxSubgroupSize() const {
    uint32_t N = enqueuedGroupItems();
    return N < 128 ? N : 128;
  }
  uint32_t subgroupId() const { return localLinearId() / maxSubgroupSize(); }
  uint32_t subgroupLocalId() const { return localLinearId() % maxSubgroupSize(); }
  uint32_t subgroupSize() const {
    uint32_t First = subgroupId() * maxSubgroupSize();
    uint32_t Left = actualGroupItems() - First;
    return Left < maxSubgroupSize() ? Left : maxSubgroupSize();
  }
};

// ---- Sub-group operations -----------------------------------------------------
// Each takes every lane's operand in lane order (Values[0 .. N)).

enum class SubgroupOp { Add, Mul, Min, Max, And, Or, Xor };

template <typename T> T subgroupIdentity(SubgroupOp Op) {
  switch (Op) {
  case SubgroupOp::Mul:
    if constexpr (std::is_same_v<T, Half>)
      return Half{0x3C00};
    else
      return T(1);
  case SubgroupOp::Min:
    if constexpr (std::is_same_v<T, Half>)
      return Half{0x7C00};
    else if constexpr (std::is_floating_point_v<T>)
      return std::numeric_limits<T>::infinity();
    else
      return std::numeric_limits<T>::max();
  case SubgroupOp::Max:
    if constexpr (std::is_same_v<T, Half>)
      return Half{0xFC00};
    else if constexpr (std::is_floating_point_v<T>)
      return -std::numeric_limits<T>::infinity();
    else
      return std::numeric_limits<T>::min();
  case SubgroupOp::And:
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(~UnsignedOf<T>(0));
    else
      return T{};
  default:
    return T{};
  }
}

// One step of a reduction. Floating-point operands of the bit operations
// combine as 0; min and max of a NaN give the other operand.
template <typename T> T subgroupCombine(SubgroupOp Op, T A, T B) {
  if constexpr (std::is_same_v<T, Half>) {
    double X = halfToDouble(A), Y = halfToDouble(B);
    switch (Op) {
    case SubgroupOp::Add:
      return doubleToHalf(X + Y);
    case SubgroupOp::Mul:
      return doubleToHalf(X * Y);
    case SubgroupOp::Min:
      return doubleToHalf(std::fmin(X, Y));
    case SubgroupOp::Max:
      return doubleToHalf(std::fmax(X, Y));
    default:
      return Half{};
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    switch (Op) {
    case SubgroupOp::Add:
      return A + B;
    case SubgroupOp::Mul:
      return A * B;
    case SubgroupOp::Min:
      return std::fmin(A, B);
    case SubgroupOp::Max:
      return std::fmax(A, B);
    default:
      return T{};
    }
  } else {
    using U = UnsignedOf<T>;
    switch (Op) {
    case SubgroupOp::Add:
      return static_cast<T>(U(U(A) + U(B)));
    case SubgroupOp::Mul:
      return static_cast<T>(U(U(A) * U(B)));
    case SubgroupOp::Min:
      return B < A ? B : A;
    case SubgroupOp::Max:
      return A < B ? B : A;
    case SubgroupOp::And:
      return static_cast<T>(A & B);
    case SubgroupOp::Or:
      return static_cast<T>(A | B);
    case SubgroupOp::Xor:
      return static_cast<T>(A ^ B);
    }
    return T{};
  }
}

// Lanes are combined in lane order.
template <typename T> T subgroupReduce(SubgroupOp Op, const T *Values, unsigned N) {
  T R = subgroupIdentity<T>(Op);
  for (unsigned I = 0; I < N; ++I)
    R = I == 0 ? Values[0] : subgroupCombine(Op, R, Values[I]);
  return R;
}
template <typename T> T subgroupInclusiveScan(SubgroupOp Op, const T *Values, unsigned Lane) {
  return subgroupReduce(Op, Values, Lane + 1);
}
template <typename T> T subgroupExclusiveScan(SubgroupOp Op, const T *Values, unsigned Lane) {
  return Lane == 0 ? subgroupIdentity<T>(Op) : subgroupReduce(Op, Values, Lane);
}
// Reduction over the cluster of ClusterSize lanes (a power of two) holding Lane.
template <typename T>
T subgroupClusteredReduce(SubgroupOp Op, const T *Values, unsigned N, unsigned Lane,
                          unsigned ClusterSize) {
  unsigned First = ClusterSize ? Lane - Lane % ClusterSize : 0;
  unsigned Count = ClusterSize && First + ClusterSize <= N ? ClusterSize : N - First;
  return subgroupReduce(Op, Values + First, Count);
}

// The lane a shuffle reads; N when it reads outside the sub-group.
inline unsigned shuffleSource(unsigned Lane, uint32_t Index, unsigned N) {
  return Index < N ? Index : N;
}
inline unsigned shuffleXorSource(unsigned Lane, uint32_t Mask, unsigned N) {
  uint32_t S = Lane ^ Mask;
  return S < N ? S : N;
}
inline unsigned shuffleUpSource(unsigned Lane, uint32_t Delta, unsigned N) {
  return Delta <= Lane ? Lane - Delta : N;
}
inline unsigned shuffleDownSource(unsigned Lane, uint32_t Delta, unsigned N) {
  uint64_t S = uint64_t(Lane) + Delta;
  return S < N ? unsigned(S) : N;
}
// "::VEM::subgroupBroadcastClustered": Index within Lane's cluster.
inline unsigned clusteredBroadcastSource(unsigned Lane, uint32_t Index, uint32_t ClusterSize,
                                         unsigned N) {
  if (ClusterSize == 0)
    return N;
  uint64_t S = uint64_t(Lane - Lane % ClusterSize) + Index;
  return S < N ? unsigned(S) : N;
}

#if defined(__GNUC__)
// Bit I set for every lane I whose predicate is not 0.
template <typename T> UInt128 subgroupBallot(const T *Predicates, unsigned N) {
  UInt128 Mask = 0;
  for (unsigned I = 0; I < N && I < 128; ++I)
    if (Predicates[I] != T(0))
      Mask |= UInt128(1) << I;
  return Mask;
}
#endif

template <typename T> bool subgroupAny(const T *Values, unsigned N) {
  for (unsigned I = 0; I < N; ++I)
    if (Values[I] != T(0))
      return true;
  return false;
}
template <typename T> bool subgroupAll(const T *Values, unsigned N) {
  for (unsigned I = 0; I < N; ++I)
    if (Values[I] == T(0))
      return false;
  return true;
}
// Equal by bits, so NaNs of one pattern are equal.
template <typename T> bool subgroupEqual(const T *Values, unsigned N) {
  for (unsigned I = 1; I < N; ++I)
    if (std::memcmp(&Values[I], &Values[0], sizeof(T)) != 0)
      return false;
  return true;
}

} // namespace pxc::zythost
