//===- PXLoadsAndAllocas.cpp - Loads, private arrays and word addressing --===//
//
// Loads dispatch on their address space: memory reached by address goes
// through the global, generic and local-memory instructions; private memory
// lives in indexable register arrays, read a word at a time, with narrow
// elements unpacked from the words afterwards.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXMemoryState.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Read-only allocas take private blocks 1..255; the block byte holds no more.
constexpr uint32_t MaxPrivateBlock = 255;

// The narrow type that holds packed pieces of Size bytes.
uint32_t packedWordType(uint32_t Size) {
  return Size == 1 ? PXDT_UInt8 : Size == 2 ? PXDT_UInt16 : PXDT_UInt32;
}

// Whether the steps of a getelementptr all move by whole words.
bool stepsByWholeWords(GEPOperator &GEP, const DataLayout &DL) {
  for (gep_type_iterator It = gep_type_begin(GEP), End = gep_type_end(GEP); It != End; ++It) {
    if (StructType *ST = It.getStructTypeOrNull()) {
      auto *Field = cast<ConstantInt>(It.getOperand());
      if (DL.getStructLayout(ST)->getElementOffset(Field->getZExtValue()) % 4)
        return false;
      continue;
    }
    uint64_t Size = DL.getTypeAllocSize(It.getIndexedType());
    if (auto *C = dyn_cast<ConstantInt>(It.getOperand()))
      Size *= static_cast<uint64_t>(C->getSExtValue());
    if (Size % 4)
      return false;
  }
  return true;
}

} // namespace

//===----------------------------------------------------------------------===//
// Word addressing
//===----------------------------------------------------------------------===//

bool PXFunctionWriter::isDwordAddressable(Value *P) {
  std::map<const Value *, uint8_t> &Memo = getMemoryState().dwordAddressable;
  const DataLayout &DL = getTypeSizeInfo().getDataLayout();
  std::vector<Value *> Work{P};
  std::vector<Value *> Visited;
  SmallPtrSet<Value *, 16> Seen{P};
  bool Answer = true;
  auto Add = [&](Value *V) {
    if (Seen.insert(V).second)
      Work.push_back(V);
  };
  while (Answer && !Work.empty()) {
    Value *V = Work.back();
    Work.pop_back();
    auto Known = Memo.find(V);
    if (Known != Memo.end()) {
      if (Known->second == 1)
        Answer = false;
      continue;
    }
    Visited.push_back(V);
    if (auto *GEP = dyn_cast<GEPOperator>(V)) {
      if (!stepsByWholeWords(*GEP, DL)) {
        Answer = false;
        break;
      }
    } else if (isa<ConstantExpr>(V) && !isa<BitCastOperator>(V)) {
      Answer = false;
      break;
    }
    for (User *U : V->users()) {
      if (isa<LoadInst>(U))
        continue;
      if (auto *S = dyn_cast<StoreInst>(U)) {
        if (S->getPointerOperand() == V && S->getValueOperand() != V)
          continue;
      } else if (auto *CX = dyn_cast<AtomicCmpXchgInst>(U)) {
        if (CX->getPointerOperand() == V && CX->getCompareOperand() != V &&
            CX->getNewValOperand() != V)
          continue;
      } else if (auto *RMW = dyn_cast<AtomicRMWInst>(U)) {
        if (RMW->getPointerOperand() == V && RMW->getValOperand() != V)
          continue;
      } else if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) || isa<PHINode>(U) ||
                 isa<SelectInst>(U)) {
        Add(U);
        continue;
      } else if (auto *Cmp = dyn_cast<ICmpInst>(U)) {
        Value *Other = Cmp->getOperand(0) == V ? Cmp->getOperand(1) : Cmp->getOperand(0);
        if (!isa<ConstantPointerNull>(Other))
          Add(Other);
        continue;
      } else if (auto *Call = dyn_cast<CallInst>(U)) {
        Function *Callee = Call->getCalledFunction();
        if (Callee && Callee->isIntrinsic())
          continue;
        if (Callee && !Callee->isVarArg() && !Callee->isDeclaration()) {
          bool Followed = true;
          for (unsigned I = 0, E = Call->arg_size(); I < E; ++I)
            if (Call->getArgOperand(I) == V) {
              if (I >= Callee->arg_size()) {
                Followed = false;
                break;
              }
              Add(Callee->getArg(I));
            }
          if (Followed)
            continue;
        }
      } else if (auto *CE = dyn_cast<ConstantExpr>(U)) {
        if (CE->getType()->isPointerTy()) {
          Add(CE);
          continue;
        }
      }
      Answer = false;
      break;
    }
  }
  for (Value *V : Visited)
    Memo[V] = Answer ? 2 : 1;
  return Answer;
}

