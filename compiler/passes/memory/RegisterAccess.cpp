/*
 * Works out which register unit a type is stored in and emits the instructions that address,
 * split, merge and rebuild values in that unit. The register element type decides the rest: its
 * width gives the integer type getRegisterAddress points at and the shift from bytes to register
 * numbers. Values travel as flat lists: flattenToElements takes one apart, repackElements changes
 * the width of the pieces, and buildFromElements consumes the list to form the wanted type, so
 * KeepThree has to agree at both ends. Both struct lookups rest on locateMember. No state is kept
 * between calls.
 */
#include "passes/memory/RegisterAccess.h"

#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/NoFolder.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace pxc {

namespace {

// Sizes of a multiple of 4 from 8 bytes up share the class of 4: such
// elements are read as 32-bit words.
uint64_t sizeClass(uint64_t Size) { return Size % 4 == 0 && Size >= 8 ? 4 : Size; }

unsigned bitWidth(Type *T, const DataLayout &DL) {
  return static_cast<unsigned>(DL.getTypeSizeInBits(T).getFixedSize());
}

// Pads a count of elements: a 3-element vector takes 4 unless KeepThree.
bool padsThree(Type *T, bool KeepThree) {
  auto *V = dyn_cast<FixedVectorType>(T);
  return V && V->getNumElements() == 3 && !KeepThree;
}

// V as an integer of its own width.
Value *toInteger(IRBuilder<> &B, Value *V, const DataLayout &DL) {
  Type *T = V->getType();
  if (T->isIntegerTy())
    return V;
  // A bitcast cannot turn a pointer into an integer, so pointers take ptrtoint at the width the
  // data layout gives their address space; fromInteger mirrors this with inttoptr.
  if (T->isPointerTy())
    return B.CreatePtrToInt(V, B.getIntNTy(bitWidth(T, DL)), "SrcElemIntBitcast");
  return B.CreateBitCast(V, B.getIntNTy(bitWidth(T, DL)), "SrcElemIntBitcast");
}

// An integer back to T.
Value *fromInteger(IRBuilder<> &B, Value *V, Type *T) {
  if (T == V->getType())
    return V;
  if (T->isPointerTy())
    return B.CreateIntToPtr(V, T, "SrcElemBitcastBack");
  return B.CreateBitCast(V, T, "SrcElemBitcastBack");
}

// The member of S holding ByteOffset, descending to a scalar: its indices,
// type, the offset where it starts and whether the last step went into an
// array or a vector.
struct MemberLocation {
  Type *type = nullptr;
  uint64_t start = 0;
  bool inSequence = false;
};

// Walks down one level per turn, moving the whole steps of ByteOffset into start and keeping the
// rest in Offset. For { i32, [4 x i16] } and offset 6, the struct step picks member 1 at 4 and
// leaves 2, then the array step picks element 1 and leaves 0: indices 1, 1, start 6, type i16,
// inSequence true. Indices is appended to, so the caller supplies the leading 0 of a GEP.
MemberLocation locateMember(StructType *S, uint64_t ByteOffset, SmallVectorImpl<Value *> &Indices,
                            const TypeSizeInfo &Sizes) {
  const DataLayout &DL = Sizes.getDataLayout();
  IntegerType *I32 = Type::getInt32Ty(S->getContext());
  MemberLocation Where;
  Type *T = S;
  uint64_t Offset = ByteOffset;
  while (true) {
    if (auto *ST = dyn_cast<StructType>(T)) {
      const StructLayout *SL = DL.getStructLayout(ST);
      // An empty struct, or an offset at or past the end, has no member to enter; the walk stops
      // and the struct itself becomes the answer's type.
      if (ST->getNumElements() == 0 || Offset >= SL->getSizeInBytes())
        break;
      unsigned Member = SL->getElementContainingOffset(Offset);
      Indices.push_back(ConstantInt::get(I32, Member));
      uint64_t MemberStart = SL->getElementOffset(Member);
      Where.start += MemberStart;
      Offset -= MemberStart;
      T = ST->getElementType(Member);
      Where.inSequence = false;
      continue;
    }
    Type *Element = nullptr;
    if (auto *AT = dyn_cast<ArrayType>(T))
      Element = AT->getElementType();
    else if (auto *VT = dyn_cast<FixedVectorType>(T))
      Element = VT->getElementType();
    if (!Element)
      break;
    // The minimum of 1 keeps the division below defined for elements of size zero.
    uint64_t Size = std::max<uint64_t>(Sizes.getAllocSize(Element), 1);
    Indices.push_back(ConstantInt::get(I32, Offset / Size));
    Where.start += Offset / Size * Size;
    Offset %= Size;
    T = Element;
    Where.inSequence = true;
  }
  Where.type = T;
  return Where;
}

} // namespace

