//===- OCLBuildLog.cpp - The build log in the caller's record -------------===//
#include "api/ocl/OCLBuildLog.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace ocl {

bool OCLBuildLog::set(llvm::StringRef Text) {
  char *Copy = static_cast<char *>(std::malloc(Text.size() + 1));
  if (!Copy)
    return false;
  if (!Text.empty())
    std::memcpy(Copy, Text.data(), Text.size());
  Copy[Text.size()] = '\0';
  if (Stored && *Slot == Stored)
    std::free(Stored);
  *Slot = Copy;
  Stored = Copy;
  return true;
}

} // namespace ocl
} // namespace pxc
