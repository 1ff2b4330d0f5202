// Location counts, the location walk of interface variables, their sort
// keys and usage trees; the walk's slots are checked against the Location
// and Component decorations glslang writes for our shaders.
#include "SpvModelFixture.h"
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvTypes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

using namespace pxc;
using namespace pxc::test;

namespace {

// The slots a full walk of Variable visits; stops after Limit slots.
std::vector<int64_t> walkSlots(const SpvVariable &Variable, size_t Limit = 4096) {
  // A slot is Location * 4 + Component. Each turn makes both calls, step() and then advance(), to
  // reach the next slot. A walk that fails to reach End stops at Limit, so callers can tell an
  // endless walk by a result of Limit entries.
  std::vector<int64_t> Slots;
  auto [It, End] = Variable.getLocationRange();
  while (It != End && Slots.size() < Limit) {
    Slots.push_back(It.getSlot());
    It.step();
    It.advance();
  }
  return Slots;
}

std::vector<int64_t> slotRange(int64_t First, int64_t End) {
  std::vector<int64_t> Slots;
  for (int64_t S = First; S < End; ++S)
    Slots.push_back(S);
  return Slots;
}

class SpvLocationTest : public SpvModelTest {
protected:
  SpvType *vec(uint32_t N, SpvType *T) { return SpvType::getVectorOf(N, T); }
  SpvType *array(uint32_t Length, SpvType *Element) {
    return SpvType::getArrayOfLength(Length ? Uint32->getIntConstant(Length) : nullptr, Element,
                                     {});
  }
  SpvVariable *located(SpvType *Data, uint32_t StorageClass, int64_t Location,
                       uint32_t Component = 0) {
    SpvVariable *V = globalVariable(Data, StorageClass);
    // A negative Location leaves the variable undecorated, which is not the same as Location 0. A
    // Component of 0 is left out too, since that is what its absence means.
    if (Location >= 0)
      V->setDecoration(SpvDecoration::Location, {SpvOperand::literal(uint32_t(Location))});
    if (Component)
      V->setDecoration(SpvDecoration::Component, {SpvOperand::literal(Component)});
    return V;
  }
};

TEST_F(SpvLocationTest, LocationCounts) {
  SpvType *Double = M.getFloatType(64);
  SpvType *DMat2x4 = SpvType::getMatrixOf(2, vec(4, Double), {});
  SpvType *Half = M.getFloatType(16);
  // Counts follow from 32-bit words, four to a location: a dvec3 has six words and takes 2, a
  // dvec4 column takes 2, so dmat2x4[3] takes 3 * 2 * 2 = 12. The struct adds up its members, 1 +
  // 2 = 3.
  struct Case {
    const char *Name;
    SpvType *Type;
    uint64_t Count;
  } Cases[] = {
      {"float", Float32, 1},
      {"vec4", vec(4, Float32), 1},
      {"f16vec4", vec(4, Half), 1},
      {"dvec2", vec(2, Double), 1},
      {"dvec3", vec(3, Double), 2},
      {"mat4", SpvType::getMatrixOf(4, vec(4, Float32), {}), 4},
      {"dmat2x4[3]", array(3, DMat2x4), 12},
      {"struct {float; dvec3}",
       M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Float32, vec(3, Double)})), 3},
      {"vec4[0x40000000]", array(0x40000000, vec(4, Float32)), 0x40000000},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(C.Type->getLocationCount(), C.Count) << C.Name;
  // Three levels of 2^31 elements would wrap any 64-bit product.
  SpvType *Huge = array(0x80000000u, array(0x80000000u, array(0x80000000u, Float32)));
  // Two levels make 2^62, which still fits; the third makes 2^93, whose low 64 bits are all zero.
  // The count has to saturate at the maximum instead of wrapping to 0.
  EXPECT_EQ(Huge->getLocationCount(), std::numeric_limits<uint64_t>::max());
}

