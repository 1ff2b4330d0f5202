// Recording of the stage interface into the program record: entries,
// location and register tables, flags, masks, ranges and system values,
// on glslang's modules and a program record with guard bytes around it.
#include "SpvShaderModuleFixture.h"

#include "bil_program_listing/BilProgramListing.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvTypes.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>

#ifdef SPV_QUERY_SHADER_DIR

using namespace pxc;
using namespace pxc::test;

namespace {

// Records shader stage inputs and outputs into a BilProgram through the fixture's Context, then
// compares entries, lookup tables, flags, masks and ranges with hand-worked values. A test first
// reads a module; where unused members matter, markUsage then builds and marks usage trees, and
// record() turns one variable's decorations into an SpvInterfacePart for the Context. The program
// record is shared by all steps of a test and only accumulates, so tests that loop over cases or
// modules zero it between rounds. It sits between two guard areas, which show whether a table
// write ran past either end.
constexpr size_t GuardSize = 64;
// Nonzero on purpose: the record itself starts zeroed, so a stray zero written into a guard still
// shows up as a change.
constexpr uint8_t GuardByte = 0xA5;

class SpvInterfaceRecordingTest : public SpvShaderModuleTest {
protected:
  // SPIR-V opcode numbers, compared in markUsage with the keys of the module's opcode index.
  enum : uint32_t { OpLoad = 61, OpStore = 62, OpAccessChain = 65, OpInBoundsAccessChain = 66 };

  // The whole buffer starts as guard bytes, then only the middle sizeof(BilProgram) bytes are
  // cleared. Program and the Context both keep a raw pointer into Storage, so Storage must not be
  // resized afterwards.
  SpvInterfaceRecordingTest() : Storage(sizeof(BilProgram) + 2 * GuardSize, GuardByte) {
    Program = reinterpret_cast<BilProgram *>(Storage.data() + GuardSize);
    std::memset(Program, 0, sizeof(BilProgram));
    Context.setProgram(Program);
  }

  // Walks both guards at once, the front one upwards and the back one from the last byte down. At
  // I = 63 it compares the byte just before the record and the byte just after it.
  bool guardsIntact() const {
    for (size_t I = 0; I < GuardSize; ++I)
      if (Storage[I] != GuardByte || Storage[Storage.size() - 1 - I] != GuardByte)
        return false;
    return true;
  }

  // Gives every stage variable a usage tree marked through the module's
  // loads, stores and access chains.
  void markUsage() {
    // Trees have to exist before the instruction walk below, which skips any variable without one.
    // Call this after the module is read, since the trees hang on that module's variables.
    for (SpvVariable *V : Context.getModule()->getGlobalVariables())
      if (V->getDataType())
        V->setUsageTree(V->getDataType()->buildUsageTree());
    for (const auto &[Opcode, List] : Context.getModule()->getOpcodeIndex())
      for (SpvInstruction *Inst : List) {
        // Operand 0 is the pointer of a load or store and the base of an access chain. A load
        // through a chain's result has no variable there and is skipped; the chain itself has
        // already been counted.
        auto *Base = Inst->getOperandCount()
                         ? spvDynCast<SpvVariable>(Inst->getOperand(0).getObject())
                         : nullptr;
        if (!Base || !Base->getUsageTree())
          continue;
        // A direct load or store touches the whole variable. An access chain marks only the part
        // its indices, operands 1 onwards, lead to, and it counts as a use even if nothing loads
        // through it.
        if (Opcode == OpLoad || Opcode == OpStore)
          Base->getUsageTree()->markAll();
        else if (Opcode == OpAccessChain || Opcode == OpInBoundsAccessChain)
          markUsedByAccessPath(Base->getUsageTree(), *Inst, 1, Inst->getOperandCount());
      }
  }

