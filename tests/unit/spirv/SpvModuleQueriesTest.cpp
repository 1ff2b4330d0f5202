// Whole-module queries: execution model and modes, work-group size, the
// next stage, built-ins, view index, per-sample shading, return blocks.
#include "BilFakeDriver.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Ties the base fixture's module M to a compile context over a fake driver request. Tests change
// the request's fields between queries and expect the next answer to follow them.
class SpvModuleQueriesTest : public SpvModelTest {
protected:
  // The values come from separate number spaces, so repeats are fine: LocalSize, an execution
  // mode, and Sample, a decoration, are both 17. BuiltIn is also a decoration, and the Op names
  // are opcodes.
  enum : uint32_t {
    LocalSize = 17,
    LocalSizeId = 38,
    InputPoints = 19,
    InputLines = 20,
    InputLinesAdjacency = 21,
    Triangles = 22,
    InputTrianglesAdjacency = 23,
    BuiltIn = 11,
    Sample = 17,
    OpBranch = 249,
    OpReturn = 253,
    OpReturnValue = 254,
    OpImageRead = 98,
  };

  // M belongs to the base class, so it exists before Context does and can be linked to it in the
  // constructor body.
  SpvModuleQueriesTest() : Context(&Driver.Request, Ctx) { M.setCompileContext(&Context); }
  // Context is destroyed before the base class and its module. Clearing the link first keeps M
  // from pointing at a context that is gone while it is torn down.
  ~SpvModuleQueriesTest() override { M.setCompileContext(nullptr); }

  SpvEntryPoint *entryPoint(uint32_t Model) {
    return adopt(new SpvEntryPoint(Model, SpvType::getFunctionType(Void, {}), 0));
  }
  static std::vector<SpvOperand> literals(std::vector<uint32_t> Values) {
    std::vector<SpvOperand> Operands;
    for (uint32_t V : Values)
      Operands.push_back(SpvOperand::literal(V));
    return Operands;
  }
  // Makes a constant vector with one component per value and marks it as built-in 25, the
  // work-group size. The vector length follows the list, which lets a test build one with the
  // wrong number of components.
  SpvConstant *uvec(std::vector<uint32_t> Values) {
    std::vector<SpvObject *> Elements;
    for (uint32_t V : Values)
      Elements.push_back(Uint32->getIntConstant(V));
    auto *Composite = new SpvConstantComposite(
        SpvType::getVectorOf(static_cast<uint32_t>(Values.size()), Uint32));
    Composite->setElements(Elements);
    // Set before the constant enters the module. The tests find it under key 25 without
    // registering it themselves, so adding it must be what files it.
    Composite->setDecoration(BuiltIn, {SpvOperand::literal(25)});
    M.addEntity(Composite, 0);
    return Composite;
  }

  llvm::LLVMContext Ctx;
  FakeDriver Driver;
  SpvCompileContext Context;
};

// Fixes the fallback of each query for a module with no entry point: model 6, a 1x1x1 group, six
// input vertices and plain false answers. None of them may rely on an entry point being there.
TEST_F(SpvModuleQueriesTest, ModulesWithoutEntryPoints) {
  EXPECT_EQ(M.getExecutionModel(), 6u);
  EXPECT_EQ(M.findExecutionMode(LocalSize), nullptr);
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{1, 1, 1}));
  EXPECT_EQ(M.getGeometryInputVertexCount(), 6u);
  EXPECT_FALSE(M.isGraphicsStage());
  EXPECT_FALSE(M.requiresSampleRateShading());
  // Begin equals end here, so a loop over the return blocks does not run at all.
  EXPECT_TRUE(M.returnBlocks() == M.returnBlocksEnd());
}

// The sources are added from weakest to strongest and none is removed, so each new answer proves
// precedence over those before it: 1,1,1, then 16,1,1, then 8,4,1, then 32,1,1.
TEST_F(SpvModuleQueriesTest, WorkgroupSizeSources) {
  SpvEntryPoint *Main = entryPoint(5);
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{1, 1, 1}));
  // The operands here are constants and not literals, so the query has to read the values 16, 1
  // and 1 out of the objects.
  Main->setExecutionMode(LocalSizeId, {SpvOperand(Uint32->getIntConstant(16)),
                                       SpvOperand(Uint32->getIntConstant(1)),
                                       SpvOperand(Uint32->getIntConstant(1))});
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{16, 1, 1}));
  Main->setExecutionMode(LocalSize, literals({8, 4, 1}));
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{8, 4, 1})) << "LocalSize before LocalSizeId";
  // Both execution modes are still set at this point, which makes the change from 8,4,1 to 32,1,1
  // the work of the decorated constant alone.
  SpvConstant *Size = uvec({32, 1, 1});
  EXPECT_EQ(M.findBuiltInObject(25), Size);
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{32, 1, 1})) << "the built-in wins";
}

