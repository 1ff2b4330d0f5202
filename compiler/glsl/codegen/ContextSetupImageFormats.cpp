//===- ContextSetupImageFormats.cpp - Bodies of the image-format queries --===//
//
// An image operation that needs the image's format calls a
// "VEM::GetImageFormat" function. Its body returns the pack format the
// image value carries, unless the request overrides the format of that
// image uniform: the later of two entries for one image wins.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/ContextSetup.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/ImageFormats.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr const char *ImageFormatPrefix = "VEM::GetImageFormat";

// Adds the overrides to Result; false when an entry names no symbol of the
// program (reported), which ends the whole step.
bool selectOverrides(ContextUpdate &Update, Module &M, GLSLIRBuilder &Builder, Function &F,
                     Value *&Result) {
  const GLSLCompilerState *State = Update.state;
  // The image's id comes from the index the pair carries (element 2).
  Type *Arg = F.getArg(0)->getType();
  if (ExtractValueInst::getIndexedType(Arg, {2u}) != Builder.getInt32Ty()) {
    reportContextSetupError(M, Update.state);
    return false;
  }
  Value *Id = emitGetSamplerID(Update, M, Builder, F.getArg(0));
  if (!Id)
    return false;
  for (uint32_t I = 0; I < State->imageFormatOverrideCount; ++I) {
    const ImageFormatOverride &Entry = State->imageFormatOverrides[I];
    SymbolId Symbol = 0;
    if (!Entry.name || !SymTabFindByName(Update.symbolTable, Entry.name, &Symbol, false) ||
        !Symbol) {
      reportContextSetupError(M, Update.state);
      return false;
    }
    uint32_t Pack = 0;
    // A format id that names no image format would give the back end a
    // meaningless pair: the entry is reported and left out.
    if (!getImagePackFormat(Entry.formatId, Pack)) {
      reportContextSetupError(M, Update.state);
      continue;
    }
    Value *Same = Builder.CreateICmpEQ(Id, Builder.getInt32(Symbol));
    Result = Builder.CreateSelect(Same, Builder.getInt32(Pack), Result);
  }
  return true;
}

} // namespace

// Where the image value holds its format word: element 1 of element 0 of
// a sampler-image pair, or element 1 of the image side alone (what the
// code generator passes). Empty when the argument has neither shape.
SmallVector<unsigned, 2> formatWordPath(Function &F) {
  if (F.arg_size() != 1 || !F.getReturnType()->isIntegerTy(32))
    return {};
  Type *Arg = F.getArg(0)->getType();
  static const unsigned InPair[] = {0, 1};
  static const unsigned InImage[] = {1};
  for (ArrayRef<unsigned> Path : {ArrayRef<unsigned>(InPair), ArrayRef<unsigned>(InImage)})
    if (ExtractValueInst::getIndexedType(Arg, Path) == F.getReturnType())
      return SmallVector<unsigned, 2>(Path.begin(), Path.end());
  return {};
}

void defineImageFormatQueries(ContextUpdate &Update, Module &M) {
  SmallVector<Function *, 4> Queries;
  for (Function &F : M)
    if (F.getName().startswith(ImageFormatPrefix) && F.isDeclaration())
      Queries.push_back(&F);
  if (Queries.empty())
    return;
  GLSLIRBuilder &Builder = Update.getBuilder(M.getContext());
  for (Function *F : Queries) {
    SmallVector<unsigned, 2> Path = formatWordPath(*F);
    if (Path.empty()) {
      Update.failWithInternalError();
      return;
    }
    Builder.SetInsertPoint(BasicBlock::Create(M.getContext(), "body", F));
    Value *Result = Builder.CreateExtractValue(F->getArg(0), Path);
    bool Complete = Update.state->imageFormatOverrideCount == 0 ||
                    !Update.state->imageFormatOverrides ||
                    selectOverrides(Update, M, Builder, *F, Result);
    // Even a failed step leaves a whole function behind.
    Builder.CreateRet(Result);
    if (!Complete)
      return;
  }
  *Update.passRequests |= GeneratedBodyRequests;
}

} // namespace pxc