  // What the compile driver's interface collection does for one variable.
  bool record(SpvVariable &V, uint32_t Register, uint32_t RegisterClass = 12) {
    const SpvType *Data = V.getDataType();
    // Bytes rounded up to 32-bit words: a vec3 of floats has 12 bytes and gives 3, a 6-byte type
    // gives 2.
    uint32_t Words = (Data->getSizeInBytes() + 3) / 4;
    // recordSystemValueInput returns true when it has dealt with the variable, even if it reported
    // an error while doing so. The error count before the call is therefore needed to tell success
    // from failure.
    size_t Before = Errors.errors().size();
    if (Context.recordSystemValueInput(V, RegisterClass, Register, Words, 0))
      return Errors.errors().size() == Before;
    // A variable with a tree but no use is a success that leaves no entry. One without a tree goes
    // on and is recorded, which the hand-made outputs of the failure test rely on.
    if (V.getUsageTree() && !V.getUsageTree()->Used)
      return true;
    SpvInterfacePart Part;
    Part.StorageClass = V.getStorageClass();
    Part.RegisterClass = RegisterClass;
    Part.Register = Register;
    const uint32_t *Location = V.findDecorationLiteral(SpvDecoration::Location);
    // -1 stands for no Location decoration, because 0 is a valid location. The same convention
    // serves XfbBuffer below.
    Part.Location = Location ? static_cast<int32_t>(*Location) : -1;
    const uint32_t *Component = V.findDecorationLiteral(SpvDecoration::Component);
    Part.Component = Component ? *Component : 0;
    Part.IsPatch = V.isPatch();
    const uint32_t *Buffer = V.findDecorationLiteral(SpvDecoration::XfbBuffer);
    Part.XfbBuffer = Buffer ? static_cast<int32_t>(*Buffer) : -1;
    const uint32_t *Offset = V.findDecorationLiteral(SpvDecoration::PrivateXfbOffset);
    // A missing offset has its own marker, 0x80000000. The listing test, which sets no offset,
    // expects it to end up as -1 in the entries.
    Part.XfbOffset = Offset ? *Offset : 0x80000000u;
    Part.VariableDecorations = &V.getDecorations();
    bool IsArray = false;
    SpvObject *Length = nullptr;
    SpvType *Block = nullptr;
    // Looks through an array to the struct inside, so a block and an array of blocks both hand
    // over their member decorations. For other types the field keeps its default.
    if (Data->getStructThroughArray(IsArray, Length, Block))
      Part.MemberDecorations = &Block->getDecorations();
    Part.Source = &V;
    // Taken from the variable's own decorations only; an Invariant on a block member reaches the
    // Context through MemberDecorations.
    Part.Invariant = V.getDecorations().count(SpvDecoration::Invariant) != 0;
    // The usage tree goes along so that single unused members can be left out, which the check at
    // the top, being for the whole variable, cannot do.
    return Context.recordInterfaceVariable(Part, *Data, V.getUsageTree(), true);
  }

  // Returns copies of the entries added since First, the entryCount noted before recording. Lookup
  // table pointers must be compared with Program->entries, not with these copies.
  std::vector<BilInterfaceEntry> entriesFrom(uint32_t First) const {
    return std::vector<BilInterfaceEntry>(Program->entries + First,
                                          Program->entries + Program->entryCount);
  }
  // One bit per register, 32 to a word: register 36 is bit 4 of word 1.
  static bool bit(const uint32_t *Mask, uint32_t R) { return (Mask[R / 32] >> (R % 32)) & 1; }