// The two-component vector has the same decoration as a valid size, but it must be passed over,
// and the answer stays at the mode's 8,8,1.
TEST_F(SpvModuleQueriesTest, WorkgroupSizeBuiltInMustBeThreeInts) {
  entryPoint(5)->setExecutionMode(LocalSize, literals({8, 8, 1}));
  uvec({5, 6});
  EXPECT_EQ(M.getWorkgroupSize(), (SpvWorkgroupSize{8, 8, 1}));
}

TEST_F(SpvModuleQueriesTest, GeometryInputVertexCounts) {
  // The last row uses a mode that says nothing about geometry input and expects 6, the same answer
  // as with no entry point.
  const std::pair<uint32_t, uint32_t> Cases[] = {{InputPoints, 1},
                                                 {InputLines, 2},
                                                 {InputLinesAdjacency, 4},
                                                 {Triangles, 3},
                                                 {InputTrianglesAdjacency, 6},
                                                 {LocalSize, 6}};
  for (const auto &C : Cases) {
    // A new module for each row keeps the modes from piling up on one entry point, where an
    // earlier row could decide the result.
    SpvModule One;
    auto *Main = new SpvEntryPoint(3, nullptr, 0);
    One.addEntity(Main, 0);
    Main->setExecutionMode(C.first, {});
    EXPECT_EQ(One.getGeometryInputVertexCount(), C.second) << C.first;
  }
}

TEST_F(SpvModuleQueriesTest, NextPipelineStage) {
  Driver.Request.stageMask = 0x19; // vertex, geometry, fragment
  // The mask has bits 0, 3 and 4 set. From 0 the next set bit is 3, and 1 and 2 also lead to 3
  // though they are not in the mask themselves. From 3 comes 4, and nothing lies above 4. The
  // all-ones stage must give no next stage as well.
  const std::pair<uint32_t, uint32_t> Cases[] = {{0, 3},
                                                 {1, 3},
                                                 {2, 3},
                                                 {3, 4},
                                                 {4, SpvNoNextStage},
                                                 {5, SpvNoNextStage},
                                                 {0xFFFFFFFF, SpvNoNextStage}};
  for (const auto &C : Cases)
    EXPECT_EQ(M.nextPipelineStage(C.first), C.second) << C.first;
  // With bit 0 alone in the mask, the vertex stage has no successor.
  Driver.Request.stageMask = 0x1;
  EXPECT_EQ(M.nextPipelineStage(0), SpvNoNextStage);
}

TEST_F(SpvModuleQueriesTest, ViewIndexAndBoundedPointers) {
  // This request field stays 1 throughout the test, so the different answers of the two modules
  // come from their entry points.
  Driver.Request.viewIndex = 1;
  entryPoint(0);
  EXPECT_FALSE(M.usesViewIndex()) << "a multiview vertex shader without ViewIndex";
  EXPECT_EQ(M.usesBoundedStorageBufferPointers(), 0);
  Driver.Request.boundedStorageBufferPointers = 2;
  EXPECT_EQ(M.usesBoundedStorageBufferPointers(), 2) << "the driver's byte as it is";

  // The context answers for the module it compiles.
  SpvCompileContext FragmentContext(&Driver.Request, Ctx);
  FragmentContext.adoptModule(std::make_unique<SpvModule>());
  SpvModule &Fragment = *FragmentContext.getModule();
  Fragment.addEntity(new SpvEntryPoint(4, nullptr, 0), 0);
  // Same request as for M, but the entry point has model 4 instead of 0, and the answer turns to
  // true.
  EXPECT_TRUE(Fragment.usesViewIndex());
  // With the driver's byte at 0 this module still answers 1, so a 0 leaves the decision to the
  // query, whereas the 2 above was passed on unchanged.
  Driver.Request.boundedStorageBufferPointers = 0;
  EXPECT_EQ(Fragment.usesBoundedStorageBufferPointers(), 1);
}

TEST_F(SpvModuleQueriesTest, SampleRateShading) {
  entryPoint(4);
  SpvType *Image = SpvType::getImageTypeFor(Float32, 6, 0, false, false, 2, 0, 0);
  SpvVariable *Subpass = globalVariable(Image, 0);
  SpvBlock *B = adopt(new SpvBlock(function()));
  // The read below takes the loaded image and not the variable, so the module contains the usual
  // chain of variable, load and image read.
  SpvInstruction *Load = instruction(OpLoad, Image, {SpvOperand(Subpass)}, B);
  instruction(OpImageRead, SpvType::getVectorOf(4, Float32), {SpvOperand(Load)}, B);

  // The module stays the same from here on and only the request changes. The answer must therefore
  // be worked out on each call: false at 1 sample, true at 4.
  Driver.Request.sampleCount = 1;
  EXPECT_FALSE(M.requiresSampleRateShading());
  Driver.Request.sampleCount = 4;
  EXPECT_TRUE(M.requiresSampleRateShading()) << "a subpass read at 4 samples";
  // The comparison with true would fail on a raw 3, so any such setting has to come back as a
  // plain yes.
  Driver.Request.forceSampleRateShading = 3;
  EXPECT_EQ(M.isSampleRateShading(), true);
}

