//===- PXComputeCalls.cpp - Compute-side calls of declared functions ------===//
//
// The pseudo-functions the built-in bodies leave ("::VEM:" work-item queries,
// derivatives, packing; "::VEM::" sub-group operations) and the OpenCL
// library calls that stay declarations (images, native_ math, fences,
// printf) become Polyvex instructions here. A name is matched by prefix, in
// a fixed order, on the callee's identifier with its parameter codes; the
// first prefix that matches decides.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "builtins/core/BuiltinSignature.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallOpcodes.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryState.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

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
constexpr unsigned GlobalSizeSlot = 1;
constexpr unsigned EnqueuedLocalSizeSlot = 4;
constexpr unsigned NumGroupsSlot = 10;
constexpr unsigned GlobalOffsetSlot = 16;
constexpr unsigned PrintfBufferSlot = 21; // 21 and 22 the buffer, 23 its limit

enum class ComputeRow {
  GlobalOffset,
  DerivXFine,
  DerivYFine,
  DerivXCoarse,
  DerivYCoarse,
  GlobalSize,
  PackToHalf,
  SpillToConstant,
  Abs,
  EnqueuedLocalSize,
  WorkDim,
  NumGroups,
  ImageRead,
  ImageWrite,
  ImageQuery,
  NativeMath,
  MemFence,
  FastRound,
  Convert,
  Printf,
  FakeHalf,
  TrueHalf,
  InstanceNum,
  SubgroupAll,
  SubgroupAny,
  SubgroupEqual,
  SubgroupBallot,
  SubgroupBroadcastFirst,
  SubgroupBroadcastClustered,
  SubgroupBroadcast,
  SubgroupScan,
  SubgroupShuffle,
  DotU8,
};

struct ComputePrefix {
  const char *prefix;
  ComputeRow row;
};

// Test order matters: "::VEM::subgroupBroadcastFirst" before
// "::VEM::subgroupBroadcast", "::VEM:abs" before "abs".
constexpr ComputePrefix ComputePrefixes[] = {
    {"::VEM:GetGlobalOffset", ComputeRow::GlobalOffset},
    {"::VEM:DSXF", ComputeRow::DerivXFine},
    {"::VEM:DSYF", ComputeRow::DerivYFine},
    {"::VEM:DSXCOARSE", ComputeRow::DerivXCoarse},
    {"::VEM:DSYCOARSE", ComputeRow::DerivYCoarse},
    {"::VEM:GetGlobalSize", ComputeRow::GlobalSize},
    {"::VEM:packToHalf", ComputeRow::PackToHalf},
    {"::VEM:spillToConstant", ComputeRow::SpillToConstant},
    {"::VEM:abs", ComputeRow::Abs},
    {"abs", ComputeRow::Abs},
    {"::VEM:GetEnqueuedLocalSize", ComputeRow::EnqueuedLocalSize},
    {"::VEM:GetWorkDim", ComputeRow::WorkDim},
    {"::VEM:GetNumGroups", ComputeRow::NumGroups},
    {"read_image", ComputeRow::ImageRead},
    {"write_image", ComputeRow::ImageWrite},
    {"get_image_", ComputeRow::ImageQuery},
    {"native_", ComputeRow::NativeMath},
    {"half_", ComputeRow::NativeMath},
    {"mem_fence", ComputeRow::MemFence},
    {"read_mem_fence", ComputeRow::MemFence},
    {"write_mem_fence", ComputeRow::MemFence},
    {"VEM::fast_round", ComputeRow::FastRound},
    {"convert_", ComputeRow::Convert},
    {"printf", ComputeRow::Printf},
    {"__GetFakeHalf", ComputeRow::FakeHalf},
    {"__GetTrueHalf", ComputeRow::TrueHalf},
    {"::VEM::GetInstanceNum", ComputeRow::InstanceNum},
    {"::VEM::subgroupAll", ComputeRow::SubgroupAll},
    {"::VEM::subgroupAny", ComputeRow::SubgroupAny},
    {"::VEM::subgroupEqual", ComputeRow::SubgroupEqual},
    {"::VEM::subgroupBallot", ComputeRow::SubgroupBallot},
    {"::VEM::subgroupBroadcastFirst", ComputeRow::SubgroupBroadcastFirst},
    {"::VEM::subgroupBroadcastClustered", ComputeRow::SubgroupBroadcastClustered},
    {"::VEM::subgroupBroadcast", ComputeRow::SubgroupBroadcast},
    {"::VEM::subgroupInclusive", ComputeRow::SubgroupScan},
    {"::VEM::subgroupExclusive", ComputeRow::SubgroupScan},
    {"::VEM::subgroupReduce", ComputeRow::SubgroupScan},
    {"::VEM::subgroupClustered", ComputeRow::SubgroupScan},
    {"::VEM::subgroupShuffle", ComputeRow::SubgroupShuffle},
    {"VEM::DotU8", ComputeRow::DotU8},
};

// The run-time space query of the generic-pointer conversions; an exact
// name, after the prefixes above.
constexpr const char SpaceQueryName[] = "::VEM:GetPointerAddressSpace";
constexpr unsigned GenericSpace = 4;