// The first member that has a register element type supplies the answer and the others only have
// to share its size class: { i64, float } gives i64 (8 counts as 4), while { i32, i16 } is mixed.
// Mixed is set but not cleared here, so the caller has to pass it in as false.
Type *getRegisterElementType(Type *T, const TypeSizeInfo &Sizes, bool &Mixed) {
  while (true) {
    if (auto *AT = dyn_cast<ArrayType>(T)) {
      T = AT->getElementType();
      continue;
    }
    if (auto *VT = dyn_cast<VectorType>(T)) {
      T = VT->getElementType();
      continue;
    }
    break;
  }
  auto *ST = dyn_cast<StructType>(T);
  if (!ST)
    return T;
  Type *Common = nullptr;
  uint64_t CommonClass = 0;
  for (Type *Member : ST->elements()) {
    bool MemberMixed = false;
    Type *R = getRegisterElementType(Member, Sizes, MemberMixed);
    if (MemberMixed) {
      Mixed = true;
      return Type::getInt32Ty(T->getContext());
    }
    // A nested empty struct holds no register and so has no say in the common type.
    if (!R)
      continue;
    uint64_t Class = sizeClass(Sizes.getAllocSize(R));
    if (!Common) {
      Common = R;
      CommonClass = Class;
    } else if (Class != CommonClass) {
      Mixed = true;
      return Type::getInt32Ty(T->getContext());
    }
  }
  return Common;
}

unsigned getRegisterWidth(Type *RegisterElement, const TypeSizeInfo &Sizes) {
  // Divides the size by the number of 32-bit words it needs, rounded up: 2 / 1 = 2, 8 / 2 = 4 and
  // 12 / 3 = 4. The minimum of 1 avoids a division by zero for a type without size.
  uint64_t Size = std::max<uint64_t>(Sizes.getAllocSize(RegisterElement), 1);
  return static_cast<unsigned>(Size / divideCeil(Size, 4));
}

IntegerType *getRegisterIntegerType(Type *RegisterElement, const TypeSizeInfo &Sizes) {
  return IntegerType::get(RegisterElement->getContext(),
                          getRegisterWidth(RegisterElement, Sizes) * 8);
}

// Two types are compatible when their register element types have the same
// size, or both a multiple of 4 bytes; a pointer matches a non-pointer of
// as many 32-bit slots. Mixed or empty structs match nothing.
bool isRegisterCompatible(Type *A, Type *B, const TypeSizeInfo &Sizes) {
  bool MixedA = false, MixedB = false;
  Type *RA = getRegisterElementType(A, Sizes, MixedA);
  Type *RB = getRegisterElementType(B, Sizes, MixedB);
  if (MixedA || MixedB || !RA || !RB)
    return false;
  if (RA->isPointerTy() != RB->isPointerTy()) {
    Type *Pointer = RA->isPointerTy() ? RA : RB;
    Type *Other = RA->isPointerTy() ? RB : RA;
    return Sizes.getNumDwords(Other) ==
           Sizes.getPointerSizeInDwords(Pointer->getPointerAddressSpace());
  }
  // An i64 and a float match here, since 8 and 4 are both whole words, but an i16 and a float do
  // not.
  uint64_t SizeA = Sizes.getAllocSize(RA), SizeB = Sizes.getAllocSize(RB);
  return SizeA == SizeB || (SizeA % 4 == 0 && SizeB % 4 == 0);
}

