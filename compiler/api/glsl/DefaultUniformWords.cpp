//===- DefaultUniformWords.cpp - Default-block uniforms at the words read -===//
#include "api/glsl/DefaultUniformWords.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include <algorithm>

namespace pxc {

namespace {

// The constant words: banked registers of bank 0. Uniforms in other banks
// (uniform blocks at bindings 2 to 15, a bank each) are not the default
// block's words.
constexpr uint32_t kConstantWordKind = 2;
constexpr uint32_t kConstantWordBank = 0;

} // namespace

DefaultUniformWords WordsOfDefaultUniforms(const ProgramResourcePart &Part,
                                           const ComputeKernel &Kernel) {
  DefaultUniformWords Words;
  Words.read = WordsOfKernelVariables(Part, Kernel, kConstantWordKind, kConstantWordBank);
  uint64_t End = 0;
  for (uint32_t I = 0; I < Kernel.resourceCount && Kernel.resources; ++I) {
    const ResourceInfo &R = Kernel.resources[I];
    if (R.regKind == kConstantWordKind && R.bank == kConstantWordBank)
      End = std::max(End, R.startSlot + KernelResourceWords(R));
  }
  Words.end = uint32_t(std::min<uint64_t>(End, UINT32_MAX));
  return Words;
}

} // namespace pxc
