//===- BuiltInFolding.cpp - Compile-time values of built-in calls ---------===//
//
// Float built-ins compute in single precision, the transcendental ones
// through the platform's double-precision libm, rounded to float; those
// over doubles in double precision (DoubleBuiltInFolding.cpp). Every
// integer path stays defined for any input: no float-to-integer conversion
// out of range, no shift by 32 or more or by a negative count.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/BuiltInFolding.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ConstantFolding.h"
#include "glsl/frontend/sema/MatrixMinors.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/YuvCoefficients.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

// Constants travel as 32-bit words whatever their type; copying the bytes reads one as a float
// without breaking the aliasing rules or changing its bits.
float bfFloat(uint32_t W) {
  float F;
  std::memcpy(&F, &W, 4);
  return F;
}
uint32_t bfWord(float F) {
  uint32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}
uint32_t bfComponents(uint32_t T) { return TypeInfo(T).components; }
uint32_t bfBase(uint32_t T) { return TypeInfo(T).baseType; }

// Component K of an argument, a scalar broadcast.
uint32_t bfAt(const BuiltInArgument &A, uint32_t K) {
  // The argument's own type decides the broadcast, so in a mix of two vectors by a scalar each K
  // reads word 0 of the scalar and word K of the vectors.
  return A.words[bfComponents(A.type) == 1 ? 0 : K];
}
float bfF(const BuiltInArgument &A, uint32_t K) { return bfFloat(bfAt(A, K)); }

// Computes in double and narrows once at the end. Y is read by Pow alone. The cases must match the
// list in EvaluateBuiltIn that calls this: a number added there but not here would fold to 0.
float bfLibm(uint32_t Number, float X, float Y) {
  double D = X;
  switch (Number) {
  case bifn::Sin:
    return float(std::sin(D));
  case bifn::Cos:
    return float(std::cos(D));
  case bifn::Tan:
    return float(std::tan(D));
  case bifn::Asin:
    return float(std::asin(D));
  case bifn::Acos:
    return float(std::acos(D));
  case bifn::Pow:
    return float(std::pow(D, double(Y)));
  case bifn::Exp:
    return float(std::exp(D));
  case bifn::Log:
    return float(std::log(D));
  case bifn::Exp2:
    return float(std::pow(2.0, D));
  case bifn::Log2:
    return float(std::log(D) / 0.6931471805599453);
  case bifn::Sinh:
    return float(std::sinh(D));
  case bifn::Cosh:
    return float(std::cosh(D));
  case bifn::Tanh:
    return float(std::tanh(D));
  case bifn::Asinh:
    return float(std::asinh(D));
  case bifn::Acosh:
    return float(std::acosh(D));
  case bifn::Atanh:
    return float(std::atanh(D));
  default:
    return 0;
  }
}

// Halves to the even neighbour; computed on the float, so any magnitude
// and NaN stay defined.
float bfRoundEven(float X) {
  // std::round takes halves away from zero, so only an odd result of an exact half needs a step
  // back: 2.5 gives 3 and then 2, while -3.5 gives -4 and stays.
  float R = std::round(X);
  if (std::fabs(R - X) == 0.5f && std::fmod(R, 2.0f) != 0)
    R -= std::copysign(1.0f, X);
  return R;
}

// Narrows a float to a 16-bit half: the sign moves to bit 15, the exponent bias goes from 127 to
// 15 and the mantissa from 23 bits to 10. A dropped part of exactly half rounds away from zero.
uint32_t bfHalf(float F) {
  uint32_t W = bfWord(F);
  uint32_t Sign = (W >> 16) & 0x8000u;
  int32_t Exponent = int32_t((W >> 23) & 0xff) - 127;
  uint32_t Mantissa = W & 0x7fffffu;
  if ((W & 0x7fffffffu) == 0)
    return Sign;
  // The mantissa tells the two apart. A NaN keeps a set mantissa bit, since its own bits could all
  // be lost in the narrowing and leave an infinity.
  if (Exponent == 128) // infinity and NaN
    return Sign | 0x7c00u | (Mantissa ? 0x200u : 0);
  // Magnitudes from 65536 on are beyond the largest half and become infinity.
  if (Exponent > 15)
    return Sign | 0x7c00u;
  if (Exponent >= -14) {
    // 1.0 has Exponent 0 and gives 15 << 10 = 0x3c00. For 65520 the fields give 0x7bff, the
    // highest dropped bit is set, and the increment carries into 0x7c00, infinity.
    uint32_t H = Sign | (uint32_t(Exponent + 15) << 10) | (Mantissa >> 13);
    if (Mantissa & 0x1000u)
      ++H; // a carry raises the exponent, up to infinity
    return H;
  }
  // Results too small for a normal half become denormals, which have no implied leading bit, so it
  // is put into Full explicitly. Shift runs from 14 at Exponent -15 to 24 at -25. At -25 the
  // shifted value is 0 and rounding alone gives the smallest denormal, which is why that exponent
  // is let in.
  if (Exponent >= -24 - 1) {
    uint32_t Full = Mantissa | 0x800000u;
    uint32_t Shift = uint32_t(-Exponent - 14 + 13); // 14 to 25
    uint32_t H = Sign | (Full >> Shift);
    if ((Full >> (Shift - 1)) & 1)
      ++H;
    return H;
  }
  // Anything smaller rounds to zero and keeps its sign.
  return Sign;
}

