//===- PXAtomicsAndPointers.cpp - Atomics, GEPs and pointer casts ---------===//
//
// Atomics on local memory work on a local element selected by the word
// index of the pointer; all others address memory through the pointer's
// address words. Address arithmetic counts bytes for pointers into memory
// and 32-bit words for pointers into private register arrays.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXMemoryState.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Opcodes of one atomicrmw operation: global 32-bit, global 64-bit, local
// with a used result, local with an unused one.
struct AtomicRMWOpcodes {
  uint32_t global32;
  uint32_t global64;
  uint32_t localUsed;
  uint32_t localUnused;
  bool isUnsigned;
};

bool getAtomicRMWOpcodes(AtomicRMWInst::BinOp Op, AtomicRMWOpcodes &Codes) {
  switch (Op) {
  case AtomicRMWInst::Xchg:
    Codes = {236, 246, 255, 255, false};
    return true;
  case AtomicRMWInst::Add:
    Codes = {233, 243, 253, 253, false};
    return true;
  case AtomicRMWInst::Sub:
    Codes = {234, 244, 254, 254, false};
    return true;
  case AtomicRMWInst::And:
    Codes = {239, 249, 258, 261, false};
    return true;
  case AtomicRMWInst::Or:
    Codes = {240, 250, 259, 262, false};
    return true;
  case AtomicRMWInst::Xor:
    Codes = {241, 251, 260, 263, false};
    return true;
  case AtomicRMWInst::Max:
    Codes = {238, 248, 257, 257, false};
    return true;
  case AtomicRMWInst::UMax:
    Codes = {238, 248, 257, 257, true};
    return true;
  case AtomicRMWInst::Min:
    Codes = {237, 247, 256, 256, false};
    return true;
  case AtomicRMWInst::UMin:
    Codes = {237, 247, 256, 256, true};
    return true;
  default:
    return false;
  }
}

// Address-space tags of generic pointers.
uint32_t genericSpaceTag(unsigned AS) {
  static const uint32_t Tags[] = {3, 1, 2, 3, 3};
  return AS >= 1 && AS <= 5 ? Tags[AS - 1] : 0;
}

} // namespace

//===----------------------------------------------------------------------===//
// Atomics
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateCmpXchg(AtomicCmpXchgInst *I) {
  Value *Pointer = I->getPointerOperand();
  Type *T = I->getCompareOperand()->getType();
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  uint32_t DataType = getPXDataType(T, true);
  uint32_t Words = TSI.getNumDwords(T);
  const PXOperand *R = getOperand(I, DataType, PXSign_Keep);
  const PXOperand *F = viewWithCount(R, Words, 0);
  const PXOperand *P = getOperand(Pointer);
  const PXOperand *X = getOperand(I->getCompareOperand(), DataType);
  const PXOperand *Y = getOperand(I->getNewValOperand(), DataType);
  unsigned Order = getAtomicOrderingCode(I);
  unsigned Scope = getSyncScopeCode(I);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  bool Wide64 = TSI.getDataLayout().getTypeSizeInBits(T) == 64;

  PXInst *Exchange;
  if (AS == 3) {
    const PXOperand *Index = newTempOperand(PXDT_UInt32, 1);
    emitInto(*this, PXMemOp_ShiftRight, {componentOrSelf(P, 0), immU(*this, 2)}, Index);
    const PXOperand *Element = getLocalMemoryOperand(Index, 0, DataType, 1, Pointer);
    Exchange = list().appendInst(PXMemOp_LocalCompareExchange, {Element, X, Y}, 0, Order, Scope);
  } else {
    getMemoryState().usesGlobalAtomics = true;
    bool HighIsZero =
        pointers32 && AS != addrspace::Descriptor && !(apiKind == API_OpenCL && AS == 5);
    const PXOperand *Zero = immU(*this, 0);
    uint32_t Opcode = Wide64 ? PXMemOp_CompareExchange64 : PXMemOp_CompareExchange;
    if (AS == addrspace::Descriptor) {
      Exchange =
          list().appendInst(Opcode,
                            {addressHigh(P, false), addressLow(P), X, Y,
                             viewWithCount(componentOrSelf(P, 2), 2, 0), componentOrSelf(P, 4)},
                            0, Order, Scope);
      Exchange->flags |= PXIF_MaskedStore;
    } else {
      Exchange = list().appendInst(
          Opcode, {addressHigh(P, HighIsZero), addressLow(P), X, Y, Zero, Zero}, 0, Order, Scope);
    }
    if (isWideScopeAtomic(I))
      Exchange->flags |= 0x1;
  }
  Exchange->destination = F;

  // The success flag follows the loaded value: 1 when it equals the
  // expected one.
  if (I->use_empty() || R->componentCount <= Words)
    return;
  const PXOperand *Flag = withDataType(getComponentOperand(R, Words), PXDT_Int32);
  if (Wide64)
    emitInto(*this, 302,
             {componentOrSelf(F, 0), componentOrSelf(F, 1), componentOrSelf(X, 0),
              componentOrSelf(X, 1)},
             Flag);
  else
    emitInto(*this, 55, {F, X}, Flag);
  emitInto(*this, 63, {Flag, immU(*this, 1), immU(*this, 0)}, Flag);
}