TEST_F(SpvLocationTest, WalksOfHandBuiltVariables) {
  SpvTypeStruct Template(std::vector<SpvObject *>{Float32, vec(2, Float32)});
  // Set on the template before findOrAddType, so the type in the module carries the member's
  // Location.
  Template.getMemberDecorations(1).set(SpvDecoration::Location, {SpvOperand::literal(7)});
  SpvType *WithLocatedMember = M.findOrAddType(Template);
  SpvType *Plain = M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Float32, Int32}));

  // The float takes the variable's location, 2 * 4 = 8. The vec2 ignores it and starts at its own,
  // 7 * 4 = 28, then 29.
  EXPECT_EQ(walkSlots(*located(WithLocatedMember, StorageClassInput, 2)),
            (std::vector<int64_t>{8, 28, 29}));
  EXPECT_EQ(walkSlots(*located(M.getFloatType(64), StorageClassInput, 1)),
            (std::vector<int64_t>{4, 5}))
      << "a 64-bit scalar is met at two slots";
  EXPECT_TRUE(walkSlots(*located(Plain, StorageClassInput, -1)).empty())
      << "no location anywhere: nothing to visit";
  EXPECT_EQ(walkSlots(*located(WithLocatedMember, StorageClassInput, -1)),
            (std::vector<int64_t>{28, 29}))
      << "a member's own location is walked even so";
  // The first element fills slots 12 to 17 from location 3; the next starts at location 5, slot
  // 20, so 18 and 19 are skipped.
  EXPECT_EQ(walkSlots(*located(array(2, vec(3, M.getFloatType(64))), StorageClassOutput, 3)),
            (std::vector<int64_t>{12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25}))
      << "each dvec3 takes two locations";
  // Leaves that are neither numbers nor composites count as one word.
  EXPECT_EQ(walkSlots(*located(SpvType::getPointerTo(Float32, 5349), StorageClassInput, 0)),
            (std::vector<int64_t>{0}));
  EXPECT_TRUE(walkSlots(*located(array(0, Float32), StorageClassInput, 0)).empty())
      << "a runtime array has no elements to walk";
}

TEST_F(SpvLocationTest, SortKeys) {
  SpvVariable *Position = located(vec(4, Float32), StorageClassOutput, -1);
  Position->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(0)});
  SpvVariable *Layer = located(Int32, StorageClassInput, -1);
  Layer->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(9)});
  // Located keys add Location * 4 + Component to a base: 3 * 4 + 2 = 14, and 260 * 4 = 1040. In
  // these cases an output's key has the top bit set and an input's has not. The 0x1000 bit
  // expected at location 3 is absent at 260.
  struct Case {
    const char *Name;
    SpvVariable *Variable;
    uint32_t Key;
  } Cases[] = {
      {"Position output", Position, 0x80000000u},
      {"Layer input", Layer, 0x40000004u},
      {"input at 3, component 2", located(Float32, StorageClassInput, 3, 2), 0x10001000u + 14},
      {"output at 260", located(Float32, StorageClassOutput, 260), 0x90000000u | 1040},
      {"input without location", located(Float32, StorageClassInput, -1), 0x20000000u},
      {"output without location", located(Float32, StorageClassOutput, -1), 0xA0000000u},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(C.Variable->getInterfaceSortKey(), C.Key) << C.Name;
  // Each pair is a BuiltIn number and its key as an input. The first four have ranks of their own
  // next to Layer's 0x40000004; 15 keeps its plain number as the key.
  const std::pair<uint32_t, uint32_t> FixedKeys[] = {
      {4432, 0x40000001}, {5601, 0x40000003}, {5587, 0x40000005}, {5588, 0x40000006}, {15, 15}};
  for (auto [BuiltIn, Key] : FixedKeys) {
    SpvVariable *V = located(Float32, StorageClassInput, -1);
    V->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(BuiltIn)});
    EXPECT_EQ(V->getInterfaceSortKey(), Key) << BuiltIn;
  }
}

