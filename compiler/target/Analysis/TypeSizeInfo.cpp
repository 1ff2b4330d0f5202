/*
 * Measures LLVM types in 32-bit slots and in bytes, and writes the bytes of constants into a
 * buffer. Slot counts come from a walk over the type with rules of its own, while byte sizes come
 * from the module's data layout. init binds the object to one module, and the measuring methods
 * depend on the layout and context it stores. Slot totals are computed in 64 bits and pass through
 * narrowOrReport, which turns an overflow into a compile error and the result 0. Nested structs
 * and aggregates are handled with explicit stacks, so deep nesting does not use up the call stack.
 */
#include "target/Analysis/TypeSizeInfo.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/WithColor.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <limits>

using namespace llvm;

namespace pxc {

namespace {

constexpr const char SizeOverflowMessage[] = "Type size in 32-bit slots overflows.";
constexpr const char RecursiveTypeMessage[] =
    "Type contains itself; it has no size in 32-bit slots.";

// Saturating arithmetic that remembers whether it saturated.
uint64_t mulChecked(uint64_t A, uint64_t B, bool &Overflow) {
  bool Sat = false;
  uint64_t R = SaturatingMultiply(A, B, &Sat);
  // The flag is only ever set, never cleared, so a later factor of 0 that brings the product back
  // into range does not hide an earlier overflow.
  Overflow |= Sat;
  return R;
}

uint64_t addChecked(uint64_t A, uint64_t B, bool &Overflow) {
  bool Sat = false;
  uint64_t R = SaturatingAdd(A, B, &Sat);
  Overflow |= Sat;
  return R;
}

unsigned fixedElementCount(VectorType *VT) {
  if (isa<ScalableVectorType>(VT))
    WithColor::warning() << "Compiler has made implicit assumption that the element count of a "
                            "scalable vector is fixed. This may or may not lead to broken code.\n";
  return VT->getElementCount().getKnownMinValue();
}

} // namespace

// Only pointers to M's data layout and context are kept, so M has to outlive their use. The set of
// measured structs is emptied because its entries were measured under the previous layout.
void TypeSizeInfo::init(const Module &M) {
  DL = &M.getDataLayout();
  Ctx = &M.getContext();
  MeasuredStructs.clear();
  Type *I32 = Type::getInt32Ty(*Ctx);
  // If a vector of three i32 needs no more alignment than one i32, such vectors are packed and
  // count 3 slots. With a stricter alignment, say 16 bytes against 4, they are counted as 4.
  keepThreeElementVectors =
      DL->getABITypeAlign(FixedVectorType::get(I32, 3)) == DL->getABITypeAlign(I32);
}

unsigned TypeSizeInfo::narrowOrReport(uint64_t Value, bool Overflow) const {
  // 4294967295 still fits; 4294967296 is reported and gives 0.
  if (!Overflow && Value <= std::numeric_limits<unsigned>::max())
    return static_cast<unsigned>(Value);
  reportCompileError(*Ctx, SizeOverflowMessage);
  return 0;
}

namespace {

// The walk of getNumDwords. Structs nest as deep as an application writes
// them (SPIR-V allows any depth), so the walk keeps its own stack of open
// structs instead of recursing. Open also ends a struct that reaches itself
// through a pointer counted as its pointee; StructSums counts a struct met
// again through several members once.
class DwordCounter {
public:
  explicit DwordCounter(const TypeSizeInfo &TSI) : TSI(TSI) {}

  uint64_t count(Type *T);

  bool Overflow = false;
  bool Recursive = false;

private:
  // Where peeling arrays, vectors and pointee pointers off a type ends:
  // either a final count, or a struct whose sum is to be multiplied by M
  // and F.
  struct Step {
    // When this is null, Count is final and M and F are already applied to it.
    StructType *Open = nullptr;
    uint64_t Count = 0;
    // M collects the array and vector lengths since the last pointer that was followed, F those
    // from before it. The total factor is their product.
    uint64_t M = 1, F = 1;
  };
  struct Frame {
    StructType *ST;
    unsigned NextMember;
    uint64_t Sum;
    uint64_t M, F;
  };

