//===- LowerIndirectCallsPass.cpp - Function pointers become identifiers --===//
#include "builtins/enqueue/LowerIndirectCallsPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/enqueue/GeneratedEnqueuers.h"
#include "builtins/enqueue/IndirectKernelCalls.h"
#include "builtins/math/CalleeIndexBuiltin.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "passes/feature/DeviceEnqueueRuntime.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIKind.h"
#include "target/Utils/FunctionCloning.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {
namespace {

// Whether C is part of the initializer of a global that only lists values
// for the tools ("llvm.used" and the like): an identifier there is no
// longer a global value, which the verifier rejects.
bool feedsToolList(const Constant *C) {
  SmallVector<const User *, 8> Work{C};
  SmallPtrSet<const User *, 8> Seen;
  while (!Work.empty()) {
    const User *U = Work.pop_back_val();
    if (!Seen.insert(U).second)
      continue;
    if (auto *GV = dyn_cast<GlobalVariable>(U)) {
      // llvm.used, llvm.compiler.used, llvm.global.annotations, the
      // constructor lists: LLVM's own lists hold functions, not numbers.
      if (GV->getName().startswith("llvm."))
        return true;
      continue;
    }
    if (isa<Constant>(U))
      for (const User *Next : U->users())
        Work.push_back(Next);
  }
  return false;
}

bool isCalleeOf(const Value *V) {
  for (const Use &U : V->uses())
    if (auto *Call = dyn_cast<CallBase>(U.getUser()))
      if (Call->isCallee(&U))
        return true;
  return false;
}

// Step one: every cast of a function address becomes its identifier, save
// casts that are called directly or listed for the tools. An address taken
// without a cast (a function pointer of the program's, kept in a variable,
// a table or an argument) becomes one as well: the writer has no function
// addresses.
bool giveIdentifiers(Module &M, KernelIdTable &Table) {
  for (Function &F : M) {
    SmallVector<User *, 4> Casts;
    // A user holding the address twice is rewritten once: a constant is
    // gone after its first rewrite.
    SmallSetVector<User *, 4> Holders;
    for (Use &U : F.uses()) {
      User *Usr = U.getUser();
      if (auto *Op = dyn_cast<Operator>(Usr); Op && Op->getOpcode() == Instruction::BitCast) {
        Casts.push_back(Usr);
        continue;
      }
      if (auto *Call = dyn_cast<CallBase>(Usr); Call && Call->isCallee(&U))
        continue;
      if (isa<GlobalValue>(Usr) && !isa<GlobalVariable>(Usr))
        continue; // aliases
      if (isa<Instruction>(Usr) || isa<GlobalVariable>(Usr) || isa<ConstantAggregate>(Usr))
        Holders.insert(Usr);
    }
    for (User *Cast : Casts) {
      if (isCalleeOf(Cast))
        continue;
      if (auto *C = dyn_cast<Constant>(Cast); C && feedsToolList(C))
        continue;
      Table.replaceWithId(Cast, &F);
      if (auto *I = dyn_cast<Instruction>(Cast))
        I->eraseFromParent();
    }
    for (User *Holder : Holders) {
      if (auto *GV = dyn_cast<GlobalVariable>(Holder)) {
        if (GV->hasInitializer() && GV->getInitializer() == &F &&
            !GV->getName().startswith("llvm."))
          GV->setInitializer(Table.idConstant(&F, F.getType()));
      } else if (auto *I = dyn_cast<Instruction>(Holder)) {
        I->replaceUsesOfWith(&F, Table.idConstant(&F, F.getType()));
      } else if (!feedsToolList(cast<Constant>(Holder))) {
        cast<Constant>(Holder)->handleOperandChange(&F, Table.idConstant(&F, F.getType()));
      }
    }
  }
  return !Table.Ids.empty();
}

// Step two: ndrange_1D/2D/3D calls become the default record and the
// stores of their sizes.
// Whether Nd has the fields the generated code addresses: the size and
// group-count arrays of three 32-bit words, and the non-uniform word.
bool hasNdrangeLayout(StructType *Nd) {
  if (Nd->getNumElements() <= NdNonUniform || !Nd->getElementType(NdNonUniform)->isIntegerTy(32))
    return false;
  for (unsigned Field :
       {NdGlobalSize, NdLocalSize, NdGlobalOffset, NdNonUniformLocalSize, NdNumWGs}) {
    auto *AT = dyn_cast<ArrayType>(Nd->getElementType(Field));
    if (!AT || AT->getNumElements() < 3 || !AT->getElementType()->isIntegerTy(32))
      return false;
  }
  return true;
}

// A range function of a shape the OpenCL declarations never give (another
// dimension digit, another argument count) fails the compile: its record
// would be left unfilled. False then.
bool refuseRangeShape(Module &M, const Function &F) {
  reportCompileError(M.getContext(), "the range function " + F.getName() +
                                         " has a shape the OpenCL declarations never give");
  return false;
}

bool expandNdrangeCalls(Module &M) {
  StructType *Nd = StructType::getTypeByName(M.getContext(), "struct.ndrange_t");
  if (!Nd || !Nd->isSized())
    return true;

  Constant *Default = defaultNdrange(Nd);
  for (Function &F : M) {
    if (!F.isDeclaration() || F.arg_size() < 1 || !F.hasParamAttribute(0, Attribute::StructRet) ||
        F.getArg(0)->getType() != PointerType::get(Nd, 0) ||
        demangleBuiltinName(F.getName()).size() != 10)
      continue;
    if (F.arg_size() < 2)
      return refuseRangeShape(M, F);
    unsigned Dims = 1;
    if (F.getArg(1)->getType()->isPointerTy()) {
      char Digit = F.getName().size() > 12 ? F.getName()[12] : 0;
      if (Digit < '1' || Digit > '3')
        return refuseRangeShape(M, F);
      Dims = Digit - '0';
    }
    SmallVector<CallInst *, 4> Calls;
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() == &F)
        Calls.push_back(Call);
    for (CallInst *Call : Calls) {
      if (Call->arg_size() < 2 || Call->arg_size() > 4)
        return refuseRangeShape(M, F);
      Value *Dest = Call->getArgOperand(0);
      new StoreInst(Default, Dest, Call);
      NdrangeFieldWriter W(Dest, Call);
      switch (Call->arg_size()) {
      case 2:
        storeCallContextArgument(W, Call->getArgOperand(1), Dims, NdGlobalSize);
        break;
      case 3:
        storeCallContextArgument(W, Call->getArgOperand(2), Dims, NdLocalSize);
        storeCallContextArgument(W, Call->getArgOperand(2), Dims, NdNonUniformLocalSize);
        storeCallContextArgument(W, Call->getArgOperand(1), Dims, NdGlobalSize);
        break;
      case 4:
        storeCallContextArgument(W, Call->getArgOperand(1), Dims, NdGlobalOffset);
        storeCallContextArgument(W, Call->getArgOperand(3), Dims, NdLocalSize);
        storeCallContextArgument(W, Call->getArgOperand(3), Dims, NdNonUniformLocalSize);
        storeCallContextArgument(W, Call->getArgOperand(2), Dims, NdGlobalSize);
        break;
      }
      Call->eraseFromParent();
    }
  }
  return true;
}