// The low 64 bits of V when it is an integer constant.
bool computeConstantArg(const Value *V, uint64_t &Out) {
  if (const auto *C = dyn_cast<ConstantInt>(V)) {
    Out = C->getValue().getLoBits(64).getZExtValue();
    return true;
  }
  return false;
}

// Unsigned when the last parameter code is h (not Dh), t, j or m.
bool computeNameIsUnsigned(StringRef Mangled) {
  if (Mangled.endswith("Dh"))
    return false;
  return Mangled.endswith("h") || Mangled.endswith("t") || Mangled.endswith("j") ||
         Mangled.endswith("m");
}

// The i8 string a printf argument passes by identifier, when it points into
// a defined global's byte array.
bool printfStringArgument(const Value *V, std::string &Text) {
  const auto *GEP = dyn_cast<GEPOperator>(V);
  if (!GEP)
    return false;
  const auto *G = dyn_cast<GlobalVariable>(GEP->getPointerOperand()->stripPointerCasts());
  if (!G || !G->hasInitializer())
    return false;
  const auto *Data = dyn_cast<ConstantDataSequential>(G->getInitializer());
  if (!Data || !Data->isCString())
    return false;
  Text = Data->getAsCString().str();
  return true;
}

} // namespace

bool PXFunctionWriter::translateComputeCall(CallInst &CI) {
  auto *Callee = dyn_cast<Function>(CI.getCalledOperand());
  if (!Callee)
    return false;
  StringRef Mangled = Callee->getName();
  StringRef Name = demangleBuiltinName(Mangled, /*WholeRest=*/true);
  StringRef Identifier = demangleBuiltinName(Mangled);

  const ComputePrefix *Match = nullptr;
  for (const ComputePrefix &P : ComputePrefixes)
    if (Name.startswith(P.prefix)) {
      Match = &P;
      break;
    }
  if (!Match) {
    if (Name == SpaceQueryName) {
      translateSpaceQuery(CI);
      return true;
    }
    return false;
  }

  PXInstList &L = list();
  auto arg = [&](unsigned I) { return getOperand(CI.getArgOperand(I)); };
  auto result = [&] { return getOperand(&CI); };
  auto unary = [&](uint32_t Opcode) {
    L.appendPlain(Opcode, {arg(0)})->destination = result();
  };
  PXKernelState &State = getKernelState();

  switch (Match->row) {
  case ComputeRow::GlobalOffset:
    translateWorkItemQuery(CI, GlobalOffsetSlot, 0);
    break;
  case ComputeRow::GlobalSize:
    translateWorkItemQuery(CI, GlobalSizeSlot, 1);
    break;
  case ComputeRow::EnqueuedLocalSize:
    translateWorkItemQuery(CI, EnqueuedLocalSizeSlot, 1);
    break;
  case ComputeRow::NumGroups:
    translateNumGroupsQuery(CI);
    break;
  case ComputeRow::WorkDim:
    L.appendMove(getWorkItemValue(WorkDimSlot))->destination =
        getOperand(&CI, PXDT_None, PXSign_Unsigned);
    break;
  case ComputeRow::DerivXFine:
    unary(PXCallOp_DerivXFine);
    break;
  case ComputeRow::DerivYFine:
    unary(PXCallOp_DerivYFine);
    break;
  case ComputeRow::DerivXCoarse:
    unary(PXCallOp_DerivXCoarse);
    break;
  case ComputeRow::DerivYCoarse:
    unary(PXCallOp_DerivYCoarse);
    break;
  case ComputeRow::FastRound:
    unary(PXCallOp_FastRound);
    break;
  case ComputeRow::PackToHalf: {
    uint64_t Mode = 0;
    bool One = computeConstantArg(CI.getArgOperand(2), Mode) && Mode == 1;
    L.appendPlain(PXCallOp_Pack, {arg(0), arg(1), getRegisterOperand(One ? 1 : 0, PXDT_Float32),
                                  arg(3)})
        ->destination = result();
    break;
  }
  case ComputeRow::SpillToConstant: {
    PXInst *I = emitAddressArithmetic(arg(0), arg(1));
    PXDestinationSetter(I, *this).set(result());
    break;
  }
  case ComputeRow::Abs: {
    const PXOperand *S = getValueOperand(CI.getArgOperand(0), !computeNameIsUnsigned(Mangled));
    const PXOperand *R = result();
    if (CI.getType()->getScalarSizeInBits() == 64) {
      for (uint32_t K = 0; 2 * K + 1 < S->componentCount; ++K) {
        PXInst *I = L.appendPlain(PXCallOp_Abs64,
                                  {componentOrSelf(S, 2 * K), componentOrSelf(S, 2 * K + 1)});
        I->destination = componentOrSelf(R, 2 * K);
        I->secondDestination = componentOrSelf(R, 2 * K + 1);
      }
    } else {
      L.appendPlain(PXCallOp_Abs, {S})->destination = R;
    }
    break;
  }
  case ComputeRow::ImageRead:
    translateImageRead(CI, Name);
    break;
  case ComputeRow::ImageWrite:
    translateImageWrite(CI, Name);
    break;
  case ComputeRow::ImageQuery:
    translateImageQuery(CI, Identifier);
    break;
  case ComputeRow::NativeMath:
    translateNativeMath(CI, Identifier);
    break;
  case ComputeRow::MemFence: {
    PXInst *Fence = L.appendOp(PXCallOp_Fence, PXMO_SequentiallyConsistent, PXMS_System);
    uint64_t Flags = 7;
    if (computeConstantArg(CI.getArgOperand(0), Flags))
      Flags &= 0xFF;
    else
      Flags = 7;
    Fence->flags |= fenceMemoryBits(Flags);
    break;
  }
  case ComputeRow::Convert:
    translateConvertCall(CI, Name, Mangled);
    break;
  case ComputeRow::Printf:
    translatePrintf(CI);
    break;
  case ComputeRow::FakeHalf:
    translateFakeHalf(CI);
    break;
  case ComputeRow::TrueHalf:
    emitFloatToHalf(arg(0), result(), 0);
    break;
  case ComputeRow::InstanceNum:
    L.appendMove(getFixedRegisterOperand(InstanceNumberPosition))->destination = result();
    if (Name.substr(StringRef("::VEM::GetInstanceNum").size()).startswith("ForSubgroup"))
      State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupAll:
    unary(PXCallOp_SubgroupAll);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupAny:
    unary(PXCallOp_SubgroupAny);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupEqual:
    translateSubgroupEqual(CI);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupBallot:
    // The legalised form carries its ballot in the types legalisation gave.
    unary(PXCallOp_Ballot);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupBroadcastFirst:
    unary(PXCallOp_BroadcastFirst);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupBroadcastClustered: {
    uint64_t Cluster = 0;
    computeConstantArg(CI.getArgOperand(2), Cluster);
    L.appendPlain(PXCallOp_Broadcast,
                  {arg(0), arg(1), getRegisterOperand(uint32_t(Cluster), PXDT_UInt32)})
        ->destination = result();
    State.usesSubgroups = true;
    break;
  }
  case ComputeRow::SubgroupBroadcast:
    L.appendPlain(PXCallOp_Broadcast, {arg(0), arg(1), getRegisterOperand(0, PXDT_UInt32)})
        ->destination = result();
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupScan:
    translateSubgroupScan(CI, Name);
    State.usesSubgroups = true;
    break;
  case ComputeRow::SubgroupShuffle:
    translateSubgroupShuffle(CI, Name);
    State.usesSubgroups = true;
    break;
  case ComputeRow::DotU8:
    L.appendPlain(PXCallOp_DotU8, {arg(0), arg(1), arg(2)})->destination = result();
    break;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateWorkItemQuery(CallInst &CI, unsigned Base, uint32_t OutOfRange) {
  Value *Dim = CI.getArgOperand(0);
  uint64_t K = 0;
  if (computeConstantArg(Dim, K)) {
    // OpenCL defines the dimensions past the last one.
    bindValueToOperand(&CI, K <= 2 ? getWorkItemValue(Base + unsigned(K))
                                   : getRegisterOperand(OutOfRange, PXDT_UInt32));
    return;
  }
  const PXOperand *R = getOperand(&CI, PXDT_UInt32, PXSign_Keep);
  appendDimensionSwitch(Dim, R, [&](uint32_t D) {
    return D <= 2 ? getWorkItemValue(Base + D) : getRegisterOperand(OutOfRange, PXDT_UInt32);
  });
}

void PXFunctionWriter::appendDimensionSwitch(Value *Dim, const PXOperand *R,
                                             function_ref<const PXOperand *(uint32_t)> Case) {
  PXInstList &L = list();
  L.appendOp161(componentOrSelf(getOperand(Dim), 0));
  for (uint32_t D = 0; D < 3; ++D) {
    L.appendOp162(getRegisterOperand(D, PXDT_UInt32));
    L.appendMove(Case(D))->destination = R;
    L.appendOp(PXCallOp_EndCase, PXMO_NotAtomic, PXMS_System);
  }
  L.appendOp(PXCallOp_DefaultCase, PXMO_NotAtomic, PXMS_System);
  L.appendMove(Case(3))->destination = R;
  L.appendOp(PXCallOp_EndCase, PXMO_NotAtomic, PXMS_System);
  L.appendOp(PXCallOp_EndSwitch, PXMO_NotAtomic, PXMS_System);
}

void PXFunctionWriter::translateNumGroupsQuery(CallInst &CI) {
  const PXOperand *R = getOperand(&CI, PXDT_None, PXSign_Unsigned);
  PXInstList &L = list();
  if (CI.getType()->isIntegerTy(64) && R->componentCount > 1) {
    L.appendMove(getRegisterOperand(0, PXDT_UInt32))->destination = componentOrSelf(R, 1);
    R = componentOrSelf(R, 0);
  }
  Value *Dim = CI.getArgOperand(0);
  uint64_t K = 0;
  if (computeConstantArg(Dim, K)) {
    L.appendMove(K <= 2 ? getWorkItemValue(NumGroupsSlot + unsigned(K))
                        : getRegisterOperand(1, PXDT_UInt32))
        ->destination = R;
    return;
  }
  appendDimensionSwitch(Dim, R, [&](uint32_t D) {
    return D <= 2 ? getWorkItemValue(NumGroupsSlot + D) : getRegisterOperand(1, PXDT_UInt32);
  });
}

//===----------------------------------------------------------------------===//
// native_ and half_ math
//===----------------------------------------------------------------------===//

void PXFunctionWriter::emitScaledDivide(const PXOperand *D, const PXOperand *X,
                                        const PXOperand *Y) {
  PXInstList &L = list();
  auto temp = [&] { return newTempOperand(PXDT_Float32, 1); };
  const PXOperand *SX = temp(), *SY = temp(), *Big = temp(), *Small = temp(), *Both = temp(),
                  *Scale = temp(), *SXS = temp(), *SYS = temp();
  const PXOperand *TwoTo126 = getRegisterOperand(0x7E800000u, PXDT_Float32);
  const PXOperand *TwoToMinus125 = getRegisterOperand(0x01000000u, PXDT_Float32);
  const PXOperand *Quarter = getRegisterOperand(0x3E800000u, PXDT_Float32);
  const PXOperand *One = getRegisterOperand(0x3F800000u, PXDT_Float32);
  for (uint32_t I = 0; I < D->componentCount; ++I) {
    const PXOperand *XI = componentOrSelf(X, I);
    const PXOperand *YI = componentOrSelf(Y, I);
    const PXOperand *DI = withDataType(componentOrSelf(D, I), PXDT_Float32);
    L.appendPlain(PXCallOp_Abs, {XI})->destination = SX;
    L.appendPlain(PXCallOp_Abs, {YI})->destination = SY;
    L.appendPlain(PXCallOp_CompareLT, {TwoTo126, SY})->destination = Big;
    L.appendPlain(PXCallOp_CompareLT, {TwoToMinus125, SX})->destination = Small;
    L.appendPlain(PXCallOp_And, {Big, Small})->destination = Both;
    L.appendPlain(PXCallOp_Select, {Both, Quarter, One})->destination = Scale;
    L.appendPlain(PXCallOp_Multiply, {XI, Scale})->destination = SXS;
    L.appendPlain(PXCallOp_Multiply, {YI, Scale})->destination = SYS;
    L.appendPlain(PXCallOp_Reciprocal, {SYS})->destination = SYS;
    L.appendPlain(PXCallOp_Multiply, {SXS, SYS})->destination = DI;
  }
}

void PXFunctionWriter::translateNativeMath(CallInst &CI, StringRef Identifier) {
  enum MathForm { Log2, Log, Log10, Sin, Cos, Tan, Sqrt, Recip, Divide, HSin, HCos, HTan, HDiv };
  static const struct {
    const char *name;
    MathForm form;
  } Names[] = {
      {"native_log2", Log2},    {"native_log", Log},       {"native_log10", Log10},
      {"native_sin", Sin},      {"native_cos", Cos},       {"native_tan", Tan},
      {"native_sqrt", Sqrt},    {"native_recip", Recip},   {"half_recip", Recip},
      {"native_divide", Divide}, {"half_sin", HSin},       {"half_cos", HCos},
      {"half_tan", HTan},       {"half_divide", HDiv},
  };
  const auto *Found = std::find_if(std::begin(Names), std::end(Names),
                                   [&](const auto &N) { return Identifier == N.name; });
  if (Found == std::end(Names))
    return rejectCall(CI, "the math function " + Identifier + " has no translation");

  PXInstList &L = list();
  const PXOperand *R = getOperand(&CI);
  const PXOperand *A0 = getOperand(CI.getArgOperand(0));
  auto scaledLog = [&](uint32_t Base2Log) {
    L.appendPlain(PXCallOp_Log2, {A0})->destination = R;
    L.appendPlain(PXCallOp_Divide, {R, getRegisterOperand(Base2Log, R->dataType)})->destination =
        R;
  };
  switch (Found->form) {
  case Log2:
    L.appendPlain(PXCallOp_Log2, {A0})->destination = R;
    break;
  case Log:
    scaledLog(0x3FB8AA3Bu);
    break;
  case Log10:
    scaledLog(0x40549A78u);
    break;
  case Sin: {
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = R;
    I->secondDestination = newTempOperand(R->dataType, A0->componentCount);
    break;
  }
  case Cos: {
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = newTempOperand(R->dataType, A0->componentCount);
    I->secondDestination = R;
    break;
  }
  case Tan: {
    const PXOperand *Sn = newTempOperand(PXDT_Float32, R->componentCount);
    const PXOperand *Cs = newTempOperand(PXDT_Float32, R->componentCount);
    PXInst *I = L.appendPlain(PXCallOp_SinCos, {A0});
    I->destination = Sn;
    I->secondDestination = Cs;
    L.appendPlain(PXCallOp_Divide, {Sn, Cs})->destination = R;
    break;
  }
  case Sqrt:
    L.appendPlain(PXCallOp_Sqrt, {A0})->destination = R;
    break;
  case Recip:
    L.appendPlain(PXCallOp_Reciprocal, {A0})->destination = R;
    break;
  case Divide:
    L.appendPlain(PXCallOp_Divide, {A0, getOperand(CI.getArgOperand(1))})->destination = R;
    break;
  case HSin:
    L.appendPlain(PXCallOp_HalfSin, {A0})->destination = R;
    break;
  case HCos:
    L.appendPlain(PXCallOp_HalfCos, {A0})->destination = R;
    break;
  case HTan: {
    const PXOperand *Sn = newTempOperand(PXDT_Float32, R->componentCount);
    const PXOperand *Cs = newTempOperand(PXDT_Float32, R->componentCount);
    L.appendPlain(PXCallOp_HalfSin, {A0})->destination = Sn;
    L.appendPlain(PXCallOp_HalfCos, {A0})->destination = Cs;
    emitScaledDivide(R, Sn, Cs);
    break;
  }
  case HDiv:
    emitScaledDivide(R, A0, getOperand(CI.getArgOperand(1)));
    break;
  }
}

//===----------------------------------------------------------------------===//
// Images
//===----------------------------------------------------------------------===//

const PXOperand *PXFunctionWriter::imageDimensionOperand(CallInst &CI) {
  Value *Image = CI.getArgOperand(0);
  unsigned Dim = getImageDimension(getAPIKind(), Image);
  if (Dim < 1 || Dim > 3) {
    rejectCall(CI, "the image of " + CI.getCalledFunction()->getName() + " has dimension " +
                       Twine(Dim));
    return nullptr;
  }
  bool Array = Dim < 3 && isImageArray(getAPIKind(), Image);
  return getImageDimensionOperands(Array, false).at(Dim - 1);
}

const PXOperand *PXFunctionWriter::getSamplerOperand(Value *SamplerValue) {
  auto &Samplers = getKernelState().samplerBindings;
  for (auto &Entry : Samplers)
    if (Entry.first == SamplerValue)
      return Entry.second;
  // The kernel's own sampler arguments and constant samplers get a register
  // of the sampler bank, bound through the record's sampler table.
  auto *Arg = dyn_cast<Argument>(SamplerValue);
  if ((Arg && Arg->getParent() == getCurrentFunction()) || isa<Constant>(SamplerValue)) {
    const PXOperand *S = newClassOperand(SamplerClass, PXDT_Float32, 1, SamplerValue);
    Samplers.push_back({SamplerValue, S});
    return S;
  }
  return getOperand(SamplerValue);
}

void PXFunctionWriter::translateImageRead(CallInst &CI, StringRef Name) {
  const PXOperand *D = imageDimensionOperand(CI);
  if (!D)
    return;
  bool Signed = !(Name.size() > 10 && Name[10] == 'u');
  const PXOperand *Result = getValueOperand(&CI, Signed);
  const PXOperand *I = componentOrSelf(getOperand(CI.getArgOperand(0)), 0);

  const PXOperand *S = getSamplerOperand(CI.getArgOperand(1));
  const PXOperand *Crd = getOperand(CI.getArgOperand(2));
  const PXOperand *Z = getRegisterOperand(0, PXDT_Int32);
  const PXOperand *M = getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32);
  PXInstList &L = list();
  if (CI.arg_size() == 5) {
    L.appendPlain(PXCallOp_ImageSampleGrad, {Crd, S, I, getOperand(CI.getArgOperand(3)),
                                             getOperand(CI.getArgOperand(4)), Z, D, M})
        ->destination = Result;
    return;
  }
  const PXOperand *Lod = CI.arg_size() == 4 ? getOperand(CI.getArgOperand(3)) : Z;
  L.appendPlain(PXCallOp_ImageSample, {Crd, S, I, Lod, Z, D, M})->destination = Result;
}

void PXFunctionWriter::translateImageWrite(CallInst &CI, StringRef Name) {
  const PXOperand *D = imageDimensionOperand(CI);
  if (!D)
    return;
  bool Unsigned = Name.size() > 11 && Name[11] == 'u';
  const PXOperand *Image = getOperand(CI.getArgOperand(0));
  const PXOperand *I = componentOrSelf(Image, 0);
  const PXOperand *Crd = getOperand(CI.getArgOperand(1));
  const PXOperand *Lod, *V;
  if (CI.arg_size() >= 4) {
    Lod = getOperand(CI.getArgOperand(2), PXDT_Int32, PXSign_Keep);
    V = getValueOperand(CI.getArgOperand(3), !Unsigned);
  } else {
    Lod = getRegisterOperand(0, PXDT_Float32);
    V = getValueOperand(CI.getArgOperand(2), !Unsigned);
  }
  bool FloatData = V->dataType == PXDT_Float32 || V->dataType == PXDT_Float16;
  const PXOperand *K = componentOrSelf(Image, FloatData ? 5 : Unsigned ? 7 : 6);
  const PXOperand *F = newTempOperand(V->dataType, V->componentCount);
  const PXOperand *Zero = getRegisterOperand(0, PXDT_Float32);
  PXInstList &L = list();
  L.appendPlain(PXCallOp_ImageFormat, {V, K, Zero, getRegisterOperand(1, PXDT_Float32)})
      ->destination = F;
  L.appendPlain(PXCallOp_ImageWrite,
                {Crd, F, getRegisterOperand(0, PXDT_UInt32), I, Lod, Zero, Zero, D});
}

void PXFunctionWriter::translateImageQuery(CallInst &CI, StringRef Identifier) {
  enum QueryForm { Width, Height, Depth, Dim, ArraySize, NumSamples, DataType, Order };
  static const struct {
    const char *name;
    QueryForm form;
  } Queries[] = {
      {"get_image_width", Width},
      {"get_image_height", Height},
      {"get_image_depth", Depth},
      {"get_image_dim", Dim},
      {"get_image_array_size", ArraySize},
      {"get_image_num_samples", NumSamples},
      {"get_image_channel_data_type", DataType},
      {"get_image_channel_order", Order},
  };
  const auto *Found = std::find_if(std::begin(Queries), std::end(Queries),
                                   [&](const auto &Q) { return Identifier == Q.name; });
  if (Found == std::end(Queries))
    return rejectCall(CI, "the image query " + Identifier + " has no translation");

  const PXOperand *A0 = getOperand(CI.getArgOperand(0));
  const PXOperand *R = getOperand(&CI);
  PXInstList &L = list();
  auto size = [&](const PXOperand *Into) {
    const PXOperand *D = imageDimensionOperand(CI);
    if (!D)
      return false;
    L.appendPlain(PXCallOp_ImageSize, {componentOrSelf(A0, 0), getRegisterOperand(0, PXDT_UInt32),
                                       getRegisterOperand(0, PXDT_UInt32), D})
        ->destination = Into;
    return true;
  };
  auto sizeComponent = [&](uint32_t C) {
    const PXOperand *Q = newTempOperand(PXDT_UInt32, 4);
    if (size(Q))
      L.appendMove(getComponentOperand(Q, C))->destination = R;
  };
  switch (Found->form) {
  case Width:
    return sizeComponent(0);
  case Height:
    return sizeComponent(1);
  case Depth:
    return sizeComponent(2);
  case Dim:
    size(R);
    return;
  case ArraySize:
    if (CI.getType()->isIntegerTy(64) && R->componentCount > 1) {
      L.appendMove(getRegisterOperand(0, PXDT_UInt32))->destination = componentOrSelf(R, 1);
      R = componentOrSelf(R, 0);
    }
    L.appendMove(componentOrSelf(A0, 3))->destination = R;
    return;
  case NumSamples:
    L.appendMove(componentOrSelf(A0, 4))->destination = R;
    return;
  case DataType:
    L.appendMove(componentOrSelf(A0, 1))->destination = R;
    return;
  case Order:
    L.appendMove(componentOrSelf(A0, 2))->destination = R;
    return;
  }
}

//===----------------------------------------------------------------------===//
// printf
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translatePrintf(CallInst &CI) {
  const std::map<std::string, uint32_t> &Strings = getMemoryState().printfStrings;
  auto stringId = [&](const Value *V, uint32_t &Id) {
    std::string Text;
    if (!printfStringArgument(V, Text))
      return false;
    auto It = Strings.find(Text);
    if (It == Strings.end())
      return false;
    Id = It->second;
    return true;
  };
  uint32_t FormatId = 0;
  if (CI.arg_size() == 0 || !stringId(CI.getArgOperand(0), FormatId))
    return rejectCall(CI, "printf is called with a format that is not a constant string");

  const TypeSizeInfo &TSI = getTypeSizeInfo();
  // The pointer arguments written as two words.
  auto wideAddress = [&](const PXOperand *P) {
    return P->pointerClass != PXPC_None && P->pointerClass != PXPC_OperandStorage && !pointers32;
  };
  auto tagged = [](Type *T) {
    Type *S = getBaseScalarType(T);
    return S->isIntegerTy() || S->isFloatingPointTy();
  };

  uint64_t Bytes = 4;
  for (unsigned A = 1; A < CI.arg_size(); ++A) {
    Value *V = CI.getArgOperand(A);
    uint32_t Id = 0;
    if (stringId(V, Id))
      Bytes += 4;
    else if (V->getType()->isPointerTy())
      Bytes += wideAddress(getOperand(V)) ? 12 : 8;
    else
      Bytes += (tagged(V->getType()) ? 4 : 0) + 4 * uint64_t(TSI.getNumDwords(V->getType()));
  }

  PXInstList &L = list();
  const PXOperand *R = getOperand(&CI, PXDT_Int32, PXSign_Keep);
  const PXOperand *B21 = getWorkItemValue(PrintfBufferSlot);
  const PXOperand *B22 = getWorkItemValue(PrintfBufferSlot + 1);
  const PXOperand *B23 = getWorkItemValue(PrintfBufferSlot + 2);
  const PXOperand *Off = newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Size = newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Addr = newTempOperand(PXDT_UInt32, 2);
  const PXOperand *Zero = getRegisterOperand(0, PXDT_UInt32);
  auto imm = [&](uint32_t V) { return getRegisterOperand(V, PXDT_UInt32); };

  L.appendMove(imm(uint32_t(Bytes)))->destination = Size;
  L.appendPlain(PXCallOp_Reserve, {B21, B22, Size, Zero, Zero})->destination = Off;
  PXInst *Address = L.appendPlain(PXCallOp_AddressAdd64, {B22, B21, Off});
  Address->destination = getComponentOperand(Addr, 0);
  Address->secondDestination = getComponentOperand(Addr, 1);
  const PXOperand *End = newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_Add, {Off, Size})->destination = End;
  const PXOperand *Fit = newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_CompareGE, {B23, End})->destination = Fit;
  L.appendPlain(PXCallOp_If, {Fit});

  uint32_t Words = uint32_t(Bytes / 4);
  const PXOperand *W = newTempOperand(PXDT_UInt32, Words);
  auto word = [&](uint32_t T, const PXOperand *From) {
    L.appendMove(From)->destination = componentOrSelf(W, T);
  };
  word(0, imm(FormatId));
  uint32_t T = 1;
  for (unsigned A = 1; A < CI.arg_size(); ++A) {
    Value *V = CI.getArgOperand(A);
    uint32_t Id = 0;
    if (stringId(V, Id)) {
      word(T++, imm(Id));
      continue;
    }
    const PXOperand *Op = getOperand(V);
    if (V->getType()->isPointerTy()) {
      if (wideAddress(Op)) {
        word(T, imm(8));
        word(T + 1, withDataType(componentOrSelf(Op, 0), PXDT_UInt32));
        word(T + 2, withDataType(componentOrSelf(Op, 1), PXDT_UInt32));
        T += 3;
      } else {
        word(T, imm(4));
        word(T + 1, withDataType(componentOrSelf(Op, 0), PXDT_UInt32));
        T += 2;
      }
      continue;
    }
    if (tagged(V->getType()))
      word(T++, imm(uint32_t(TSI.getAllocSize(getBaseScalarType(V->getType())))));
    uint32_t Slots = TSI.getNumDwords(V->getType());
    for (uint32_t K = 0; K < Slots; ++K)
      word(T + K, withDataType(componentOrSelf(Op, K), PXDT_UInt32));
    T += Slots;
  }
  emitBufferStore(Addr, W, Words, 1, false);

  L.appendMove(getRegisterOperand(0, PXDT_Int32))->destination = R;
  L.appendPlain(PXCallOp_Else, {});
  L.appendPlain(PXCallOp_Unreserve, {B21, B22, Size, Zero, Zero})->destination = Off;
  L.appendMove(getRegisterOperand(0xFFFFFFFFu, PXDT_Int32))->destination = R;
  L.appendPlain(PXCallOp_EndIf, {});
  getMemoryState().usesGlobalAtomics = true;
}