// Three things come together here: 4 samples, a Sample decoration on an input and the capability.
// The first two are in place from the start, and the capability is added last.
TEST_F(SpvModuleQueriesTest, SampleDecoratedInputMembers) {
  entryPoint(4);
  Driver.Request.sampleCount = 4;
  auto *Block = adopt(new SpvTypeStruct({Float32, Float32}));
  // Indexing the map is enough to create the decoration, which carries no operands. It sits on the
  // second member only, so the query can't stop at the first.
  Block->getMemberDecorations(1)[Sample];
  // The block is wrapped in an array of two, so the decoration is reached only by going through
  // the array to the struct's members.
  globalVariable(SpvType::getArrayOfLength(Uint32->getIntConstant(2), Block, {}),
                 StorageClassInput);
  EXPECT_FALSE(M.requiresSampleRateShading()) << "without SampleRateShading";
  // Nothing else changes between the two checks, so the capability alone turns the answer to true.
  M.Capabilities.push_back(35);
  EXPECT_TRUE(M.requiresSampleRateShading());
}

TEST_F(SpvModuleQueriesTest, BuiltInIndexKeysByStorageClass) {
  entryPoint(4);
  SpvVariable *In = globalVariable(Uint32, StorageClassInput);
  SpvVariable *Out = globalVariable(Uint32, StorageClassOutput);
  In->setDecoration(BuiltIn, {SpvOperand::literal(20)});
  Out->setDecoration(BuiltIn, {SpvOperand::literal(20)});
  // The decorations were set after the variables had been created, so the index has to be told
  // about them explicitly.
  M.registerBuiltInsOf(In, true);
  M.registerBuiltInsOf(Out, true);
  // One built-in number, 20, is filed under two keys, 5585 for the input and 5586 for the output,
  // so neither variable hides the other.
  EXPECT_EQ(M.findBuiltInObject(5585), In);
  EXPECT_EQ(M.findBuiltInObject(5586), Out);
  EXPECT_FALSE(M.hasReadOfBuiltIn5585());
  // A load is what counts as a read: the built-in is present before this line and still reported
  // as unread. The output is never loaded, so its key stays unread.
  instruction(OpLoad, Uint32, {SpvOperand(In)}, adopt(new SpvBlock(function())));
  EXPECT_TRUE(M.hasReadOfBuiltIn5585());
  EXPECT_FALSE(M.hasReadOfBuiltIn5586());

  // A block variable is filed under each of its members' built-ins.
  auto *PerVertex = adopt(new SpvTypeStruct({SpvType::getVectorOf(4, Float32), Float32}));
  PerVertex->getMemberDecorations(0)[BuiltIn] = {SpvOperand::literal(0)};
  PerVertex->getMemberDecorations(1)[BuiltIn] = {SpvOperand::literal(1)};
  // The member decorations are already in place here, so creating the variable files it, and no
  // call to registerBuiltInsOf is needed.
  SpvVariable *Block = globalVariable(PerVertex, StorageClassOutput);
  EXPECT_EQ(M.findBuiltInObject(5570), Block) << "Position of an output";
  EXPECT_EQ(M.findBuiltInObject(5574), Block);
  // With false, the same call takes the variable's entries out again.
  M.registerBuiltInsOf(Block, false);
  EXPECT_EQ(M.findBuiltInObject(5570), nullptr);
}