Value *getRegisterAddress(Value *Base, Value *Offset, bool OffsetInBytes, unsigned AS,
                          Instruction *InsertPt, const TypeSizeInfo &Sizes) {
  // Instructions even over a global: the writer translates instructions.
  IRBuilder<NoFolder> B(InsertPt);
  Type *Pointee = getPointerElementType(Base->getType());
  bool Mixed = false;
  Type *RegisterElement = getRegisterElementType(Pointee, Sizes, Mixed);
  if (!RegisterElement)
    RegisterElement = B.getInt8Ty();
  IntegerType *RegisterInt = getRegisterIntegerType(RegisterElement, Sizes);
  unsigned Width = getRegisterWidth(RegisterElement, Sizes);
  auto *ConstOffset = dyn_cast<ConstantInt>(Offset);
  bool ZeroOffset = ConstOffset && ConstOffset->isZero();

  Value *Ptr = Base;
  Type *PtrElement = Pointee;
  SmallVector<Value *, 4> Indices;
  // Picks the pointer that the final GEP starts from. An object that already is one register
  // integer is indexed directly, and a mixed struct keeps its own type because its members are
  // reached by struct indices.
  if (Pointee != RegisterInt && !Mixed) {
    bool Reached = false;
    if (RegisterElement == RegisterInt && !ZeroOffset) {
      // Index the object's own array of registers.
      Type *T = Pointee;
      Indices.push_back(ConstantInt::get(Offset->getType(), 0));
      // Adds one 0 for each outer array or vector, so that the register number lands on the
      // innermost one. A struct around the array ends the walk without reaching the register type,
      // which leads to the cast below.
      while (isa<ArrayType>(T) || isa<VectorType>(T)) {
        T = isa<ArrayType>(T) ? T->getArrayElementType() : cast<VectorType>(T)->getElementType();
        if (T == RegisterInt)
          break;
        Indices.push_back(ConstantInt::get(Offset->getType(), 0));
      }
      Reached = T == RegisterInt;
    }
    if (!Reached) {
      // The zeros gathered above belong to the object's own type and would be wrong on a plain
      // register pointer.
      Indices.clear();
      Ptr = B.CreateBitCast(
          Base, PointerType::get(RegisterInt, Base->getType()->getPointerAddressSpace()),
          "BufferPrimitiveCast");
      PtrElement = RegisterInt;
    }
  }
  if (Ptr->getType()->getPointerAddressSpace() != AS)
    Ptr = B.CreateAddrSpaceCast(Ptr, PointerType::get(PtrElement, AS), "BufferAddrSpcCast");
  // No GEP is needed for the first register. The result points to the register integer, except for
  // a mixed object, where it keeps the object's own type.
  if (ZeroOffset)
    return Ptr;

  if (Mixed) {
    // Only constant offsets reach a mixed struct (the caller leaves the
    // others alone).
    Indices.assign({B.getInt32(0)});
    if (ConstOffset && isa<StructType>(PtrElement))
      structIndicesForOffset(cast<StructType>(PtrElement), ConstOffset->getZExtValue(), Indices,
                             Sizes);
    return B.CreateInBoundsGEP(PtrElement, Ptr, Indices, "pointer_in_regs");
  }
  Value *Index = Offset;
  // With 4-byte registers the shift is 2, so byte offset 12 becomes register 3. Offset 14 gives 3
  // as well: the position inside the register is dropped here and has to be recovered by the
  // caller, for example with extractAtDynamicOffset.
  if (OffsetInBytes && Width > 1) {
    unsigned Shift = Log2_32(Width);
    if (ConstOffset)
      Index = ConstantInt::get(Offset->getType(), ConstOffset->getZExtValue() >> Shift);
    else
      Index = B.CreateLShr(Offset, Shift, "offset_for_reg");
  }
  Indices.push_back(Index);
  // The index counts registers of the whole object and may run past the innermost array: register
  // 9 of [2 x [8 x i32]] becomes 0, 0, 9. For that reason this GEP is not marked inbounds.
  return B.CreateGEP(PtrElement, Ptr, Indices, "pointer_in_regs");
}

