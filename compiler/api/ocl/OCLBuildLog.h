//===- OCLBuildLog.h - The build log in the caller's record -----*- C++ -*-===//
//
// The log of one OpenCL entry-point call: each write stores a new malloc'd
// string in the caller's log slot. A string this call stored before is freed
// when replaced; what the caller left in the slot is never freed (it may
// still hold it).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

namespace pxc {
namespace ocl {

class OCLBuildLog {
public:
  explicit OCLBuildLog(char **Slot) : Slot(Slot) {}
  OCLBuildLog(const OCLBuildLog &) = delete;
  OCLBuildLog &operator=(const OCLBuildLog &) = delete;

  // Whether this call has written nothing yet.
  bool empty() const { return !Stored; }
  // Replaces the log with Text. False, with the slot unchanged, when the
  // copy cannot be allocated.
  bool set(llvm::StringRef Text);

private:
  char **Slot;
  char *Stored = nullptr;
};

} // namespace ocl
} // namespace pxc
