//===- PXGraphicsCalls.cpp - Graphics pseudo-calls: the name order --------===//
//
// The fixed order in which graphics pseudo-call names are tested, and the
// fragment values, invocation votes and register-array accesses among
// them. Buffers and ray tracing have files of their own.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsCallTranslator.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXCallNames.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "pxwriter/UniformBlockBanks.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

const PXOperand *fixedGraphics(unsigned Position) { return getFixedRegisterOperand(Position); }

// The enumeration is unscoped with a uint32_t base, so its values go straight into the opcode
// parameters of appendPlain, translateVote and translateImageQuery without casts.
enum : uint32_t {
  OpImageLevels = 124,
  OpImageFormat = 125,
  OpImageSamples = 126,
  OpVoteAny = 166,
  OpVoteAll = 167,
  OpVoteAllEqual = 168,
  OpFirstActive = 170,
  OpIndexedRead = 208,
  OpGeometryBase = 209,
  OpCoverage = 277,
  OpInputControlPointBase = 286,
  OpOutputControlPointBase = 287,
};

// Key for the module-global lookup in translateSampleMask; it is a decoration number and never
// reaches an instruction.
constexpr unsigned SampleMaskDecoration = 149;
// The bits of 1.0 as an IEEE single: sign 0, biased exponent 127, fraction 0. Float constants are
// handed to getRegisterOperand as raw bits, so a plain 1 there would be a tiny denormal instead.
constexpr uint32_t FloatOne = 0x3F800000;

// What a matched name selects. The six traversal controls are served by the TraversalControls
// table and all others by the switch in translate. The order of the enumerators carries no
// meaning; only the order of NameOrder does.
enum class Entry {
  Sample,
  TextureSize,
  LevelQuery,
  ImageLevels,
  SamplerMinMax,
  ImageFormat,
  ImageSamples,
  ProgPack,
  ImageStore,
  ImageAtomic,
  Barrier,
  DepthOutput,
  SampleMask,
  Layer,
  HelperInvocation,
  ConstBufferLoad,
  IndexedMove,
  VoteAllEqual,
  VoteAll,
  VoteAny,
  LoadWithOffset,
  StoreWithOffset,
  GeometryBase,
  InputControlPointBase,
  OutputControlPointBase,
  BufferBase,
  BufferRange,
  SamplerIndex,
  TexelAddress,
  TexelAtomic,
  TexelStore,
  PixelUnpack,
  Elect,
  LastFragStencil,
  LastFragDepth,
  ProtectedFlag,
  ShadingRate,
  HitAttributeBase,
  ReadUserData,
  WriteUserData,
  AABBHitKind,
  AccelerationStructureBase,
  RayLoad,
  RayStore,
  TraceRay,
  CallShader,
  EndTraverseTriangleCommittedHit,
  EndTraverseCommittedHit,
  TerminateRayTriangle,
  EndTraverse,
  TerminateRay,
  IgnoreIntersection,
  RayQueryProceed,
  FragmentSize,
  IsNaN,
};

// One row of NameOrder. The test says how the name is compared, and the argument count is checked
// once in translate, so the translation methods index their arguments without checking again.
struct NameEntry {
  PXNameTest test;
  const char *name;
  Entry entry;
  // The arguments the translation reads.
  unsigned arguments;
};