// Widens a half to a float. This is exact, as a float holds each value a half can take, denormals
// included.
float bfUnhalf(uint32_t H) {
  uint32_t Sign = (H & 0x8000u) << 16;
  uint32_t Exponent = (H >> 10) & 0x1f, Mantissa = H & 0x3ffu;
  if (!Exponent && !Mantissa)
    return bfFloat(Sign);
  if (!Exponent) {
    // Denormal: normalised.
    Exponent = 1;
    // Shifts until the leading bit reaches the implied place. The smallest denormal, 1, takes ten
    // shifts, so Exponent goes from 1 to -9, wrapped as unsigned; adding 112 below brings it back
    // to 103, the float exponent of 2^-24.
    while (!(Mantissa & 0x400u)) {
      Mantissa <<= 1;
      --Exponent;
    }
    Mantissa &= 0x3ffu;
  }
  // The exponent of infinity and NaN is all ones in both formats, so it is set outright rather
  // than moved to the new bias.
  if (Exponent == 31)
    return bfFloat(Sign | 0x7f800000u | (Mantissa << 13));
  // 112 is the difference of the biases, 127 - 15: a half exponent of 15 becomes 127, the exponent
  // of 1.0.
  return bfFloat(Sign | ((Exponent + 112) << 23) | (Mantissa << 13));
}

// The low Bits bits set: 8 gives 0xff. Both ends are handled apart because shifting a 32-bit value
// by 32 or by a negative count is undefined.
uint32_t bfBitfieldMask(int32_t Bits) {
  return Bits >= 32 ? 0xffffffffu : Bits <= 0 ? 0 : (1u << Bits) - 1;
}

// Whether a constant folded inside Node kept side effects below it (an
// array constructor of a folded length() holds its object's call).
bool holdsFoldedEffects(const ParseTreeNode *Node) {
  if (!Node)
    return false;
  if (Node->kind == PNK_FoldedGroup)
    return true;
  // The depth limit bounds this recursion.
  for (uint32_t I = 0; I < Node->childCount; ++I)
    if (holdsFoldedEffects(Node->children[I]))
      return true;
  return false;
}

// The length methods give the object's shape; an object with side effects
// is kept beside the result so that it still runs.
bool foldLengthMethod(ParseContext *Context, ParseTreeNode *Call, uint32_t Number) {
  GLSLInfoLog *Log = Context->log;
  ParseTreeNode *Object = Call->childCount ? Call->children[0] : nullptr;
  if (!Object || !Object->symbolId)
    return false;
  // The object may be a variable or any value: a call's result, a member
  // or element selected from one, a conditional's or a sequence's.
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  QualifiedType T = {};
  GetSymbolType(State, Context->programTable, Object->symbolId, Context->stage, &T, nullptr,
                nullptr, nullptr, nullptr);
  int32_t Length;
  if (Number == bifn::ArrayLength) {
    // The outermost dimension is the length: an array of 3 arrays of 2 gives 3. An array without a
    // size has none yet, so the call is left as it is and no error is counted.
    if (!T.arrayDimensionCount || !T.arraySizes || T.arraySizes[0] < 1)
      return false;
    Length = T.arraySizes[0];
  } else {
    if (!T.typeSpecifier)
      return false;
    // A matrix's length is its number of columns, not its components: 4 for a mat4x3.
    Length = TypeInfo(T.typeSpecifier).columns;
  }
  SymbolId Id = 0;
  // The constant is made before the tree is touched, so a failure here leaves the call as it was.
  // The "&& false" makes the result false whatever the counter returns.
  if (!AddIntConstantSymbol(State, Context->programTable, Length, GP_High, &Id))
    return CountInternalError(Log) && false;
  ParseTreeNode *Kept = nullptr;
  // The order matters: the object is taken out of the call before the call is replaced by the
  // constant, and its group is hung under the replaced node afterwards.
  if (ContainsNodeOfKinds(Object) || holdsFoldedEffects(Object)) {
    // The object moves whole, its own children with it.
    if (!TakeChildAt(Context, Call, 0) ||
        !(Kept = ASTCreateNode(Context, PNK_FoldedGroup, Call->token)) ||
        !ASTAddChild(Log, Kept, Object))
      return CountInternalError(Log) && false;
  }
  if (!ReplaceWithSymbol(Context, Call, Id, true))
    return false;
  return !Kept || ASTAddChild(Log, Call, Kept);
}

} // namespace

