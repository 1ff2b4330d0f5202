//===- PXConversions.cpp - Conversions and element access -----------------===//
//
// A Polyvex move converts between the data types of its source and
// destination, so most conversions are moves between operands of the right
// types. 64-bit integers are two words, low first: their extensions build
// the high word, and their conversions to and from floating point go
// through the 64-bit conversion sequences.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXArithmeticTranslator.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Bit 31 of a word. translateIntExtension masks with it to learn whether the value being
// sign-extended is negative.
constexpr uint32_t SignBitMask = 0x80000000u;

// Goes by bit size, so a double would count as wide too. Both callers ask about the integer side
// of the cast, where a wide element takes two words.
bool isWide(Type *T) { return T->getScalarType()->getPrimitiveSizeInBits() == 64; }

// V's chain of element operations ends in a value nothing else reads, so
// an insertion may update V's register in place.
bool hasSingleUseChain(Value *V) {
  while (true) {
    // A constant may have many users without harm, so it is accepted before its uses are counted.
    if (isa<Constant>(V))
      return true;
    if (!V->hasOneUse())
      return false;
    auto *I = dyn_cast<Instruction>(V);
    if (!I)
      return true;
    // translateExtract can bind its result to a component of the aggregate's own register, and
    // translateInsert can take that register over whole. Several values of the chain may therefore
    // share one register, so a single use of V is not enough: the aggregate it came from must have
    // no other reader either.
    if (isa<ExtractElementInst>(I) || isa<InsertElementInst>(I) || isa<InsertValueInst>(I) ||
        isa<ExtractValueInst>(I)) {
      V = I->getOperand(0);
      continue;
    }
    if (auto *SV = dyn_cast<ShuffleVectorInst>(I)) {
      // A shuffle reads two vectors. The first is checked by recursion, the second by carrying on
      // with the loop.
      if (!hasSingleUseChain(SV->getOperand(0)))
        return false;
      V = SV->getOperand(1);
      continue;
    }
    return true;
  }
}

// The element an extraction from constant data reads, when it is one.
Constant *constantElementOf(Instruction &I, Value *Aggregate) {
  // The result is null for any other kind of aggregate, for a variable index and for an extraction
  // with several indices; translateExtract then reads the aggregate's operand instead.
  auto *Data = dyn_cast<ConstantDataSequential>(Aggregate);
  if (!Data)
    return nullptr;
  if (auto *EE = dyn_cast<ExtractElementInst>(&I)) {
    auto *Index = dyn_cast<ConstantInt>(EE->getIndexOperand());
    // The index may be wider than 32 bits. Clamping it to 0xFFFFFFFF keeps 0x100000001 from being
    // cut down to element 1; an index past the end yields null.
    return Index ? Data->getAggregateElement(unsigned(Index->getValue().getLimitedValue(~0u)))
                 : nullptr;
  }
  if (auto *EV = dyn_cast<ExtractValueInst>(&I); EV && EV->getNumIndices() == 1)
    return Data->getAggregateElement(EV->getIndices()[0]);
  return nullptr;
}

} // namespace

// A result of up to 32 bits takes one typed move for all components. A 64-bit result is made
// element by element in a two-word temporary.
void PXArithmeticTranslator::translateFPToInt(CastInst &I) {
  if (I.getSrcTy()->getScalarType()->isDoubleTy())
    return writer.reportLimitation(Twine("the 64-bit floating-point ") + I.getOpcodeName(), I);
  bool Signed = I.getOpcode() == Instruction::FPToSI;
  const PXOperand *D = factory.withSignedness(writer.getOperand(&I), Signed);
  const PXOperand *A = factory.withSignedness(writer.getOperand(I.getOperand(0)), Signed);
  if (!isWide(I.getDestTy())) {
    // The first 0 asks for rounding toward zero, which is what fptosi and fptoui mean by dropping
    // the fraction.
    writer.emitMoveWithModifiers(A, 0, 0)->destination = D;
    return;
  }
  const PXOperand *T = factory.newTempOperand(Signed ? PXDT_Int32 : PXDT_UInt32, 2);
  for (uint32_t C = 0; C < A->componentCount; ++C) {
    convertFloatTo64(factory.componentOrSelf(A, C), T, Signed);
    // Element C fills words 2C and 2C + 1 of the result, so element 1 lands in words 2 and 3. Both
    // words must leave T before the next turn overwrites it.
    insts.appendMove(factory.getComponentOperand(T, 0))->destination =
        factory.componentOrSelf(D, 2 * C);
    insts.appendMove(factory.getComponentOperand(T, 1))->destination =
        factory.componentOrSelf(D, 2 * C + 1);
  }
}

