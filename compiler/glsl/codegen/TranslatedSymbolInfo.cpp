//===- TranslatedSymbolInfo.cpp - The translated symbols of one program ---===//
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/codegen/SymbolKeys.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

// Keeps the translated symbols' records in two string-keyed maps that own them, while the pointers
// handed out are borrowed. find and addRecord choose the map by the key's first letter, so what
// one adds the other sees. addVariableRecord and addInternalSymbol go straight to one map, so find
// sees their records only if the key's first letter selects that same map. The free functions at
// the end work on the records themselves or on the front-end symbol and module global behind them.
TranslatedSymbolInfo::TranslatedSymbolInfo(GLSLCompilerState *State, SymbolTable *Table,
                                           GLSLProgramInfo *ProgramInfo, uint32_t ShaderType,
                                           const StageBuiltinIntrinsics *StageBuiltins)
    : state(State), symbolTable(Table), programInfo(ProgramInfo), shaderType(ShaderType),
      stageBuiltins(StageBuiltins) {}

// Records point at each other with plain pointers that their destruction never follows, so the
// order of clearing is free. The unbound records go after this body, with the member that owns
// them.
TranslatedSymbolInfo::~TranslatedSymbolInfo() {
  variableRecords.clear();
  otherRecords.clear();
}

// An empty key counts as a non-variable key.
static bool namesVariableRecord(const std::string &Key) {
  return !Key.empty() && (Key[0] == 'v' || Key[0] == 'b');
}

TranslatedSymbol *TranslatedSymbolInfo::find(const std::string &Key) const {
  const RecordMap &Records = namesVariableRecord(Key) ? variableRecords : otherRecords;
  auto It = Records.find(Key);
  return It == Records.end() ? nullptr : It->second.get();
}

TranslatedSymbol *TranslatedSymbolInfo::findByName(const char *Text, size_t Length) const {
  return find(Text ? std::string(Text, Length) : std::string());
}

TranslatedSymbol *TranslatedSymbolInfo::findByBuiltinId(uint32_t BuiltinId,
                                                        FullySpecifiedType **SymbolOut) const {
  // The scan is linear and in string order, so "v10" comes before "v9". Records without a symbol
  // are passed over even for number 0, and SymbolOut is left untouched on a miss.
  for (const auto &[Key, Record] : variableRecords) {
    if (!Record->symbol || Record->symbol->builtinId != BuiltinId)
      continue;
    if (SymbolOut)
      *SymbolOut = Record->symbol;
    return Record.get();
  }
  return nullptr;
}

// BuiltinId is also an output: a number found by name stays in it even when the stage's table has
// no entry for it.
StageIntrinsic TranslatedSymbolInfo::findStageIntrinsic(uint32_t &BuiltinId,
                                                        uint32_t SymbolId) const {
  if (SymbolId != 0 && BuiltinId == 0 && symbolTable) {
    StringRef Name = SymTabGetSymbolName(symbolTable, SymbolId);
    if (Name.startswith("gl_"))
      if (std::optional<uint32_t> Id = lookupBuiltinVariableId(Name))
        BuiltinId = *Id;
  }
  if (stageBuiltins) {
    auto It = stageBuiltins->find(BuiltinId);
    if (It != stageBuiltins->end())
      return {true, It->second.intrinsicId, It->second.privateCopy != 0};
  }
  return {false, NoBuiltinIntrinsic, false};
}

TranslatedSymbol *TranslatedSymbolInfo::addVariableRecord(const std::string &Key) {
  std::unique_ptr<TranslatedSymbol> &Record = variableRecords[Key];
  if (!Record)
    Record = std::make_unique<TranslatedSymbol>();
  return Record.get();
}

TranslatedSymbol *TranslatedSymbolInfo::addRecord(const std::string &Key) {
  std::unique_ptr<TranslatedSymbol> &Record =
      (namesVariableRecord(Key) ? variableRecords : otherRecords)[Key];
  if (!Record)
    Record = std::make_unique<TranslatedSymbol>();
  return Record.get();
}

