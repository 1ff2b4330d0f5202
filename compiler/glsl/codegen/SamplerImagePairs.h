//===- SamplerImagePairs.h - The container of sampler-image pairs ---------===//
//
// A call that passes a variable whose struct type holds samplers or images
// to a user function passes, as the companion argument, the address of the
// variable's element of one constant global, "_I9s00000000": a packed
// struct of the opaque-member containers of all such variables, in the
// order the code generator met them. The named metadata
// "glsl_sampler_container_symbol_info" lists their symbol ids in the same
// order.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>

namespace llvm {
class GlobalVariable;
class Module;
class Type;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;

// A variable's element of the container: slots count 0, 1, 2 ... in the
// order the variables were added.
struct HiddenArgumentSlot {
  uint32_t slot;
  llvm::Type *containerType;
};

// Keyed by symbol id.
using HiddenArgumentSlots = std::map<uint32_t, HiddenArgumentSlot>;

// The container's global name: "_I9" and the container key of symbol 0.
extern const char SamplerContainerName[];

// Builds the container global of Slots in M and registers it with Info.
// Null when Slots is empty, or when its slots are not exactly 0 to n - 1
// (the caller then counts an internal error).
llvm::GlobalVariable *buildSamplerImagePairContainer(llvm::Module &M, TranslatedSymbolInfo &Info,
                                                     const HiddenArgumentSlots &Slots);

} // namespace pxc
