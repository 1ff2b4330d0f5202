//===- MainFunctionEnd.cpp - Prologue anchors and the end of main ---------===//
//
// A prologue anchor keeps a global or a built-in input alive, in a fixed
// order, until the context set-up has looked at it: a call of
// "VEM::AnchorPtr" in main's entry block behind the allocas and the code
// already marked "prologue", itself marked so that later prologue code
// goes behind it.
//
// Once main's body is translated, the stage adds its built-in code, the
// globals the back end must see are anchored and the sub-group support
// functions get their bodies.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/SubgroupBodies.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The translated record of a program global that is not a compiler-made
// one, or null.
const TranslatedSymbol *programRecord(const AST_Translator &T, const GlobalVariable &G) {
  StringRef Key = decodeLengthPrefixedName(G.getName());
  const TranslatedSymbol *Record = T.symbolInfo->findByName(Key.data(), Key.size());
  if (!Record || !Record->symbol || (Record->flags & (TSF_Internal | TSF_InternalContainer)))
    return nullptr;
  return Record;
}

bool isInterfaceBlock(const QualifiedType &Type) {
  return Type.typeSpecifier == GTS_Struct && (Type.blockFlags & 1);
}

// Desktop uniform blocks stay visible to the back end as a whole.
bool isAnchoredUniformBlock(const TranslatedSymbol &Record) {
  const QualifiedType &Type = Record.symbol->type;
  return isInterfaceBlock(Type) && Type.storageQualifier == GSQ_Uniform;
}

// Subroutine uniforms with a location, and used arrays of two or more
// uniform or buffer blocks.
bool isAnchoredGlobal(const TranslatedSymbol &Record) {
  const QualifiedType &Type = Record.symbol->type;
  if (Type.storageQualifier == GSQ_SubroutineUniform &&
      FindEntryByKey(LQ_Location, Type.layoutEntryCount, Type.layoutEntries, true))
    return true;
  // A block array's own record is marked used only once the program is
  // written; until then the front end's use marks tell.
  bool Used = (Record.flags & TSF_Used) || (Record.symbol->usageFlags & (UF_Assigned | UF_Read));
  return Used && isInterfaceBlock(Type) &&
         (Type.storageQualifier == GSQ_Uniform || Type.storageQualifier == GSQ_Buffer) &&
         Record.arrayCount >= 2;
}

} // namespace

CallInst *AST_Translator::emitPrologueAnchor(ArrayRef<Type *> ArgumentTypes, ArrayRef<Value *> Args,
                                             bool InPrologue, bool AnchorValue) {
  if (!InPrologue)
    return emitAnchorCall(*module, builder, ArgumentTypes, Args, AnchorValue);
  // The prologue keeps pointers only.
  PrologueInsertPoint Place(*this, false, AllPrologue);
  CallInst *Anchor = emitAnchorCall(*module, builder, ArgumentTypes, Args, false);
  if (Anchor)
    markPrologue(Anchor, 0);
  return Anchor;
}

CallInst *AST_Translator::anchorInPrologue(ArrayRef<Value *> Variables) {
  SmallVector<Type *, 4> Types;
  for (Value *V : Variables)
    Types.push_back(V->getType());
  CallInst *Anchor = emitPrologueAnchor(Types, Variables, true, false);
  if (!Anchor && !hasError)
    failWithInternalError();
  return Anchor;
}

void AST_Translator::anchorSelectedGlobals() {
  bool Desktop = !state || !state->owner || state->owner->languageProfile == 0;
  SmallVector<GlobalVariable *, 8> Anchored;
  if (Desktop)
    for (GlobalVariable &G : module->globals())
      if (const TranslatedSymbol *Record = programRecord(*this, G))
        if (isAnchoredUniformBlock(*Record))
          Anchored.push_back(&G);
  for (GlobalVariable &G : module->globals())
    if (const TranslatedSymbol *Record = programRecord(*this, G))
      if (isAnchoredGlobal(*Record))
        Anchored.push_back(&G);
  for (GlobalVariable *G : Anchored)
    if (!anchorInPrologue({G}))
      return;
}

void AST_Translator::defineSubgroupFunctions() {
  const GLSLCompilerData *Data = state ? state->owner : nullptr;
  uint32_t W = Data ? uint32_t(Data->builtInLimits[GLSL_LIMIT_SUBGROUP_SIZE]) : 0;
  uint32_t Mode = Data ? Data->driverWords[GLSL_DRIVER_SUBGROUP_INVOCATION_MODE] : 0;

  Function *Size = module->getFunction("VEM::GetSubgroupSize");
  Function *InvocationId = module->getFunction("VEM::GetSubgroupInvocationID");
  SmallVector<std::pair<Function *, const SubgroupMaskRow *>, 5> Masks;
  for (const SubgroupMaskRow &Row : subgroupMaskRows())
    if (findBuiltinValue(Row.builtinId))
      if (Function *F = module->getFunction(Row.function))
        Masks.push_back({F, &Row});
  if (!Size && !InvocationId && Masks.empty())
    return;
  // A mask holds one bit per lane in four 32-bit words, and no sub-group
  // is empty: any other size cannot be described.
  if (!isSupportedSubgroupSize(W)) {
    failWithInternalError();
    return;
  }
  bool Defined = true;
  if (Size)
    Defined &= defineSubgroupSizeBody(*Size, W);
  if (InvocationId)
    Defined &= defineSubgroupInvocationIdBody(*InvocationId, W, Mode);
  for (auto &[F, Row] : Masks)
    Defined &= defineSubgroupMaskBody(*F, *Row, W, Mode);
  if (!Defined)
    failWithInternalError();
}

void AST_Translator::finishMainFunction() {
  if (!hasError)
    emitStageBuiltins();
  if (!hasError)
    anchorSelectedGlobals();
  if (!hasError)
    defineSubgroupFunctions();
  moduleFlags->mainFunction->addFnAttr(Attribute::NoInline);
}

} // namespace pxc
