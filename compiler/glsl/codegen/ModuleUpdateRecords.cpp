//===- ModuleUpdateRecords.cpp - The translation seen by the module update ===//
#include "glsl/codegen/ModuleUpdateRecords.h"

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/SymbolTable.h"

using namespace llvm;

namespace pxc {

// Gives the module update access to the translation's results, flags and symbol records. Queries
// are passed on to the translation's own data, and a sampler's uniform offset is merged back into
// that sampler's record.
unsigned TranslatedModuleUpdateRecords::getShaderType() { return Result.shaderType; }

// Returned by reference, so a bit the caller sets lands in Flags itself.
uint32_t &TranslatedModuleUpdateRecords::factFlags() { return Flags.factFlags; }

GlobalVariable *TranslatedModuleUpdateRecords::findBuiltinGlobal(Module &M, unsigned BuiltinId) {
  return findResourceGlobal(M, Info, BuiltinId, nullptr);
}

void TranslatedModuleUpdateRecords::recordUniformSampleOffset(uint32_t SamplerIndex,
                                                              StringRef UniformKey) {
  // The uniform is found by its key text, the sampler further down by a key built from its index.
  // An unknown uniform, or one without a name, records nothing.
  TranslatedSymbol *Uniform = Info.findByName(UniformKey.data(), UniformKey.size());
  const char *Name = Uniform ? SymTabGetSymbolName(Info.symbolTable, Uniform->symbolId) : nullptr;
  if (!Name)
    return;
  TranslatedSymbol *Sampler = Info.find(makeSymbolKey(SamplerIndex, false, false));
  // The record keeps the name, which the symbol table owns, for later stages.
  mergeSymbolRecordKind(Sampler, PreSerializationModuleUpdatePass::UniformOffsetKind,
                        const_cast<char *>(Name), 0);
}

} // namespace pxc