//===----------------------------------------------------------------------===//
// Half precision, sub-groups and the generic pointer's space
//===----------------------------------------------------------------------===//

void PXFunctionWriter::translateFakeHalf(CallInst &CI) {
  const PXOperand *R = getOperand(&CI);
  PXInstList &L = list();
  if (auto *Trunc = dyn_cast<FPTruncInst>(CI.getArgOperand(0))) {
    L.appendMove(getOperand(Trunc->getOperand(0), R->dataType, PXSign_Keep))->destination = R;
    return;
  }
  const PXOperand *A0 = getOperand(CI.getArgOperand(0));
  const PXOperand *E = newTempOperand(A0->dataType, 1);
  const PXOperand *H = newTempOperand(R->dataType, 1);
  L.appendMove(getRegisterOperand(0, R->dataType))->destination = R;
  L.appendMove(getRegisterOperand(0, E->dataType))->destination = E;
  L.appendMove(getRegisterOperand(0, H->dataType))->destination = H;
  for (uint32_t I = 0; I < R->componentCount; ++I) {
    L.appendMove(componentOrSelf(A0, I))->destination = E;
    emitHalfToFloat(E)->destination = H;
    L.appendMove(H)->destination = componentOrSelf(R, I);
  }
}

void PXFunctionWriter::translateSubgroupEqual(CallInst &CI) {
  PXInstList &L = list();
  const PXOperand *X = getOperand(CI.getArgOperand(0));
  const PXOperand *F = newTempOperand(X->dataType, X->componentCount);
  L.appendPlain(PXCallOp_BroadcastFirst, {X})->destination = F;
  const PXOperand *Eq = newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_CompareEQ, {F, X})->destination = Eq;
  const PXOperand *All = newTempOperand(PXDT_UInt32, 1);
  L.appendPlain(PXCallOp_SubgroupAll, {Eq})->destination = All;
  L.appendPlain(PXCallOp_Select,
                {All, getRegisterOperand(1, PXDT_UInt32), getRegisterOperand(0, PXDT_UInt32)})
      ->destination = getOperand(&CI);
}

