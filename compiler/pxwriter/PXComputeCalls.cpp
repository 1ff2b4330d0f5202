//===- PXComputeCalls.cpp - Compute-side calls of declared functions ------===//
//
// The pseudo-functions the built-in bodies leave ("::VEM:" work-item queries,
// derivatives, packing; "::VEM::" sub-group operations) and the OpenCL
// library calls that stay declarations (images, native_ math, fences,
// conversions) become Polyvex instructions here, by the kind the call table
// (PXCallTable.def) gives the callee; printf has a file of its own.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXComputeCallTranslator.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXArithmeticTranslator.h"
#include "pxwriter/PXCallOpcodes.h"
#include "pxwriter/PXCallTable.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXPrintfCallTranslator.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Positions in the fixed-register table.
constexpr unsigned InstanceNumberPosition = 1;
// The register class of samplers.
constexpr uint32_t SamplerClass = 19;

// Work-item value slots the queries read.
constexpr unsigned WorkDimSlot = 0;
// Each of these four is the slot of dimension 0, and the queries add the dimension, 0 to 2, to it.
// The global size of dimension 2 is thus read from slot 3, and the group counts take slots 10 to
// 12.
constexpr unsigned GlobalSizeSlot = 1;
constexpr unsigned EnqueuedLocalSizeSlot = 4;
constexpr unsigned NumGroupsSlot = 10;
constexpr unsigned GlobalOffsetSlot = 16;

// The low 64 bits of V when it is an integer constant.
bool computeConstantArg(const Value *V, uint64_t &Out) {
  if (const auto *C = dyn_cast<ConstantInt>(V)) {
    Out = C->getValue().getLoBits(64).getZExtValue();
    return true;
  }
  // Out keeps whatever the caller stored in it, so a caller that ignores the return value must
  // load its default first.
  return false;
}

} // namespace

