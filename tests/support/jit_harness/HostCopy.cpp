/*
 * Turns a module built for the target into one that can run inside this process. makeHostCopy
 * retargets the module, routeCalls then redirects calls of declared functions to host
 * implementations, and addWrapper gives each defined function an entry point with one fixed
 * signature. Host function and CallShape addresses are written into the IR as constants, so the
 * code works only in this process and only while the HostCopyState lives and its shapes stay in
 * place. At run time a redirected call hands its shape, a result slot and an array of operand
 * pointers to the implementation, and stubImpl is the one that records operands and returns canned
 * bytes.
 */
#include "HostCopy.h"

#include "builtins/core/BuiltinSignature.h"
#include "builtins/core/BuiltinsWriterPass.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>

using namespace llvm;

namespace pxc::jit {

namespace {

// The type a value has in memory: i1 (and vectors of it) travel as bytes.
Type *memoryType(Type *T) {
  if (T->isIntOrIntVectorTy(1))
    return T->getWithNewBitWidth(8);
  return T;
}

// Zero extension makes a true i1 the byte 1, not 255.
Value *toMemory(IRBuilder<> &B, Value *V) {
  Type *MT = memoryType(V->getType());
  return MT == V->getType() ? V : B.CreateZExt(V, MT);
}
// Truncation keeps only the low bit of each byte, so a host result of 1 reads as true but 2 reads
// as false.
Value *fromMemory(IRBuilder<> &B, Value *V, Type *T) {
  return V->getType() == T ? V : B.CreateTrunc(V, T);
}

// Bits come from the original type and sizes from the memory type: <4 x i1> gives bits 1, count 4,
// elementSize 1 and size 4.
ValueShape shapeOf(Type *T, const DataLayout &DL, bool Signed) {
  ValueShape S;
  Type *MT = memoryType(T);
  Type *E = MT->getScalarType();
  if (auto *VT = dyn_cast<FixedVectorType>(MT)) {
    S.count = VT->getNumElements();
    S.isVector = true;
  }
  if (E->isIntegerTy()) {
    S.scalar = {ScalarShape::Int, uint16_t(T->getScalarSizeInBits()), Signed};
  } else if (E->isHalfTy() || E->isFloatTy() || E->isDoubleTy()) {
    S.scalar = {ScalarShape::Float, uint16_t(E->getPrimitiveSizeInBits()), true};
  } else if (E->isPointerTy()) {
    S.scalar = {ScalarShape::Pointer, 64, false};
    Type *Pointee = getPointerElementType(E);
    if (Pointee && Pointee->isSized())
      S.pointeeSize = DL.getTypeStoreSize(Pointee);
  }
  // A void result is not sized and keeps size 0, which stubImpl relies on to leave its null result
  // pointer alone. Allocation size includes padding, so size can exceed count times elementSize.
  if (MT->isSized()) {
    S.size = DL.getTypeAllocSize(MT);
    S.elementSize = uint32_t(DL.getTypeAllocSize(E));
  }
  return S;
}

// Routes Call to Impl: operands and result through entry-block slots.
void routeToHost(CallInst *Call, HostImpl Impl, CallShape &Shape) {
  Function *F = Call->getFunction();
  LLVMContext &Ctx = Call->getContext();
  Type *I8Ptr = Type::getInt8PtrTy(Ctx);
  unsigned N = Call->arg_size();

  // Slots in the entry block are allocated once per function invocation; allocated at the call
  // itself, they would grow the stack on each pass of a loop.
  IRBuilder<> Entry(&*F->getEntryBlock().getFirstInsertionPt());
  Type *ResultTy = Call->getType();
  AllocaInst *ResultSlot =
      ResultTy->isVoidTy() ? nullptr : Entry.CreateAlloca(memoryType(ResultTy));
  // A call without operands still gets a one-element array, so there is a valid address to pass.
  AllocaInst *Pointers = Entry.CreateAlloca(ArrayType::get(I8Ptr, N ? N : 1));
  std::vector<AllocaInst *> Slots;
  for (Value *Op : Call->args())
    Slots.push_back(Entry.CreateAlloca(memoryType(Op->getType())));

  IRBuilder<> B(Call);
  for (unsigned I = 0; I < N; ++I) {
    B.CreateAlignedStore(toMemory(B, Call->getArgOperand(I)), Slots[I], Align(1));
    B.CreateAlignedStore(B.CreateBitCast(Slots[I], I8Ptr),
                         B.CreateConstGEP2_32(Pointers->getAllocatedType(), Pointers, 0, I),
                         Align(8));
  }
  Type *I64 = Type::getInt64Ty(Ctx);
  FunctionType *ImplTy =
      FunctionType::get(Type::getVoidTy(Ctx), {I8Ptr, I8Ptr, PointerType::getUnqual(I8Ptr)}, false);
  Value *Callee = ConstantExpr::getIntToPtr(ConstantInt::get(I64, reinterpret_cast<uint64_t>(Impl)),
                                            PointerType::getUnqual(ImplTy));
  Value *ShapeArg =
      ConstantExpr::getIntToPtr(ConstantInt::get(I64, reinterpret_cast<uint64_t>(&Shape)), I8Ptr);
  Value *ResultArg =
      ResultSlot ? B.CreateBitCast(ResultSlot, I8Ptr) : Constant::getNullValue(I8Ptr);
  Value *Array = B.CreateConstGEP2_32(Pointers->getAllocatedType(), Pointers, 0, 0);
  B.CreateCall(ImplTy, Callee, {ShapeArg, ResultArg, Array});
  // The result is read back after the host call, and all uses must move to it before the old call
  // can be erased.
  if (ResultSlot) {
    Value *R = B.CreateAlignedLoad(ResultSlot->getAllocatedType(), ResultSlot, Align(1));
    Call->replaceAllUsesWith(fromMemory(B, R, ResultTy));
  }
  Call->eraseFromParent();
}

// A full-name match beats an identifier match wherever the two stand in the list, hence two
// passes. A stub for one overload thus wins over a stub for the whole identifier.
StubState *findStub(HostCopyState &State, StringRef Name, StringRef Identifier) {
  for (StubState &S : State.stubs)
    if (S.callee == Name)
      return &S;
  for (StubState &S : State.stubs)
    if (S.callee == Identifier)
      return &S;
  return nullptr;
}

// The served intrinsic of a name after "llvm.zyt.", overload suffixes
// dropped one by one ("umadsat.v4i16" is "umadsat").
HostImpl intrinsicImpl(StringRef Rest, std::string &Base) {
  // The longest name is tried first, so a served name that itself contains a dot is found before
  // its shorter prefix. Base receives the name that matched, or all of Rest when nothing did.
  StringRef Candidate = Rest;
  while (true) {
    if (HostImpl Impl = findIntrinsicImpl(Candidate.str())) {
      Base = Candidate.str();
      return Impl;
    }
    size_t Dot = Candidate.rfind('.');
    if (Dot == StringRef::npos)
      break;
    Candidate = Candidate.take_front(Dot);
  }
  Base = Rest.str();
  return nullptr;
}

// Rewrites every call of a target operation, stub or unserved built-in.
void routeCalls(Module &M, HostCopyState &State) {
  const DataLayout &DL = M.getDataLayout();
  std::vector<Function *> Callees;
  for (Function &F : M)
    if (F.isDeclaration() && !F.use_empty())
      Callees.push_back(&F);
  for (Function *F : Callees) {
    StringRef Name = F->getName();
    bool IsZYT = Name.startswith("llvm.zyt.");
    HostImpl StockImpl = nullptr;
    const bool FloatResult = F->getReturnType()->getScalarType()->isFloatTy();
    // Stock intrinsics are redirected only for 32-bit float results, scalar or vector, and only
    // when an implementation is found. The others stay for the code generator, and stubs are not
    // consulted for either.
    if (F->isIntrinsic() && !IsZYT) {
      if (FloatResult) {
        std::string Base =
            Intrinsic::getBaseName(F->getIntrinsicID()).drop_front(strlen("llvm.")).str();
        StockImpl = findStockIntrinsicImpl(Base);
        if (!StockImpl && State.perturbFloatRoots)
          StockImpl = findPerturbedRootImpl(Base);
      }
      if (!StockImpl)
        continue;
    }
    StringRef Identifier =
        IsZYT ? Name.drop_front(strlen("llvm.zyt.")) : getBuiltinIdentifier(Name);
    std::string Base = Identifier.str();
    HostImpl Impl = nullptr;
    void *Context = nullptr;
    // The order of these branches is the precedence: a stub overrides a served llvm.zyt.
    // intrinsic, pseudo-call or built-in. An operation without an implementation gets
    // unservedImpl, so it fails only if the call is actually executed.
    if (StockImpl) {
      Impl = StockImpl;
    } else if (StubState *Stub = findStub(State, Name, Identifier)) {
      Impl = stubImpl;
      Context = Stub;
    } else if (IsZYT) {
      Impl = intrinsicImpl(Identifier, Base);
      // Perturbation replaces an implementation already found; it does not make an unserved name
      // served.
      if (Impl && FloatResult && State.perturbFloatRoots)
        if (HostImpl Perturbed = findPerturbedRootImpl(Base))
          Impl = Perturbed;
      if (!Impl)
        Impl = unservedImpl;
    } else if (isReservedPseudoCall(Identifier.str())) {
      Impl = findPseudoCallImpl(Identifier.str());
      if (!Impl)
        Impl = unservedImpl;
    } else if (Name.startswith("_Z")) {
      Impl = findBuiltinImpl(Identifier.str());
      if (!Impl)
        Impl = unservedImpl;
    } else {
      continue; // left to the process's symbols
    }
    BuiltinSignature Signature(&M, Name);
    bool Mangled = !IsZYT && Name.startswith("_Z");
    // LLVM integers carry no sign, so for llvm.zyt. names it is taken from the first letter:
    // "umadsat" marks its integer operands and result unsigned.
    bool UnsignedForm = IsZYT && Base.size() > 1 && Base[0] == 'u';
    // Calls are gathered first because routeToHost erases them, which would break the walk over
    // the users. Uses that merely pass F as an argument are left out.
    std::vector<CallInst *> Calls;
    for (User *U : F->users())
      if (auto *CI = dyn_cast<CallInst>(U); CI && CI->getCalledOperand() == F)
        Calls.push_back(CI);
    for (CallInst *CI : Calls) {
      // Each call site has its own shape, whose address goes into the IR, so adding later shapes
      // must not move this one.
      CallShape &Shape = State.shapes.emplace_back();
      Shape.callee = Name.str();
      Shape.identifier = Base;
      Shape.context = Context;
      Shape.result = shapeOf(CI->getType(), DL, !UnsignedForm);
      for (unsigned I = 0; I < CI->arg_size(); ++I) {
        bool Signed = Mangled ? Signature.isParamSigned(I) : !UnsignedForm;
        Shape.operands.push_back(shapeOf(CI->getArgOperand(I)->getType(), DL, Signed));
      }
      routeToHost(CI, Impl, Shape);
    }
  }
}

// void @"__jit_call.N"(i8** args, i8* result) calling F.
void addWrapper(Function &F, unsigned Index, HostCopyState &State) {
  // The caller passes an array with one pointer per argument, each to the value in its memory
  // form, so an i1 is read from a whole byte. The pointer array must be 8-byte aligned, while the
  // values and the result may sit at any address.
  Module &M = *F.getParent();
  const DataLayout &DL = M.getDataLayout();
  LLVMContext &Ctx = M.getContext();
  Type *I8Ptr = Type::getInt8PtrTy(Ctx);
  FunctionType *WTy =
      FunctionType::get(Type::getVoidTy(Ctx), {PointerType::getUnqual(I8Ptr), I8Ptr}, false);
  WrapperInfo Info;
  Info.symbol = "__jit_call." + std::to_string(Index);
  Function *W = Function::Create(WTy, GlobalValue::ExternalLinkage, Info.symbol, M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", W));
  std::vector<Value *> Args;
  for (Argument &A : F.args()) {
    Type *MT = memoryType(A.getType());
    Value *Slot = B.CreateAlignedLoad(
        I8Ptr, B.CreateConstGEP1_32(I8Ptr, W->getArg(0), A.getArgNo()), Align(8));
    Value *V = B.CreateAlignedLoad(MT, B.CreateBitCast(Slot, PointerType::getUnqual(MT)), Align(1));
    Args.push_back(fromMemory(B, V, A.getType()));
    // Store size leaves out tail padding and allocation size includes it: a <3 x float> typically
    // stores 12 bytes but occupies 16.
    Info.argSizes.push_back(MT->isSized() ? DL.getTypeStoreSize(MT).getFixedSize() : 0);
    Info.argAllocSizes.push_back(MT->isSized() ? DL.getTypeAllocSize(MT).getFixedSize() : 0);
  }
  CallInst *Call = B.CreateCall(F.getFunctionType(), &F, Args);
  // A call whose convention differs from its callee's is undefined behaviour in LLVM.
  Call->setCallingConv(F.getCallingConv());
  Type *RT = F.getReturnType();
  if (!RT->isVoidTy()) {
    Type *MT = memoryType(RT);
    B.CreateAlignedStore(toMemory(B, Call),
                         B.CreateBitCast(W->getArg(1), PointerType::getUnqual(MT)), Align(1));
    Info.resultSize = DL.getTypeStoreSize(MT).getFixedSize();
  }
  B.CreateRetVoid();
  State.wrappers[F.getName()] = std::move(Info);
}

} // namespace

bool makeHostCopy(Module &M, const DataLayout &HostLayout, StringRef HostTriple,
                  HostCopyState &State, std::string &Error) {
  // The layout must be set before routing and wrapping, since both take their sizes from the
  // module.
  M.setTargetTriple(HostTriple);
  M.setDataLayout(HostLayout);
  for (Function &F : M) {
    // Functions and their call sites change together so that the conventions keep matching.
    F.setCallingConv(CallingConv::C);
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *CB = dyn_cast<CallBase>(&I))
          CB->setCallingConv(CallingConv::C);
  }
  routeCalls(M, State);
  // The list is taken before any wrapper exists, otherwise wrappers would be wrapped too.
  std::vector<Function *> Defined;
  for (Function &F : M)
    if (!F.isDeclaration())
      Defined.push_back(&F);
  for (unsigned I = 0; I < Defined.size(); ++I)
    addWrapper(*Defined[I], I, State);
  raw_string_ostream OS(Error);
  if (verifyModule(M, &OS)) {
    OS.flush();
    Error = "the host copy does not verify: " + Error;
    return false;
  }
  return true;
}

// Records the raw bytes of each operand, then answers with the stub's fixed result. For a pointer
// operand the pointer itself is recorded, not what it points to.
void stubImpl(const CallShape &Shape, void *Result, void *const *Operands) {
  auto &Stub = *static_cast<StubState *>(Shape.context);
  std::vector<std::vector<uint8_t>> Seen;
  for (unsigned I = 0; I < Shape.operands.size(); ++I) {
    const uint8_t *B = static_cast<const uint8_t *>(Operands[I]);
    Seen.emplace_back(B, B + Shape.operands[I].size);
  }
  {
    // Work-items on several threads may reach the same stub, so the append is locked; the operands
    // were copied beforehand to keep the lock short.
    std::lock_guard<std::mutex> Lock(Stub.lock);
    Stub.calls.push_back(std::move(Seen));
  }
  // A stub result of another length is padded with zeros or cut: 2 bytes for a 4-byte result leave
  // the last 2 zero, and an empty one returns all zeros.
  if (Shape.result.size) {
    std::memset(Result, 0, Shape.result.size);
    std::memcpy(Result, Stub.result.data(),
                std::min<size_t>(Stub.result.size(), Shape.result.size));
  }
}

} // namespace pxc::jit
