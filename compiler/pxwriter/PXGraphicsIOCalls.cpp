//===- PXGraphicsIOCalls.cpp - Stage input/output pseudo-calls ------------===//
//
// The front ends and the built-in bodies leave stage inputs, outputs and
// special registers to calls of "VEM::" pseudo-functions; each becomes a
// few Polyvex instructions on fixed registers here. Names are tested in a
// fixed order, the first match deciding; a name that matches none fails the
// compile, since no translator comes after this one.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsIOCallTranslator.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXArithmeticTranslator.h"
#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXCallNames.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "pxwriter/SplitUniformArrays.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/SpvDecorations.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

constexpr const char UnimplementedBuiltin[] = "Unimplemented builtin ";

// Shorthand for the operands of fixed registers, which are handed out as const pointers; a caller
// that needs a variation copies the operand first, as translateUpdateSamplePosition does.
const PXOperand *fixedIO(unsigned Position) { return getFixedRegisterOperand(Position); }

// These values are passed to appendPlain as they stand, so changing one changes the instruction
// that is emitted.
enum : uint32_t {
  OpNormalize = 28,
  OpGammaCompress = 69,
  OpGammaExpand = 70,
  OpInterpolateAtSample = 128,
  OpInterpolateAtCentroid = 129,
  OpInterpolateAtOffset = 131,
  OpDiscard = 136,
  OpSelectConstantBuffer = 195,
  OpPackIntegerPixel = 203,
  OpEmitVertex = 211,
  OpEndPrimitive = 212,
  OpEmitStreamVertex = 214,
  OpEndStreamPrimitive = 215,
};

// Decorations of the globals some calls read.
constexpr unsigned DiscardFlagDecoration = 171;
// Finds the global whose components hold one length word per buffer; the BufferLength row reads
// it.
constexpr unsigned BufferLengthsDecoration = 164;

// Pack and unpack formats.
constexpr uint32_t AlphaToCoverageFormat = 11;
// The bits of 0.5 as a 32-bit IEEE float, since immediates are passed as raw words.
constexpr uint32_t FloatOneHalf = 0x3F000000;

// Each value has its case in the switch of translateByName. That switch has no default, so a value
// added without a case would match its name, emit nothing and still count as translated.
enum class Row {
  Normalize,
  EmitVertex,
  EmitStreamVertex,
  EndPrimitive,
  EndStreamPrimitive,
  Discard,
  Anchor,
  Barrier,
  AlphaToCoverage,
  Interpolate,
  TargetRead,
  BufferLength,
  TrueHalf,
  FakeHalf,
  UpdateSamplePosition,
  FrontFacing,
  FragCoord,
  SampleFragCoord,
  PointSpriteCoord,
  PrimitiveID,
  VertexInvocationID,
  TessLevelOuter,
  TessLevelInner,
  SampleID,
  GetFragDepth,
  SaveFragDepth,
  SaveLinkOutFragDepth,
  SaveLinkOutSampleMask,
  QuantizeToF16,
  PackHalf2x16,
  UnpackHalf2x16,
  ConstantBufferIndex,
  SelectBuffer,
  PatchConst,
  TessCoord,
  GammaCompress,
  GammaExpand,
  ViewIndexVertex,
  ViewIndexFragment,
  PixelPack,
  MiscTimer,
  VertexID,
  LastFragData,
  DriverConstantBuffer,
  TessConstGlobalRegNum,
  AttachmentRead,
};

// The argument count is a minimum, not an exact number: the rows for buffer lengths, buffer
// selection, half packing and interpolation look at further arguments when the call has them.
struct NameRow {
  PXNameTest test;
  const char *name;
  Row row;
  // The arguments the translation reads.
  unsigned arguments;
};

