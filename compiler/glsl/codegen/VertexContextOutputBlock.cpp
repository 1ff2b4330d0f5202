//===- VertexContextOutputBlock.cpp - One block for the per-vertex outputs -===//
//
// When the stage writes its outputs to memory, the built-in outputs of the
// gl_PerVertex block (gl_Position, gl_PointSize, ...) become members of one
// block variable instead of globals of their own, so that the writer lays
// them out together. The members' keys then name the block's member
// records; the records they named before stay alive, since resource links
// and other records may still point at them.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeTranslator.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t PerVertexBlockBuiltin = 114;
constexpr uint32_t GatheredBlockFlags = TSF_Used | TSF_FixedInputRegister;

// The LLVM element a member record stands for: the last number of its key
// (v0000002a.3 is element 3). NoStructElement when the key has none.
uint32_t memberElementOfKey(const std::string &Key) {
  size_t Dot = Key.rfind('.');
  if (Dot == std::string::npos || Dot + 1 == Key.size())
    return NoStructElement;
  char *End = nullptr;
  unsigned long Element = std::strtoul(Key.c_str() + Dot + 1, &End, 10);
  return End && *End == '\0' ? uint32_t(Element) : NoStructElement;
}

// The variable key that owns Record, or an empty string.
std::string keyOfRecord(const TranslatedSymbolInfo &Info, const TranslatedSymbol *Record) {
  for (const auto &Entry : Info.variableRecords)
    if (Entry.second.get() == Record)
      return Entry.first;
  return std::string();
}

} // namespace

// The new block's symbol: gl_Position's block as one vertex output; its id,
// or 0 when the symbol table refuses it.
static SymbolId declarePerVertexBlock(GLSLCompilerState *State, SymbolTable *Table,
                                      const FullySpecifiedType &Position,
                                      const StructDefinition &Block, SymbolId BlockId) {
  char Name[32];
  std::snprintf(Name, sizeof(Name), "%x_data", BlockId);
  FullySpecifiedType Copy = Position;
  Copy.type = Block.blockQualifiers;
  Copy.type.typeSpecifier = GTS_Struct;
  Copy.type.structId = BlockId;
  Copy.type.storageQualifier = VaryingOutStorage;
  Copy.type.blockMember = BlockId;
  Copy.type.arrayDimensionCount = 0;
  Copy.type.arraySizes = nullptr;
  Copy.arraySize = -1;
  Copy.builtinId = PerVertexBlockBuiltin;
  Copy.usageFlags = 1;
  Copy.constantSize = 0;
  Copy.constantValue = nullptr;
  Copy.codegen = CodeGeneratorWords{};
  SymbolId Id = 0;
  if (!ASTAddVariableSymbol(State, Table, Name, &Copy, &Id))
    return 0;
  return Id;
}

void VertexContextUpdate::gatherPerVertexOutputs(Module &M) {
  if (!state->stageOutputsToMemory)
    return;
  FullySpecifiedType *Position = nullptr;
  GlobalVariable *PositionGlobal = findResourceGlobal(M, *symbolInfo, PositionBuiltinId, &Position);
  if (!PositionGlobal || PositionGlobal->use_empty() || !Position || !Position->type.blockMember)
    return;
  SymbolId BlockId = Position->type.blockMember;
  SymbolTable *Table = moduleResult->symbolTable;
  auto *Block = static_cast<StructDefinition *>(
      SymTabGetCheckedData(state, Table, BlockId, true, SK_StructDefinition));
  SymbolId Id = Block ? declarePerVertexBlock(state, Table, *Position, *Block, BlockId) : 0;
  auto *Own = Id ? static_cast<FullySpecifiedType *>(SymTabGetData(Table, Id)) : nullptr;
  if (!Own) {
    failWithInternalError();
    return;
  }
  Own->symbolId = Id;

  TypeTranslator Translator(state, M, Table, typeSizeInfo.get());
  Type *T = translateTypeRecord(Translator, *Own, 0, nullptr);
  auto *ST = dyn_cast_or_null<StructType>(T);
  if (!ST) {
    failWithInternalError();
    return;
  }
  unsigned Space = PositionGlobal->getAddressSpace();
  auto *G = new GlobalVariable(M, ST, false, GlobalValue::ExternalLinkage, nullptr,
                               SymTabGetSymbolName(Table, Id), nullptr, GlobalValue::NotThreadLocal,
                               Space);
  noteModuleChanged();
  uint32_t Cursor = 0;
  std::string Key = makeSymbolKey(Id, false, false);
  TranslatedSymbol *BlockRecord =
      createResourceEntries(*symbolInfo, M, Translator, ST, Id, Key, Own, VaryingOutStorage,
                            nullptr, 0, 0, 0, 0, Cursor, 0);
  if (!BlockRecord) {
    failWithInternalError();
    return;
  }

  // The member map changes as keys are rebound: walk a copy.
  std::vector<TranslatedSymbol *> Members;
  for (const auto &Entry : BlockRecord->memberRecords)
    Members.push_back(Entry.second);
  bool Gathered = false;
  Type *I32 = Type::getInt32Ty(M.getContext());
  for (TranslatedSymbol *Member : Members) {
    FullySpecifiedType *MemberSymbol = Member ? Member->symbol : nullptr;
    if (!MemberSymbol || !MemberSymbol->builtinId)
      continue;
    GlobalVariable *Old = findResourceGlobal(M, *symbolInfo, MemberSymbol->builtinId, nullptr);
    if (!Old)
      continue;
    // The element the member's record was made for: the same as its position
    // unless the block's type holds padding.
    uint32_t Element = memberElementOfKey(keyOfRecord(*symbolInfo, Member));
    if (Element == NoStructElement || Element >= ST->getNumElements()) {
      failWithInternalError();
      return;
    }
    Constant *Indices[] = {ConstantInt::get(I32, 0), ConstantInt::get(I32, Element)};
    Constant *P = ConstantExpr::getInBoundsGetElementPtr(ST, G, Indices);
    std::string OwnKey = decodeLengthPrefixedName(Old->getName()).str();
    Old->replaceAllUsesWith(ConstantExpr::getPointerCast(P, Old->getType()));
    Old->eraseFromParent();
    symbolInfo->rebindVariableRecord(OwnKey, Member);
    Gathered = true;
  }
  if (Gathered)
    BlockRecord->flags |= GatheredBlockFlags;
}

} // namespace pxc
