//===- PolyvexListingTest.cpp - Text form and check of written records ----===//
//
// The listing of hand-built ComputeProgram and ComputeKernel records, and
// the structural check of PolyvexInst arrays, one small fault per row.
//
//===----------------------------------------------------------------------===//
#include "polyvex_listing/PolyvexListing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace pxc::listing;

namespace {

// Everything not named starts at zero, which the listing treats as unset. The index scale is 1, as
// emission writes it, and a scale of 1 is not printed.
PolyvexOperand operand(uint32_t Kind, uint32_t Number, uint32_t Type, uint16_t Swizzle) {
  PolyvexOperand Op{};
  Op.regKind = Kind;
  Op.regNumber = Number;
  Op.dataType = Type;
  Op.swizzle = Swizzle;
  Op.indexScale = 1;
  return Op;
}

// A destination as emission writes it: the low byte of the swizzle holds
// the write mask.
PolyvexOperand destination(uint32_t Kind, uint32_t Number, uint32_t Type, uint16_t Swizzle,
                           uint8_t Mask) {
  // Swizzle 520 is 0x208, so with mask 3 the field becomes 0x203. The listing shows the mask as
  // lanes and the kept high byte after a caret: xy^0x2.
  return operand(Kind, Number, Type, (Swizzle & 0xff00) | Mask);
}

// With no operands and no links set; Insts adds the links once the records have their final place.
PolyvexInst inst(uint32_t Opcode) {
  PolyvexInst I{};
  I.opcode = Opcode;
  return I;
}

// Records in one array, linked as emission links them.
struct Insts {
  // The links point into this vector's storage, so it must not grow after construction, and a
  // copied Insts would still link into the one it was copied from.
  std::vector<PolyvexInst> Records;

