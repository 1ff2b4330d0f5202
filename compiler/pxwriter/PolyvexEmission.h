//===- PolyvexEmission.h - Instruction lists to back-end records -*- C++ -*-===//
//
// The back end reads a kernel's program as one array of PolyvexInst
// records, linked in array order. Each writer instruction becomes one record
// per four-component register its destination spans (PXInst::
// backEndRecordCount); each record carries that register's slice of every
// operand. A list that does not end in a return gets one appended.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

struct PolyvexInst;

namespace pxc {

class PXInstList;

// Converts Lists, in order, into one heap array (instructionRecordAlloc;
// released with free) stored in Records: the records of every list, an
// appended return where a list lacks one, and zero-filled spare records up
// to one per list.
// Records is null when there is nothing to convert. The list whose first
// instruction's first source is the label of the function being written
// (the entry function's list) stores in EntryReturnIndex, when given, the
// index of the record after its return (0xFFFFFFFF without a return,
// 0xFFFFFFFE with several). Returns false, with Records null, when the
// array cannot be allocated ("Out of memory!" on Ctx's error channel).
bool emitPolyvexInsts(llvm::LLVMContext &Ctx, llvm::ArrayRef<const PXInstList *> Lists,
                      PolyvexInst *&Records, uint32_t *EntryReturnIndex);

} // namespace pxc
