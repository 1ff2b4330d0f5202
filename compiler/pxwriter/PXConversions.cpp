//===- PXConversions.cpp - Conversions and element access -----------------===//
//
// A Polyvex move converts between the data types of its source and
// destination, so most conversions are moves between operands of the right
// types. 64-bit integers are two words, low first: their extensions build
// the high word, and their conversions to and from floating point go
// through the 64-bit conversion sequences.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t SignBitMask = 0x80000000u;

bool isWide(Type *T) { return T->getScalarType()->getPrimitiveSizeInBits() == 64; }

// V's chain of element operations ends in a value nothing else reads, so
// an insertion may update V's register in place.
bool hasSingleUseChain(Value *V) {
  while (true) {
    if (isa<Constant>(V))
      return true;
    if (!V->hasOneUse())
      return false;
    auto *I = dyn_cast<Instruction>(V);
    if (!I)
      return true;
    if (isa<ExtractElementInst>(I) || isa<InsertElementInst>(I) || isa<InsertValueInst>(I) ||
        isa<ExtractValueInst>(I)) {
      V = I->getOperand(0);
      continue;
    }
    if (auto *SV = dyn_cast<ShuffleVectorInst>(I)) {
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
  auto *Data = dyn_cast<ConstantDataSequential>(Aggregate);
  if (!Data)
    return nullptr;
  if (auto *EE = dyn_cast<ExtractElementInst>(&I)) {
    auto *Index = dyn_cast<ConstantInt>(EE->getIndexOperand());
    return Index ? Data->getAggregateElement(unsigned(Index->getValue().getLimitedValue(~0u)))
                 : nullptr;
  }
  if (auto *EV = dyn_cast<ExtractValueInst>(&I); EV && EV->getNumIndices() == 1)
    return Data->getAggregateElement(EV->getIndices()[0]);
  return nullptr;
}

} // namespace

void PXFunctionWriter::translateFPToInt(CastInst &I) {
  if (I.getSrcTy()->getScalarType()->isDoubleTy())
    return reportUnsupported(Twine("the 64-bit floating-point ") + I.getOpcodeName(), I);
  bool Signed = I.getOpcode() == Instruction::FPToSI;
  const PXOperand *D = withSignedness(getOperand(&I), Signed);
  const PXOperand *A = withSignedness(getOperand(I.getOperand(0)), Signed);
  if (!isWide(I.getDestTy())) {
    emitMoveWithModifiers(A, 0, 0)->destination = D;
    return;
  }
  const PXOperand *T = newTempOperand(Signed ? PXDT_Int32 : PXDT_UInt32, 2);
  for (uint32_t C = 0; C < A->componentCount; ++C) {
    convertFloatTo64(componentOrSelf(A, C), T, Signed);
    list().appendMove(getComponentOperand(T, 0))->destination = componentOrSelf(D, 2 * C);
    list().appendMove(getComponentOperand(T, 1))->destination = componentOrSelf(D, 2 * C + 1);
  }
}

void PXFunctionWriter::translateIntToFP(CastInst &I) {
  if (I.getDestTy()->getScalarType()->isDoubleTy())
    return reportUnsupported(Twine("the 64-bit floating-point ") + I.getOpcodeName(), I);
  bool Signed = I.getOpcode() == Instruction::SIToFP;
  const PXOperand *D = withSignedness(getOperand(&I), Signed);
  const PXOperand *A = withSignedness(getOperand(I.getOperand(0)), Signed);
  if (!isWide(I.getSrcTy())) {
    emitMoveWithModifiers(A, 1, 0)->destination = D;
    return;
  }
  const PXOperand *T = newTempOperand(Signed ? PXDT_Int32 : PXDT_UInt32, 2);
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    list().appendMove(componentOrSelf(A, 2 * C))->destination = getComponentOperand(T, 0);
    list().appendMove(componentOrSelf(A, 2 * C + 1))->destination = getComponentOperand(T, 1);
    convert64ToScalar(T, I.getDestTy()->getScalarType(), Signed)->destination =
        componentOrSelf(D, C);
  }
}

