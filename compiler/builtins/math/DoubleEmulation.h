//===- DoubleEmulation.h - Bodies of the double-precision emulation -------===//
//
// The core has no 64-bit floating point. DoubleSupportPass gives every
// double intrinsic and every replaced double instruction a body from the
// table below; the bodies work on the 64-bit images of the values (bit 63
// sign, bits 52-62 biased exponent, bits 0-51 fraction) with integer
// arithmetic, and may call further emulated operations (llvm.fma on
// doubles, most of all), which a later step of the same pass defines.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/general/GeneralBuiltins.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {

// The base of the emulation bodies: images and constants of doubles.
class DoubleBody : public GeneralBody {
public:
  // Arity: the argument count the body is written for.
  DoubleBody(const BuiltinContext &C, unsigned Arity) : GeneralBody(C), Arity(Arity) {}
  bool accepts() override { return numArgs() == Arity && !function().getReturnType()->isVoidTy(); }

  static constexpr uint64_t SignMask = 0x8000000000000000ull;
  static constexpr uint64_t MagnitudeMask = 0x7FFFFFFFFFFFFFFFull;
  static constexpr uint64_t ExponentMask = 0x7FF0000000000000ull;
  static constexpr uint64_t FractionMask = 0x000FFFFFFFFFFFFFull;
  static constexpr uint64_t One = 0x3FF0000000000000ull;
  static constexpr uint64_t Infinity = ExponentMask;
  static constexpr uint64_t QuietNaN = 0x7FF8000000000000ull;
  // The quiet NaN with the sign bit set: every NaN the fma produces.
  static constexpr uint64_t NegativeNaN = 0xFFF8000000000000ull;

  static BuiltinOperand u64(uint64_t U) { return BuiltinOperand::fromUInt64(U); }
  static BuiltinOperand i32(int32_t I) { return BuiltinOperand::fromInt(I); }
  // The unsigned integer image of a double (or of a double vector).
  static BuiltinValue image(const BuiltinValue &D) { return D.asInt(false); }
  // The double of an unsigned 64-bit image.
  static BuiltinValue fromImage(const BuiltinValue &I) { return I.asFloat(); }
  llvm::Type *int64Type() { return builder().getInt64Ty(); }
  llvm::Type *int32Type() { return builder().getInt32Ty(); }
  llvm::Type *doubleType() { return builder().getDoubleTy(); }

private:
  unsigned Arity;
};

// Handler attribute changes: inlined everywhere, or kept as one body.
void preferInlining(llvm::Function &F);
void keepOutOfLine(llvm::Function &F);

// One row of the emulation table: the plain-name prefix that selects it and
// the handler that defines the matched function.
struct DoubleEmulationEntry {
  llvm::StringRef name;
  BuiltinHandlerFn handler;
};

// The rows in match order: the first whose name begins the function's plain
// name wins.
llvm::ArrayRef<DoubleEmulationEntry> doubleEmulationTable();

// Handlers of the rows, by body family.
void emulateDoubleRecip(const BuiltinContext &C);
void emulateDoubleSqrt(const BuiltinContext &C);
void emulateDoubleRsqrt(const BuiltinContext &C);
void emulateDoubleFma(const BuiltinContext &C);
void emulateDoubleCeil(const BuiltinContext &C);
void emulateDoubleFloor(const BuiltinContext &C);
void emulateDoubleTrunc(const BuiltinContext &C);
void emulateDoubleMaxNum(const BuiltinContext &C);
void emulateDoubleMinNum(const BuiltinContext &C);
void emulateDoubleCopySign(const BuiltinContext &C);
void emulateDoubleFrac(const BuiltinContext &C);
void emulateDoubleDot(const BuiltinContext &C);
void emulateDoubleLrp(const BuiltinContext &C);
void emulateDoubleNeg(const BuiltinContext &C);
void emulateDoubleFabs(const BuiltinContext &C);
void emulateDoubleUnpack(const BuiltinContext &C);
void emulateDoublePack(const BuiltinContext &C);
void emulateDoubleRound(const BuiltinContext &C);
void emulateDoubleMul(const BuiltinContext &C);
void emulateDoubleDiv(const BuiltinContext &C);
void emulateDoubleAdd(const BuiltinContext &C);
void emulateDoubleSub(const BuiltinContext &C);
void emulateDoubleCmp(const BuiltinContext &C);
void emulateDoubleFPTrunc(const BuiltinContext &C);
void emulateDoubleFPExt(const BuiltinContext &C);
void emulateDoubleUIToFP(const BuiltinContext &C);
void emulateDoubleSIToFP(const BuiltinContext &C);
void emulateDoubleFPToInt(const BuiltinContext &C);
void emulateDoubleFNeg(const BuiltinContext &C);
void emulateDoubleRem(const BuiltinContext &C);

} // namespace pxc
