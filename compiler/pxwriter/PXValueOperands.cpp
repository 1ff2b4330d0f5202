//===- PXValueOperands.cpp - Operands of LLVM values ----------------------===//
//
// The value-to-operand map and the rules by which an LLVM value gets its
// operand: labels for blocks and functions, immediates and constant-bank
// registers for constants, banked registers for kernel arguments and
// temporaries for everything else.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "builtins/core/TextureSuffixMap.h"
#include "builtins/math/ConstantFPAsDouble.h"
#include "llvmcompat/TypedPointers.h"
#include "passes/memory/ConstantWordValue.h"
#include "pxwriter/PXGraphicsDataType.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXSwizzles.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/bit.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// The one bit pattern every double of C has (undefined and zero parts count
// as +0.0), when there is one.
bool getDoubleSplatPattern(const Constant *C, uint64_t &Bits) {
  // Negative zero is not a null value in LLVM, so it passes this test by and keeps its sign bit in
  // the ConstantFP case below.
  if (isa<UndefValue>(C) || C->isNullValue()) {
    Bits = 0;
    return true;
  }
  if (const auto *CF = dyn_cast<ConstantFP>(C)) {
    Bits = CF->getValueAPF().bitcastToAPInt().getZExtValue();
    return true;
  }
  // Packed vectors and general constant vectors are separate LLVM classes, so each has its own
  // splat test. Both recurse on the shared element. Bits is meaningful only when the result is
  // true.
  if (const auto *D = dyn_cast<ConstantDataVector>(C))
    return D->isSplat() && getDoubleSplatPattern(D->getElementAsConstant(0), Bits);
  if (const auto *V = dyn_cast<ConstantVector>(C))
    if (const Constant *Splat = V->getSplatValue())
      return getDoubleSplatPattern(Splat, Bits);
  return false;
}

// A vector of pointers is not a PointerType, so it gives false like any non-pointer.
bool isPointerToSpace(const Value *V, std::initializer_list<unsigned> Spaces) {
  auto *PT = dyn_cast<PointerType>(V->getType());
  if (!PT)
    return false;
  for (unsigned AS : Spaces)
    if (PT->getAddressSpace() == AS)
      return true;
  return false;
}

} // namespace

// An explicit data type wins over the sign request. The result is a view for this one use: the
// operand recorded in the value map stays as it was made.
const PXOperand *PXFunctionWriter::requestedView(const PXOperand *Op, uint32_t DataType,
                                                 unsigned Sign) {
  if (DataType != PXDT_None)
    return operands.withDataType(Op, DataType);
  if (Sign == PXSign_Keep)
    return Op;
  return operands.withSignedness(Op, Sign == PXSign_Signed);
}

// The type a value calls for by itself.
uint32_t PXFunctionWriter::valueDataType(Value *V, unsigned Sign) {
  Type *T = V->getType();
  // PXSign_Keep counts as signed here, since there is no earlier operand whose signedness could be
  // kept.
  bool Signed = Sign != PXSign_Unsigned;
  if (!isGraphics())
    return getPXDataType(T, Signed);
  ImageDescriptor Image;
  // An image is typed by its texels. Only a suffix entry with signed integer components gives
  // Int32; a type without an entry gets Float32.
  if (getImageDescriptor(T, Image)) {
    const TextureSuffixEntry *Entry = lookupTextureSuffix(T);
    bool SignedTexels = Entry && Entry->componentType == TextureComponentType::SignedInt;
    return SignedTexels ? PXDT_Int32 : PXDT_Float32;
  }
  return getGraphicsDataType(T, 0, getPrecisionInfo(V), Signed, getTypeSizeInfo());
}