TEST_F(SpvModuleQueriesTest, BuiltInIndexDirectionKeys) {
  // InputKey is expected for an input variable and OtherKey for everything else. Rows with equal
  // keys are built-ins that make no difference between directions.
  struct Case {
    uint32_t BuiltIn, InputKey, OtherKey;
  };
  // Position, PointSize, ClipDistance, CullDistance, PrimitiveId and
  // SampleMask have a key per direction; any other built-in is its own key.
  const Case Cases[] = {{0, 5569, 5570}, {1, 5573, 5574}, {3, 5577, 5578},
                        {4, 5581, 5582}, {7, 5593, 5594}, {20, 5585, 5586},
                        {2, 2, 2},       {15, 15, 15},    {28, 28, 28}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.BuiltIn);
    SpvVariable *In = globalVariable(Uint32, StorageClassInput);
    SpvVariable *Out = globalVariable(Uint32, StorageClassOutput);
    SpvVariable *Private = globalVariable(Uint32, 6);
    EXPECT_EQ(SpvModule::getBuiltInKey(K.BuiltIn, In), K.InputKey);
    EXPECT_EQ(SpvModule::getBuiltInKey(K.BuiltIn, Out), K.OtherKey);
    // Only the input storage class selects the input key, so a Private variable is treated like an
    // output.
    EXPECT_EQ(SpvModule::getBuiltInKey(K.BuiltIn, Private), K.OtherKey);
    // Not a variable: keyed as an output.
    EXPECT_EQ(SpvModule::getBuiltInKey(K.BuiltIn, Uint32), K.OtherKey);

    // A pair goes after the pairs of its key; removal takes only the
    // object's own.
    M.updateBuiltInIndex(K.BuiltIn, Out, true);
    // Added after Out under the same key, so it stays hidden behind Out until Out is removed.
    M.updateBuiltInIndex(K.BuiltIn, Private, true);
    M.updateBuiltInIndex(K.BuiltIn, In, true);
    EXPECT_EQ(M.findBuiltInObject(K.OtherKey), Out);
    // For built-in 0, In is alone under 5569 and is found. For built-in 2, all three variables
    // share key 2, and the first one added, Out, is returned.
    EXPECT_EQ(M.findBuiltInObject(K.InputKey), K.InputKey == K.OtherKey ? Out : In);
    // Taking out Out must leave the other entries of the key alone, so Private, the next in order,
    // comes to the front.
    M.updateBuiltInIndex(K.BuiltIn, Out, false);
    EXPECT_EQ(M.findBuiltInObject(K.OtherKey), Private);
    M.updateBuiltInIndex(K.BuiltIn, Private, false);
    M.updateBuiltInIndex(K.BuiltIn, In, false);
    // Both keys are empty again at the end of each round, so no row depends on the rows before it.
    EXPECT_EQ(M.findBuiltInObject(K.InputKey), nullptr);
    EXPECT_EQ(M.findBuiltInObject(K.OtherKey), nullptr);
  }
}

// The three entry points cover a function with two return blocks, one with a single return block
// and one with no blocks, which the walk has to pass without yielding anything.
TEST_F(SpvModuleQueriesTest, ReturnBlockWalk) {
  SpvEntryPoint *First = entryPoint(0);
  SpvEntryPoint *Second = entryPoint(0);
  entryPoint(0); // no blocks at all
  // Returns sit at indexes 2 and 5, with branches before and between them. The walk must skip
  // several blocks at a time and accept both OpReturn and OpReturnValue.
  const uint32_t Terminators[] = {OpBranch, OpBranch, OpReturn, OpBranch, OpBranch, OpReturnValue};
  std::vector<SpvBlock *> Blocks;
  for (uint32_t Opcode : Terminators) {
    Blocks.push_back(adopt(new SpvBlock(First)));
    instruction(Opcode, nullptr, {}, Blocks.back());
  }
  // Lies in the second function, so reaching it shows that the walk goes on from one function to
  // the next and starts again at that function's first block.
  SpvBlock *Late = adopt(new SpvBlock(Second));
  instruction(OpReturn, nullptr, {}, Late);

  std::vector<SpvBlock *> Seen;
  for (SpvReturnBlockIterator It = M.returnBlocks(); !(It == M.returnBlocksEnd());) {
    Seen.push_back(It.getBlock());
    // The caller steps past the block it has just handled, and next() then moves on to the
    // following return block, if need be in a later function.
    ++It.BlockIndex;
    It.next();
  }
  EXPECT_EQ(Seen, (std::vector<SpvBlock *>{Blocks[2], Blocks[5], Late}));
}

TEST_F(SpvModuleQueriesTest, TransformFeedbackDecorationsAndMetadata) {
  SpvVariable *Target = globalVariable(Float32, StorageClassOutput);
  SpvVariable *Source = globalVariable(Float32, StorageClassOutput);
  Target->setDecoration(36, {SpvOperand::literal(1)});
  Target->setDecoration(35, {SpvOperand::literal(4)});
  Source->setDecoration(35, {SpvOperand::literal(12)});
  // Target starts with 36 = 1 and 35 = 4, and the source has only 35 = 12. The copy overwrites 35
  // with 12 and leaves 36 at 1.
  Target->copyTransformFeedbackDecorations(*Source);
  EXPECT_EQ(*Target->findDecorationLiteral(35), 12u);
  EXPECT_EQ(*Target->findDecorationLiteral(36), 1u) << "absent from the source: kept";
  // The largest 32-bit value shows that the number is written as unsigned; a signed conversion
  // would give -1.
  EXPECT_EQ(getMDStringForUint(Ctx, 4294967295u)->getString(), "4294967295");
}

} // namespace