// In test order; the first match decides.
constexpr NameRow NameTable[] = {
    {PXNameTest::Identifier, "VEM::Normalize", Row::Normalize, 1},
    {PXNameTest::Identifier, "VEM::EmitVertex", Row::EmitVertex, 0},
    {PXNameTest::Identifier, "VEM::EmitStreamVertex", Row::EmitStreamVertex, 1},
    {PXNameTest::Identifier, "VEM::EndPrimitive", Row::EndPrimitive, 0},
    {PXNameTest::Identifier, "VEM::EndStreamPrimitive", Row::EndStreamPrimitive, 1},
    {PXNameTest::Contains, "VEM::Discard", Row::Discard, 0},
    {PXNameTest::Identifier, "VEM::Anchor", Row::Anchor, 0},
    {PXNameTest::Identifier, "VEM::SPVBarrier", Row::Barrier, 3},
    {PXNameTest::FullName, "VEM::Alpha2Coverage", Row::AlphaToCoverage, 0},
    {PXNameTest::Identifier, "VEM::InterPolate", Row::Interpolate, 1},
    {PXNameTest::Identifier, "VEM::SPVtargetRead", Row::TargetRead, 4},
    {PXNameTest::Identifier, "VEM::UAlength", Row::BufferLength, 1},
    {PXNameTest::FullName, "VEM::GetTrueHalf", Row::TrueHalf, 1},
    {PXNameTest::FullName, "VEM::GetFakeHalf", Row::FakeHalf, 1},
    {PXNameTest::FullName, "VEM::UpdateSamplePosition", Row::UpdateSamplePosition, 0},
    {PXNameTest::FullName, "VEM::GetFrontFacing", Row::FrontFacing, 0},
    {PXNameTest::FullName, "VEM::GetFragCoord", Row::FragCoord, 0},
    {PXNameTest::FullName, "VEM::GetSampleFragCoord", Row::SampleFragCoord, 0},
    {PXNameTest::FullName, "VEM::GetPointSpriteCoord", Row::PointSpriteCoord, 0},
    {PXNameTest::FullName, "VEM::GetPrimitiveID", Row::PrimitiveID, 0},
    {PXNameTest::FullName, "VEM::GetVertexInvocationID", Row::VertexInvocationID, 0},
    {PXNameTest::FullName, "VEM::TessCtrlLevelOuter", Row::TessLevelOuter, 0},
    {PXNameTest::FullName, "VEM::TessCtrlLevelInner", Row::TessLevelInner, 0},
    {PXNameTest::FullName, "VEM::GetSampleID", Row::SampleID, 0},
    {PXNameTest::Identifier, "VEM::GetFragDepth", Row::GetFragDepth, 0},
    {PXNameTest::Identifier, "VEM::SaveFragDepth", Row::SaveFragDepth, 1},
    {PXNameTest::Identifier, "VEM::SaveLinkOutFragDepth", Row::SaveLinkOutFragDepth, 1},
    {PXNameTest::Identifier, "VEM::SaveLinkOutSampleMask", Row::SaveLinkOutSampleMask, 1},
    {PXNameTest::Identifier, "VEM::QuantizeToF16", Row::QuantizeToF16, 1},
    {PXNameTest::Identifier, "packHalf2x16", Row::PackHalf2x16, 1},
    {PXNameTest::Identifier, "unpackHalf2x16", Row::UnpackHalf2x16, 1},
    {PXNameTest::Identifier, "VEM::ConstantBufferIndex", Row::ConstantBufferIndex, 3},
    {PXNameTest::FullName, "VEM::SelectBuffer", Row::SelectBuffer, 2},
    {PXNameTest::Identifier, "VEM::PatchConst", Row::PatchConst, 1},
    {PXNameTest::Identifier, "VEM::GetTessEvalTessCoord", Row::TessCoord, 0},
    {PXNameTest::Identifier, "VEM::gammacomp", Row::GammaCompress, 1},
    {PXNameTest::Identifier, "VEM::gammaexp", Row::GammaExpand, 1},
    {PXNameTest::Identifier, "::VEM::GetViewIndexVertex", Row::ViewIndexVertex, 0},
    {PXNameTest::Identifier, "::VEM::GetViewIndexFragment", Row::ViewIndexFragment, 0},
    {PXNameTest::Identifier, "VEM::PixelPack", Row::PixelPack, 5},
    {PXNameTest::Identifier, "VEM::GetMiscTimer", Row::MiscTimer, 0},
    {PXNameTest::FullName, "VEM::GetVertexID", Row::VertexID, 1},
    {PXNameTest::Identifier, "VEM::GetLastFragData", Row::LastFragData, 0},
    {PXNameTest::Identifier, "VEM::GetDriverConstantBuffer", Row::DriverConstantBuffer, 2},
    {PXNameTest::Identifier, "VEM::GetTessConstGlobalRegNum", Row::TessConstGlobalRegNum, 1},
    {PXNameTest::Identifier, "VEM::SpvAttachmentRead", Row::AttachmentRead, 1},
};

// The index of the block of the array of blocks Buffer that Pointer points
// into (its step from the array itself); null when Buffer is no array or
// Pointer is the array itself or not reached through a step from it.
Value *blockArrayIndex(Value *Pointer, GlobalVariable *Buffer) {
  // Only an array of blocks has an index to find; for a single block the caller then uses the
  // buffer's own position.
  if (!Buffer || !Buffer->getValueType()->isArrayTy() || !Pointer)
    return nullptr;
  // GEPOperator covers both the instruction and the constant expression, so a constant index into
  // a global is found as well.
  auto *Step = dyn_cast<GEPOperator>(Pointer->stripPointerCasts());
  // Two indices are the least that reach a block: the first steps over whole arrays and the second
  // picks the element.
  if (!Step || Step->getPointerOperand()->stripPointerCasts() != Buffer ||
      Step->getNumIndices() < 2)
    return nullptr;
  // A first index other than zero would leave the array, so the second would no longer number its
  // blocks. For indices 0, 2, 1 on an array of four blocks the result is the value 2; the trailing
  // 1 is a member inside the block.
  auto *First = dyn_cast<ConstantInt>(Step->idx_begin()->get());
  if (!First || !First->isZero())
    return nullptr;
  return std::next(Step->idx_begin())->get();
}

} // namespace

// The translator is a temporary that works on this writer's own operands and instruction list, so
// what it appends follows the instructions already written for the function.
void PXFunctionWriter::translateGraphicsIOCall(CallInst &CI) {
  PXGraphicsIOCallTranslator(*this, operands, list()).translate(CI);
}