// The first request for a value picks its register class, takes a number from that class's
// counter, records the operand and moves the counter on. Later requests find the recorded operand
// and differ only in the view they get. For a value that is not a pointer, the first request
// therefore also fixes the type of the recorded operand.
const PXOperand *PXFunctionWriter::getOperand(Value *V, uint32_t DataType, unsigned Sign) {
  if (!V) {
    reportInternalError("an operand was asked for a missing value");
    return operands.getRegisterOperand(0, DataType == PXDT_None ? PXDT_UInt32 : DataType);
  }
  if (const PXOperand *Known = operands.lookupValue(V))
    return requestedView(Known, DataType, Sign);

  PXOperand Op;
  Op.value = V;
  Op.registerNumber = ~0u;
  Op.componentCount = 1;
  Op.swizzle = PXSwz_XYZW;
  uint32_t Class = PXRC_Temp;
  bool NumberChosen = false;

  // Functions are constants in LLVM too, so this test has to come before the Constant case or they
  // would not get labels.
  if (isa<BasicBlock>(V) || isa<Function>(V)) {
    Class = PXRC_Label;
    Op.dataType = DataType == PXDT_None ? PXDT_Float32 : DataType;
    // A label is a plain index and must skip the division by four below, which would give labels 4
    // to 7 the same number.
    NumberChosen = true;
    auto *F = dyn_cast<Function>(V);
    // The current function and coefficient update tasks use fixed label numbers. Their component
    // count of 0 keeps the label counter still, whereas an ordinary label moves it by one.
    if (F && F == currentFunction) {
      Op.registerNumber = PXCurrentFunctionLabel;
      Op.componentCount = 0;
    } else if (F && isCoefficientUpdateTask(F)) {
      Op.registerNumber = PXCoefficientTaskLabel;
      Op.componentCount = 0;
    } else {
      Op.registerNumber = operands.getClassCounter(PXRC_Label);
    }
  } else if (auto *C = dyn_cast<Constant>(V)) {
    // Returns early because getConstantOperand does its own numbering and mapping.
    return getConstantOperand(C, DataType, Sign);
  } else {
    // A GLSL load of a pointer that addresses operands stands for the
    // pointer it was loaded from.
    if (apiKind == API_GLSL && isa<LoadInst>(V) && V->getType()->isPointerTy() &&
        !isPointerToSpace(
            V, {addrspace::Global, addrspace::OperandStorage, addrspace::OperandStorageAlt}))
      return getOperand(cast<LoadInst>(V)->getPointerOperand(), DataType, Sign);

    auto *Arg = dyn_cast<Argument>(V);
    // Only arguments of the function being written, and only under OpenCL, go to the argument
    // classes; other arguments get temporaries.
    bool IsArgument = Arg && currentFunction && Arg->getParent() == currentFunction;
    if (IsArgument && apiKind == API_OpenCL)
      Class = isImageValue(apiKind, Arg) ? PXRC_ImageArgument : PXRC_KernelArgument;

    if (V->getType()->isPointerTy()) {
      // For a GEP this calls back into getOperand for the base, which may itself take registers.
      // The number for V must therefore be read from the counter after this call, as is done
      // below.
      PXPointerInfo Info = getPointerInfo(V, IsArgument, pointers32 ? 1 : 2);
      Op.pointerClass = Info.pointerClass;
      Op.componentCount = Info.componentCount;
      Op.dataType = PXDT_Int32;
    } else {
      Op.componentCount = getTypeSizeInfo().getNumDwords(V->getType());
      Op.dataType = DataType == PXDT_None ? valueDataType(V, Sign) : DataType;
    }
  }

  if (!NumberChosen) {
    // Registers of these classes start on a whole register.
    operands.alignClassCounter(Class);
    // Counters count components and a register holds four, so a counter of 8 means register 2.
    Op.registerNumber = operands.getClassCounter(Class) / 4;
  }
  Op.swizzle = swizzleForCount(Op.componentCount);
  Op.registerKind = getRegisterKind(Class);
  Op.bank = getRegisterBank(Class);
  const PXOperand *Made = operands.makeOperand(Op);
  operands.mapValue(V, Made);

  // Register classes round up to a whole register: from 8, a value of 5 components ends at 13 and
  // the counter moves to 16, so the next value starts at register 4. The sum is 64 bits wide so it
  // cannot wrap before advanceClassCounter sees it.
  uint64_t Next = uint64_t(operands.getClassCounter(Class)) + Op.componentCount;
  if (Class != PXRC_Label)
    Next = (Next + 3) & ~uint64_t(3);
  operands.advanceClassCounter(Class, Next);
  return requestedView(Made, DataType, Sign);
}