void PXArithmeticTranslator::translateIntToFP(CastInst &I) {
  if (I.getDestTy()->getScalarType()->isDoubleTy())
    return writer.reportLimitation(Twine("the 64-bit floating-point ") + I.getOpcodeName(), I);
  bool Signed = I.getOpcode() == Instruction::SIToFP;
  const PXOperand *D = factory.withSignedness(writer.getOperand(&I), Signed);
  const PXOperand *A = factory.withSignedness(writer.getOperand(I.getOperand(0)), Signed);
  if (!isWide(I.getSrcTy())) {
    // Here the rounding argument is 1, nearest even, since a 32-bit integer may have more
    // significant bits than the float can hold.
    writer.emitMoveWithModifiers(A, 1, 0)->destination = D;
    return;
  }
  const PXOperand *T = factory.newTempOperand(Signed ? PXDT_Int32 : PXDT_UInt32, 2);
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    // Gathers the low and high word of element C into T, because the conversion sequence takes its
    // 64-bit input as one pair. The loop counts result components, one per element, while A has
    // two words for each.
    insts.appendMove(factory.componentOrSelf(A, 2 * C))->destination =
        factory.getComponentOperand(T, 0);
    insts.appendMove(factory.componentOrSelf(A, 2 * C + 1))->destination =
        factory.getComponentOperand(T, 1);
    convert64ToScalar(T, I.getDestTy()->getScalarType(), Signed)->destination =
        factory.componentOrSelf(D, C);
  }
}

void PXArithmeticTranslator::translateIntExtension(CastInst &I) {
  bool Zero = I.getOpcode() == Instruction::ZExt;
  // Source and destination get the signedness of the extension, so that a plain typed move fills
  // the upper bits with zeros or with copies of the sign.
  const PXOperand *D = factory.withSignedness(writer.getOperand(&I), !Zero);
  const PXOperand *A = factory.withSignedness(writer.getOperand(I.getOperand(0)), !Zero);
  Type *DestScalar = I.getDestTy()->getScalarType();
  unsigned DestWidth = DestScalar->getPrimitiveSizeInBits();
  bool WideDest = DestWidth == 64;
  PXInstList &L = insts;
  const PXOperand *Imm0 = factory.getRegisterOperand(0, PXDT_UInt32);
  const PXOperand *AllOnes = factory.getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32);

  if (I.getSrcTy()->getScalarType()->isIntegerTy(1)) {
    if (!Zero) {
      // A true i1 sign-extends to all ones in the destination's width: for i8, (1 << 8) - 1 =
      // 0xFF. Widths from 32 up take the ready constant, as shifting a 32-bit one by 32 would be
      // undefined.
      const PXOperand *M = DestWidth >= 32
                               ? AllOnes
                               : factory.getRegisterOperand((1u << DestWidth) - 1, PXDT_UInt32);
      if (!WideDest) {
        L.appendPlain(PXOp_Select, {A, M, Imm0})->destination = D;
        return;
      }
      for (uint32_t C = 0; C < A->componentCount; ++C) {
        const PXOperand *Low = factory.componentOrSelf(D, 2 * C);
        L.appendPlain(PXOp_Select, {factory.componentOrSelf(A, C), M, Imm0})->destination = Low;
        // Both words of a sign-extended i1 are equal, so the high word is copied from the low one
        // just written.
        L.appendMove(Low)->destination = factory.componentOrSelf(D, 2 * C + 1);
      }
      return;
    }
    // Giving the boolean the destination's type makes the move copy its bits unchanged. This
    // relies on true being held as 1.
    const PXOperand *Bits = factory.withDataType(A, D->dataType);
    if (!WideDest) {
      L.appendMove(Bits)->destination = D;
      return;
    }
    for (uint32_t C = 0; C < A->componentCount; ++C) {
      L.appendMove(factory.componentOrSelf(Bits, C))->destination =
          factory.componentOrSelf(D, 2 * C);
      L.appendMove(Imm0)->destination = factory.componentOrSelf(D, 2 * C + 1);
    }
    return;
  }

  if (!WideDest) {
    L.appendMove(A)->destination = D;
    return;
  }

  // The high word: zero, or the sign of the low word spread over 32 bits.
  auto HighWordOf = [&](const PXOperand *Low, uint32_t Count) -> const PXOperand * {
    if (Zero)
      return Imm0;
    const PXOperand *Sign = factory.newTempOperand(PXDT_UInt32, Count);
    L.appendPlain(PXOp_And, {Low, factory.getRegisterOperand(SignBitMask, PXDT_UInt32)})
        ->destination = Sign;
    const PXOperand *High = factory.newTempOperand(PXDT_UInt32, Count);
    // The masked sign is either 0 or 0x80000000, and the select turns the latter into all ones. A
    // low word of 0xFFFFFFFE (-2) gets the high word 0xFFFFFFFF; a low word of 5 gets 0.
    L.appendPlain(PXOp_Select, {Sign, AllOnes, Imm0})->destination = High;
    return High;
  };

  if (I.getSrcTy()->getScalarType()->getPrimitiveSizeInBits() == 32) {
    // A 32-bit source has its sign in bit 31 already, so the high words of all elements are
    // computed together before the words are interleaved into D.
    const PXOperand *H = HighWordOf(A, A->componentCount);
    for (uint32_t C = 0; C < A->componentCount; ++C) {
      L.appendMove(factory.componentOrSelf(A, C))->destination = factory.componentOrSelf(D, 2 * C);
      L.appendMove(factory.componentOrSelf(H, C))->destination =
          factory.componentOrSelf(D, 2 * C + 1);
    }
    return;
  }
  // Narrower sources: the typed move extends each element to a word first.
  for (uint32_t C = 0; C < A->componentCount; ++C) {
    // An i16 of 0xFFFE has its sign in bit 15, where SignBitMask would miss it. Moved into E it
    // becomes 0xFFFFFFFE, and HighWordOf can test bit 31.
    const PXOperand *E = factory.newTempOperand(D->dataType, 1);
    L.appendMove(factory.componentOrSelf(A, C))->destination = E;
    const PXOperand *H = HighWordOf(E, 1);
    L.appendMove(E)->destination = factory.componentOrSelf(D, 2 * C);
    L.appendMove(H)->destination = factory.componentOrSelf(D, 2 * C + 1);
  }
}

