//===- BuiltinPresence.cpp - The written module's built-ins, per record ---===//
#include "glsl/codegen/BuiltinPresence.h"

#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"

using namespace llvm;

namespace pxc {

// Looks up built-in variables in the records of TranslatedSymbolInfo and hands out each record's
// own flags word, by reference or pointer, so that what a caller writes there lands in the record
// itself.
void TranslatedBuiltinPresence::forEachVariableRecord(
    function_ref<void(uint32_t &Flags, uint32_t BuiltinId)> Visit) {
  for (auto &[Key, Record] : Info.variableRecords)
    Visit(Record->flags, Record->symbol ? Record->symbol->builtinId : 0);
}

unsigned TranslatedBuiltinPresence::getSymbolIntrinsic(uint32_t BuiltinId) {
  // By number only: the "gl_" names are resolved when the records are made.
  StageIntrinsic Found = Info.findStageIntrinsic(BuiltinId, 0);
  return Found.found ? Found.intrinsicId : NoIntrinsic;
}

uint32_t *TranslatedBuiltinPresence::findFlagsBySymbolId(uint32_t BuiltinId) {
  TranslatedSymbol *Record = Info.findByBuiltinId(BuiltinId, nullptr);
  return Record ? &Record->flags : nullptr;
}

StringRef TranslatedBuiltinPresence::getIntrinsicName(LLVMContext &, unsigned IntrinsicId) {
  // The bound is tested before the cast to uint8_t, because a larger id would wrap round to
  // another row: 256 would become 0. An id out of range gets an empty name.
  const IntrinsicInfo *Row = IntrinsicId < vem::IntrinsicCount
                                 ? getIntrinsicInfo(static_cast<uint8_t>(IntrinsicId))
                                 : nullptr;
  return Row ? StringRef(Row->name) : StringRef();
}

} // namespace pxc