  // Layout is guard, BilProgram, guard; Program points 64 bytes in and owns nothing.
  std::vector<uint8_t> Storage;
  BilProgram *Program;
};

// The entry fields that differ from row to row. Rows are brace-initialised by position, so the
// order of the fields matters.
struct EntryRow {
  int32_t Location;
  uint32_t Register, Component, ComponentCount;
  int32_t XfbBuffer, XfbOffset;
};

void expectEntries(const std::vector<BilInterfaceEntry> &Entries,
                   const std::vector<EntryRow> &Expected, const char *What) {
  // Stops before the loop could index past Expected. A fatal assertion in a helper ends only the
  // helper, so the calling test carries on.
  ASSERT_EQ(Entries.size(), Expected.size()) << What;
  for (size_t I = 0; I < Entries.size(); ++I) {
    const BilInterfaceEntry &E = Entries[I];
    const EntryRow &R = Expected[I];
    EXPECT_EQ(E.location, R.Location) << What << " entry " << I;
    EXPECT_EQ(E.reg, R.Register) << What << " entry " << I;
    EXPECT_EQ(E.component, R.Component) << What << " entry " << I;
    EXPECT_EQ(E.componentCount, R.ComponentCount) << What << " entry " << I;
    EXPECT_EQ(E.xfbBuffer, R.XfbBuffer) << What << " entry " << I;
    EXPECT_EQ(E.xfbOffset, R.XfbOffset) << What << " entry " << I;
    // Both fields are fixed at 1, so this helper suits output entries only.
    EXPECT_EQ(E.valid, 1u);
    EXPECT_EQ(E.isOutput, 1u);
  }
}

TEST_F(SpvInterfaceRecordingTest, OutputsOfAVertexShader) {
  read("record.vert");
  markUsage();
  for (const char *Name : {"v", "dv", "captured", "elements", "two"})
    ASSERT_TRUE(variable(Name)) << Name;
  // Decorations must be set before record() reads them. Offset 8 grows by 4 bytes per component,
  // giving 8, 12 and 16 in the rows below.
  variable("v")->setDecoration(SpvDecoration::PrivateXfbOffset, {SpvOperand::literal(8)});
  variable("v")->setDecoration(SpvDecoration::Invariant, {});

  uint32_t First = Program->entryCount;
  ASSERT_TRUE(record(*variable("v"), 8)) << Errors.text();
  expectEntries(entriesFrom(First), {{1, 8, 0, 3, 0, 8}, {1, 9, 1, 3, 0, 12}, {1, 10, 2, 3, 0, 16}},
                "vec3 at location 1");
  // Runs to 11 although the vec3 fills only 8 to 10: flags are written for all four registers of
  // the slot.
  for (uint32_t R = 8; R < 12; ++R)
    EXPECT_EQ(Program->registerFlags[R], 0x11) << "smooth 32-bit, register " << R;
  // The location table is indexed by location * 4 + component, so location 1, component 0 is slot
  // 4. The register table uses the register number directly.
  EXPECT_EQ(Program->outputByLocation[4], &Program->entries[First]);
  EXPECT_EQ(Program->outputByRegister[10], &Program->entries[First + 2]);
  EXPECT_TRUE(bit(Program->streamOutputMask0, 8) && bit(Program->streamOutputMask0, 10));
  EXPECT_TRUE(bit(Program->invariantOutputMask, 9));

  First = Program->entryCount;
  ASSERT_TRUE(record(*variable("dv"), 12)) << Errors.text();
  // Two doubles take four 32-bit words, hence four entries, while the component count stays at 2.
  expectEntries(
      entriesFrom(First),
      {{2, 12, 0, 2, 0, -1}, {2, 13, 1, 2, 0, -1}, {2, 14, 2, 2, 0, -1}, {2, 15, 3, 2, 0, -1}},
      "dvec2: two words per component");
  EXPECT_EQ(Program->registerFlags[12], 0x41) << "flat";

  First = Program->entryCount;
  ASSERT_TRUE(record(*variable("captured"), 16)) << Errors.text();
  // Registers follow byte offsets: 16 / 4 = 4, so the second member lands in 16 + 4 = 20. Its
  // location is simply the next one.
  expectEntries(entriesFrom(First), {{4, 16, 0, 1, 0, -1}, {5, 20, 0, 1, 0, -1}},
                "the member at offset 16 is four registers on");

  First = Program->entryCount;
  ASSERT_TRUE(record(*variable("elements"), 24)) << Errors.text();
  std::vector<EntryRow> Blocks;
  // Four components per block: I = 5 gives location 7, register 29, component 1 and buffer 2.
  for (uint32_t I = 0; I < 8; ++I)
    Blocks.push_back({int32_t(6 + I / 4), 24 + I, I % 4, 4, int32_t(1 + I / 4), -1});
  expectEntries(entriesFrom(First), Blocks, "each block of the array in the next buffer");

  First = Program->entryCount;
  ASSERT_TRUE(record(*variable("two"), 32)) << Errors.text();
  // Register 33 instead of 32 shows that the skipped member also keeps its word of register space.
  expectEntries(entriesFrom(First), {{11, 33, 0, 1, 0, -1}},
                "the unused member gets no entry, but its location is counted");

  SpvVariable *PerVertex = nullptr;
  // Found by the name of its block type, as opposed to the variable names used above.
  for (SpvVariable *V : Context.getModule()->getGlobalVariables())
    if (V->getDataType() && V->getDataType()->getName() == "gl_PerVertex")
      PerVertex = V;
  ASSERT_TRUE(PerVertex);
  First = Program->entryCount;
  ASSERT_TRUE(record(*PerVertex, 36)) << Errors.text();
  expectEntries(entriesFrom(First),
                {{256, 36, 0, 4, 0, -1},
                 {256, 37, 1, 4, 0, -1},
                 {256, 38, 2, 4, 0, -1},
                 {256, 39, 3, 4, 0, -1}},
                "Position takes its reserved location");
  EXPECT_EQ(Program->registerFlags[36], 0x8);
  // Reserved location 256 times 4 components is slot 1024.
  EXPECT_EQ(Program->outputByLocation[1024], &Program->entries[First]);

  // One range per variable: none overlaps another, and touching ones stay apart.
  ASSERT_EQ(Program->outputRanges.count, 6u);
  // Ranges are half-open and follow the words really used: [8, 11) leaves out register 11,
  // although that register has flags.
  EXPECT_EQ(Program->outputRanges.ranges[0].first, 8u);
  EXPECT_EQ(Program->outputRanges.ranges[0].end, 11u);
  // The last member starts at byte 16 and takes 4, so 20 bytes make 5 words and the range is [16,
  // 21). It touches the dvec2's [12, 16) without being joined to it.
  EXPECT_EQ(Program->outputRanges.ranges[2].end, 21u) << "the captured block's five words";
  EXPECT_EQ(Program->inputRanges.count, 0u);
  EXPECT_EQ(Program->entries[0].sourceId, variable("v")->getId());
  EXPECT_TRUE(guardsIntact());
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

// The whole record of one vector output, read back through the listing.
TEST_F(SpvInterfaceRecordingTest, ListingOfAVectorOutput) {
  read("record.vert");
  markUsage();
  ASSERT_TRUE(variable("v"));
  variable("v")->setDecoration(SpvDecoration::Invariant, {});
  ASSERT_TRUE(record(*variable("v"), 8)) << Errors.text();
  std::string Id = std::to_string(variable("v")->getId());
  // In the two lookup lines each pair is slot:entry index, so 4:0 means location 1, component 0 is
  // entry 0. No transform feedback offset is set in this test, hence offset -1.
  EXPECT_EQ(listing::listProgramInterface(*Program),
            "output-ranges: [8,11)\n"
            "stream-0: 8-10\n"
            "invariant: 8-10\n"
            "register-flags: 8:0x11 9:0x11 10:0x11 11:0x11\n"
            "entries 3\n"
            "  0: out source " +
                Id +
                " location 1 r8 component 0 of 3 xfb 0 offset -1 stride 32 stream 0\n"
                "  1: out source " +
                Id +
                " location 1 r9 component 1 of 3 xfb 0 offset -1 stride 32 stream 0\n"
                "  2: out source " +
                Id +
                " location 1 r10 component 2 of 3 xfb 0 offset -1 stride 32 stream 0\n"
                "output-by-location: 4:0 5:1 6:2\n"
                "output-by-register: 8:0 9:1 10:2\n");
  EXPECT_TRUE(guardsIntact());
}

// An output component's stream mask bit is set only when the following
// stage reads that component; a geometry stage next takes every register
// below it as well.
TEST_F(SpvInterfaceRecordingTest, FollowingStageFiltersTheStreamMask) {
  // NextStage is a bit number in the stage mask, with 0 for none. LocationOneMask has one bit per
  // component the next stage reads at location 1, where "v" lives.
  struct Case {
    const char *Name;
    uint32_t NextStage, Table, LocationOneMask;
    const char *Stream0;
  } Cases[] = {
      {"no following stage", 0, 0, 0, "stream-0: 8-10\n"},
      {"fragment reads nothing there", 4, BIL_COMPONENTS_FRAGMENT, 0, ""},
      {"fragment reads component 2", 4, BIL_COMPONENTS_FRAGMENT, 0x4, "stream-0: 10\n"},
      {"fragment reads component 3 only", 4, BIL_COMPONENTS_FRAGMENT, 0x8, ""},
      {"geometry reads component 0", 3, BIL_COMPONENTS_GEOMETRY, 0x1, "stream-0: 0-8\n"},
  };
  for (const Case &C : Cases) {
    // Masks and entries of the previous case would otherwise remain and spoil both the stream line
    // and the entry count.
    std::memset(Program, 0, sizeof(BilProgram));
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    Driver.Request.stageMask = 1u | (C.NextStage ? 1u << C.NextStage : 0u);
    // Each location has four bits in the table, so location 1 starts at bit 4: mask 0x4 becomes
    // 0x40 in word 0.
    Driver.Request.componentTables[C.Table][0] = C.LocationOneMask << 4;
    // The module reads the tables once: a new pipeline needs a new module.
    read("record.vert");
    markUsage();
    ASSERT_TRUE(variable("v"));
    ASSERT_TRUE(record(*variable("v"), 8)) << C.Name << ": " << Errors.text();
    std::string Listing = listing::listProgramInterface(*Program);
    // Keeps what precedes the register flags, then drops the first line, the output ranges. What
    // remains is the stream line, or an empty string when no mask bit is set.
    std::string Stream0 = Listing.substr(0, Listing.find("register-flags"));
    Stream0 = Stream0.substr(Stream0.find('\n') + 1);
    EXPECT_EQ(Stream0, C.Stream0) << C.Name;
    EXPECT_EQ(Program->entryCount, 3u) << C.Name << ": entries are recorded either way";
  }
}

TEST_F(SpvInterfaceRecordingTest, InputsMarkTheStageComponentTable) {
  read("locations.frag");
  markUsage();
  uint32_t Register = 0;
  for (SpvVariable *V : Context.getModule()->getGlobalVariables())
    if (V->getStorageClass() == 1) {
      ASSERT_TRUE(record(*V, Register)) << V->getName() << ": " << Errors.text();
      // Four registers per location keep the next variable clear of this one, even for arrays and
      // matrices.
      Register += 4 * static_cast<uint32_t>(V->getDataType()->getLocationCount());
    }
  // Maps a location to the mask of components declared there; 0xC at location 3 means components 2
  // and 3.
  std::map<uint32_t, uint32_t> Expected = {{0, 0x1}, {1, 0x3}, {2, 0x1}, {3, 0xC},
                                           {4, 0xF}, {5, 0x3}, {7, 0x3}, {277, 0x1}};
  for (uint32_t L = 9; L < 25; ++L)
    Expected[L] = 0x1;
  // Goes through the entire table, so a bit set at a location not listed above fails too.
  for (uint32_t L = 0; L < BIL_COMPONENT_TABLE_LOCATIONS; ++L) {
    auto It = Expected.find(L);
    EXPECT_EQ(Context.getStageSlotFormat(4, L, false), It == Expected.end() ? 0u : It->second)
        << "location " << L;
  }
  // Slot 14 is 3 * 4 + 2.
  EXPECT_NE(Program->inputByLocation[14], nullptr) << "c at location 3, component 2";
  EXPECT_EQ(Program->inputByLocation[14]->component, 2u);
  EXPECT_EQ(Program->registerFlags[Program->inputByLocation[14]->reg], 0x21) << "noperspective";
  EXPECT_TRUE(guardsIntact());
}

TEST_F(SpvInterfaceRecordingTest, InterfaceFlags) {
  read("locations.frag");
  SpvModule &M = *Context.getModule();
  SpvType *Float = M.getFloatType(32), *Half = M.getFloatType(16), *Int = M.getIntType(32, true);
  // Builds a decoration map with one literal for each decoration; Flat and Centroid get a 0 that
  // merely fills the place.
  auto Map = [](std::vector<std::pair<int32_t, uint32_t>> Entries) {
    SpvDecorationMap D;
    for (auto [N, V] : Entries)
      D.set(N, {SpvOperand::literal(V)});
    return D;
  };
  const SpvDecorationMap None;
  // Variable and member decorations are passed separately, and either may carry the deciding one.
  // Flags add up: 0x2021 is centroid 0x2000 plus 0x21 for 32-bit noperspective. The built-in rows
  // expect a single bit, so Flat adds nothing for Layer.
  struct Case {
    const char *Name;
    SpvType *Type;
    SpvDecorationMap Variable, Member;
    uint16_t Flags;
  } Cases[] = {
      {"Position member", SpvType::getVectorOf(4, Float), None, Map({{SpvDecoration::BuiltIn, 0}}),
       0x8},
      {"Layer", Int, Map({{SpvDecoration::BuiltIn, 9}, {SpvDecoration::Flat, 0}}), None, 0x1000},
      {"PointSize", Float, None, Map({{SpvDecoration::BuiltIn, 1}}), 0x400},
      {"PrimitiveShadingRate", Int, Map({{SpvDecoration::BuiltIn, 4432}}), None, 0x8000},
      {"smooth float", Float, None, None, 0x11},
      {"flat member", Int, None, Map({{SpvDecoration::Flat, 0}}), 0x41},
      {"noperspective centroid", Float,
       Map({{SpvDecoration::NoPerspective, 0}, {SpvDecoration::Centroid, 0}}), None, 0x2021},
      {"16-bit vector array",
       SpvType::getArrayOfLength(M.getUintConstant(2), SpvType::getVectorOf(2, Half), {}), None,
       None, 0x12},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(Context.getInterfaceFlags(*C.Type, C.Variable, C.Member), C.Flags) << C.Name;
  Driver.Request.interface16Bit = 1;
  EXPECT_EQ(Context.getInterfaceFlags(*Float, None, None), 0x12) << "the 16-bit option";
  // Switched off again so that the next expectations see 32-bit floats: 0x4011 is 0x4000 for
  // per-sample plus the plain 0x11.
  Driver.Request.interface16Bit = 0;
  Driver.Request.sampleCount = 4;
  Driver.Request.forceSampleRateShading = 1;
  EXPECT_EQ(Context.getInterfaceFlags(*Float, None, None), 0x4011) << "per-sample shading";
  EXPECT_EQ(Context.getInterfaceFlags(*Float, Map({{SpvDecoration::Centroid, 0}}), None), 0x2011)
      << "centroid wins over per-sample";
}

TEST_F(SpvInterfaceRecordingTest, RangesBanksAndSystemValues) {
  read("locations.frag");
  // Arguments are storage class, first register and word count; 3 is Output and 1 is Input. These
  // two calls give [0, 4) and [4, 8), which share no register and so are not merged.
  ASSERT_TRUE(Context.mergeInterfaceRange(3, 0, 4));
  ASSERT_TRUE(Context.mergeInterfaceRange(3, 4, 4));
  ASSERT_EQ(Program->outputRanges.count, 2u) << "touching ranges stay apart";
  ASSERT_TRUE(Context.mergeInterfaceRange(3, 20, 0));
  EXPECT_EQ(Program->outputRanges.count, 2u) << "nothing to add";
  ASSERT_TRUE(Context.mergeInterfaceRange(1, 0, 4));
  // [2, 6) overlaps [0, 4), so here the two become one range, [0, 6).
  ASSERT_TRUE(Context.mergeInterfaceRange(1, 2, 4));
  ASSERT_EQ(Program->inputRanges.count, 1u);
  EXPECT_EQ(Program->inputRanges.ranges[0].first, 0u);
  EXPECT_EQ(Program->inputRanges.ranges[0].end, 6u);

  // Unlike the merge above, the last argument is an exclusive end, and a bank holds just one
  // range. [10, 12) widened by [3, 11) gives [3, 12).
  ASSERT_TRUE(Context.widenUsedRange(5, 10, 12));
  ASSERT_TRUE(Context.widenUsedRange(5, 3, 11));
  EXPECT_EQ(Program->banks[5].rangeCount, 1u);
  EXPECT_EQ(Program->banks[5].ranges, &Program->bankRanges[5]);
  EXPECT_EQ(Program->bankRanges[5].first, 3u);
  EXPECT_EQ(Program->bankRanges[5].end, 12u);

  SpvModule &M = *Context.getModule();
  auto BuiltInInput = [&](uint32_t BuiltIn) {
    auto *V =
        new SpvVariable(SpvType::getPointerTo(M.getIntType(32, false), 1), 1, nullptr, nullptr);
    M.addEntity(V, 0);
    V->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(BuiltIn)});
    return V;
  };
  // Pairs a SPIR-V BuiltIn number with the byte offset of its slot in BilProgram. This pins the
  // binary layout: a byte set to 1, then the register as a 32-bit value four bytes further on.
  const std::pair<uint32_t, size_t> SystemValues[] = {
      {42, 340},   {6, 348},    {4425, 356}, {4424, 364}, {4426, 372},
      {5589, 380}, {5600, 388}, {5597, 396}, {24, 452},   {5599, 484}};
  uint32_t Register = 40;
  for (auto [BuiltIn, Offset] : SystemValues) {
    EXPECT_TRUE(Context.recordSystemValueInput(*BuiltInInput(BuiltIn), 11, Register, 1, 0))
        << BuiltIn;
    const uint8_t *Bytes = reinterpret_cast<const uint8_t *>(Program);
    EXPECT_EQ(Bytes[Offset], 1) << BuiltIn;
    uint32_t Stored;
    // Copied out byte by byte, which needs no cast of raw record bytes to another type.
    std::memcpy(&Stored, Bytes + Offset + 4, 4);
    EXPECT_EQ(Stored, Register) << BuiltIn;
    // Steps by 2 while each value takes one word, so no two ranges meet. Ten separate ranges join
    // the existing [0, 6), which makes the 11 expected below.
    Register += 2;
  }
  EXPECT_EQ(Program->inputRanges.count, 11u) << "each system value's register range";
  // With register class 2 the range goes to the bank named by the last argument: register 7 with 2
  // words gives [7, 9) in bank 9.
  EXPECT_TRUE(Context.recordSystemValueInput(*BuiltInInput(43), 2, 7, 2, 9));
  EXPECT_EQ(Program->bankRanges[9].first, 7u);
  EXPECT_EQ(Program->bankRanges[9].end, 9u);
  EXPECT_FALSE(Context.recordSystemValueInput(*BuiltInInput(15), 11, 0, 1, 0)) << "PrimitiveId";
  // Has to come before the next call, which is meant to report an error while still returning
  // true.
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  EXPECT_TRUE(Context.recordSystemValueInput(*BuiltInInput(4444), 11, 0, 1, 0));
  EXPECT_TRUE(Errors.hasErrors());
  EXPECT_NE(Errors.text().find("ShadingRateKHR"), std::string::npos) << Errors.text();
}

TEST_F(SpvInterfaceRecordingTest, WhatTheTablesCannotHoldFailsTheCompile) {
  read("record.vert");
  markUsage();
  SpvModule &M = *Context.getModule();
  // Makes an output by hand. It is created after markUsage has run, so it gets no usage tree and
  // record() does not skip it as unused.
  auto Output = [&](SpvType *Data, uint32_t Location) {
    auto *V = new SpvVariable(SpvType::getPointerTo(Data, 3), 3, nullptr, nullptr);
    M.addEntity(V, 0);
    V->setDecoration(SpvDecoration::Location, {SpvOperand::literal(Location)});
    return V;
  };
  SpvType *Vec4 = SpvType::getVectorOf(4, M.getFloatType(32));
  auto ArrayOf = [&](uint32_t Length, SpvType *Element) {
    return SpvType::getArrayOfLength(M.getUintConstant(Length), Element, {});
  };
  struct Case {
    const char *Name;
    std::function<bool()> Record;
  } Cases[] = {
      {"more than 512 components",
       [&] {
         // Each array has 60 * 4 = 240 components. Two arrays make 480 and fit into 512, the third
         // would make 720.
         for (uint32_t I = 0; I < 3; ++I)
           if (!record(*Output(ArrayOf(60, Vec4), 60 * I), 0))
             return false;
         return true;
       }},
      {"location 300", [&] { return record(*Output(Vec4, 300), 0); }},
      {"stream 5",
       [&] {
         SpvVariable *V = Output(Vec4, 0);
         V->setDecoration(SpvDecoration::Stream, {SpvOperand::literal(5)});
         return record(*V, 0);
       }},
      {"2^30 elements", [&] { return record(*Output(ArrayOf(1u << 30, Vec4), 0), 0); }},
      {"register 254 of 256", [&] { return record(*Output(Vec4, 0), 254); }},
      {"bank 40", [&] { return Context.widenUsedRange(40, 0, 1); }},
  };
  // Each case must both return false and add an error, since a silent failure would leave the
  // compile without a message. Errors pile up across cases, hence the comparison with Before.
  for (const Case &C : Cases) {
    // Starts each case with empty tables, so that it fails for its own reason and not because the
    // first case filled the entries.
    std::memset(Program, 0, sizeof(BilProgram));
    size_t Before = Errors.errors().size();
    EXPECT_FALSE(C.Record()) << C.Name;
    EXPECT_GT(Errors.errors().size(), Before) << C.Name;
    EXPECT_LE(Program->entryCount, uint32_t(BIL_INTERFACE_ENTRIES)) << C.Name;
    EXPECT_TRUE(guardsIntact()) << C.Name;
  }
}

#ifdef SPV_HELD_OUT_SHADER_DIR
// Every located input and output of the held-out modules is sort-keyed and
// recorded without a failure, inside the tables.
TEST_F(SpvInterfaceRecordingTest, HeldOutInterfacesRecordCleanly) {
  unsigned Recorded = 0;
  for (const auto &Entry : std::filesystem::directory_iterator(SPV_HELD_OUT_SHADER_DIR)) {
    if (Entry.path().extension() != ".spv")
      continue;
    readFile(Entry.path().string());
    markUsage();
    // Every module is recorded from an empty record, while errors and guards are carried through
    // to the checks after the loop.
    std::memset(Program, 0, sizeof(BilProgram));
    uint32_t Register = 0;
    for (SpvVariable *V : Context.getModule()->getGlobalVariables()) {
      // Only Input (1) and Output (3) variables with an explicit location take part; built-ins
      // without one are passed over.
      if ((V->getStorageClass() != 1 && V->getStorageClass() != 3) ||
          !V->findDecorationLiteral(SpvDecoration::Location))
        continue;
      // The top bit of the sort key is set for outputs and clear for inputs, so sorting by the
      // unsigned key puts inputs first.
      EXPECT_EQ(V->getInterfaceSortKey() >> 31, V->getStorageClass() == 3 ? 1u : 0u);
      EXPECT_TRUE(record(*V, Register))
          << Entry.path() << " " << V->getName() << ": " << Errors.text();
      // Rounds the size up to 16-byte slots of four registers: 20 bytes take 2 slots, so 8
      // registers. Inputs and outputs draw on the same counter.
      Register += (V->getDataType()->getSizeInBytes() + 15) / 16 * 4;
      ++Recorded;
    }
    EXPECT_LE(Program->entryCount, uint32_t(BIL_INTERFACE_ENTRIES));
  }
  // Keeps the test from passing on an empty directory or on modules with hardly any located
  // variables.
  EXPECT_GT(Recorded, 20u);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  EXPECT_TRUE(guardsIntact());
}
#endif

} // namespace

#endif