//===----------------------------------------------------------------------===//
// Allocas
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateAlloca(AllocaInst *A) {
  if (!isa<ConstantInt>(A->getArraySize())) {
    reportCompileError(getContext(), msg::DynamicAllocation);
    return;
  }
  PXMemoryState &State = getMemoryState();
  const PXOperand *Op = getOperand(A);
  if (memoryInfo.isReadOnlyPointer(A)) {
    // A block of its own: initialised once, then only read.
    uint32_t Block = static_cast<uint32_t>(State.privateBlocks.size()) + 1;
    if (Block > MaxPrivateBlock)
      State.kernelWritable = false;
    State.privateBlocks.insert({A, Block});
    isDwordAddressable(A);
    moveInto(*this, getRegisterOperand(0, PXDT_Int32), Op);
    return;
  }
  uint64_t Bytes = getTypeSizeInfo().getAllocSize(A->getAllocatedType()) *
                   cast<ConstantInt>(A->getArraySize())->getZExtValue();
  uint32_t Words = static_cast<uint32_t>((Bytes + 3) / 4);
  bool CountsWords = isDwordAddressable(A);
  const PXOperand *Frame = list().frameOperand;
  if (!Frame) {
    // Without a private stack (no private memory escapes anywhere in the
    // kernel, and there is no recursion) each array keeps words of its own.
    uint64_t Start = State.privateDwords;
    if (Start + Words > UINT32_MAX / 4) {
      reportMemoryError("private memory past 4 GiB", A);
      return;
    }
    State.privateDwords = static_cast<uint32_t>(Start + Words);
    uint32_t Address = static_cast<uint32_t>(CountsWords ? Start : Start * 4);
    moveInto(*this, getRegisterOperand(Address, PXDT_Int32), Op);
    return;
  }
  if (CountsWords)
    moveInto(*this, Frame, componentOrSelf(Op, 0));
  else
    emitInto(*this, PXMemOp_ShiftLeft, {Frame, immU(*this, 2)}, componentOrSelf(Op, 0));
  // The high word of a two-word private address is 0.
  if (!Op->isImmediate() && Op->componentCount > 1)
    moveInto(*this, getRegisterOperand(0, PXDT_Int32), getComponentOperand(Op, 1));
  emitInto(*this, PXMemOp_Add, {Frame, getRegisterOperand(Words, PXDT_Int32)}, Frame);
}

//===----------------------------------------------------------------------===//
// Word loads
//===----------------------------------------------------------------------===//