// In test order; the first match decides. Longer names stand before the
// names they begin with.
constexpr NameEntry NameOrder[] = {
    {PXNameTest::Identifier, "VEM::Sample.", Entry::Sample, 3},
    {PXNameTest::Identifier, "VEM::SampleDim", Entry::TextureSize, 2},
    {PXNameTest::Identifier, "VEM::SampleLOD", Entry::LevelQuery, 2},
    {PXNameTest::FullName, "VEM::ImageLevels", Entry::ImageLevels, 1},
    {PXNameTest::FullName, "VEM::SamplerMinMaxEn", Entry::SamplerMinMax, 1},
    {PXNameTest::FullName, "VEM::ImageFmt", Entry::ImageFormat, 1},
    {PXNameTest::FullName, "VEM::ImageSamples", Entry::ImageSamples, 1},
    {PXNameTest::FullName, "VEM::ProgPack", Entry::ProgPack, 2},
    {PXNameTest::Identifier, "VEM::TexWrite", Entry::ImageStore, 5},
    {PXNameTest::Identifier, "VEM::Atomic", Entry::ImageAtomic, 3},
    {PXNameTest::Contains, "barrier", Entry::Barrier, 0},
    {PXNameTest::FullName, "VEM::GenerateZOutput", Entry::DepthOutput, 0},
    {PXNameTest::FullName, "VEM::SaveSampleMask", Entry::SampleMask, 0},
    {PXNameTest::FullName, "VEM::GetQZMLayer", Entry::Layer, 0},
    {PXNameTest::FullName, "VEM::GetHelperInvocation", Entry::HelperInvocation, 0},
    {PXNameTest::Identifier, "VEM::ConstBufferLoad", Entry::ConstBufferLoad, 2},
    {PXNameTest::Identifier, "VEM::MOVVI", Entry::IndexedMove, 2},
    {PXNameTest::Identifier, "VEM::allInvocationsEqualEXT", Entry::VoteAllEqual, 1},
    {PXNameTest::Identifier, "VEM::allInvocationsEXT", Entry::VoteAll, 1},
    {PXNameTest::Identifier, "VEM::anyInvocationEXT", Entry::VoteAny, 1},
    {PXNameTest::Identifier, "VEM::LoadWithOffset", Entry::LoadWithOffset, 2},
    {PXNameTest::Identifier, "VEM::StoreWithOffset", Entry::StoreWithOffset, 3},
    {PXNameTest::Identifier, "VEM::GetGeomBase", Entry::GeometryBase, 1},
    {PXNameTest::Identifier, "VEM::GETICPBASE", Entry::InputControlPointBase, 1},
    {PXNameTest::Identifier, "VEM::GETOCPBASE", Entry::OutputControlPointBase, 1},
    {PXNameTest::Identifier, "VEM::GetSSBOBaseAddress", Entry::BufferBase, 3},
    {PXNameTest::Identifier, "VEM::GetSSBORange", Entry::BufferRange, 3},
    {PXNameTest::Identifier, "VEM::GetSamplerIndex", Entry::SamplerIndex, 2},
    {PXNameTest::Identifier, "VEM::GetImageTexelAddress", Entry::TexelAddress, 3},
    {PXNameTest::Identifier, "VEM::TexelAtomic", Entry::TexelAtomic, 4},
    {PXNameTest::Identifier, "VEM::TexelStore", Entry::TexelStore, 4},
    {PXNameTest::Identifier, "VEM::PixelUnpack", Entry::PixelUnpack, 4},
    {PXNameTest::Identifier, "::VEM::subgroupElect", Entry::Elect, 0},
    {PXNameTest::FullName, "VEM::GetLastFragStencil", Entry::LastFragStencil, 0},
    {PXNameTest::FullName, "VEM::GetLastFragDepth", Entry::LastFragDepth, 1},
    {PXNameTest::Identifier, "VEM::GetPRGIsProtected", Entry::ProtectedFlag, 0},
    {PXNameTest::Identifier, "VEM::GetShadingRate", Entry::ShadingRate, 0},
    {PXNameTest::Identifier, "VEM::GetHitAttrBase", Entry::HitAttributeBase, 0},
    {PXNameTest::Identifier, "VEM::ReadUserData", Entry::ReadUserData, 3},
    {PXNameTest::Identifier, "VEM::WriteUserData", Entry::WriteUserData, 4},
    {PXNameTest::Identifier, "VEM::LoadAABBHitKind", Entry::AABBHitKind, 0},
    {PXNameTest::Identifier, "VEM::LoadAccelerationStructureBaseAddress",
     Entry::AccelerationStructureBase, 3},
    {PXNameTest::Identifier, "VEM::RayLoad", Entry::RayLoad, 2},
    {PXNameTest::Identifier, "VEM::RayStore", Entry::RayStore, 3},
    {PXNameTest::Identifier, "VEM::TraceRay", Entry::TraceRay, 13},
    {PXNameTest::Identifier, "VEM::CallShader", Entry::CallShader, 4},
    {PXNameTest::Identifier, "VEM::EndTraverseShaderTriangleCommittedHit",
     Entry::EndTraverseTriangleCommittedHit, 0},
    {PXNameTest::Identifier, "VEM::EndTraverseShaderCommittedHit", Entry::EndTraverseCommittedHit,
     2},
    {PXNameTest::Identifier, "VEM::TerminateRayTriangle", Entry::TerminateRayTriangle, 0},
    {PXNameTest::Identifier, "VEM::EndTraverseShader", Entry::EndTraverse, 0},
    {PXNameTest::Identifier, "VEM::TerminateRay", Entry::TerminateRay, 2},
    {PXNameTest::Identifier, "VEM::IgnoreIntersection", Entry::IgnoreIntersection, 0},
    {PXNameTest::Identifier, "VEM::RayQueryProceed", Entry::RayQueryProceed, 2},
    {PXNameTest::Identifier, "VEM::FragmentSizeLog2", Entry::FragmentSize, 0},
    {PXNameTest::Identifier, "isnan", Entry::IsNaN, 1},
};