// Emits the instructions for one call by switching on the kind the call table gave it. Call.a()
// and Call.b() carry the table's parameters for that kind: an opcode for the unary kinds, a form
// or query number for math and images, a flag elsewhere. Short cases are built in place with the
// lambdas below; the others go to a member function or to another family's translator, which is
// handed the same instruction list.
void PXComputeCallTranslator::translate(CallInst &CI, const PXCallClass &Call) {
  PXInstList &L = insts;
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  auto result = [&] { return writer.getOperand(&CI); };
  auto unary = [&](uint32_t Opcode) { L.appendPlain(Opcode, {arg(0)})->destination = result(); };

  switch (Call.kind) {
  case PXCallKind::GlobalOffset:
    translateWorkItemQuery(CI, GlobalOffsetSlot, 0);
    break;
  case PXCallKind::GlobalSize:
    translateWorkItemQuery(CI, GlobalSizeSlot, 1);
    break;
  case PXCallKind::EnqueuedLocalSize:
    translateWorkItemQuery(CI, EnqueuedLocalSizeSlot, 1);
    break;
  case PXCallKind::NumGroups:
    translateNumGroupsQuery(CI);
    break;
  case PXCallKind::WorkDim:
    L.appendMove(writer.records().getWorkItemValue(WorkDimSlot))->destination =
        writer.getOperand(&CI, PXDT_None, PXSign_Unsigned);
    break;
  case PXCallKind::UnaryOp:
    unary(Call.a());
    break;
  // The third operand is 1 only when the call's mode argument is the constant 1. Another constant,
  // or a mode not known at translation time, gives 0. The 1 is passed as raw bits, not as the
  // number 1.0.
  case PXCallKind::PackToHalf: {
    uint64_t Mode = 0;
    bool One = computeConstantArg(CI.getArgOperand(2), Mode) && Mode == 1;
    L.appendPlain(PXCallOp_Pack,
                  {arg(0), arg(1), factory.getRegisterOperand(One ? 1 : 0, PXDT_Float32), arg(3)})
        ->destination = result();
    break;
  }
  case PXCallKind::SpillToConstant: {
    PXInst *I = memory().emitAddressArithmetic(arg(0), arg(1));
    PXDestinationSetter(I, writer).set(result());
    break;
  }
  case PXCallKind::Abs: {
    const PXOperand *S = writer.getValueOperand(CI.getArgOperand(0), !Call.unsignedLastParameter);
    const PXOperand *R = result();
    // A 64-bit component is two words, low first, and Abs64 takes and returns them separately, so
    // a vector needs one instruction per component. A two-element vector has four words: K = 0
    // handles words 0 and 1, K = 1 handles words 2 and 3. Narrower types are done by one
    // instruction on the whole operand.
    if (CI.getType()->getScalarSizeInBits() == 64) {
      for (uint32_t K = 0; 2 * K + 1 < S->componentCount; ++K) {
        PXInst *I = L.appendPlain(PXCallOp_Abs64, {factory.componentOrSelf(S, 2 * K),
                                                   factory.componentOrSelf(S, 2 * K + 1)});
        I->destination = factory.componentOrSelf(R, 2 * K);
        I->secondDestination = factory.componentOrSelf(R, 2 * K + 1);
      }
    } else {
      L.appendPlain(PXCallOp_Abs, {S})->destination = R;
    }
    break;
  }
  case PXCallKind::ImageRead:
    translateImageRead(CI, /*Unsigned=*/Call.a() != 0);
    break;
  case PXCallKind::ImageWrite:
    translateImageWrite(CI, /*Unsigned=*/Call.a() != 0);
    break;
  case PXCallKind::ImageQuery:
    translateImageQuery(CI, PXImageQuery(Call.a()));
    break;
  case PXCallKind::UnknownImageQuery:
    writer.rejectBuiltinCall(CI);
    break;
  case PXCallKind::NativeMath:
    translateNativeMath(CI, PXNativeMath(Call.a()));
    break;
  case PXCallKind::UnknownNativeMath:
    writer.rejectBuiltinCall(CI);
    break;
  case PXCallKind::MemFence: {
    PXInst *Fence = L.appendOp(PXCallOp_Fence, PXMO_SequentiallyConsistent, PXMS_System);
    // A flags argument that is not constant counts as 7. A constant keeps only its low byte, so
    // 0x102 is treated as 2. The resulting bits are added to the flags the fence already has from
    // appendOp.
    uint64_t Flags = 7;
    if (computeConstantArg(CI.getArgOperand(0), Flags))
      Flags &= 0xFF;
    else
      Flags = 7;
    Fence->flags |= fenceMemoryBits(Flags);
    break;
  }
  case PXCallKind::Convert:
    PXArithmeticTranslator(writer, factory, insts).translateConvertCall(CI, Call);
    break;
  case PXCallKind::Printf:
    PXPrintfCallTranslator(writer, factory, insts).translate(CI);
    break;
  case PXCallKind::FakeHalf:
    translateFakeHalf(CI);
    break;
  case PXCallKind::TrueHalf:
    writer.emitFloatToHalf(arg(0), result(), 0);
    break;
  // The instance number comes from a fixed register. The kind serves two sorts of callee, and only
  // entries with a nonzero parameter record that the kernel uses sub-groups.
  case PXCallKind::InstanceNum:
    L.appendMove(getFixedRegisterOperand(InstanceNumberPosition))->destination = result();
    if (Call.a())
      writer.records().noteSubgroupUse();
    break;
  case PXCallKind::SubgroupUnaryOp:
    unary(Call.a());
    writer.records().noteSubgroupUse();
    break;
  case PXCallKind::SubgroupEqual:
    translateSubgroupEqual(CI);
    writer.records().noteSubgroupUse();
    break;
  // The cluster size becomes an immediate, so it is taken from the call only when constant;
  // otherwise it stays 0, the value the unclustered broadcast below passes in the same place.
  case PXCallKind::SubgroupBroadcastClustered: {
    uint64_t Cluster = 0;
    computeConstantArg(CI.getArgOperand(2), Cluster);
    L.appendPlain(PXCallOp_Broadcast,
                  {arg(0), arg(1), factory.getRegisterOperand(uint32_t(Cluster), PXDT_UInt32)})
        ->destination = result();
    writer.records().noteSubgroupUse();
    break;
  }
  case PXCallKind::SubgroupBroadcast:
    L.appendPlain(PXCallOp_Broadcast, {arg(0), arg(1), factory.getRegisterOperand(0, PXDT_UInt32)})
        ->destination = result();
    writer.records().noteSubgroupUse();
    break;
  // The sub-group cases record the use after emitting their code. A new sub-group kind needs the
  // same noteSubgroupUse call, since the member translators do not make it themselves.
  case PXCallKind::SubgroupScan:
    translateSubgroupScan(CI, PXSubgroupScanKind(Call.a()), Call.b(), Call.signedFirstParameter);
    writer.records().noteSubgroupUse();
    break;
  case PXCallKind::SubgroupShuffle:
    translateSubgroupShuffle(CI, Call.a());
    writer.records().noteSubgroupUse();
    break;
  case PXCallKind::DotU8:
    L.appendPlain(PXCallOp_DotU8, {arg(0), arg(1), arg(2)})->destination = result();
    break;
  case PXCallKind::SpaceQuery:
    translateSpaceQuery(CI);
    break;
  // A kind without a case above means the dispatcher sent the call to the wrong family. This is
  // reported as an internal error, not as a rejected built-in, because the user's program is not
  // at fault.
  default:
    writer.reportInternalError("the call of " + CI.getCalledFunction()->getName() +
                               " reached the compute-call translation");
    break;
  }
}

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

