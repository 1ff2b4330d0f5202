/*
 * Turns a compiled kernel and the module it came from into the program record the driver receives.
 * buildResourceDescriptors comes first: it pairs the kernel's resources with their source
 * variables in the context's descriptor list, which the later steps walk. fillProgramRecord then
 * sets up the register banks, moves the constants out of the kernel, and widens each bank's used
 * range for buffers, descriptor arrays, interface variables and images. Bank sizes, stage words
 * and flags follow, since some are computed from those ranges. Steps share state through the
 * context and the record, and a false return stops the chain with the record partly filled.
 */
#include "api/vulkan/SpvProgramRecord.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "target/Utils/NameUtils.h"

#include "llvm/ADT/STLExtras.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

// The models, opcodes, storage classes and the built-in carry SPIR-V's own numbers, so they
// compare directly with what the module returns. The order of the models matters too: tests of the
// form Model <= ModelFragment select exactly the five stages numbered 0 to 4.
enum : uint32_t {
  ModelVertex = 0,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  ModelGLCompute = 5,
  ModelKernel = 6,
  ModelTask = 5267,
  ModelMesh = 5268,
  OpImageWrite = 99,
  OpEmitStreamVertex = 220,
  OpEndStreamPrimitive = 221,
  OpKill = 252,
  OpTerminateInvocation = 4416,
  OpDemoteToHelperInvocation = 5380,
  FragmentConstantWords = 12,
  StorageClassUniform = 2,
  StorageClassOutput = 3,
  StorageClassPushConstant = 9,
  StorageClassShaderRecord = 5343,
  BuiltInFragDepth = 22,
};

enum : int32_t { DecorationXfbOffset = 10000 };

// Interface variables are recorded whole: no member decorations above them.
const SpvDecorationMap NoDecorations;

// SPIR-V's execution mode numbers, signed to match the parameter of hasMode and modeOperand.
// ModeTriangles is shared: fillGeometry reads it as the input primitive and fillTessellation as
// the patch primitive, so its meaning depends on the execution model.
enum : int32_t {
  ModeInvocations = 0,
  ModeSpacingEqual = 1,
  ModeSpacingFractionalEven = 2,
  ModeSpacingFractionalOdd = 3,
  ModeVertexOrderCw = 4,
  ModeVertexOrderCcw = 5,
  ModeEarlyFragmentTests = 9,
  ModePointMode = 10,
  ModeInputPoints = 19,
  ModeInputLines = 20,
  ModeInputLinesAdjacency = 21,
  ModeTriangles = 22,
  ModeInputTrianglesAdjacency = 23,
  ModeQuads = 24,
  ModeIsolines = 25,
  ModeOutputVertices = 26,
  ModeOutputPoints = 27,
  ModeOutputLineStrip = 28,
  ModeOutputTriangleStrip = 29,
  ModeDenormPreserve = 4459,
  ModeDenormFlushToZero = 4460,
  ModeSignedZeroInfNanPreserve = 4461,
  ModeRoundingModeRTE = 4462,
  ModeRoundingModeRTZ = 4463,
};

// The atomic instructions; any of them is also a side effect.
const uint32_t AtomicOpcodes[] = {227, 228, 229, 230, 231, 232, 233, 234, 235,
                                  236, 237, 238, 239, 240, 241, 242, 6035};

// Pairs an execution model with the value stored in the record's programKind.
struct StageCode {
  uint32_t Model;
  uint32_t Kind;
};
// ModelGLCompute and ModelKernel share kind 3, which fillProgramRecord tests later to set the
// work-group flag for both. A model without a row here makes fillProgramRecord fail, so a new
// stage needs its row first.
const StageCode StageCodes[] = {
    {ModelVertex, 1},   {ModelTessControl, 4},
    {ModelTessEval, 5}, {ModelGeometry, 2},
    {ModelFragment, 0}, {ModelGLCompute, 3},
    {ModelKernel, 3},   {5313, 8},
    {5314, 12},         {5315, 13},
    {5316, 9},          {5317, 10},
    {5318, 11},
};

// The fixed values a fragment program finds in its first constant words.
const uint32_t FragmentConstants[FragmentConstantWords] = {
    0x00000000, 0x3F800000, 0x3F000000, 0x3E800000, 0x3D25AEE6, 0x41800000,
    0x41400000, 0x40400000, 0x3E99999A, 0x3F170A3D, 0x3DE147AE, 0xDEADBEEF};

// Address of the first literal of an execution mode, or null both when the mode is absent and when
// it has no operands. Callers supply their own default for null, so the two cases look the same to
// them.
const uint32_t *modeOperand(const SpvModule &M, int32_t Mode) {
  const SpvOperandList *Operands = M.findExecutionMode(Mode);
  return Operands && !Operands->empty() ? (*Operands)[0].getLiteralAddress() : nullptr;
}
bool hasMode(const SpvModule &M, int32_t Mode) { return M.findExecutionMode(Mode) != nullptr; }

// The first of Modes present, as its position in Values; Default without.
uint32_t firstMode(const SpvModule &M, std::initializer_list<std::pair<int32_t, uint32_t>> Modes,
                   uint32_t Default) {
  // The order of the list decides when a module declares several of the modes: the earliest listed
  // wins, whatever their order in the module.
  for (const auto &Mode : Modes)
    if (hasMode(M, Mode.first))
      return Mode.second;
  return Default;
}