TEST_F(SpvLocationTest, UsageTreesFollowAccessPaths) {
  SpvType *Floats = array(16, Float32);
  // The caller owns a tree from buildUsageTree and must destroy it, unless setUsageTree hands it
  // to a variable.
  SpvUsageNode *Tree = Floats->buildUsageTree();
  ASSERT_EQ(Tree->Children.size(), 1u) << "one child stands for sixteen elements";
  // Operand 0 is the place of the base pointer. Marking takes a half-open operand range, so 1 to 2
  // reads only the index and the null base plays no part.
  SpvInstruction *Twelve =
      instruction(65, Float32, {SpvOperand(nullptr), SpvOperand(Int32->getIntConstant(12))});
  // Index 12 has no child of its own; it marks the shared one, which counts as used as soon as one
  // element is.
  markUsedByAccessPath(Tree, *Twelve, 1, 2);
  EXPECT_TRUE(Tree->Used);
  EXPECT_TRUE(Tree->Children[0]->Used);
  SpvUsageNode::destroy(Tree);

  SpvType *Vec3 = vec(3, Float32);
  SpvType *Three =
      M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Float32, Vec3, array(4, Int32)}));
  Tree = Three->buildUsageTree();
  ASSERT_EQ(Tree->Children.size(), 3u);
  EXPECT_EQ(Tree->Children[1]->Children.size(), 3u);
  EXPECT_EQ(Tree->Children[2]->Children.size(), 4u) << "an array of up to 8 gets a child each";
  SpvInstruction *Five =
      instruction(65, Float32, {SpvOperand(nullptr), SpvOperand(Int32->getIntConstant(5))});
  markUsedByAccessPath(Tree, *Five, 1, 2);
  EXPECT_TRUE(Tree->Used);
  for (SpvUsageNode *Child : Tree->Children)
    EXPECT_FALSE(Child->Used) << "an index past the members marks only the struct";

  // Member 2, then a dynamic index: every element of the array.
  SpvInstruction *Dynamic = instruction(
      65, Int32, {SpvOperand(nullptr), SpvOperand(Int32->getIntConstant(2)), SpvOperand(Twelve)});
  // Twelve is an instruction, not a constant, so its value counts as unknown here and no single
  // element can be picked. The end of 3 takes in both index operands.
  markUsedByAccessPath(Tree, *Dynamic, 1, 3);
  EXPECT_FALSE(Tree->Children[1]->Used);
  for (SpvUsageNode *Element : Tree->Children[2]->Children)
    EXPECT_TRUE(Element->Used);

  // The variable owns its tree and marks it whole on request.
  SpvVariable *Owner = located(Three, StorageClassInput, 0);
  // Tree now belongs to Owner, so unlike the first tree it is not destroyed here.
  Owner->setUsageTree(Tree);
  SpvVariable::markAllUsed(Owner);
  EXPECT_TRUE(Tree->Children[1]->Children[2]->Used);
  SpvVariable::markAllUsed(Float32); // not a variable: nothing happens
  SpvUsageNode *Empty =
      M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{}))->buildUsageTree();
  EXPECT_TRUE(Empty->Children.empty());
  SpvUsageNode::destroy(Empty);
  SpvUsageNode *Runtime = array(0, Vec3)->buildUsageTree();
  EXPECT_EQ(Runtime->Children.size(), 1u) << "a runtime array shares one child";
  SpvUsageNode::destroy(Runtime);
}

#ifdef SPV_QUERY_SHADER_DIR

class SpvShaderLocationTest : public SpvShaderModuleTest {};

TEST_F(SpvShaderLocationTest, WalksMatchGlslangDecorations) {
  // Slots divided by four give the location: c at 14 and 15 sits at location 3, component 2. The
  // sixteen floats of arr start a new location each, so their slots are four apart, from 36 at
  // location 9 to 96 at location 24.
  struct Case {
    const char *Shader;
    const char *Name;
    std::vector<int64_t> Slots;
  } Cases[] = {
      // Member Locations 2 and 7 on the block.
      {"locations.frag", "blk", {8, 28, 29}},
      {"locations.frag", "d", {4, 5}},
      {"locations.frag", "c", {14, 15}},
      {"locations.frag", "dv", slotRange(16, 22)},
      {"locations.frag", "arr", {36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96}},
      {"locations.frag", "idx", {0}},
      {"locations.frag", "color", slotRange(0, 4)},
      {"locations.frag", "gl_Layer", {}},
      // The per-vertex array level is not walked.
      {"patch.tesc", "inColor", slotRange(0, 4)},
      {"patch.tesc", "outColor", slotRange(0, 4)},
      {"patch.tesc", "patchData", slotRange(4, 8)},
      {"capture.vert", "blk", slotRange(8, 12)},
  };
  for (const Case &C : Cases) {
    read(C.Shader);
    SpvVariable *V = variable(C.Name);
    ASSERT_TRUE(V) << C.Shader << " " << C.Name;
    EXPECT_EQ(walkSlots(*V), C.Slots) << C.Shader << " " << C.Name;
  }
}

