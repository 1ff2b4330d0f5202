//===- VectorMemoryBuiltins.cpp - vload, vstore, bursts and as_type -------===//
//
// Vector loads and stores index their address in elements. The
// half-precision stores round in the body: a value at or above the smallest
// normal half is first rounded, in its own format, onto the half grid in the
// requested direction (with overflow to infinity or to the largest finite
// half as the direction says), so that the core's packing only converts an
// exact value; a smaller one is rounded to a subnormal half pattern here.
// A double source is thus rounded once.
//
// Burst transfers move a whole vector as 32-bit words; half elements are
// moved as their 16-bit patterns, never converted.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// An integer type yields zero in the shape of T. A floating-point type yields a scalar constant
// even when T is a vector, so a caller that needs another type must convert it, as the half store
// does before its comparison. A type that is neither integer, float nor double is treated as half,
// whose result is 2^-14.
BuiltinValue getSmallestNormal(BuiltinGenerator &G, Type *T) {
  Type *S = T->getScalarType();
  if (S->isIntegerTy())
    return BuiltinValue(&G, false, Constant::getNullValue(T));
  LLVMContext &Ctx = T->getContext();
  const fltSemantics &Sem = S->isFloatTy()    ? APFloat::IEEEsingle()
                            : S->isDoubleTy() ? APFloat::IEEEdouble()
                                              : APFloat::IEEEhalf();
  Type *Format = S->isFloatTy()    ? Type::getFloatTy(Ctx)
                 : S->isDoubleTy() ? Type::getDoubleTy(Ctx)
                                   : Type::getHalfTy(Ctx);
  return BuiltinValue(&G, true, ConstantFP::get(Format, APFloat::getSmallestNormalized(Sem)));
}

namespace {

// A scalar counts as one element, so the bodies can run the same loop over scalars and vectors.
unsigned memElementCount(Type *T) {
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements();
  return 1;
}

// Element I of V (V itself for a scalar).
BuiltinValue memElement(const BuiltinValue &V, unsigned I) {
  if (!V.getType()->isVectorTy())
    return V;
  return V[BuiltinOperand(I)].read();
}

// The address of element Index of Base, Index in Offset's type.
BuiltinValue elementAddress(BuiltinGenerator &G, const BuiltinValue &Base, Value *Index) {
  Type *E = getPointerElementType(Base.getType());
  return BuiltinValue(&G, Base.isSigned(),
                      G.builder().CreateInBoundsGEP(E, Base.getValue(), Index));
}

// The element index Offset * Stride + I, computed in Offset's own integer type. Offset 2 with
// stride 4 and I = 1 gives 9. The stride differs from the element count only where three-element
// vectors occupy four slots.
Value *scaledIndex(BuiltinGenerator &G, const BuiltinValue &Offset, unsigned Stride, unsigned I) {
  auto &IRB = G.builder();
  Type *T = Offset.getType();
  return IRB.CreateAdd(IRB.CreateMul(Offset.getValue(), ConstantInt::get(T, Stride)),
                       ConstantInt::get(T, I));
}

// Loads R with a single vector load where its size in memory equals the stride, and element by
// element otherwise. The pointee type E sets the unit of the index, while R sets how many elements
// are read.
class VectorLoadBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Type *R = function().getReturnType();
    if (numArgs() != 2 || !argIsInteger(0) || !argIsPointer(1))
      return false;
    Type *E = getPointerElementType(argType(1));
    return E && (E->isIntegerTy() || E->isFloatingPointTy()) &&
           (R->isIntOrIntVectorTy() || R->isFPOrFPVectorTy());
  }
  void generate() override {
    BuiltinValue Offset = arg(0, "offset"), Address = arg(1, "address");
    StringRef Id = identifier();
    Type *R = function().getReturnType();
    Type *E = getPointerElementType(Address.getType());
    const unsigned N = memElementCount(R);
    const bool Half = Id.startswith("vloada_half") || Id.startswith("vload_half");
    // The "vloada" names place three-element vectors four slots apart, so offset 2 starts at
    // element 8 instead of element 6. For the other counts the stride is the count itself.
    const unsigned Stride = Id.startswith("vloada") && N == 3 ? 4 : N;
    const DataLayout &DL = module().getDataLayout();
    BuiltinVariable V(*this, "", R, true);
    // The single load indexes in units of R, which is right only if R occupies exactly one stride.
    // Three packed 32-bit elements have a stride of 12 bytes, so they go through the loop where
    // the data layout allocates 16 bytes for the vector. Half loads stay out because their
    // elements have to be read as E first.
    if (!Half && DL.getTypeAllocSize(R) == Stride * DL.getTypeAllocSize(E)) {
      auto &IRB = builder();
      Value *P = IRB.CreateBitCast(
          Address.getValue(), PointerType::get(R, Address.getType()->getPointerAddressSpace()));
      P = IRB.CreateInBoundsGEP(R, P, Offset.getValue());
      // The load claims only the alignment of one element. The default for R could be larger, and
      // claiming more than the address has would be undefined behaviour.
      V = BuiltinValue(this, Address.isSigned(),
                       IRB.CreateAlignedLoad(R, P, DL.getABITypeAlign(E)));
      return ret(V);
    }
    for (unsigned I = 0; I < N; ++I) {
      BuiltinValue Ptr = elementAddress(*this, Address, scaledIndex(*this, Offset, Stride, I));
      BuiltinValue X(this, Address.isSigned(), builder().CreateLoad(E, Ptr.getValue()));
      if (N == 1)
        V = X;
      else
        V[BuiltinOperand(I)] = X;
    }
    ret(V);
  }
};