// Each record has one owning key, so moving its owner removes the other
// key that held it.
void TranslatedSymbolInfo::rebindVariableRecord(const std::string &Key, TranslatedSymbol *Record) {
  auto Owner = std::find_if(variableRecords.begin(), variableRecords.end(),
                            [&](const auto &Entry) { return Entry.second.get() == Record; });
  if (!Record || Owner == variableRecords.end() || Owner->first == Key)
    return;
  // Ownership must leave the map entry before the erase, which would otherwise destroy the record.
  // With A under "v5" and B under "v7", binding "v7" to A removes "v5" and moves B to
  // unboundRecords. B cannot be bound again afterwards, since the owner search covers only
  // variableRecords.
  std::unique_ptr<TranslatedSymbol> Owned = std::move(Owner->second);
  variableRecords.erase(Owner);
  std::unique_ptr<TranslatedSymbol> &Slot = variableRecords[Key];
  if (Slot)
    unboundRecords.push_back(std::move(Slot));
  Slot = std::move(Owned);
}

TranslatedSymbol *TranslatedSymbolInfo::addInternalSymbol(StringRef Name, Module &M) {
  std::unique_ptr<TranslatedSymbol> &Record = otherRecords[Name.str()];
  if (!Record)
    Record = std::make_unique<TranslatedSymbol>();
  Record->flags |= TSF_Internal;
  if (Name.startswith("s"))
    Record->flags |= TSF_InternalContainer;
  LLVMContext &Ctx = M.getContext();
  Metadata *Operands[] = {MDString::get(Ctx, "0"), MDString::get(Ctx, "0"), nullptr};
  M.getOrInsertNamedMetadata(Name)->addOperand(MDTuple::get(Ctx, Operands));
  return Record.get();
}

void mergeSymbolRecordKind(TranslatedSymbol *Record, uint32_t Kind, void *Data, uint32_t Value) {
  if (!Record || !Record->symbol)
    return;
  CodeGeneratorWords &Words = Record->symbol->codegen;
  // Kinds 5, 5, 7 in turn give 5, 5, 1, and a further 7 leaves 1. Data and value are overwritten
  // each time, so they belong to the last caller even when the kind is 1.
  Words.kind = (Words.kind == 0 || Words.kind == Kind) ? Kind : 1;
  Words.data = Data;
  Words.value = Value;
}

TranslatedSymbol *memberRecordOf(const TranslatedSymbol *Record, uint16_t Index) {
  if (!Record)
    return nullptr;
  // An array whose only record is element 0, itself with members, is searched through that
  // element. This steps down one level only; otherwise the record's own members are searched.
  if (Record->arrayCount && Record->memberRecords.size() == 1) {
    auto Element = Record->memberRecords.begin();
    if (Element->first == 0 && Element->second && !Element->second->memberRecords.empty())
      Record = Element->second;
  }
  for (const auto &[Place, Member] : Record->memberRecords)
    if (Member && Member->memberIndex == Index)
      return Member;
  return nullptr;
}

GlobalVariable *findResourceGlobal(Module &M, const TranslatedSymbolInfo &Info, uint32_t BuiltinId,
                                   FullySpecifiedType **SymbolOut) {
  TranslatedSymbol *Record = Info.findByBuiltinId(BuiltinId, SymbolOut);
  if (!Record)
    return nullptr;
  // SymbolOut may already be set when this gives null, because the record can exist without a
  // global in the module.
  return M.getGlobalVariable(internalVariableName(Record->symbolId), /*AllowInternal=*/true);
}

void *SymTabGetDataNoCheck(GLSLCompilerState *State, SymbolTable *Table, uint32_t SymbolId) {
  return SymTabGetCheckedData(State, Table, SymbolId, false, 0);
}

} // namespace pxc
