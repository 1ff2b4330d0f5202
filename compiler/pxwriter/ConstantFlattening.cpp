//===- ConstantFlattening.cpp - Constants as 32-bit register words --------===//
//
// Constants nest as deep as their types, so the walk keeps its own stack of
// elements still to write instead of recursing.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/ConstantFlattening.h"

#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

#include <algorithm>
#include <limits>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint64_t NoLimit = std::numeric_limits<uint64_t>::max();

// Null pointers of the private and local address spaces are all ones.
bool nullIsAllOnes(unsigned AddrSpace) {
  return AddrSpace == addrspace::Private || AddrSpace == addrspace::Local;
}

// Whether a zero value of T holds a pointer whose null is all ones.
bool zeroHoldsAllOnesNull(Type *T) {
  SmallVector<Type *, 8> Work{T};
  SmallPtrSet<Type *, 8> Seen;
  while (!Work.empty()) {
    Type *Cur = Work.pop_back_val();
    if (!Seen.insert(Cur).second)
      continue;
    if (auto *PT = dyn_cast<PointerType>(Cur)) {
      if (nullIsAllOnes(PT->getAddressSpace()))
        return true;
    } else if (auto *VT = dyn_cast<VectorType>(Cur)) {
      Work.push_back(VT->getElementType());
    } else if (auto *AT = dyn_cast<ArrayType>(Cur)) {
      Work.push_back(AT->getElementType());
    } else if (auto *ST = dyn_cast<StructType>(Cur)) {
      Work.append(ST->element_begin(), ST->element_end());
    }
  }
  return false;
}

// The constant a constant expression stands for here: the operand it casts.
const Constant *stripExpressions(const Constant *K) {
  while (const auto *CE = dyn_cast<ConstantExpr>(K)) {
    if (CE->getNumOperands() == 0)
      break;
    K = CE->getOperand(CE->getNumOperands() - 1);
  }
  return K;
}

bool isElementwise(const Constant *K) {
  return isa<ConstantArray>(K) || isa<ConstantStruct>(K) || isa<ConstantVector>(K) ||
         (isa<ConstantAggregateZero>(K) && zeroHoldsAllOnesNull(K->getType()));
}

class WordFlattener {
public:
  WordFlattener(uint32_t *Dst, uint32_t *End, const TypeSizeInfo &TSI)
      : dst(Dst), capacity(End > Dst ? uint64_t(End - Dst) : 0), tsi(TSI) {}

  uint32_t *flatten(const Constant *K) {
    visit(K, NoLimit);
    return finish();
  }

  uint32_t *flattenMembers(const Constant *K) {
    if (const auto *Data = dyn_cast<ConstantDataSequential>(K)) {
      writeDataElements(Data, NoLimit);
    } else if (isElementwise(K) && !isa<ConstantAggregateZero>(K)) {
      pushElements(K, NoLimit);
    } else {
      visit(K, NoLimit);
    }
    return finish();
  }

private:
  // An element still to write, or (K null) the zero fill up to PadTo.
  struct Item {
    const Constant *k;
    uint64_t limit;
    uint64_t padTo;
  };

  uint32_t *finish() {
    while (!stack.empty()) {
      Item Next = stack.pop_back_val();
      if (Next.k)
        visit(Next.k, Next.limit);
      else
        padTo(Next.padTo);
    }
    return dst + std::min(pos, capacity);
  }

  // Writes one word unless it would pass Limit; the image ends at capacity.
  void put(uint32_t Word, uint64_t Limit) {
    if (pos >= Limit)
      return;
    if (pos < capacity)
      dst[pos] = Word;
    ++pos;
  }

  // Zero words go only where the destination is not zero already: a
  // zero-filled destination keeps the pages of a long zero tail untouched
  // (and unbacked).
  void padTo(uint64_t To) {
    for (const uint64_t Stop = std::min(To, capacity); pos < Stop; ++pos)
      if (dst[pos] != 0)
        dst[pos] = 0;
    pos = std::max(pos, To);
  }