void PXFunctionWriter::translateAtomicRMW(AtomicRMWInst *I) {
  AtomicRMWOpcodes Codes;
  if (!getAtomicRMWOpcodes(I->getOperation(), Codes)) {
    reportMemoryError(Twine("an atomicrmw ") + AtomicRMWInst::getOperationName(I->getOperation()),
                      I);
    return;
  }
  Value *Pointer = I->getPointerOperand();
  Type *T = I->getType();
  uint32_t DataType = getPXDataType(T, !Codes.isUnsigned);
  const PXOperand *R = getOperand(I, DataType);
  const PXOperand *V = getOperand(I->getValOperand(), DataType);
  const PXOperand *P = getOperand(Pointer);
  unsigned Order = getAtomicOrderingCode(I);
  unsigned Scope = getSyncScopeCode(I);
  unsigned AS = getPointerAddressSpace(Pointer->getType());

  if (AS == 3) {
    const PXOperand *Index = newTempOperand(PXDT_UInt32, 1);
    emitInto(*this, PXMemOp_ShiftRight, {componentOrSelf(P, 0), immU(*this, 2)}, Index);
    const PXOperand *Element = getLocalMemoryOperand(Index, 0, DataType, 1, Pointer);
    bool Unused = I->use_empty();
    PXInst *Op = list().appendInst(Unused ? Codes.localUnused : Codes.localUsed, {Element, V}, 0,
                                   Order, Scope);
    if (!(Unused && Codes.localUnused != Codes.localUsed))
      Op->destination = R;
    return;
  }
  getMemoryState().usesGlobalAtomics = true;
  bool Wide64 = getTypeSizeInfo().getDataLayout().getTypeSizeInBits(T) == 64;
  uint32_t Opcode = Wide64 ? Codes.global64 : Codes.global32;
  PXInst *Op;
  if (AS == addrspace::Descriptor) {
    Op = list().appendInst(Opcode,
                           {addressHigh(P, false), addressLow(P), V,
                            viewWithCount(componentOrSelf(P, 2), 2, 0), componentOrSelf(P, 4)},
                           0, Order, Scope);
    Op->flags |= PXIF_MaskedStore;
  } else {
    bool HighIsZero = pointers32 && !(apiKind == API_OpenCL && AS == 5);
    const PXOperand *Zero = immU(*this, 0);
    Op = list().appendInst(Opcode, {addressHigh(P, HighIsZero), addressLow(P), V, Zero, Zero}, 0,
                           Order, Scope);
  }
  if (isWideScopeAtomic(I))
    Op->flags |= 0x1;
  Op->destination = R;
}