// Ray-tracing traversal controls and the opcode each appends.
struct TraversalControl {
  // Matched against the entry of the NameOrder row that was chosen; an entry listed here never
  // reaches the switch.
  Entry entry;
  uint32_t opcode;
  // When true, translate reads arguments 0 and 1, so the NameOrder row of the same entry has to
  // demand at least two, as those of EndTraverseCommittedHit and TerminateRay do.
  bool takesArguments;
};
constexpr TraversalControl TraversalControls[] = {
    {Entry::EndTraverseTriangleCommittedHit, 344, false},
    {Entry::EndTraverseCommittedHit, 343, true},
    {Entry::TerminateRayTriangle, 342, false},
    {Entry::EndTraverse, 345, false},
    {Entry::TerminateRay, 341, true},
    {Entry::IgnoreIntersection, 340, false},
};

} // namespace

// The translator is a temporary built for this one call around the writer's current instruction
// list, so nothing kept in it carries over to the next call. A false result means the name was not
// matched and the caller may try another translation.
bool PXFunctionWriter::translateGraphicsCall(CallInst &CI) {
  return PXGraphicsCallTranslator(*this, operands, list()).translate(CI);
}

const PXOperand *PXGraphicsCallTranslator::newOperand(const PXOperand &Proto) {
  return factory.makeOperand(Proto);
}

// Chooses between the per-sample and the ordinary fixed registers for depth, sample mask and
// helper invocation. The suffix is looked for in the name as the module spells it, not in the
// demangled one. With no current function only the suffix can decide.
bool PXGraphicsCallTranslator::sampleRate(StringRef FullName) const {
  const Function *F = writer.getCurrentFunction();
  return FullName.endswith(".SampleRate") || (F && F->getMetadata("Fragment.Iteration.SampleRate"));
}

