//===- OCLSPIRVBuildFuzzTarget.cpp - One input into the SPIR-V road -------===//
//
// See OCLSPIRVBuildFuzzTarget.h.
//
//===----------------------------------------------------------------------===//
#include "OCLSPIRVBuildFuzzTarget.h"

#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"

#include <string>
#include <vector>

namespace pxc {
namespace spvbuildfuzz {

namespace {

// Runs one block of bytes through the SPIR-V build, finalises the kernels if it succeeded,
// releases the program and then queries the specialization constants of the same bytes. The first
// check that fails becomes the returned text, and the query is skipped in that case.
bool isDocumentedBuildStatus(int Status) {
  return Status == OCL_STATUS_SUCCESS || Status == OCL_STATUS_KERNEL_GENERATION_FAILED ||
         Status == OCL_STATUS_COMPILE_FAILED || Status == OCL_STATUS_INVALID_OPTIONS ||
         Status == OCL_STATUS_INVALID_INPUT;
}

// Expects status 0 for whatever bytes the build was given, refused modules included.
std::string checkSpecConstQuery(const void *Words, uint32_t Size) {
  OCLSpecConstInfo *Entries = nullptr;
  uint32_t Count = 0;
  int Status = OCLGetSPIRVSpecConstInfo(Words, Size, &Entries, &Count);
  std::string Problem;
  if (Status != 0)
    Problem = "OCLGetSPIRVSpecConstInfo returned " + std::to_string(Status);
  else if (Count == 0 && Entries != nullptr)
    Problem = "OCLGetSPIRVSpecConstInfo gave entries with a count of 0";
  OCLFreeSPIRVSpecConstInfo(Entries);
  return Problem;
}

} // namespace

std::string buildOneInput(const uint8_t *Data, size_t Size, int *StatusOut) {
  // The entries read whole words from the caller's block: give them an
  // aligned copy, as a driver would.
  std::vector<uint32_t> Words((Size + 3) / 4, 0);
  if (Size)
    __builtin_memcpy(Words.data(), Data, Size);
  // The real size is passed on, not the padded one. Five bytes fill two words, the last three
  // bytes zero, yet the entry is told 5 and can refuse a partial word.
  const uint32_t ByteSize = uint32_t(Size);

  ComputeProgram Program = {};
  OCLBuildRequest Request = {};
  Request.source = Words.data();
  Request.sourceSize = ByteSize;
  Request.flags0 = OCL_FLAGS0_SPIRV;
  Request.options = "";
  Request.deviceFlags = 0x80;
  Request.program = &Program;
  const int Status = OCLBuildProgram(&Request);
  if (StatusOut)
    *StatusOut = Status;

  std::string Problem;
  if (!isDocumentedBuildStatus(Status))
    Problem = "OCLBuildProgram returned " + std::to_string(Status);
  else if (Status != OCL_STATUS_SUCCESS && (!Program.log || !*Program.log))
    Problem = "OCLBuildProgram failed with status " + std::to_string(Status) + " and no log";
  if (Problem.empty() && Status == OCL_STATUS_SUCCESS) {
    for (uint32_t K = 0; K != Program.kernelCount; ++K) {
      int Finalised = OCLFinaliseKernel(&Program, K);
      // Failing to generate a kernel is an allowed outcome and the loop goes on; other non-zero
      // results stop it.
      if (Finalised != 0 && Finalised != OCL_STATUS_KERNEL_GENERATION_FAILED) {
        Problem = "OCLFinaliseKernel returned " + std::to_string(Finalised);
        break;
      }
    }
  }
  // Release follows finalising, which needs the program, and precedes both returns.
  pxc::ocl::releaseOpenCLProgram(Program);
  if (!Problem.empty())
    return Problem;
  return checkSpecConstQuery(Words.data(), ByteSize);
}

} // namespace spvbuildfuzz
} // namespace pxc