void PXComputeCallTranslator::translateWorkItemQuery(CallInst &CI, unsigned Base,
                                                     uint32_t OutOfRange) {
  Value *Dim = CI.getArgOperand(0);
  uint64_t K = 0;
  // A constant dimension needs no instruction: the call's value is bound straight to the slot's
  // operand. With base 1, dimension 1 gives slot 2, while dimension 3 gives the OutOfRange
  // immediate. K is compared as 64 bits before it is narrowed, so 2^32 counts as out of range and
  // does not wrap to dimension 0.
  if (computeConstantArg(Dim, K)) {
    // OpenCL defines the dimensions past the last one.
    writer.bindValueToOperand(&CI, K <= 2 ? writer.records().getWorkItemValue(Base + unsigned(K))
                                          : factory.getRegisterOperand(OutOfRange, PXDT_UInt32));
    return;
  }
  const PXOperand *R = writer.getOperand(&CI, PXDT_UInt32, PXSign_Keep);
  // For a dimension known only at run time, the switch is built from a callback that maps a
  // dimension to its operand. The callback applies the same limit of 2 as the constant path, so
  // both paths agree on out-of-range dimensions.
  writer.appendDimensionSwitch(Dim, R, [&](uint32_t D) {
    return D <= 2 ? writer.records().getWorkItemValue(Base + D)
                  : factory.getRegisterOperand(OutOfRange, PXDT_UInt32);
  });
}

// Differs from translateWorkItemQuery in that it moves the count into the result and does not bind
// the call to the slot, because the result may be wider than the 32-bit slot.
void PXComputeCallTranslator::translateNumGroupsQuery(CallInst &CI) {
  const PXOperand *R = writer.getOperand(&CI, PXDT_None, PXSign_Unsigned);
  PXInstList &L = insts;
  // The high word of a 64-bit result is cleared here, and R is then narrowed to the low word, so
  // that both paths below write just 32 bits. Five groups end up as the words 5 and 0. Without
  // this the high word would stay unset.
  if (CI.getType()->isIntegerTy(64) && R->componentCount > 1) {
    L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination =
        factory.componentOrSelf(R, 1);
    R = factory.componentOrSelf(R, 0);
  }
  Value *Dim = CI.getArgOperand(0);
  uint64_t K = 0;
  // A dimension past 2 has one group, so the immediate is 1 here and in the switch below.
  if (computeConstantArg(Dim, K)) {
    L.appendMove(K <= 2 ? writer.records().getWorkItemValue(NumGroupsSlot + unsigned(K))
                        : factory.getRegisterOperand(1, PXDT_UInt32))
        ->destination = R;
    return;
  }
  writer.appendDimensionSwitch(Dim, R, [&](uint32_t D) {
    return D <= 2 ? writer.records().getWorkItemValue(NumGroupsSlot + D)
                  : factory.getRegisterOperand(1, PXDT_UInt32);
  });
}

//===----------------------------------------------------------------------===//
// native_ and half_ math
//===----------------------------------------------------------------------===//

