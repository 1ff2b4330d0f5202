//===- SPIRVAtomicRenumbering.cpp - Our memory order and scope numbers ----===//
//
// After reading SPIR-V in the OpenCL 2.0 form, the `_explicit` atomics,
// atomic_work_item_fence and the scoped barriers carry the reader's
// memory_order and memory_scope values. Their mangled names say which
// parameters are orders and scopes; the orders come last but for a
// trailing scope, so the operands are found from the end.
//
//===----------------------------------------------------------------------===//
#include "api/ocl/SPIRImport.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <array>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

constexpr unsigned ReaderValueCount = 6;
using NumberTable = std::array<uint32_t, ReaderValueCount>;

constexpr NumberTable identityNumbers() {
  NumberTable T = {};
  for (unsigned I = 0; I != ReaderValueCount; ++I)
    T[I] = I;
  return T;
}

constexpr NumberTable orderNumbers() {
  NumberTable T = identityNumbers();
#define ORDER(Reader, Ours) T[Reader] = Ours;
#include "api/ocl/SPIRVAtomicNumbering.def"
  return T;
}

constexpr NumberTable scopeNumbers() {
  NumberTable T = identityNumbers();
#define SCOPE(Reader, Ours) T[Reader] = Ours;
#include "api/ocl/SPIRVAtomicNumbering.def"
  return T;
}

constexpr NumberTable OrderNumbers = orderNumbers();
constexpr NumberTable ScopeNumbers = scopeNumbers();

struct AtomicOperands {
  unsigned Orders = 0;
  bool Scope = false;
};

AtomicOperands atomicOperandsOf(StringRef Name) {
  const StringRef Identifier = demangleBuiltinName(Name);
  AtomicOperands Result;
  const bool Atomic = Identifier.startswith("atomic_") &&
                      (Identifier.endswith("_explicit") || Identifier == "atomic_work_item_fence");
  const bool Barrier = Identifier == "work_group_barrier" || Identifier == "sub_group_barrier";
  if (!Atomic && !Barrier)
    return Result;
  if (Atomic && Name.contains("12memory_order"))
    Result.Orders = Identifier.contains("compare_exchange") ? 2 : 1;
  Result.Scope = Name.contains("12memory_scope");
  return Result;
}

// A constant is renumbered in place; a value known only at run time reads
// our number from a small table.
Value *renumbered(Value *V, const NumberTable &Table, Instruction *Before) {
  if (auto *C = dyn_cast<ConstantInt>(V)) {
    const uint64_t Reader = C->getZExtValue();
    return Reader < ReaderValueCount ? ConstantInt::get(C->getType(), Table[Reader]) : V;
  }
  auto *IntTy = dyn_cast<IntegerType>(V->getType());
  if (!IntTy)
    return V;
  SmallVector<Constant *, ReaderValueCount> Entries;
  for (uint32_t Ours : Table)
    Entries.push_back(ConstantInt::get(IntTy, Ours));
  return ExtractElementInst::Create(ConstantVector::get(Entries), V, "ours", Before);
}

} // namespace

void renumberSPIRVAtomicOperands(Module &M) {
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    const AtomicOperands Operands = atomicOperandsOf(F.getName());
    const unsigned Count = Operands.Orders + (Operands.Scope ? 1 : 0);
    if (Count == 0)
      continue;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != &F || Call->arg_size() < Count)
        continue;
      const unsigned End = Call->arg_size();
      const unsigned FirstOrder = End - Count;
      for (unsigned I = FirstOrder; I != FirstOrder + Operands.Orders; ++I)
        Call->setArgOperand(I, renumbered(Call->getArgOperand(I), OrderNumbers, Call));
      if (Operands.Scope)
        Call->setArgOperand(End - 1, renumbered(Call->getArgOperand(End - 1), ScopeNumbers, Call));
    }
  }
}

} // namespace ocl
} // namespace pxc