// Step four: a created function G that calls H, where H calls G back, gets
// a clone for H in which the call of H ends its block unreachably.
void breakCycles(IndirectCallLoweringState &State) {
  for (size_t Index = 0; Index < State.Created.size(); ++Index) {
    Function *G = State.Created[Index];
    SetVector<Function *> Callees;
    for (Instruction &I : instructions(*G))
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Function *Callee = Call->getCalledFunction())
          Callees.insert(Callee);
    bool Redirected = true;
    while (Redirected) {
      Redirected = false;
      for (Use &U : G->uses()) {
        auto *Call = dyn_cast<CallBase>(U.getUser());
        if (!Call || !Call->isCallee(&U))
          continue;
        Function *H = Call->getFunction();
        if (!Callees.contains(H))
          continue;
        Function *&Clone = State.Clones[{G, H}];
        if (!Clone) {
          Clone = cloneFunctionWithSuffix(G, "_clone");
          State.Created.push_back(Clone);
          for (Instruction &I : instructions(*Clone)) {
            auto *Back = dyn_cast<CallBase>(&I);
            if (!Back || Back->getCalledFunction() != H)
              continue;
            BasicBlock *BB = Back->getParent();
            BB->getTerminator()->eraseFromParent();
            if (!Back->getType()->isVoidTy())
              Back->replaceAllUsesWith(UndefValue::get(Back->getType()));
            Back->eraseFromParent();
            new UnreachableInst(BB->getContext(), BB);
            break;
          }
        }
        Call->setCalledFunction(Clone->getFunctionType(), Clone);
        Redirected = true;
        break;
      }
    }
  }
}