void PXGraphicsIOCallTranslator::translate(CallInst &CI) {
  // An indirect call has no callee; it gets an empty name here instead of a null dereference.
  Function *Callee = CI.getCalledFunction();
  StringRef FullName = Callee ? Callee->getName() : StringRef();
  bool Relaxed = false;
  // Demangling also reports whether the name carries the relaxed mark. The full name is kept
  // beside the identifier because some rows test one and some the other.
  StringRef Identifier = demangleBuiltinName(FullName, false, &Relaxed);
  if (!translateByName(CI, Identifier, FullName, Relaxed))
    reportCompileError(writer.getContext(), UnimplementedBuiltin + FullName);
}

const PXOperand *PXGraphicsIOCallTranslator::newRegister(uint32_t Kind, uint32_t DataType,
                                                         uint32_t Count, uint32_t Number,
                                                         uint16_t Swizzle) {
  // Fields not set here keep the defaults of PXOperand; the factory turns the filled local into
  // the operand that instructions refer to.
  PXOperand Op;
  Op.registerKind = Kind;
  Op.dataType = DataType;
  Op.componentCount = Count;
  Op.registerNumber = Number;
  Op.swizzle = Swizzle;
  return factory.makeOperand(Op);
}

const PXOperand *PXGraphicsIOCallTranslator::globalOperandOf(CallInst &CI, Value *V) {
  return callVariableOperand(writer, CI, V);
}

uint32_t PXGraphicsIOCallTranslator::constantWord(CallInst &CI, unsigned Index) {
  return constantWordArgument(writer, CI, Index);
}

