//===- KernelRecordHandout.cpp - The next record of a program -------------===//
//
// The writer pass allocates one zero-filled ComputeKernel per kernel of the
// module (kernelCapacity of them) before any kernel is written; each written
// kernel then takes the next one. The count never passes the capacity:
// asking for a record past the array fails the compile instead of handing
// out memory that is not there.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXKernelRecordWriter.h"

#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXFunctionWriter.h"

#include "llvm/ADT/Twine.h"

namespace pxc {

ComputeKernel *PXFunctionWriter::nextKernelRecord(ComputeProgram &P, APIKind Kind,
                                                  llvm::LLVMContext &Ctx) {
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

ComputeKernel *PXFunctionWriter::nextKernelRecord(ComputeProgram &P) {
  return nextKernelRecord(P, apiKind, getContext());
}

ComputeKernel *PXKernelRecordWriter::nextKernelRecord() {
  ComputeProgram *Program = state->inputs.program;
  return Program ? writer.nextKernelRecord(*Program) : nullptr;
}

} // namespace pxc