  // Strips arrays, vectors and followed pointers in a loop, collecting their lengths as factors,
  // and stops at a struct or at a type with a slot count of its own. For [2 x <3 x i64>] the
  // factor is 2 * 4 = 8 and the result 8 * 2 = 16 slots, or 2 * 3 * 2 = 12 when three-element
  // vectors are kept.
  Step peel(Type *T);
  uint64_t scaled(uint64_t Sum, uint64_t M, uint64_t F) {
    return mulChecked(mulChecked(Sum, M, Overflow), F, Overflow);
  }

  const TypeSizeInfo &TSI;
  SmallPtrSet<Type *, 8> Open;
  DenseMap<Type *, uint64_t> StructSums;
};

DwordCounter::Step DwordCounter::peel(Type *T) {
  uint64_t M = 1, F = 1;
  while (true) {
    if (auto *AT = dyn_cast<ArrayType>(T)) {
      M = mulChecked(M, AT->getNumElements(), Overflow);
      T = AT->getElementType();
      continue;
    }
    if (auto *VT = dyn_cast<VectorType>(T)) {
      unsigned N = fixedElementCount(VT);
      if (N == 3 && !TSI.keepsThreeElementVectors())
        N = 4;
      M = mulChecked(M, N, Overflow);
      T = VT->getElementType();
      continue;
    }
    if (auto *ST = dyn_cast<StructType>(T)) {
      // Only finished structs are in this map. Without it, a chain of 30 structs that each hold
      // the next one twice would be walked about 2^30 times.
      auto Counted = StructSums.find(ST);
      if (Counted != StructSums.end())
        return {nullptr, scaled(Counted->second, M, F)};
      return {ST, 0, M, F};
    }
    // Structs have been handled above, so this catches pointers to samplers and images. They take
    // one slot whatever their address space, which is why the test comes before the pointer rules.
    SamplerImageKind Kind = getSamplerImageKind(T);
    if (Kind == SIK_Sampler || Kind == SIK_Image)
      return {nullptr, scaled(1, M, F)};
    if (auto *PT = dyn_cast<PointerType>(T)) {
      Type *Pointee = getPointerElementType(PT);
      if (Pointee && Pointee->isFunctionTy()) {
        // A pointer to a function is measured as what the function returns.
        T = cast<FunctionType>(Pointee)->getReturnType();
        continue;
      }
      unsigned AS = PT->getAddressSpace();
      if (addrspace::countsAsPointee(AS) && Pointee) {
        // The lengths seen so far move into F and M starts again at 1 for the pointee; the product
        // of the two does not change.
        F = mulChecked(F, M, Overflow);
        M = 1;
        T = Pointee;
        continue;
      }
      uint64_t Slots = (AS == addrspace::OperandStorage || AS == addrspace::OperandStorageAlt)
                           ? 1
                           : TSI.getPointerSizeInDwords(AS);
      return {nullptr, scaled(Slots, M, F)};
    }
    // Everything without a rule below takes a full slot, narrow types included: [4 x i8] counts 4
    // slots, not 1.
    uint64_t Slots = 1;
    if (T->isIntegerTy(64) || T->isDoubleTy())
      Slots = 2;
    else if (T->isIntegerTy(128) || T->isFP128Ty() || T->isPPC_FP128Ty())
      Slots = 4;
    return {nullptr, scaled(Slots, M, F)};
  }
}

uint64_t DwordCounter::count(Type *T) {
  SmallVector<Frame, 8> Stack;
  // Opens S's struct on the stack, or gives its final count.
  auto Enter = [&](const Step &S, uint64_t &Final) {
    if (!S.Open) {
      Final = S.Count;
      return false;
    }
    // The struct is still open further down the stack, so it contains itself and the sum would
    // never end. Setting Recursive stops the main loop, and getNumDwords reports the error.
    if (!Open.insert(S.Open).second) {
      Recursive = true;
      Final = 0;
      return false;
    }
    Stack.push_back({S.Open, 0, 0, S.M, S.F});
    return true;
  };
  uint64_t Result = 0;
  if (!Enter(peel(T), Result))
    return Result;
  while (!Recursive) {
    Frame &Top = Stack.back();
    if (Top.NextMember < Top.ST->getNumElements()) {
      // NextMember advances before Enter runs, because Enter may push a frame and move the stack's
      // storage, after which Top must not be used.
      Type *Member = Top.ST->getElementType(Top.NextMember++);
      uint64_t MemberCount = 0;
      if (!Enter(peel(Member), MemberCount))
        Stack.back().Sum = addChecked(Stack.back().Sum, MemberCount, Overflow);
      continue;
    }
    // Once closed, the struct may appear again as a sibling without being taken for a cycle.
    Open.erase(Top.ST);
    // The sum is stored without factors, since each use brings its own: { i32, double } is stored
    // as 3, and a member [4 x that struct] adds 12 to its parent.
    StructSums[Top.ST] = Top.Sum;
    uint64_t Done = scaled(Top.Sum, Top.M, Top.F);
    Stack.pop_back();
    if (Stack.empty())
      return Done;
    Stack.back().Sum = addChecked(Stack.back().Sum, Done, Overflow);
  }
  return 0;
}

} // namespace

unsigned TypeSizeInfo::getNumDwords(Type *T) const {
  if (!T)
    return 0;
  DwordCounter Counter(*this);
  uint64_t N = Counter.count(T);
  // Recursion is tested first because the walk was cut short and its count means nothing.
  if (Counter.Recursive) {
    reportCompileError(*Ctx, RecursiveTypeMessage);
    return 0;
  }
  return narrowOrReport(N, Counter.Overflow);
}

unsigned TypeSizeInfo::getPointerSizeInDwords(unsigned AS) const {
  switch (AS) {
  case addrspace::Private:
  case addrspace::Global:
  case addrspace::Constant:
  case addrspace::Local:
  case addrspace::Descriptor:
  case addrspace::InputControlPoints:
  case addrspace::OutputControlPoints:
  case addrspace::StageInputs:
  case addrspace::WordAddressed:
    // The layout gives bytes, so a 64-bit pointer takes 8 / 4 = 2 slots. The two address spaces in
    // the next case take 2 whatever the layout says.
    return DL->getPointerSize(AS) / 4;
  case addrspace::Generic:
  case addrspace::Wide:
    return 2;
  default:
    reportCompileError(*Ctx, msg::UnknownAddressSpace);
    return 1;
  }
}

unsigned TypeSizeInfo::getElementOffsetInDwords(Type *T, unsigned Index) const {
  if (Index == 0 || !T)
    return 0;
  bool Overflow = false;
  uint64_t Offset = 0;
  if (auto *ST = dyn_cast<StructType>(T)) {
    // An index past the last member is clamped and gives the size of the whole struct. Members
    // follow each other without padding: in { i8, double, i32 } member 2 starts at slot 1 + 2 = 3.
    unsigned End = std::min(Index, ST->getNumElements());
    for (unsigned I = 0; I < End; ++I)
      Offset = addChecked(Offset, getNumDwords(ST->getElementType(I)), Overflow);
  } else if (auto *AT = dyn_cast<ArrayType>(T)) {
    Offset = mulChecked(Index, getNumDwords(AT->getElementType()), Overflow);
  } else if (auto *VT = dyn_cast<VectorType>(T)) {
    Offset = mulChecked(Index, getNumDwords(VT->getElementType()), Overflow);
  }
  return narrowOrReport(Offset, Overflow);
}

// Adds up one offset per index while stepping into the chosen element. For { i32, [3 x double] }
// and the indices 1, 2 this is 1 + 2 * 2 = 5. Once an index leaves a struct or the type has no
// elements, T becomes null and the remaining indices add nothing.
unsigned TypeSizeInfo::getIndicesOffsetInDwords(Type *T, ArrayRef<unsigned> Indices) const {
  bool Overflow = false;
  uint64_t Offset = 0;
  for (unsigned Index : Indices) {
    if (!T)
      break;
    Offset = addChecked(Offset, getElementOffsetInDwords(T, Index), Overflow);
    if (auto *ST = dyn_cast<StructType>(T))
      T = Index < ST->getNumElements() ? ST->getElementType(Index) : nullptr;
    else if (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    else if (auto *VT = dyn_cast<VectorType>(T))
      T = VT->getElementType();
    else
      T = nullptr;
  }
  return narrowOrReport(Offset, Overflow);
}

unsigned TypeSizeInfo::getMappedMemberOffsetAndType(StructType *T, unsigned Selector,
                                                    Type *&MemberType) const {
  // Selector 0: the image or texture member; selector 1: the sampler member.
  static constexpr unsigned MemberOfSelector[] = {0, 1};
  // A null MemberType is the sign of failure. The returned 0 is not, because it is also the proper
  // offset of member 0.
  MemberType = nullptr;
  if (!T || Selector >= std::size(MemberOfSelector))
    return 0;
  unsigned Member = MemberOfSelector[Selector];
  if (Member >= T->getNumElements())
    return 0;
  MemberType = T->getElementType(Member);
  return getElementOffsetInDwords(T, Member);
}

unsigned TypeSizeInfo::getMappedMemberOffset(StructType *T, unsigned Selector) const {
  Type *Ignored;
  return getMappedMemberOffsetAndType(T, Selector, Ignored);
}

// The implicit TypeSize conversions below print LLVM's warning for scalable
// vectors and go on with the minimum size.
// LLVM's data layout measures a struct by measuring its members first, one
// call deeper per nesting level, and so does Type::isSized. Asking for the
// innermost structs first leaves every level answered from LLVM's caches,
// so a deeply nested type costs no stack.
void TypeSizeInfo::measureInnerStructsFirst(Type *T) const {
  auto StructInside = [](Type *T) {
    // Pointers are not looked through: their size does not depend on the pointee, and following
    // them could lead into a cycle.
    while (isa<ArrayType>(T) || isa<VectorType>(T))
      T = isa<ArrayType>(T) ? T->getArrayElementType() : cast<VectorType>(T)->getElementType();
    return dyn_cast<StructType>(T);
  };
  StructType *Root = StructInside(T);
  if (!Root || MeasuredStructs.count(Root))
    return;
  struct Frame {
    StructType *ST;
    unsigned NextMember;
  };
  SmallVector<Frame, 8> Stack{{Root, 0}};
  SmallPtrSet<StructType *, 8> Entered{Root};
  while (!Stack.empty()) {
    Frame &Top = Stack.back();
    if (Top.NextMember < Top.ST->getNumElements()) {
      StructType *Member = StructInside(Top.ST->getElementType(Top.NextMember++));
      // Entered lets each struct onto the stack once per walk, even when several members share it.
      if (Member && !MeasuredStructs.count(Member) && Entered.insert(Member).second)
        Stack.push_back({Member, 0});
      continue;
    }
    // Copied out first, because Top refers to the frame that is about to be popped.
    StructType *ST = Top.ST;
    Stack.pop_back();
    // All member structs have been measured by now, so neither call goes deep. A struct without a
    // size has no layout to ask for but is still recorded, so it is not walked again.
    if (ST->isSized())
      (void)DL->getStructLayout(ST);
    MeasuredStructs.insert(ST);
  }
}

uint64_t TypeSizeInfo::getStoreSize(Type *T) const {
  if (!T)
    return 0;
  // This has to come before isSized, which descends through nested structs itself.
  measureInnerStructsFirst(T);
  if (!T->isSized())
    return 0;
  return DL->getTypeStoreSize(T);
}

uint64_t TypeSizeInfo::getAllocSize(Type *T) const {
  if (!T)
    return 0;
  measureInnerStructsFirst(T);
  if (!T->isSized())
    return 0;
  // Unlike the store size, this includes the padding up to the next array element: a <3 x i32>
  // aligned to 16 bytes stores 12 and allocates 16.
  return DL->getTypeAllocSize(T);
}

uint64_t TypeSizeInfo::getABIAlignment(Type *T) const {
  if (!T)
    return 1;
  measureInnerStructsFirst(T);
  // Unsized types get 1 and not 0, so the result is always a valid alignment.
  if (!T->isSized())
    return 1;
  return DL->getABITypeAlign(T).value();
}

namespace {

// Writes at byte offsets into [Base, Base + Size); nothing lands outside.
class ConstantByteWriter {
public:
  ConstantByteWriter(const TypeSizeInfo &TSI, uint8_t *Base, uint64_t Size)
      : TSI(TSI), Base(Base), Size(Size) {}

  void write(const Constant *K, uint64_t Offset);

private:
  void writeBits(const APInt &Bits, uint64_t Bytes, uint64_t Offset);
  void writeVector(const Constant *K, uint64_t Offset);

  const TypeSizeInfo &TSI;
  uint8_t *Base;
  uint64_t Size;
};

void ConstantByteWriter::writeBits(const APInt &Bits, uint64_t Bytes, uint64_t Offset) {
  unsigned Width = Bits.getBitWidth();
  // Offset must be below Size, or the subtraction wraps around; write checks this before it calls.
  // Bytes go out lowest first, so the i32 0x11223344 becomes 44 33 22 11.
  for (uint64_t B = 0; B < Bytes && B < Size - Offset; ++B) {
    uint64_t Pos = B * 8;
    if (Pos >= Width)
      break;
    // The last byte may be partial: a 12-bit value gives 8 bits and then 4, with the upper bits of
    // that byte zero.
    unsigned Take = static_cast<unsigned>(std::min<uint64_t>(8, Width - Pos));
    Base[Offset + B] =
        static_cast<uint8_t>(Bits.extractBitsAsZExtValue(Take, static_cast<unsigned>(Pos)));
  }
}

// Vector elements lie at multiples of the element's size in bits; elements
// narrower than a byte (i1) are packed into one integer first.
void ConstantByteWriter::writeVector(const Constant *K, uint64_t Offset) {
  auto *VT = cast<FixedVectorType>(K->getType());
  unsigned N = VT->getNumElements();
  uint64_t ElemBits = TSI.getDataLayout().getTypeSizeInBits(VT->getElementType());
  if (ElemBits % 8 == 0) {
    for (unsigned I = 0; I < N; ++I)
      write(K->getAggregateElement(I), Offset + I * (ElemBits / 8));
    return;
  }
  // Element 0 takes the lowest bits: <4 x i1> with the values 1, 0, 1, 1 packs to binary 1101 and
  // is written as the single byte 0x0D. Elements that are not plain integers leave zero bits.
  APInt Packed(static_cast<unsigned>(ElemBits * N), 0);
  for (unsigned I = 0; I < N; ++I)
    if (auto *CI = dyn_cast_or_null<ConstantInt>(K->getAggregateElement(I)))
      Packed.insertBits(CI->getValue(), static_cast<unsigned>(I * ElemBits));
  writeBits(Packed, TSI.getStoreSize(VT), Offset);
}

void ConstantByteWriter::write(const Constant *Root, uint64_t RootOffset) {
  // Aggregates nest as deep as their types: members are written from a
  // stack of open aggregates rather than by recursion.
  struct Frame {
    const Constant *K;
    uint64_t Offset;
    uint64_t NextElement;
  };
  SmallVector<Frame, 8> Stack;
  auto Visit = [&](const Constant *K, uint64_t Offset) {
    // Whatever gets past this line has Offset below Size, which the subtractions in writeBits and
    // in the array step below depend on.
    if (!K || Offset >= Size || !K->getType()->isSized())
      return;
    Type *T = K->getType();
    // Undefined values, zeros and null pointers keep the cleared bytes.
    if (isa<UndefValue>(K) || isa<ConstantAggregateZero>(K) || isa<ConstantPointerNull>(K))
      return;
    if (auto *CI = dyn_cast<ConstantInt>(K)) {
      writeBits(CI->getValue(), TSI.getStoreSize(T), Offset);
      return;
    }
    if (auto *CF = dyn_cast<ConstantFP>(K)) {
      writeBits(CF->getValueAPF().bitcastToAPInt(), TSI.getStoreSize(T), Offset);
      return;
    }
    if (auto *CE = dyn_cast<ConstantExpr>(K)) {
      // A folded expression (a bitcast of a number) has bytes; an address
      // does not: it keeps the cleared bytes of its own size.
      Constant *Folded = ConstantFoldConstant(const_cast<ConstantExpr *>(CE), TSI.getDataLayout());
      // Requiring a result that is no longer an expression keeps this nested call from folding the
      // same thing again.
      if (Folded && Folded != CE && !isa<ConstantExpr>(Folded) && Folded->getType() == T)
        write(Folded, Offset);
      return;
    }
    if (isa<GlobalValue>(K) || (!isa<ConstantAggregate>(K) && !isa<ConstantDataSequential>(K)))
      return;
    // Vectors do not go on the stack, because their elements are spaced by bit size and not by the
    // allocation size used for arrays.
    if (isa<VectorType>(T)) {
      writeVector(K, Offset);
      return;
    }
    if (isa<StructType>(T) || isa<ArrayType>(T))
      Stack.push_back({K, Offset, 0});
  };

  Visit(Root, RootOffset);
  while (!Stack.empty()) {
    Frame &Top = Stack.back();
    // The fields are copied because Visit can push a frame and so invalidate Top.
    const Constant *K = Top.K;
    uint64_t Offset = Top.Offset;
    uint64_t I = Top.NextElement++;
    if (auto *ST = dyn_cast<StructType>(K->getType())) {
      if (I >= ST->getNumElements()) {
        Stack.pop_back();
        continue;
      }
      const StructLayout *Layout = TSI.getDataLayout().getStructLayout(ST);
      Visit(K->getAggregateElement(static_cast<unsigned>(I)),
            Offset + Layout->getElementOffset(static_cast<unsigned>(I)));
      continue;
    }
    auto *AT = cast<ArrayType>(K->getType());
    uint64_t Stride = TSI.getAllocSize(AT->getElementType());
    // Stops at the first element that would start outside the buffer, so a huge array with little
    // room left is not walked to its end. With a stride of 0 that test says nothing, and the
    // element count alone ends the loop.
    if (I >= AT->getNumElements() || (Stride != 0 && I * Stride >= Size - Offset)) {
      Stack.pop_back();
      continue;
    }
    Visit(K->getAggregateElement(static_cast<unsigned>(I)), Offset + I * Stride);
  }
}

} // namespace

// Expects the bytes from Dst on to be zero already, since zeros, undefined values, addresses and
// padding are skipped and not written. The result is advanced by the allocation size, so
// consecutive calls place constants like array elements. With 6 bytes of room and a size of 8, at
// most 6 bytes are written and End is returned.
uint8_t *writeConstantBytes(const Constant *K, uint8_t *Dst, uint8_t *End,
                            const TypeSizeInfo &TSI) {
  if (!K || !Dst || Dst >= End)
    return Dst;
  uint64_t Room = static_cast<uint64_t>(End - Dst);
  // Measured first, so that the layouts of nested structs are at hand.
  uint64_t Size = TSI.getAllocSize(K->getType());
  ConstantByteWriter(TSI, Dst, Room).write(K, 0);
  return Dst + std::min(Size, Room);
}

static void printTypeSizes(raw_ostream &OS, const TypeSizeInfo &TSI, const Value &V, Type *T) {
  V.printAsOperand(OS, /*PrintType=*/false);
  OS << ": ";
  T->print(OS, /*IsForDebug=*/false, /*NoDetails=*/true);
  OS << " dwords=" << TSI.getNumDwords(T) << " store=" << TSI.getStoreSize(T)
     << " alloc=" << TSI.getAllocSize(T) << " align=" << TSI.getABIAlignment(T) << "\n";
}

PreservedAnalyses TypeSizePrinterPass::run(Module &M, ModuleAnalysisManager &) {
  TypeSizeInfo TSI(M);
  OS << "three-element vectors: " << (TSI.keepsThreeElementVectors() ? "3" : "4") << " slots\n";
  OS << "pointer slots:";
  // getPointerSizeInDwords reports a compile error for an address space it does not know, so a
  // number added here must be one of its cases.
  for (unsigned AS : {0u, 1u, 2u, 3u, 4u, 5u, 33u, 34u, 35u, 36u, 37u})
    OS << " " << AS << ":" << TSI.getPointerSizeInDwords(AS);
  OS << "\n";
  for (GlobalVariable &G : M.globals())
    printTypeSizes(OS, TSI, G, G.getValueType());
  // Functions contribute only their allocas, each printed after the name of its function.
  for (Function &F : M) {
    for (Instruction &I : instructions(F))
      if (auto *Alloca = dyn_cast<AllocaInst>(&I)) {
        OS << F.getName() << " ";
        printTypeSizes(OS, TSI, *Alloca, Alloca->getAllocatedType());
      }
  }
  return PreservedAnalyses::all();
}

} // namespace pxc
