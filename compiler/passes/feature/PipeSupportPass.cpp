//===- PipeSupportPass.cpp - Pipe built-ins ready for lowering -------------===//
#include "passes/feature/PipeSupportPass.h"

#include "passes/memory/StripCasts.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr StringLiteral WorkGroupReservePrefix("__work_group_reserve_");

bool isWorkGroupReserve(StringRef Identifier) {
  return Identifier.size() >= WorkGroupReservePrefix.size() &&
         Identifier.startswith(WorkGroupReservePrefix);
}

bool isPipeBuiltin(StringRef Identifier) {
  return Identifier.contains("__write_pipe") || Identifier.contains("__read_pipe") ||
         isWorkGroupReserve(Identifier);
}

// Gives an opaque pipe type the layout the pipe bodies work on: a 64-bit
// word, then five 32-bit words.
bool layOutPipeType(Module &M, StringRef Name) {
  StructType *Pipe = StructType::getTypeByName(M.getContext(), Name);
  if (!Pipe)
    return false;
  if (Pipe->isOpaque()) {
    Type *I32 = Type::getInt32Ty(M.getContext());
    Pipe->setBody({Type::getInt64Ty(M.getContext()), I32, I32, I32, I32, I32});
  }
  return true;
}

// The group's reservation state, shared by the work-group reservation
// built-ins: the exchange array in local memory and the private index of
// the slot in use.
struct ReservationState {
  GlobalVariable *Exchange = nullptr;
  GlobalVariable *Index = nullptr;

  void create(Module &M) {
    Type *I32 = Type::getInt32Ty(M.getContext());
    ArrayType *Pair = ArrayType::get(I32, 2);
    Exchange = new GlobalVariable(M, Pair, false, GlobalValue::InternalLinkage,
                                  UndefValue::get(Pair), "::VEM::LOCAL::WG_RESERVE", nullptr,
                                  GlobalValue::NotThreadLocal, addrspace::Local);
    Index = new GlobalVariable(M, I32, false, GlobalValue::InternalLinkage,
                               ConstantInt::get(I32, 0), "::VEM::WG_RESERVE_INDEX", nullptr,
                               GlobalValue::NotThreadLocal, addrspace::Private);
  }
};

// The parameter type for one argument: a generic pointer takes the type of
// the single object it points into; one that may point into several keeps
// its generic type.
Type *concreteParamType(Value *Arg) {
  auto *PT = dyn_cast<PointerType>(Arg->getType());
  if (!PT || PT->getAddressSpace() != addrspace::Generic)
    return Arg->getType();
  Value *Object = getUniqueUnderlyingObject(Arg);
  return Object ? Object->getType() : Arg->getType();
}

// A function's identifier without the numeric suffix that makes a second
// declaration's name unique: "__write_pipe_2.1" is "__write_pipe_2".
StringRef pipeIdentifier(const Function &F) {
  StringRef Identifier = demangleBuiltinName(F.getName());
  size_t Dot = Identifier.rfind('.');
  if (Dot != StringRef::npos && Dot + 1 < Identifier.size() &&
      all_of(Identifier.drop_front(Dot + 1), isDigit))
    return Identifier.take_front(Dot);
  return Identifier;
}

// The first function of M other than D with D's identifier, return type and
// exactly Params; a new declaration under D's name when there is none.
Function *findOrDeclareTarget(Function &D, StringRef Identifier, ArrayRef<Type *> Params) {
  Module &M = *D.getParent();
  Type *Ret = D.getReturnType();
  for (Function &F : M) {
    if (&F == &D || F.getReturnType() != Ret || F.arg_size() != Params.size() ||
        pipeIdentifier(F) != Identifier)
      continue;
    if (std::equal(Params.begin(), Params.end(), F.getFunctionType()->param_begin()))
      return &F;
  }
  auto *FT = FunctionType::get(Ret, Params, false);
  Function *T = Function::Create(FT, D.getLinkage(), D.getName(), &M);
  T->setCallingConv(D.getCallingConv());
  T->setAttributes(
      AttributeList::get(M.getContext(), D.getAttributes().getFnAttrs(), AttributeSet(), {}));
  return T;
}

CallInst *rewriteCall(CallInst &Y, Function &D, StringRef Identifier,
                      const ReservationState *Reserve) {
  SmallVector<Type *, 8> Params;
  for (Value *Arg : Y.args())
    Params.push_back(concreteParamType(Arg));
  if (Reserve) {
    Params.push_back(Reserve->Exchange->getType());
    Params.push_back(Reserve->Index->getType());
  }
  Function *T = findOrDeclareTarget(D, Identifier, Params);
  SmallVector<Value *, 8> Args;
  for (unsigned I = 0, E = Y.arg_size(); I != E; ++I)
    Args.push_back(stripCastsToType(Y.getArgOperand(I), Params[I], &Y));
  if (Reserve) {
    Args.push_back(Reserve->Exchange);
    Args.push_back(Reserve->Index);
  }
  CallInst *New = CallInst::Create(T, Args, "", &Y);
  New->setCallingConv(Y.getCallingConv());
  New->setDebugLoc(Y.getDebugLoc());
  return New;
}

} // namespace

bool supportPipes(Module &M) {
  bool HasWritePipe = layOutPipeType(M, "opencl.pipe_wo_t");
  bool HasReadPipe = layOutPipeType(M, "opencl.pipe_ro_t");
  if (!HasWritePipe && !HasReadPipe)
    return false;

  // Module order, so that the new declarations' names do not depend on
  // where functions happen to live in memory.
  ReservationState Reserve;
  SmallVector<Function *, 16> Declarations;
  for (Function &F : M) {
    StringRef Identifier = pipeIdentifier(F);
    if (isWorkGroupReserve(Identifier) && !Reserve.Exchange)
      Reserve.create(M);
    if (F.isDeclaration() && isPipeBuiltin(Identifier))
      Declarations.push_back(&F);
  }

  ValueReplacer Replacer(/*EraseAll=*/true);
  SmallVector<Function *, 16> Finished;
  for (Function *D : Declarations) {
    StringRef Identifier = pipeIdentifier(*D);
    const ReservationState *Extra = isWorkGroupReserve(Identifier) ? &Reserve : nullptr;
    SmallVector<CallInst *, 8> Calls;
    for (User *U : D->users())
      if (auto *Y = dyn_cast<CallInst>(U); Y && Y->getCalledOperand() == D)
        Calls.push_back(Y);
    for (CallInst *Y : Calls)
      Replacer.add(Y, rewriteCall(*Y, *D, Identifier, Extra));
    Finished.push_back(D);
  }
  Replacer.apply();

  // A declaration still used otherwise (its address taken) stays.
  RecursiveValueEraser Eraser;
  for (Function *D : Finished)
    if (D->use_empty())
      Eraser.insert(D);
  Eraser.drain();
  return true;
}

PreservedAnalyses PipeSupportPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedCFGAndAPIInfoUnlessChanged(supportPipes(M));
}

} // namespace pxc