bool PXGraphicsIOCallTranslator::translateByName(CallInst &CI, StringRef Identifier,
                                                 StringRef FullName, bool Relaxed) {
  // Finds the first matching row, checks its argument count, then emits the row's instructions.
  // False means that no name matched, which translate turns into a compile error; failures inside
  // a row are reported where they occur and still return true.
  const NameRow *Match = nullptr;
  for (const NameRow &R : NameTable)
    if (matchesCallName(R.test, R.name, Identifier, FullName)) {
      Match = &R;
      break;
    }
  if (!Match)
    return false;
  // The name is known even though the call lacks arguments, so true is returned to keep translate
  // from also calling it unimplemented.
  if (!requireArguments(writer, CI, Match->arguments))
    return true;

  PXInstList &L = insts;
  // These helpers fetch an operand only when a row asks for it, so a row without arguments never
  // touches the argument list.
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  auto result = [&] { return writer.getOperand(&CI); };
  auto imm = [&](uint32_t V, uint32_t T) { return factory.getRegisterOperand(V, T); };
  // Takes the source first and the destination second. A row that must change the move itself
  // calls appendMove directly, since this helper does not hand the instruction back.
  auto move = [&](const PXOperand *S, const PXOperand *D) { L.appendMove(S)->destination = D; };
  auto unary = [&](uint32_t Opcode) { L.appendPlain(Opcode, {arg(0)})->destination = result(); };
  PXArithmeticTranslator Arithmetic(writer, factory, insts);

  switch (Match->row) {
  case Row::Normalize: {
    // A relaxed call asks for both source and result as half; otherwise PXDT_None leaves the type
    // to getOperand.
    uint32_t T = Relaxed ? PXDT_Float16 : PXDT_None;
    L.appendPlain(OpNormalize, {writer.getOperand(CI.getArgOperand(0), T)})->destination =
        writer.getOperand(&CI, T);
    break;
  }
  case Row::EmitVertex:
    L.appendPlain(OpEmitVertex, {});
    break;
  case Row::EmitStreamVertex:
    // The stream number has to be a constant because it goes into the instruction as an immediate;
    // constantWord fails the compile for anything else.
    L.appendPlain(OpEmitStreamVertex, {imm(constantWord(CI, 0), PXDT_UInt32)});
    break;
  case Row::EndPrimitive:
    L.appendPlain(OpEndPrimitive, {});
    break;
  case Row::EndStreamPrimitive:
    L.appendPlain(OpEndStreamPrimitive, {imm(constantWord(CI, 0), PXDT_UInt32)});
    break;
  case Row::Discard:
    // When the kernel has a discard flag global with registers, it is cleared before the discard
    // is appended. Without such a global the discard stands alone.
    if (GlobalVariable *G = writer.records().getAPIInfo().findGlobalByDecoration(
            writer.getCurrentKernel(), DiscardFlagDecoration))
      if (const PXOperand *Flag = globalOperandOf(CI, G))
        move(imm(0, PXDT_Float32), Flag);
    L.appendPlain(OpDiscard, {imm(0, PXDT_Float32), imm(0, PXDT_Float32), fixedIO(FRP_Discard)});
    break;
  case Row::Anchor:
    // The call produces no instruction, but the row has to exist or the name would fail the
    // compile as unimplemented.
    break;
  case Row::Barrier:
    translateBarrier(CI);
    break;
  case Row::AlphaToCoverage:
    // The source is the first component of fragment output register 0, not an argument, so the
    // call takes none.
    L.appendOp200(newRegister(PXRK_FragmentOutput, PXDT_Float32, 1, 0),
                  imm(AlphaToCoverageFormat, PXDT_Int32), imm(0, PXDT_Int32), imm(0, PXDT_Int32))
        ->destination = result();
    break;
  case Row::Interpolate:
    translateInterpolation(CI, FullName);
    break;
  case Row::TargetRead:
    translateTargetRead(CI, Identifier);
    break;
  case Row::BufferLength: {
    GlobalVariable *G = writer.records().getAPIInfo().findGlobalByDecoration(
        writer.getCurrentKernel(), BufferLengthsDecoration);
    // Unlike the discard flag, the lengths are the very result of this call, so a kernel without
    // them fails the compile.
    if (!G) {
      writer.reportMemoryError("the call of \"" + FullName + "\" finds no buffer lengths", &CI);
      break;
    }
    const PXOperand *Lengths = globalOperandOf(CI, G);
    // The buffer is found from the pointer's base object, so an argument that points inside a
    // block still names the whole buffer.
    auto *Buffer =
        dyn_cast_or_null<GlobalVariable>(writer.getMemoryInfo().getBaseObject(CI.getArgOperand(0)));
    unsigned Start = 0, Position = 0, Count = 0;
    getResourceBindingInfo(writer.records().getBindingTable(), Buffer, Start, Position, Count);
    // globalOperandOf has already reported the failure, so nothing more is said here.
    if (!Lengths)
      break;
    // A buffer's word stands at its position in the binding table; an
    // element of an array of blocks is a buffer of its own after the first.
    // Without an element argument, the pointer into the array names it.
    Value *ElementValue =
        CI.arg_size() < 2 ? blockArrayIndex(CI.getArgOperand(0), Buffer) : CI.getArgOperand(1);
    // No element value means a plain buffer, while an element value without an operand is an
    // error; the two cases are kept apart by the test that follows.
    const PXOperand *Element = ElementValue ? writer.getOperand(ElementValue) : nullptr;
    if (ElementValue && !Element) {
      writer.reportMemoryError("the call of \"" + FullName + "\" has no element operand", &CI);
      break;
    }
    // Added in 64 bits so that a large immediate cannot wrap round to a small position. Position 2
    // with immediate element 3 gives 5, which a lengths operand of 4 components rejects. An index
    // held in a register adds 0 here, so the base position alone is compared.
    const uint64_t Last =
        Position + (Element && Element->isImmediate() ? uint64_t(Element->registerNumber) : 0);
    if (Last >= Lengths->componentCount) {
      writer.reportMemoryError("the call of \"" + FullName + "\" reads no buffer's length", &CI);
      break;
    }
    if (!Element) {
      // The result is bound to the component that already holds the length, so no move is
      // appended.
      writer.bindValueToOperand(&CI, factory.componentOrSelf(Lengths, Position));
      break;
    }
    // With an element the read is indexed: Position is the array's first word and the element
    // counts on from there, one word per block.
    writer.bindValueToOperand(
        &CI, memory().getBufferElementOperand(Lengths, Element, Position, PXDT_Int32, 1, 1));
    break;
  }
  case Row::TrueHalf:
    // Converts towards the 16-bit form, while the FakeHalf row uses the opposite conversion.
    Arithmetic.emitHalfPack(arg(0), false)->destination = result();
    break;
  case Row::FakeHalf:
    writer.emitHalfToFloat(arg(0))->destination = result();
    break;
  case Row::UpdateSamplePosition:
    translateUpdateSamplePosition(CI);
    break;
  case Row::FrontFacing: {
    // Register kind 8 operands name no components.
    const PXOperand *D = result();
    // The compare needs this operand in its second place besides the front-facing register and the
    // zero.
    const PXOperand *Flag = newRegister(8, PXDT_Float32, 0, 1);
    move(imm(1, PXDT_UInt32), D);
    // The compare opens a block: the result is 1 inside it and 0 after the else. The If, Else and
    // EndIf instructions have to stay in this order and balanced, as the list holds them flat.
    L.appendPlain(PXOp_IfCompare, {fixedIO(FRP_FrontFacing), Flag, imm(0, PXDT_Float32)});
    move(imm(1, PXDT_UInt32), D);
    L.appendPlain(PXOp_Else, {});
    move(imm(0, PXDT_UInt32), D);
    L.appendPlain(PXOp_EndIf, {});
    break;
  }
  case Row::FragCoord:
  case Row::SampleFragCoord: {
    // A plain FragCoord call also reads the per-sample coordinate when the module carries the
    // sample-rate metadata, so both names then give the same value.
    bool SampleRate = Match->row == Row::SampleFragCoord ||
                      writer.getModule().getNamedMetadata("Fragment.Iteration.SampleRate");
    const PXOperand *D = result();
    // The fixed register is viewed with the result's data type, so source and destination of the
    // move agree.
    move(factory.withDataType(
             fixedIO(SampleRate ? FRP_SampleFragmentCoordinate : FRP_FragmentCoordinate),
             D->dataType),
         D);
    break;
  }
  case Row::PointSpriteCoord:
    move(fixedIO(FRP_PointSpriteCoordinate), result());
    break;
  case Row::PrimitiveID:
    move(fixedIO(FRP_PrimitiveId), result());
    break;
  case Row::VertexInvocationID:
    move(fixedIO(FRP_VertexInvocationId), result());
    break;
  case Row::TessLevelOuter:
    move(fixedIO(FRP_OuterTessellationLevels), result());
    break;
  case Row::TessLevelInner:
    move(fixedIO(FRP_InnerTessellationLevels), result());
    break;
  case Row::SampleID:
    move(fixedIO(FRP_SampleId), result());
    break;
  case Row::GetFragDepth:
    move(fixedIO(FRP_FragmentDepth), result());
    break;
  case Row::SaveFragDepth: {
    // Written out instead of using the move helper because the destination modifier has to be set
    // on the instruction; the linked-out variant below goes without it.
    PXInst *I = L.appendMove(arg(0));
    I->destination = fixedIO(FRP_FragmentDepth);
    I->destinationModifiers = 1;
    break;
  }
  case Row::SaveLinkOutFragDepth:
    move(arg(0), fixedIO(FRP_LinkedOutFragmentDepth));
    break;
  case Row::SaveLinkOutSampleMask:
    move(arg(0), fixedIO(FRP_LinkedOutSampleMask));
    break;
  case Row::QuantizeToF16: {
    // The value makes a round trip through 16 bits: packed into a one-component temporary, then
    // widened into the result, which drops the precision a half cannot hold.
    const PXOperand *D = writer.getOperand(&CI, PXDT_Float32);
    const PXOperand *Q = factory.newTempOperand(PXDT_Float32, 1);
    PXInst *Pack = Arithmetic.emitHalfPack(arg(0), false);
    Pack->destination = Q;
    // Both halves of the round trip are marked precise, since the loss of precision is the purpose
    // of the call and must not be simplified away.
    Pack->precise = 1;
    PXInst *Unpack = writer.emitHalfToFloat(Q);
    Unpack->destination = D;
    Unpack->precise = 1;
    break;
  }
  case Row::PackHalf2x16: {
    Type *T = CI.getArgOperand(0)->getType();
    // One temporary component per 32 bits of the argument: a vec2 of floats has 64 bits and gives
    // 2. The maximum below keeps the count at 1 for types that measure less.
    uint32_t N = static_cast<uint32_t>(T->getPrimitiveSizeInBits().getFixedSize() / 32);
    uint64_t Rounding = 0;
    // The second argument is optional. Rounding is requested when it reads as a constant other
    // than zero, and otherwise stays off.
    bool Rounds = readConstantArgument(CI, 1, Rounding) && clampToWord(Rounding) != 0;
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, std::max<uint32_t>(N, 1));
    Arithmetic.emitHalfPack(factory.withDataType(arg(0), PXDT_Float32), Rounds)->destination = Q;
    move(Q, result());
    break;
  }
  case Row::UnpackHalf2x16: {
    const PXOperand *D = writer.getOperand(&CI, PXDT_Float16);
    // The packed word is copied into a two-component temporary first, and the conversion then
    // reads that temporary.
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 2);
    move(arg(0), Q);
    PXInst *Unpack = writer.emitHalfToFloat(Q);
    Unpack->destination = D;
    // Only Vulkan modules mark the conversion precise; the same call in a GLSL module leaves it
    // unmarked.
    Unpack->precise = writer.getAPIKind() == API_Vulkan ? 1 : 0;
    break;
  }
  case Row::ConstantBufferIndex: {
    // Argument 0 names the buffer variable, argument 1 the place read inside it and argument 2 the
    // index of the buffer or array element.
    const PXOperand *B = globalOperandOf(CI, CI.getArgOperand(0));
    if (!B)
      break;
    // A pointer computed by an instruction moves the operand to that place in the buffer before
    // the index is applied; otherwise the operand of the variable itself is read.
    if (auto *GEP = dyn_cast<GetElementPtrInst>(CI.getArgOperand(1)))
      B = memory().getBufferElementOperand(B, writer.getOperand(GEP), 0,
                                           getPXDataType(GEP->getResultElementType(), false), 1,
                                           B->componentCount);
    // A GLSL split array lies among the default words, element i a whole
    // number of registers per element after element 0: a read indexed by
    // words, no bank.
    const auto *First = dyn_cast<GlobalVariable>(CI.getArgOperand(0)->stripPointerCasts());
    SplitUniformArrayElement Split;
    // The split lookup goes by the variable's name and applies to GLSL modules alone. Everything
    // else is selected as a constant buffer by the instruction at the end of this case.
    if (writer.getAPIKind() == API_GLSL && First &&
        writer.getSplitUniformArrays().find(First->getName(), Split)) {
      // The element size is rounded up to whole registers of four words: 3 words give 4, and 5
      // give 8. With a stride of 8, element 2 begins 16 words after element 0.
      const uint32_t Stride =
          (writer.getTypeSizeInfo().getNumDwords(First->getValueType()) + 3) / 4 * 4;
      const PXOperand *Index = arg(2);
      const PXOperand *Words = factory.newTempOperand(Index->dataType, 1);
      // The index is scaled into a temporary of its own, which leaves the argument's register
      // unchanged for its other users.
      memory()
          .emitAddressArithmetic(imm(0, Index->dataType), factory.componentOrSelf(Index, 0),
                                 imm(Stride, Index->dataType))
          ->destination = Words;
      move(memory().getBufferElementOperand(B, Words, 0, B->dataType, 1, B->componentCount),
           result());
      break;
    }
    L.appendPlain(OpSelectConstantBuffer, {B, arg(2)})->destination = result();
    break;
  }
  case Row::SelectBuffer: {
    unsigned N = CI.arg_size();
    const PXOperand *D = result();
    L.appendOp161(arg(0));
    // Written as I + 2 < N so that the unsigned count is not lowered below zero; with two
    // arguments there are no cases and the default alone remains.
    for (unsigned I = 0; I + 2 < N; ++I) {
      L.appendOp162(imm(I, PXDT_UInt32));
      move(arg(I + 1), D);
      L.appendPlain(PXOp_EndCase, {});
    }
    L.appendPlain(PXOp_DefaultCase, {});
    // The default covers selectors out of range, so the result is written on each path through the
    // switch.
    move(arg(N - 1), D);
    L.appendPlain(PXOp_EndCase, {});
    L.appendPlain(PXOp_EndSwitch, {});
    break;
  }
  case Row::PatchConst: {
    const PXOperand *D = result();
    // The index register has to be written before the constants are read, because the read that
    // follows depends on it.
    move(arg(0), fixedIO(FRP_PatchConstantIndex));
    move(factory.withDataType(
             factory.viewWithCount(fixedIO(FRP_PatchConstants), D->componentCount, 0), D->dataType),
         D);
    break;
  }
  case Row::TessCoord: {
    const PXOperand *D = result();
    // The view is cut to the result's component count, so a two-component result reads just the
    // first two coordinates.
    move(factory.viewWithCount(fixedIO(FRP_TessellationCoordinate), D->componentCount, 0), D);
    break;
  }
  case Row::GammaCompress:
    unary(OpGammaCompress);
    break;
  case Row::GammaExpand:
    unary(OpGammaExpand);
    break;
  case Row::ViewIndexVertex:
    move(fixedIO(FRP_VertexViewIndex), result());
    break;
  case Row::ViewIndexFragment:
    move(fixedIO(FRP_FragmentViewIndex), result());
    break;
  case Row::PixelPack:
    translatePixelPack(CI, Identifier);
    break;
  case Row::MiscTimer:
    move(fixedIO(FRP_MiscellaneousTimer), result());
    break;
  case Row::VertexID:
    // The value is the register itself, numbered by the constant argument, so the call is bound to
    // it and no move is appended.
    writer.bindValueToOperand(&CI, newRegister(11, PXDT_Int32, 1, constantWord(CI, 0), 0));
    break;
  case Row::LastFragData:
    // The module's integrated-blend metadata decides which of the two fixed registers holds the
    // previous fragment data.
    move(fixedIO(writer.getModule().getNamedMetadata("GLSL.Blend.Integrated")
                     ? FRP_IntegratedLastFragmentData
                     : FRP_LastFragmentData),
         result());
    break;
  case Row::DriverConstantBuffer:
    translateDriverConstantBuffer(CI);
    break;
  case Row::TessConstGlobalRegNum: {
    const PXOperand *D = writer.getOperand(&CI, PXDT_UInt32);
    if (const PXOperand *G = globalOperandOf(CI, CI.getArgOperand(0)))
      move(imm(G->registerNumber, PXDT_UInt32), D);
    break;
  }
  case Row::AttachmentRead: {
    // The last letter of the name picks the type of the result: f for float, u for unsigned, and
    // anything else, such as the d of the bare name, for signed.
    char Last = Identifier.empty() ? '\0' : Identifier.back();
    uint32_t T = Last == 'f' ? PXDT_Float32 : Last == 'u' ? PXDT_UInt32 : PXDT_Int32;
    move(newRegister(5, T, 4, constantWord(CI, 0)), result());
    break;
  }
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Barriers
//===----------------------------------------------------------------------===//