// Works on raw words alone and touches no tree or table. Out needs room for each result component,
// two words for a double, and must not overlap the arguments, because some cases read them again
// after writing part of the result. NotFolded leaves the call to run; Unknown is a number with no
// case here, which ASTFoldBuiltInCall counts as an internal error.
BuiltInFold EvaluateBuiltIn(bifn::Function Number, const BuiltInArgument *Args, uint32_t Count,
                            uint32_t ResultType, uint32_t *Out) {
  if (!Count)
    return BuiltInFold::NotFolded;
  const BuiltInArgument &X = Args[0];
  // N drives the component-wise cases. Those that reduce a vector to one value, such as Dot, Any
  // or Length, loop over XN instead, as their result has a single component.
  uint32_t N = bfComponents(ResultType);
  uint32_t XN = bfComponents(X.type);
  uint32_t Base = bfBase(X.type);
  // Double-based calls compute in double, but for the two word copies.
  bool CopiesWords = Number == bifn::PackDouble2x32 || Number == bifn::UnpackDouble2x32;
  bool TakesDouble = bfBase(ResultType) == GTS_Double;
  // The arguments are looked at as well as the result because a comparison of doubles yields
  // booleans. One double among them is enough.
  for (uint32_t I = 0; I < Count; ++I)
    TakesDouble = TakesDouble || bfBase(Args[I].type) == GTS_Double;
  if (TakesDouble && !CopiesWords)
    return EvaluateDoubleBuiltIn(Number, Args, Count, ResultType, Out);
  // Fn returns the word of component K, so float results go through bfWord while integer and
  // boolean ones are returned as they are.
  auto Each = [&](auto Fn) {
    for (uint32_t K = 0; K < N; ++K)
      Out[K] = Fn(K);
    return BuiltInFold::Folded;
  };
  bool Signed = Base == GTS_Int, Unsigned = Base == GTS_Uint;
  switch (Number) {
  case bifn::Radians:
    return Each([&](uint32_t K) { return bfWord(bfF(X, K) * 0.017453292f); });
  case bifn::Degrees:
    return Each([&](uint32_t K) { return bfWord(bfF(X, K) * 57.295776f); });
  case bifn::Sin:
  case bifn::Cos:
  case bifn::Tan:
  case bifn::Asin:
  case bifn::Acos:
  case bifn::Pow:
  case bifn::Exp:
  case bifn::Log:
  case bifn::Exp2:
  case bifn::Log2:
  case bifn::Sinh:
  case bifn::Cosh:
  case bifn::Tanh:
  case bifn::Asinh:
  case bifn::Acosh:
  case bifn::Atanh:
    return Each([&](uint32_t K) {
      // Only Pow has a second argument in this group; the others pass a 0 that bfLibm does not
      // read.
      return bfWord(bfLibm(Number, bfF(X, K), Count > 1 ? bfF(Args[1], K) : 0.0f));
    });
  case bifn::Atan:
    return Each([&](uint32_t K) {
      // The two-argument form goes through atan2, which uses both signs to find the quadrant and
      // accepts a zero second argument; dividing first would lose both.
      return bfWord(Count > 1 ? float(std::atan2(double(bfF(X, K)), double(bfF(Args[1], K))))
                              : float(std::atan(double(bfF(X, K)))));
    });
  case bifn::Sqrt:
    return Each([&](uint32_t K) { return bfWord(std::sqrt(bfF(X, K))); });
  case bifn::InverseSqrt:
    return Each([&](uint32_t K) { return bfWord(1.0f / std::sqrt(bfF(X, K))); });
  case bifn::Abs:
    return Each([&](uint32_t K) {
      uint32_t W = bfAt(X, K);
      // Negating as unsigned keeps the most negative int defined: 0x80000000 stays itself. For
      // floats just the sign bit is cleared, so -0 becomes 0.
      return Signed ? (int32_t(W) < 0 ? 0u - W : W) : Unsigned ? W : W & 0x7fffffffu;
    });
  case bifn::Sign:
    return Each([&](uint32_t K) {
      uint32_t W = bfAt(X, K);
      // An int -1 is the word 0xffffffff. On the float path a NaN fails both comparisons and gives
      // 0, as either zero does.
      if (Signed)
        return int32_t(W) > 0 ? 1u : int32_t(W) < 0 ? 0xffffffffu : 0u;
      float F = bfFloat(W);
      return bfWord(F > 0 ? 1.0f : F < 0 ? -1.0f : 0.0f);
    });
  case bifn::Floor:
    return Each([&](uint32_t K) { return bfWord(std::floor(bfF(X, K))); });
  case bifn::Ceil:
    return Each([&](uint32_t K) { return bfWord(std::ceil(bfF(X, K))); });
  case bifn::Fract:
    // The floor makes the result non-negative for negative input: -0.25 gives -0.25 - (-1) = 0.75.
    return Each([&](uint32_t K) { return bfWord(bfF(X, K) - std::floor(bfF(X, K))); });
  case bifn::Mod:
    // A - B x floor(A / B), with the product and the difference rounded once. The result follows
    // the sign of B: -1 mod 3 has the floor -1 and gives 2.
    return Each([&](uint32_t K) {
      float A = bfF(X, K), B = bfF(Args[1], K);
      return bfWord(std::fma(-B, std::floor(A / B), A));
    });
  case bifn::Min:
  case bifn::Max:
  case bifn::Clamp:
    return Each([&](uint32_t K) {
      // Compares in the argument's own type and returns one of the two words unchanged. When a
      // float NaN makes the comparison false, Max yields A and Min yields B.
      auto Pick = [&](uint32_t A, uint32_t B, bool Max) {
        bool Less = Signed ? int32_t(A) < int32_t(B) : Unsigned ? A < B : bfFloat(A) < bfFloat(B);
        return Less == Max ? B : A;
      };
      uint32_t A = bfAt(X, K);
      // The lower bound is applied first, so the upper one wins when they are crossed: 5 clamped
      // to 8 and 3 becomes 8, then 3.
      if (Number == bifn::Clamp)
        return Pick(Pick(A, bfAt(Args[1], K), true), bfAt(Args[2], K), false);
      return Pick(A, bfAt(Args[1], K), Number == bifn::Max);
    });
  case bifn::Mix:
    // A boolean selector picks whole words without arithmetic, so integers work and a NaN or
    // infinity in the value not chosen has no effect.
    if (bfBase(Args[2].type) == GTS_Bool)
      return Each([&](uint32_t K) { return bfAt(Args[2], K) ? bfAt(Args[1], K) : bfAt(X, K); });
    return Each([&](uint32_t K) {
      float A = bfF(Args[2], K);
      // With 2, 4 and 0.25 this is 4 x 0.25 + 2 x 0.75 = 2.5.
      return bfWord(std::fma(bfF(Args[1], K), A, bfF(X, K) * (1.0f - A)));
    });
  case bifn::Fma:
    // One rounding, as the language defines fma.
    return Each(
        [&](uint32_t K) { return bfWord(std::fma(bfF(X, K), bfF(Args[1], K), bfF(Args[2], K))); });
  case bifn::Ldexp:
    return Each(
        [&](uint32_t K) { return bfWord(std::ldexp(bfF(X, K), int(int32_t(bfAt(Args[1], K))))); });
  case bifn::Step:
    // The edge is the first argument and the value the second; a value equal to the edge gives 1.
    return Each([&](uint32_t K) { return bfWord(bfF(Args[1], K) < bfF(X, K) ? 0.0f : 1.0f); });
  case bifn::SmoothStep:
    return Each([&](uint32_t K) {
      float E0 = bfF(X, K), E1 = bfF(Args[1], K);
      // With equal edges the division gives an infinity on either side, which the clamp turns into
      // 0 or 1. A value exactly on them gives NaN, which passes through the clamp.
      float T = (bfF(Args[2], K) - E0) / (E1 - E0);
      T = T < 0 ? 0 : T > 1 ? 1 : T;
      return bfWord(T * T * (3.0f - 2.0f * T));
    });
  case bifn::Length:
  case bifn::Distance:
  case bifn::Dot: {
    // One loop serves all three: Dot multiplies two vectors, Length squares one, and Distance
    // subtracts first and then squares. For (1, 2) and (4, 6) the differences are -3 and -4, the
    // sum 25 and the distance 5.
    float Sum = 0;
    for (uint32_t K = 0; K < XN; ++K) {
      float A = bfF(X, K);
      float B = Number == bifn::Dot ? bfF(Args[1], K) : A;
      if (Number == bifn::Distance) {
        A -= bfF(Args[1], K);
        B = A;
      }
      Sum = std::fma(A, B, Sum);
    }
    Out[0] = bfWord(Number == bifn::Dot ? Sum : std::sqrt(Sum));
    return BuiltInFold::Folded;
  }
  case bifn::Cross:
    if (XN != 3)
      return BuiltInFold::NotFolded;
    for (uint32_t K = 0; K < 3; ++K) {
      uint32_t I = (K + 1) % 3, J = (K + 2) % 3;
      Out[K] = bfWord(std::fma(bfF(X, I), bfF(Args[1], J), -(bfF(X, J) * bfF(Args[1], I))));
    }
    return BuiltInFold::Folded;
  case bifn::Normalize: {
    float Sum = 0;
    for (uint32_t K = 0; K < XN; ++K)
      Sum = std::fma(bfF(X, K), bfF(X, K), Sum);
    // A zero vector makes Inverse infinite and each component 0 x infinity, so the folded result
    // is NaN.
    float Inverse = 1.0f / std::sqrt(Sum);
    return Each([&](uint32_t K) { return bfWord(bfF(X, K) * Inverse); });
  }
  case bifn::LessThan:
  case bifn::LessThanEqual:
  case bifn::GreaterThan:
  case bifn::GreaterThanEqual:
  case bifn::Equal:
  case bifn::NotEqual:
    return Each([&](uint32_t K) {
      uint32_t A = bfAt(X, K), B = bfAt(Args[1], K);
      int C;
      // Floats are compared directly because a NaN is neither below, equal to nor above anything:
      // NotEqual must give 1 for it and the others 0, which the three-way C below cannot express.
      if (Base == GTS_Float) {
        float FA = bfFloat(A), FB = bfFloat(B);
        if (Number == bifn::Equal)
          return FA == FB ? 1u : 0u;
        if (Number == bifn::NotEqual)
          return FA != FB ? 1u : 0u;
        bool R = Number == bifn::LessThan        ? FA < FB
                 : Number == bifn::LessThanEqual ? FA <= FB
                 : Number == bifn::GreaterThan   ? FA > FB
                                                 : FA >= FB;
        return R ? 1u : 0u;
      }
      // C is -1, 0 or 1. Booleans take the unsigned comparison together with the uints.
      C = Signed ? (int32_t(A) < int32_t(B) ? -1 : int32_t(A) > int32_t(B)) : (A < B ? -1 : A > B);
      bool R = Number == bifn::LessThan           ? C < 0
               : Number == bifn::LessThanEqual    ? C <= 0
               : Number == bifn::GreaterThan      ? C > 0
               : Number == bifn::GreaterThanEqual ? C >= 0
               : Number == bifn::Equal            ? C == 0
                                                  : C != 0;
      return R ? 1u : 0u;
    });
  case bifn::Any:
  case bifn::All: {
    bool Any = false, All = true;
    for (uint32_t K = 0; K < XN; ++K) {
      Any = Any || X.words[K];
      All = All && X.words[K];
    }
    Out[0] = (Number == bifn::Any ? Any : All) ? 1 : 0;
    return BuiltInFold::Folded;
  }
  case bifn::Not:
    return Each([&](uint32_t K) { return bfAt(X, K) ? 0u : 1u; });
  case bifn::DFdx:
  case bifn::DFdy:
  case bifn::Fwidth:
    // A constant does not change between neighbouring fragments, so its derivatives are 0, and the
    // zero word is also the float 0.
    return Each([](uint32_t) { return 0u; });
  case bifn::IsNan:
    return Each([&](uint32_t K) { return std::isnan(bfF(X, K)) ? 1u : 0u; });
  case bifn::IsInf:
    return Each([&](uint32_t K) { return std::isinf(bfF(X, K)) ? 1u : 0u; });
  case bifn::Trunc:
    return Each([&](uint32_t K) { return bfWord(std::trunc(bfF(X, K))); });
  case bifn::Round:
    // Halves go away from zero here, 2.5 to 3; RoundEven below gives 2.
    return Each([&](uint32_t K) { return bfWord(std::round(bfF(X, K))); });
  case bifn::RoundEven:
    return Each([&](uint32_t K) { return bfWord(bfRoundEven(bfF(X, K))); });
  case bifn::FloatBitsToInt:
  case bifn::FloatBitsToUint:
  case bifn::IntBitsToFloat:
  case bifn::UintBitsToFloat:
    // The word is passed on as it is, without going through a float, so the bits of a NaN survive.
    return Each([&](uint32_t K) { return bfAt(X, K); });
  case bifn::PackSnorm2x16:
  case bifn::PackSnorm4x8: {
    uint32_t Fields = Number == bifn::PackSnorm2x16 ? 2 : 4, Width = 32 / Fields;
    float Scale = Number == bifn::PackSnorm2x16 ? 32767.0f : 127.0f;
    uint32_t Word = 0;
    for (uint32_t K = 0; K < Fields; ++K) {
      float V = bfF(X, K);
      // NaN is tested first because it would fail both range comparisons and reach the conversion
      // to int, which is undefined for it.
      V = std::isnan(V) ? 0 : V < -1 ? -1 : V > 1 ? 1 : V;
      // The mask cuts off the sign extension, which would otherwise fill the higher fields: -1 in
      // four fields gives -127 and then 0x81. Component 0 lands in the lowest bits.
      uint32_t Field = uint32_t(int32_t(std::round(V * Scale))) & bfBitfieldMask(int32_t(Width));
      Word |= Field << (K * Width);
    }
    Out[0] = Word;
    return BuiltInFold::Folded;
  }
  case bifn::PackUnorm2x16:
  case bifn::PackUnorm4x8: {
    uint32_t Fields = Number == bifn::PackUnorm2x16 ? 2 : 4, Width = 32 / Fields;
    float Scale = Number == bifn::PackUnorm2x16 ? 65535.0f : 255.0f;
    uint32_t Word = 0;
    for (uint32_t K = 0; K < Fields; ++K) {
      float V = bfF(X, K);
      V = std::isnan(V) ? 0 : V < 0 ? 0 : V > 1 ? 1 : V;
      // Adding 0.5 before the truncation rounds to nearest: 0.5 x 255 + 0.5 gives 128. The largest
      // input gives 255.5 and so 255, which fits the field without a mask.
      Word |= uint32_t(V * Scale + 0.5f) << (K * Width);
    }
    Out[0] = Word;
    return BuiltInFold::Folded;
  }
  case bifn::UnpackSnorm2x16:
  case bifn::UnpackSnorm4x8:
  case bifn::UnpackUnorm2x16:
  case bifn::UnpackUnorm4x8: {
    bool Snorm = Number == bifn::UnpackSnorm2x16 || Number == bifn::UnpackSnorm4x8;
    uint32_t Fields = (Number == bifn::UnpackSnorm2x16 || Number == bifn::UnpackUnorm2x16) ? 2 : 4,
             Width = 32 / Fields;
    float Scale = Fields == 2 ? (Snorm ? 32767.0f : 65535.0f) : (Snorm ? 127.0f : 255.0f);
    for (uint32_t K = 0; K < Fields; ++K) {
      uint32_t Field = (X.words[0] >> (K * Width)) & bfBitfieldMask(int32_t(Width));
      float V;
      if (Snorm) {
        // Moves the field to the top of the word and back down as a signed value to extend its
        // sign: the 8-bit field 0x81 becomes -127 and so -1.
        int32_t S = int32_t(Field << (32 - Width)) >> (32 - Width);
        V = float(S) / Scale;
        // The most negative field lies one step beyond the scale: -128 / 127 is below -1 and is
        // clamped.
        V = V < -1 ? -1 : V;
      } else {
        V = float(Field) / Scale;
      }
      Out[K] = bfWord(V > 1 ? 1 : V);
    }
    return BuiltInFold::Folded;
  }
  case bifn::PackHalf2x16:
    // Component 0 goes into the low 16 bits, component 1 into the high ones; the unpacking case
    // below reads them in the same order.
    Out[0] = bfHalf(bfF(X, 0)) | (bfHalf(bfF(X, 1)) << 16);
    return BuiltInFold::Folded;
  case bifn::UnpackHalf2x16:
    Out[0] = bfWord(bfUnhalf(X.words[0] & 0xffffu));
    Out[1] = bfWord(bfUnhalf(X.words[0] >> 16));
    return BuiltInFold::Folded;
  case bifn::GammaComp:
    return Each([&](uint32_t K) {
      float V = bfF(X, K);
      // A fourth component passes through unchanged; the curve applies to the first three alone.
      // Small values take the straight segment, larger ones the power curve.
      if (K == 3)
        return bfWord(V);
      if (V > 0.0031308f)
        return bfWord(std::fma(1.055f, float(std::pow(double(V), double(1.0f / 2.4f))), -0.055f));
      return bfWord(V * 12.92f);
    });
  case bifn::GammaExp:
    // The inverse of the curve above, again with the fourth component untouched.
    return Each([&](uint32_t K) {
      float V = bfF(X, K);
      if (K == 3)
        return bfWord(V);
      if (V > 0.04045f)
        return bfWord(float(std::pow(double((V + 0.055f) / 1.055f), 2.4)));
      return bfWord(V / 12.92f);
    });
  case bifn::BitfieldExtract:
  case bifn::BitfieldInsert: {
    // Offset and bits outside 0..32 give an unspecified value, computed
    // here without any shift out of range.
    uint32_t Bits = Args[Count - 1].words[0], Offset = Args[Count - 2].words[0];
    int32_t SB = int32_t(Bits), SO = int32_t(Offset);
    // Each value is bounded by 32 before they are added, so the sum cannot overflow.
    bool Valid = SB >= 0 && SO >= 0 && SB <= 32 && SO <= 32 && SB + SO <= 32;
    return Each([&](uint32_t K) -> uint32_t {
      uint32_t V = bfAt(X, K);
      // No bits selected means an empty field for an extract and an unchanged base for an insert.
      if (!Valid || SB == 0)
        return Number == bifn::BitfieldExtract ? 0u : V;
      // A full-width field implies offset 0, so it is the whole word and needs no mask.
      if (SB == 32)
        return Number == bifn::BitfieldExtract ? V : bfAt(Args[1], K);
      uint32_t Mask = bfBitfieldMask(SB);
      // Inserting 0 into 0xffff at offset 4 with 8 bits clears 0xff0 and gives 0xf00f.
      if (Number == bifn::BitfieldInsert)
        return (V & ~(Mask << SO)) | ((bfAt(Args[1], K) & Mask) << SO);
      uint32_t Field = (V >> SO) & Mask;
      // An int field is sign-extended from its top bit: 4 bits holding 0xf give -1 for an int and
      // 15 for a uint.
      if (Signed && (Field >> (SB - 1)) & 1)
        Field |= ~Mask;
      return Field;
    });
  }
  case bifn::BitfieldReverse:
    return Each([&](uint32_t K) {
      uint32_t V = bfAt(X, K), R = 0;
      for (uint32_t B = 0; B < 32; ++B)
        R |= ((V >> B) & 1u) << (31 - B);
      return R;
    });
  case bifn::BitCount:
    return Each([&](uint32_t K) {
      uint32_t V = bfAt(X, K), C = 0;
      // V & (V - 1) clears the lowest set bit, so the loop runs once per set bit.
      for (; V; V &= V - 1)
        ++C;
      return C;
    });
  case bifn::FindLSB:
    return Each([&](uint32_t K) {
      uint32_t V = bfAt(X, K);
      for (uint32_t B = 0; B < 32; ++B)
        if ((V >> B) & 1)
          return B;
      // No bit set: all ones, which is -1 as an int.
      return 0xffffffffu;
    });
  case bifn::FindMSBSigned:
  case bifn::FindMSBUnsigned:
    return Each([&](uint32_t K) {
      uint32_t V = bfAt(X, K);
      // For a negative int the highest zero bit is wanted, so the value is inverted first: -8
      // becomes 7 and gives bit 2. Both 0 and -1 have no such bit and give -1.
      if (Number == bifn::FindMSBSigned && int32_t(V) < 0)
        V = ~V;
      for (uint32_t B = 32; B-- > 0;)
        if ((V >> B) & 1)
          return B;
      return 0xffffffffu;
    });
  case bifn::ArrayLength:
  case bifn::VectorLength:
  case bifn::MatrixLength:
    // The length methods: the object's shape, settled by the caller.
    return BuiltInFold::NotFolded;
  case bifn::RgbToYuv:
  case bifn::YuvToRgb: {
    // The standard (0, 1 or 2) picks the conversion; any other leaves 0.
    if (Count != 2 || XN != 3 || N != 3)
      return BuiltInFold::NotFolded;
    uint32_t Standard = Args[1].words[0];
    for (uint32_t K = 0; K < 3; ++K)
      Out[K] = 0;
    if (Standard > 2)
      return BuiltInFold::Folded;
    YuvCoefficients C;
    // The standard is added to a base for the direction: entries 1 to 3 turn YUV into RGB, 7 to 9
    // RGB into YUV. The test above keeps the index within these.
    GetYuvToRgbCoefficients(&C, (Number == bifn::RgbToYuv ? 7 : 1) + Standard);
    for (uint32_t K = 0; K < 3; ++K) {
      // A matrix times the colour plus an offset, summed column by column: component K is
      // offset[K] plus the K-th entry of each column times the matching input.
      float V = std::fma(C.column0[K], bfF(X, 0), C.offset[K]);
      V = std::fma(C.column1[K], bfF(X, 1), V);
      Out[K] = bfWord(std::fma(C.column2[K], bfF(X, 2), V));
    }
    return BuiltInFold::Folded;
  }
  case bifn::FaceForward: {
    float D = 0;
    for (uint32_t K = 0; K < XN; ++K)
      D = std::fma(bfF(Args[2], K), bfF(Args[1], K), D);
    // The first argument is kept only when the dot product of the other two is negative; a zero
    // product flips it.
    return Each([&](uint32_t K) { return bfWord(D < 0 ? bfF(X, K) : -bfF(X, K)); });
  }
  case bifn::Reflect:
  case bifn::Refract: {
    // I and N are the first two arguments.
    float D = 0;
    for (uint32_t K = 0; K < XN; ++K)
      D = std::fma(bfF(Args[1], K), bfF(X, K), D);
    // I - 2 x dot(N, I) x N: for I = (1, -1) and N = (0, 1) the product is -1 and the result (1,
    // 1).
    if (Number == bifn::Reflect)
      return Each(
          [&](uint32_t K) { return bfWord(std::fma(-2.0f * D, bfF(Args[1], K), bfF(X, K))); });
    float Eta = bfF(Args[2], 0);
    float Root = 1.0f - Eta * Eta * (1.0f - D * D);
    // A negative Root means there is no refracted ray, and the result is the zero vector. The test
    // must come before the square root, which would give NaN.
    if (Root < 0)
      return Each([](uint32_t) { return bfWord(0.0f); });
    // The result is Eta x I - (Eta x D + sqrt(Root)) x N; the factor of N is the same for each
    // component and is worked out once.
    float Scale = std::fma(Eta, D, std::sqrt(Root));
    return Each(
        [&](uint32_t K) { return bfWord(std::fma(-Scale, bfF(Args[1], K), Eta * bfF(X, K))); });
  }
  case bifn::MatrixCompMult:
    return Each([&](uint32_t K) { return bfWord(bfF(X, K) * bfF(Args[1], K)); });
  case bifn::Transpose: {
    uint32_t AC = TypeInfo(X.type).columns, AR = TypeInfo(X.type).rows;
    if (!IsMatrixType(X.type) || N != AC * AR)
      return BuiltInFold::NotFolded;
    // Matrices are stored column after column, AR words each. In a matrix of 2 columns and 3 rows,
    // word 1 (column 0, row 1) moves to word 1 x 2 + 0 = 2, the start of the result's column 1.
    for (uint32_t I = 0; I < AC; ++I)
      for (uint32_t J = 0; J < AR; ++J)
        Out[J * AC + I] = X.words[I * AR + J];
    return BuiltInFold::Folded;
  }
  case bifn::OuterProduct: {
    uint32_t Rows = XN, Columns = bfComponents(Args[1].type);
    if (N != Rows * Columns)
      return BuiltInFold::NotFolded;
    // The first vector runs down the rows and the second across the columns, so column J of the
    // result is the first vector times component J of the second.
    for (uint32_t J = 0; J < Columns; ++J)
      for (uint32_t I = 0; I < Rows; ++I)
        Out[J * Rows + I] = bfWord(bfF(X, I) * bfF(Args[1], J));
    return BuiltInFold::Folded;
  }
  case bifn::Inverse:
  case bifn::Determinant: {
    uint32_t Size = TypeInfo(X.type).columns;
    if (!IsMatrixType(X.type) || TypeInfo(X.type).rows != Size)
      return BuiltInFold::NotFolded;
    float M[16];
    for (uint32_t K = 0; K < Size * Size; ++K)
      M[K] = bfFloat(X.words[K]);
    // The inverse needs the determinant as well. A zero one is not refused: the divisions below
    // then give infinities or NaN.
    float Det = ASTMatrixDeterminant(M, X.type);
    if (Number == bifn::Determinant) {
      Out[0] = bfWord(Det);
      return BuiltInFold::Folded;
    }
    // The adjugate over the determinant: element (row R, column C) is the
    // cofactor of (C, R).
    uint32_t MinorType = Size == 4 ? X.type - 4 : Size == 3 ? X.type - 4 : 0;
    for (uint32_t C = 0; C < Size; ++C)
      for (uint32_t R = 0; R < Size; ++R) {
        float Minor[9];
        CopyMatrixMinor(M, Size, R, C, Minor);
        float Cofactor = Size == 2 ? Minor[0] : ASTMatrixDeterminant(Minor, MinorType);
        // Cofactor signs alternate like a chessboard, negative where row plus column is odd. For a
        // 2 x 2 matrix with the words a, b, c, d the first result word is d / Det.
        if ((R + C) & 1)
          Cofactor = -Cofactor;
        Out[C * Size + R] = bfWord(Cofactor / Det);
      }
    return BuiltInFold::Folded;
  }
  case bifn::PackDouble2x32:
  case bifn::UnpackDouble2x32:
    // Two words copied either way; the first is the double's low half.
    Out[0] = X.words[0];
    Out[1] = X.words[1];
    return BuiltInFold::Folded;
  default:
    return BuiltInFold::Unknown;
  }
}

