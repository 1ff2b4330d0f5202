//===- OCLKernelFinalisation.h - A kernel through the back end --*- C++ -*-===//
//
// finaliseKernel compiles one kernel record of an executable program with
// the back end, in a back-end context of its own, and builds the kernel's
// input map from the compiled program's input lists.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include <cstdint>

namespace pxc {
namespace ocl {

// 0 on success, 2 when the kernel cannot be compiled. Safe to call while
// the writer fills Program (only record Index and finished records are
// read).
int finaliseKernel(ComputeProgram *Program, uint32_t Index);

// The budget of temporary registers and whether the compile gets the
// large-work-group flag, for a kernel of WorkGroupItems invocations (0 when
// not fixed) and the program's temporary-register count.
uint32_t temporaryRegisterBudget(uint64_t WorkGroupItems, uint32_t TempRegisters);

// The memory-transfer record the program's flags ask for.
PolyvexMemoryTransfer memoryTransferFor(uint32_t Flags);

} // namespace ocl
} // namespace pxc