// Control runs in four steps: find the first matching row, check its argument count, try the
// traversal table, then dispatch on the entry. False is returned only before a row has matched;
// after that the call counts as handled, whatever was appended.
bool PXGraphicsCallTranslator::translate(CallInst &CI) {
  Function *Callee = CI.getCalledFunction();
  // An indirect call has no callee whose name could be tested.
  if (!Callee)
    return false;
  StringRef FullName = Callee->getName();
  // Both spellings are kept because the rows differ in which one they test, and some translations
  // look for variant markers in one or the other.
  StringRef Identifier = demangleBuiltinName(FullName);
  const NameEntry *Match = nullptr;
  // Stopping at the first hit is what makes the table order matter. If VEM::EndTraverseShader
  // stood before VEM::EndTraverseShaderTriangleCommittedHit, the longer call would match the short
  // row and append opcode 345 instead of 344.
  for (const NameEntry &E : NameOrder)
    if (matchesCallName(E.test, E.name, Identifier, FullName)) {
      Match = &E;
      break;
    }
  if (!Match)
    return false;
  // A call with a known name but too few arguments still returns true, so it is not passed on as
  // if its name were unknown, and no code below reads an argument that is not there.
  if (!requireArguments(writer, CI, Match->arguments))
    return true;

  PXInstList &L = insts;
  // Operands are fetched only when a case asks for them; a case that never uses arg or result does
  // not request an operand for it here.
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  auto result = [&] { return writer.getOperand(&CI); };
  // The source comes first and the destination second, the reverse of an assignment.
  auto move = [&](const PXOperand *S, const PXOperand *D) { L.appendMove(S)->destination = D; };

  // These controls differ only in opcode and in whether they take operands, so a table replaces
  // six cases. None of them writes a result.
  for (const TraversalControl &T : TraversalControls) {
    if (T.entry != Match->entry)
      continue;
    if (T.takesArguments)
      L.appendPlain(T.opcode, {arg(0), arg(1)});
    else
      L.appendOp(T.opcode, PXMO_NotAtomic, PXMS_System);
    return true;
  }

  switch (Match->entry) {
  case Entry::Sample:
    translateSample(CI, Identifier, FullName);
    break;
  case Entry::TextureSize:
    translateTextureSize(CI);
    break;
  case Entry::LevelQuery:
    translateLevelQuery(CI);
    break;
  case Entry::ImageLevels:
    translateImageQuery(CI, OpImageLevels);
    break;
  case Entry::SamplerMinMax:
    translateSamplerMinMax(CI);
    break;
  case Entry::ImageFormat:
    translateImageQuery(CI, OpImageFormat);
    break;
  case Entry::ImageSamples:
    translateImageQuery(CI, OpImageSamples);
    break;
  case Entry::ProgPack:
    translateProgPack(CI);
    break;
  case Entry::ImageStore:
    translateImageStore(CI, Identifier);
    break;
  case Entry::ImageAtomic:
    translateImageAtomic(CI, Identifier);
    break;
  case Entry::TexelAddress:
    translateTexelAddress(CI);
    break;
  case Entry::TexelAtomic:
    translateTexelAtomic(CI, Identifier, FullName);
    break;
  case Entry::TexelStore:
    translateTexelStore(CI, Identifier);
    break;
  case Entry::PixelUnpack:
    translatePixelUnpack(CI, Identifier);
    break;
  case Entry::Barrier:
    translateBarrier();
    break;
  case Entry::DepthOutput:
    translateDepthOutput(CI, FullName);
    break;
  case Entry::SampleMask:
    translateSampleMask(CI, FullName);
    break;
  case Entry::Layer:
    move(fixedGraphics(FRP_Layer), result());
    break;
  case Entry::HelperInvocation:
    translateHelperInvocation(CI, FullName);
    break;
  case Entry::ConstBufferLoad:
    translateConstantBufferLoad(CI);
    break;
  case Entry::IndexedMove:
    translateIndexedMove(CI);
    break;
  case Entry::VoteAllEqual:
    translateVote(CI, OpVoteAllEqual);
    break;
  case Entry::VoteAll:
    translateVote(CI, OpVoteAll);
    break;
  case Entry::VoteAny:
    translateVote(CI, OpVoteAny);
    break;
  case Entry::LoadWithOffset:
    translateLoadWithOffset(CI);
    break;
  case Entry::StoreWithOffset:
    translateStoreWithOffset(CI);
    break;
  case Entry::GeometryBase:
    PXDestinationSetter(L.appendPlain(OpGeometryBase, {arg(0)}), writer).set(result());
    break;
  case Entry::InputControlPointBase:
    translateControlPointBase(CI, OpInputControlPointBase);
    break;
  case Entry::OutputControlPointBase:
    translateControlPointBase(CI, OpOutputControlPointBase);
    break;
  case Entry::BufferBase:
    // The table and direct variants share one row, since both names begin the same way; the marker
    // in the demangled name tells them apart. GetSSBORange below works alike.
    translateBufferBase(CI, Identifier.contains("FromTable"));
    break;
  case Entry::BufferRange:
    translateBufferRange(CI, Identifier.contains("FromTable"));
    break;
  case Entry::SamplerIndex:
    translateSamplerIndex(CI);
    break;
  case Entry::Elect:
    translateElection(CI);
    break;
  case Entry::LastFragStencil:
    move(fixedGraphics(FRP_LastFragmentStencil), result());
    break;
  case Entry::LastFragDepth:
    translateLastFragmentDepth(CI);
    break;
  case Entry::ProtectedFlag:
    move(fixedGraphics(FRP_ProtectedFlag), result());
    break;
  case Entry::ShadingRate:
    move(fixedGraphics(FRP_ShadingRate), result());
    break;
  case Entry::FragmentSize:
    move(fixedGraphics(FRP_FragmentSize), result());
    break;
  case Entry::IsNaN:
    // The result is viewed as Float32 for this instruction whatever type the call itself returns;
    // the operand is not converted by a further move.
    L.appendPlain(PXOp_IsNaN, {arg(0)})->destination = factory.withDataType(result(), PXDT_Float32);
    break;
  case Entry::HitAttributeBase:
  case Entry::AABBHitKind:
  case Entry::RayQueryProceed: {
    // The conditional ends in 346 for RayQueryProceed, so a further entry added to this group
    // would silently take that opcode unless it gets a branch of its own.
    uint32_t Opcode = Match->entry == Entry::HitAttributeBase ? 347
                      : Match->entry == Entry::AABBHitKind    ? 350
                                                              : 346;
    // Only RayQueryProceed has arguments to locate its ray memory. The other two rows demand none,
    // so their arguments must not be touched and null stands for both offset and index.
    const PXOperand *Source = Match->entry == Entry::RayQueryProceed
                                  ? getRayMemoryOperand(CI.getArgOperand(0), CI.getArgOperand(1))
                                  : getRayMemoryOperand(nullptr, nullptr);
    PXInst *I = L.appendPlain(Opcode, {Source});
    // The hit attribute base has its destination set through PXDestinationSetter, as the geometry
    // and control point bases do, while the other two results are assigned directly.
    if (Match->entry == Entry::HitAttributeBase)
      PXDestinationSetter(I, writer).set(result());
    else
      I->destination = result();
    break;
  }
  case Entry::ReadUserData:
    translateUserData(CI, false);
    break;
  case Entry::WriteUserData:
    translateUserData(CI, true);
    break;
  case Entry::AccelerationStructureBase:
    translateAccelerationStructureBase(CI);
    break;
  case Entry::RayLoad:
    translateRayField(CI, Identifier, false);
    break;
  case Entry::RayStore:
    translateRayField(CI, Identifier, true);
    break;
  case Entry::TraceRay:
    translateTraceRay(CI);
    break;
  case Entry::CallShader:
    translateCallShader(CI);
    break;
  // Only the traversal entries have no case, and they have returned already. A new entry without a
  // case would end up here and be reported as translated with nothing appended.
  default:
    break;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Barrier and fragment values
//===----------------------------------------------------------------------===//

void PXGraphicsCallTranslator::translateBarrier() {
  // If the query leaves the sizes untouched they stay 0, the product is 0 and the plain barrier is
  // chosen.
  unsigned X = 0, Y = 0, Z = 0;
  getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), X, Y, Z);
  // Widening X makes the multiplication 64-bit; 65536 x 65536 x 1 would wrap to 0 in 32 bits and
  // pick the wrong form. The limit is inclusive: 8 x 8 x 2 = 128 still takes the plain barrier, 8
  // x 8 x 3 = 192 the counted one.
  if (uint64_t(X) * Y * Z > 128)
    insts.appendPlain(PXOp_BarrierCounted, {writer.barrierCounterOperand()});
  else
    insts.appendOp(PXOp_BarrierPlain, PXMO_NotAtomic, PXMS_System);
}

