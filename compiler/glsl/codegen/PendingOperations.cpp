//===- PendingOperations.cpp - Operations whose bodies are not written -----===//
//
// The expression, storage and type translations and the end-of-main bodies
// are still to be written. Until then each of them fails the translation
// (one internal error, hasError) rather than produce a module that would be
// wrong, and returns what tells its caller that nothing was made.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "target/Pipeline/Pipelines.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Fails the translation once: while hasError is set, nothing more is counted.
static std::nullptr_t notYetTranslated(AST_Translator &T) {
  if (!T.hasError)
    T.failWithInternalError();
  return nullptr;
}

// Only symbol references are translated yet; every other node kind fails.
Value *AST_Translator::translateNode(ParseTreeNode *Node, uint32_t) {
  if (hasError)
    return nullptr;
  if (Node && Node->kind == PNK_Leaf)
    return translateSymbolReference(Node);
  return notYetTranslated(*this);
}

// The value of a node where it is its storage (an address is wanted, or
// there is no function to load in); loads are not translated yet.
Value *AST_Translator::translateRValue(ParseTreeNode *Node, bool WantAddress) {
  if (!Node) {
    failWithInternalError();
    return nullptr;
  }
  // An unknown symbol counts its internal error in the lookup.
  if (!SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0)) {
    hasError = 1;
    return nullptr;
  }
  Value *Result = translateNode(Node, WantAddress ? 2 : 1);
  if (!Result || WantAddress || !currentFunction)
    return Result;
  return notYetTranslated(*this);
}

Value *AST_Translator::translateSymbolReference(ParseTreeNode *Node) {
  Value *Storage = translateGlobalSymbol(Node->symbolId, false);
  const auto *Record =
      static_cast<const FullySpecifiedType *>(SymTabGetData(symbolTable, Node->symbolId));
  uint32_t Type = Record && Record->kind == SK_Variable ? Record->type.typeSpecifier : 0;
  if ((Type >= ty::Double && Type <= ty::DVec4) || (Type >= ty::DMat2x2 && Type <= ty::DMat4x4))
    moduleFlags->pipelineFlags |= PipelineFeature::EmulateDoubles;
  return Storage;
}

Value *AST_Translator::convertValue(Type *, Value *, uint32_t, uint32_t) {
  return notYetTranslated(*this);
}

Value *AST_Translator::reduceAll(Value *, uint32_t) { return notYetTranslated(*this); }

AllocaInst *AST_Translator::createEntryAlloca(Type *, bool, const Twine &, Value *) {
  return notYetTranslated(*this);
}

Value *AST_Translator::emitRecordedInstruction(Value *, ArrayRef<Value *>, const Twine &) {
  return notYetTranslated(*this);
}

Value *AST_Translator::declareVariable(uint32_t, FullySpecifiedType *, uint32_t, bool) {
  return notYetTranslated(*this);
}

Value *AST_Translator::readBuiltinThroughIntrinsic(uint32_t, Value *, FullySpecifiedType *) {
  return notYetTranslated(*this);
}

// The functions whose bodies the end of main supplies.
static const char *const SubgroupSupportFunctions[] = {
    "VEM::GetSubgroupSize",   "VEM::GetSubgroupInvocationID", "VEM::GetSubgroupEqMask",
    "VEM::GetSubgroupGeMask", "VEM::GetSubgroupGtMask",       "VEM::GetSubgroupLeMask",
    "VEM::GetSubgroupLtMask",
};

// Whether the end of main keeps G alive with a prologue anchor: desktop
// uniform blocks, subroutine uniforms with a location, and used arrays of
// two or more blocks.
static bool needsPrologueAnchor(const AST_Translator &T, const GlobalVariable &G) {
  StringRef Key = decodeLengthPrefixedName(G.getName());
  const TranslatedSymbol *Record = T.symbolInfo->findByName(Key.data(), Key.size());
  if (!Record || !Record->symbol || (Record->flags & (TSF_Internal | TSF_InternalContainer)))
    return false;
  const QualifiedType &Type = Record->symbol->type;
  bool Block = Type.typeSpecifier == GTS_Struct && (Type.blockFlags & 1);
  bool Desktop = !T.state || !T.state->owner || T.state->owner->languageProfile == 0;
  if (Desktop && Block && Type.storageQualifier == GSQ_Uniform)
    return true;
  if (Type.storageQualifier == GSQ_SubroutineUniform &&
      FindEntryByKey(LQ_Location, Type.layoutEntryCount, Type.layoutEntries, true))
    return true;
  return (Record->flags & TSF_Used) && Block &&
         (Type.storageQualifier == GSQ_Uniform || Type.storageQualifier == GSQ_Buffer) &&
         Record->arrayCount >= 2;
}

void AST_Translator::finishMainFunction() {
  if (!hasError) {
    emitStageBuiltins();
    // Some globals need prologue anchors and the sub-group support functions
    // their bodies: neither is written yet, so a module that has them fails.
    bool NeedsBodies = false;
    for (const GlobalVariable &G : module->globals())
      NeedsBodies |= needsPrologueAnchor(*this, G);
    for (const char *Name : SubgroupSupportFunctions)
      NeedsBodies |= module->getFunction(Name) != nullptr;
    if (NeedsBodies && !hasError)
      notYetTranslated(*this);
  }
  moduleFlags->mainFunction->addFnAttr(Attribute::NoInline);
}

} // namespace pxc
