//===- AtomicFuncSupportPass.cpp - OpenCL 2.0 atomics lowered -------------===//
#include "passes/feature/AtomicFuncSupportPass.h"

#include "passes/feature/ScopedAtomics.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace pxc {
namespace {

// Turns calls of the OpenCL C11-style atomic functions into LLVM atomic instructions.
// lowerAtomicFunctions walks the module's declarations, classify sorts each by its demangled name,
// and AtomicCallLowering builds the replacement in front of each direct call. The lowering object
// keeps the current call in K, which its helpers read, so lower has to set it first. Replacements
// gather in a shared ValueReplacer, applied once after the walk. A call whose arguments or types
// do not fit yields a null replacement and stays as it is.
enum class AtomicFunction {
  None,
  Init,
  Load,
  Store,
  Exchange,
  FetchAndModify,
  FlagTestAndSet,
  FlagClear,
  CompareExchange
};

AtomicFunction classify(StringRef Identifier) {
  if (Identifier == "atomic_init")
    return AtomicFunction::Init;
  if (Identifier == "atomic_load" || Identifier == "atomic_load_explicit")
    return AtomicFunction::Load;
  if (Identifier == "atomic_store" || Identifier == "atomic_store_explicit")
    return AtomicFunction::Store;
  if (Identifier == "atomic_exchange" || Identifier == "atomic_exchange_explicit")
    return AtomicFunction::Exchange;
  // From here on prefixes are matched, so one test covers a family with its _explicit forms, such
  // as atomic_fetch_add and atomic_fetch_max_explicit.
  if (Identifier.startswith("atomic_fetch_"))
    return AtomicFunction::FetchAndModify;
  if (Identifier.startswith("atomic_flag_test_and_set"))
    return AtomicFunction::FlagTestAndSet;
  if (Identifier.startswith("atomic_flag_clear"))
    return AtomicFunction::FlagClear;
  if (Identifier.startswith("atomic_compare_exchange_"))
    return AtomicFunction::CompareExchange;
  return AtomicFunction::None;
}

// Whether the type code after the first "_Atomic" of a mangled name is an
// unsigned one: unsigned short, int, long, or a "D" code other than half.
bool isUnsignedAtomic(StringRef Mangled) {
  constexpr StringRef Atomic = "_Atomic";
  size_t At = Mangled.find(Atomic);
  if (At == StringRef::npos)
    return false;
  // In _Z16atomic_fetch_maxPU3AS1VU7_Atomicjj the rest after the marker is "jj", whose first
  // letter j makes the type unsigned; an i there would make it signed.
  StringRef Code = Mangled.drop_front(At + Atomic.size());
  if (Code.empty())
    return false;
  switch (Code.front()) {
  case 't':
  case 'j':
  case 'm':
    return true;
  case 'D':
    return !Code.drop_front().startswith("h");
  default:
    return false;
  }
}

// The operation of an atomic_fetch_ function, by the first word its mangled
// name holds.
AtomicRMWInst::BinOp fetchOperation(StringRef Mangled) {
  // Only min and max depend on the sign: the bits 0xFFFFFFFF are the largest 32-bit value when
  // unsigned but -1 when signed. Add, sub and the bitwise operations give the same bits either
  // way.
  bool Unsigned = isUnsignedAtomic(Mangled);
  if (Mangled.contains("fetch_add"))
    return AtomicRMWInst::Add;
  if (Mangled.contains("fetch_sub"))
    return AtomicRMWInst::Sub;
  if (Mangled.contains("fetch_min"))
    return Unsigned ? AtomicRMWInst::UMin : AtomicRMWInst::Min;
  if (Mangled.contains("fetch_max"))
    return Unsigned ? AtomicRMWInst::UMax : AtomicRMWInst::Max;
  if (Mangled.contains("fetch_and"))
    return AtomicRMWInst::And;
  if (Mangled.contains("fetch_or"))
    return AtomicRMWInst::Or;
  // Xor has no test of its own and takes every name that falls through, so a further operation
  // needs its test above this line.
  return AtomicRMWInst::Xor;
}

class AtomicCallLowering {
public:
  explicit AtomicCallLowering(ValueReplacer &Replacer) : Replacer(Replacer) {}

  // Rewrites K, a call of a function of kind Kind; false when it stays.
  bool lower(CallInst *K, AtomicFunction Kind);

private:
  // Null past the last argument lets the short and the _explicit forms share one path:
  // atomic_store(p, v) has two arguments, so its order and scope, arguments 2 and 3, come out as
  // null.
  Value *arg(unsigned I) const { return I < K->arg_size() ? K->getArgOperand(I) : nullptr; }
  // Argument I as an order or scope constant; a run-time value counts as
  // absent (sequentially consistent, system scope).
  const ConstantInt *constArg(unsigned I) const { return dyn_cast_or_null<ConstantInt>(arg(I)); }
  const DataLayout &layout() const { return K->getModule()->getDataLayout(); }

