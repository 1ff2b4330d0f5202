//===- TextureFilterEmulation.cpp - Filtering the hardware cannot do ------===//
//
// The caller names the samplers whose filtering the hardware cannot do, or
// asks for all of them. Each sample call then gets a twin that calls the
// sampled function's ".FilterEmu." variant, which the writer emits as the
// emulated sampling; for named samplers both samples are computed and
// "VEM::HasFilterEmulation" picks one at run time.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/ContextSetup.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "passes/feature/SampleCalls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr const char *HasFilterEmulationName = "VEM::HasFilterEmulation";

// The symbol id of a name of the request; 0 (after reporting it) when the
// program has no such symbol.
uint32_t requestSymbolId(ContextUpdate &Update, Module &M, const char *Name) {
  SymbolId Id = 0;
  if (!Name || !SymTabFindByName(Update.symbolTable, Name, &Id, false) || !Id) {
    reportContextSetupError(M, Update.state);
    return 0;
  }
  return Id;
}

// The body of "VEM::HasFilterEmulation": whether the sampler id is one of
// the named samplers'.
void defineHasFilterEmulation(ContextUpdate &Update, Module &M, Function &F) {
  *Update.passRequests |= GeneratedBodyRequests;
  GLSLIRBuilder &Builder = Update.getBuilder(M.getContext());
  Builder.SetInsertPoint(BasicBlock::Create(M.getContext(), "body", &F));
  Value *Result = nullptr;
  const GLSLCompilerState *State = Update.state;
  for (uint32_t I = 0; I < State->filterEmulationSamplerCount; ++I) {
    uint32_t Id = requestSymbolId(Update, M, State->filterEmulationSamplers[I]);
    if (!Id) {
      Result = UndefValue::get(F.getReturnType());
      break;
    }
    Value *Same = Builder.CreateICmpEQ(F.getArg(0), Builder.getInt32(Id));
    Result = Result ? Builder.CreateOr(Result, Same) : Same;
  }
  Builder.CreateRet(Result ? Result : Builder.getFalse());
}

} // namespace

void emulateTextureFilters(ContextUpdate &Update, Module &M) {
  const GLSLCompilerState *State = Update.state;
  bool All = State->filterEmulationAll != 0;
  if (!All && (State->filterEmulationSamplerCount == 0 || !State->filterEmulationSamplers))
    return;
  GLSLIRBuilder &Builder = Update.getBuilder(M.getContext());
  SmallVector<User *, 16> Users;
  collectSampleCalls(M, Users);
  Type *I32 = Builder.getInt32Ty();
  FunctionType *HasType = FunctionType::get(Builder.getInt1Ty(), {I32}, false);
  for (User *U : Users) {
    auto *Call = dyn_cast<CallInst>(U);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || Call->arg_size() == 0)
      continue;
    Builder.SetInsertPoint(Call);
    Function *Emulated =
        Function::Create(Callee->getFunctionType(), Callee->getLinkage(), Callee->getAddressSpace(),
                         Callee->getName() + ".FilterEmu.", &M);
    Emulated->setAttributes(Callee->getAttributes());
    auto *Twin = cast<CallInst>(Call->clone());
    Twin->setCalledFunction(Emulated);
    Builder.Insert(Twin);
    Twin->setDebugLoc(Call->getDebugLoc());
    if (All) {
      Call->replaceAllUsesWith(Twin);
      Call->eraseFromParent();
      continue;
    }
    Value *Id = emitGetSamplerID(Update, M, Builder, Call->getArgOperand(0));
    CallInst *Marked = Id ? emitIntrinsicCallWithType(M, Builder, vem::HasFilterEmulation, HasType,
                                                      &Id, 1, "", false)
                          : nullptr;
    if (!Marked) {
      Update.failWithInternalError();
      return;
    }
    Builder.SetInsertPoint(Call->getNextNode());
    auto *Choice =
        cast<SelectInst>(Builder.CreateSelect(Marked, Twin, UndefValue::get(Call->getType())));
    Call->replaceAllUsesWith(Choice);
    Choice->setOperand(2, Call);
  }
  if (All)
    return;
  Function *Has = M.getFunction(HasFilterEmulationName);
  if (!Has || !Has->isDeclaration())
    return;
  if (Has->getFunctionType() != HasType) {
    Update.failWithInternalError();
    return;
  }
  defineHasFilterEmulation(Update, M, *Has);
}

} // namespace pxc