void PXGraphicsCallTranslator::translateDepthOutput(CallInst &, StringRef FullName) {
  // The destination is a hand-built operand for a fixed place, register 16 of kind 4, lane x. The
  // call's own result is not written, which is why its instruction parameter has no name.
  PXOperand Depth;
  Depth.registerKind = 4;
  Depth.dataType = PXDT_Float32;
  Depth.componentCount = 4;
  Depth.registerNumber = 16;
  Depth.swizzle = PXSwz_X;
  const PXOperand *Source =
      fixedGraphics(sampleRate(FullName) ? FRP_SampleDepthSource : FRP_FragmentCoordinate);
  // Component 2, the z of the coordinate, is the depth that gets moved.
  insts.appendMove(factory.componentOrSelf(Source, 2))->destination = newOperand(Depth);
}

void PXGraphicsCallTranslator::translateSampleMask(CallInst &CI, StringRef FullName) {
  const PXOperand *Coverage =
      fixedGraphics(sampleRate(FullName) ? FRP_SampleCoverageInput : FRP_CoverageInput);
  const PXOperand *R = writer.getOperand(&CI);
  // A result that lives in a private element is not written by the coverage instruction directly:
  // the value goes to a four-component temporary first and a move stores it.
  if (R->registerKind == PXRK_PrivateElement) {
    const PXOperand *Q = factory.newTempOperand(PXDT_Int32, 4);
    insts.appendPlain(OpCoverage, {Coverage})->destination = Q;
    insts.appendMove(Q)->destination = R;
  } else {
    insts.appendPlain(OpCoverage, {Coverage})->destination = R;
  }
  // The coverage is already in the result at this point, so both ways of finding no mask, no
  // decorated global for this kernel or no operand for it, leave the unmasked coverage as the
  // answer.
  GlobalVariable *Mask = writer.records().getAPIInfo().findGlobalByDecoration(
      writer.getCurrentKernel(), SampleMaskDecoration);
  if (!Mask)
    return;
  // The mask is applied in place, R = R & mask, and so has to follow the coverage instruction that
  // fills R.
  if (const PXOperand *MaskOperand = callVariableOperand(writer, CI, Mask))
    insts.appendPlain(PXOp_And, {R, MaskOperand})->destination = R;
}

