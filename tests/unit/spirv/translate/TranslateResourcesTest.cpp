// Resource globals and their named metadata, as the landed readers of the
// pipeline read them back; link names of variables that share a name.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "target/Analysis/SpvDecorations.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstring>

using namespace llvm;

namespace pxc::test {
namespace {

#if defined(SPV_TRANSLATE_SHADER_DIR) && defined(SPV_TRANSLATE_ASSEMBLED)

// Translates compiled fragment and vertex shaders into LLVM modules and checks the globals that
// come out: link names, linkage, address spaces, value types and the decorations read back from
// named metadata. The usual path sets options in Driver.Request, reads a shader file, gives its
// objects default names, runs the translator and then finds a global from its SPIR-V name through
// the variable's link name. Options have to be in the request before translation starts. The last
// two tests call the translator's load and store helpers, and the search for root variables,
// directly.
enum : unsigned { InfoBinding = 9, InfoSet = 12, InfoLocation = 7, InfoFormat = 36 };

class TranslateResourcesTest : public SpvShaderModuleTest {
protected:
  // Translates fixtures/resources.frag, which must verify.
  std::unique_ptr<SpvToLlvmTranslator> translateResources() {
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/resources.frag.spv");
    // The copy is sorted by serial so that, where two variables share a name, which one is named
    // first does not depend on the set's own iteration order.
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    auto T = std::make_unique<SpvToLlvmTranslator>(M, Ctx);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
    // void. After a failure the helper therefore runs on and still returns the translator.
    EXPECT_TRUE(T->translateModule()) << Errors.text();
    std::string Problems;
    raw_string_ostream OS(Problems);
    // verifyModule returns true for a broken module, so false is the good result; its findings go
    // to OS.
    EXPECT_FALSE(verifyModule(*T->getLlvmModule(), &OS)) << OS.str();
    return T;
  }