void PXComputeCallTranslator::emitScaledDivide(const PXOperand *D, const PXOperand *X,
                                               const PXOperand *Y) {
  // The temporaries are single components shared by all iterations. This works because each
  // component is finished, up to the write of DI, before the next one starts.
  PXInstList &L = insts;
  auto temp = [&] { return factory.newTempOperand(PXDT_Float32, 1); };
  const PXOperand *SX = temp(), *SY = temp(), *Big = temp(), *Small = temp(), *Both = temp(),
                  *Scale = temp(), *SXS = temp(), *SYS = temp();
  // The constants are float bit patterns. 0x7E800000 has exponent field 253, and 253 - 127 = 126;
  // 0x01000000 has field 2, which gives 2^-125.
  const PXOperand *TwoTo126 = factory.getRegisterOperand(0x7E800000u, PXDT_Float32);
  const PXOperand *TwoToMinus125 = factory.getRegisterOperand(0x01000000u, PXDT_Float32);
  const PXOperand *Quarter = factory.getRegisterOperand(0x3E800000u, PXDT_Float32);
  const PXOperand *One = factory.getRegisterOperand(0x3F800000u, PXDT_Float32);
  // For X = Y = 2^127 the plain reciprocal would be 2^-127, below the smallest normal float, and
  // flushing it would make the quotient 0. Scaling gives 2^125 for both, the reciprocal is 2^-125
  // and the product is 1.
  for (uint32_t I = 0; I < D->componentCount; ++I) {
    const PXOperand *XI = factory.componentOrSelf(X, I);
    const PXOperand *YI = factory.componentOrSelf(Y, I);
    const PXOperand *DI = factory.withDataType(factory.componentOrSelf(D, I), PXDT_Float32);
    L.appendPlain(PXCallOp_Abs, {XI})->destination = SX;
    L.appendPlain(PXCallOp_Abs, {YI})->destination = SY;
    L.appendPlain(PXCallOp_CompareLT, {TwoTo126, SY})->destination = Big;
    // Small is true when |X| is above 2^-125, not below it. Both tests are strict, so a value
    // equal to its bound leaves the scale at 1.
    L.appendPlain(PXCallOp_CompareLT, {TwoToMinus125, SX})->destination = Small;
    L.appendPlain(PXCallOp_And, {Big, Small})->destination = Both;
    L.appendPlain(PXCallOp_Select, {Both, Quarter, One})->destination = Scale;
    L.appendPlain(PXCallOp_Multiply, {XI, Scale})->destination = SXS;
    L.appendPlain(PXCallOp_Multiply, {YI, Scale})->destination = SYS;
    // SYS is overwritten by its own reciprocal. The scale then cancels in the final product, since
    // (X * 0.25) * (1 / (Y * 0.25)) equals X / Y, so no correction follows.
    L.appendPlain(PXCallOp_Reciprocal, {SYS})->destination = SYS;
    L.appendPlain(PXCallOp_Multiply, {SXS, SYS})->destination = DI;
  }
}

void PXComputeCallTranslator::translateNativeMath(CallInst &CI, PXNativeMath Form) {
  PXInstList &L = insts;
  const PXOperand *R = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  // Changes the base of a logarithm by dividing log2(x) by log2 of the wanted base. The result
  // operand holds log2(x) between the two instructions, and the divisor is given as float bits
  // typed like the result.
  auto scaledLog = [&](uint32_t Base2Log) {
    L.appendPlain(PXCallOp_Log2, {A0})->destination = R;
    L.appendPlain(PXCallOp_Divide, {R, factory.getRegisterOperand(Base2Log, R->dataType)})
        ->destination = R;
  };
  switch (Form) {
  case PXNativeMath_Log2:
    L.appendPlain(PXCallOp_Log2, {A0})->destination = R;
    break;
  // The constant is log2(e), about 1.442695. For x = 8 this gives 3 / 1.442695, about 2.0794.
  case PXNativeMath_Log:
    scaledLog(0x3FB8AA3Bu);
    break;
  // The constant is log2(10), about 3.321928. For x = 100 this gives 6.643856 / 3.321928 = 2.
  case PXNativeMath_Log10:
    scaledLog(0x40549A78u);
    break;
  // SinCos produces the sine in its first destination and the cosine in its second. The half that
  // is not wanted still needs a place to go, so it gets a temporary as wide as the argument. The
  // cosine case below swaps the two destinations.
  case PXNativeMath_Sin: {
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = R;
    I->secondDestination = factory.newTempOperand(R->dataType, A0->componentCount);
    break;
  }
  case PXNativeMath_Cos: {
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = factory.newTempOperand(R->dataType, A0->componentCount);
    I->secondDestination = R;
    break;
  }
  // Here both outputs of one SinCos are used. They go to temporaries because the result can be
  // written only once the quotient is known.
  case PXNativeMath_Tan: {
    const PXOperand *Sn = factory.newTempOperand(PXDT_Float32, R->componentCount);
    const PXOperand *Cs = factory.newTempOperand(PXDT_Float32, R->componentCount);
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = Sn;
    I->secondDestination = Cs;
    L.appendPlain(PXCallOp_Divide, {Sn, Cs})->destination = R;
    break;
  }
  case PXNativeMath_Sqrt:
    L.appendPlain(PXCallOp_Sqrt, {A0})->destination = R;
    break;
  case PXNativeMath_Recip:
    L.appendPlain(PXCallOp_Reciprocal, {A0})->destination = R;
    break;
  case PXNativeMath_Divide:
    L.appendPlain(PXCallOp_Divide, {A0, writer.getOperand(CI.getArgOperand(1))})->destination = R;
    break;
  case PXNativeMath_HalfSin:
    L.appendPlain(PXCallOp_HalfSin, {A0})->destination = R;
    break;
  case PXNativeMath_HalfCos:
    L.appendPlain(PXCallOp_HalfCos, {A0})->destination = R;
    break;
  // The half form has separate sine and cosine instructions, and its quotient goes through
  // emitScaledDivide, unlike the native tangent, which uses the divide instruction.
  case PXNativeMath_HalfTan: {
    const PXOperand *Sn = factory.newTempOperand(PXDT_Float32, R->componentCount);
    const PXOperand *Cs = factory.newTempOperand(PXDT_Float32, R->componentCount);
    L.appendPlain(PXCallOp_HalfSin, {A0})->destination = Sn;
    L.appendPlain(PXCallOp_HalfCos, {A0})->destination = Cs;
    emitScaledDivide(R, Sn, Cs);
    break;
  }
  case PXNativeMath_HalfDivide:
    emitScaledDivide(R, A0, writer.getOperand(CI.getArgOperand(1)));
    break;
  }
}