void PXGraphicsIOCallTranslator::appendMemoryBarrier(uint32_t Semantics, uint32_t MemoryScope,
                                                     uint32_t Flags) {
  // The ordering bits follow the SPIR-V memory semantics and are tested from the strongest down,
  // so when several are set the strongest wins. Semantics without any of them gives a monotonic
  // fence.
  unsigned Order = Semantics & 0x10  ? PXMO_SequentiallyConsistent
                   : Semantics & 0x8 ? PXMO_AcquireRelease
                   : Semantics & 0x4 ? PXMO_Release
                   : Semantics & 0x2 ? PXMO_Acquire
                                     : PXMO_Monotonic;
  // SPIR-V scopes are renumbered so that a wider scope has a larger number: cross-device 4, device
  // and queue family 3, work-group 2, subgroup 1. Any other value, including the invocation scope,
  // stays 0.
  unsigned Scope = 0;
  switch (MemoryScope) {
  case 0:
    Scope = 4;
    break;
  case 1:
  case 5:
    Scope = 3;
    break;
  case 2:
    Scope = 2;
    break;
  case 3:
    Scope = 1;
    break;
  default:
    break;
  }
  // The flags are added to those the new instruction already has, not written over them.
  insts.appendOp(PXOp_MemoryFence, Order, Scope)->flags |= Flags;
}

