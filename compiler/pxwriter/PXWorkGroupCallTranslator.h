//===- PXWorkGroupCallTranslator.h - The work_group_ functions --*- C++ -*-===//
//
// One family of the call translators: the work-group broadcasts, votes,
// reductions and scans. Like every family it appends to the instruction
// list it is given and makes its operands through the factory; the
// function writer gives it the operands of values and the kernel-record
// writer the kernel's work-item values and work-group-function buffer.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

class PXFunctionWriter;
class PXInstList;
class PXOperandFactory;
struct PXCallClass;
struct PXOperand;

class PXWorkGroupCallTranslator {
public:
  PXWorkGroupCallTranslator(PXFunctionWriter &Writer, PXOperandFactory &Factory, PXInstList &List)
      : writer(Writer), factory(Factory), insts(List) {}

  // A call the call table gives the kind WorkGroupCollective.
  void translate(llvm::CallInst &CI, const PXCallClass &Call);

private:
  // The invocation's 128-invocation slice of the work-group.
  const PXOperand *sliceIndex();
  // D = A op B on 64-bit pairs: minimum (25), maximum (26), else add.
  void emit64BitReduceOp(uint32_t Opcode, const PXOperand *DLo, const PXOperand *DHi,
                         const PXOperand *ALo, const PXOperand *AHi, const PXOperand *BLo,
                         const PXOperand *BHi);

  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  PXInstList &insts;
};

} // namespace pxc