//===----------------------------------------------------------------------===//
// Address arithmetic
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateGEP(GetElementPtrInst *I) {
  Value *BaseValue = I->getPointerOperand();
  const PXOperand *B = getOperand(BaseValue);
  if (I->hasAllZeroIndices() && B->pointerClass != PXPC_OperandStorage) {
    bindValueToOperand(I, B);
    return;
  }
  const PXOperand *D = getOperand(I);
  const DataLayout &DL = getTypeSizeInfo().getDataLayout();
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  unsigned AS = getPointerAddressSpace(BaseValue->getType());
  bool Words = B->pointerClass == PXPC_OperandStorage;

  const PXOperand *Target = D;
  if (AS == addrspace::Descriptor) {
    moveInto(*this, viewWithCount(componentOrSelf(B, 2), 2, 0),
             viewWithCount(componentOrSelf(D, 2), 2, 0));
    moveInto(*this, componentOrSelf(B, 4), componentOrSelf(D, 4));
    B = viewWithCount(componentOrSelf(B, 0), 2, 0);
    Target = viewWithCount(componentOrSelf(D, 0), 2, 0);
  }
  if (Words) {
    // A placed variable's address is an immediate standing for one word.
    B = B->isImmediate() ? getRegisterOperand(B->registerNumber, B->dataType)
                         : componentOrSelf(B, 0);
    Target = componentOrSelf(Target, 0);
  }

  auto IndexOperand = [&](Value *Index) {
    if (auto *Ext = dyn_cast<CastInst>(Index))
      if ((isa<ZExtInst>(Ext) || isa<SExtInst>(Ext)) &&
          Ext->getOperand(0)->getType()->getScalarSizeInBits() == 32)
        Index = Ext->getOperand(0);
    return componentOrSelf(getOperand(Index), 0);
  };
  auto Step = [&](PXInst *Added) {
    PXDestinationSetter(Added, *this).set(Target);
    B = Target;
  };

  // The aggregate the current index steps into; none for the first index.
  Type *Aggregate = nullptr;
  for (gep_type_iterator It = gep_type_begin(I), End = gep_type_end(I); It != End;
       Aggregate = It.getIndexedType(), ++It) {
    Value *Index = It.getOperand();
    auto *Constant = dyn_cast<ConstantInt>(Index);
    StructType *ST = It.getStructTypeOrNull();
    if (!Words) {
      if (Constant && Constant->isZero())
        continue;
      if (ST) {
        uint64_t Offset = DL.getStructLayout(ST)->getElementOffset(Constant->getZExtValue());
        Step(emitAddressArithmetic(B,
                                   getRegisterOperand(static_cast<uint32_t>(Offset), PXDT_Int32)));
        continue;
      }
      Type *Element = It.getIndexedType();
      uint64_t Size = TSI.getAllocSize(Element);
      if (isGraphics() && Aggregate && Aggregate->isVectorTy())
        Size = (DL.getTypeSizeInBits(Element) + 7) / 8;
      Step(emitAddressArithmetic(B, IndexOperand(Index),
                                 getRegisterOperand(static_cast<uint32_t>(Size), PXDT_Int32)));
      continue;
    }
    // Word indices into a private register array.
    uint32_t Added = 0;
    bool Variable = false;
    if (ST) {
      unsigned Member = static_cast<unsigned>(Constant->getZExtValue());
      if (AS == 0) {
        Added = static_cast<uint32_t>(DL.getStructLayout(ST)->getElementOffset(Member) / 4);
      } else {
        for (unsigned M = 0; M < Member; ++M)
          Added += TSI.getNumDwords(ST->getElementType(M));
      }
    } else if (Constant) {
      Added = static_cast<uint32_t>(TSI.getAllocSize(It.getIndexedType()) *
                                    static_cast<uint64_t>(Constant->getSExtValue()) / 4);
    } else {
      Variable = true;
    }
    if (Variable) {
      uint64_t Size = TSI.getAllocSize(It.getIndexedType());
      const PXOperand *Idx = IndexOperand(Index);
      if (Size >= 4 && Size <= 7)
        Step(list().appendPlain(PXMemOp_Add, {B, Idx}));
      else
        Step(list().appendPlain(
            PXMemOp_MultiplyAdd,
            {getRegisterOperand(static_cast<uint32_t>(Size / 4), PXDT_Int32), Idx, B}));
    } else if (Added != 0) {
      Step(list().appendPlain(PXMemOp_Add, {B, getRegisterOperand(Added, PXDT_Int32)}));
    } else if (B->registerKind != Target->registerKind ||
               B->registerNumber != Target->registerNumber || B->swizzle != Target->swizzle) {
      moveInto(*this, B, Target);
      B = Target;
    }
  }
  if (!Words && B != Target) {
    // Every step added nothing: the result is the base.
    moveInto(*this, B, Target);
  }
}