// Gives the banks their starting state. Each ranges pointer set here points into P itself, so the
// record must stay at its address afterwards. Flags must hold two bytes that live as long as the
// record: banks 0-15 and 27 share the first, banks 18, 21 and 31 upward the second. Bank 18 gets
// no ranges here because copyInputRanges supplies them, and it may replace that bank's flags as
// well, so it has to run later.
void setUpBanks(SpvCompileContext &Context, BilProgram &P, uint8_t *Flags) {
  P.bankFlagSource = 1;
  const BILCompileRequest *Request = Context.getRequest();
  const BilDescriptorLayout *Layout = Request ? Request->descriptorLayout : nullptr;
  // The layout keeps one column per stage; the modulo keeps the stage index inside the column
  // array.
  const BilDescriptorColumn *Column =
      Layout ? &Layout->columns[Context.getStageIndex() % BIL_DESCRIPTOR_COLUMNS] : nullptr;
  for (uint32_t I = 0; I < 16; ++I) {
    BilRegisterBank &Bank = P.banks[I];
    Bank.base = 0;
    if (Column && I < Column->dynamicCount && Column->dynamicList && Column->records)
      Bank.base = Column->records[Column->dynamicList[I]].bankBase;
    Bank.size = -1;
    Bank.flags = &Flags[0];
    Bank.ranges = &P.bankRanges[I];
  }
  P.banks[27].size = -1;
  P.banks[27].flags = &Flags[0];
  P.banks[27].ranges = &P.bankRanges[27];
  P.banks[28].base = 1;
  P.banks[28].size = -1;
  P.banks[28].ranges = &P.bankRanges[28];
  // A size of -1 is provisional for bank 21, as it is for 27 and 28: fillProgramRecord overwrites
  // those three with the end of their used range once it is known.
  for (uint32_t I : {18u, 21u}) {
    P.banks[I].size = -1;
    P.banks[I].flags = &Flags[1];
  }
  P.banks[21].ranges = &P.bankRanges[21];
  for (uint32_t I = 31; I < BIL_REGISTER_BANKS; ++I) {
    P.banks[I].size = -1;
    P.banks[I].flags = &Flags[1];
    P.banks[I].ranges = &P.bankRanges[I];
  }
  P.flagsA |= 0x8;
}

// The kernel's constant block moves into the record. A fragment program
// reads fixed values from its first 12 words: the block grows to hold them
// (from the process heap, which BILDestroy frees) and they are marked used
// beside the words the program itself reads.
bool moveConstants(SpvCompileContext &Context, BilProgram &P, ComputeKernel &K, bool Fragment) {
  // Ownership passes to the locals and the kernel's pointers are cleared before anything can fail.
  // From here on each error path has to free both blocks itself, and the kernel no longer refers
  // to them.
  uint32_t Count = K.constDwordCount;
  uint32_t *Words = K.constData;
  uint32_t *Mask = K.constMask;
  K.constData = nullptr;
  K.constMask = nullptr;
  K.constDwordCount = 0;
  // Growing is needed only below 12 words. A kernel with 5 constants ends up with 12 words, zeroed
  // by calloc beyond the copied ones, and since both counts are under 32 a single mask word is
  // enough for the old and the new block.
  if (Fragment && Count < FragmentConstantWords) {
    auto *NewWords = static_cast<uint32_t *>(std::calloc(FragmentConstantWords, 4));
    auto *NewMask = static_cast<uint32_t *>(std::calloc(1, 4));
    if (!NewWords || !NewMask) {
      std::free(NewWords);
      std::free(NewMask);
      std::free(Words);
      std::free(Mask);
      return Context.fail("Out of memory for the program's constants.");
    }
    if (Words)
      std::memcpy(NewWords, Words, Count * 4u);
    if (Mask)
      NewMask[0] = Mask[0];
    std::free(Words);
    std::free(Mask);
    Words = NewWords;
    Mask = NewMask;
    Count = FragmentConstantWords;
  }
  if (Fragment) {
    if (!Mask) {
      // The mask holds one bit per constant word, rounded up to whole 32-bit words: 40 constants
      // need (40 + 31) / 32 = 2. A block that arrived without a mask starts with no word marked.
      Mask = static_cast<uint32_t *>(std::calloc((Count + 31) / 32, 4));
      if (!Mask) {
        std::free(Words);
        return Context.fail("Out of memory for the program's constants.");
      }
    }
    // The fixed values replace whatever the kernel held in words 0 to 11, while words from 12 on
    // keep their contents. 0xFFF sets exactly the twelve matching mask bits and leaves the others
    // as they were.
    std::memcpy(Words, FragmentConstants, sizeof(FragmentConstants));
    Mask[0] |= 0xFFF;
  }
  P.constantWordCount = Count;
  P.constantWordCountCopy = Count;
  P.array3872 = Mask;
  P.array3880 = Words;
  return true;
}

// Copies the kernel's range group 18 into memory from the context's allocator, so bank 18 does not
// point into the kernel. The copy is bytewise, so the kernel's range type and BilRegisterRange
// must keep the same layout.
bool copyInputRanges(SpvCompileContext &Context, BilProgram &P, const ComputeKernel &K) {
  const InputRangeGroup &Group = K.inputRangeGroups[18];
  BilRegisterBank &Bank = P.banks[18];
  Bank.rangeCount = Group.rangeCount;
  // A group with no ranges, or a count without an array, becomes a count of 0 with a null pointer,
  // so the two fields never disagree.
  if (!Group.rangeCount || !Group.ranges) {
    Bank.rangeCount = 0;
    Bank.ranges = nullptr;
    return true;
  }
  auto *Ranges = static_cast<BilRegisterRange *>(
      Context.allocate(size_t(Group.rangeCount) * sizeof(BilRegisterRange)));
  if (!Ranges)
    return Context.fail("The driver gave no memory for the program's input ranges.");
  std::memcpy(Ranges, Group.ranges, size_t(Group.rangeCount) * sizeof(BilRegisterRange));
  Bank.ranges = Ranges;
  // The flags array has one byte per range. A single range can keep using the shared byte from
  // setUpBanks; several need an array of their own, or reading the second flag would run past that
  // byte.
  if (Group.rangeCount > 1) {
    auto *Flags = static_cast<uint8_t *>(Context.allocate(Group.rangeCount));
    if (!Flags)
      return Context.fail("The driver gave no memory for the program's input ranges.");
    std::memset(Flags, 1, Group.rangeCount);
    Bank.flags = Flags;
  }
  return true;
}