//===----------------------------------------------------------------------===//
// Images
//===----------------------------------------------------------------------===//

const PXOperand *PXComputeCallTranslator::imageDimensionOperand(CallInst &CI) {
  // Gives the operand that tells an image instruction the dimension and whether the image is an
  // array. On a null return the call has already been rejected, so callers must stop without
  // reporting it again.
  Value *Image = CI.getArgOperand(0);
  unsigned Dim = getImageDimension(writer.getAPIKind(), Image);
  if (Dim < 1 || Dim > 3) {
    writer.rejectCall(CI, "the image of " + CI.getCalledFunction()->getName() + " has dimension " +
                              Twine(Dim));
    return nullptr;
  }
  // The array property is asked only for one and two dimensions; a 3D image is passed on as not an
  // array. The table is indexed from 0, so a 2D image takes entry 1.
  bool Array = Dim < 3 && isImageArray(writer.getAPIKind(), Image);
  return getImageDimensionOperands(Array, false).at(Dim - 1);
}

// Finds the operand for a sampler, creating it on first use. The order matters: the cast is
// removed first, then the record is searched, and only then is a register made. The lookup and the
// binding thus use the same key, and repeated uses of one sampler share one operand.
const PXOperand *PXFunctionWriter::getSamplerOperand(Value *SamplerValue) {
  // A constant sampler reaches the call as its initializer's value cast to
  // the sampler type; it is bound by that value, as a constant sampler.
  if (auto *Cast = dyn_cast<IntToPtrInst>(SamplerValue))
    if (auto *Initializer = dyn_cast<ConstantInt>(Cast->getOperand(0)))
      SamplerValue = Initializer;
  if (const PXOperand *Bound = records().findSampler(SamplerValue))
    return Bound;
  // The kernel's own sampler arguments and constant samplers get a register
  // of the sampler bank, bound through the record's sampler table.
  auto *Arg = dyn_cast<Argument>(SamplerValue);
  // Only arguments of the function being written and constants are bound in the sampler table.
  // Other values, such as one computed by an instruction, take their ordinary operand.
  if ((Arg && Arg->getParent() == getCurrentFunction()) || isa<Constant>(SamplerValue)) {
    const PXOperand *S = operands.newClassOperand(SamplerClass, PXDT_Float32, 1, SamplerValue);
    records().bindSampler(SamplerValue, S);
    return S;
  }
  return getOperand(SamplerValue);
}