//===----------------------------------------------------------------------===//
// Pointer casts
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateAddrSpaceCast(AddrSpaceCastInst *I) {
  Value *Source = I->getPointerOperand();
  unsigned From = getPointerAddressSpace(Source->getType());
  unsigned To = getPointerAddressSpace(I->getType());
  const PXOperand *S = getOperand(Source);
  const PXOperand *R = getOperand(I);

  if (From == addrspace::Descriptor && To == 1) {
    moveInto(*this,
             viewWithCount(componentOrSelf(S, 0), std::min<uint32_t>(R->componentCount, 2), 0), R);
    return;
  }
  if ((From == 1 && To == 11) || (S->pointerClass == PXPC_MemoryAddress && To == 2)) {
    moveInto(*this, componentOrSelf(S, 0), componentOrSelf(R, 0));
    if (!pointers32 && R->componentCount > 1)
      moveInto(*this, componentOrSelf(S, 1), componentOrSelf(R, 1));
    return;
  }
  if (From == 4 || To == 4) {
    if (R->pointerClass == PXPC_Generic) {
      PXInst *Cast;
      if (From == 1)
        Cast = list().appendPlain(PXMemOp_GlobalToGeneric,
                                  {addressHigh(S, pointers32), addressLow(S)});
      else
        Cast = list().appendPlain(PXMemOp_ToGeneric,
                                  {immU(*this, genericSpaceTag(From)), immU(*this, 0), S});
      Cast->destination = componentOrSelf(R, 0);
      if (R->componentCount > 1)
        Cast->secondDestination = getComponentOperand(R, 1);
      return;
    }
    PXInst *Cast =
        list().appendPlain(PXMemOp_FromGeneric, {immU(*this, genericSpaceTag(To)),
                                                 componentOrSelf(S, 1), componentOrSelf(S, 0)});
    Cast->destination = componentOrSelf(R, 0);
    if (R->componentCount > 1 && R->pointerClass != PXPC_OperandStorage)
      Cast->secondDestination = getComponentOperand(R, 1);
    return;
  }
  // Any other pair keeps the address as it is when both spaces hold it the
  // same way.
  if (S->pointerClass == R->pointerClass && S->componentCount == R->componentCount) {
    moveInto(*this, S, R);
    return;
  }
  reportMemoryError("an addrspacecast from address space " + Twine(From) + " to " + Twine(To), I);
}

void PXFunctionWriter::translatePtrToInt(PtrToIntInst *I) {
  Value *Pointer = I->getPointerOperand();
  const PXOperand *Q = getOperand(Pointer);
  const PXOperand *D = getOperand(I);
  bool Result64 = I->getType()->getScalarSizeInBits() >= 64;
  if (Q->pointerClass == PXPC_OperandStorage) {
    moveInto(*this, apiKind == API_OpenCL ? getRegisterOperand(0, PXDT_Int32) : Q, D);
    return;
  }
  if (pointers32) {
    if (!Result64) {
      moveInto(*this, componentOrSelf(Q, 0), D);
      return;
    }
    moveInto(*this, componentOrSelf(Q, 0), componentOrSelf(D, 0));
    moveInto(*this, immU(*this, 0), componentOrSelf(D, 1));
    return;
  }
  if (!Result64) {
    moveInto(*this, componentOrSelf(Q, 0), D);
    return;
  }
  if (getPointerAddressSpace(Pointer->getType()) == 0) {
    moveInto(*this, immU(*this, 0), componentOrSelf(D, 0));
    moveInto(*this, immU(*this, 0), componentOrSelf(D, 1));
    return;
  }
  for (uint32_t C = 0; C < 2; ++C)
    moveInto(*this, withDataType(componentOrSelf(Q, C), PXDT_UInt32),
             withDataType(componentOrSelf(D, C), PXDT_UInt32));
}

} // namespace pxc
