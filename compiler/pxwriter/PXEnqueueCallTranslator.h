//===- PXEnqueueCallTranslator.h - The OpenCL calls -------------*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): the calls the
// call table gives an OpenCL kind (device-enqueue support, barrier,
// mutexes, strided copies, raw local reads, the target's own functions);
// the work-group functions go on to their own family.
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

class PXEnqueueCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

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
};

} // namespace pxc
