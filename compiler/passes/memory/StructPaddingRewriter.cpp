/*
 * Decides which mixed structures and arrays can have their padding members turned into integers,
 * and builds the replacement types. classify enters a type in Candidates, after which recordUse
 * and recordBitcast attach values to the entry and markUnrewritable can refuse it. keepRewritable
 * then erases the refused entries, and getRewrittenType relies on that, since it takes the mere
 * presence of a structure's entry as permission to rewrite.
 */
#include "passes/memory/StructPaddingRewriter.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Structures without a body (opaque objects) have no layout to keep.
bool hasLayout(Type *T) {
  // The empty structure is refused because getUniformUnitSize and classify both read member 0 once
  // this test has passed.
  if (auto *S = dyn_cast<StructType>(T))
    return !S->isOpaque() && S->getNumElements() != 0 && S->isSized();
  return T->isSized() && !isa<ScalableVectorType>(T);
}

Type *elementOf(Type *T) {
  if (auto *Array = dyn_cast<ArrayType>(T))
    return Array->getElementType();
  if (auto *Vector = dyn_cast<FixedVectorType>(T))
    return Vector->getElementType();
  return nullptr;
}

} // namespace

unsigned StructPaddingRewriter::getUniformUnitSize(Type *T) const {
  if (Type *Element = elementOf(T))
    return getUniformUnitSize(Element);
  if (auto *S = dyn_cast<StructType>(T)) {
    if (!hasLayout(S))
      return 0;
    // A mixed member yields 0 here, so the disagreement of an inner structure reaches the outer
    // one. {float, [4 x i8]} compares 4 with 1 and gives 0.
    unsigned First = getUniformUnitSize(S->getElementType(0));
    for (Type *Member : S->elements())
      if (getUniformUnitSize(Member) != First)
        return 0;
    return First;
  }
  if (!hasLayout(T))
    return 0;
  uint64_t Size = Sizes.getAllocSize(T);
  // A size of 8 gives 4, while 2 stays 2 and 6 stays 6.
  return Size <= 4 || Size % 4 != 0 ? static_cast<unsigned>(Size) : 4;
}

PaddingClass StructPaddingRewriter::classify(Type *T) {
  auto Known = MixedMemo.find(T);
  if (Known == MixedMemo.end()) {
    bool Mixed = hasLayout(T) && (T->isStructTy() || elementOf(T)) && getUniformUnitSize(T) == 0;
    MixedMemo[T] = Mixed;
    if (Mixed) {
      PaddedStructInfo Info;
      if (Type *Element = elementOf(T)) {
        // An array follows its element's verdict; a vector, whose element is neither structure nor
        // array, is refused.
        Info.rewritable =
            (Element->isStructTy() || Element->isArrayTy()) && classify(Element) == PC_Rewritable;
      } else {
        auto *S = cast<StructType>(T);
        unsigned Unit = getUniformUnitSize(S->getElementType(0));
        Info.rewritable = Unit != 0;
        for (unsigned I = 1, E = S->getNumElements(); I < E; ++I) {
          Type *Member = S->getElementType(I);
          unsigned MemberUnit = getUniformUnitSize(Member);
          if (MemberUnit == Unit)
            continue;
          Info.padding.insert(I);
          // With a float first the unit is 4: [8 x i8] passes, as 8 % 4 is 0, but [6 x i8] leaves
          // 2 and refuses the whole structure. An i8 followed by an i32 is refused because unit 4
          // exceeds unit 1. A nested mixed member has unit 0 and can still pass as padding, to be
          // replaced whole.
          if (Unit == 0 || Sizes.getAllocSize(Member) % Unit != 0 || MemberUnit > Unit)
            Info.rewritable = false;
        }
      }
      Candidates.insert({T, std::move(Info)});
    }
    // Looked up again because the insertion above, or the recursive classify of an element, may
    // have rehashed the map and invalidated the iterator.
    Known = MixedMemo.find(T);
  }
  if (!Known->second)
    return PC_Uniform;
  // The memo outlives the entry: a mixed type that keepRewritable erased is still reported as
  // PC_Mixed.
  auto Entry = Candidates.find(T);
  return Entry != Candidates.end() && Entry->second.rewritable ? PC_Rewritable : PC_Mixed;
}

