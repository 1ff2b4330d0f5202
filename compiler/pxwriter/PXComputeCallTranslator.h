//===- PXComputeCallTranslator.h - The compute built-ins --------*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): the calls the
// call table gives a compute kind (work-item queries, native math, images,
// sub-groups, address-space queries); printf and the convert_ built-ins are
// handed on to their families.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXCallTable.h"
#include "pxwriter/PXTranslatorFamily.h"

#include <cstdint>

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

struct PXOperand;

class PXComputeCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // A call the call table gives a compute kind.
  void translate(llvm::CallInst &CI, const PXCallClass &Call);

private:
  void translateWorkItemQuery(llvm::CallInst &CI, unsigned Base, uint32_t OutOfRange);
  void translateNumGroupsQuery(llvm::CallInst &CI);
  // D = X / Y per component; when Y exceeds 2^126 and X 2^-125 both are
  // first scaled by 0.25 so the reciprocal of Y does not flush to zero.
  void emitScaledDivide(const PXOperand *D, const PXOperand *X, const PXOperand *Y);
  void translateNativeMath(llvm::CallInst &CI, PXNativeMath Form);
  void translateImageRead(llvm::CallInst &CI, bool Unsigned);
  void translateImageWrite(llvm::CallInst &CI, bool Unsigned);
  void translateImageQuery(llvm::CallInst &CI, PXImageQuery Query);
  const PXOperand *imageDimensionOperand(llvm::CallInst &CI);
  void translateFakeHalf(llvm::CallInst &CI);
  void translateSubgroupEqual(llvm::CallInst &CI);
  // Signed: the value scanned is a signed integer (or no integer).
  void translateSubgroupScan(llvm::CallInst &CI, PXSubgroupScanKind Fold, uint32_t Code,
                             bool Signed);
  void translateSubgroupShuffle(llvm::CallInst &CI, uint32_t Mode);
  void translateSpaceQuery(llvm::CallInst &CI);
};

} // namespace pxc