// Absent is signed so callers can pass -1; those that cast the result to uint32_t then see
// 0xFFFFFFFF for a missing set or binding, the value widenSetBank rejects as having no bank.
int32_t decorationOr(const SpvVariable &V, int32_t Decoration, int32_t Absent) {
  const uint32_t *Value = V.findDecorationLiteral(Decoration);
  return Value ? static_cast<int32_t>(*Value) : Absent;
}

// Records the registers of the barrier counter (system value 8) and of five work-item slots
// (system values 9 to 13). Values that are not in use are left untouched, so their present field
// keeps what the record came with.
void fillWorkItemSlots(BilProgram &P, const ComputeKernel &K) {
  if (K.hasBarrierCounter) {
    P.systemValues[8].present = 1;
    P.systemValues[8].reg = static_cast<uint32_t>(K.barrierCounterSlot);
  }
  // Entry 2 of the kernel's slots is skipped, so the index into the kernel and the one into the
  // record drift apart: entry 1 goes to system value 10, but entry 3 goes to 11.
  const unsigned Entries[] = {0, 1, 3, 4, 5};
  for (unsigned I = 0; I < 5; ++I) {
    int16_t Slot = K.workItemSlots[Entries[I]];
    // 0xFFFF marks an unused slot. Both the test and the store go through uint16_t, because a
    // signed slot with its top bit set would otherwise be sign-extended to 32 bits.
    if (static_cast<uint16_t>(Slot) == 0xFFFF)
      continue;
    P.systemValues[9 + I].present = 1;
    P.systemValues[9 + I].reg = static_cast<uint16_t>(Slot);
  }
}

// Fills the geometry words from the execution modes and finds the vertex streams in use. A missing
// invocation count means 1, but a missing output vertex count or primitive mode is an error.
// fillProgramRecord calls it after collectInterfaceInfo, because the stream masks are completed at
// the end.
bool fillGeometry(SpvCompileContext &Context, const SpvModule &M, BilProgram &P) {
  const uint32_t *Invocations = modeOperand(M, ModeInvocations);
  P.geometryInvocations = Invocations ? *Invocations : 1;
  const uint32_t *OutputVertices = modeOperand(M, ModeOutputVertices);
  P.geometryOutputPrimitive = firstMode(
      M, {{ModeOutputPoints, 1}, {ModeOutputLineStrip, 2}, {ModeOutputTriangleStrip, 3}}, 0);
  // Each value equals the number of vertices in the input primitive, for example 4 for lines with
  // adjacency; 0 is left free to mean that no mode was declared.
  P.geometryInputPrimitive = firstMode(M,
                                       {{ModeInputPoints, 1},
                                        {ModeInputLines, 2},
                                        {ModeInputLinesAdjacency, 4},
                                        {ModeTriangles, 3},
                                        {ModeInputTrianglesAdjacency, 6}},
                                       0);
  if (!OutputVertices || !P.geometryOutputPrimitive || !P.geometryInputPrimitive)
    return Context.fail("The geometry shader lacks its output vertex count or a primitive mode.");
  P.geometryOutputVertices = *OutputVertices;
  P.geometryOutputVertexWords = M.perVertexOutputStride() / 4;
  // The vertex streams the shader names by a constant.
  for (const SpvInstruction *Inst :
       M.instructionsWithOpcodes({uint32_t(OpEmitStreamVertex), uint32_t(OpEndStreamPrimitive)})) {
    if (Inst->getOperandCount() < 1)
      continue;
    SpvObject *Stream = Inst->getOperand(0).getObject();
    const auto *Constant =
        spvDynCast<SpvConstantInt>(Stream ? Stream->getConstantThroughCopies() : nullptr);
    // The bound of 3 keeps the index inside the four streams before streamUsed is written. Streams
    // that do not resolve to an integer constant are passed over and mark nothing.
    if (!Constant || Constant->getBits() > 3)
      continue;
    P.streamUsed[Constant->getBits()] = 1;
    P.noStreamInstructions = 0;
  }
  for (unsigned Stream = 1; Stream < 4; ++Stream) {
    // Stream 0 has no entry here, so stream N uses mask N - 1. A stream that is emitted to but has
    // no output recorded gets bit 0 set, so a used stream never has an all-zero mask.
    uint32_t(&Mask)[8] = P.streamOutputMasks[Stream - 1];
    if (P.streamUsed[Stream] &&
        std::all_of(std::begin(Mask), std::end(Mask), [](uint32_t Word) { return Word == 0; }))
      Mask[0] |= 1;
  }
  return true;
}

// Rounds up to whole words without adding to Bytes first, so sizes near the 32-bit limit do not
// wrap: 18 bytes give 4 + 1 = 5 words.
uint32_t wordsOf(uint32_t Bytes) { return Bytes / 4 + (Bytes % 4 != 0); }

// The 44-byte record of a tessellation stage: its control-point record and
// patch sizes, in words.
bool fillTessellationRecord(SpvCompileContext &Context, BilProgram &P, const SpvModule &M,
                            const BILCompileRequest *Request) {
  auto *Record = static_cast<uint32_t *>(Context.allocate(11 * sizeof(uint32_t)));
  if (!Record)
    return Context.fail("The driver gave no memory for the tessellation record.");
  // Word 0 comes from the request only when the request says it set one; otherwise it is 2. The
  // check on the flag lets a caller ask for 0 explicitly.
  Record[0] = Request && Request->tessellationWordSet ? Request->tessellationWord : 2;
  for (uint32_t Word = 1; Word <= 6; ++Word)
    Record[Word] = Word - 1;
  Record[7] = 32;
  if (M.getExecutionModel() == ModelTessControl) {
    Record[8] = wordsOf(M.perVertexOutputStride());
    Record[9] = wordsOf(M.perVertexInputStride());
  } else {
    // The evaluation stage reads the control points the control stage
    // wrote: their record is its per-vertex input.
    Record[8] = UINT32_MAX;
    Record[9] = wordsOf(M.perVertexInputStride());
  }
  Record[10] = wordsOf(M.patchConstantSize());
  P.tessellationRecord = Record;
  return true;
}

