//===- KernelRecordHandout.h - The next record of a program -----*- C++ -*-===//
//
// The writer pass allocates one zero-filled ComputeKernel per kernel of the
// module (kernelCapacity of them) before any kernel is written; each written
// kernel then takes the next one. The count never passes the capacity:
// asking for a record past the array fails the compile instead of handing
// out memory that is not there.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"

struct ComputeKernel;
struct ComputeProgram;

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

// For API kinds 1 to 3, the record at P.kernelCount, counted; null, with an
// internal error on Ctx's channel, when the array holds no further record.
// For any other kind null, and nothing changes.
ComputeKernel *nextKernelRecord(ComputeProgram &P, APIKind Kind, llvm::LLVMContext &Ctx);

} // namespace pxc
