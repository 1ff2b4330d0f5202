//===- BuiltinDoubleImages.cpp - Double operations on 64-bit images -------===//
//
// Operations of the double-precision emulation that its bodies share: the
// NaN test, the integer-to-image conversion and the reciprocal. None of
// them emits a double instruction except the reciprocal's fused
// multiply-adds, which the emulation pass replaces in turn.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

namespace {
constexpr uint64_t SignMask = 0x8000000000000000ull;
constexpr uint64_t ExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t FractionMask = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t QuietNaN = 0x7FF8000000000000ull;

BuiltinOperand u64(uint64_t U) { return BuiltinOperand::fromUInt64(U); }
} // namespace

BuiltinBool BuiltinGenerator::isNaN64(const BuiltinValue &X) {
  Type *I64 = B.getInt64Ty(), *I32 = B.getInt32Ty();
  auto TestOne = [&](const BuiltinValue &D) {
    BuiltinVariable Bits(*this, "bit64Lhs", I64, false);
    BuiltinVariable Exp(*this, "lhsExp", I32, false);
    BuiltinVariable Mnt(*this, "lhsMnt", I64, false);
    Bits = D.asInt(false);
    Exp = (Bits.read() & u64(ExponentMask)) >> u64(52);
    Mnt = Bits.read() & u64(FractionMask);
    return Exp.read() == 0x7FFu && Mnt.read() != u64(0);
  };
  auto *VT = dyn_cast<FixedVectorType>(X.getType());
  if (!VT)
    return TestOne(X);
  auto *RetVT = dyn_cast<FixedVectorType>(F.getReturnType());
  if (!RetVT || RetVT->getNumElements() < VT->getNumElements()) {
    reportInternalError("a vector NaN test in '" + F.getName() + "' without a vector result");
    return BuiltinBool(this, B.getFalse());
  }
  BuiltinVariable Result(*this, "returnVar", RetVT, true);
  Result = 0u;
  for (unsigned I = 0, N = VT->getNumElements(); I < N; ++I)
    Result[BuiltinOperand(I)] = BuiltinValue(TestOne(X[BuiltinOperand(I)].read()));
  return BuiltinBool(Result.read());
}

BuiltinValue BuiltinGenerator::uint32ToDoubleBits(BuiltinVariable &X) {
  Type *I64 = B.getInt64Ty(), *I32 = B.getInt32Ty();
  BuiltinVariable Pos(*this, "pos", I32, true);
  BuiltinVariable DestExp(*this, "destExp", I64, false), DestM(*this, "destM", I64, false);
  Pos = countLeadingZeros32(X.read());
  DestExp = operatorMinusLiteral(BuiltinOperand::fromInt(31), Pos.read()).castTo(I64, true);
  DestExp = (DestExp.read() + u64(0x3FF)) << u64(20);
  beginIf(Pos.read() + BuiltinOperand::fromInt(1) == BuiltinOperand::fromInt(32));
  X = 0u;
  beginElse();
  X = X.read() << (Pos.read() + BuiltinOperand::fromInt(1));
  endIf();
  DestM = X.read().castTo(I64, false) << u64(20);
  beginIf(Pos.read() == BuiltinOperand::fromInt(-1));
  DestExp = u64(0);
  DestM = u64(0);
  endIf();
  return (DestExp.read() << u64(32)) | DestM.read();
}

BuiltinValue BuiltinGenerator::doubleReciprocal(const BuiltinValue &X) {
  Type *I64 = B.getInt64Ty(), *I32 = B.getInt32Ty(), *F64 = B.getDoubleTy();
  BuiltinVariable DoubleSrc(*this, "doubleSrc", F64, true);
  BuiltinVariable DoubleDest(*this, "doubleDest", F64, true);
  BuiltinVariable Int64Src(*this, "int64Src", I64, false);
  BuiltinVariable Int64Dest(*this, "int64Dest", I64, false);
  BuiltinVariable Int64Y32(*this, "int64Y32", I64, false);
  BuiltinVariable X2(*this, "x2", I32, false);
  Int64Src = X.asInt(false);
  // The special cases give their value and skip the seed and refinement.
  beginIf(Int64Src.read() == u64(0));
  DoubleDest = getUInt64(ExponentMask).asFloat();
  beginElse();
  beginIf((Int64Src.read() & u64(~SignMask)) > u64(ExponentMask));
  DoubleDest = getUInt64(QuietNaN).asFloat();
  beginElse();
  // Sign kept, fraction cleared, biased exponent e replaced by 2047 - e.
  Int64Dest = (Int64Src.read() & u64(~FractionMask)) ^ u64(ExponentMask);
  // 2047 - e of 0 or 1: |x| >= 2^1023, the reciprocal is below the normals.
  beginIf(((Int64Dest.read() & u64(ExponentMask)) >> u64(53)) == u64(0));
  Int64Dest &= u64(SignMask);
  endIf();
  BuiltinBool Zero = (Int64Dest.read() & u64(~SignMask)) == u64(0);
  // e of 0: a zero or a subnormal, whose reciprocal counts as infinite.
  BuiltinBool Infinite = Int64Dest.read() == u64(ExponentMask) ||
                         (Int64Dest.read() ^ u64(ExponentMask)) == u64(SignMask);
  beginIf(Zero || Infinite);
  DoubleDest = Int64Dest.read().asFloat();
  beginElse();
  // The seed: 1/(2m) in single precision for x's significand m cut to 23
  // bits; its exponent and fraction, less 1.0f's, adjust int64Dest.
  X2 = BuiltinValue(this, false, getUInt32(0x40000000u).getValue()) |
       ((Int64Src.read() >> u64(52 - 23)) & u64(0x7FFFFF));
  BuiltinValue Seed = recip(X2.read().asFloat());
  Int64Y32 = Seed.asInt(false).castTo(I64, false);
  Int64Y32 = (Int64Y32.read() - u64(0x3F800000)) << u64(29);
  Int64Dest = Int64Dest.read() + Int64Y32.read();
  beginIf((Int64Dest.read() & u64(ExponentMask)) == u64(0));
  Int64Dest &= u64(SignMask);
  endIf();
  DoubleDest = Int64Dest.read().asFloat();
  // y(1 + e + e^2) with e = 1 - yx takes the seed to full precision.
  BuiltinValue NegX = (X.asInt(false) ^ u64(SignMask)).asFloat();
  DoubleSrc = fma(DoubleDest.read(), NegX, getDouble(1.0));
  DoubleSrc = fma(DoubleSrc.read(), DoubleSrc.read(), DoubleSrc.read());
  DoubleDest = fma(DoubleSrc.read(), DoubleDest.read(), DoubleDest.read());
  Int64Dest = DoubleDest.read().asInt(false);
  beginIf((Int64Dest.read() & u64(ExponentMask)) == u64(0));
  Int64Dest &= u64(SignMask);
  DoubleDest = Int64Dest.read().asFloat();
  endIf();
  endIf();
  endIf();
  endIf();
  return DoubleDest.read();
}

} // namespace pxc
