//===- PXWorkGroupCallTranslator.h - The work_group_ functions --*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): the work-group
// broadcasts, votes, reductions and scans, in the kernel's
// work-group-function buffer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include <cstdint>

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

struct PXCallClass;
struct PXOperand;

class PXWorkGroupCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // A call the call table gives the kind WorkGroupCollective.
  void translate(llvm::CallInst &CI, const PXCallClass &Call);

private:
  // The invocation's 128-invocation slice of the work-group.
  const PXOperand *sliceIndex();
  // D = A op B on 64-bit pairs: minimum (25), maximum (26), else add.
  void emit64BitReduceOp(uint32_t Opcode, const PXOperand *DLo, const PXOperand *DHi,
                         const PXOperand *ALo, const PXOperand *AHi, const PXOperand *BLo,
                         const PXOperand *BHi);
};

} // namespace pxc