bool StructPaddingRewriter::isPaddingMember(Type *S, unsigned Index) const {
  auto Entry = Candidates.find(S);
  return Entry == Candidates.end() || Entry->second.padding.count(Index) != 0;
}

bool StructPaddingRewriter::pathTouchesPadding(Type *T, ArrayRef<unsigned> Indices) const {
  for (unsigned Index : Indices) {
    if (auto *S = dyn_cast<StructType>(T)) {
      // A uniform structure has no entry, so stepping into one also answers true; false means that
      // every step was resolved to a member known not to be padding.
      if (isPaddingMember(S, Index) || Index >= S->getNumElements())
        return true;
      T = S->getElementType(Index);
    } else if (Type *Element = elementOf(T)) {
      T = Element;
    } else {
      return true;
    }
  }
  return false;
}

void StructPaddingRewriter::recordUse(Value *V, Type *T) {
  if (!Recorded.insert(V).second)
    return;
  // Classify T first: indexing creates a missing entry with rewritable false, and the insert in
  // classify would not replace it.
  Candidates[T].objects.emplace_back(V);
}

void StructPaddingRewriter::recordBitcast(Value *Cast, Type *T) {
  Candidates[T].bitcasts.emplace_back(Cast);
}

void StructPaddingRewriter::markUnrewritable(Type *T) {
  auto Entry = Candidates.find(T);
  if (Entry == Candidates.end())
    return;
  Entry->second.rewritable = false;
  Entry->second.padding.clear();
  Entry->second.objects.clear();
  Entry->second.bitcasts.clear();
  // An array is rewritten with its element: a refused array refuses it.
  if (Type *Element = elementOf(T))
    markUnrewritable(Element);
}

bool StructPaddingRewriter::stillRewritable(Type *T) const {
  auto Entry = Candidates.find(T);
  if (Entry == Candidates.end() || !Entry->second.rewritable)
    return false;
  // Refusing an element does not update the arrays over it, so an array's own flag may be stale
  // and the element is asked as well.
  Type *Element = elementOf(T);
  return !Element || stillRewritable(Element);
}

bool StructPaddingRewriter::keepRewritable() {
  // Erasing from a MapVector shifts later entries, so the types are gathered before any is
  // removed.
  SmallVector<Type *, 8> Dropped;
  for (auto &Entry : Candidates)
    if (!stillRewritable(Entry.first))
      Dropped.push_back(Entry.first);
  for (Type *T : Dropped)
    Candidates.erase(T);
  return !Candidates.empty();
}

Type *StructPaddingRewriter::getRewrittenType(Type *T) {
  // The memo is needed for correctness: StructType::create makes a distinct type on each call, and
  // two users of T must get the same one.
  if (Type *Known = Rewritten.lookup(T))
    return Known;
  Type *Result = T;
  if (auto *Array = dyn_cast<ArrayType>(T)) {
    Type *Element = getRewrittenType(Array->getElementType());
    if (Element != Array->getElementType())
      Result = ArrayType::get(Element, Array->getNumElements());
  } else if (auto *Vector = dyn_cast<FixedVectorType>(T)) {
    Type *Element = getRewrittenType(Vector->getElementType());
    if (Element != Vector->getElementType())
      Result = FixedVectorType::get(Element, Vector->getNumElements());
  } else if (isRemaining(T) && T->isStructTy()) {
    auto *S = cast<StructType>(T);
    unsigned Unit = getUniformUnitSize(S->getElementType(0));
    Type *Word = IntegerType::get(S->getContext(), 8 * Unit);
    const PaddedStructInfo &Info = Candidates.find(T)->second;
    SmallVector<Type *, 8> Members(S->element_begin(), S->element_end());
    for (unsigned I : Info.padding) {
      // With unit 4, [12 x i8] becomes [3 x i32] and [4 x i8] a plain i32. Unit is not 0 for an
      // entry that survived keepRewritable.
      uint64_t Count = Sizes.getAllocSize(Members[I]) / Unit;
      Members[I] = Count > 1 ? static_cast<Type *>(ArrayType::get(Word, Count)) : Word;
    }
    // A packed structure stays packed: no member offset may move.
    Result = StructType::create(S->getContext(), Members, S->hasName() ? S->getName() : "",
                                S->isPacked());
  }
  Rewritten[T] = Result;
  return Result;
}

} // namespace pxc