void PXGraphicsIOCallTranslator::translateBarrier(CallInst &CI) {
  // The arguments come in SPIR-V's order: execution scope, memory scope, semantics. Each has to be
  // a constant, as the choice of instructions is made here and not at run time.
  uint32_t Execution = constantWord(CI, 0);
  uint32_t MemoryScope = constantWord(CI, 1);
  uint32_t Semantics = constantWord(CI, 2);
  // The work-group scope or wider (a scope past 32 bits included) waits for
  // every invocation.
  bool Executes = Execution == 0xFFFFFFFFu || Execution == 5 || Execution <= 2;
  // Sorts the SPIR-V storage bits into three fence flags: work-group memory; uniform,
  // cross-work-group and atomic-counter memory together; and image memory. Semantics 0x108 gives
  // an acquire-release fence with just the first flag, 0x100000.
  uint32_t MemoryBits = (Semantics & 0x100 ? 0x100000u : 0) | (Semantics & 0x640 ? 0x200000u : 0) |
                        (Semantics & 0x800 ? 0x400000u : 0);
  // The mask is the union of the storage bits tested above, so ordering bits without a storage
  // class ask for no fence. A storage bit added to the flags has to be added here too.
  bool OrdersMemory = (Semantics & 0xF40) != 0;

  unsigned X = 0, Y = 0, Z = 0;
  getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), X, Y, Z);
  // Multiplied in 64 bits, because a size such as 65536 x 65536 x 1 would come out as 0 in 32.
  uint64_t Size = uint64_t(X) * Y * Z;
  // Groups of more than 128 invocations wait through the counted barrier: 16 x 16 x 1 is 256 and
  // takes this path, while 8 x 8 x 2 is exactly 128 and does not.
  if (Executes && Size > 128) {
    insts.appendPlain(PXOp_BarrierCounted, {writer.barrierCounterOperand()});
    // The counted barrier carries no memory ordering of its own here, so a fence follows it when
    // the semantics name a storage class.
    if (OrdersMemory)
      appendMemoryBarrier(Semantics, MemoryScope, MemoryBits);
    return;
  }
  if (Executes) {
    // For smaller groups the fence stands for the wait as well. It is therefore appended even when
    // the semantics are 0, and the work-group flag is added in each case.
    appendMemoryBarrier(Semantics, MemoryScope, MemoryBits | 0x100000u);
    return;
  }
  // A scope narrower than the work-group does not wait, so what is left is the memory ordering;
  // without that the call emits nothing.
  if (OrdersMemory)
    appendMemoryBarrier(Semantics, MemoryScope, MemoryBits);
}

