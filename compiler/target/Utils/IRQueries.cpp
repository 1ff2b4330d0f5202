//===- IRQueries.cpp - Small stateless questions about LLVM IR ------------===//
#include "target/Utils/IRQueries.h"

#include "llvmcompat/TypedPointers.h"
#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

// Answers questions about an index, an instruction's position or a call's operands by reading the
// IR only. evaluateIndex goes down a chain of additions first and sums it on the way back,
// reducing each constant through lowWordOf; mayFollowGlobalWrite applies writesGlobalMemory to the
// instructions ahead of the one asked about. The functions share no state, so they can be called
// in any order.
static uint32_t lowWordOf(const ConstantInt *C) {
  // An i8 0xFF becomes 0xFFFFFFFF, which evaluateIndex reads back as -1; an i64 keeps its low
  // half.
  return static_cast<uint32_t>(C->getValue().sextOrTrunc(32).getZExtValue());
}

IndexParts evaluateIndex(Value *V) {
  // Walked iteratively: a chain of additions can be long, and code in an
  // unreachable block may even feed an addition back into itself.
  struct PendingAdd {
    Value *firstOperand;
    uint32_t addend;
  };
  SmallVector<PendingAdd, 8> Adds;
  SmallPtrSet<Value *, 16> Seen;
  IndexParts Result;
  while (V && Seen.insert(V).second) {
    if (auto *C = dyn_cast<ConstantInt>(V)) {
      Result.offset = static_cast<int32_t>(lowWordOf(C));
      break;
    }
    if (isa<ZExtInst>(V) || isa<SExtInst>(V)) {
      V = cast<Instruction>(V)->getOperand(0);
      continue;
    }
    auto *BO = dyn_cast<BinaryOperator>(V);
    if (BO && (BO->getOpcode() == Instruction::Add || BO->getOpcode() == Instruction::Or)) {
      if (auto *C = dyn_cast<ConstantInt>(BO->getOperand(1))) {
        Adds.push_back({BO->getOperand(0), lowWordOf(C)});
        V = BO->getOperand(0);
        continue;
      }
    }
    break; // any other value or constant: (null, 0)
  }
  // Innermost addition first: for add(add(x, 4), 8) the walk ends at x with (null, 0), then (x, 4)
  // becomes the result and 8 raises it to (x, 12). If a constant ends the walk, the addition above
  // it takes that constant as its base, replacing the offset it had given.
  for (auto It = Adds.rbegin(), End = Adds.rend(); It != End; ++It) {
    if (Result.base)
      Result.offset = static_cast<int32_t>(static_cast<uint32_t>(Result.offset) + It->addend);
    else
      Result = {It->firstOperand, static_cast<int32_t>(It->addend)};
  }
  return Result;
}

Value *getExtendSource(Value *V, bool &IsZExt) {
  IsZExt = false;
  if (isa<ZExtInst>(V)) {
    IsZExt = true;
    return cast<Instruction>(V)->getOperand(0);
  }
  if (isa<SExtInst>(V))
    return cast<Instruction>(V)->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(V)) {
    if (CE->getOpcode() == Instruction::ZExt) {
      IsZExt = true;
      return CE->getOperand(0);
    }
    if (CE->getOpcode() == Instruction::SExt)
      return CE->getOperand(0);
  }
  return nullptr;
}

static bool writesGlobalMemory(const Instruction &I) {
  const Value *Ptr = nullptr;
  if (auto *SI = dyn_cast<StoreInst>(&I))
    Ptr = SI->getPointerOperand();
  else if (auto *CX = dyn_cast<AtomicCmpXchgInst>(&I))
    Ptr = CX->getPointerOperand();
  else if (auto *RMW = dyn_cast<AtomicRMWInst>(&I))
    Ptr = RMW->getPointerOperand();
  if (Ptr)
    return getPointerAddressSpace(Ptr->getType()) == 1;
  if (auto *CB = dyn_cast<CallBase>(&I))
    return getZYTIntrinsicID(CB) == ZYTIntrinsic::burststore;
  return false;
}

bool mayFollowGlobalWrite(const Instruction *I) {
  const BasicBlock *BB = I->getParent();
  const Function *F = BB ? BB->getParent() : nullptr;
  // Nothing branches to an entry block, so there the earlier instructions are the whole history
  // within the function; other blocks would need a search over paths.
  if (!F || F->empty() || BB != &F->getEntryBlock())
    return true;
  for (const Instruction &Earlier : *BB) {
    // Tested before the write check, so that I's own write does not count.
    if (&Earlier == I)
      return false;
    if (writesGlobalMemory(Earlier))
      return true;
  }
  return false;
}

CacheHint decodeCacheHintOperands(const CallBase &Call, unsigned FlagOperand,
                                  unsigned LevelOperand) {
  if (FlagOperand >= Call.getNumOperands() || LevelOperand >= Call.getNumOperands())
    return {};
  auto *Flag = dyn_cast<ConstantInt>(Call.getOperand(FlagOperand));
  auto *Level = dyn_cast<ConstantInt>(Call.getOperand(LevelOperand));
  if (!Flag || !Level)
    return {};
  unsigned Flags = 0;
  // getZExtValue needs a value that fits 64 bits, so larger constants are ruled out first.
  if (Level->getValue().ule(4)) {
    switch (Level->getZExtValue()) {
    case 1:
      Flags = 0x4000;
      break;
    case 2:
      Flags = 0x8000;
      break;
    case 3:
      Flags = 0x10000;
      break;
    case 4:
      Flags = 0x20000;
      break;
    default:
      break;
    }
  }
  // Level 2 with a non-zero flag gives 0x8002; level 0 with a zero flag is still ok, with flags 0.
  if (!Flag->isZero())
    Flags += 0x2;
  return {true, Flags};
}

} // namespace pxc
