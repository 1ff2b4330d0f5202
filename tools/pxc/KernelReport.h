//===- KernelReport.h - What pxc prints of a built program ------*- C++ -*-===//
#pragma once

#include "compute_program.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

namespace pxc {
namespace tool {

// The hardware code's size and record count; verbose, its records read
// back (their layout is in kld_polyvex.h) and listed as the writer's are,
// which shows that the back end received what the writer wrote.
std::string listHardwareCode(const PolyvexHwProgram &Hw, bool Verbose);

// The build log with clang's name of the program ("BuildGroup_0") replaced
// by the file's, every line ending in a newline.
std::string logWithFileName(llvm::StringRef Log, llvm::StringRef File);

// Finalises every kernel of the executable and writes, per kernel, its
// listing, the size of its hardware code, its input map and its compile
// log to Listing. Verbose lists the long tables whole and the hardware code
// read back record by record. A kernel that is not finalised is reported
// on Errors. Returns the first failing finalisation's status, or 0. A null
// Listing finalises and writes nothing but those reports, as a driver builds.
int finaliseAndReport(ComputeProgram &Program, bool Verbose, llvm::raw_ostream *Listing,
                      llvm::raw_ostream &Errors);

} // namespace tool
} // namespace pxc