// Stores the elements one at a time at a stride of N, so three-element vectors are packed: offset
// 2 writes elements 6, 7 and 8.
class VectorStoreBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    if (numArgs() != 3 || !argIsInteger(1) || !argIsPointer(2))
      return false;
    Type *E = getPointerElementType(argType(2));
    // The data must already have the pointee's type, since generate() stores without converting.
    // Float or double data bound for half memory is handled by HalfStoreBody.
    return E && argType(0)->getScalarType() == E;
  }
  void generate() override {
    BuiltinValue Data = arg(0, "data"), Offset = arg(1, "offset"), Address = arg(2, "address");
    const unsigned N = memElementCount(Data.getType());
    for (unsigned I = 0; I < N; ++I)
      store(elementAddress(*this, Address, scaledIndex(*this, Offset, N, I)), memElement(Data, I));
    retVoid();
  }
};

// Nearest breaks ties to even. Up and Down mean toward positive and negative infinity, so their
// effect on the magnitude depends on the sign; Zero drops the excess bits.
enum class HalfRounding { Nearest, Up, Down, Zero };

// Forms two candidates for every element, one for the normal range of half and one for the
// subnormal range, and selects between them by the size of the input. Both round straight from the
// source value, never from each other's result.
class HalfStoreBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    if (numArgs() != 3 || !argIsFloat(0) || !argIsInteger(1) || !argIsPointer(2))
      return false;
    Type *S = argType(0)->getScalarType();
    Type *P = getPointerElementType(argType(2));
    return (S->isFloatTy() || S->isDoubleTy()) && P && P->isHalfTy();
  }

  void generate() override {
    BuiltinValue Data = arg(0, "data"), Offset = arg(1, "offset"), Address = arg(2, "address");
    StringRef Name = function().getName();
    // The mode comes from the function's full name, whereas the stride below comes from the
    // identifier. A name with no rounding suffix rounds to nearest.
    HalfRounding Mode = Name.contains("rte")   ? HalfRounding::Nearest
                        : Name.contains("rtp") ? HalfRounding::Up
                        : Name.contains("rtn") ? HalfRounding::Down
                        : Name.contains("rtz") ? HalfRounding::Zero
                                               : HalfRounding::Nearest;
    const uint32_t Flag = Mode == HalfRounding::Nearest ? 0 : 1;
    const unsigned N = memElementCount(Data.getType());
    const unsigned Stride = identifier().startswith("vstorea") && N == 3 ? 4 : N;
    Type *F32 = builder().getFloatTy(), *I32 = builder().getInt32Ty();
    Type *I16 = builder().getInt16Ty(), *Half = builder().getHalfTy();
    Function *Pack = getOrInsertBuiltin(
        module(), "::VEM:packToHalf",
        {{F32, false}, {I32, false}, {builder().getInt1Ty(), false}, {I32, false}}, Half,
        AttributeList().addFnAttribute(context(), Attribute::ReadNone));
    for (unsigned I = 0; I < N; ++I) {
      BuiltinValue X = memElement(Data, I);
      BuiltinVariable Changed(*this, "changedData", F32, true);
      BuiltinVariable Subnormal(*this, "subnormHalf", I16, false);
      // Both candidates are computed unconditionally, so each helper has to accept the full range
      // of X even though its result is used only for part of it.
      Changed = roundOntoHalfGrid(X, Mode);
      Subnormal = subnormalPattern(X, Mode);
      BuiltinValue Packed =
          call(Pack, {Changed, getUInt32(9), BuiltinOperand::fromUInt8(0), getUInt32(Flag)});
      // The test looks at X before rounding. An input just below 2^-14 that rounds up therefore
      // still uses the subnormal pattern, which is then 0x0400, the smallest normal half. Zeros
      // use that side too. The threshold is a power of two, exact in float and double, so the cast
      // loses nothing.
      BuiltinValue Small = abs(X) < getSmallestNormal(*this, Half).castTo(X.getType(), true);
      BuiltinValue Result =
          select(BuiltinBool(Small), Subnormal.read().castTo(Half, false), Packed);
      store(elementAddress(*this, Address, scaledIndex(*this, Offset, Stride, I)), Result);
    }
    retVoid();
  }

