//===- RecordLayoutCheck.c - The record headers compile as C ---*- C -*-===//
//
// The back end and the OpenCL runtime are C code: the record headers must
// compile as C11, where their layout checks run a second time.
//
//===----------------------------------------------------------------------===//
#include "bil_compiler.h"
#include "compute_program.h"
#include "kld_polyvex.h"

// Referenced by the test binary so that the object is linked.
size_t recordLayoutCheckKernelSize(void) { return sizeof(ComputeKernel); }