  // Null means either that no variable has this name or that the module has no global under its
  // link name, so callers assert on the result. getNamedGlobal also finds globals of internal
  // linkage, which the vertex outputs made private depend on.
  const GlobalVariable *global(const SpvToLlvmTranslator &T, const std::string &Name) {
    SpvVariable *V = variable(Name);
    return V ? T.getLlvmModule()->getNamedGlobal(V->getLinkName()) : nullptr;
  }
};

TEST_F(TranslateResourcesTest, DecorationsReadBackByThePipeline) {
  auto T = translateResources();
  const GlobalVariable *Ubo = global(*T, "ubo");
  ASSERT_NE(Ubo, nullptr);
  // Each part carries its length in front: 3 for "ubo", then 5 for "Block".
  EXPECT_EQ(Ubo->getName(), "_I3ubo5Block");
  const NamedMDNode *Node = getSpvDecorationNode(Ubo);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(Node->getName(), "ubo");
  // A block's node carries its result id.
  EXPECT_EQ(getFirstDecorationValue(Node), variable("ubo")->getId());
  unsigned Value = 0;
  EXPECT_TRUE(getSpvDecoration(Ubo, InfoBinding, &Value));
  EXPECT_EQ(Value, 1u);
  // Value still holds 1 from the binding, so the 0 expected here has to be written by this lookup.
  EXPECT_TRUE(getSpvDecoration(Ubo, InfoSet, &Value));
  EXPECT_EQ(Value, 0u);
  EXPECT_EQ(T->getVariablesByName().at("ubo"), variable("ubo"));

  const GlobalVariable *Out = global(*T, "out");
  ASSERT_NE(Out, nullptr);
  // Unlike the block above, this variable's node starts with 0 and not with a result id.
  EXPECT_EQ(getFirstDecorationValue(getSpvDecorationNode(Out)), 0u);
  EXPECT_TRUE(getSpvDecoration(Out, InfoLocation, &Value));
  EXPECT_EQ(Value, 2u);
  EXPECT_EQ(Out->getAddressSpace(), 15u);

  // R64i shares Rg32i's format code.
  for (const char *Image : {"wide", "pair"}) {
    SCOPED_TRACE(Image);
    const GlobalVariable *G = global(*T, Image);
    ASSERT_NE(G, nullptr);
    EXPECT_TRUE(getSpvDecoration(G, InfoFormat, &Value));
    EXPECT_EQ(Value, 32u);
    EXPECT_EQ(G->getAddressSpace(), 10u);
  }
}

// Outputs of a vertex shader: those the next stage reads stay shared, the
// others become private; before a geometry or tessellation stage, kind 63
// is the output's place among the components that stage reads.
TEST_F(TranslateResourcesTest, VertexOutputsTheNextStageReads) {
  enum : uint32_t { StageVertex = 0x1, StageGeometry = 0x8, StageFragment = 0x10 };
  enum : unsigned { InfoSlot = 63 };
  constexpr unsigned NoSlot = ~0u;
  const struct {
    uint32_t StageMask;
    uint32_t Table;
    // Per output a, b, c, d: whether it stays shared, and its slot.
    bool Shared[4];
    unsigned Slot[4];
  } Cases[] = {
      // Location 0 whole, location 2 components 0 and 2: c after a's four
      // components, d after c's one.
      {StageVertex | StageGeometry | StageFragment,
       BIL_COMPONENTS_GEOMETRY,
       {true, false, true, true},
       {0, NoSlot, 4, 5}},
      // Before the fragment stage, outputs carry no slot.
      {StageVertex | StageFragment,
       BIL_COMPONENTS_FRAGMENT,
       {true, false, true, true},
       {NoSlot, NoSlot, NoSlot, NoSlot}},
      // The last stage: every written output leaves it.
      {StageVertex,
       BIL_COMPONENTS_FRAGMENT,
       {true, true, true, true},
       {NoSlot, NoSlot, NoSlot, NoSlot}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.StageMask);
    // The request outlives one case, so a row filled for an earlier case would still be there for
    // the next.
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    Driver.Request.stageMask = C.StageMask;
    // Four bits per location, lowest first: the word is 0x50F, so location 0 has 0xF, location 1
    // has nothing, and location 2 has 0x5, its components 0 and 2.
    Driver.Request.componentTables[C.Table][0] = 0xF | 0x5u << 8;
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/outputs.vert.spv");
    for (SpvObject *Object : M.getObjectSet())
      Object->assignDefaultName();
    SpvToLlvmTranslator T(M, Ctx);
    ASSERT_TRUE(T.translateModule()) << Errors.text();
    std::string Problems;
    raw_string_ostream OS(Problems);
    EXPECT_FALSE(verifyModule(*T.getLlvmModule(), &OS)) << OS.str();
    const char *Names[] = {"a", "b", "c", "d"};
    for (unsigned I = 0; I < 4; ++I) {
      SCOPED_TRACE(Names[I]);
      const GlobalVariable *G = global(T, Names[I]);
      ASSERT_NE(G, nullptr);
      EXPECT_EQ(G->hasInternalLinkage(), !C.Shared[I]);
      // The lookup's result is ignored on purpose: an output without the decoration leaves Slot at
      // NoSlot, so one comparison covers both present and absent slots.
      unsigned Slot = NoSlot;
      getSpvDecoration(G, InfoSlot, &Slot);
      EXPECT_EQ(Slot, C.Slot[I]);
    }
  }
}

TEST_F(TranslateResourcesTest, VariablesOfOneNameGetDistinctLinkNames) {
  auto T = translateResources();
  std::vector<std::string> Names;
  for (const GlobalVariable &G : T->getLlvmModule()->globals())
    if (G.getName().contains("color"))
      Names.push_back(G.getName().str());
  // Sorted so that the comparison does not depend on the order of the globals in the module.
  std::sort(Names.begin(), Names.end());
  // The suffix is counted in the length prefix: "color" gives 5 and "color_0" gives 7. The type
  // part is the same for both, so only the name keeps them apart.
  EXPECT_EQ(Names, (std::vector<std::string>{"_I5colorDv4_f", "_I7color_0Dv4_f"}));
  // The metadata goes by the variable's name, not its link name, so the suffix also keeps the two
  // sets of decorations in separate nodes.
  EXPECT_NE(T->getLlvmModule()->getNamedMetadata("color"), nullptr);
  EXPECT_NE(T->getLlvmModule()->getNamedMetadata("color_0"), nullptr);
}

TEST_F(TranslateResourcesTest, SamplerArraysWithAndWithoutHandlePointers) {
  const struct {
    uint8_t HandleArrays;
    const char *Type;
  } Cases[] = {
      {0, "[4 x %sampler] addrspace(31)*"},
      {1, "[4 x %sampler addrspace(31)*]"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Type);
    // Has to precede translateResources, which reads and translates the shader anew for each case.
    // With 0 the global holds one pointer to an array of four samplers, with 1 an array of four
    // pointers.
    Driver.Request.indirectDescriptorArrays = C.HandleArrays;
    auto T = translateResources();
    const GlobalVariable *Samplers = global(*T, "samplers");
    ASSERT_NE(Samplers, nullptr);
    std::string Text;
    raw_string_ostream OS(Text);
    // The value type is what the global holds; the type of the global itself would add one more
    // pointer level.
    Samplers->getValueType()->print(OS);
    EXPECT_EQ(OS.str(), C.Type);
  }
}

TEST_F(TranslateResourcesTest, BoundedStorageBufferStoresGoThroughGlobalMemory) {
  const struct {
    uint8_t Option;
    bool Cast; // stores go through address space 1
  } Cases[] = {{0, true}, {1, false}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Option);
    Driver.Request.boundedStorageBufferPointers = C.Option;
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/resources.frag.spv");
    SpvType *Uint = M.getIntType(32, false);
    // The shader file does not supply this buffer: it is built by hand and added before the
    // translator is made, then translated by an explicit call below.
    auto *Buffer =
        new SpvVariable(SpvType::getPointerTo(Uint, /*StorageBuffer*/ 12), 12, nullptr, nullptr);
    M.addEntity(Buffer, 0);
    Buffer->setName("buffer");
    SpvToLlvmTranslator T(M, Ctx);
    ASSERT_TRUE(T.translateModule()) << Errors.text();
    GlobalVariable *G = T.translateGlobalVariable(Buffer);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->getAddressSpace(), 33u); // a fragment shader's storage buffer

    Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                   GlobalValue::ExternalLinkage, "accesses", *T.getLlvmModule());
    // The helpers below emit through the translator's builder, so it needs a block to insert into
    // first.
    T.getBuilder().SetInsertPoint(BasicBlock::Create(Ctx, "", F));
    LoadInst *Load = T.loadWithAccess(Type::getInt32Ty(Ctx), G, {}, Buffer);
    // Storing the loaded value back gives the store an operand of the right type without a further
    // constant.
    StoreInst *Store = T.storeWithAccess(Load, G, {}, Buffer);
    T.getBuilder().CreateRetVoid();
    // Loads of a stage that has bounded pointers read them directly.
    EXPECT_EQ(Load->getPointerAddressSpace(), 33u);
    // Only the store depends on the option: with 0 its pointer is cast to address space 1, with 1
    // it stays in 33 like the load's.
    EXPECT_EQ(Store->getPointerAddressSpace(), C.Cast ? 1u : 33u);
    EXPECT_EQ(Load->getAlign(), Align(4));
    std::string Problems;
    raw_string_ostream OS(Problems);
    EXPECT_FALSE(verifyFunction(*F, &OS)) << OS.str();
  }
}