void PXComputeCallTranslator::translateImageRead(CallInst &CI, bool Unsigned) {
  // The dimension is resolved before anything else, so a rejected image leaves no instruction and
  // binds no sampler for this call.
  const PXOperand *D = imageDimensionOperand(CI);
  if (!D)
    return;
  const PXOperand *Result = writer.getValueOperand(&CI, !Unsigned);
  const PXOperand *I = factory.componentOrSelf(writer.getOperand(CI.getArgOperand(0)), 0);

  const PXOperand *S = writer.getSamplerOperand(CI.getArgOperand(1));
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(2));
  const PXOperand *Z = factory.getRegisterOperand(0, PXDT_Int32);
  const PXOperand *M = factory.getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32);
  PXInstList &L = insts;
  // The argument count selects the form of the read. Five arguments are image, sampler, coordinate
  // and two gradients; a fourth alone is the level of detail; with three the level is the zero
  // operand Z.
  if (CI.arg_size() == 5) {
    L.appendPlain(PXCallOp_ImageSampleGrad, {Crd, S, I, writer.getOperand(CI.getArgOperand(3)),
                                             writer.getOperand(CI.getArgOperand(4)), Z, D, M})
        ->destination = Result;
    return;
  }
  const PXOperand *Lod = CI.arg_size() == 4 ? writer.getOperand(CI.getArgOperand(3)) : Z;
  L.appendPlain(PXCallOp_ImageSample, {Crd, S, I, Lod, Z, D, M})->destination = Result;
}

void PXComputeCallTranslator::translateImageWrite(CallInst &CI, bool Unsigned) {
  const PXOperand *D = imageDimensionOperand(CI);
  if (!D)
    return;
  const PXOperand *Image = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *I = factory.componentOrSelf(Image, 0);
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(1));
  const PXOperand *Lod, *V;
  // With four or more arguments the level of detail stands between the coordinate and the data, so
  // the data moves from argument 2 to argument 3. Without a level a zero is used, whose bits are
  // the same as integer or as float.
  if (CI.arg_size() >= 4) {
    Lod = writer.getOperand(CI.getArgOperand(2), PXDT_Int32, PXSign_Keep);
    V = writer.getValueOperand(CI.getArgOperand(3), !Unsigned);
  } else {
    Lod = factory.getRegisterOperand(0, PXDT_Float32);
    V = writer.getValueOperand(CI.getArgOperand(2), !Unsigned);
  }
  bool FloatData = V->dataType == PXDT_Float32 || V->dataType == PXDT_Float16;
  // The image operand holds one word for each class of data: component 5 for float and half, 6 for
  // signed and 7 for unsigned integers. The float test comes first, so Unsigned has no effect on
  // floating data.
  const PXOperand *K = factory.componentOrSelf(Image, FloatData ? 5 : Unsigned ? 7 : 6);
  // The formatted data goes to a temporary, because the call's own value may have other uses and
  // must not be changed.
  const PXOperand *F = factory.newTempOperand(V->dataType, V->componentCount);
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_Float32);
  PXInstList &L = insts;
  L.appendPlain(PXCallOp_ImageFormat, {V, K, Zero, factory.getRegisterOperand(1, PXDT_Float32)})
      ->destination = F;
  // The write has no destination. Its data operand is F, so the format instruction must come
  // before it.
  L.appendPlain(PXCallOp_ImageWrite,
                {Crd, F, factory.getRegisterOperand(0, PXDT_UInt32), I, Lod, Zero, Zero, D});
}

void PXComputeCallTranslator::translateImageQuery(CallInst &CI, PXImageQuery Query) {
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *R = writer.getOperand(&CI);
  PXInstList &L = insts;
  // Appends the size instruction with the given destination. It returns false when
  // imageDimensionOperand rejected the image, and the caller must then emit nothing that reads the
  // destination.
  auto size = [&](const PXOperand *Into) {
    const PXOperand *D = imageDimensionOperand(CI);
    if (!D)
      return false;
    L.appendPlain(PXCallOp_ImageSize,
                  {factory.componentOrSelf(A0, 0), factory.getRegisterOperand(0, PXDT_UInt32),
                   factory.getRegisterOperand(0, PXDT_UInt32), D})
        ->destination = Into;
    return true;
  };
  // The size instruction gives all dimensions at once, so a query for one writes them to a
  // four-component temporary and moves out a single component. A height query, for example, takes
  // component 1.
  auto sizeComponent = [&](uint32_t C) {
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 4);
    if (size(Q))
      L.appendMove(factory.getComponentOperand(Q, C))->destination = R;
  };
  switch (Query) {
  case PXImageQuery_Width:
    return sizeComponent(0);
  case PXImageQuery_Height:
    return sizeComponent(1);
  case PXImageQuery_Depth:
    return sizeComponent(2);
  case PXImageQuery_Dim:
    size(R);
    return;
  // The array size is one 32-bit word in component 3 of the image operand. A 64-bit result gets a
  // zero high word first, and R is then narrowed to its low word for the move. The queries below
  // likewise read a word of the image operand and need no size instruction.
  case PXImageQuery_ArraySize:
    if (CI.getType()->isIntegerTy(64) && R->componentCount > 1) {
      L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination =
          factory.componentOrSelf(R, 1);
      R = factory.componentOrSelf(R, 0);
    }
    L.appendMove(factory.componentOrSelf(A0, 3))->destination = R;
    return;
  case PXImageQuery_NumSamples:
    L.appendMove(factory.componentOrSelf(A0, 4))->destination = R;
    return;
  case PXImageQuery_DataType:
    L.appendMove(factory.componentOrSelf(A0, 1))->destination = R;
    return;
  case PXImageQuery_Order:
    L.appendMove(factory.componentOrSelf(A0, 2))->destination = R;
    return;
  }
}

