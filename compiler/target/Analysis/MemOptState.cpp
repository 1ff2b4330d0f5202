/*
 * Finds or creates address computations and pointer casts that can stand in for a given GEP, and
 * remembers them in two caches: GEPs keyed by base pointer, casts keyed by the value they convert.
 * getOrCreateGEP tries the cache, then the base's users, and only then creates; castForUse gives
 * the result the GEP's type. Callbacks from the erase and replace queues reach forgetErased, which
 * drops a dying value from both caches.
 */
#include "target/Analysis/MemOptState.h"

#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/PointerUtils.h"

#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

MemOptState::MemOptState(const TypeSizeInfo &TSI, DominatorTree &DT) : TSI(TSI), DT(DT) {}

// The callbacks capture this, so a copied or moved object would hold callbacks that still point at
// the old one.
MemOptState::MemOptState(const TypeSizeInfo &TSI, DominatorTree &DT, AAResults &AA, MemorySSA &MSSA,
                         ModuleMemoryInfo &Memory)
    : storeEraser(0, [this](Value *V) { forgetErased(V); }),
      loadEraser(0, [this](Value *V) { forgetErased(V); }),
      replacer(false, [this](Value *V) { forgetErased(V); }), TSI(TSI), DT(DT), AA(&AA),
      MSSA(&MSSA), Memory(&Memory) {}

// V must still have its operands, since they are the keys that lead to its entries.
void MemOptState::forgetErased(Value *V) {
  if (Memory)
    forgetErasedPointer(*Memory, V);
  if (auto *GEP = dyn_cast<GetElementPtrInst>(V)) {
    auto It = gepCache.find(GEP->getPointerOperand());
    if (It != gepCache.end())
      erase_value(It->second, GEP);
  } else if (auto *Cast = dyn_cast<CastInst>(V)) {
    auto It = castCache.find(Cast->getOperand(0));
    if (It != castCache.end())
      erase_value(It->second, Cast);
  }
  // V may also be a key; a stale one could match a new value allocated at the same address.
  gepCache.erase(V);
  castCache.erase(V);
}

void MemOptState::flushQueues() {
  // Replacements go first, so they can still refer to loads and stores waiting in the erase
  // queues.
  replacer.apply();
  loadEraser.drain();
  storeEraser.drain();
}

Value *createPointerCastBefore(Value *V, Type *Ty, const Twine &Name, Instruction *InsertBefore) {
  if (V->getType() == Ty)
    return V;
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(V, Ty, Name, InsertBefore);
}

Value *MemOptState::castForUse(Value *Q, GetElementPtrInst *G, const char *Name) {
  if (Q->getType() == G->getType())
    return Q;
  auto &Casts = castCache[Q];
  for (Instruction *K : Casts)
    if (Value *Reusable = getReusableValue(K, G, DT))
      return Reusable;
  auto *Cast = cast<Instruction>(createPointerCastBefore(Q, G->getType(), Name, G));
  Casts.push_back(Cast);
  return Cast;
}

Value *MemOptState::getOrCreateGEP(GetElementPtrInst *G, ArrayRef<Value *> Indices) {
  Value *Base = G->getPointerOperand();
  Function *F = G->getFunction();
  Type *SourceType = G->getSourceElementType();
  auto HasIndices = [&](GetElementPtrInst *Q) {
    // Indices compare by pointer, which works for equal constants of one type because they are
    // uniqued. The source type must match since it scales them: index 1 steps 4 bytes over i32 but
    // 8 over i64.
    return Q != G && Q->getFunction() == F && Q->getSourceElementType() == SourceType &&
           Q->getNumIndices() == Indices.size() &&
           std::equal(Indices.begin(), Indices.end(), Q->idx_begin());
  };

  auto &Cached = gepCache[Base];
  for (GetElementPtrInst *Q : Cached)
    if (HasIndices(Q) && ensureDominates(Q, G, DT))
      return castForUse(Q, G, "BitCastUsedGep");

  // A GEP already in the function: its bitcasts may serve as well.
  for (User *U : Base->users()) {
    auto *Q = dyn_cast<GetElementPtrInst>(U);
    if (!Q || !HasIndices(Q) || !ensureDominates(Q, G, DT))
      continue;
    gepCache[Base].push_back(Q);
    if (Q->getType() != G->getType()) {
      auto &Casts = castCache[Q];
      for (User *QU : Q->users())
        if (auto *K = dyn_cast<BitCastInst>(QU); K && getReusableValue(K, G, DT)) {
          Casts.push_back(K);
          return K;
        }
    }
    return castForUse(Q, G, "BitCastUsedGep");
  }

  // Created right before G, so it dominates G. Another index count can end at another element
  // type, hence the cast below.
  auto *New = GetElementPtrInst::Create(SourceType, Base, Indices, "ExtractedOffsets", G);
  gepCache[Base].push_back(New);
  return castForUse(New, G, "BitCastBurstGep");
}

} // namespace pxc