// Writes the tessellation words for every stage. The defaults 3, 2 and 3 lie outside the values
// that declared modes produce, so they mean "not declared", and stages other than tessellation
// return with them in place. Point mode is also reported back through the request, if there is
// one.
void fillTessellation(BilProgram &P, const SpvModule &M, BILCompileRequest *Request) {
  P.tessellationOutputVertices = 0;
  P.tessellationPointMode = 0;
  P.tessellationPrimitive = 3;
  P.tessellationVertexOrder = 2;
  P.tessellationSpacing = 3;
  uint32_t Model = M.getExecutionModel();
  if (Model != ModelTessControl && Model != ModelTessEval)
    return;
  if (const uint32_t *Vertices = modeOperand(M, ModeOutputVertices))
    P.tessellationOutputVertices = *Vertices;
  P.tessellationSpacing = firstMode(
      M, {{ModeSpacingEqual, 0}, {ModeSpacingFractionalEven, 1}, {ModeSpacingFractionalOdd, 2}}, 3);
  P.tessellationVertexOrder = firstMode(M, {{ModeVertexOrderCw, 0}, {ModeVertexOrderCcw, 1}}, 2);
  if (hasMode(M, ModePointMode)) {
    P.tessellationPointMode = 1;
    if (Request)
      Request->pointMode = 1;
  }
  P.tessellationPrimitive =
      firstMode(M, {{ModeTriangles, 1}, {ModeQuads, 0}, {ModeIsolines, 2}}, 3);
  if (Model == ModelTessControl)
    P.tessControlOutputVertexWords = M.perVertexOutputStride() / 4;
}

// A copy of Text from the driver's allocator, NUL-terminated.
char *copyString(SpvCompileContext &Context, const std::string &Text) {
  auto *Copy = static_cast<char *>(Context.allocate(Text.size() + 1));
  if (Copy) {
    std::memcpy(Copy, Text.data(), Text.size());
    Copy[Text.size()] = 0;
  }
  return Copy;
}

// True when an image write targets an image whose Dim is 1 or 3, SPIR-V's numbers for 2D and cube.
// The image is operand 0 of the write; writes whose operand has no image type are ignored.
bool writes2DOrCubeImage(const SpvModule &M) {
  for (const SpvInstruction *Write : M.instructionsWithOpcode(OpImageWrite)) {
    const SpvObject *Image = Write->getOperandCount() ? Write->getOperand(0).getObject() : nullptr;
    const auto *Type = Image ? spvDynCast<SpvTypeImage>(Image->getType()) : nullptr;
    if (Type && (Type->getProperties().Dim == 1 || Type->getProperties().Dim == 3))
      return true;
  }
  return false;
}

bool hasBuiltInVariable(const SpvModule &M, uint32_t BuiltIn) {
  return M.findBuiltInObject(BuiltIn) != nullptr;
}

// Banks 31-39 are descriptor sets 0-8. A set from a decoration or a remap
// beyond them, or none at all (0xFFFFFFFF), has no bank: writing set + 31
// would land on another bank or past the record.
bool widenSetBank(SpvCompileContext &Context, uint32_t Set, uint32_t Highest) {
  // The comparison is unsigned, so the 0xFFFFFFFF of a missing decoration fails it as well. Set 8
  // is the last accepted and maps to bank 39; the message prints the set as signed, so a missing
  // one reads as -1.
  if (Set > BIL_REGISTER_BANKS - 32)
    return Context.fail("Descriptor set " + Twine(static_cast<int32_t>(Set)) +
                        " has no register bank in the program.");
  return Context.widenUsedRange(Set + 31, 0, Highest);
}

// Whether the members of Type (a structure, or an array of one) leave more
// than 16 bytes of alignment gaps between them.
bool hasWideAlignmentGaps(const SpvType *Type) {
  // Strips every array level, so an array of arrays of a structure is judged by the structure
  // alone.
  while (Type && Type->getKind() == SpvObjectKind::TypeArray)
    Type = Type->getElementType(0);
  const auto *Struct = spvDynCast<SpvTypeStruct>(Type);
  if (!Struct)
    return false;
  uint32_t PackedEnd = 0, Gaps = 0;
  for (uint32_t I = 0; I < Struct->getMemberCount(); ++I) {
    const SpvType *Member = Struct->getElementType(I);
    if (!Member)
      return false;
    uint32_t Alignment = std::max(Member->getAlignment(), 1u);
    uint32_t PackedOffset = (PackedEnd + Alignment - 1) / Alignment * Alignment;
    // Compares the declared offset with the one tight packing would give. PackedEnd follows the
    // packed layout, not the declared one, so a gap counts again for each later member: three
    // 4-byte members of alignment 4 at offsets 0, 16 and 32 add 0, 12 and 24, giving 36 and a true
    // result, while the first two alone give 12. The arithmetic is unsigned, so a member declared
    // before its packed position also yields a large value and returns true.
    Gaps += Struct->getMemberOffset(I) - PackedOffset;
    if (Gaps > 16)
      return true;
    PackedEnd = PackedOffset + Member->getSizeInBytes();
  }
  return false;
}

// Uniform blocks take register banks 0-15 by their place among the
// pipeline layout's dynamic descriptors. A later place has no bank of its
// own: the writer's register classes put it on a descriptor-set bank or
// wrap it onto another block's bank, so the layout has to spill such
// blocks to memory. A block of a dynamic binding sits in its set's bank
// instead, which the writer's classes give sets 0-7 only.
constexpr uint32_t UniformBlockBanks = 16;
constexpr uint32_t DynamicBlockSets = 8;

