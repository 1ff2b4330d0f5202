//===- PXArithmeticTranslator.h - Arithmetic and conversions ----*- C++ -*-===//
//
// One family of the translators (PXTranslatorFamily.h): arithmetic, logic,
// division and compares, the conversions between integer and float types,
// element access, and the convert_ built-ins; with the sequences the other
// families borrow (saturating add and subtract, 64-bit conversions).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include "llvm/ADT/SmallPtrSet.h"

#include <cstdint>

namespace llvm {
class BinaryOperator;
class CallInst;
class CastInst;
class FCmpInst;
class ICmpInst;
class Instruction;
class Type;
class Value;
} // namespace llvm

namespace pxc {

struct PXCallClass;
struct PXInst;
struct PXOperand;

class PXArithmeticTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // Arithmetic, logic and compares.
  void translateBinaryOperator(llvm::BinaryOperator &I);
  void emitArithmeticOp(llvm::Instruction &I, const PXOperand *A, const PXOperand *B);
  // A 64-bit integer operation, one instruction per pair of components of
  // D; false (nothing appended) when D's value is not 64 bits wide.
  bool emit64BitPairOp(uint32_t Opcode, const PXOperand *D, const PXOperand *A, const PXOperand *B);
  void translateICmp(llvm::ICmpInst &I);
  void translateFCmp(llvm::FCmpInst &I);
  // A compare result whose users all take the raw all-ones / zero form.
  bool usesStayIntegral(llvm::Value *V, bool IsOpenCL,
                        llvm::SmallPtrSetImpl<const llvm::Value *> &Visited);

  // Conversions and element access.
  void translateFPToInt(llvm::CastInst &I);
  void translateIntToFP(llvm::CastInst &I);
  void translateIntExtension(llvm::CastInst &I);
  void translateExtract(llvm::Instruction &I, llvm::Value *Aggregate, uint32_t Offset);
  void translateInsert(llvm::Instruction &I, llvm::Value *Aggregate, llvm::Value *Inserted,
                       uint32_t Offset);
  // A convert_ built-in, as the call table decoded its name.
  void translateConvertCall(llvm::CallInst &CI, const PXCallClass &Call);
  // Packs X into a half (opcode 200); the caller sets the destination.
  PXInst *emitHalfPack(const PXOperand *X, bool Rounding);

  // Saturating D = A + B (IsAdd) or A - B of Bits-wide integer elements.
  void emitSaturatingAddSub(const PXOperand *D, const PXOperand *A, const PXOperand *B, bool IsAdd,
                            bool IsSigned, unsigned Bits);
  // 64-bit integer conversions: one float component into the two-component
  // Destination; the two-component Source into a scalar of type T.
  void convertFloatTo64(const PXOperand *Source, const PXOperand *Destination, bool IsSigned);
  PXInst *convert64ToScalar(const PXOperand *Source, llvm::Type *T, bool IsSigned);
  // The float component X into the 64-bit pair P. Rounding: 0 toward zero,
  // 1 to nearest even, 2 down, 3 up (X itself is rounded for 2 and 3).
  void convertFloatTo64(const PXOperand *X, const PXOperand *P, bool IsSigned, bool Saturate,
                        unsigned Rounding);
  // The 64-bit pair P into one component of T's scalar type; returns the
  // last instruction, whose destination the caller sets.
  PXInst *convert64ToScalar(const PXOperand *P, llvm::Type *T, bool SourceSigned, bool DestSigned,
                            bool Saturate, unsigned Rounding, bool ForceFloat);

private:
  void translateArithmeticOp(llvm::BinaryOperator &I);
  void translateDivision(llvm::Instruction &I, bool IsSigned);
  void translateRemainder(llvm::Instruction &I, bool IsSigned);
  void translateFDiv(llvm::BinaryOperator &I);
  // P = the mantissa M shifted left by SH, negated when Sign is set.
  void emitSignedShift64(const PXOperand *M, const PXOperand *SH, const PXOperand *Sign,
                         const PXOperand *P);
  void convertIntToFloatDirected(const PXOperand *S, const PXOperand *D, bool SourceSigned,
                                 unsigned Rounding);
  void roundHalfAwayFromZero(const PXOperand *S, const PXOperand *D, bool Up);
  void convertWithWideSide(llvm::CallInst &CI, const PXOperand *S, const PXOperand *D,
                           bool SourceSigned, bool DestSigned, bool Saturate, unsigned Rounding);
};

} // namespace pxc