//===----------------------------------------------------------------------===//
// Half precision, sub-groups and the generic pointer's space
//===----------------------------------------------------------------------===//

void PXComputeCallTranslator::translateFakeHalf(CallInst &CI) {
  const PXOperand *R = writer.getOperand(&CI);
  PXInstList &L = insts;
  // When the argument was just truncated to half, the value from before the truncation is used, so
  // this result does not pass through half precision.
  if (auto *Trunc = dyn_cast<FPTruncInst>(CI.getArgOperand(0))) {
    L.appendMove(writer.getOperand(Trunc->getOperand(0), R->dataType, PXSign_Keep))->destination =
        R;
    return;
  }
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *E = factory.newTempOperand(A0->dataType, 1);
  const PXOperand *H = factory.newTempOperand(R->dataType, 1);
  L.appendMove(factory.getRegisterOperand(0, R->dataType))->destination = R;
  L.appendMove(factory.getRegisterOperand(0, E->dataType))->destination = E;
  L.appendMove(factory.getRegisterOperand(0, H->dataType))->destination = H;
  // The conversion is done one component at a time through the single-component temporaries E and
  // H. R was cleared before this loop reads A0, so the two must not share storage.
  for (uint32_t I = 0; I < R->componentCount; ++I) {
    L.appendMove(factory.componentOrSelf(A0, I))->destination = E;
    writer.emitHalfToFloat(E)->destination = H;
    L.appendMove(H)->destination = factory.componentOrSelf(R, I);
  }
}

// Tests whether all work-items of the sub-group hold the same value. Each compares its own value
// with the one broadcast from the first, and the comparisons are then combined. With 4, 4 and 5
// the third comparison fails, so every work-item gets 0.
void PXComputeCallTranslator::translateSubgroupEqual(CallInst &CI) {
  PXInstList &L = insts;
  const PXOperand *X = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *F = factory.newTempOperand(X->dataType, X->componentCount);
  L.appendPlain(PXCallOp_BroadcastFirst, {X})->destination = F;
  const PXOperand *Eq = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_CompareEQ, {F, X})->destination = Eq;
  const PXOperand *All = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_SubgroupAll, {Eq})->destination = All;
  // The select turns the outcome of the vote into exactly 1 or 0 for the call's result.
  L.appendPlain(PXCallOp_Select, {All, factory.getRegisterOperand(1, PXDT_UInt32),
                                  factory.getRegisterOperand(0, PXDT_UInt32)})
      ->destination = writer.getOperand(&CI);
}

