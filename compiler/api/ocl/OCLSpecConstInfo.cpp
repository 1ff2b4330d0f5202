//===- OCLSpecConstInfo.cpp - Specialisation constants of SPIR-V input ----===//
//
// The runtime asks which specialisation constants a SPIR-V module has, and
// how large each is, before it builds the module with values for them.
//
//===----------------------------------------------------------------------===//
#include "ocl_compiler.h"

#include "api/ocl/OCLCrashRecovery.h"
#include "api/ocl/OCLMemoryInputStream.h"
#include "api/ocl/SPIRVWordCheck.h"

#include "LLVMSPIRVLib/LLVMSPIRVLib.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {

int OCLGetSPIRVSpecConstInfo(const void *words, uint32_t size, OCLSpecConstInfo **entries,
                             uint32_t *count) {
  if (entries)
    *entries = nullptr;
  if (count)
    *count = 0;
  if (!entries || !count)
    return 0;
  // The reader is not hardened against malformed words.
  if (!pxc::ocl::checkSPIRVWords(words, size).Valid)
    return 0;
  pxc::ocl::OCLMemoryInputStream Stream(words, size);
  auto Owned = std::make_unique<std::vector<llvm::SpecConstInfoTy>>();
  std::vector<llvm::SpecConstInfoTy> &Listed = *Owned;
  bool Read = false;
  std::string Crash; // the query has no log: a module the reader fails on has none
  if (!pxc::ocl::runRecoverable([&] { Read = llvm::getSpecConstInfo(Stream, Listed); }, Crash)) {
    (void)Owned.release(); // may be half made: dropped, not destroyed
    return 0;
  }
  if (!Read || Listed.empty())
    return 0;
  auto *Array =
      static_cast<OCLSpecConstInfo *>(std::calloc(Listed.size(), sizeof(OCLSpecConstInfo)));
  if (!Array)
    return 0;
  for (size_t I = 0; I != Listed.size(); ++I)
    Array[I] = {Listed[I].first, Listed[I].second};
  *entries = Array;
  *count = uint32_t(Listed.size());
  return 0;
}

void OCLFreeSPIRVSpecConstInfo(OCLSpecConstInfo *entries) { std::free(entries); }

} // extern "C"
