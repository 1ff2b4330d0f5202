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

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Fails the translation once: while hasError is set, nothing more is counted.
static std::nullptr_t notYetTranslated(AST_Translator &T) {
  if (!T.hasError)
    T.failWithInternalError();
  return nullptr;
}

Value *AST_Translator::translateNode(ParseTreeNode *, uint32_t) { return notYetTranslated(*this); }

Value *AST_Translator::translateGlobalSymbol(uint32_t SymbolId, bool) {
  // The return value of a void function (every program has main's) has no
  // storage to make.
  const auto *Record =
      static_cast<const FullySpecifiedType *>(SymTabGetData(symbolTable, SymbolId));
  if (Record && Record->kind == SK_Variable && Record->type.typeSpecifier == GTS_Void &&
      !Record->type.arrayDimensionCount)
    return nullptr;
  return notYetTranslated(*this);
}

Value *AST_Translator::translateRValue(ParseTreeNode *, bool) { return notYetTranslated(*this); }

Type *AST_Translator::translateTypeRecord(const FullySpecifiedType &, int32_t, uint8_t *) {
  return notYetTranslated(*this);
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

Type *AST_Translator::declareContainerSymbol(const FullySpecifiedType &) {
  return notYetTranslated(*this);
}

Type *AST_Translator::getLocalSamplerImagePairType(uint32_t, uint32_t, bool) {
  return notYetTranslated(*this);
}

// The functions whose bodies the end of main supplies.
static const char *const SubgroupSupportFunctions[] = {
    "VEM::GetSubgroupSize",   "VEM::GetSubgroupInvocationID", "VEM::GetSubgroupEqMask",
    "VEM::GetSubgroupGeMask", "VEM::GetSubgroupGtMask",       "VEM::GetSubgroupLeMask",
    "VEM::GetSubgroupLtMask",
};

void AST_Translator::finishMainFunction() {
  if (!hasError) {
    emitStageBuiltins();
    // Globals may need prologue anchors and the sub-group support functions
    // their bodies: neither is written yet, so a module that has them fails.
    bool NeedsBodies = !module->global_empty();
    for (const char *Name : SubgroupSupportFunctions)
      NeedsBodies |= module->getFunction(Name) != nullptr;
    if (NeedsBodies && !hasError)
      notYetTranslated(*this);
  }
  moduleFlags->mainFunction->addFnAttr(Attribute::NoInline);
}

} // namespace pxc
