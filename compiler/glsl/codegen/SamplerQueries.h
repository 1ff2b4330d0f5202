//===- SamplerQueries.h - The sampler id of a run-time sampler index ------===//
//
// "VEM::GetSamplerIDFromIndex" maps the index a sampler has at run time
// back to the program's symbol id of that sampler. Its default body (the
// context set-up's sampler-query step of stages that have no own one)
// compares the index with each used sampler's and image's index.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include <cstdint>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;

// The pass requests the default body asks for: the exit unification, the
// constant-expression break and dead-function removal.
constexpr uint32_t SamplerQueryPassRequests = 0x29;

// Gives "VEM::GetSamplerIDFromIndex" its body when the module declares it:
// for an index, the symbol id of the last used sampler or image (in global
// order) with that index, undefined when none has it. PassRequests gets
// SamplerQueryPassRequests then. False when a declaration it needs cannot
// be made (the caller counts the internal error).
bool defineSamplerQueries(llvm::Module &M, const TranslatedSymbolInfo &Info, GLSLIRBuilder &Builder,
                          uint32_t &PassRequests);

} // namespace pxc
