//===- DefaultUniformWords.cpp - Default-block uniforms at the words read -===//
#include "api/glsl/DefaultUniformWords.h"

#include "api/glsl/ProgramResources.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "target/Utils/NameUtils.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"

#include <algorithm>
#include <string>

namespace pxc {

namespace {

// The constant words: banked registers of bank 0. Uniforms in other banks
// (uniform blocks at bindings 2 to 15, a bank each) are not the default
// block's words.
constexpr uint32_t kConstantWordKind = 2;
constexpr uint32_t kConstantWordBank = 0;

// The element globals of a split array ("name", "name.0001", ...) share
// their record's key; the writer lays element k a whole number of
// registers per element after element 0, read or not, so any element
// tells where the array starts and how it steps.
void splitArrayWords(const ProgramResourcePart &Part, const ComputeKernel &Kernel,
                     DefaultUniformWords &Words) {
  if (!Part.translated)
    return;
  for (uint32_t I = 0; I < Kernel.resourceCount && Kernel.resources; ++I) {
    const ResourceInfo &R = Kernel.resources[I];
    if (R.regKind != kConstantWordKind || R.bank != kConstantWordBank || !R.name)
      continue;
    const llvm::StringRef Name(R.name);
    const size_t Dot = Name.rfind('.');
    uint32_t Index = 0;
    if (Dot == llvm::StringRef::npos || Name.size() - Dot <= 4 ||
        !llvm::all_of(Name.drop_front(Dot + 1), llvm::isDigit) ||
        Name.drop_front(Dot + 1).getAsInteger(10, Index) || !Index)
      continue;
    const auto Record = Part.translated->variableRecords.find(decodeLengthPrefixedName(Name).str());
    if (Record == Part.translated->variableRecords.end())
      continue;
    const uint64_t Stride = (KernelResourceWords(R) + 3) / 4 * 4;
    const TranslatedSymbol *Key = Record->second.get();
    if (uint64_t(R.startSlot) < Stride * Index)
      continue;
    Words.read[Key] = {uint32_t(R.startSlot - Stride * Index), uint32_t(KernelResourceWords(R))};
  }
}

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
  splitArrayWords(Part, Kernel, Words);
  return Words;
}

} // namespace pxc