private:
  // Decides what a magnitude beyond the largest finite half becomes: true gives infinity, false
  // gives 65504. Under Up, a large positive value becomes infinity but a large negative one
  // becomes -65504.
  BuiltinBool roundsAway(BuiltinBool Negative, HalfRounding Mode) {
    switch (Mode) {
    case HalfRounding::Up:
      return !Negative;
    case HalfRounding::Down:
      return Negative;
    case HalfRounding::Zero:
      return BuiltinBool(this, builder().getFalse());
    case HalfRounding::Nearest:
      break;
    }
    return BuiltinBool(this, builder().getTrue());
  }

  // X (float or double) rounded onto the half grid by Mode, as a float. Only
  // meaningful at or above the smallest normal half; infinities and NaNs
  // pass unchanged.
  BuiltinValue roundOntoHalfGrid(const BuiltinValue &X, HalfRounding Mode) {
    Type *T = X.getType();
    const bool Double = T->isDoubleTy();
    // Half keeps 10 fraction bits, so float has 23 - 10 = 13 to drop and double has 52 - 10 = 42.
    const unsigned Drop = Double ? 42 : 13;
    auto Lit = [&](uint64_t U) {
      return BuiltinValue(this, false,
                          ConstantInt::get(IntegerType::get(context(), Double ? 64 : 32), U));
    };
    const uint64_t SignMask = Double ? 1ull << 63 : 1ull << 31;
    const uint64_t InfBits = Double ? 0x7ff0000000000000ull : 0x7f800000ull;
    const uint64_t DropMask = (1ull << Drop) - 1;
    BuiltinValue Bits = X.asInt(false);
    BuiltinValue Sign = Bits & Lit(SignMask);
    // The complement is formed in 64 bits, so for float it is cut to 32 bits to fit the literal's
    // type. With the sign removed, the bits of finite values order as integers just as their
    // magnitudes do.
    BuiltinValue Mag = Bits & Lit(~SignMask & (Double ? ~0ull : 0xffffffffull));
    BuiltinValue Low = Mag & Lit(DropMask);
    BuiltinValue Trunc = Mag & Lit(~DropMask & (Double ? ~0ull : 0xffffffffull));
    BuiltinBool Negative = Sign != Lit(0);
    BuiltinBool Inexact = Low != Lit(0);
    BuiltinBool Up;
    switch (Mode) {
    case HalfRounding::Nearest: {
      // Low is compared with half a step of the grid, and a tie goes to the even neighbour. The
      // float 0x3f801000 is a tie above an even pattern and becomes 0x3f800000 (1.0); 0x3f803000
      // is a tie above an odd one and becomes 0x3f804000.
      BuiltinValue HalfUlp = Lit(1ull << (Drop - 1));
      BuiltinBool Odd = ((Trunc >> BuiltinOperand(Drop)) & Lit(1)) != Lit(0);
      Up = (Low > HalfUlp) || ((Low == HalfUlp) && Odd);
      break;
    }
    case HalfRounding::Up:
      Up = Inexact && !Negative;
      break;
    case HalfRounding::Down:
      Up = Inexact && Negative;
      break;
    case HalfRounding::Zero:
      Up = BuiltinBool(this, builder().getFalse());
      break;
    }
    // Adding one grid step to the bits may carry out of the fraction into the exponent, which is
    // the correct next value: the float 0x3ffff000 rounds from 0x3fffe000 up to 0x40000000, which
    // is 2.0.
    BuiltinValue RoundedMag = select(Up, Trunc + Lit(1ull << Drop), Trunc);
    BuiltinValue Largest = BuiltinValue(this, true, ConstantFP::get(T, 65504.0));
    BuiltinValue Inf = BuiltinValue(this, true, ConstantFP::getInfinity(T));
    // Overflow is judged after rounding. To nearest, 65519 comes down to 65504 and stays finite,
    // while 65520 is a tie that goes up to 65536 and so becomes infinity.
    BuiltinBool Over = RoundedMag.asFloat() > Largest;
    BuiltinValue OverMag = select(roundsAway(Negative, Mode), Inf, Largest).asInt(false);
    BuiltinValue FinalMag = select(Over, OverMag, RoundedMag);
    // Mag is the unrounded magnitude, so infinities and NaNs are recognised here and X replaces
    // whatever the steps above made of them. Without this, rounding toward zero would turn an
    // infinity into 65504.
    BuiltinBool Finite = Mag < Lit(InfBits);
    BuiltinValue Rounded = select(Finite, (FinalMag | Sign).asFloat(), X);
    // A finite result in the normal range of half has at most 11 significant bits, so narrowing a
    // double to float does not round a second time.
    return Rounded.castTo(builder().getFloatTy(), true);
  }

  // The half pattern of X when |X| is below the smallest normal half: the
  // sign and |X| / 2^-24 rounded by Mode (1024 is the smallest normal).
  BuiltinValue subnormalPattern(const BuiltinValue &X, HalfRounding Mode) {
    Type *T = X.getType();
    Type *I32 = builder().getInt32Ty();
    // 16777216 is 2^24, so Q counts steps of 2^-24, the spacing of subnormal halves. Scaling by a
    // power of two leaves the significant bits alone, and the rounding below sees the exact
    // fraction.
    BuiltinValue Q = abs(X) * BuiltinValue(this, true, ConstantFP::get(T, 16777216.0));
    // Bounded to the subnormal range so that the integer part always fits.
    Q = select(Q < BuiltinValue(this, true, ConstantFP::get(T, 1024.0)), Q,
               BuiltinValue(this, true, ConstantFP::get(T, 1024.0)));
    BuiltinValue Whole = Q.convertTo(I32, false).asInt(false);
    BuiltinValue Frac = Q - Whole.convertTo(T, true);
    // The sign is read from the top bit because a comparison with zero would miss negative zero,
    // which must be stored as 0x8000.
    BuiltinBool Negative = (X.asInt(false) >> BuiltinOperand(T->getScalarSizeInBits() - 1)) != 0u;
    BuiltinValue HalfV = BuiltinValue(this, true, ConstantFP::get(T, 0.5));
    BuiltinBool Up;
    switch (Mode) {
    case HalfRounding::Nearest:
      // X = 3 * 2^-25 gives Q = 1.5, so Whole is 1 and the tie goes up to 2; Q = 2.5 has an even
      // Whole and stays at 2.
      Up = (Frac > HalfV) || ((Frac == HalfV) && ((Whole & 1u) != 0u));
      break;
    case HalfRounding::Up:
      Up = (Frac > BuiltinOperand(0u)) && !Negative;
      break;
    case HalfRounding::Down:
      Up = (Frac > BuiltinOperand(0u)) && Negative;
      break;
    case HalfRounding::Zero:
      Up = BuiltinBool(this, builder().getFalse());
      break;
    }
    // Rounding 1023 up gives 1024, or 0x0400, which is already the pattern of the smallest normal
    // half, so the carry needs no special case. Under Up, a tiny positive value gives 1 and not
    // zero.
    BuiltinValue K = select(Up, Whole + 1u, Whole);
    BuiltinValue SignBit = select(Negative, getUInt32(0x8000), getUInt32(0));
    return (K | SignBit).castTo(builder().getInt16Ty(), false);
  }
};