Value *getElementIndex(Value *ByteOffset, uint64_t ElementSize, IntegerType *Ty,
                       Instruction *InsertPt) {
  // Here, and when a multiply is undone below, the result keeps the type of the offset. It has
  // type Ty only after a division, so callers must adjust the width themselves.
  if (ElementSize <= 1)
    return ByteOffset;
  // A multiply by the element size already holds the index. Any other byte
  // offset is divided: taking an operand or the offset itself as the index
  // (right only for that multiply) would shift the wrong bits.
  auto *Mul = dyn_cast<BinaryOperator>(ByteOffset);
  auto *Step = Mul && Mul->getOpcode() == Instruction::Mul
                   ? dyn_cast<ConstantInt>(Mul->getOperand(1))
                   : nullptr;
  // For 2-byte elements, i * 2 gives back i, while i * 4 does not match and is divided by 2.
  if (Step && Step->getZExtValue() == ElementSize)
    return Mul->getOperand(0);
  IRBuilder<> B(InsertPt);
  return B.CreateUDiv(B.CreateZExtOrTrunc(ByteOffset, Ty), ConstantInt::get(Ty, ElementSize),
                      "originalOffset");
}

Value *extractAtDynamicOffset(Value *Register, Type *Target, Value *ByteOffset,
                              Instruction *InsertPt, const TypeSizeInfo &Sizes) {
  IRBuilder<> B(InsertPt);
  const DataLayout &DL = Sizes.getDataLayout();
  if (Target->isArrayTy() || Target->isVectorTy()) {
    // A narrow aggregate: its 16 bits, split into its elements.
    Value *Bits = extractAtDynamicOffset(Register, B.getInt16Ty(), ByteOffset, InsertPt, Sizes);
    Type *Element = isa<ArrayType>(Target) ? Target->getArrayElementType()
                                           : cast<VectorType>(Target)->getElementType();
    SmallVector<Value *, 4> Elements;
    repackElements({Bits}, Bits->getType(), Elements, Element, InsertPt, {}, false, Sizes);
    return buildFromElements(Target, Elements, /*KeepThree=*/true, InsertPt);
  }
  // The shifting is done on integers, so a half, float or pointer is cut out as an integer of its
  // width and turned back at the end.
  Type *Work = Target->isHalfTy() ? B.getInt16Ty() : Target;
  if (!Work->isIntegerTy())
    Work = B.getIntNTy(bitWidth(Target, DL));
  auto *RegisterTy = cast<IntegerType>(Register->getType());
  uint64_t ElementSize = std::max<uint64_t>(Sizes.getAllocSize(Work), 1);
  uint64_t RegisterSize = DL.getTypeAllocSize(RegisterTy);

  Value *Index = getElementIndex(ByteOffset, ElementSize, RegisterTy, InsertPt);
  // Reduces the element index to a lane of this register. For an i16 at byte offset 6 of an i32
  // register, the index is 3, the lane 3 % 2 = 1 and the shift 16, which selects the upper half.
  // The target must not be larger than the register, or the divisor would be 0.
  Value *Lane =
      B.CreateURem(B.CreateZExtOrTrunc(Index, RegisterTy),
                   ConstantInt::get(RegisterTy, RegisterSize / ElementSize), "offsetIntoSrc");
  Value *Shift = B.CreateMul(Lane, ConstantInt::get(RegisterTy, ElementSize * 8), "shiftAmount");
  Value *Bits = B.CreateTrunc(B.CreateLShr(Register, Shift), B.getIntNTy(bitWidth(Work, DL)));
  return fromInteger(B, Bits, Target);
}

