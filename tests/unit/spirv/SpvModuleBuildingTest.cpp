// The module building toolkit on small modules: getters, rebuilt types,
// builders, calls, interface variables and the queries over them. The model
// checker runs after every case.
#include "BilFakeDriver.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModuleBuilding.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>

using namespace pxc;
using namespace pxc::test;

namespace {

// Gives each test a module with a compile context on top of the base fixture. The context reads a
// fake driver request, whose stage mask and component tables tests fill in to pose as a pipeline.
// The error channel collects what the toolkit reports, so tests can count errors or require that
// there are none. Tests build through the module's getters and builders, compare the resulting
// pointers, opcodes and decorations, and mostly finish with the model checker.
class SpvModuleBuildingTest : public SpvModelTest {
protected:
  // Numbers of the SPIR-V execution models, storage classes and opcodes that the cases need. The
  // two Stage values are instead bits of the request's stage mask, where a stage's bit is 1
  // shifted by its execution model: Fragment is 4, so its bit is 0x10.
  enum : uint32_t {
    Vertex = 0,
    Geometry = 3,
    Fragment = 4,
    StorageClassFunction = 7,
    StorageClassStorageBuffer = 12,
    OpAccessChain = 65,
    OpReturn = 253,
    OpINotEqual = 171,
    OpCompositeExtract = 81,
    OpBranchConditional = 250,
    OpFunctionCall = 57,
    StageVertex = 0x1,
    StageFragment = 0x10,
  };

  SpvModuleBuildingTest() : Errors(Ctx), Context(&Driver.Request, Ctx) {
    // The tables start out with no component enabled, so a test sees only the masks it sets.
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    M.setCompileContext(&Context);
  }
  // The module belongs to the base class and outlives the context, which is a member of this one.
  // It must let go of the context before that is destroyed.
  ~SpvModuleBuildingTest() override { M.setCompileContext(nullptr); }

  // An entry point of Model with one block ending in OpReturn.
  SpvEntryPoint *entryPoint(uint32_t Model) {
    // The OpReturn made here is the block's last instruction, which the tests take as the anchor
    // for inserting before the end.
    auto *Entry = adopt(new SpvEntryPoint(Model, SpvType::getFunctionType(Void, {}), 0));
    SpvBlock *Block = adopt(new SpvBlock(Entry));
    instruction(OpReturn, nullptr, {}, Block);
    return Entry;
  }
  // The function must have a block, since front() on an empty list is undefined. A function that
  // is only declared must not be passed.
  static SpvBlock *firstBlock(SpvFunction *F) { return F->getBlocks().front(); }
  // 0xFFFFFFFF stands for a decoration that is not there. None of the expected values equals it,
  // so a missing decoration fails the comparison.
  static uint32_t literalOf(const SpvDecorationMap &Map, int32_t N) {
    const uint32_t *Value = SpvObject::findDecorationLiteral(Map, N);
    return Value ? *Value : 0xFFFFFFFF;
  }
  std::vector<uint32_t> opcodesOf(SpvBlock *Block) {
    std::vector<uint32_t> Opcodes;
    for (SpvInstruction *I = Block->getFirstInstruction(); I; I = I->getNext())
      Opcodes.push_back(I->getOpcode());
    return Opcodes;
  }