TEST_F(SpvShaderLocationTest, SortKeysAndUsageOfAShader) {
  read("locations.frag");
  EXPECT_EQ(variable("c")->getInterfaceSortKey(), 0x10001000u + 14);
  EXPECT_EQ(variable("gl_Layer")->getInterfaceSortKey(), 0x40000004u);
  EXPECT_EQ(variable("color")->getInterfaceSortKey(), 0x90001000u);

  // Mark the trees through every access chain of the module.
  for (const char *Name : {"blk", "arr", "dv"}) {
    SpvVariable *V = variable(Name);
    // Trees have to be in place before the chains are visited, since the loop below skips a
    // variable without one.
    V->setUsageTree(V->getDataType()->buildUsageTree());
  }
  for (SpvInstruction *Chain : Context.getModule()->instructionsWithOpcode(65))
    if (auto *Base = spvDynCast<SpvVariable>(Chain->getOperand(0).getObject()))
      if (Base->getUsageTree())
        markUsedByAccessPath(Base->getUsageTree(), *Chain, 1, Chain->getOperandCount());
  SpvUsageNode *Block = variable("blk")->getUsageTree();
  EXPECT_TRUE(Block->Children[0]->Used && Block->Children[1]->Children[1]->Used);
  SpvUsageNode *Floats = variable("arr")->getUsageTree();
  ASSERT_EQ(Floats->Children.size(), 1u);
  EXPECT_TRUE(Floats->Children[0]->Used);
  SpvUsageNode *Doubles = variable("dv")->getUsageTree();
  // Use is tracked per component: the access chains reach dv.z but not dv.x.
  EXPECT_FALSE(Doubles->Children[0]->Used);
  EXPECT_TRUE(Doubles->Children[2]->Used) << "dv.z";
}

#ifdef SPV_HELD_OUT_SHADER_DIR
// Every located input and output of the held-out modules is walked to its
// end, in increasing slots inside the locations its type occupies.
TEST_F(SpvShaderLocationTest, HeldOutInterfacesWalkInsideTheirLocations) {
  // Counts the variables checked, so that an empty folder or an overly strict filter fails the
  // test at the end instead of passing it.
  unsigned Walked = 0;
  for (const auto &Entry : std::filesystem::directory_iterator(SPV_HELD_OUT_SHADER_DIR)) {
    if (Entry.path().extension() != ".spv")
      continue;
    readFile(Entry.path().string());
    for (SpvVariable *V : Context.getModule()->getGlobalVariables()) {
      const uint32_t *Location = V->findDecorationLiteral(SpvDecoration::Location);
      const SpvType *Data = V->getDataType();
      // Types with member Locations of their own are excluded, since those members may lie outside
      // the range computed from the variable's Location.
      if (!Location || !Data || (V->getStorageClass() != 1 && V->getStorageClass() != 3) ||
          Data->hasDecorationDeep(SpvDecoration::Location))
        continue;
      if (Data->getKind() == SpvObjectKind::TypeArray &&
          (V->isPerVertexArrayed() || V->isTessControlPerVertexOutput()))
        Data = Data->getSubType(0);
      // The range covers whole locations, so it can be wider than the walk: a dvec3 at location 4
      // is allowed 16 to 23 and visits 16 to 21.
      const int64_t First = int64_t(*Location) * 4;
      const int64_t End = First + 4 * int64_t(Data->getLocationCount());
      std::vector<int64_t> Slots = walkSlots(*V);
      // 4096 is the default limit of walkSlots; reaching it means the walk did not end.
      ASSERT_LT(Slots.size(), 4096u) << Entry.path() << " " << V->getName();
      EXPECT_FALSE(Slots.empty()) << Entry.path() << " " << V->getName();
      for (int64_t Slot : Slots)
        EXPECT_TRUE(Slot >= First && Slot < End)
            << Entry.path() << " " << V->getName() << " slot " << Slot;
      ++Walked;
    }
  }
  EXPECT_GT(Walked, 20u);
}
#endif

