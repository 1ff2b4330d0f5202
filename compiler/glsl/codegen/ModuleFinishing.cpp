//===- ModuleFinishing.cpp - The module once the tree is translated -------===//
//
// The last steps before the first pipeline: the module-level metadata that
// later passes and the writer read, the stage's finishing step and the
// removal of main's prologue marks (they only order main's entry block
// during translation).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ModuleMetadata.h"
#include "glsl/codegen/SymbolPrescan.h"

#include "glsl/frontend/support/CompilerState.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// A main whose entry block was never closed (a program without a tree)
// still returns, so that the pipelines see a well-formed module.
void closeMainFunction(AST_Translator &T) {
  Function *Main = T.moduleFlags->mainFunction;
  if (Main->empty())
    BasicBlock::Create(*T.context, "", Main);
  BasicBlock &Last = Main->back();
  if (Last.getTerminator())
    return;
  IRBuilderBase::InsertPointGuard Guard(T.builder);
  T.builder.SetInsertPoint(&Last);
  T.mainReturns.push_back(T.builder.CreateRetVoid());
}

// Main's prologue marks order its entry block during translation only.
void dropPrologueMarks(Function &Main) {
  LLVMContext &Ctx = Main.getContext();
  unsigned Prologue = Ctx.getMDKindID("prologue");
  unsigned Precedence = Ctx.getMDKindID("precedence");
  for (Instruction &I : Main.front()) {
    if (isa<AllocaInst>(I))
      continue;
    if (!I.getMetadata(Prologue))
      break;
    I.setMetadata(Prologue, nullptr);
    I.setMetadata(Precedence, nullptr);
  }
}

} // namespace

void AST_Translator::prescanSymbols(ParseTreeNode *Root) {
  scanSymbolsUntilStable(scannedSymbols, symbolTable, Root);
}

void AST_Translator::finishModule() {
  currentFunction = moduleFlags->mainFunction;
  closeMainFunction(*this);
  const GLSLCompilerData *Data = state ? state->owner : nullptr;
  if (Data && (moduleFlags->factFlags & SMF_SamplerIndexPropagation))
    writeTextureOffsetsMetadata(*module, Data->driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MIN],
                                Data->driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MAX]);
  if (state && state->localSizeDeclared[0] && state->localSizeDeclared[1] &&
      state->localSizeDeclared[2])
    writeWorkGroupSizeMetadata(*module, state->localSize);
  finishTranslation();
  writeShaderTypeMetadata(*module, moduleResult->shaderType);
  writeModRefMetadata(*module);
  if (Data)
    writeLanguageMetadata(*module, Data->languageProfile);
  dropPrologueMarks(*moduleFlags->mainFunction);
}

} // namespace pxc