//===----------------------------------------------------------------------===//
// Inputs and special registers
//===----------------------------------------------------------------------===//

void PXGraphicsIOCallTranslator::translateInterpolation(CallInst &CI, StringRef FullName) {
  Value *Input = CI.getArgOperand(0);
  const PXOperand *I = nullptr;
  // An input reached by an address computation is read as an indexed element of its variable; any
  // other pointer has to be a variable with registers of its own.
  if (auto *GEP = dyn_cast<GetElementPtrInst>(Input)) {
    const PXOperand *Base = globalOperandOf(CI, Input);
    if (!Base)
      return;
    Type *Element = GEP->getResultElementType();
    // A vector element interpolates all its components at once; any other element counts as one.
    uint32_t Count = 1;
    if (auto *V = dyn_cast<FixedVectorType>(Element))
      Count = V->getNumElements();
    I = memory().getBufferElementOperand(Base, writer.getOperand(GEP), 0,
                                         getPXDataType(Element, false), 1, Count);
  } else {
    I = writer.kernelMemory().findGlobalOperand(Input->stripPointerCasts());
    if (!I) {
      writer.reportMemoryError(
          "the input interpolated by the call of \"" + FullName + "\" has no registers", &CI);
      return;
    }
  }
  // The bare name "VEM::InterPolate" is 16 characters long, so the words searched for below are
  // looked up only past that length. A name that is no longer leaves an empty tail and is taken as
  // the offset form.
  StringRef Tail = FullName.size() > 16 ? FullName.drop_front(16) : StringRef();
  const PXOperand *D = writer.getOperand(&CI);
  // Centroid is decided first because it needs just the input, which is all the name table asked
  // for. The sample and offset forms read a second argument, so the count is checked again before
  // either.
  if (Tail.contains("Centroid"))
    insts.appendPlain(OpInterpolateAtCentroid, {I})->destination = D;
  else if (!requireArguments(writer, CI, 2))
    return;
  else if (Tail.contains("Sample"))
    insts.appendPlain(OpInterpolateAtSample, {I, writer.getOperand(CI.getArgOperand(1))})
        ->destination = D;
  else
    insts.appendPlain(OpInterpolateAtOffset, {I, writer.getOperand(CI.getArgOperand(1))})
        ->destination = D;
}

