//===- PXIntrinsicTranslator.h - LLVM and target intrinsics -----*- C++ -*-===//
//
// One family of the translators (PXTranslatorFamily.h): the calls of LLVM
// intrinsics and of the target's own (ZYTIntrinsics.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <string>

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

enum class ZYTIntrinsic : unsigned;
struct PXOperand;

class PXIntrinsicTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // A call of an intrinsic function.
  void translate(llvm::CallInst &CI);

private:
  std::string intrinsicCallText(const llvm::CallInst &CI) const;
  void reportIntrinsicError(const llvm::CallInst &CI, const llvm::Twine &Why);
  bool translateGenericIntrinsic(llvm::CallInst &CI, unsigned LLVMIntrinsicID);
  bool translateTargetIntrinsic(llvm::CallInst &CI, ZYTIntrinsic ID);
  void translatePopCount(llvm::CallInst &CI);
  void translateBitCount(llvm::CallInst &CI, bool Leading);
  void translateByteSwap(llvm::CallInst &CI);
  // R = S with its four bytes reversed.
  void emitByteSwap32(const PXOperand *S, const PXOperand *R);
  void translateFunnelShift(llvm::CallInst &CI, bool Left);
  void translateOverflowIntrinsic(llvm::CallInst &CI, unsigned LLVMIntrinsicID);
  void translateHalvesFamily(llvm::CallInst &CI, bool IsSigned, unsigned Family);
  // The pack format immediate of Bits-wide elements.
  const PXOperand *getPackFormatOperand(uint32_t Bits, bool IsSigned);
  void translatePackIntrinsic(llvm::CallInst &CI, ZYTIntrinsic ID);
  void translateWorkItemIdIntrinsic(llvm::CallInst &CI, bool Local);
  void translateBlockTransfer(llvm::CallInst &CI, ZYTIntrinsic ID);
};

} // namespace pxc