  // K takes exactly its type's slots from here, and never passes Limit.
  void visit(const Constant *K, uint64_t Limit) {
    uint64_t Slots = tsi.getNumDwords(K->getType());
    uint64_t End = std::min(pos + Slots, Limit);
    const Constant *S = stripExpressions(K);
    if (const auto *Data = dyn_cast<ConstantDataSequential>(S)) {
      writeDataElements(Data, End);
      padTo(End);
    } else if (isElementwise(S)) {
      stack.push_back({nullptr, 0, End});
      pushElements(S, End);
    } else {
      writeScalar(S, End);
      padTo(End);
    }
  }

  void pushElements(const Constant *Aggregate, uint64_t Limit) {
    if (const auto *Zero = dyn_cast<ConstantAggregateZero>(Aggregate)) {
      for (unsigned I = Zero->getElementCount().getKnownMinValue(); I-- > 0;)
        stack.push_back({Zero->getElementValue(I), Limit, 0});
      return;
    }
    for (unsigned I = Aggregate->getNumOperands(); I-- > 0;)
      stack.push_back({Aggregate->getAggregateElement(I), Limit, 0});
  }

  void writeInteger(const APInt &V, uint64_t Limit) {
    if (V.getBitWidth() == 64) {
      put(static_cast<uint32_t>(V.getZExtValue()), Limit);
      put(static_cast<uint32_t>(V.getZExtValue() >> 32), Limit);
      return;
    }
    put(static_cast<uint32_t>(V.extractBitsAsZExtValue(std::min(V.getBitWidth(), 32u), 0)), Limit);
  }

  void writeFloat(const APFloat &V, uint64_t Limit) {
    unsigned Bits = APFloat::getSizeInBits(V.getSemantics());
    if (Bits == 32 || Bits == 16) {
      put(static_cast<uint32_t>(V.bitcastToAPInt().getZExtValue()), Limit);
      return;
    }
    APFloat Double = V;
    bool LosesInfo = false;
    Double.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
    writeInteger(Double.bitcastToAPInt(), Limit);
  }

  void writeScalar(const Constant *S, uint64_t Limit) {
    if (const auto *CI = dyn_cast<ConstantInt>(S)) {
      writeInteger(CI->getValue(), Limit);
    } else if (const auto *CF = dyn_cast<ConstantFP>(S)) {
      writeFloat(CF->getValueAPF(), Limit);
    } else if (const auto *Null = dyn_cast<ConstantPointerNull>(S)) {
      unsigned AS = Null->getType()->getAddressSpace();
      uint32_t Word = nullIsAllOnes(AS) ? 0xFFFFFFFFu : 0;
      for (unsigned I = 0, N = tsi.getPointerSizeInDwords(AS); I < N; ++I)
        put(Word, Limit);
    }
    // Zero and undefined values, and addresses not known here, are zero.
  }

  void writeDataElements(const ConstantDataSequential *Data, uint64_t Limit) {
    Type *ElementType = Data->getElementType();
    uint64_t ElementSlots = tsi.getNumDwords(ElementType);
    for (unsigned I = 0, N = Data->getNumElements(); I < N && pos < Limit; ++I) {
      uint64_t ElementEnd = std::min(pos + ElementSlots, Limit);
      if (ElementType->isIntegerTy())
        writeInteger(APInt(ElementType->getIntegerBitWidth(), Data->getElementAsInteger(I)),
                     ElementEnd);
      else
        writeFloat(Data->getElementAsAPFloat(I), ElementEnd);
      padTo(ElementEnd);
    }
  }

  uint32_t *dst;
  uint64_t capacity;
  const TypeSizeInfo &tsi;
  uint64_t pos = 0;
  SmallVector<Item, 32> stack;
};

} // namespace

uint32_t *flattenConstantToWords(uint32_t *Dst, uint32_t *End, const Constant *K,
                                 const TypeSizeInfo &TSI) {
  if (!K)
    return Dst;
  return WordFlattener(Dst, End, TSI).flatten(K);
}

uint32_t *flattenConstantAggregate(uint32_t *Dst, uint32_t *End, const Constant *Aggregate,
                                   const TypeSizeInfo &TSI) {
  if (!Aggregate)
    return Dst;
  return WordFlattener(Dst, End, TSI).flattenMembers(Aggregate);
}

} // namespace pxc
