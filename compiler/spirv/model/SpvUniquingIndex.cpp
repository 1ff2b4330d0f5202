#include "spirv/model/SpvUniquingIndex.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/SmallPtrSet.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

size_t hashUniquingKey(const SpvObject &Object) {
  if (const auto *Type = spvDynCast<SpvType>(&Object))
    return Type->hashStructure();
  if (const auto *Constant = spvDynCast<SpvConstant>(&Object))
    return Constant->hashStructure();
  return static_cast<size_t>(Object.getKind());
}

void SpvUniquingIndex::insert(SpvObject *Object) { Pending.push_back(Object); }

void SpvUniquingIndex::filePending() {
  for (SpvObject *Object : Pending) {
    size_t Hash = hashUniquingKey(*Object);
    if (HashOf.try_emplace(Object, Hash).second)
      Buckets[Hash].push_back(Object);
  }
  Pending.clear();
}

void SpvUniquingIndex::erase(SpvObject *Object) {
  filePending();
  Stale.remove(Object);
  auto It = HashOf.find(Object);
  if (It == HashOf.end())
    return;
  auto Bucket = Buckets.find(It->second);
  HashOf.erase(It);
  if (Bucket == Buckets.end())
    return;
  SmallVectorImpl<SpvObject *> &Candidates = Bucket->second;
  Candidates.erase(std::remove(Candidates.begin(), Candidates.end(), Object), Candidates.end());
  if (Candidates.empty())
    Buckets.erase(Bucket);
}

void SpvUniquingIndex::markStale(SpvObject *Object) {
  // A pending object is hashed with its content of the time it is filed.
  if (HashOf.count(Object))
    Stale.insert(Object);
}

void SpvUniquingIndex::refreshStale() {
  // Copy: erase takes entries off the stale set.
  SmallVector<SpvObject *, 4> Objects(Stale.begin(), Stale.end());
  Stale.clear();
  for (SpvObject *Object : Objects) {
    erase(Object);
    insert(Object);
  }
}

SpvObject *SpvUniquingIndex::find(const SpvObject &Template, ArrayRef<SpvObject *> List) {
  filePending();
  refreshStale();
  auto Bucket = Buckets.find(hashUniquingKey(Template));
  if (Bucket == Buckets.end())
    return nullptr;
  SmallVector<SpvObject *, 2> Equal;
  for (SpvObject *Candidate : Bucket->second)
    if (Candidate->isEqual(Template))
      Equal.push_back(Candidate);
  if (Equal.size() <= 1)
    return Equal.empty() ? nullptr : Equal.front();
  // Several equal ones (declared twice in the binary): the first in the list.
  SmallPtrSet<SpvObject *, 4> EqualSet(Equal.begin(), Equal.end());
  for (SpvObject *Object : List)
    if (EqualSet.count(Object))
      return Object;
  return Equal.front();
}

} // namespace pxc