  // The order of these members matters: the channel is built on the LLVM context, and the compile
  // context on both the request and the LLVM context. They are destroyed in reverse.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext Context;
};

TEST_F(SpvModuleBuildingTest, FunctionTypeGetterLeavesTheUsesAsTheyWere) {
  SpvType *First = SpvType::getFunctionType(Float32, {Int32, Int32});
  // Addresses of the uses are recorded, not just their number. A lookup that left a use behind or
  // changed the order of the list would show.
  std::vector<const SpvUse *> IntUses = usesOf(Int32);
  std::vector<const SpvUse *> FloatUses = usesOf(Float32);
  EXPECT_EQ(SpvType::getFunctionType(Float32, {Int32, Int32}), First);
  EXPECT_EQ(usesOf(Int32), IntUses);
  EXPECT_EQ(usesOf(Float32), FloatUses);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, UniqueStructsAndArrays) {
  SpvType *S = M.getStructType({Float32, Int32}, {"a", "b"}, {}, {});
  // Names take no part in the match.
  EXPECT_EQ(M.getStructType({Float32, Int32}, {"x", "y"}, {}, {}), S);
  // The second request returned the first struct, and the names given with that request did not
  // overwrite the earlier ones.
  EXPECT_EQ(spvDynCast<SpvTypeStruct>(S)->getMemberNames()[0], "a");
  SpvDecorationMap Offsets;
  Offsets.set(SpvDecoration::Offset, {SpvOperand::literal(4)});
  // An Offset on the second member alone is enough to make this a different type.
  EXPECT_NE(M.getStructType({Float32, Int32}, {}, {SpvDecorationMap(), Offsets}, {}), S);
  SpvType *A = SpvType::getArrayOf(Float32, 3, {});
  EXPECT_EQ(SpvType::getArrayOf(Float32, 3, {}), A);
  // The length is itself a unique constant, so asking for 3 again must return the same object.
  EXPECT_EQ(spvDynCast<SpvTypeArray>(A)->getLength(), M.getUintConstant(3));
  EXPECT_EQ(Float32->getFloatConstant(1.5), Float32->getFloatConstant(1.5));
  EXPECT_EQ(Int32->getIntConstant(7), Int32->getIntConstant(7));
  EXPECT_EQ(Bool->getBoolConstant(true), Bool->getBoolConstant(true));
  EXPECT_TRUE(checkSpvModel(&M));
}

// Types a reader enters are filed for lookup only when one is first looked
// up: one re-pointed meanwhile is found under its new content, one
// destroyed meanwhile is not found, and of two equal ones the first wins.
TEST_F(SpvModuleBuildingTest, TypesEnteredBeforeTheFirstLookup) {
  SpvConstant *Four = M.getUintConstant(4);
  auto *Moved = new SpvTypeArray(Four, Int32);
  M.addEntity(Moved, 0);
  // Turns int[4] into float[4] before anything has been looked up. Filing it under the content it
  // had on entry would make the float lookup miss it.
  Moved->setSubType(0, Float32);
  auto *Gone = new SpvTypeArray(Four, Bool);
  M.addEntity(Gone, 0);
  delete Gone;
  auto *First = new SpvTypeArray(Four, Uint32);
  auto *Second = new SpvTypeArray(Four, Uint32);
  M.addEntity(First, 0);
  M.addEntity(Second, 0);

  // The first lookup, which files what was entered so far: the re-pointed array under float, and
  // the first of the two equal uint arrays.
  EXPECT_EQ(SpvType::getArrayOf(Float32, 4, {}), Moved);
  EXPECT_EQ(SpvType::getArrayOf(Uint32, 4, {}), First);
  size_t Types = M.getTypes().size();
  SpvType *Ints = SpvType::getArrayOf(Int32, 4, {});
  EXPECT_NE(Ints, Moved);
  SpvType *Bools = SpvType::getArrayOf(Bool, 4, {});
  // Neither int[4] nor bool[4] exists any more, one re-pointed and the other destroyed, so both
  // lookups must create a type.
  EXPECT_EQ(M.getTypes().size(), Types + 2);
  EXPECT_EQ(spvDynCast<SpvTypeArray>(Bools)->getElementType(0), Bool);
  // The checker takes no duplicates.
  delete Second;
  // Removing the duplicate must not take the entry of the one that was found.
  EXPECT_EQ(SpvType::getArrayOf(Uint32, 4, {}), First);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, ExplicitLayout) {
  SpvType *Vec3 = SpvType::getVectorOf(3, Float32);
  auto *Laid = spvDynCast<SpvTypeStruct>(
      M.getStructType({Float32, Vec3, Float32}, {}, {}, {})->withExplicitLayout());
  ASSERT_TRUE(Laid);
  // The vector is aligned to 16, so it starts at 16 and not at 4. Its three floats end at 28, yet
  // the last member goes to 32: the vector takes up a full 16 bytes.
  const uint32_t Offsets[] = {0, 16, 32};
  for (uint32_t I = 0; I < 3; ++I)
    EXPECT_EQ(literalOf(Laid->getMemberDecorations(I), SpvDecoration::Offset), Offsets[I]) << I;

  SpvType *Array = SpvType::getArrayOf(Float32, 4, {})->withExplicitLayout();
  // A float needs 4 bytes, but the array's elements are spaced 16 apart.
  EXPECT_EQ(literalOf(Array->getDecorations(), SpvDecoration::ArrayStride), 16u);

  SpvDecorationMap Stride8;
  Stride8.set(SpvDecoration::MatrixStride, {SpvOperand::literal(8)});
  SpvType *Matrix = SpvType::getMatrixOf(2, SpvType::getVectorOf(2, Float32), Stride8);
  // A stride that is already set is kept, while the same matrix without one gets 16 below.
  EXPECT_EQ(literalOf(Matrix->withExplicitLayout()->getDecorations(), SpvDecoration::MatrixStride),
            8u);
  SpvType *Plain = SpvType::getMatrixOf(2, SpvType::getVectorOf(2, Float32), {});
  EXPECT_EQ(literalOf(Plain->withExplicitLayout()->getDecorations(), SpvDecoration::MatrixStride),
            16u);
  // An Offset already there stays.
  SpvDecorationMap At4;
  At4.set(SpvDecoration::Offset, {SpvOperand::literal(4)});
  auto *Kept = spvDynCast<SpvTypeStruct>(
      M.getStructType({Float32, Float32}, {}, {SpvDecorationMap(), At4}, {})->withExplicitLayout());
  EXPECT_EQ(literalOf(Kept->getMemberDecorations(1), SpvDecoration::Offset), 4u);
  EXPECT_TRUE(Errors.errors().empty()) << Errors.text();
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, BoolsAsUint) {
  SpvDecorationMap BlockDecoration;
  BlockDecoration.set(SpvDecoration::Block, {});
  // The struct carries a Block decoration so that the test can see whether the rebuilt type keeps
  // it.
  SpvType *WithBool = M.getStructType({Bool, Float32}, {"b", "f"}, {}, BlockDecoration);
  auto *Rebuilt = spvDynCast<SpvTypeStruct>(WithBool->withBoolsAsUint());
  ASSERT_TRUE(Rebuilt);
  EXPECT_NE(Rebuilt, WithBool);
  EXPECT_EQ(Rebuilt->getSubType(0), Uint32);
  EXPECT_EQ(Rebuilt->getSubType(1), Float32);
  EXPECT_TRUE(Rebuilt->getDecorations().count(SpvDecoration::Block));

  SpvType *PointerToBool = SpvType::getPointerTo(Bool, StorageClassPrivate);
  // The rebuild does not go through pointers: a pointer to bool comes back as the same type.
  EXPECT_EQ(PointerToBool->withBoolsAsUint(), PointerToBool);
  SpvType *NoBool = M.getStructType({Float32, Int32}, {}, {}, {});
  // With no bool inside, the type itself is returned and not an equal copy.
  EXPECT_EQ(NoBool->withBoolsAsUint(), NoBool);
  EXPECT_EQ(Bool->withBoolsAsUint(), Uint32);
  EXPECT_EQ(SpvType::getVectorOf(2, Bool)->withBoolsAsUint(), SpvType::getVectorOf(2, Uint32));
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, KindsNotRebuiltAreReportedNotFatal) {
  SpvType *Function = SpvType::getFunctionType(Void, {Bool});
  // A function type contains a bool but is not a kind that gets rebuilt. The call returns it
  // unchanged and adds one error, and the layout call below does the same.
  EXPECT_EQ(Function->withBoolsAsUint(), Function);
  EXPECT_EQ(Errors.errors().size(), 1u);
  EXPECT_EQ(Function->withExplicitLayout(), Function);
  EXPECT_EQ(Errors.errors().size(), 2u);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, IndexedTypes) {
  SpvType *Inner = M.getStructType({Float32, SpvType::getVectorOf(4, Int32)}, {}, {}, {});
  SpvVariable *V = globalVariable(SpvType::getArrayOf(Inner, 2, {}));
  // The indices start inside the variable: the first picks an array element, the second member 1
  // of the struct, which is the vector of four ints.
  EXPECT_EQ(getIndexedType(V, {Int32->getIntConstant(1), Int32->getIntConstant(1)}),
            SpvType::getVectorOf(4, Int32));
  // In this form the base is the first operand and the indices follow it, as in an access chain.
  EXPECT_EQ(getIndexedTypeFromOperands({SpvOperand(V), SpvOperand(Int32->getIntConstant(0)),
                                        SpvOperand(Int32->getIntConstant(0))}),
            Float32);
  // An int type is no base to index from, so the answer is null even with no indices.
  EXPECT_EQ(getIndexedType(Int32, {}), nullptr);
}

TEST_F(SpvModuleBuildingTest, BuildersPlaceTheirInstructions) {
  SpvEntryPoint *Entry = entryPoint(Fragment);
  SpvBlock *Block = firstBlock(Entry);
  SpvInstruction *Return = Block->getLastInstruction();
  SpvVariable *V = globalVariable(SpvType::getVectorOf(2, Int32));
  SpvInstruction *Load = SpvInstruction::insertLoadBefore(Return, V);
  // Each instruction is placed relative to the one before it, and the store goes in front of the
  // return. The opcode list below checks that the anchors gave this exact order.
  SpvInstruction *X = SpvInstruction::insertExtractAfter(Load, Int32, SpvOperand(Load), 0);
  SpvInstruction *Test =
      SpvInstruction::insertNotEqualAfter(X, Bool, SpvOperand(X), Int32->getIntConstant(0));
  SpvInstruction::insertStoreBefore(Return, SpvOperand(V), Load);
  EXPECT_EQ(opcodesOf(Block),
            (std::vector<uint32_t>{OpLoad, OpCompositeExtract, OpINotEqual, OpStore, OpReturn}));
  EXPECT_NE(X->getId(), Test->getId());
  // OpCompositeExtract takes its index as a literal, not as the id of a constant.
  EXPECT_EQ(X->getOperand(1).getKind(), SpvOperandKind::Literal);

  auto *Tail = adopt(new SpvBlock(Entry));
  SpvInstruction *Branch = Tail->appendBranchConditional(SpvOperand(Test), Block, Tail);
  EXPECT_EQ(Branch->getOpcode(), OpBranchConditional);
  // Operand 0 is the condition, 1 the target when true and 2 the target when false.
  EXPECT_EQ(Branch->getOperand(2).getObject(), Tail);

  // An anchor in no block has no place: reported, nothing built.
  SpvInstruction *Loose = M.createInstruction(OpIAdd, Int32, {});
  EXPECT_EQ(SpvInstruction::insertAfter1(Loose, OpIAdd, Int32, SpvOperand(X)), nullptr);
  EXPECT_EQ(Errors.errors().size(), 1u);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, CallsShareOneDeclaration) {
  SpvEntryPoint *Entry = entryPoint(Fragment);
  SpvInstruction *Return = firstBlock(Entry)->getLastInstruction();
  SpvObject *One = Float32->getFloatConstant(1.0);
  // The first call to a name declares the function and later ones reuse it. The last argument
  // takes part in the match: the same name with 1 instead of 0 gets a declaration of its own.
  SpvInstruction *A = insertFunctionCallBefore(Return, "helper", Float32, {One}, 0);
  SpvInstruction *B = appendFunctionCall(firstBlock(Entry), "helper", Float32, {One}, 0);
  SpvInstruction *Other = createFunctionCall("helper", Float32, {One}, 1);
  ASSERT_TRUE(A && B && Other);
  EXPECT_EQ(A->getOpcode(), OpFunctionCall);
  EXPECT_EQ(A->getOperand(0).getObject(), B->getOperand(0).getObject());
  EXPECT_NE(A->getOperand(0).getObject(), Other->getOperand(0).getObject());
  auto *Declared = spvDynCast<SpvFunction>(A->getOperand(0).getObject());
  ASSERT_TRUE(Declared);
  EXPECT_TRUE(Declared->declaredByCompiler());
  EXPECT_TRUE(Declared->getBlocks().empty());
  // Operand 0 is the function called, so the arguments start at 1.
  EXPECT_EQ(A->getOperand(1).getObject(), One);
  // createFunctionCall leaves the call outside any block. It is placed here before the model is
  // checked.
  SpvInstruction::insertBefore(Return, Other);
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, InterfaceVariableInAGeometryModule) {
  SpvEntryPoint *Entry = entryPoint(Geometry);
  SpvType *Vec4 = SpvType::getVectorOf(4, Float32);
  // The arguments are the built-in number 15, location 3, the name and the type of one vertex's
  // value. The result is a private copy, not the input itself.
  SpvVariable *Scalar = M.createInterfaceVariable(15, 3, "pos", Vec4);
  ASSERT_TRUE(Scalar);
  EXPECT_EQ(Scalar->getName(), "pos_scalar");
  EXPECT_EQ(Scalar->getStorageClass(), StorageClassPrivate);
  SpvVariable *Input = nullptr;
  // Only the private copy was returned, so the real input has to be found among the globals by its
  // name.
  for (SpvVariable *V : M.getGlobalVariables())
    if (V->getName() == "pos")
      Input = V;
  ASSERT_TRUE(Input);
  EXPECT_EQ(Input->getStorageClass(), StorageClassInput);
  // A geometry shader sees one value per vertex, so the input is an array of the requested type,
  // with no length given.
  EXPECT_EQ(Input->getDataType(), SpvType::getArrayOfLength(nullptr, Vec4, {}));
  EXPECT_EQ(literalOf(Input->getDecorations(), SpvDecoration::BuiltIn), 15u);
  EXPECT_EQ(literalOf(Input->getDecorations(), SpvDecoration::Location), 3u);
  EXPECT_TRUE(M.isExtraInterfaceObject(Input));
  // The copy is filled at the start of the entry point, before the existing code: address one
  // element, load it, store it in the private variable.
  EXPECT_EQ(opcodesOf(firstBlock(Entry)),
            (std::vector<uint32_t>{OpAccessChain, OpLoad, OpStore, OpReturn}));
  EXPECT_TRUE(checkSpvModel(&M));

  // A second module has its own types, so the ones below come from it and not from the fixture.
  SpvModule Flat;
  // Not arrayed, in a fragment module: the input itself, Flat.
  auto *FragmentEntry =
      new SpvEntryPoint(Fragment, SpvType::getFunctionType(Flat.getVoidType(), {}), 0);
  Flat.addEntity(FragmentEntry, 0);
  // A location of -1 means none, so no Location decoration is set. The unsigned int input is also
  // given Flat.
  SpvVariable *Direct = Flat.createInterfaceVariable(9, -1, "id", Flat.getIntType(32, false));
  EXPECT_EQ(Direct->getStorageClass(), StorageClassInput);
  EXPECT_TRUE(Direct->getDecorations().count(SpvDecoration::Flat));
  EXPECT_FALSE(Direct->getDecorations().count(SpvDecoration::Location));
}

TEST_F(SpvModuleBuildingTest, ActiveInterfaceFollowsTheNextStagesMask) {
  entryPoint(Vertex);
  SpvType *Vec4 = SpvType::getVectorOf(4, Float32);
  SpvVariable *Out = M.createVariable("o", StorageClassOutput, Vec4, nullptr, nullptr, {});
  Out->setDecoration(SpvDecoration::Location, {SpvOperand::literal(2)});
  // Registering the output makes it count as part of the interface although no instruction stores
  // to it.
  M.addExtraInterfaceObject(Out);
  Driver.Request.stageMask = StageVertex;
  EXPECT_TRUE(Out->isActiveInterface()); // nothing follows
  // Masks of the components that the fragment stage reads at location 2. One component is enough
  // to keep the output active.
  const struct {
    uint32_t Mask;
    bool Active;
  } Cases[] = {{0x0, false}, {0x4, true}, {0xF, true}};
  for (const auto &C : Cases) {
    std::memset(Driver.Request.componentTables, 0, sizeof(Driver.Request.componentTables));
    // Each location takes four bits of the table, so location 2 starts at bit 8.
    Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][0] = C.Mask << 8;
    Driver.Request.stageMask = StageVertex | StageFragment;
    // A new variable makes the module read the tables again.
    M.createVariable("t", StorageClassPrivate, Float32, nullptr, nullptr, {});
    EXPECT_EQ(Out->isActiveInterface(), C.Active) << C.Mask;
  }
  // The fragment stage still reads all four components at this point, so only the superseded mark
  // can turn the output off.
  Out->setSuperseded(true);
  EXPECT_FALSE(Out->isActiveInterface());
  // Neither stored to nor registered as an extra interface object, so it does not count as active.
  SpvVariable *Unused = globalVariable(Vec4, StorageClassOutput);
  EXPECT_FALSE(Unused->isActiveInterface());
}

