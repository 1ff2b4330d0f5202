//===- KernelRecordHandout.cpp - The next record of a program -------------===//

#include "pxwriter/KernelRecordHandout.h"

#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/Twine.h"

namespace pxc {

ComputeKernel *nextKernelRecord(ComputeProgram &P, APIKind Kind, llvm::LLVMContext &Ctx) {
  if (Kind != API_OpenCL && Kind != API_GLSL && Kind != API_Vulkan)
    return nullptr;
  if (!P.kernels || P.kernelCount >= P.kernelCapacity) {
    reportCompileError(Ctx, "Internal error: a kernel record was asked for past the " +
                                llvm::Twine(P.kernels ? P.kernelCapacity : 0) +
                                " records of the program.");
    return nullptr;
  }
  return &P.kernels[P.kernelCount++];
}

} // namespace pxc