// Gathers the constant words of the arguments, has EvaluateBuiltIn compute the result and puts a
// new constant symbol in place of the call. The caller must already know that the arguments are
// constant, since one that is not counts as an internal error here. False without a counted error
// means that the call simply stays.
bool ASTFoldBuiltInCall(ParseContext *Context, ParseTreeNode *Call,
                        const FunctionRecord *Function) {
  if (!Context || !Call || !Function || !Context->programTable)
    return false;
  GLSLInfoLog *Log = Context->log;
  SymbolTable *Table = Context->programTable;
  // Keeps the loop below within Args, which has four entries.
  if (Call->childCount > 4)
    return CountInternalError(Log) && false;
  // The call's result: the call-result record the check gave the node, or
  // a variable standing for it.
  const void *ResultRecord = Call->symbolId ? SymTabGetData(Table, Call->symbolId) : nullptr;
  const QualifiedType *ResultQualified = nullptr;
  if (ResultRecord) {
    // The kind is the first word of a record, so it is read before the pointer is cast to the type
    // that kind calls for.
    uint32_t Kind = *static_cast<const uint32_t *>(ResultRecord);
    if (Kind == SK_Variable)
      ResultQualified = &static_cast<const FullySpecifiedType *>(ResultRecord)->type;
    else if (Kind == SK_CallResult)
      ResultQualified = &static_cast<const TypedRecord *>(ResultRecord)->type;
  }
  if (!ResultQualified)
    return false;
  uint32_t Number = Function->builtinNumber;
  // The length methods are handled before the arguments are read because their object need not be
  // a constant, only its shape must be known.
  if (Number == bifn::ArrayLength || Number == bifn::VectorLength || Number == bifn::MatrixLength)
    return foldLengthMethod(Context, Call, Number);
  uint32_t First = Function->methodKind <= 2 ? 1 : 0; // a method's object is skipped
  BuiltInArgument Args[4];
  uint32_t Count = 0;
  for (uint32_t I = First; I < Call->childCount; ++I) {
    ParseTreeNode *Child = Call->children[I];
    auto *Arg = static_cast<FullySpecifiedType *>(
        Child && Child->symbolId ? SymTabGetData(Table, Child->symbolId) : nullptr);
    // EvaluateBuiltIn reads the words without knowing how many there are, so the size is checked
    // here: a vector of three doubles needs 3 x 8 = 24 bytes.
    if (!Arg || Arg->kind != SK_Variable || !Arg->constantValue ||
        Arg->type.storageQualifier != GSQ_Const ||
        Arg->constantSize < TypeInfo(Arg->type.typeSpecifier).components *
                                (bfBase(Arg->type.typeSpecifier) == GTS_Double ? 8u : 4u))
      return CountInternalError(Log) && false;
    Args[Count++] = {Arg->type.typeSpecifier, static_cast<const uint32_t *>(Arg->constantValue)};
  }
  uint32_t ResultType = ResultQualified->typeSpecifier;
  // Only a single value can be folded; an array result or a type without components leaves the
  // call as it is.
  if (ResultQualified->arrayDimensionCount || !TypeInfo(ResultType).components)
    return false;
  // The largest result is 16 doubles of two words each, 32 words.
  uint32_t Words[32] = {}; // a dmat4
  BuiltInFold Fold =
      EvaluateBuiltIn(static_cast<bifn::Function>(Number), Args, Count, ResultType, Words);
  // Unknown means that the function table and the switch disagree, an internal error; NotFolded is
  // an ordinary outcome and is not counted.
  if (Fold == BuiltInFold::Unknown)
    return CountInternalError(Log) && false;
  if (Fold != BuiltInFold::Folded)
    return false;
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  // The const qualifier, the value and its size in bytes are among the things the argument loop
  // above asks for, so a folded result can serve as an argument of an enclosing call.
  Record.type.storageQualifier = GSQ_Const;
  Record.type.typeSpecifier = ResultType;
  Record.type.precision = ResultQualified->precision;
  Record.arrayKind = AK_None;
  Record.lvalueStatus = LVS_NotAssignable;
  Record.usageFlags = UF_CompilerMade;
  Record.declaringShader = -1;
  Record.constantSize =
      TypeInfo(ResultType).components * (TypeInfo(ResultType).baseType == GTS_Double ? 8u : 4u);
  Record.constantValue = Words;
  SymbolId Id = AddResultSymbol(Context, &Record);
  if (!Id)
    return CountInternalError(Log) && false;
  return ReplaceFoldedWithSymbol(Context, Call, Id);
}

} // namespace pxc