void PXFunctionWriter::translateSubgroupScan(CallInst &CI, StringRef Name) {
  StringRef Rest = Name.drop_front(StringRef("::VEM::subgroup").size());
  uint64_t Cluster = 0;
  if (Rest.startswith("Clustered")) {
    Rest = Rest.drop_front(9);
    computeConstantArg(CI.getArgOperand(1), Cluster);
  }
  uint32_t Kind = Rest.startswith("R") ? 0 : Rest.startswith("I") ? 1 : 2;
  Rest = Rest.drop_front(Kind == 0 ? 6 : 9);
  uint32_t Code;
  if (Rest.startswith("Ad"))
    Code = 0;
  else if (Rest.startswith("A"))
    Code = 4;
  else if (Rest.startswith("Mu"))
    Code = 1;
  else if (Rest.startswith("Mi"))
    Code = 2;
  else if (Rest.startswith("M"))
    Code = 3;
  else if (Rest.startswith("O"))
    Code = 5;
  else
    Code = 6;

  BuiltinSignature Signature(&getModule(), CI.getCalledFunction()->getName());
  bool Signed = Signature.isParamSigned(0);
  const PXOperand *X = getValueOperand(CI.getArgOperand(0), Signed);
  const PXOperand *Res = getValueOperand(&CI, Signed);
  uint32_t Bits = CI.getType()->getScalarSizeInBits();
  const PXOperand *KindOp = getRegisterOperand(Kind, PXDT_UInt32);
  const PXOperand *BitsOp = getRegisterOperand(Bits, PXDT_UInt32);
  const PXOperand *ClusterOp = getRegisterOperand(uint32_t(Cluster), PXDT_UInt32);
  PXInstList &L = list();

  if (!(CI.getType()->getScalarType()->isIntegerTy(64))) {
    PXInst *I = L.appendPlain(PXCallOp_SubgroupScan32 + Code, {X, KindOp, BitsOp, ClusterOp});
    I->destination = newTempOperand(X->dataType, X->componentCount);
    I->secondDestination = Res;
    return;
  }
  uint32_t N = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(CI.getType()))
    N = VT->getNumElements();
  const PXOperand *Lo = newTempOperand(X->dataType, N);
  const PXOperand *Hi = newTempOperand(X->dataType, N);
  for (uint32_t I = 0; I < N; ++I) {
    L.appendMove(componentOrSelf(X, 2 * I))->destination = componentOrSelf(Lo, I);
    L.appendMove(componentOrSelf(X, 2 * I + 1))->destination = componentOrSelf(Hi, I);
  }
  const PXOperand *RL = newTempOperand(Res->dataType, N);
  const PXOperand *RH = newTempOperand(Res->dataType, N);
  PXInst *I = L.appendPlain(PXCallOp_SubgroupScan64 + Code, {Lo, Hi, KindOp, BitsOp, ClusterOp});
  I->destination = RL;
  I->secondDestination = RH;
  for (uint32_t K = 0; K < N; ++K) {
    L.appendMove(componentOrSelf(RL, K))->destination = componentOrSelf(Res, 2 * K);
    L.appendMove(componentOrSelf(RH, K))->destination = componentOrSelf(Res, 2 * K + 1);
  }
}