// Lays the source out as bit ranges and, for each target in turn, gathers the ranges that overlap
// it. Four i8 become one i32 by shifts of 0, 8, 16 and 24 joined with or; one i32 becomes two i16
// by a truncation and by a shift right of 16 followed by a truncation.
void repackElements(ArrayRef<Value *> Source, Type *SourceElement, SmallVectorImpl<Value *> &Target,
                    Type *TargetElement, Instruction *InsertPt, ArrayRef<Type *> Members,
                    bool Mixed, const TypeSizeInfo &Sizes) {
  (void)SourceElement; // each source element gives its own width
  IRBuilder<> B(InsertPt);
  const DataLayout &DL = Sizes.getDataLayout();

  // The source as one stream of bits, element 0 lowest.
  struct Piece {
    Value *bits;
    uint64_t start, width;
  };
  SmallVector<Piece, 16> Pieces;
  uint64_t Total = 0;
  for (Value *V : Source) {
    uint64_t Width = bitWidth(V->getType(), DL);
    Pieces.push_back({toInteger(B, V, DL), Total, Width});
    Total += Width;
  }

  SmallVector<Type *, 16> Targets;
  if (Mixed) {
    Targets.append(Members.begin(), Members.end());
  } else {
    // Only whole targets are produced: three i16 hold 48 bits and give a single i32, with the last
    // 16 bits left out.
    uint64_t Width = std::max<uint64_t>(bitWidth(TargetElement, DL), 1);
    Targets.assign(static_cast<size_t>(Total / Width), TargetElement);
  }

  uint64_t At = 0;
  size_t First = 0;
  for (Type *T : Targets) {
    uint64_t Width = bitWidth(T, DL);
    IntegerType *IntTy = B.getIntNTy(static_cast<unsigned>(Width));
    uint64_t End = At + Width;
    // Skips only the pieces that end before this target. A piece wider than the targets stays
    // current, because the next target is cut from it too.
    while (First < Pieces.size() && Pieces[First].start + Pieces[First].width <= At)
      ++First;
    Value *Acc = nullptr;
    for (size_t K = First; K < Pieces.size() && Pieces[K].start < End; ++K) {
      const Piece &P = Pieces[K];
      Value *V = P.bits;
      // The order of steps matters: a narrow piece is widened before it is shifted left, so its
      // bits are not lost, and a wide piece is shifted right before it is truncated, so its high
      // bits can still be reached.
      if (P.width < Width) {
        // Wider target: the source pieces are placed side by side.
        V = B.CreateZExt(V, IntTy, "SrcElemExtended");
        if (P.start > At)
          V = B.CreateShl(V, P.start - At, "SrcElemShl");
        else if (P.start < At)
          V = B.CreateLShr(V, At - P.start, "SrcLShr");
      } else {
        // Narrower target (or as wide): cut out of the source piece.
        if (P.start < At)
          V = B.CreateLShr(V, At - P.start, "SrcLShr");
        if (P.width > Width)
          V = B.CreateTrunc(V, IntTy, "SrcElemTrunc");
        if (P.start > At)
          V = B.CreateShl(V, P.start - At, "SrcElemShl");
      }
      Acc = Acc ? B.CreateOr(Acc, V) : V;
    }
    // With Mixed the member list can reach beyond the source bits; such a member has no piece and
    // becomes undef.
    if (!Acc)
      Acc = UndefValue::get(IntTy);
    Target.push_back(fromInteger(B, Acc, T));
    At = End;
  }
}

