//===- InstructionArrayAssembly.h - One array of the program's records -*- C++ -*-===//
//
// The back end receives a program as one contiguous array of records: the
// kernel's records with the driver's prologue spliced in after the main
// entry label, or its fragment epilogue's first list there and a call of
// its second list at the end of main's body.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#include <cstdint>

namespace pxc {

struct DriverCode {
  const PolyvexInst *prologue = nullptr;      // vertex: spliced after main's label
  bool hasEpilogue = false;                   // fragment
  const PolyvexInst *epilogueFirst = nullptr; // spliced after main's label
  PolyvexInst *epilogueSecond = nullptr;      // called at the end; stays where it is
};

struct AssembledInstructions {
  PolyvexInst *records = nullptr; // malloc'd array, linked in order
  uint32_t count = 0;             // records of the array
  PolyvexInst *last = nullptr;    // the program's last record (maybe in the epilogue)
};

enum class AssemblyStatus { Done, NoMainLabel, OutOfMemory };

// Builds the array from the kernel's records at Kernel (contiguous, linked
// from the first). ReturnIndex is the kernel's index of the record after
// main's return (ComputeKernel::entryReturnIndex): the epilogue's second
// list is called before that return, and linked behind the array (its
// first record's previous link points back into it).
AssemblyStatus AssembleInstructionArray(const PolyvexInst *Kernel, uint32_t ReturnIndex,
                                        const DriverCode &Driver, AssembledInstructions &Out);

} // namespace pxc
