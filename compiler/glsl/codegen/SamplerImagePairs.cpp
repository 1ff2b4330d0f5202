//===- SamplerImagePairs.cpp - The container of sampler-image pairs -------===//
#include "glsl/codegen/SamplerImagePairs.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

// Gathers the opaque-member container types of the hidden-argument slots into one packed struct
// global. The map is walked by symbol id, but the type and id arrays are filled by slot, so
// element n of the struct and operand n of the metadata tuple describe the same variable.
const char SamplerContainerName[] = "_I9s00000000";

// The address space of uniforms.
constexpr unsigned UniformAddressSpace = 10;

GlobalVariable *buildSamplerImagePairContainer(Module &M, TranslatedSymbolInfo &Info,
                                               const HiddenArgumentSlots &Slots) {
  size_t Count = Slots.size();
  if (Count == 0)
    return nullptr;
  LLVMContext &Ctx = M.getContext();
  SmallVector<Type *, 8> Types(Count, nullptr);
  SmallVector<Metadata *, 8> SymbolIds(Count, nullptr);
  for (const auto &[SymbolId, Entry] : Slots) {
    // Count entries that each take a free slot below Count must fill 0 to Count - 1 without a gap.
    // With two entries, slots 0 and 0 or 0 and 2 fail here, before the module is changed.
    if (Entry.slot >= Count || Types[Entry.slot] || !Entry.containerType)
      return nullptr;
    Types[Entry.slot] = Entry.containerType;
    SymbolIds[Entry.slot] = MDString::get(Ctx, std::to_string(SymbolId));
  }
  StructType *Container = StructType::create(Ctx, Types, "samplerImagePair_container",
                                             /*isPacked=*/true);
  // Constructing the global with M inserts it there, so the module owns it; the null initialiser
  // leaves it a declaration.
  auto *Global = new GlobalVariable(M, Container, /*isConstant=*/true, GlobalValue::ExternalLinkage,
                                    nullptr, SamplerContainerName, nullptr,
                                    GlobalValue::NotThreadLocal, UniformAddressSpace);
  Info.addInternalSymbol(SamplerContainerName, M);
  M.getOrInsertNamedMetadata("glsl_sampler_container_symbol_info")
      ->addOperand(MDTuple::get(Ctx, SymbolIds));
  return Global;
}

} // namespace pxc