  // Each of these returns the value that stands for K's result, or null to leave the call alone.
  Value *lowerLoad();
  Value *lowerFlagTestAndSet();
  Value *lowerCompareExchange(bool Weak);
  // V as a value of K's type: booleans widened when the call returns more.
  Value *asCallResult(Value *V, IRBuilder<> &B);

  ValueReplacer &Replacer;
  // The call being lowered. New instructions go in directly before it, so its arguments are
  // available to them.
  CallInst *K = nullptr;
};

bool AtomicCallLowering::lower(CallInst *Call, AtomicFunction Kind) {
  K = Call;
  Value *Replacement = nullptr;
  switch (Kind) {
  case AtomicFunction::Init:
    // Initialisation is a plain store, not an atomic one. The value must have exactly the pointee
    // type; otherwise the call stays.
    if (K->arg_size() >= 2 && getPointerElementType(arg(0)->getType()) == arg(1)->getType())
      Replacement = new StoreInst(arg(1), arg(0), K);
    break;
  case AtomicFunction::Load:
    Replacement = lowerLoad();
    break;
  case AtomicFunction::Store:
    if (K->arg_size() >= 2)
      Replacement = createAtomicStoreScoped(K, arg(0), arg(1), constArg(2), constArg(3));
    break;
  case AtomicFunction::Exchange:
    if (K->arg_size() >= 2)
      Replacement =
          createAtomicRMWScoped(K, AtomicRMWInst::Xchg, arg(0), arg(1), constArg(2), constArg(3));
    break;
  case AtomicFunction::FetchAndModify:
    if (K->arg_size() >= 2)
      Replacement = createAtomicRMWScoped(K, fetchOperation(K->getCalledFunction()->getName()),
                                          arg(0), arg(1), constArg(2), constArg(3));
    break;
  case AtomicFunction::FlagTestAndSet:
    Replacement = lowerFlagTestAndSet();
    break;
  case AtomicFunction::FlagClear:
    // There is no value argument here, so order and scope sit one place earlier than for a store.
    // The flag is cleared as a 32-bit integer, the width that test-and-set exchanges.
    if (K->arg_size() >= 1)
      Replacement =
          createAtomicStoreScoped(K, arg(0), ConstantInt::get(Type::getInt32Ty(K->getContext()), 0),
                                  constArg(1), constArg(2));
    break;
  case AtomicFunction::CompareExchange: {
    StringRef Identifier = demangleBuiltinName(K->getCalledFunction()->getName());
    Replacement = lowerCompareExchange(Identifier.contains("_weak"));
    break;
  }
  case AtomicFunction::None:
    break;
  }
  if (!Replacement)
    return false;
  Replacer.add(K, Replacement);
  return true;
}

Value *AtomicCallLowering::asCallResult(Value *V, IRBuilder<> &B) {
  if (V->getType() == K->getType())
    return V;
  // Zero extension makes a true i1 the integer 1; sign extension would give -1.
  if (V->getType()->isIntegerTy() && K->getType()->isIntegerTy())
    return B.CreateZExtOrTrunc(V, K->getType());
  return nullptr;
}

Value *AtomicCallLowering::lowerLoad() {
  if (K->arg_size() < 1)
    return nullptr;
  Type *T = getPointerElementType(arg(0)->getType());
  if (!T || T != K->getType() || !(T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy()))
    return nullptr;
  // LLVM IR does not allow release or acquire-release ordering on a load, so the requested order
  // is clamped to what a load may carry.
  AtomicOrdering Ordering = clampOrdering(toAtomicOrdering(constArg(1)), AtomicAccess::Load);
  return new LoadInst(T, arg(0), "atomic_load", /*isVolatile=*/false, layout().getABITypeAlign(T),
                      Ordering, getSyncScopeId(K->getContext(), constArg(2)), K);
}

Value *AtomicCallLowering::lowerFlagTestAndSet() {
  if (K->arg_size() < 1 || !K->getType()->isIntegerTy())
    return nullptr;
  AtomicRMWInst *Old = createAtomicRMWScoped(K, AtomicRMWInst::Xchg, arg(0),
                                             ConstantInt::get(Type::getInt32Ty(K->getContext()), 1),
                                             constArg(1), constArg(2));
  if (!Old)
    return nullptr;
  IRBuilder<> B(K);
  // Setting writes 1 and clearing writes 0, so the low bit of the old value is the flag's former
  // state: an old 1 gives true, an old 0 gives false.
  Value *Bit = B.CreateTrunc(Old, B.getInt1Ty(), "flag_bitcast");
  return asCallResult(Bit, B);
}

// The result is the exchange's success flag, for the weak form too (it may
// fail with equal values); the old value goes back to the expected location
// only on failure.
Value *AtomicCallLowering::lowerCompareExchange(bool Weak) {
  if (K->arg_size() < 3 || !K->getType()->isIntegerTy())
    return nullptr;
  Value *Object = arg(0), *Expected = arg(1), *Desired = arg(2);
  Type *T = getPointerElementType(Object->getType());
  if (!T || getPointerElementType(Expected->getType()) != T || Desired->getType() != T)
    return nullptr;
  IRBuilder<> B(K);
  // cmpxchg compares bits: floating-point values go as integers of their
  // width, each pointer cast within its own address space.
  if (T->isFloatingPointTy()) {
    // A half becomes i16, a float i32. Compared as bits, 0.0 and -0.0 differ (0x00000000 and
    // 0x80000000), while a NaN matches the same NaN pattern.
    Type *IntT = B.getIntNTy(T->getPrimitiveSizeInBits().getFixedSize());
    Object =
        B.CreatePointerCast(Object, IntT->getPointerTo(Object->getType()->getPointerAddressSpace()),
                            "legaliseAtomPtrTy");
    Expected = B.CreatePointerCast(
        Expected, IntT->getPointerTo(Expected->getType()->getPointerAddressSpace()),
        "legaliseAtomPtrTy");
    Desired = B.CreateBitCast(Desired, IntT, "legaliseDesire");
    T = IntT;
  } else if (!T->isIntegerTy() && !T->isPointerTy()) {
    return nullptr;
  }
  // Taken after T may have become an integer type, so that the load, the exchange and the
  // write-back agree on type and alignment.
  Align TAlign = layout().getABITypeAlign(T);
  Value *Loaded = B.CreateAlignedLoad(T, Expected, TAlign, "atomic_load");
  AtomicOrdering Success =
      clampOrdering(toAtomicOrdering(constArg(3)), AtomicAccess::ReadModifyWrite);
  // A failed exchange stores nothing, so LLVM IR allows no release semantics in the failure
  // ordering.
  AtomicOrdering Failure =
      clampOrdering(toAtomicOrdering(constArg(4)), AtomicAccess::ExchangeFailure);
  AtomicCmpXchgInst *Exchange =
      B.CreateAtomicCmpXchg(Object, Loaded, Desired, MaybeAlign(TAlign), Success, Failure,
                            getSyncScopeId(K->getContext(), constArg(5)));
  Exchange->setWeak(Weak);
  Value *Old = B.CreateExtractValue(Exchange, 0, "cmpxchg_oldVal");
  Value *Succeeded = B.CreateExtractValue(Exchange, 1, "cmpxchg_success");
  // Built before the split so that it stays in the block above the branch and dominates K, which
  // moves to the continuation block. K's type was checked to be an integer, so this is not null.
  Value *Result = asCallResult(Succeeded, B);

  // The negated flag guards the new block, so it runs only on failure. With 5 expected and 7
  // found, 7 is stored to the expected location; on success that location is not written.
  Instruction *WriteBackAt = SplitBlockAndInsertIfThen(B.CreateNot(Succeeded), K, false);
  IRBuilder<> WriteBack(WriteBackAt);
  WriteBack.CreateAlignedStore(Old, Expected, TAlign);
  return Result;
}

} // namespace

bool lowerAtomicFunctions(Module &M) {
  ValueReplacer Replacer(/*EraseAll=*/true);
  Replacer.reserve(10);
  AtomicCallLowering Lowering(Replacer);
  bool Changed = false;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    AtomicFunction Kind = classify(demangleBuiltinName(F.getName()));
    if (Kind == AtomicFunction::None)
      continue;
    // Gathered before any rewriting. A compare-exchange splits its block, which moves later calls
    // to another block but keeps these pointers valid.
    SmallVector<CallInst *, 8> Calls;
    for (User *U : F.users())
      if (auto *CI = dyn_cast<CallInst>(U))
        if (CI->getCalledFunction() == &F)
          Calls.push_back(CI);
    for (CallInst *CI : Calls)
      Changed |= Lowering.lower(CI, Kind);
  }
  // Has to follow the last use of Lowering, since pairs added afterwards would not be applied.
  Replacer.apply();
  return Changed;
}

PreservedAnalyses AtomicFuncSupportPass::run(Module &M, ModuleAnalysisManager &) {
  // CFG analyses cannot be kept after a change, because lowering a compare-exchange adds blocks.
  return preservedAPIInfoUnlessChanged(lowerAtomicFunctions(M));
}

} // namespace pxc