void PXFunctionWriter::translateSubgroupShuffle(CallInst &CI, StringRef Name) {
  StringRef Suffix = Name.drop_front(StringRef("::VEM::subgroupShuffle").size());
  uint32_t Mode = Suffix.startswith("Up")     ? 2
                  : Suffix.startswith("Down") ? 3
                  : Suffix.startswith("Xor")  ? 1
                                              : 0;
  uint64_t Width = 0;
  if (CI.arg_size() > 2)
    computeConstantArg(CI.getArgOperand(2), Width);
  Width = std::min<uint64_t>(Width, 0xFFFFFFF);
  list()
      .appendPlain(PXCallOp_Shuffle,
                   {getOperand(CI.getArgOperand(0)), getOperand(CI.getArgOperand(1)),
                    getRegisterOperand(Mode, PXDT_UInt32), getRegisterOperand(uint32_t(Width),
                                                                              PXDT_UInt32)})
      ->destination = getOperand(&CI);
}

void PXFunctionWriter::translateSpaceQuery(CallInst &CI) {
  Value *Pointer = CI.getArgOperand(0);
  const PXOperand *P = getOperand(Pointer);
  const PXOperand *Space;
  // A generic pointer into operand storage carries its run-time space in
  // component 2.
  if (P->componentCount > 2) {
    Space = getComponentOperand(P, 2);
  } else {
    // Otherwise the space the pointer was cast from, when the function
    // shows it; a pointer generic at run time carries no space to read.
    Value *Source = Pointer;
    while (auto *Cast = dyn_cast<AddrSpaceCastOperator>(Source))
      Source = Cast->getPointerOperand();
    unsigned AS = Source->getType()->getPointerAddressSpace();
    if (AS == GenericSpace)
      return rejectCall(CI, "the run-time address space of a generic pointer is not known here");
    Space = getRegisterOperand(AS, PXDT_UInt32);
  }
  list().appendMove(Space)->destination = getOperand(&CI);
}

} // namespace pxc