// Ends in one of three ways: two moves into a temporary, an immediate, or a constant-bank
// register. Only the last is entered in the value map, so a double built from moves is built
// again, at the current place in the list, on each request.
const PXOperand *PXFunctionWriter::getConstantOperand(Constant *C, uint32_t DataType,
                                                      unsigned Sign) {
  Type *T = C->getType();
  if (DataType == PXDT_None)
    DataType = getPXDataType(T, Sign != PXSign_Unsigned);

  PXOperand Op;
  Op.value = C;
  Op.dataType = DataType;
  if (T->getScalarType()->isDoubleTy()) {
    // A double is two words: GLSL and OpenCL load a scalar through two
    // moves; any double constant fits an immediate only when both halves
    // of its pattern are equal (an immediate stands for both halves).
    double Value;
    if (T->isDoubleTy() && (apiKind == API_GLSL || apiKind == API_OpenCL) &&
        getConstantFPAsDouble(C, Value))
      return makeDoubleConstant(bit_cast<uint64_t>(Value));
    uint64_t Bits;
    // 0.0 has two zero halves and fits an immediate; 1.0 is 0x3FF0000000000000, whose halves
    // differ, so it goes on to the constant bank.
    if (getDoubleSplatPattern(C, Bits) && (Bits >> 32) == (Bits & 0xFFFFFFFFu))
      return operands.getRegisterOperand(static_cast<uint32_t>(Bits), DataType);
    Op.componentCount = getTypeSizeInfo().getNumDwords(T);
  } else if (T->isPointerTy()) {
    PXPointerInfo Info = getPointerInfo(C, false, getTypeSizeInfo().getNumDwords(T));
    Op.pointerClass = Info.pointerClass;
    Op.componentCount = Info.componentCount;
  } else {
    uint32_t Word;
    if (getConstantWordValue(C, Word)) {
      // A half-typed immediate whose upper 16 bits are clear is a half's
      // encoding to the back end. A float that small (below 2^-133) is +0
      // at half precision, and is given as that.
      if (DataType == PXDT_Float16 && T->getScalarType()->isFloatTy() && (Word >> 16) == 0)
        Word = 0;
      return operands.getRegisterOperand(Word, DataType);
    }
    Op.componentCount = getTypeSizeInfo().getNumDwords(T);
  }

  // Everything else lives in the constant bank, whose registers the writer
  // body fills with the constants' data.
  operands.alignClassCounter(PXRC_Constant);
  // The bank is numbered like the other register classes: a start of 8 gives register 2, and the
  // counter is rounded up to a multiple of four after the constant.
  uint32_t Start = operands.getClassCounter(PXRC_Constant);
  Op.registerNumber = Start / 4;
  Op.swizzle = swizzleForCount(Op.componentCount);
  Op.registerKind = getRegisterKind(PXRC_Constant);
  Op.bank = getRegisterBank(PXRC_Constant);
  const PXOperand *Made = operands.makeOperand(Op);
  // The slot list is what ties this register to its constant's data, so a bank operand must be
  // added to it as well as to the map.
  operands.addConstantSlot(Made);
  operands.mapValue(C, Made);
  operands.advanceClassCounter(PXRC_Constant,
                               (uint64_t(Start) + Op.componentCount + 3) & ~uint64_t(3));
  return Made;
}