// Step five: each selector returns the position of its argument among the
// enqueued kernels.
void writeSelectorBodies(Module &M, IndirectCallLoweringState &State) {
  SmallVector<Value *, 8> Kernels(State.EnqueuedKernels.begin(), State.EnqueuedKernels.end());
  for (Function *S : State.Selectors) {
    if (!S->getParent())
      M.getFunctionList().push_back(S);
    SetVector<Value *> Local;
    for (User *U : S->users())
      if (auto *Call = dyn_cast<CallBase>(U); Call && Call->arg_size() > 0)
        Local.insert(Call->getArgOperand(0));
    writeCalleeIndexBody(*S, State.Table.API, Kernels, Local.getArrayRef());
  }
}

// The "::VEM:KernelEnqueue" calls that launch kernel F: users of the calls
// of "::VEM:GetKernelID" on F.
SmallVector<Instruction *, 4> enqueuesOf(Function &F) {
  SmallVector<Instruction *, 4> Enqueues;
  for (User *U : F.users()) {
    auto *IdCall = dyn_cast<CallInst>(U);
    if (!IdCall || !IdCall->getCalledFunction() ||
        !demangleBuiltinName(IdCall->getCalledFunction()->getName())
             .startswith("::VEM:GetKernelID"))
      continue;
    for (User *IU : IdCall->users())
      if (auto *Call = dyn_cast<CallInst>(IU);
          Call && Call->getCalledFunction() &&
          isEnqueuerName(demangleBuiltinName(Call->getCalledFunction()->getName())))
        Enqueues.push_back(Call);
  }
  return Enqueues;
}