// The array variable that V was split from as one of its elements (named
// V's name without ".element" and the element number), or null.
const SpvVariable *splitArrayOf(const SpvModule &M, const SpvVariable &V) {
  // A split length of 0 means V is not an element of a split array.
  if (!V.getSplitArrayLength())
    return nullptr;
  const std::string Suffix = ".element" + std::to_string(V.getSplitElementIndex());
  const std::string &Name = V.getName();
  // The size test also rejects a name that consists of the suffix alone, which would leave no
  // array name to look for.
  if (Name.size() <= Suffix.size() ||
      Name.compare(Name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
    return nullptr;
  // For V named "lights.element2" the array's name is the first six characters. Only a superseded
  // variable qualifies, and requiring equal length as well as an equal prefix keeps "light" from
  // matching.
  for (const SpvVariable *Candidate : M.getGlobalVariables())
    if (Candidate->superseded() && Candidate->getName().size() == Name.size() - Suffix.size() &&
        Name.compare(0, Candidate->getName().size(), Candidate->getName()) == 0)
      return Candidate;
  return nullptr;
}

// False, reported with the block's name, when the uniform block V (or the
// array it was split from) has places beyond the uniform-block banks.
bool checkUniformBlockBanks(SpvCompileContext &Context, const SpvVariable &V) {
  // Only true uniform blocks compete for banks 0-15; other storage classes and storage buffers
  // pass unchecked.
  if (V.getStorageClass() != StorageClassUniform || V.isStorageBuffer())
    return true;
  uint32_t Set = static_cast<uint32_t>(decorationOr(V, SpvDecoration::DescriptorSet, -1));
  uint32_t Binding = static_cast<uint32_t>(decorationOr(V, SpvDecoration::Binding, -1));
  if (Context.isDynamicBinding(Set, Binding)) {
    if (Set < DynamicBlockSets)
      return true;
    return Context.fail("Uniform block \"" + V.getName() +
                        "\" of a dynamic binding is in descriptor set " + Twine(Set) +
                        ", but only sets 0 to " + Twine(DynamicBlockSets - 1) +
                        " have register banks for dynamic uniform blocks.");
  }
  // The whole array is checked for each of its elements, counting from the first dynamic
  // descriptor of the binding. A block that was not split counts as length 1.
  uint32_t First = Context.getDescriptorIndex(Set, Binding);
  uint32_t Length = std::max(V.getSplitArrayLength(), 1u);
  // The sum is formed in 64 bits so that a large index cannot wrap into the accepted range. An
  // array of 3 starting at descriptor 13 fills 13 to 15 and passes; starting at 14 it would need
  // 16 and is reported as "14 to 16".
  if (uint64_t(First) + Length <= UniformBlockBanks)
    return true;
  const std::string Limit = " of the pipeline layout, but only the first " +
                            std::to_string(UniformBlockBanks) +
                            " have register banks for uniform blocks.";
  if (!V.getSplitArrayLength())
    return Context.fail("Uniform block \"" + V.getName() + "\" is dynamic descriptor " +
                        Twine(First) + Limit);
  // The message names the array as written in the source where it can be found, since V's own name
  // carries the element suffix. A runtime-sized array has no length in its type, so the wording
  // says where the count came from.
  const SpvVariable *Array = splitArrayOf(*Context.getModule(), V);
  const auto *ArrayType = Array ? spvDynCast<SpvTypeArray>(Array->getDataType()) : nullptr;
  bool RuntimeSized = ArrayType && !ArrayType->getLength();
  const std::string Name = Array ? Array->getName() : V.getName();
  return Context.fail("Uniform block array \"" + Name + "\" of " + Twine(Length) +
                      (RuntimeSized ? " elements (the descriptor count of its runtime-sized "
                                      "binding) takes dynamic descriptors "
                                    : " elements takes dynamic descriptors ") +
                      Twine(First) + " to " + Twine(uint64_t(First) + Length - 1) + Limit);
}

// The register ranges of buffer blocks (descriptors of class 4).
bool widenBufferBanks(SpvCompileContext &Context, BilProgram &P) {
  SpvModule &M = *Context.getModule();
  uint32_t Model = M.getExecutionModel();
  // These stages never get the base of 1 that wide alignment gaps otherwise give a block's bank. A
  // vertex stage counts among them only when tessellation control or geometry comes next in the
  // pipeline.
  bool KeepsLayout =
      Model == ModelTessControl || Model == ModelTessEval || Model == ModelGeometry ||
      (Model == ModelVertex && (M.nextPipelineStage(ModelVertex) == ModelTessControl ||
                                M.nextPipelineStage(ModelVertex) == ModelGeometry));
  for (const SpvBindingInfo &D : Context.getDescriptors()) {
    if (!D.isBuffer() || !D.Variable)
      continue;
    const SpvVariable &V = *D.Variable;
    const auto &R = *static_cast<const ResourceInfo *>(D.Pointer);
    if (R.bank2 == 18)
      continue;
    // Registers of kind 12 are given by regNumber, those of other kinds by startSlot;
    // collectInterfaceInfo makes the same choice.
    uint32_t First = R.regKind == 12 ? R.regNumber : R.startSlot;
    uint32_t Extent = std::max(R.arrayLength, 1u) * R.componentsPerElement;
    if (Context.recordSystemValueInput(V, R.regKind, First, Extent, R.bank))
      continue;
    uint32_t Split = V.getSplitElementIndex();
    if (!checkUniformBlockBanks(Context, V))
      return false;
    // Push constants and shader records are not reached through a descriptor set, so looking up a
    // set and binding for them would fail the compile.
    if (V.getStorageClass() != StorageClassPushConstant &&
        V.getStorageClass() != StorageClassShaderRecord) {
      uint32_t Set = static_cast<uint32_t>(decorationOr(V, SpvDecoration::DescriptorSet, -1));
      uint32_t Binding = static_cast<uint32_t>(decorationOr(V, SpvDecoration::Binding, -1));
      // The remapped pair comes packed in one 64-bit value, the set in the low half and the
      // binding in the high half.
      uint64_t Remapped = Context.remapBinding(Set, Binding);
      uint32_t NewSet = static_cast<uint32_t>(Remapped);
      const BilBindingEntry *Entry =
          Context.findDescriptor(NewSet, static_cast<uint32_t>(Remapped >> 32));
      if (!Entry)
        return false;
      uint32_t Slot = Entry->columns[Context.getStageIndex() % BIL_DESCRIPTOR_COLUMNS].slot;
      if (!widenSetBank(Context, NewSet, Split + 2 + Slot))
        return false;
    }
    // Subtracting the element index gives the bank of the array's first element, so each element
    // computes the same span: element 2 on bank 7 of an array of 4 gives start 5 and banks 5 to 8.
    uint32_t Start = R.bank2 - Split, Count = 1;
    if (uint32_t Length = V.getSplitArrayLength()) {
      Count = Length;
      BilRangeList &Ranges = P.bufferRanges;
      bool Overlaps = false;
      // Both ranges are half-open, so neighbours that only touch do not overlap. The first element
      // seen appends the array's range, and its siblings then find it there and add nothing, which
      // keeps the list free of duplicates.
      for (uint32_t I = 0; I < Ranges.count; ++I)
        Overlaps |= Start < Ranges.ranges[I].end && Ranges.ranges[I].first < Start + Length;
      if (!Overlaps && !Context.appendRange(Ranges, Start, Start + Length))
        return false;
    }
    bool Gaps = !KeepsLayout && hasWideAlignmentGaps(V.getDataType());
    // Every bank of a split array is widened, not just this element's, so elements without a
    // resource of their own in the kernel are covered too.
    for (uint32_t B = Start; B < Start + Count; ++B) {
      if (!Context.widenUsedRange(B, First, First + Extent))
        return false;
      if (Gaps)
        P.banks[B].base = 1;
    }
  }
  return true;
}

// The register ranges of descriptor arrays: an array of storage buffers
// (moved to memory, so reached through its descriptors) or of acceleration
// structures widens its set's bank over all its descriptors, four slots to
// a buffer's, one to an acceleration structure's.
bool widenDescriptorArrayBanks(SpvCompileContext &Context) {
  for (const SpvVariable *V : Context.getModule()->getGlobalVariables()) {
    const auto *Array = spvDynCast<SpvTypeArray>(V->getDataType());
    // Only arrays that were superseded by other variables and are present in the layout are
    // handled here.
    if (!Array || !V->superseded() || V->isAbsentFromLayout())
      continue;
    int32_t Count = 0;
    const SpvType *Element = Array->stripArrays(Count);
    bool Acceleration = Element && Element->getKind() == SpvObjectKind::TypeAccelerationStructure;
    if (!Acceleration && !V->isStorageBuffer())
      continue;
    // The original set and binding are kept beside the remapped pair: the slot is looked up with
    // the remapped one, the count of a runtime array with the original.
    uint32_t Set = static_cast<uint32_t>(decorationOr(*V, SpvDecoration::DescriptorSet, -1));
    uint32_t Binding = static_cast<uint32_t>(decorationOr(*V, SpvDecoration::Binding, -1));
    uint64_t Remapped = Context.remapBinding(Set, Binding);
    uint32_t NewSet = static_cast<uint32_t>(Remapped);
    uint32_t NewBinding = static_cast<uint32_t>(Remapped >> 32);
    uint32_t Slot = Acceleration ? Context.getDescriptorSlot(NewSet, NewBinding)
                                 : Context.getDescriptorOffset(NewSet, NewBinding);
    // A runtime array has as many elements as its own binding's descriptors.
    uint32_t Length =
        Array->getLength() ? Array->getElementCount() : Context.getBindingCount(Set, Binding);
    // Computed in 64 bits and clamped below, so a huge array widens the bank to the maximum
    // instead of wrapping to a small end. Three storage buffers at offset 8 end at 8 + 4 * 3 = 20;
    // five acceleration structures at slot 2 end at 2 + 5 = 7.
    uint64_t End = Slot + (Acceleration ? 1u : 4u) * uint64_t(Length);
    if (!widenSetBank(Context, NewSet, static_cast<uint32_t>(std::min<uint64_t>(End, UINT32_MAX))))
      return false;
  }
  return true;
}

// The register ranges of samplers and images (descriptors of class 1-3).
bool widenImageBanks(SpvCompileContext &Context) {
  bool InMemory = Context.useHandlePointerArrays() != 0;
  for (const SpvBindingInfo &D : Context.getDescriptors()) {
    if (!D.isSamplerOrImage())
      continue;
    const auto &R = *static_cast<const ResourceInfo *>(D.Pointer);
    // Array elements add to the range only when handle pointer arrays are in use. With start slot
    // 4, 8 components and 3 elements the end is 8 * 3 + 4 = 28; otherwise it is 8 + 4 = 12.
    uint32_t Elements = InMemory ? std::max(R.arrayLength, 1u) : 1;
    if (!Context.widenUsedRange(R.bank, 0, R.componentsPerElement * Elements + R.startSlot))
      return false;
  }
  return true;
}

} // namespace

// Rebuilds the context's descriptor list from the kernel's resources. Entries refer to the
// kernel's own records, so the kernel has to outlive their use. A resource without a name, or
// whose name is not in the map, is kept with a null variable: the buffer and interface passes skip
// it, while widenImageBanks still counts it because it needs only the record.
void buildResourceDescriptors(SpvCompileContext &Context, const ComputeKernel &Kernel,
                              const std::map<std::string, SpvVariable *> &VariablesByName) {
  std::vector<SpvBindingInfo> &Descriptors = Context.getDescriptors();
  Descriptors.clear();
  if (!Kernel.resources)
    return;
  Descriptors.reserve(Kernel.resourceCount);
  for (uint32_t I = 0; I < Kernel.resourceCount; ++I) {
    ResourceInfo &Record = Kernel.resources[I];
    // Resources carry link names ("_I6colourDv4_f"); the map has source names.
    auto Found = Record.name ? VariablesByName.find(decodeLengthPrefixedName(Record.name).str())
                             : VariablesByName.end();
    Descriptors.emplace_back(&Record, Found == VariablesByName.end() ? nullptr : Found->second);
  }
}

// Walks the input and output descriptors and records each as a system value, a merged interface
// range or a located interface variable, depending on its register kind. It also sets the system
// values that come from the kernel and from module-wide facts. entryCount restarts at 0.
bool collectInterfaceInfo(SpvCompileContext &Context, BilProgram &P, const ComputeKernel &K) {
  P.entryCount = 0;
  for (const SpvBindingInfo &D : Context.getDescriptors()) {
    if (!D.isInputOrOutput() || !D.Variable)
      continue;
    const SpvVariable &V = *D.Variable;
    const auto &R = *static_cast<const ResourceInfo *>(D.Pointer);
    // Marking any part of the tree marks the path to it from the root.
    bool Used = V.getUsageTree() && V.getUsageTree()->Used;
    // An output that is never touched still passes if it belongs to the active interface, so its
    // registers can be merged below; the final filter then drops unused variables from the
    // per-variable records.
    if (!Used && !(V.getStorageClass() == StorageClassOutput && V.isActiveInterface()))
      continue;
    SpvType *Type = V.getDataType();
    if (!Type)
      continue;
    // Rounds the unpadded size up to whole words, so 14 bytes take 4.
    uint32_t Words = (Type->getUnpaddedSize() + 3) / 4;
    uint32_t Register = R.regKind == 12 ? R.regNumber : R.startSlot;
    if (Context.recordSystemValueInput(V, R.regKind, Register, Words, R.bank))
      continue;
    if (R.regKind == 6) {
      if (!Context.mergeInterfaceRange(V.getStorageClass(), Register, Words))
        return false;
      continue;
    }
    if ((R.regKind != 12 && R.regKind != 1 && R.regKind != 11) || !Used)
      continue;
    SpvInterfacePart Part;
    Part.StorageClass = V.getStorageClass();
    Part.RegisterClass = R.regKind;
    Part.Register = Register;
    Part.Location = decorationOr(V, SpvDecoration::Location, -1);
    Part.Component = static_cast<uint32_t>(decorationOr(V, SpvDecoration::Component, 0));
    Part.IsPatch = V.isPatch();
    Part.XfbBuffer = decorationOr(V, SpvDecoration::XfbBuffer, -1);
    // An XFB offset can be any small number including 0, so absence is marked with 0x80000000
    // rather than 0. For buffer and location -1 does that job, while a missing component really
    // means 0.
    Part.XfbOffset = static_cast<uint32_t>(
        decorationOr(V, DecorationXfbOffset, static_cast<int32_t>(0x80000000u)));
    Part.VariableDecorations = &V.getDecorations();
    Part.MemberDecorations = &NoDecorations;
    Part.Source = V.flattenedFrom() ? V.flattenedFrom() : &V;
    Part.Invariant = V.getDecorations().count(SpvDecoration::Invariant) != 0;
    if (!Context.recordInterfaceVariable(Part, *Type, V.getUsageTree(), true))
      return false;
  }
  fillWorkItemSlots(P, K);
  SpvModule &M = *Context.getModule();
  const SpvObject *FragDepth = M.findBuiltInObject(BuiltInFragDepth);
  // Under early fragment tests a depth written by the shader has no effect, so the output is
  // reported only without that mode and only when some instruction uses it.
  if (FragDepth && FragDepth->hasInstructionUse() && !hasMode(M, ModeEarlyFragmentTests)) {
    P.systemValues[16].present = 1;
    P.systemValues[16].reg = 64;
  }
  if (M.hasReadOfBuiltIn5586()) {
    P.systemValues[17].present = 1;
    P.systemValues[17].reg = 68;
  }
  return true;
}

// Fills the record in a fixed order and takes the constants out of K. Many fields are only OR-ed
// into or set on one branch, so P must arrive initialised. The request may be null; when present
// it is also written to, as feedback for the caller.
bool fillProgramRecord(SpvCompileContext &Context, BilProgram &P, ComputeKernel &K) {
  SpvModule &M = *Context.getModule();
  BILCompileRequest *Request = Context.getRequest();
  uint32_t Model = M.getExecutionModel();

  // 1-3. Banks, constants, the kernel's input ranges.
  auto *Flags = static_cast<uint8_t *>(Context.allocate(2));
  if (!Flags)
    return Context.fail("The driver gave no memory for the program's bank flags.");
  // Both shared flag bytes must be 1 before the banks point at them; the record keeps these
  // pointers, so the bytes are never freed here.
  Flags[0] = Flags[1] = 1;
  setUpBanks(Context, P, Flags);
  if (!moveConstants(Context, P, K, Model == ModelFragment) || !copyInputRanges(Context, P, K))
    return false;
  // These passes widen the used ranges that the bank sizes are read from further down, so they
  // have to come first. The first one to fail ends the compile.
  if (!widenBufferBanks(Context, P) || !widenDescriptorArrayBanks(Context) ||
      !collectInterfaceInfo(Context, P, K) || !widenImageBanks(Context))
    return false;

  // 8-11. Work group, geometry and tessellation words, bank sizes.
  SpvWorkgroupSize Size = M.getWorkgroupSize();
  P.workgroupSize[0] = Size.X;
  P.workgroupSize[1] = Size.Y;
  P.workgroupSize[2] = Size.Z;
  if (Model == ModelGeometry && !fillGeometry(Context, M, P))
    return false;
  fillTessellation(P, M, Request);
  // Replaces the provisional -1 with the end of the used range. Widening one of these banks after
  // this point would leave its size too small.
  for (uint32_t Bank : {21u, 27u, 28u})
    P.banks[Bank].size = static_cast<int32_t>(P.bankRanges[Bank].end);

  // 12. The source file's name.
  const auto *File = spvDynCast<SpvString>(M.SourceFile);
  // A module without a source file gets an empty string, so a null programName can only mean that
  // the allocation failed.
  P.programName = copyString(Context, File ? File->getText() : std::string());
  if (!P.programName)
    return Context.fail("The driver gave no memory for the program's name.");

  // 13-15. Stage code, source language and stage flags.
  const StageCode *Code = find_if(StageCodes, [&](const StageCode &C) { return C.Model == Model; });
  if (Code == std::end(StageCodes))
    return Context.fail("Execution model " + Twine(Model) + " has no program kind.");
  P.programKind = Code->Kind;
  P.fixed528 = Model <= ModelFragment ? 704 : 2048;
  P.fixed576 = 254;
  P.fixed512 = 1;
  P.fixed516 = 1;
  P.flagsA |= 0x2000;
  if (M.SourceLanguage == 1 || M.SourceLanguage == 2)
    P.flagsA |= 0x4;
  if (M.SourceLanguage == 3 || M.SourceLanguage == 4)
    P.flagsA |= 0x200000;
  if (Model != ModelKernel)
    P.flagsA |= 0x4;
  // Without a request the mask is 0, so vertex and evaluation stages are treated as having no
  // later geometry-processing stage.
  uint32_t StageMask = Request ? Request->stageMask : 0;
  switch (Model) {
  case ModelVertex:
    // The flags 0x200 and 0x100000 exclude each other: the first marks a stage whose output goes
    // to a further stage named in the mask, the second one where none of those follows. The
    // evaluation case makes the same split on the geometry bit alone.
    if (StageMask & 0xE) {
      P.flagsA |= 0x200;
      P.flagsB |= 0x2;
    } else {
      P.flagsA |= 0x100000;
    }
    P.flagsB |= 0x80000;
    break;
  case ModelFragment:
    if (M.instructionsWithOpcode(OpDemoteToHelperInvocation).empty())
      P.flagsA |= 0x40;
    break;
  case ModelGeometry:
    P.geometryInputVertices = M.getGeometryInputVertexCount();
    P.flagsA |= 0x100000;
    break;
  case ModelTessControl:
    if (!fillTessellationRecord(Context, P, M, Request))
      return false;
    break;
  case ModelTessEval:
    if (!fillTessellationRecord(Context, P, M, Request))
      return false;
    if (StageMask & 0x8) {
      P.flagsA |= 0x200;
      P.flagsB |= 0x2;
      P.followedByGeometry = -1;
    } else {
      P.flagsA |= 0x100000;
    }
    break;
  default:
    break;
  }

  // 16-19. Module facts and the request feedback.
  P.inputAttachmentMask = M.InputAttachmentMask;
  bool Atomics = M.hasInstructionsWithOpcodes(AtomicOpcodes);
  P.usesAtomics = Atomics;
  // Side effects include atomics by definition, so this is never false while usesAtomics is true;
  // image writes and stores to shared memory are the other sources.
  P.hasSideEffects =
      Atomics || !M.instructionsWithOpcode(OpImageWrite).empty() || M.storesToSharedMemory();
  P.usesSubgroups = M.usesSubgroupOperations();
  P.readsBuiltIn5585 = M.hasReadOfBuiltIn5585();
  P.writes2DOrCubeImage = writes2DOrCubeImage(M);
  P.sampleRateShading = M.requiresSampleRateShading();
  bool SampleStage = Model <= ModelFragment || Model == ModelTask || Model == ModelMesh;
  P.readsSampleIdentity = SampleStage && (hasBuiltInVariable(M, 19) || hasBuiltInVariable(M, 18) ||
                                          M.hasReadOfBuiltIn5585() || M.hasReadOfBuiltIn5586());
  if (hasMode(M, ModeEarlyFragmentTests)) {
    P.earlyFragmentTests = 1;
    P.flagsB |= 0x8000000;
  }
  if (Request && M.usesViewIndex())
    Request->viewIndex = 1;
  // Any one of the three built-ins, or the context's own need found during the compile, is enough
  // to ask the caller for the varying.
  if (Request && (hasBuiltInVariable(M, 5593) || hasBuiltInVariable(M, 5594) ||
                  hasBuiltInVariable(M, 5595) || Context.needsPrimitiveIdVarying()))
    Request->primitiveIdVarying = 1;
  P.canDiscard = M.hasInstructionsWithOpcodes(
      {uint32_t(OpKill), uint32_t(OpTerminateInvocation), uint32_t(OpDemoteToHelperInvocation)});

  // 20-22. Fixed words, float controls, compute work groups, source text.
  P.fixed1276 = -1;
  P.fixed1280 = 8;
  P.fixed1272 = -1;
  P.flagsA |= 0x1000 | 0x40000000;
  if (Request && Request->boundedStorageBufferPointers)
    P.flagsA |= 0x400;
  // One flag stands for all five float-control modes, so it shows only that some mode was
  // declared, not which.
  for (int32_t Mode : std::initializer_list<int32_t>{ModeDenormPreserve, ModeDenormFlushToZero,
                                                     ModeSignedZeroInfNanPreserve,
                                                     ModeRoundingModeRTE, ModeRoundingModeRTZ})
    if (hasMode(M, Mode))
      P.flagsB |= 0x80;
  P.flagsB |= 0x10;
  // Depends on programKind and usesSubgroups having been set above. The first factor is widened so
  // the product is not cut to 32 bits. A group of 8 x 8 x 1 is exactly 64 and does not set the
  // flag by size; 8 x 8 x 2 does.
  if (P.programKind == 3 && (uint64_t(Size.X) * Size.Y * Size.Z > 64 || P.usesSubgroups))
    P.flagsA |= 0x10000;
  // The flag is set as soon as the module has source pieces, even if all are empty; sourceText is
  // written only when the joined text is not. The pieces are joined in order with nothing between
  // them.
  if (!M.SourceTexts.empty()) {
    P.flagsB |= 0x10000;
    std::string Text;
    for (const std::string &Piece : M.SourceTexts)
      Text += Piece;
    if (!Text.empty()) {
      P.sourceText = copyString(Context, Text);
      if (!P.sourceText)
        return Context.fail("The driver gave no memory for the program's source text.");
    }
  }
  return true;
}

} // namespace pxc