void PXGraphicsCallTranslator::translateHelperInvocation(CallInst &CI, StringRef FullName) {
  const PXOperand *Coverage =
      fixedGraphics(sampleRate(FullName) ? FRP_SampleCoverageInput : FRP_CoverageInput);
  const PXOperand *R = writer.getOperand(&CI);
  // R first serves as scratch for the coverage and is overwritten with the answer below. The
  // comparison must therefore be appended before either of the moves into R.
  insts.appendPlain(OpCoverage, {Coverage})->destination = R;
  // Register kind 8 operands name no components.
  PXOperand Helper;
  Helper.registerKind = 8;
  Helper.dataType = PXDT_Float32;
  Helper.componentCount = 0;
  Helper.registerNumber = 2;
  // One zero operand serves twice, as the last operand of the comparison and as the value of the
  // else branch.
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
  // The result becomes 1 in the first branch and 0 in the second. The if, else and end-if are
  // separate instructions in the flat list, so the three must stay balanced and in this order
  // around the moves.
  insts.appendPlain(PXOp_IfCompare, {R, newOperand(Helper), Zero});
  insts.appendMove(factory.getRegisterOperand(1, PXDT_UInt32))->destination = R;
  insts.appendPlain(PXOp_Else, {});
  insts.appendMove(Zero)->destination = R;
  insts.appendPlain(PXOp_EndIf, {});
}

void PXGraphicsCallTranslator::translateLastFragmentDepth(CallInst &CI) {
  const PXOperand *R = writer.getOperand(&CI);
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_Float32);
  // The pack instruction yields only component 0 of the result, from the last depth and the call's
  // argument; the two remaining inputs are filled with zeros.
  insts
      .appendPlain(PXOp_ProgPack, {fixedGraphics(FRP_LastFragmentDepth),
                                   writer.getOperand(CI.getArgOperand(0)), Zero, Zero})
      ->destination = factory.componentOrSelf(R, 0);
  // The other components get fixed values, so a four-component result reads (depth, 0, 0, 1). A
  // scalar result skips the loop, and the bound of 4 keeps a wider one from being written past the
  // first register.
  for (uint32_t I = 1; I < R->componentCount && I < 4; ++I)
    insts.appendMove(I == 3 ? factory.getRegisterOperand(FloatOne, PXDT_Float32) : Zero)
        ->destination = factory.getComponentOperand(R, I);
}

//===----------------------------------------------------------------------===//
// Votes and election
//===----------------------------------------------------------------------===//

void PXGraphicsCallTranslator::translateVote(CallInst &CI, uint32_t Opcode) {
  // The raw vote goes to a temporary of its own, and the select then gives the call's result as
  // integer 1 or 0.
  const PXOperand *I = factory.newTempOperand(PXDT_UInt32, 1);
  insts.appendPlain(Opcode, {writer.getOperand(CI.getArgOperand(0))})->destination = I;
  insts
      .appendPlain(PXOp_Select, {I, factory.getRegisterOperand(1, PXDT_UInt32),
                                 factory.getRegisterOperand(0, PXDT_UInt32)})
      ->destination = writer.getOperand(&CI);
}