void PXComputeCallTranslator::translateSubgroupScan(CallInst &CI, PXSubgroupScanKind Fold,
                                                    uint32_t Code, bool Signed) {
  uint64_t Cluster = 0;
  uint32_t Kind = Fold;
  // A clustered reduction is the ordinary reduction with a cluster size, so it shares that kind
  // number. For the other scans the cluster operand stays 0.
  if (Fold == PXSubgroupScan_ClusteredReduce) {
    Kind = PXSubgroupScan_Reduce;
    computeConstantArg(CI.getArgOperand(1), Cluster);
  }

  const PXOperand *X = writer.getValueOperand(CI.getArgOperand(0), Signed);
  const PXOperand *Res = writer.getValueOperand(&CI, Signed);
  uint32_t Bits = CI.getType()->getScalarSizeInBits();
  const PXOperand *KindOp = factory.getRegisterOperand(Kind, PXDT_UInt32);
  const PXOperand *BitsOp = factory.getRegisterOperand(Bits, PXDT_UInt32);
  const PXOperand *ClusterOp = factory.getRegisterOperand(uint32_t(Cluster), PXDT_UInt32);
  PXInstList &L = insts;

  // This path also takes 64-bit floating values, since the test is for a 64-bit integer; BitsOp
  // still carries the true width. The call's result is the second output here, and the first goes
  // to a temporary that is not read afterwards. Code is added to the base opcode to select the
  // operation.
  if (!(CI.getType()->getScalarType()->isIntegerTy(64))) {
    PXInst *I = L.appendPlain(PXCallOp_SubgroupScan32 + Code, {X, KindOp, BitsOp, ClusterOp});
    I->destination = factory.newTempOperand(X->dataType, X->componentCount);
    I->secondDestination = Res;
    return;
  }
  uint32_t N = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(CI.getType()))
    N = VT->getNumElements();
  const PXOperand *Lo = factory.newTempOperand(X->dataType, N);
  const PXOperand *Hi = factory.newTempOperand(X->dataType, N);
  // The operand interleaves low and high words, but the 64-bit scan wants all low words in one
  // operand and all high words in another. For two elements a and b, the words a.lo, a.hi, b.lo,
  // b.hi become Lo = a.lo, b.lo and Hi = a.hi, b.hi. The loop after the scan interleaves the
  // result again.
  for (uint32_t I = 0; I < N; ++I) {
    L.appendMove(factory.componentOrSelf(X, 2 * I))->destination = factory.componentOrSelf(Lo, I);
    L.appendMove(factory.componentOrSelf(X, 2 * I + 1))->destination =
        factory.componentOrSelf(Hi, I);
  }
  const PXOperand *RL = factory.newTempOperand(Res->dataType, N);
  const PXOperand *RH = factory.newTempOperand(Res->dataType, N);
  PXInst *I = L.appendPlain(PXCallOp_SubgroupScan64 + Code, {Lo, Hi, KindOp, BitsOp, ClusterOp});
  I->destination = RL;
  I->secondDestination = RH;
  for (uint32_t K = 0; K < N; ++K) {
    L.appendMove(factory.componentOrSelf(RL, K))->destination = factory.componentOrSelf(Res, 2 * K);
    L.appendMove(factory.componentOrSelf(RH, K))->destination =
        factory.componentOrSelf(Res, 2 * K + 1);
  }
}

void PXComputeCallTranslator::translateSubgroupShuffle(CallInst &CI, uint32_t Mode) {
  // The width argument is optional, and it stays 0 when absent or not constant.
  uint64_t Width = 0;
  if (CI.arg_size() > 2)
    computeConstantArg(CI.getArgOperand(2), Width);
  // The limit is applied while the width still has 64 bits. It is well inside 32 bits, so the
  // later cast loses nothing; without it a width of 2^32 would be cut to 0.
  Width = std::min<uint64_t>(Width, 0xFFFFFFF);
  insts
      .appendPlain(PXCallOp_Shuffle,
                   {writer.getOperand(CI.getArgOperand(0)), writer.getOperand(CI.getArgOperand(1)),
                    factory.getRegisterOperand(Mode, PXDT_UInt32),
                    factory.getRegisterOperand(uint32_t(Width), PXDT_UInt32)})
      ->destination = writer.getOperand(&CI);
}

void PXComputeCallTranslator::translateSpaceQuery(CallInst &CI) {
  Value *Pointer = CI.getArgOperand(0);
  const PXOperand *P = writer.getOperand(Pointer);
  const PXOperand *Space;
  // A generic pointer into operand storage carries its run-time space in
  // component 2.
  if (P->componentCount > 2) {
    Space = factory.getComponentOperand(P, 2);
  } else {
    // Otherwise the space the pointer was cast from, when the function
    // shows it; a pointer generic at run time carries no space to read.
    Value *Source = Pointer;
    // Follows a chain of casts back to the first pointer. The operator class matches cast
    // instructions and constant expressions alike, so a cast global is resolved too.
    while (auto *Cast = dyn_cast<AddrSpaceCastOperator>(Source))
      Source = Cast->getPointerOperand();
    unsigned AS = Source->getType()->getPointerAddressSpace();
    // The chain ended at a pointer that is itself generic, for instance one loaded from memory.
    // The call is rejected and its result is not written.
    if (AS == addrspace::Generic)
      return writer.rejectCall(CI,
                               "the run-time address space of a generic pointer is not known here");
    Space = factory.getRegisterOperand(AS, PXDT_UInt32);
  }
  insts.appendMove(Space)->destination = writer.getOperand(&CI);
}

} // namespace pxc