// A parameter of F that every enqueue passes the same constant folds it
// in: a local-memory size becomes a private local array of that size.
void foldAgreedParameters(Function &F) {
  SmallVector<Instruction *, 4> Enqueues = enqueuesOf(F);
  Module &M = *F.getParent();
  const DataLayout &DL = M.getDataLayout();
  for (Argument &A : F.args()) {
    const unsigned Operand = A.getArgNo() + 4;
    if (any_of(Enqueues, [&](Instruction *I) { return Operand >= I->getNumOperands(); }))
      continue;
    if (!A.use_empty()) {
      Constant *Agreed = nullptr;
      bool Conflicting = Enqueues.empty();
      for (Instruction *I : Enqueues) {
        auto *K = dyn_cast<Constant>(I->getOperand(Operand));
        if (!K || (Agreed && Agreed != K))
          Conflicting = true;
        Agreed = K;
      }
      if (Conflicting)
        continue;
      Type *Elem = A.getType()->isPointerTy() ? getPointerElementType(A.getType()) : nullptr;
      auto *Size = dyn_cast<ConstantInt>(Agreed);
      if (Elem && Size) {
        uint64_t ElemSize = Elem->isSized() ? DL.getTypeAllocSize(Elem) : 0;
        uint64_t Count = ElemSize ? Size->getZExtValue() / ElemSize : 0;
        auto *Storage = new GlobalVariable(
            M, ArrayType::get(Elem, Count), /*isConstant=*/false, GlobalValue::PrivateLinkage,
            nullptr, "::VEM::EnqueueLocalMem", nullptr, GlobalValue::NotThreadLocal, 3);
        Storage->setInitializer(UndefValue::get(Storage->getValueType()));
        A.replaceAllUsesWith(ConstantExpr::getPointerBitCastOrAddrSpaceCast(Storage, A.getType()));
      } else if (!Elem && Agreed->getType() == A.getType()) {
        A.replaceAllUsesWith(Agreed);
      } else {
        continue;
      }
    }
    // The operand is no longer read: the enqueues pass zero, which the
    // enqueue code then counts as no dynamic local memory (an undefined
    // size would reach its coefficient count).
    for (Instruction *I : Enqueues)
      I->setOperand(Operand, Constant::getNullValue(I->getOperand(Operand)->getType()));
  }
}

// Step six: enqueued kernels fold what every enqueue agrees on and are
// listed for the writer.
void specialiseEnqueuedKernels(Module &M, IndirectCallLoweringState &State) {
  if (State.EnqueuedKernels.empty())
    return;
  NamedMDNode *List = M.getOrInsertNamedMetadata(md::EnqueuedKernels);
  for (Function *F : State.EnqueuedKernels) {
    foldAgreedParameters(*F);
    List->addOperand(MDNode::get(M.getContext(), {ValueAsMetadata::get(F)}));
  }
}

// Step seven: the dead functions go, and internal functions lose the
// kernel calling convention. The set holds the block kernels of lowered
// enqueues (their wrappers carry their bodies) and the enqueue built-ins.
// One still called (a dispatch case, an enqueue of another shape) stays: a
// call of an undefined callee is no program.
void cleanUp(Module &M, IndirectCallLoweringState &State) {
  for (Function *F : State.ToDelete) {
    F->removeDeadConstantUsers();
    if (F->use_empty())
      F->eraseFromParent();
  }
  for (Function &F : M)
    if (F.getCallingConv() == CallingConv::SPIR_KERNEL && F.hasInternalLinkage())
      F.setCallingConv(CallingConv::C);
}

} // namespace

PreservedAnalyses LowerIndirectCallsPass::run(Module &M, ModuleAnalysisManager &AM) {
  IndirectCallLoweringState State(M, &AM.getResult<APIInfoAnalysis>(M));
  if (!giveIdentifiers(M, State.Table))
    return PreservedAnalyses::all();
  // The generated enqueue code addresses the record's fields by place; a
  // module that brings a record of another layout (as a SPIR-V module
  // translated back may) fails the compile instead.
  if (StructType *Nd = StructType::getTypeByName(M.getContext(), "struct.ndrange_t");
      Nd && !hasNdrangeLayout(Nd)) {
    reportCompileError(M.getContext(), "the ndrange_t record of the module has a layout the "
                                       "device-side enqueue does not know");
    return PreservedAnalyses::none();
  }
  if (!expandNdrangeCalls(M))
    return PreservedAnalyses::none();
  SmallVector<Function *, 16> Functions;
  for (Function &F : M)
    Functions.push_back(&F);
  for (Function *F : Functions)
    lowerIndirectKernelCalls(State, *F);
  for (Function *F : State.Created)
    M.getFunctionList().push_back(F);
  breakCycles(State);
  writeSelectorBodies(M, State);
  specialiseEnqueuedKernels(M, State);
  cleanUp(M, State);
  return PreservedAnalyses::none();
}

} // namespace pxc