// Loads the vector as 32-bit words and rebuilds its elements from them, the lowest element in the
// lowest bits. Only pointers in address space 1 are accepted, and of the floating-point types only
// half.
class BurstLoadBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Type *R = function().getReturnType();
    if (numArgs() != 2 || !argIsPointer(1) || argType(1)->getPointerAddressSpace() != 1)
      return false;
    Type *S = R->getScalarType();
    const unsigned W = S->getPrimitiveSizeInBits().getFixedSize();
    return (S->isIntegerTy() || S->isHalfTy()) && (W == 8 || W == 16 || W == 32 || W == 64);
  }
  void generate() override {
    arg(0, "offset");
    BuiltinValue Address = arg(1, "address");
    auto &IRB = builder();
    Type *R = function().getReturnType();
    Type *S = R->getScalarType();
    const unsigned W = S->getPrimitiveSizeInBits().getFixedSize();
    const unsigned N = memElementCount(R);
    const unsigned Total = N * W;
    // A total that is no whole number of words, such as three 8-bit or three 16-bit elements, is
    // loaded directly in its own type. Only widths of 8 and 16 can arrive here, hence the two
    // alignments.
    if (Total % 32 != 0) {
      Value *P = IRB.CreatePointerCast(Address.getValue(), PointerType::get(R, 1));
      return ret(BuiltinValue(this, true, IRB.CreateAlignedLoad(R, P, Align(W == 16 ? 2 : 1))));
    }
    auto *Words = FixedVectorType::get(IRB.getInt32Ty(), Total / 32);
    Value *P = IRB.CreatePointerCast(Address.getValue(), PointerType::get(Words, 1));
    // The words carry the alignment of one element, as the caller's pointer need not be aligned to
    // 32 bits.
    Value *Loaded = IRB.CreateAlignedLoad(Words, P, Align(W / 8));
    Type *IntS = IRB.getIntNTy(W);
    BuiltinVariable RetVal(*this, "retVal", R, true);
    for (unsigned I = 0; I < N; ++I) {
      Value *E;
      if (W <= 16) {
        const unsigned Per = 32 / W;
        Value *Word = IRB.CreateExtractElement(Loaded, IRB.getInt32(I / Per));
        // Element 5 of an 8-bit vector lies in word 1 at bit 8: 5 / 4 = 1, and (5 % 4) * 8 = 8.
        // The truncation removes the neighbours above it.
        E = IRB.CreateTrunc(IRB.CreateLShr(Word, IRB.getInt32((I % Per) * W)), IntS);
      } else if (W == 32) {
        E = IRB.CreateExtractElement(Loaded, IRB.getInt32(I));
      } else {
        // Two words, the low one first.
        Value *Lo = IRB.CreateZExt(IRB.CreateExtractElement(Loaded, IRB.getInt32(2 * I)), IntS);
        Value *Hi = IRB.CreateZExt(IRB.CreateExtractElement(Loaded, IRB.getInt32(2 * I + 1)), IntS);
        E = IRB.CreateOr(Lo, IRB.CreateShl(Hi, 32));
      }
      // This turns a 16-bit pattern into a half without converting its value; for integer elements
      // the type is already the same.
      E = IRB.CreateBitCast(E, S);
      if (N == 1)
        RetVal = BuiltinValue(this, true, E);
      else
        RetVal[BuiltinOperand(I)] = BuiltinValue(this, true, E);
    }
    ret(RetVal);
  }
};

