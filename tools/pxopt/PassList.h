//===- PassList.h - What pxopt -passes= accepts -----------------*- C++ -*-===//
#pragma once

#include "llvm/Support/raw_ostream.h"

namespace pxc {
namespace tool {

// One line per name of the program's own that a -passes= list takes: every
// pass and printer of the pass table with its unit and the pipelines that
// add it, the whole pipelines, and the names pxopt adds.
void printPassNames(llvm::raw_ostream &OS);

} // namespace tool
} // namespace pxc
