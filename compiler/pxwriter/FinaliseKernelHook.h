//===- FinaliseKernelHook.h - Compiling an enqueued kernel -----*- C++ -*-===//
//
// A kernel that enqueues another reads where the child's arguments and
// work-group constants land in the child's compiled input map, so the child
// is compiled while its parent is written. Compiling belongs to the compile
// entry points above the writer: the OpenCL driver sets this hook before
// generation, and the writer calls it with the program and the child's
// record index. Without a hook, no child can be compiled and the parent
// gets no record.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct ComputeProgram;

namespace pxc {

// Compiles record Index of Program; 0 on success.
using PXFinaliseKernelFn = int (*)(ComputeProgram *Program, uint32_t Index);

void setFinaliseKernelHook(PXFinaliseKernelFn Fn);
PXFinaliseKernelFn getFinaliseKernelHook();

} // namespace pxc