void PXGraphicsCallTranslator::translateElection(CallInst &CI) {
  // Every invocation gets one instance number back and compares it with its own. If the number is
  // 2, the comparison holds just where the instance number is 2, so that invocation is the elected
  // one.
  const PXOperand *First = factory.newTempOperand(PXDT_UInt32, 1);
  insts.appendPlain(OpFirstActive, {fixedGraphics(FRP_InstanceNumber)})->destination = First;
  insts.appendPlain(PXOp_CompareEQ, {First, fixedGraphics(FRP_InstanceNumber)})->destination =
      writer.getOperand(&CI);
}

//===----------------------------------------------------------------------===//
// Constant buffers and register arrays
//===----------------------------------------------------------------------===//

void PXGraphicsCallTranslator::translateConstantBufferLoad(CallInst &CI) {
  // Argument 0 names the buffer and argument 1 a 32-bit word in it, not a byte offset.
  uint32_t Buffer = constantWordArgument(writer, CI, 0);
  uint32_t Component = constantWordArgument(writer, CI, 1);
  PXOperand Slot;
  Slot.registerKind = PXRK_Banked;
  Slot.dataType = PXDT_UInt32;
  // Four words make a register: word 6 lies in register 6 >> 2 = 1, lane 2, and the swizzle
  // repeats that lane.
  Slot.registerNumber = Component >> 2;
  Slot.swizzle = replicatedSwizzle(Component);
  // The bank field is narrow, so the number is clamped before the cast. Buffer 300 becomes 255;
  // the cast alone would keep the low eight bits and name bank 44, a different buffer.
  Slot.bank = static_cast<uint8_t>(Buffer > 0xFF ? 0xFF : Buffer);
  insts.appendMove(newOperand(Slot))->destination = writer.getOperand(&CI, PXDT_UInt32);
}

void PXGraphicsCallTranslator::translateIndexedMove(CallInst &CI) {
  const PXOperand *Base = writer.getOperand(CI.getArgOperand(0), PXDT_Int32);
  // The index is copied because the loop below adds to it. Adding to the argument's own operand
  // would change the value for its other users.
  const PXOperand *Index = factory.newTempOperand(PXDT_Int32, 1);
  insts.appendMove(writer.getOperand(CI.getArgOperand(1), PXDT_Int32))->destination = Index;
  const PXOperand *R = writer.getOperand(&CI);
  uint32_t N = R->componentCount;
  // Each pass reads up to four components and then moves the index on by four. For N = 6 the first
  // pass reads components 0 to 3 and the second, narrowed by the minimum, 4 and 5. The addition is
  // also appended after the last read, where its sum goes unused.
  for (uint32_t Off = 0; Off < N; Off += 4) {
    insts.appendPlain(OpIndexedRead, {Base, Index})->destination =
        factory.viewWithCount(factory.componentOrSelf(R, Off), std::min<uint32_t>(N - Off, 4), 0);
    insts.appendPlain(PXOp_Add, {Index, factory.getRegisterOperand(4, PXDT_Int32)})->destination =
        Index;
  }
}