// Goes through members depth first, which is the order buildFromElements expects. With KeepThree
// false a <3 x float> gives four entries, the last of them undef, so a list made this way must be
// rebuilt with KeepThree false as well.
void flattenToElements(Value *V, SmallVectorImpl<Value *> &Elements, bool KeepThree,
                       Instruction *InsertPt) {
  IRBuilder<> B(InsertPt);
  Type *T = V->getType();
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    for (unsigned I = 0, E = VT->getNumElements(); I != E; ++I)
      Elements.push_back(B.CreateExtractElement(V, B.getInt32(I)));
    if (padsThree(T, KeepThree))
      Elements.push_back(UndefValue::get(VT->getElementType()));
    return;
  }
  unsigned Members = 0;
  if (auto *AT = dyn_cast<ArrayType>(T))
    Members = static_cast<unsigned>(AT->getNumElements());
  else if (auto *ST = dyn_cast<StructType>(T))
    Members = ST->getNumElements();
  else {
    Elements.push_back(V);
    return;
  }
  for (unsigned I = 0; I != Members; ++I)
    flattenToElements(B.CreateExtractValue(V, I), Elements, KeepThree, InsertPt);
}

namespace {

// Next is shared by the whole recursion, so each scalar slot of T takes the next element in
// depth-first order.
Value *buildAt(Type *T, ArrayRef<Value *> Elements, size_t &Next, bool KeepThree, IRBuilder<> &B) {
  const DataLayout &DL = B.GetInsertBlock()->getModule()->getDataLayout();
  // Consumes one element even when it cannot be used. A list that is too short, or an element of
  // another width, yields undef for that slot without shifting the ones after it.
  auto Take = [&](Type *Ty) -> Value * {
    Value *V = Next < Elements.size() ? Elements[Next] : UndefValue::get(Ty);
    ++Next;
    if (V->getType() == Ty)
      return V;
    // An element of another type of the same width (an integer standing
    // for a float or a pointer) is reinterpreted.
    if (V->getType()->isSingleValueType() && bitWidth(V->getType(), DL) == bitWidth(Ty, DL))
      return B.CreateBitOrPointerCast(V, Ty);
    return UndefValue::get(Ty);
  };
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Value *Result = UndefValue::get(VT);
    for (unsigned I = 0, E = VT->getNumElements(); I != E; ++I)
      Result = B.CreateInsertElement(Result, Take(VT->getElementType()), B.getInt32(I));
    // Steps over the padding entry that flattenToElements adds after three lanes.
    if (padsThree(T, KeepThree))
      ++Next;
    return Result;
  }
  SmallVector<Type *, 8> Members;
  if (auto *AT = dyn_cast<ArrayType>(T))
    Members.assign(static_cast<size_t>(AT->getNumElements()), AT->getElementType());
  else if (auto *ST = dyn_cast<StructType>(T))
    Members.append(ST->element_begin(), ST->element_end());
  else
    return Take(T);
  Value *Result = UndefValue::get(T);
  for (unsigned I = 0; I != Members.size(); ++I)
    Result = B.CreateInsertValue(Result, buildAt(Members[I], Elements, Next, KeepThree, B), I);
  return Result;
}

} // namespace

Value *buildFromElements(Type *T, SmallVectorImpl<Value *> &Elements, bool KeepThree,
                         Instruction *InsertPt) {
  IRBuilder<> B(InsertPt);
  size_t Next = 0;
  Value *Result = buildAt(T, Elements, Next, KeepThree, B);
  // Next also counts slots that found no element, so it can exceed the size of the list and is
  // capped before erasing.
  Elements.erase(Elements.begin(), Elements.begin() + std::min(Next, Elements.size()));
  return Result;
}

Type *structIndicesForOffset(StructType *S, uint64_t ByteOffset, SmallVectorImpl<Value *> &Indices,
                             const TypeSizeInfo &Sizes) {
  return locateMember(S, ByteOffset, Indices, Sizes).type;
}

