//===- PendingOperations.cpp - Operations whose bodies are not written -----===//
//
// The end-of-main bodies are still to be written.
// Until then each of them fails the translation (one internal error,
// hasError) rather than produce a module that would be wrong, and returns
// what tells its caller that nothing was made.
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