// The counterpart of BurstLoadBody: it packs the elements into words in the same order, so that a
// burst load of the same type reads back what was stored.
class BurstStoreBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    if (numArgs() != 3 || !argIsPointer(2) || argType(2)->getPointerAddressSpace() != 1)
      return false;
    Type *S = argType(0)->getScalarType();
    const unsigned W = S->getPrimitiveSizeInBits().getFixedSize();
    return (S->isIntegerTy() || S->isHalfTy()) && (W == 8 || W == 16 || W == 32 || W == 64);
  }
  void generate() override {
    BuiltinValue Data = arg(0, "data");
    arg(1, "offset");
    BuiltinValue Address = arg(2, "address");
    auto &IRB = builder();
    Type *T = Data.getType();
    Type *S = T->getScalarType();
    const unsigned W = S->getPrimitiveSizeInBits().getFixedSize();
    const unsigned N = memElementCount(T);
    const unsigned Total = N * W;
    // Elements wider than 8 bits claim two-byte alignment, even at 32 and 64 bits. A claim below
    // the real alignment is still correct.
    const Align StoreAlign(W == 8 ? 1 : 2);
    if (Total % 32 != 0) {
      Value *P = IRB.CreatePointerCast(Address.getValue(), PointerType::get(T, 1));
      IRB.CreateAlignedStore(Data.getValue(), P, StoreAlign);
      return retVoid();
    }
    const unsigned K = Total / 32;
    auto *Words = FixedVectorType::get(IRB.getInt32Ty(), K);
    Type *IntS = IRB.getIntNTy(W);
    // The integer pattern of element I; a half is reinterpreted here, not converted.
    auto Bits = [&](unsigned I) { return IRB.CreateBitCast(memElement(Data, I).getValue(), IntS); };
    BuiltinVariable IntVar(*this, "intVar", Words, true);
    for (unsigned J = 0; J < K; ++J) {
      Value *Word;
      if (W <= 16) {
        const unsigned Per = 32 / W;
        const uint32_t Mask = W == 8 ? 255 : 0xffff;
        Word = nullptr;
        for (unsigned L = 0; L < Per; ++L) {
          // Element Per * J + L goes to bit L * W of word J, so the 8-bit elements 1, 2, 3, 4 form
          // 0x04030201. The zero extension keeps a negative element from spilling into its
          // neighbours.
          Value *E = IRB.CreateAnd(IRB.CreateZExt(Bits(Per * J + L), IRB.getInt32Ty()), Mask);
          if (L)
            E = IRB.CreateShl(E, L * W);
          Word = Word ? IRB.CreateOr(Word, E) : E;
        }
      } else if (W == 32) {
        Word = Bits(J);
      } else {
        Value *E = Bits(J / 2);
        // Words 2k and 2k + 1 are the low and high halves of 64-bit element k, the order in which
        // the burst load joins them.
        Word = IRB.CreateTrunc(J % 2 ? IRB.CreateLShr(E, 32) : E, IRB.getInt32Ty());
      }
      IntVar[BuiltinOperand(J)] = BuiltinValue(this, false, Word);
    }
    Value *P = IRB.CreatePointerCast(Address.getValue(), PointerType::get(Words, 1));
    IRB.CreateAlignedStore(IntVar.getValue(), P, StoreAlign);
    retVoid();
  }
};

