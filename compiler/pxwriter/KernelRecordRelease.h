//===- KernelRecordRelease.h - Releasing parts of a kernel record -*- C++ -*-===//
//
// The blocks of a ComputeKernel whose release takes more than one free():
// shared by the graphics kernel release and the OpenCL program release.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "compute_program.h"

namespace pxc {

// The debug records: a head cell pointing to the first record, each record
// with its list of attributes, each string attribute (form 0) owning its
// text. A null head cell is nothing to free.
void releaseKernelDebugRecords(void *HeadCell);

// The groups' range lists are one allocation, the first non-null pointer.
void releaseInputRanges(ComputeKernel &Kernel);

// Every block a graphics kernel record holds, and the back end's compiled
// program through KLDCleanupPolyvexHw with Context (which may be null); the
// record itself stays (GLSLFreeComputeKernel frees it too).
void releaseGraphicsKernelBlocks(void *Context, ComputeKernel *Kernel);

// The kernel records of a graphics program, each as above, and the record
// array; clears the kernel fields.
void releaseGraphicsProgramRecords(void *Context, ComputeProgram &Program);

} // namespace pxc
