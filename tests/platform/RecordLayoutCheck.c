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

// The interface tables of the program record follow one another without a
// gap: the driver walks them by the sizes it knows.
_Static_assert(offsetof(BilProgram, entries) + BIL_INTERFACE_ENTRIES * sizeof(BilInterfaceEntry) ==
                   offsetof(BilProgram, entryCount),
               "interface entries end at their count");
_Static_assert(offsetof(BilProgram, inputByLocation) +
                       BIL_INTERFACE_SLOTS * sizeof(BilInterfaceEntry *) ==
                   offsetof(BilProgram, inputByRegister),
               "input tables");
_Static_assert(offsetof(BilProgram, outputByRegister) +
                       BIL_INTERFACE_REGISTERS * sizeof(BilInterfaceEntry *) ==
                   48320,
               "output tables");
_Static_assert(offsetof(BilProgram, banks) + BIL_REGISTER_BANKS * sizeof(BilRegisterBank) <=
                   offsetof(BilProgram, lists),
               "register banks");