// Reinterprets the bits with one bitcast when the total sizes agree. Conversions between three and
// four elements differ in total size, which a bitcast does not allow, so they go element by
// element.
class AsTypeBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    if (numArgs() != 1)
      return false;
    Type *X = argType(0), *R = function().getReturnType();
    if (!X->isIntOrIntVectorTy() && !X->isFPOrFPVectorTy())
      return false;
    if (!R->isIntOrIntVectorTy() && !R->isFPOrFPVectorTy())
      return false;
    // Here the element widths must match instead of the totals, because each element is
    // reinterpreted by itself.
    if (isThreeFour(X, R))
      return X->getScalarSizeInBits() == R->getScalarSizeInBits();
    return X->getPrimitiveSizeInBits() == R->getPrimitiveSizeInBits();
  }
  void generate() override {
    const BuiltinValue &X = args()[0];
    Type *R = function().getReturnType();
    if (!isThreeFour(X.getType(), R))
      return ret(BuiltinValue(this, X.isSigned(), builder().CreateBitCast(X.getValue(), R)));
    BuiltinVariable V(*this, "", R, X.isSigned());
    const bool IntResult = R->getScalarType()->isIntegerTy();
    // Three elements are common to both shapes. Going from four to three, the last source element
    // is dropped.
    for (unsigned I = 0; I < 3; ++I) {
      BuiltinValue E = memElement(X, I);
      V[BuiltinOperand(I)] = IntResult ? E.asInt(false) : E.asFloat();
    }
    // A three-element source has nothing for the fourth element, so it repeats element 0 and the
    // result is fully defined.
    if (memElementCount(R) == 4)
      V[3u] = V[0u].read();
    ret(V);
  }

private:
  // Only a vector source qualifies. Three to three and four to four return false and take the
  // bitcast.
  static bool isThreeFour(Type *X, Type *R) {
    if (!X->isVectorTy())
      return false;
    const unsigned C = memElementCount(X), A = memElementCount(R);
    return (C == 3 && A == 4) || (C == 4 && A == 3);
  }
};

} // namespace

// One body serves the plain, "vloada" and half loads, which it tells apart by the identifier.
void writeCL_vload(const BuiltinContext &C) { runGeneralBody<VectorLoadBody>(C, false); }
void writeCL_vstore(const BuiltinContext &C) { runGeneralBody<VectorStoreBody>(C, false); }
void writeCL_vstore_half(const BuiltinContext &C) { runGeneralBody<HalfStoreBody>(C, false); }
void writeCL_vload_burst(const BuiltinContext &C) { runGeneralBody<BurstLoadBody>(C, false); }
void writeCL_vstore_burst(const BuiltinContext &C) { runGeneralBody<BurstStoreBody>(C, false); }
void writeCL_as_type(const BuiltinContext &C) { runGeneralBody<AsTypeBody>(C, false); }

} // namespace pxc