TEST_F(SpvModuleBuildingTest, StoresToSharedMemory) {
  SpvEntryPoint *Entry = entryPoint(Fragment);
  SpvInstruction *Return = firstBlock(Entry)->getLastInstruction();
  SpvObject *Zero = Float32->getFloatConstant(0);
  // Private and output variables belong to one invocation, as does the function variable below, so
  // stores to them must not count as shared.
  for (uint32_t StorageClass : {StorageClassPrivate, StorageClassOutput}) {
    SpvVariable *V = globalVariable(Float32, StorageClass);
    SpvInstruction::insertStoreBefore(Return, SpvOperand(V), Zero);
  }
  SpvVariable *Local = M.createVariable("l", StorageClassFunction, Float32, Entry, nullptr, {});
  SpvInstruction::insertStoreBefore(Return, SpvOperand(Local), Zero);
  EXPECT_FALSE(M.storesToSharedMemory());
  SpvVariable *Buffer = globalVariable(Float32, StorageClassStorageBuffer);
  SpvInstruction::insertStoreBefore(Return, SpvOperand(Buffer), Zero);
  // The query answered false just before. The new store must change the answer, so an earlier
  // result may not be kept.
  EXPECT_TRUE(M.storesToSharedMemory());
  EXPECT_TRUE(checkSpvModel(&M));
}

