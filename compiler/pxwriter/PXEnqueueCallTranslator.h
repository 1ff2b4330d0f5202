//===- PXEnqueueCallTranslator.h - The OpenCL calls -------------*- C++ -*-===//
//
// One family of the call translators: the calls the call table gives an
// OpenCL kind (device-enqueue support, barrier, mutexes, strided copies,
// raw local reads, the target's own functions); the work-group functions
// go on to their own family. It appends to the instruction list it is
// given and makes its operands through the factory; the function writer
// gives it the operands of values and the kernel-record writer the
// kernel's work-item values and inputs.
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

class PXEnqueueCallTranslator {
public:
  PXEnqueueCallTranslator(PXFunctionWriter &Writer, PXOperandFactory &Factory, PXInstList &List)
      : writer(Writer), factory(Factory), insts(List) {}

  // A declared callee of an OpenCL module the call table gives an OpenCL
  // kind, or none: such a call leaves the kernel without a record.
  void translate(llvm::CallInst &CI, const PXCallClass &Call);

private:
  void actualLocalSize(llvm::CallInst &CI);
  // Compiles the enqueued kernel of record Index when it is not yet; false
  // when it cannot be.
  bool finaliseEnqueuedKernel(llvm::CallInst &CI, uint32_t Index);
  void argSharedOffset(llvm::CallInst &CI);
  void wgConstSharedOffset(llvm::CallInst &CI);
  void stridedCopy(llvm::CallInst &CI);
  // The target's own functions; false when the arguments are of other
  // types than the function takes.
  bool targetFunction(llvm::CallInst &CI, const PXCallClass &Call);

  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  PXInstList &insts;
};

} // namespace pxc