void PXGraphicsCallTranslator::translateLoadWithOffset(CallInst &CI) {
  // Loads N words at a constant byte offset of a block. Where the words lie within one register
  // the call is simply bound to a view of the block and no instruction is appended; otherwise it
  // is copied by moves.
  const PXOperand *Block = callVariableOperand(writer, CI, CI.getArgOperand(0));
  if (!Block)
    return;
  // The argument is in bytes and K in 32-bit words: offset 20 gives word 5.
  uint32_t K = constantWordArgument(writer, CI, 1) / 4;
  Type *T = CI.getType();
  uint32_t N = writer.getTypeSizeInfo().getNumDwords(T);
  // An element of an array of uniform blocks read from a bank each lies
  // in its own bank, from word 0.
  UniformBlockArrayBanks Banks;
  // The test for a nonzero elementWords comes first because the next operand divides by it. An
  // offset beyond the last element leaves the block and K as they were.
  if (writer.getUniformBlockBankArray(CI.getArgOperand(0), Banks) && Banks.elementWords &&
      K / Banks.elementWords < Banks.elements) {
    // With firstBank 3 and eight words per element, word 18 is in element 2, so bank 5, and K
    // becomes 2 within it. The bank has to be computed before K is reduced.
    Block = factory.withBank(Block, static_cast<uint8_t>(Banks.firstBank + K / Banks.elementWords));
    K %= Banks.elementWords;
  }
  uint32_t Y = getPXDataType(T, false);
  // Only float loads are narrowed to half precision, and N still counts the words of the original
  // type.
  if (Y == PXDT_Float32 && getPrecisionInfo(&CI).mediumPrecision)
    Y = PXDT_Float16;
  // The block's view is widened when the access ends past its component count: 4 components with K
  // = 5 and N = 2 become 7. The sum is compared in 64 bits so that a huge K cannot wrap and pass
  // the test.
  if (Block->componentCount < uint64_t(K) + N)
    Block = factory.viewWithCount(Block, K + N, 0);
  // The view may begin in a lane other than 0, so the register boundary has to be judged from the
  // real lane and not from K alone.
  uint32_t First = K + Block->firstLane();
  // This has to precede the boundary test, where First + N - 1 would wrap around for First = 0 and
  // N = 0.
  if (N == 0)
    return;
  // Compares the registers of the first and the last word. First = 3 with N = 2 spans registers 0
  // and 1 and needs one move per component; First = 4 with N = 4 stays in register 1 and can be a
  // single view.
  if (First / 4 != (First + N - 1) / 4) {
    const PXOperand *R = writer.getOperand(&CI, Y);
    for (uint32_t I = 0; I < N; ++I)
      insts.appendMove(factory.withDataType(factory.componentOrSelf(Block, K + I), Y))
          ->destination = factory.componentOrSelf(R, I);
    return;
  }
  const PXOperand *View =
      factory.withDataType(factory.viewWithCount(factory.componentOrSelf(Block, K), N, 0), Y);
  // A pointer whose class differs from that of the view cannot share its operand, since later
  // users would see the block's class; a move gives the call an operand of its own.
  if (T->isPointerTy() && writer.getPointerInfo(&CI, false, N).pointerClass != View->pointerClass) {
    insts.appendMove(View)->destination = writer.getOperand(&CI, Y);
    return;
  }
  // From here on the call's value is the block's own register range, so its users read the block
  // directly.
  writer.bindValueToOperand(&CI, View);
}

void PXGraphicsCallTranslator::translateStoreWithOffset(CallInst &CI) {
  // The value is argument 0, the block argument 1 and the byte offset argument 2, so block and
  // offset sit one place later than in the load.
  Value *V = CI.getArgOperand(0);
  const PXOperand *Block = callVariableOperand(writer, CI, CI.getArgOperand(1));
  if (!Block)
    return;
  uint32_t K = constantWordArgument(writer, CI, 2) / 4;
  uint32_t Y = getPXDataType(V->getType(), false);
  uint32_t N = writer.getTypeSizeInfo().getNumDwords(V->getType());
  // Leaves before K + N - 1 is formed below, which would wrap for K = 0 and N = 0.
  if (N == 0)
    return;
  if (Block->componentCount < uint64_t(K) + N)
    Block = factory.viewWithCount(Block, K + N, 0);
  const PXOperand *Value = factory.withDataType(writer.getOperand(V), Y);
  // A single move is used only when the block begins in lane 0, K starts a register and all words
  // fit in it. K = 4 with N = 3 qualifies; K = 5 with N = 2 is split into two moves although both
  // words share a register, which makes this stricter than the load.
  if (Block->firstLane() != 0 || K % 4 != 0 || K / 4 != (K + N - 1) / 4) {
    for (uint32_t I = 0; I < N; ++I)
      insts.appendMove(factory.componentOrSelf(Value, I))->destination =
          factory.withDataType(factory.componentOrSelf(Block, K + I), Y);
    return;
  }
  insts.appendMove(Value)->destination =
      factory.withDataType(factory.viewWithCount(factory.componentOrSelf(Block, K), N, 0), Y);
}

void PXGraphicsCallTranslator::translateControlPointBase(CallInst &CI, uint32_t Opcode) {
  // The index reaches the base instruction through a fixed register and not through its operand
  // list, which names only the bank. The move must therefore come directly before it, and another
  // write to that register in between would change the control point read.
  insts.appendMove(writer.getOperand(CI.getArgOperand(0)))->destination =
      fixedGraphics(FRP_ControlPointIndex);
  PXDestinationSetter(insts.appendPlain(Opcode, {fixedGraphics(FRP_ControlPointBank)}), writer)
      .set(writer.getOperand(&CI));
}

} // namespace pxc
