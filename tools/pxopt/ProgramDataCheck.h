//===- ProgramDataCheck.h - Program-scope data against the layout -*- C++ -*-===//
//
// An independent check of the OpenCL program-scope data a writer run left
// in a ComputeProgram, computed from the module's DataLayout alone: every
// table entry names a global of the module, with its alignment (explicit,
// else the type's ABI alignment), size ((bits + 7) / 8) and an aligned
// offset; no two globals overlap; the block holds every initializer at the
// StructLayout offsets and allocation strides of its type with all other
// bytes zero; and each pointer is a slot holding its target's table offset
// plus the constant offset LLVM accumulates for it, listed among the
// relocations exactly when its target is in the table.
//
// For tests and pxopt (-check-program-data); not part of the compiler.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

struct ComputeProgram;

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

// One line per problem; empty when the data is as the layout says.
// Pointers32: pointer slots are 4 bytes, else 8.
std::vector<std::string> checkProgramData(const llvm::Module &M, const ComputeProgram &P,
                                          bool Pointers32);

} // namespace pxc