TEST_F(SpvModuleBuildingTest, ComponentCountsAndLastPreRasterStage) {
  // Four bits per location: two components at location 0, four at location 1, and components 0 and
  // 2 at location 2, which makes eight.
  Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][0] = 0x3 | 0xF << 4 | 0x5 << 8;
  EXPECT_EQ(M.countEnabledComponents(Fragment, 0, 4), 2u);
  // Counts the components that come before a position. Those before location 2 are 2 + 4 = 6.
  // Component 0 is enabled and makes 7 before component 1, and component 2 makes 8 before
  // component 3.
  EXPECT_EQ(M.countEnabledComponents(Fragment, 2, 0), 6u);
  EXPECT_EQ(M.countEnabledComponents(Fragment, 2, 1), 7u);
  EXPECT_EQ(M.countEnabledComponents(Fragment, 2, 3), 8u);
  EXPECT_EQ(M.countAllEnabledComponents(Fragment), 8u);
  // The answer is the highest stage bit set below the fragment bit 0x10. For 0x17 the bits under
  // it are 0, 1 and 2, so the stage is 2. With only the fragment bit there is none.
  const std::pair<uint32_t, uint32_t> Stages[] = {
      {0x1F, 3}, {0x17, 2}, {0x13, 1}, {0x11, 0}, {0x10, SpvNoNextStage}};
  for (const auto &S : Stages) {
    Driver.Request.stageMask = S.first;
    EXPECT_EQ(M.lastPreRasterStage(), S.second) << S.first;
  }
  EXPECT_TRUE(Errors.errors().empty()) << Errors.text();
}

} // namespace