TEST_F(TranslateResourcesTest, RootVariablesOfImageHandles) {
  SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/roots.frag.spv");
  // Looks only among instructions of the two listed opcodes and gives null when none has the name.
  auto instruction = [&](const char *Name) -> SpvObject * {
    for (uint32_t Opcode : {61u, 1u})
      for (SpvInstruction *Inst : M.instructionsWithOpcode(Opcode))
        if (Inst->getName() == Name)
          return Inst;
    return nullptr;
  };
  std::set<SpvVariable *, SpvSerialLess> Roots;
  ASSERT_NE(instruction("copied"), nullptr);
  EXPECT_TRUE(collectRootVariables(instruction("copied"), Roots));
  EXPECT_EQ(Roots, (std::set<SpvVariable *, SpvSerialLess>{variable("image")}));

  // Without this the image found by the first search would still be in the set and the check for
  // an empty one would fail.
  Roots.clear();
  SpvObject *Unknown = instruction("unknown");
  // The value may be held as a constant instead of an instruction, so the constants are searched
  // when the first lookup finds nothing.
  if (!Unknown)
    for (SpvObject *Constant : M.getConstants())
      if (Constant->getName() == "unknown")
        Unknown = Constant;
  ASSERT_NE(Unknown, nullptr);
  // A value that leads back to no variable must give false and also leave the set untouched.
  EXPECT_FALSE(collectRootVariables(Unknown, Roots));
  EXPECT_TRUE(Roots.empty());
}

#endif

} // namespace
} // namespace pxc::test