void PXGraphicsIOCallTranslator::translateTargetRead(CallInst &CI, StringRef Identifier) {
  uint32_t Register = constantWord(CI, 0);
  uint32_t Format = constantWord(CI, 1);
  uint32_t Parameter = constantWord(CI, 2);
  // Only the low 16 bits are kept, the width of an operand's swizzle.
  uint16_t Swizzle = static_cast<uint16_t>(constantWord(CI, 3) & 0xFFFF);
  char Last = Identifier.empty() ? '\0' : Identifier.back();
  uint32_t ResultType = Last == 'f' ? PXDT_Float32 : Last == 'u' ? PXDT_UInt32 : PXDT_Int32;
  // The repack format belongs to the result type and is used only when the loaded type differs
  // from it.
  uint32_t Repack = Last == 'f' ? 10 : Last == 'u' ? 4 : 5;
  // Formats 4, 5 and 10 are loaded as they are, as unsigned, signed and float; any other format is
  // unpacked into floats.
  uint32_t LoadType = Format == 4 ? PXDT_UInt32 : Format == 5 ? PXDT_Int32 : PXDT_Float32;
  bool Unpacks = Format != 4 && Format != 5 && Format != 10;

  // The target register is named with a single component, and the caller's swizzle says how it is
  // read into the four components of the temporary.
  const PXOperand *X = newRegister(4, LoadType, 1, Register, Swizzle);
  const PXOperand *Q = factory.newTempOperand(LoadType, 4);
  if (Unpacks)
    insts
        .appendUnpack(X, factory.getRegisterOperand(Format, PXDT_UInt32),
                      factory.getRegisterOperand(Parameter, PXDT_UInt32),
                      factory.getRegisterOperand(0, PXDT_UInt32))
        ->destination = Q;
  else
    insts.appendMove(X)->destination = Q;
  const PXOperand *R = writer.getOperand(&CI, ResultType);
  // Matching types need no repacking: format 10 read by a name ending in f is two moves. Format 4
  // read by the same name is loaded as unsigned words and repacked with format 10.
  if (LoadType == ResultType) {
    insts.appendMove(Q)->destination = R;
    return;
  }
  insts
      .appendOp200(Q, factory.getRegisterOperand(Repack, PXDT_Int32),
                   factory.getRegisterOperand(0, PXDT_Int32),
                   factory.getRegisterOperand(1, PXDT_Int32))
      ->destination = R;
}

void PXGraphicsIOCallTranslator::translatePixelPack(CallInst &CI, StringRef Identifier) {
  uint32_t Register = constantWord(CI, 0);
  uint32_t RegisterType = constantWord(CI, 1);
  uint32_t ValueType = constantWord(CI, 2);
  uint32_t Parameter = constantWord(CI, 3);
  Value *V = CI.getArgOperand(4);
  // Both forms below write this target register; its number and data type come from the call's
  // constants.
  const PXOperand *X = newRegister(4, RegisterType, 4, Register);
  // The integer form takes its value in the value type and needs no format or parameter. In the
  // other form the same word is passed on as the pack format, and the value is read in the
  // register's type.
  if (Identifier.contains("Int")) {
    insts.appendPlain(OpPackIntegerPixel, {writer.getOperand(V, ValueType)})->destination = X;
    return;
  }
  const PXOperand *Packed = writer.getOperand(V, RegisterType);
  // The value goes through an unsigned temporary here, so the pack instruction reads a register of
  // that type instead of the argument directly.
  if (Identifier.contains("A2UI")) {
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 4);
    insts.appendMove(Packed)->destination = Q;
    Packed = Q;
  }
  insts
      .appendOp200(Packed, factory.getRegisterOperand(ValueType, PXDT_Float32),
                   factory.getRegisterOperand(Parameter, PXDT_Float32),
                   factory.getRegisterOperand(2, PXDT_Float32))
      ->destination = X;
}

void PXGraphicsIOCallTranslator::translateDriverConstantBuffer(CallInst &CI) {
  uint32_t Buffer = constantWord(CI, 0);
  uint32_t Offset = constantWord(CI, 1);
  // Describes a two-word address lying in a constant bank. Nothing is loaded: the call's value is
  // bound to the operand, and its users read the bank directly.
  PXOperand Op;
  Op.registerKind = PXRK_Banked;
  Op.dataType = PXDT_UInt32;
  Op.componentCount = 2;
  // The offset is in bytes and registers are counted in words, so offset 24 becomes word 6.
  Op.registerNumber = Offset >> 2;
  Op.pointerClass = PXPC_MemoryAddress;
  Op.swizzle = rotatedSwizzle(Offset, 2);
  // Driver buffers follow the first 21 banks, so buffer 3 is bank 24. The bank field has 8 bits,
  // which holds buffer numbers up to 234.
  Op.bank = static_cast<uint8_t>(Buffer + 21);
  writer.bindValueToOperand(&CI, factory.makeOperand(Op));
}

void PXGraphicsIOCallTranslator::translateUpdateSamplePosition(CallInst &CI) {
  // The sample number has to be in a temporary before the table is read, because an index operand
  // refers to a register that is already written.
  const PXOperand *Sample = factory.newTempOperand(PXDT_Int32, 4);
  insts.appendMove(fixedIO(FRP_SampleId))->destination = Sample;
  // The sample's entry of the position table, indexed by the sample.
  PXOperand Entry = *fixedIO(FRP_SamplePositionTable);
  // The fixed operand is shared, so these changes are made on the local copy and the result is
  // registered as an operand of its own.
  Entry.pointerClass = PXPC_OperandStorage;
  Entry.swizzle = PXSwz_XYZW;
  Entry.indexOperand = Sample;
  Entry.indexScale = 2;
  const PXOperand *Position = factory.makeOperand(Entry);
  // An indexed read does not show by its register number which entry it reaches, so the kernel's
  // records are told about it separately.
  writer.records().addIndexedInput(Position);
  const PXOperand *D = writer.getOperand(&CI);
  insts.appendMove(Position)->destination = D;
  // One half is added in place to the position just moved, so a table entry of -0.25 comes out as
  // 0.25. The move has to come first, as the sum reads the result register.
  insts.appendPlain(PXOp_Add, {D, factory.getRegisterOperand(FloatOneHalf, PXDT_Float32)})
      ->destination = D;
}

} // namespace pxc