void PXFunctionWriter::translateIntExtension(CastInst &I) {
  bool Zero = I.getOpcode() == Instruction::ZExt;
  const PXOperand *D = withSignedness(getOperand(&I), !Zero);
  const PXOperand *A = withSignedness(getOperand(I.getOperand(0)), !Zero);
  Type *DestScalar = I.getDestTy()->getScalarType();
  unsigned DestWidth = DestScalar->getPrimitiveSizeInBits();
  bool WideDest = DestWidth == 64;
  PXInstList &L = list();
  const PXOperand *Imm0 = getRegisterOperand(0, PXDT_UInt32);
  const PXOperand *AllOnes = getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32);

  if (I.getSrcTy()->getScalarType()->isIntegerTy(1)) {
    if (!Zero) {
      const PXOperand *M =
          DestWidth >= 32 ? AllOnes : getRegisterOperand((1u << DestWidth) - 1, PXDT_UInt32);
      if (!WideDest) {
        L.appendPlain(PXOp_Select, {A, M, Imm0})->destination = D;
        return;
      }
      for (uint32_t C = 0; C < A->componentCount; ++C) {
        const PXOperand *Low = componentOrSelf(D, 2 * C);
        L.appendPlain(PXOp_Select, {componentOrSelf(A, C), M, Imm0})->destination = Low;
        L.appendMove(Low)->destination = componentOrSelf(D, 2 * C + 1);
      }
      return;
    }
    const PXOperand *Bits = withDataType(A, D->dataType);
    if (!WideDest) {
      L.appendMove(Bits)->destination = D;
      return;
    }
    for (uint32_t C = 0; C < A->componentCount; ++C) {
      L.appendMove(componentOrSelf(Bits, C))->destination = componentOrSelf(D, 2 * C);
      L.appendMove(Imm0)->destination = componentOrSelf(D, 2 * C + 1);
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
    const PXOperand *Sign = newTempOperand(PXDT_UInt32, Count);
    L.appendPlain(PXOp_And, {Low, getRegisterOperand(SignBitMask, PXDT_UInt32)})->destination =
        Sign;
    const PXOperand *High = newTempOperand(PXDT_UInt32, Count);
    L.appendPlain(PXOp_Select, {Sign, AllOnes, Imm0})->destination = High;
    return High;
  };

  if (I.getSrcTy()->getScalarType()->getPrimitiveSizeInBits() == 32) {
    const PXOperand *H = HighWordOf(A, A->componentCount);
    for (uint32_t C = 0; C < A->componentCount; ++C) {
      L.appendMove(componentOrSelf(A, C))->destination = componentOrSelf(D, 2 * C);
      L.appendMove(componentOrSelf(H, C))->destination = componentOrSelf(D, 2 * C + 1);
    }
    return;
  }
  // Narrower sources: the typed move extends each element to a word first.
  for (uint32_t C = 0; C < A->componentCount; ++C) {
    const PXOperand *E = newTempOperand(D->dataType, 1);
    L.appendMove(componentOrSelf(A, C))->destination = E;
    const PXOperand *H = HighWordOf(E, 1);
    L.appendMove(E)->destination = componentOrSelf(D, 2 * C);
    L.appendMove(H)->destination = componentOrSelf(D, 2 * C + 1);
  }
}

void PXFunctionWriter::translateExtract(Instruction &I, Value *Aggregate, uint32_t Offset) {
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  if (TSI.getNumDwords(I.getType()) == 1) {
    if (Constant *Element = constantElementOf(I, Aggregate)) {
      const PXOperand *R = getOperand(&I);
      list().appendMove(getOperand(Element, R->dataType, PXSign_Keep))->destination = R;
      return;
    }
    if (!isa<Constant>(Aggregate) && !I.getType()->isPointerTy()) {
      const PXOperand *E = componentOrSelf(getOperand(Aggregate), Offset);
      if (Aggregate->getType()->isStructTy())
        E = withDataType(E, getPXDataType(I.getType(), false));
      bindValueToOperand(&I, E);
      return;
    }
  }
  const PXOperand *D = getOperand(&I);
  const PXOperand *A = getOperand(Aggregate, D->dataType, PXSign_Keep);
  for (uint32_t C = 0; C < D->componentCount; ++C)
    list().appendMove(componentOrSelf(A, Offset + C))->destination = componentOrSelf(D, C);
}

void PXFunctionWriter::translateInsert(Instruction &I, Value *Aggregate, Value *Inserted,
                                       uint32_t Offset) {
  const PXOperand *A = getOperand(Aggregate);
  const PXOperand *B = getOperand(Inserted);
  const PXOperand *R;
  if (A->registerKind == PXRK_Temp && hasSingleUseChain(Aggregate)) {
    // Nothing else reads the aggregate: update its register in place.
    R = bindValueToOperand(&I, A);
  } else {
    R = getOperand(&I);
    list().appendMove(A)->destination = R;
  }
  uint32_t Slots = getTypeSizeInfo().getNumDwords(Inserted->getType());
  for (uint32_t C = 0; C < Slots; ++C)
    list().appendMove(componentOrSelf(B, C))->destination =
        withDataType(componentOrSelf(R, Offset + C), B->dataType);
}

} // namespace pxc