// Visits the members from ByteOffset up to the end of the access. An i32 access at offset 0 of {
// i16, i16, i32 } yields pointers to members 0 and 1, then stops at byte 4. A Base that does not
// point to a struct gives an empty result.
StructElementPointers buildStructElementPointers(Value *Base, Type *Access, uint64_t ByteOffset,
                                                 Instruction *InsertPt, const TypeSizeInfo &Sizes) {
  StructElementPointers Result;
  auto *S = dyn_cast<StructType>(getPointerElementType(Base->getType()));
  if (!S)
    return Result;
  IRBuilder<NoFolder> B(InsertPt);
  const uint64_t AccessSize = std::max<uint64_t>(Sizes.getAllocSize(Access), 1);
  const uint64_t StructSize = Sizes.getAllocSize(S);
  const uint64_t End = ByteOffset + AccessSize;
  uint64_t At = ByteOffset;
  bool First = true;
  while (At < End && At < StructSize) {
    SmallVector<Value *, 4> Indices{B.getInt32(0)};
    MemberLocation Where = locateMember(S, At, Indices, Sizes);
    uint64_t Size = std::max<uint64_t>(Sizes.getAllocSize(Where.type), 1);
    // The layout lookup answers an offset in padding with the member before it. In { i8, i32 }
    // offset 1 finds the i8, which ends at 1, so the scan advances byte by byte to the i32 at 4.
    if (Where.start + Size <= At) {
      ++At; // padding between members
      continue;
    }
    // A narrow access inside a wider member needs its place there: an i8 at byte 2 of an i32 has
    // position 2.
    if (First && AccessSize < Size)
      Result.position = static_cast<unsigned>((At - Where.start) / AccessSize);
    First = false;
    Result.pointers.push_back(B.CreateInBoundsGEP(
        S, Base, Indices, Where.inSequence ? "seq_pointer_in_regs" : "pointer_in_regs"));
    // The padding check ensures that this lies beyond At, so the loop makes progress on each turn.
    At = Where.start + Size;
  }
  return Result;
}

// Op has to be commutative, because a constant X changes places with Y. The narrower operand is
// sign-extended, which keeps negative offsets negative.
Value *combineOffsets(Instruction::BinaryOps Op, Value *X, Value *Y, Instruction *InsertPt) {
  IRBuilder<> B(InsertPt);
  auto *XT = cast<IntegerType>(X->getType()), *YT = cast<IntegerType>(Y->getType());
  IntegerType *Wide = XT->getBitWidth() >= YT->getBitWidth() ? XT : YT;
  X = B.CreateSExtOrTrunc(X, Wide);
  Y = B.CreateSExtOrTrunc(Y, Wide);
  auto *CX = dyn_cast<ConstantInt>(X), *CY = dyn_cast<ConstantInt>(Y);
  if (CX && CY)
    return ConstantExpr::get(Op, CX, CY);
  ConstantInt *C = CX ? CX : CY;
  Value *Other = CX ? Y : X;
  if (C) {
    if (Op == Instruction::Add && C->isZero())
      return Other;
    if (Op == Instruction::Mul && C->isZero())
      return C;
    if (Op == Instruction::Mul && C->isOne())
      return Other;
    // The constant goes on the right, where getElementIndex looks for the multiplier.
    return B.CreateBinOp(Op, Other, C);
  }
  return B.CreateBinOp(Op, X, Y);
}

Value *castToPointerType(Value *V, Type *PtrTy, BasicBlock *BB) {
  if (V->getType() == PtrTy)
    return V;
  Value *Source = nullptr;
  if (auto *Cast = dyn_cast<CastInst>(V))
    Source = Cast->getOperand(0);
  else if (auto *CE = dyn_cast<ConstantExpr>(V);
           CE && (CE->getOpcode() == Instruction::BitCast ||
                  CE->getOpcode() == Instruction::AddrSpaceCast))
    Source = CE->getOperand(0);
  // Comparing types also rules out an inttoptr, whose operand is an integer and not a pointer.
  if (Source && Source->getType() == PtrTy)
    return Source;
  // A new cast sits at the end of BB, so V must be available there and instructions earlier in BB
  // cannot use the result.
  Instruction *Before = BB->getTerminator();
  Instruction *Cast = CastInst::CreatePointerBitCastOrAddrSpaceCast(V, PtrTy);
  if (Before)
    Cast->insertBefore(Before);
  else
    BB->getInstList().push_back(Cast);
  return Cast;
}

} // namespace pxc