void PXFunctionWriter::loadWords(const PXOperand *D, const PXOperand *P, uint32_t Offset,
                                 uint32_t Count, LoadInst *L) {
  uint64_t Align = L->getAlign().value();
  bool Volatile = L->isVolatile();
  Value *Pointer = L->getPointerOperand();
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  switch (AS) {
  case 33: {
    const PXOperand *P0 = viewWithCount(componentOrSelf(P, 0), 2, 0);
    const PXOperand *P2 = viewWithCount(componentOrSelf(P, 2), 2, 0);
    uint32_t Counter = ++getMemoryState().loadCounter;
    PXInst *I = appendGlobalLoad(P0, Offset, Count, 1, P2, componentOrSelf(P, 4), Counter);
    I->flags |= PXIF_MaskedStore;
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  case 0: {
    uint32_t Size = getPXDataTypeSize(D->dataType);
    uint32_t Bytes = Count * Size;
    uint32_t At = Offset * Size;
    if (Bytes > 4) {
      for (uint32_t I = 0; I < Count; ++I)
        moveInto(*this, privateArrayElement(P, D->dataType, At + 4 * I), componentOrSelf(D, I));
      return;
    }
    const PXOperand *Mask = immU(*this, lowBytesMask(Bytes));
    if (Align >= 4) {
      if (At % 4 == 0) {
        moveInto(*this, privateArrayElement(P, D->dataType, At), D);
        return;
      }
      const PXOperand *Q = newTempOperand(PXDT_UInt32, 1);
      moveInto(*this, privateArrayElement(P, PXDT_UInt32, At), Q);
      uint32_t Shift = (At % 4) * 8;
      if (Shift + 8 * Bytes == 32) {
        emitInto(*this, PXMemOp_ShiftRight, {Q, immU(*this, Shift)}, D);
        return;
      }
      emitInto(*this, PXMemOp_ShiftRight, {Q, immU(*this, Shift)}, Q);
      emitInto(*this, PXMemOp_And, {Q, Mask}, D);
      return;
    }
    // The byte position inside the word is known only at run time.
    const PXOperand *Q = newTempOperand(PXDT_UInt32, 1);
    moveInto(*this, privateArrayElement(P, PXDT_UInt32, At), Q);
    const PXOperand *R = newTempOperand(PXDT_UInt32, 1);
    const PXOperand *Low = componentOrSelf(P, 0);
    if (At != 0) {
      emitInto(*this, PXMemOp_Add, {Low, immU(*this, At)}, R);
      emitInto(*this, PXMemOp_And, {R, immU(*this, 3)}, R);
    } else {
      emitInto(*this, PXMemOp_And, {Low, immU(*this, 3)}, R);
    }
    const PXOperand *S = newTempOperand(PXDT_UInt32, 1);
    emitInto(*this, PXMemOp_ShiftLeft, {R, immU(*this, 3)}, S);
    emitInto(*this, PXMemOp_ShiftRight, {Q, S}, Q);
    emitInto(*this, PXMemOp_And, {Q, Mask}, D);
    return;
  }
  case 3: {
    const PXOperand *Buffer = localBufferFor(Pointer);
    uint32_t Size = getPXDataTypeSize(D->dataType);
    if (Align >= 4 || Size <= Align) {
      emitOp327(Buffer, P, Offset, Count, PXMO_NotAtomic, PXMS_SingleThread)->destination = D;
      return;
    }
    uint32_t Bytes = getAccessSize(L->getType(), Align);
    uint32_t Narrow = Align == 1 ? PXDT_UInt8 : PXDT_UInt16;
    const PXOperand *V = withDataType(viewWithCount(D, (Bytes + 3) / 4, 0), Narrow);
    uint32_t Pieces = static_cast<uint32_t>((Bytes + Align - 1) / Align);
    emitOp327(Buffer, P, Offset, Pieces, PXMO_NotAtomic, PXMS_SingleThread)->destination = V;
    return;
  }
  case 4: {
    const PXOperand *Lo = componentOrSelf(P, 0);
    const PXOperand *Hi =
        P->componentCount >= 2 && !P->isImmediate() ? getComponentOperand(P, 1) : immU(*this, 0);
    PXInst *I = list().appendInst(PXMemOp_GenericLoad, {Hi, Lo, immU(*this, Count)}, 0,
                                  getAtomicOrderingCode(L), getSyncScopeCode(L));
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  default: {
    PXInst *I = appendGlobalLoad(P, Offset, Count, AS, nullptr, nullptr, 0);
    applyCacheConfig(I, L);
    if (Volatile)
      I->flags |= PXIF_Volatile;
    I->destination = D;
    return;
  }
  }
}

uint32_t PXFunctionWriter::loadUnderAligned(const PXOperand *D, const PXOperand *Address,
                                            LoadInst *L) {
  uint32_t Align = static_cast<uint32_t>(L->getAlign().value());
  if (Align != 1 && Align != 2) {
    reportMemoryError("an under-aligned load of alignment " + Twine(Align), L);
    return 0;
  }
  uint32_t Narrow = Align == 1 ? PXDT_UInt8 : PXDT_UInt16;
  uint32_t Bytes = getAccessSize(L->getType(), Align);
  for (uint32_t At = 0; At < Bytes; At += Align) {
    const PXOperand *Word = componentOrSelf(D, At / 4);
    bool FirstOfWord = At % 4 == 0;
    bool LastOfWord = (At + Align) % 4 == 0 || At + Align >= Bytes;
    const PXOperand *Piece = FirstOfWord ? withDataType(Word, Narrow) : newTempOperand(Narrow, 1);
    loadWords(Piece, Address, At / Align, 1, L);
    if (!LastOfWord)
      emitInto(*this, PXMemOp_And, {Piece, immU(*this, lowBytesMask(Align))}, Piece);
    if (!FirstOfWord) {
      const PXOperand *Wide = withDataType(Piece, PXDT_UInt32);
      emitInto(*this, PXMemOp_ShiftLeft, {Wide, immU(*this, 8 * (At % 4))}, Wide);
      const PXOperand *Into = withDataType(Word, PXDT_UInt32);
      emitInto(*this, PXMemOp_Or, {Into, Wide}, Into);
    }
  }
  return Bytes;
}

//===----------------------------------------------------------------------===//
// Loads through pointers that address operands
//===----------------------------------------------------------------------===//

void PXFunctionWriter::loadThroughOperandPointer(const PXOperand *D, const PXOperand *P,
                                                 LoadInst *L) {
  uint32_t DT = D->dataType;
  uint32_t N = D->componentCount;
  Value *Pointer = L->getPointerOperand();
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  switch (AS) {
  case 3:
    for (uint32_t I = 0; I < N; ++I)
      moveInto(*this, getLocalMemoryOperand(P, I, DT, 1, Pointer), componentOrSelf(D, I));
    return;
  case 0: {
    Type *Loaded = L->getType();
    uint32_t Size = getAccessSize(Loaded, L->getAlign().value());
    if (hasSubDwordElements(Loaded)) {
      uint32_t Packed = packedWordType(Size);
      if (Packed != DT && getPXDataTypeSize(Packed) == getPXDataTypeSize(DT))
        Packed = DT;
      uint32_t PackedSize = getPXDataTypeSize(Packed);
      const PXOperand *R = newTempOperand(Packed, (Size + PackedSize - 1) / PackedSize);
      for (uint32_t I = 0; I < R->componentCount; ++I)
        moveInto(*this, privateArrayElement(P, Packed, 4 * I), componentOrSelf(R, I));
      unpackAggregate(R, D, Loaded);
      return;
    }
    for (uint32_t I = 0; I < N; ++I)
      moveInto(*this, privateArrayElement(P, DT, 4 * I), componentOrSelf(D, I));
    return;
  }
  case 2:
  case 10:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
  case 25:
  case 38: {
    Value *Base = memoryInfo.getBaseObject(Pointer);
    const PXOperand *B = Base ? getMemoryState().globalOperandMap.lookup(Base) : nullptr;
    if (!B) {
      reportMemoryError("a load through a pointer of no known base", L);
      return;
    }
    for (uint32_t I = 0; I < N; ++I)
      moveInto(*this, getBufferElementOperand(B, P, I, DT, 1, 1), componentOrSelf(D, I));
    return;
  }
  case 4: {
    const PXOperand *Q = newTempOperand(PXDT_UInt32, 1, Pointer);
    list().appendOp4(componentOrSelf(P, 0), componentOrSelf(P, 1))->destination = Q;
    PointerSpaces Spaces = memoryInfo.getPointerSpaces(Pointer);
    list().appendOp161(componentOrSelf(P, 2));
    list().appendOp(PXMemOp_SwitchBegin, PXMO_NotAtomic, PXMS_System);
    if (Spaces & PSF_Local) {
      list().appendOp162(immU(*this, 3));
      for (uint32_t I = 0; I < N; ++I)
        moveInto(*this, getLocalMemoryOperand(Q, I, DT, 1, Pointer), componentOrSelf(D, I));
      list().appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    if (Spaces & PSF_Private) {
      list().appendOp162(immU(*this, 0));
      for (uint32_t I = 0; I < N; ++I)
        moveInto(*this, privateArrayElement(Q, DT, 4 * I), componentOrSelf(D, I));
      list().appendOp(PXMemOp_CaseEnd, PXMO_NotAtomic, PXMS_System);
    }
    list().appendOp(PXMemOp_SwitchEnd, PXMO_NotAtomic, PXMS_System);
    return;
  }
  default:
    reportMemoryError("a load through an operand pointer of address space " + Twine(AS), L);
    return;
  }
}

//===----------------------------------------------------------------------===//
// Unpacking narrow elements
//===----------------------------------------------------------------------===//

void PXFunctionWriter::unpackScalar(const PXOperand *X, const PXOperand *Y, uint32_t O, uint32_t E,
                                    uint32_t Size, uint32_t Count) {
  if (Size >= 4) {
    for (uint32_t I = 0; I < Count; ++I)
      moveInto(*this, componentOrSelf(X, (O + 4 * I) / 4), componentOrSelf(Y, E + I));
    return;
  }
  uint32_t Shift = (O % 4) * 8;
  const PXOperand *Into = componentOrSelf(Y, E);
  emitInto(*this, PXMemOp_ShiftRight, {componentOrSelf(X, O / 4), immU(*this, Shift)}, Into);
  if (Shift + 8 * Size != 32)
    emitInto(*this, PXMemOp_And, {Into, immU(*this, lowBytesMask(Size))}, Into);
}

void PXFunctionWriter::unpackSequence(const PXOperand *X, const PXOperand *Y, Type *T, uint32_t &O,
                                      uint32_t &E) {
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  Type *Element = T->isArrayTy() ? T->getArrayElementType() : cast<VectorType>(T)->getElementType();
  uint64_t Length =
      T->isArrayTy() ? T->getArrayNumElements() : cast<FixedVectorType>(T)->getNumElements();
  if (!Element->isIntegerTy() && !Element->isFloatingPointTy()) {
    for (uint64_t I = 0; I < Length; ++I) {
      uint32_t Start = O;
      uint32_t StartE = E;
      if (Element->isStructTy())
        unpackStruct(X, Y, Element, O, E);
      else if (Element->isArrayTy() || Element->isVectorTy())
        unpackSequence(X, Y, Element, O, E);
      else
        unpackScalar(X, Y, O, E, 4, 1);
      O = Start + static_cast<uint32_t>(TSI.getAllocSize(Element));
      E = StartE + TSI.getNumDwords(Element);
    }
    return;
  }
  uint32_t Bytes = static_cast<uint32_t>(TSI.getAllocSize(Element));
  uint32_t Words = static_cast<uint32_t>((TSI.getAllocSize(T) + 3) / 4);
  if (Bytes >= 4) {
    unpackScalar(X, Y, O, E, Bytes, Words);
    O += 4 * Words;
    E += Words;
    return;
  }
  for (uint64_t I = 0; I < Length; ++I) {
    unpackScalar(X, Y, O, E, Bytes, 1);
    O += Bytes;
    ++E;
  }
}

void PXFunctionWriter::unpackStruct(const PXOperand *X, const PXOperand *Y, Type *T, uint32_t &O,
                                    uint32_t &E) {
  const TypeSizeInfo &TSI = getTypeSizeInfo();
  auto *ST = cast<StructType>(T);
  for (Type *Member : ST->elements()) {
    if (!ST->isPacked()) {
      uint32_t Align = static_cast<uint32_t>(TSI.getABIAlignment(Member));
      O = (O + Align - 1) / Align * Align;
    }
    uint32_t StartE = E;
    if (Member->isStructTy()) {
      unpackStruct(X, Y, Member, O, E);
    } else if (Member->isArrayTy() || Member->isVectorTy()) {
      unpackSequence(X, Y, Member, O, E);
    } else {
      uint32_t Bytes = static_cast<uint32_t>(TSI.getDataLayout().getTypeSizeInBits(Member) / 8);
      unpackScalar(X, Y, O, E, Bytes, TSI.getNumDwords(Member));
      O += Bytes;
    }
    E = StartE + TSI.getNumDwords(Member);
  }
}

void PXFunctionWriter::unpackAggregate(const PXOperand *X, const PXOperand *Y, Type *T) {
  uint32_t O = 0;
  uint32_t E = 0;
  if (T->isArrayTy() || T->isVectorTy()) {
    unpackSequence(X, Y, T, O, E);
  } else if (T->isStructTy()) {
    unpackStruct(X, withDataType(Y, X->dataType), T, O, E);
  } else {
    unpackScalar(X, Y, 0, 0, static_cast<uint32_t>(getTypeSizeInfo().getAllocSize(T)), 1);
  }
}

//===----------------------------------------------------------------------===//
// The load translator
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateLoad(LoadInst *L) {
  PXMemoryState &State = getMemoryState();
  if (State.shaderStage < 0)
    State.shaderStage = static_cast<int>(APIInfo(module).getStage());
  Value *Pointer = L->getPointerOperand();
  const PXOperand *P = getOperand(Pointer);
  unsigned AS = getPointerAddressSpace(Pointer->getType());
  bool StageWithPatches = State.shaderStage == Stage_Geometry ||
                          State.shaderStage == Stage_TessellationControl ||
                          State.shaderStage == Stage_TessellationEvaluation;

  if (apiKind == API_Vulkan && AS == 35)
    return translateVulkanSpaceAccess(L);
  if (apiKind == API_GLSL && L->getType()->isPointerTy() &&
      P->pointerClass == PXPC_OperandStorage && getPointerAddressSpace(L->getType()) != 1) {
    bindValueToOperand(L, P);
    return;
  }
  if (AS == 19)
    return translateControlPointAccess(L);
  if (StageWithPatches) {
    if (apiKind == API_Vulkan && AS >= 34 && AS <= 36)
      return translateVulkanSpaceAccess(L);
    if (AS == 5)
      return translateControlPointAccess(L);
  }
  if (AS == 37)
    return translateSpace37Access(L);
  if (L->isAtomic() || AS == 11)
    return translateAtomicLoad(L);

  const PXOperand *D = getOperand(L);
  if (AS != 14)
    D = widenHalfView(D, L);
  if (P->pointerClass == PXPC_OperandStorage) {
    // A constant pointer that names no placed variable (one loaded from
    // memory) is an address in memory after all.
    Value *Base = AS == 2 ? memoryInfo.getBaseObject(Pointer) : nullptr;
    if (AS != 2 || (Base && State.globalOperandMap.lookup(Base)))
      return loadThroughOperandPointer(D, P, L);
  }

  uint64_t Align = L->getAlign().value();
  Type *Loaded = L->getType();
  uint32_t Size = getAccessSize(Loaded, Align);
  const PXOperand *X = D;
  bool Packed = hasSubDwordElements(Loaded);
  if (Packed) {
    uint32_t Narrow = packedWordType(Size);
    if (Narrow != D->dataType && getPXDataTypeSize(Narrow) == getPXDataTypeSize(D->dataType))
      Narrow = D->dataType;
    uint32_t NarrowSize = getPXDataTypeSize(Narrow);
    X = newTempOperand(Narrow, (Size + NarrowSize - 1) / NarrowSize);
  }
  uint32_t Unit = getPXDataTypeSize(X->dataType);
  if (Unit == 0) {
    reportMemoryError("a load of a value without a data type", L);
    return;
  }
  uint32_t Count = (Size + Unit - 1) / Unit;
  if (Align < 4 && Align < Unit && AS != 1 && AS != 3)
    loadUnderAligned(X, P, L);
  else
    loadWords(X, P, 0, Count, L);
  if (Packed)
    unpackAggregate(X, D, Loaded);
}

} // namespace pxc