// Gives the pointer class and component count of P. Count is the width used where the address
// space does not fix one.
PXPointerInfo PXFunctionWriter::getPointerInfo(Value *P, bool IsArgument, uint32_t Count) {
  // A GEP, as an instruction or a constant expression, takes both answers from its base, so an
  // address and the pointer it is derived from agree. Asking for the base also creates its operand
  // if it has none yet.
  if (auto *GEP = dyn_cast<GEPOperator>(P)) {
    const PXOperand *Base = getOperand(GEP->getPointerOperand(), PXDT_None, PXSign_Keep);
    return {Base->pointerClass, Base->componentCount};
  }
  if (isImageValue(apiKind, P))
    return {PXPC_None, 8};
  if (isSamplerValue(apiKind, P))
    return {PXPC_None, 1};

  // What lives in registers is reached as operand storage, but an argument pointing to such a
  // space is treated as a memory address.
  const uint32_t InRegistersUnlessArgument = IsArgument ? PXPC_MemoryAddress : PXPC_OperandStorage;
  unsigned AS = getPointerAddressSpace(P->getType());
  if (addrspace::isRegisterResidentSpace(AS))
    return {InRegistersUnlessArgument, 1};
  switch (AS) {
  case addrspace::Private:
    // Without a register test installed, private memory is treated as addressed memory.
    if (!IsArgument && privateRegisterTest && privateRegisterTest(P))
      return {PXPC_OperandStorage, Count};
    return {PXPC_MemoryAddress, Count};
  case addrspace::Global:
  case addrspace::Local:
  case addrspace::Buffer:
    return {PXPC_MemoryAddress, Count};
  case addrspace::Constant: {
    // Constant data that only printf reads stays in registers.
    Value *Base = memoryInfo.getBaseObject(P);
    // A base that cannot be found, or that is an argument, is not put to the printf test and
    // counts as memory.
    if (Base && !isa<Argument>(Base) && !memoryInfo.isUsedBeyondPrintf(Base))
      return {PXPC_OperandStorage, Count};
    return {PXPC_MemoryAddress, Count};
  }
  case addrspace::Generic:
    // From here to the descriptor case the width is fixed and Count is ignored, so a generic
    // pointer has two components even when pointers are 32 bits.
    return {PXPC_Generic, 2};
  case addrspace::Wide:
  case addrspace::InputControlPoints:
  case addrspace::OutputControlPoints:
  case addrspace::StageInputs:
  case addrspace::WordAddressed:
    return {PXPC_MemoryAddress, 2};
  case addrspace::OperandStorage:
  case addrspace::OperandStorageAlt:
    return {PXPC_OperandStorage, 1};
  case addrspace::Descriptor:
    return {PXPC_MemoryAddress, 5};
  default:
    return {PXPC_None, Count};
  }
}

// Makes V stand for Op. A new value simply shares Op's registers, with no instruction and no
// counter change. A value that already has an operand may be in use under it, so the contents are
// moved there instead.
const PXOperand *PXFunctionWriter::bindValueToOperand(Value *V, const PXOperand *Op) {
  if (const PXOperand *Known = operands.lookupValue(V)) {
    PXInst *Move = list().appendMove(Op);
    // The destination is viewed in Op's type so that both sides of the move agree, while the
    // caller gets the operand in its recorded type.
    Move->destination = operands.withDataType(Known, Op->dataType);
    return Known;
  }
  PXOperand Copy = *Op;
  Copy.value = V;
  const PXOperand *Bound = operands.makeOperand(Copy);
  operands.mapValue(V, Bound);
  return Bound;
}

// Component 0 gets the low word and component 1 the high word: 1.0 becomes 0 and 0x3FF00000. The
// two moves are appended at the current place in the list, so they come before the instruction
// that uses the pair.
const PXOperand *PXFunctionWriter::makeDoubleConstant(uint64_t Bits) {
  const PXOperand *Pair = operands.newTempOperand(PXDT_UInt32, 2);
  const uint32_t Halves[] = {static_cast<uint32_t>(Bits), static_cast<uint32_t>(Bits >> 32)};
  for (uint32_t I = 0; I < 2; ++I) {
    PXInst *Move = list().appendMove(operands.getRegisterOperand(Halves[I], PXDT_UInt32));
    Move->destination = operands.getComponentOperand(Pair, I);
  }
  return Pair;
}

PXInst *PXFunctionWriter::emitMoveWithModifiers(const PXOperand *Source, unsigned Variant,
                                                uint32_t Modifiers) {
  // Variant 1 selects the opcode numbered just after the plain move; any other variant gives the
  // plain move.
  PXInst *Move = list().appendPlain(Variant == 1 ? PXOp_Move + 1 : PXOp_Move, {Source});
  Move->destinationModifiers = Modifiers;
  return Move;
}

} // namespace pxc