  // Needs at least one record and, for a single record, at least one spare for its next to point
  // to.
  explicit Insts(std::vector<PolyvexInst> Written, size_t Spare = 1) : Records(std::move(Written)) {
    size_t Count = Records.size();
    // Resized before any address is taken, since resizing may move the records.
    Records.resize(Count + Spare);
    // Done apart from the loop so that a single record also gets its link to the spare. With two
    // or more the loop writes the same value again.
    Records[0].next = &Records[1];
    // Stops at Count, so the last record's next stays null and the spare is linked from neither
    // side.
    for (size_t I = 1; I < Count; ++I) {
      Records[I].prev = &Records[I - 1];
      Records[I - 1].next = &Records[I];
    }
  }
  PolyvexInst *data() { return Records.data(); }
};

// A function of three records: start, an add, the return.
std::vector<PolyvexInst> smallFunction() {
  // The base that the fault tests alter, so it has to pass checkInsts as it stands.
  PolyvexInst Start = inst(145);
  Start.src[0] = operand(9, 3, 8, 0);
  PolyvexInst Add = inst(0);
  Add.dest = destination(0, 5, 5, 520, 0x3);
  Add.src[0] = operand(0, 4, 5, 520);
  // For kind 15 the number is the constant's bit pattern, here 1.0f, and the listing prints it in
  // hexadecimal.
  Add.src[1] = operand(15, 0x3f800000, 0, 0);
  Add.line = 12;
  Add.flagWord = 0x880;
  Add.precise = 1;
  return {Start, Add, inst(140)};
}

// Covers the plain forms: source swizzles print as four lanes, a destination prints only the lanes
// it writes, and flags and line appear only on the record that sets them.
TEST(PolyvexListing, OneLinePerInstruction) {
  Insts I(smallFunction());
  EXPECT_EQ(listInsts(I.data()), "insts 3\n"
                                 "  0: func 9:3.xxxx(t8)\n"
                                 "  1: add 0:5.xy^0x2(t5), 0:4.xyxy(t5), 15:0x3f800000.xxxx(t0) "
                                 "precise flags 0x880/0x0 line 12\n"
                                 "  2: ret\n");
  EXPECT_TRUE(checkInsts(I.data()).empty());
}

// Sets the optional parts that smallFunction leaves at zero. Bank, operand flags and index go
// inside the brackets after the type, and the record's own extras go at the end of the line.
TEST(PolyvexListing, OperandDetailsShowWhenSet) {
  PolyvexInst Load = inst(217);
  Load.dest = destination(2, 7, 4, 1672, 0xf);
  Load.dest.bank = 18;
  Load.dest.flags = 3;
  Load.src[0] = operand(0, 9, 5, 1755);
  Load.src[0].indexKind = 6;
  Load.src[0].indexRegister = 11;
  Load.src[0].indexScale = 4;
  Load.auxiliaryWord = 0x40;
  // Only the second flag word is set, yet both are printed, as 0x0/0x2, so the two cannot be
  // mistaken for each other.
  Load.flags2 = 2;
  Load.scopeNumber = 5;
  Insts I({Load, inst(140)});
  EXPECT_EQ(listInsts(I.data()), "insts 2\n"
                                 "  0: ld.g 2:7.xyzw^0x6(t4 b18 f0x3), 0:9.wwww(t5 i6:11 x4) "
                                 "flags 0x0/0x2 aux 0x40 scope 5\n"
                                 "  1: ret\n");
}

// The spare can be reached through next here, so it is listed as padding but not counted: the
// heading says 1. A null array is valid too and has no problems to report.
TEST(PolyvexListing, ASingleRecordProgramEndsInPadding) {
  Insts I({inst(140)});
  EXPECT_EQ(listInsts(I.data()), "insts 1\n"
                                 "  0: ret\n"
                                 "  1: padding\n");
  EXPECT_TRUE(checkInsts(I.data()).empty());
  EXPECT_EQ(listInsts(nullptr), "insts none\n");
  EXPECT_TRUE(checkInsts(nullptr).empty());
}

// Operand slots an opcode has but leaves empty print as "-"; an opcode the
// back end does not know keeps its number; a register number of all ones
// (none) prints as -1.
TEST(PolyvexListing, OperandSlotsAndUnknownOpcodes) {
  // The slots are printed from what the opcode takes, not from what is filled, so the unused
  // second destination keeps its place as a dash and the sources stay in their columns.
  PolyvexInst DivRem = inst(207); // two destinations, the second unused
  DivRem.dest = destination(0, 1, 4, 0, 0x1);
  DivRem.src[0] = operand(2, 0, 4, 0);
  DivRem.src[1] = operand(2, 1, 4, 0);
  PolyvexInst Start = inst(145);
  Start.src[0] = operand(9, UINT32_MAX, 0, 0);
  PolyvexInst Unknown = inst(511);
  // A value of 1 prints as the bare word precise; any other value, like this one, is printed with
  // its number.
  Unknown.precise = 2;
  Insts I({Start, DivRem, Unknown, inst(140)});
  EXPECT_EQ(listInsts(I.data()), "insts 4\n"
                                 "  0: func 9:-1.xxxx(t0)\n"
                                 "  1: divrem 0:1.x(t4), -, 2:0.xxxx(t4), 2:1.xxxx(t4)\n"
                                 "  2: op 511 precise 2\n"
                                 "  3: ret\n");
}

// Input ranges print as the spans they cover unless asked for whole; a local
// block sized at run time says so rather than printing its marker.
TEST(PolyvexListing, LongTablesAreSummarisedUnlessVerbose) {
  ComputeKernel K{};
  // Pairs of first and last, out of order and overlapping. Sorted and joined, 0-1, 1-2 and 2-3
  // become 0-3, while 5-6 stays apart because 4 is missing. The verbose form keeps the stored
  // order.
  uint32_t Ranges[] = {2, 3, 0, 1, 1, 2, 5, 6};
  // Counts pairs, so the eight words above make four ranges.
  K.inputRangeGroups[1].rangeCount = 4;
  K.inputRangeGroups[1].ranges = Ranges;
  LocalBlock Local[1] = {};
  // All ones marks a size known only at run time and is printed as the word dynamic.
  Local[0].dwords = UINT32_MAX;
  K.localBlockCount = 1;
  K.localBlocks = Local;
  const std::string Summary = listKernel(K, RecordFlavour::OpenCL);
  const std::string Whole = listKernel(K, RecordFlavour::OpenCL, /*Verbose=*/true);
  EXPECT_NE(Summary.find("  inputRanges bank 1: 4 covering 0-3 5-6\n"), std::string::npos)
      << Summary;
  EXPECT_NE(Whole.find("  inputRanges bank 1: 4 2-3 0-1 1-2 5-6\n"), std::string::npos) << Whole;
  EXPECT_NE(Summary.find("    0 index 0 dwords dynamic offset 0"), std::string::npos) << Summary;
}

// Each row damages a sound function in one place, and the check must report that one problem and
// no others, so a fault may not set off further messages about its neighbours.
TEST(PolyvexListing, StructuralFaults) {
  struct Row {
    const char *Fault;
    // A plain function pointer, which a lambda without captures converts to.
    void (*Break)(Insts &);
    const char *Problem;
  };
  const Row Rows[] = {
      {"next skips a record", [](Insts &I) { I.Records[0].next = &I.Records[2]; },
       "record 0: next is not the following record"},
      {"next leads to a spare record",
       [](Insts &I) {
         // The spare is unlinked as built, so the last record is pointed at it, and it is cleared
         // to make sure that it is all zero.
         I.Records[2].next = &I.Records[3];
         I.Records[3] = PolyvexInst{};
       },
       "record 2: next is a zero record"},
      {"prev points elsewhere", [](Insts &I) { I.Records[2].prev = &I.Records[0]; },
       "record 2: prev is not the record before"},
      {"first record has a prev", [](Insts &I) { I.Records[0].prev = &I.Records[1]; },
       "record 0: prev of the first record is not null"},
      {"unknown opcode", [](Insts &I) { I.Records[1].opcode = 101; },
       "record 1: opcode 101 is unknown to the back end"},
      {"store with a destination", [](Insts &I) { I.Records[1].opcode = 218; },
       "record 1: opcode 218 takes no destination"},
      {"second destination of a one-destination opcode",
       [](Insts &I) { I.Records[1].dest2 = destination(0, 6, 5, 0, 1); },
       "record 1: opcode 0 takes no second destination"},
      {"too many sources", [](Insts &I) { I.Records[1].opcode = 190; },
       "record 1: opcode 190 takes 1 sources, not 2"},
      {"a gap among the sources",
       [](Insts &I) {
         // Moves the second source to the third slot and leaves a hole behind it.
         I.Records[1].src[2] = I.Records[1].src[1];
         I.Records[1].src[1] = PolyvexOperand{};
         // This opcode takes three sources. With the add's own opcode, the filled third slot could
         // be reported as one source too many.
         I.Records[1].opcode = 63;
       },
       "record 1: source slot 1 is empty before others"},
      {"no return at the end", [](Insts &I) { I.Records[2].opcode = 138; },
       "record 2: the last record is not a return"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Fault);
    // Built afresh for each row, so no damage carries over to the next.
    Insts I(smallFunction());
    R.Break(I);
    std::vector<std::string> Problems = checkInsts(I.data());
    // The size is asserted before Problems[0] is read, and the message avoids calling back() on an
    // empty vector, which is undefined.
    ASSERT_EQ(Problems.size(), 1u) << (Problems.empty() ? "" : Problems.back());
    EXPECT_EQ(Problems[0], R.Problem);
  }
}

TEST(PolyvexListing, FunctionsFollowReturns) {
  // Plain unlinked records; Insts makes the links across the joined six, so one array holds two
  // functions.
  std::vector<PolyvexInst> Two = smallFunction();
  std::vector<PolyvexInst> Second = smallFunction();
  Two.insert(Two.end(), Second.begin(), Second.end());
  Insts Sound(Two);
  EXPECT_TRUE(checkInsts(Sound.data()).empty());
  // Sound holds its own copy, so this changes only the array built next. Record 2 no longer
  // returns, and the fault is reported at record 3, where the next start is met. The last record
  // is still a return, so that is the only problem.
  Two[2].opcode = 138;
  Insts Broken(Two);
  std::vector<std::string> Problems = checkInsts(Broken.data());
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_EQ(Problems[0], "record 3: a function starts before the last one returned");
}

TEST(PolyvexListing, CheckingAsksNothingOfUnknownOpcodes) {
  unsigned Before = KLDStandInUnknownOpcodeQueries();
  Insts I(smallFunction());
  I.Records[1].opcode = 4000;
  EXPECT_EQ(checkInsts(I.data()).size(), 1u);
  EXPECT_EQ(KLDStandInUnknownOpcodeQueries(), Before);
}

// An OpenCL program: three globals, their data with one pointer slot, one
// kernel with most of its tables, and one spare record.
struct OpenCLProgram {
  // The tables are members and the records hold pointers to them, so an object has to stay where
  // it was constructed; a copy would still point into the first one.
  ProgramGlobal Globals[2] = {};
  // Thirteen bytes, so the last one lies past both globals (0 to 3 and 4 to 11), and the dump must
  // print every byte and not just whole words.
  uint8_t Data[13] = {0x2a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  uint32_t Relocations[1] = {4};
  // The second record stays zero and is listed as padding while kernelCount is 1.
  ComputeKernel Kernels[2] = {};
  KernelArgInfo Args[1] = {};
  // One bit per constant word. 0x5 has bits 0 and 2 set, so the listing shows words 0 and 2 and
  // leaves out 0xdead and 0xbeef.
  uint32_t ConstMask[1] = {0x5};
  uint32_t ConstData[4] = {0x3f800000, 0xdead, 0x40000000, 0xbeef};
  char *Formats[1] = {};
  uint8_t ConstantBytes[4] = {1, 2, 3, 4};
  LargeConstant Large[1] = {};
  // The expected listing prints both blocks although privateBlockCount is set to 1, so both
  // entries have to be here.
  PrivateBlock Private[2] = {{0, 4}, {1, 8}};
  LocalBlock Local[1] = {};
  uint32_t Ranges[4] = {0, 4, 8, 12};
  // One array serves two fields: samplerSources points at the first word and samplerSlots at the
  // second. That works for a single sampler only.
  uint32_t SamplerWords[2] = {0x80000010, 12};
  Insts Code{smallFunction()};
  ComputeProgram Program = {};

  OpenCLProgram() {
    Globals[0] = ProgramGlobal{const_cast<char *>("counter"), 4, 4, 0, 0};
    // The line feed is there to show that names are escaped: it prints as \x0a and does not break
    // the line.
    Globals[1] = ProgramGlobal{const_cast<char *>("table\n"), 8, 4, 4, 0};
    ComputeKernel &K = Kernels[0];
    K.name = const_cast<char *>("fill");
    K.linkName = const_cast<char *>("fill");
    K.argCount = 1;
    Args[0] = KernelArgInfo{};
    Args[0].regNumber = 3;
    Args[0].componentCount = 2;
    Args[0].size = 4;
    Args[0].count = 1;
    Args[0].isPointer = 1;
    Args[0].isUsed = 1;
    Args[0].kind = 9;
    Args[0].addressQualifier = 1;
    Args[0].accessQualifier = 4515;
    Args[0].typeQualifiers = 1;
    Args[0].typeName = const_cast<char *>("int*");
    Args[0].argName = const_cast<char *>("out");
    K.args = Args;
    // Zero would be a real slot number, so unused slots need -1; only the first is then given a
    // slot.
    for (int16_t &Slot : K.workItemSlots)
      Slot = -1;
    K.workItemSlots[0] = 16;
    K.constDwordCount = 4;
    K.constMask = ConstMask;
    K.constData = ConstData;
    K.samplerCount = 1;
    K.samplerSources = SamplerWords;
    K.samplerSlots = SamplerWords + 1;
    K.reqdWorkGroupSize[0] = 64;
    K.reqdWorkGroupSize[1] = K.reqdWorkGroupSize[2] = 1;
    K.barrierCounterSlot = -1;
    Formats[0] = const_cast<char *>("x=%d\n");
    K.printfFormats = Formats;
    K.printfFormatCount = 1;
    Large[0] = LargeConstant{20, 4, ConstantBytes};
    K.largeConstants = Large;
    K.largeConstantCount = 1;
    // The hint is stored in the record itself, unlike the names above, which are pointers, so its
    // text has to be copied in.
    strcpy(K.vecTypeHint, "int3");
    K.isEntryPoint = 1;
    K.usedIds = 0x3;
    // Points into the storage of Code, so a test that changes these records changes the ones that
    // get listed.
    K.insts = Code.data();
    K.inputRangeGroups[2].rangeCount = 2;
    K.inputRangeGroups[2].ranges = Ranges;
    K.privateBlockCount = 1;
    K.privateBlocks = Private;
    K.localBlockCount = 1;
    Local[0] = LocalBlock{0, 16, -1, 0, 1, {}};
    K.localBlocks = Local;
    K.localDwords = 16;
    K.idBufferIndex = -1;
    // All ones means no slot, and the listing prints it as -1.
    K.groupIdSlots[0] = K.groupIdSlots[1] = K.groupIdSlots[2] = 0xffffffff;
    Program.kernelCount = 1;
    // One more than kernelCount, which makes the listing go on to the spare record.
    Program.kernelCapacity = 2;
    Program.kernels = Kernels;
    Program.globalCount = 2;
    Program.globals = Globals;
    Program.globalDataSize = sizeof(Data);
    Program.globalData = Data;
    Program.relocationCount = 1;
    Program.relocations = Relocations;
  }
};

// Compares the whole text, so a change to any line of the OpenCL listing has to be made here as
// well.
TEST(PolyvexListing, OpenCLProgram) {
  OpenCLProgram P;
  EXPECT_EQ(listProgram(P.Program, RecordFlavour::OpenCL),
            "program kernels 1 capacity 2 workGroupConstants 0\n"
            "globals 2\n"
            "  0 \"counter\" size 4 align 4 offset 0\n"
            "  1 \"table\\x0a\" size 8 align 4 offset 4\n"
            "data 13 bytes\n"
            "  0000: 2a 00 00 00 00 00 00 00 00 00 00 00 07\n"
            "relocations 1 4\n"
            "record 0 kernel \"fill\" link \"fill\"\n"
            "  args 1\n"
            "    0 reg 3 components 2 size 4 count 1 pointer 1 byval 0 used 1 kind 9 address 1 "
            "access 4515 qualifiers 0x1 type \"int*\" name \"out\"\n"
            "  workItemSlots 16 -1 -1 -1 -1 -1 -1 -1 -1\n"
            "  usesGlobalAtomics 0 hwWorkGroupIds 0 usesSubgroups 0\n"
            "  constants 4 dwords\n"
            "    mask 0x00000005\n"
            "    0: 0x3f800000\n"
            "    2: 0x40000000\n"
            "  hwProgram none\n"
            "  samplers 1\n"
            "    0 source 0x80000010 slot 12\n"
            "  auxBindingCount 0 fixedBindingCount 0\n"
            "  reqdWorkGroupSize 64 1 1\n"
            "  bindings 0/0\n"
            "  argLocalBase 0 barrierCounterSlot -1 hasBarrierCounter 0\n"
            "  compileLog none\n"
            "  printfFormats 1\n"
            "    1 \"x=%d\\x0a\"\n"
            "  largeConstants 1\n"
            "    0 slot 20 size 4\n"
            "      0000: 01 02 03 04\n"
            "  vecTypeHint \"int3\"\n"
            "  workGroupSizeHint 0 0 0\n"
            "  isEntryPoint 1 usedIds 0x3 globalDataBaseSlot 0\n"
            "  inputRanges bank 2: 2 covering 0-4 8-12\n"
            "  privateBlocks 1\n"
            "    0 index 0 dwords 4\n"
            "    1 index 1 dwords 8\n"
            "  localBlocks 1 localDwords 16\n"
            "    0 index 0 dwords 16 offset -1 dynamic 0 zeroInit 1\n"
            "  idBufferIndex -1 groupIdSlots -1 -1 -1\n"
            "  debug none\n"
            "  insts 3\n"
            "    0: func 9:3.xxxx(t8)\n"
            "    1: add 0:5.xy^0x2(t5), 0:4.xyxy(t5), 15:0x3f800000.xxxx(t0) "
            "precise flags 0x880/0x0 line 12\n"
            "    2: ret\n"
            "record 1 padding\n");
  // The same program must also be free of problems, or the listing would carry problem lines after
  // the records.
  EXPECT_TRUE(checkProgram(P.Program).empty());
}

// Two objects alive at once have their tables at different addresses, so a printed pointer would
// make the texts differ.
TEST(PolyvexListing, TheSameRecordsListTheSameWhereverTheyLive) {
  OpenCLProgram First;
  OpenCLProgram Second;
  EXPECT_EQ(listProgram(First.Program, RecordFlavour::OpenCL),
            listProgram(Second.Program, RecordFlavour::OpenCL));
}

TEST(PolyvexListing, GraphicsRecordsReadTheirOwnFields) {
  ComputeKernel K{};
  ResourceInfo Resources[1] = {};
  Resources[0].name = const_cast<char *>("ubo");
  Resources[0].bank = Resources[0].bank2 = 18;
  Resources[0].regKind = 2;
  Resources[0].componentsPerElement = Resources[0].componentsPerElement2 = 4;
  K.resourceCount = 1;
  K.resources = Resources;
  uint32_t Mask[1] = {0xff};
  K.outputSlotCount = 8;
  K.outputMaskWords = 1;
  K.outputMask = Mask;
  K.entryReturnIndex = 5;
  RayObject Rays[1] = {{1, 4, 2}};
  K.rayObjects = Rays;
  // Two facts are set apart below: with the graphics flavour, a record lists its resources,
  // outputs and ray objects, and the OpenCL headings must not appear.
  K.rayObjectCount = 1;
  // A string attribute, a constant and a reference.
  PolyvexDebugAttribute Reference{};
  Reference.code = 0x49;
  // The form decides how the value is read: left at 0 it prints a quoted string, 1 prints a number
  // after an equals sign, and 2 prints an arrow and the number of the entry referred to.
  Reference.form = 2;
  Reference.value.word = 3;
  PolyvexDebugAttribute Line{};
  Line.next = &Reference;
  Line.code = 0x3b;
  Line.form = 1;
  Line.value.word = 7;
  PolyvexDebugAttribute Name{};
  Name.next = &Line;
  Name.code = 0x03;
  Name.value.string = const_cast<char *>("x");
  PolyvexDebugDie Die{};
  Die.number = 2;
  Die.parentNumber = 1;
  Die.tag = 0x34;
  Die.attributes = &Name;
  PolyvexDebugDie *Head = &Die;
  // The field takes the address of a pointer to the first entry, so Head has to live as long as
  // the record is listed.
  K.debugInfo = &Head;

  std::string Text = listKernel(K, RecordFlavour::Graphics);
  // Looks for these pieces only, so the test does not depend on the rest of the graphics listing.
  for (const char *Line :
       {"  resources 1\n    0 \"ubo\" bank 18 kind 2 reg 0 array 0 components 4/4 start 0 bank2 "
        "18\n",
        "  outputs 8 slots, 1 mask words\n    mask 0x000000ff\n", "  entryReturnIndex 5\n",
        "  rayObjects 1\n    0 index 1 dwords 4 kind 2\n  rayRanges 0\n",
        "  debug\n    2 parent 1 tag 0x34 0x3=\"x\" 0x3b=7 0x49->3\n"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\nin\n" << Text;
  for (const char *OpenCLOnly : {"args", "printfFormats", "vecTypeHint", "largeConstants"})
    EXPECT_EQ(Text.find(OpenCLOnly), std::string::npos) << OpenCLOnly;
}

TEST(PolyvexListing, ProgramProblemsFollowTheListing) {
  OpenCLProgram P;
  // With the count past the capacity of 2, record 1 counts as a kernel. It is still all zero and
  // is therefore listed as empty and not as padding.
  P.Program.kernelCount = 3;
  // Writes through the kernel's pointer into this object's own records, giving the second problem.
  // The two must appear in this order, the program's own before those of its kernels.
  P.Kernels[0].insts[2].opcode = 138;
  std::string Text = listProgram(P.Program, RecordFlavour::OpenCL);
  EXPECT_NE(Text.find("problem: kernelCount 3 is past the capacity 2\n"
                      "problem: kernel 0: record 2: the last record is not a return\n"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("record 1 empty\n"), std::string::npos) << "a dropped kernel's zero record";
}

} // namespace