// The Location and Component decorations of one module as spirv-dis shows
// them, by raw id: the variables' and, per struct type, the members'.
struct DisassembledLocations {
  struct Place {
    // -1 marks a missing Location, as 0 is a valid one. A missing Component means 0.
    int64_t Location = -1;
    int64_t Component = 0;
  };
  std::map<uint32_t, Place> Objects;
  std::map<std::pair<uint32_t, uint32_t>, Place> Members;

  static DisassembledLocations of(const std::string &Path) {
    DisassembledLocations Result;
    std::string Text;
    if (FILE *Pipe =
            popen(("spirv-dis --raw-id --no-color --no-header '" + Path + "'").c_str(), "r")) {
      char Buffer[4096];
      size_t N;
      while ((N = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
        Text.append(Buffer, N);
      pclose(Pipe);
    }
    std::istringstream Lines(Text);
    std::string Line;
    while (std::getline(Lines, Line)) {
      std::istringstream Words(Line);
      std::string Opcode, Target, Decoration;
      uint32_t Member = 0;
      int64_t Value = 0;
      // A line reads like "OpDecorate %12 Location 3" or "OpMemberDecorate %7 1 Location 2", so
      // the member index comes between the id and the decoration.
      Words >> Opcode >> Target;
      // Lines such as "%5 = OpTypeFloat 32" put "=" in Target and end here. The raw ids leave only
      // digits after the percent sign, which std::stoul needs; it throws on a name.
      if (Target.size() < 2 || Target[0] != '%')
        continue;
      uint32_t Id = static_cast<uint32_t>(std::stoul(Target.substr(1)));
      if (Opcode == "OpMemberDecorate")
        Words >> Member;
      else if (Opcode != "OpDecorate")
        continue;
      // Decorations without a number, such as Block or BuiltIn Position, fail the read of Value;
      // numbered ones such as Binding fail the name check.
      if (!(Words >> Decoration >> Value) ||
          (Decoration != "Location" && Decoration != "Component"))
        continue;
      // operator[] creates a Place with the defaults on first use, so Location and Component can
      // come in either order and end up in the same entry.
      Place &P = Opcode == "OpDecorate" ? Result.Objects[Id] : Result.Members[{Id, Member}];
      (Decoration == "Location" ? P.Location : P.Component) = Value;
    }
    return Result;
  }
};

// Locations a value of Type takes: a location per four 32-bit words of a
// vector, per column, per element, per member.
int64_t locationsOf(const SpvType &Type) {
  // Worked out here without getLocationCount, so that the expected slots do not depend on the code
  // under test.
  switch (Type.getKind()) {
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray:
    if (Type.getKind() == SpvObjectKind::TypeVector) {
      // A component wider than 4 bytes takes two words, a smaller one still takes a whole word:
      // dvec3 gives 6 words and (6 + 3) / 4 = 2 locations, f16vec4 gives 4 words and 1 location.
      uint64_t Words = Type.getElementCount() * (Type.getSubType(0)->getSizeInBytes() > 4 ? 2 : 1);
      return int64_t((Words + 3) / 4);
    }
    return int64_t(Type.getElementCount()) * locationsOf(*Type.getSubType(0));
  case SpvObjectKind::TypeStruct: {
    int64_t Sum = 0;
    for (uint32_t M = 0; M < Type.getSubTypeCount(); ++M)
      Sum += locationsOf(*Type.getSubType(M));
    return Sum;
  }
  default:
    return 1;
  }
}

// The slots a walk of Type at Location and Component must visit, from the
// disassembly's decorations: a component's words one after the other, each
// column, element and member at the next free location, a member with a
// Location of its own at that one.
void expectedSlots(const DisassembledLocations &Dis, const SpvType &Type, int64_t Location,
                   int64_t Component, std::vector<int64_t> &Slots) {
  switch (Type.getKind()) {
  case SpvObjectKind::TypeStruct: {
    // Location is -1 when the variable has none; members are then skipped until one brings its
    // own.
    int64_t Next = Location;
    for (uint32_t M = 0; M < Type.getSubTypeCount(); ++M) {
      DisassembledLocations::Place Own;
      auto Found = Dis.Members.find({Type.getId(), M});
      if (Found != Dis.Members.end())
        Own = Found->second;
      // A member's Location also moves the ones after it: with 7 on a vec2, the next undecorated
      // member goes to 8.
      if (Own.Location >= 0)
        Next = Own.Location;
      // Members before the first location known have no slot.
      if (Next < 0)
        continue;
      expectedSlots(Dis, *Type.getSubType(M), Next, Own.Component, Slots);
      Next += locationsOf(*Type.getSubType(M));
    }
    return;
  }
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray: {
    const SpvType &Element = *Type.getSubType(0);
    // Each element starts on a whole location and repeats the same Component. For dvec3[2] at 3
    // the elements start at 3 and 5.
    for (uint32_t I = 0; I < Type.getElementCount(); ++I)
      expectedSlots(Dis, Element, Location + I * locationsOf(Element), Component, Slots);
    return;
  }
  case SpvObjectKind::TypeVector: {
    // Words run on past the location's end: a dvec4 at location 2 covers slots 8 to 15.
    uint64_t Words = Type.getElementCount() * (Type.getSubType(0)->getSizeInBytes() > 4 ? 2 : 1);
    for (uint64_t W = 0; W < Words; ++W)
      Slots.push_back(Location * 4 + Component + int64_t(W));
    return;
  }
  default:
    for (uint32_t W = 0; W < (Type.getSizeInBytes() > 4 ? 2u : 1u); ++W)
      Slots.push_back(Location * 4 + Component + W);
    return;
  }
}

// Every located input and output of the held-out modules, the reader's
// and ours is walked at exactly the slots that spirv-dis's Location * 4 +
// Component gives for the variable and each member.
TEST_F(SpvShaderLocationTest, WalksMatchTheDisassembledLocations) {
  unsigned Compared = 0;
  std::vector<std::string> Dirs;
#ifdef SPV_HELD_OUT_SHADER_DIR
  Dirs.push_back(SPV_HELD_OUT_SHADER_DIR);
#endif
#ifdef SPV_READER_SHADER_DIR
  Dirs.push_back(SPV_READER_SHADER_DIR);
#endif
  Dirs.push_back(SPV_QUERY_SHADER_DIR);
  for (const std::string &Dir : Dirs) {
    std::vector<std::string> Paths;
    for (const auto &Entry : std::filesystem::directory_iterator(Dir))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path().string());
    std::sort(Paths.begin(), Paths.end());
    for (const std::string &Path : Paths) {
      // The two sides meet by id, so the reader has to keep the ids of the file for the lookups of
      // variables and struct types to work.
      DisassembledLocations Dis = DisassembledLocations::of(Path);
      readFile(Path);
      for (SpvVariable *V : Context.getModule()->getGlobalVariables()) {
        const SpvType *Data = V->getDataType();
        if (!Data || (V->getStorageClass() != 1 && V->getStorageClass() != 3) ||
            V->findDecorationLiteral(SpvDecoration::BuiltIn))
          continue;
        auto Own = Dis.Objects.find(V->getId());
        bool Located = Own != Dis.Objects.end() && Own->second.Location >= 0;
        // A variable without a Location still counts when a member has one, as for a block with
        // located members only.
        if (!Located && !Data->hasDecorationDeep(SpvDecoration::Location))
          continue;
        if (Data->getKind() == SpvObjectKind::TypeArray &&
            (V->isPerVertexArrayed() || V->isTessControlPerVertexOutput()))
          Data = Data->getSubType(0);
        std::vector<int64_t> Expected;
        expectedSlots(Dis, *Data, Located ? Own->second.Location : -1,
                      Located ? Own->second.Component : 0, Expected);
        EXPECT_EQ(walkSlots(*V), Expected) << Path << " " << V->getName();
        ++Compared;
      }
    }
  }
  EXPECT_GT(Compared, 40u);
}

#endif

} // namespace