void PXArithmeticTranslator::translateExtract(Instruction &I, Value *Aggregate, uint32_t Offset) {
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  if (TSI.getNumDwords(I.getType()) == 1) {
    // An element known at compile time is moved in directly, without reading the constant
    // aggregate.
    if (Constant *Element = constantElementOf(I, Aggregate)) {
      const PXOperand *R = writer.getOperand(&I);
      insts.appendMove(writer.getOperand(Element, R->dataType, PXSign_Keep))->destination = R;
      return;
    }
    if (!isa<Constant>(Aggregate) && !I.getType()->isPointerTy()) {
      // No instruction is emitted here: the result becomes another name for the aggregate's
      // component. That is sound as long as translateInsert leaves a register alone while other
      // values still read it, which hasSingleUseChain checks.
      const PXOperand *E = factory.componentOrSelf(writer.getOperand(Aggregate), Offset);
      // A struct's operand carries one data type for members of differing types, so the component
      // takes the type of the member extracted.
      if (Aggregate->getType()->isStructTy())
        E = factory.withDataType(E, getPXDataType(I.getType(), false));
      writer.bindValueToOperand(&I, E);
      return;
    }
  }
  // Results of several words, pointers and the remaining constant aggregates are copied. Offset
  // counts words: a 64-bit element at Offset 2 comes from words 2 and 3.
  const PXOperand *D = writer.getOperand(&I);
  const PXOperand *A = writer.getOperand(Aggregate, D->dataType, PXSign_Keep);
  for (uint32_t C = 0; C < D->componentCount; ++C)
    insts.appendMove(factory.componentOrSelf(A, Offset + C))->destination =
        factory.componentOrSelf(D, C);
}

void PXArithmeticTranslator::translateInsert(Instruction &I, Value *Aggregate, Value *Inserted,
                                             uint32_t Offset) {
  const PXOperand *A = writer.getOperand(Aggregate);
  const PXOperand *B = writer.getOperand(Inserted);
  const PXOperand *R;
  // Registers of other kinds than temporaries are not written to, even when their value has a
  // single use.
  if (A->registerKind == PXRK_Temp && hasSingleUseChain(Aggregate)) {
    // Nothing else reads the aggregate: update its register in place.
    R = writer.bindValueToOperand(&I, A);
  } else {
    R = writer.getOperand(&I);
    // The whole aggregate is copied first; the loop below then overwrites the inserted words, so
    // this order matters.
    insts.appendMove(A)->destination = R;
  }
  uint32_t Slots = writer.getTypeSizeInfo().getNumDwords(Inserted->getType());
  // The destination words take the inserted value's type, which keeps the move from converting: a
  // float put into an integer-typed register keeps its bits.
  for (uint32_t C = 0; C < Slots; ++C)
    insts.appendMove(factory.componentOrSelf(B, C))->destination =
        factory.withDataType(factory.componentOrSelf(R, Offset + C), B->dataType);
}

} // namespace pxc
