// The buffer storage-class and coherence steps on small assembled modules.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Runs the steps that rewrite buffer storage classes, workgroup blocks and coherence on modules
// assembled from SPIR-V text, then checks the result on the instruction objects and in the
// disassembled listing. The shader texts are shared by several tests, and two tests edit a copy to
// remove what a step reacts to. A step changes the module in place and returns whether it changed
// anything, so both answers are tested. Opcodes, storage classes and operand masks are the raw
// numbers of the SPIR-V standard. Instructions are looked up after the step has run, because a
// step may replace an instruction with a rebuilt one.
class SpvBufferCoherenceStepsTest : public SpvStepTest {
protected:
  // Fails the test unless exactly one instruction has the opcode, but does not stop it: the fatal
  // assertions need a void function. With several matches the caller gets the first, with none a
  // null pointer, so a caller that dereferences the result relies on the module's text holding
  // such an instruction.
  SpvInstruction *only(uint32_t Opcode) const {
    llvm::ArrayRef<SpvInstruction *> List = Context.getModule()->instructionsWithOpcode(Opcode);
    EXPECT_EQ(List.size(), 1u) << "opcode " << Opcode;
    return List.empty() ? nullptr : List[0];
  }
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
};

// Reads the class from the value's pointer type, not from the value itself. A value that is no
// pointer gives ~0u, which equals no storage class tested here, so the comparison fails instead of
// passing by chance. Value must not be null.
uint32_t storageClassOf(const SpvObject *Value) {
  const auto *Pointer = spvDynCast<SpvTypePointer>(Value->getType());
  return Pointer ? Pointer->getStorageClass() : ~0u;
}

// The old form of a storage buffer: a BufferBlock struct in the Uniform class. Its pointer passes
// from the variable through a call argument, a parameter and a phi to an access chain, so a step
// that retyped only the variable would leave mismatched pointer types along the way.
const char *const BufferThroughCallAndPhi = R"(
  OpCapability Shader
  OpCapability VariablePointers
  OpExtension "SPV_KHR_variable_pointers"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %buf "buf"
  OpName %p "p"
  OpName %phi "phi"
  OpDecorate %B BufferBlock
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %buf DescriptorSet 0
  OpDecorate %buf Binding 0
  %void = OpTypeVoid
  %bool = OpTypeBool
  %int = OpTypeInt 32 1
  %true = OpConstantTrue %bool
  %i0 = OpConstant %int 0
  %B = OpTypeStruct %int
  %bptr = OpTypePointer Uniform %B
  %iptr = OpTypePointer Uniform %int
  %fn = OpTypeFunction %void
  %fb = OpTypeFunction %int %bptr
  %buf = OpVariable %bptr Uniform
  %get = OpFunction %int None %fb
  %p = OpFunctionParameter %bptr
  %g = OpLabel
  OpSelectionMerge %m None
  OpBranchConditional %true %t %m
  %t = OpLabel
  OpBranch %m
  %m = OpLabel
  %phi = OpPhi %bptr %p %g %p %t
  %c = OpAccessChain %iptr %phi %i0
  %v = OpLoad %int %c
  OpReturnValue %v
  OpFunctionEnd
  %main = OpFunction %void None %fn
  %l = OpLabel
  %r = OpFunctionCall %int %get %buf
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvBufferCoherenceStepsTest, BufferPointersMoveToStorageBuffer) {
  SpvModule &M = assemble(BufferThroughCallAndPhi, "vulkan1.1", false);
  EXPECT_TRUE(changeSSBOStorageClass(M));
  SpvVariable *Buffer = variable("buf");
  EXPECT_EQ(Buffer->getStorageClass(), 12u);
  // The class is held twice, in the variable and in its pointer type, and SPIR-V requires the two
  // to agree.
  EXPECT_EQ(storageClassOf(Buffer), 12u);
  SpvFunctionParameter *Parameter = nullptr;
  // Only the called function has a parameter, so the loop ends with that one whatever the order of
  // the functions.
  for (SpvFunction *F : M.getFunctions())
    if (!F->getParameters().empty())
      Parameter = F->getParameters()[0];
  ASSERT_NE(Parameter, nullptr);
  EXPECT_EQ(storageClassOf(Parameter), 12u);
  auto *Type = spvDynCast<SpvTypeFunction>(Parameter->getFunction()->getType());
  // Subtype 0 is the return type, so 1 is the first parameter. The function type has to follow its
  // parameter, or the definition and the call no longer match it.
  EXPECT_EQ(Type->getSubType(1), Parameter->getType());
  // 245 is the phi and 65 the access chain, the last two pointers on the path from the variable to
  // the load.
  EXPECT_EQ(storageClassOf(only(245)), 12u);
  EXPECT_EQ(storageClassOf(only(65)), 12u);
  // A second run finds no Uniform buffer left and must report no change.
  EXPECT_FALSE(changeSSBOStorageClass(M));
  EXPECT_FALSE(Errors.hasErrors());
}

// Block a is {vec2}; block b is {T, T}.
std::string workgroupBlocks(const char *T) {
  // T is the id of a type declared above the structs. It goes into both struct members, the member
  // pointer and the load, so the access chain and the load stay correctly typed whichever type is
  // chosen.
  const std::string SecondMember = T;
  return std::string(R"(
  OpCapability Shader
  OpCapability WorkgroupMemoryExplicitLayoutKHR
  OpExtension "SPV_KHR_workgroup_memory_explicit_layout"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main" %a %b
  OpExecutionMode %main LocalSize 1 1 1
  OpName %a "a"
  OpName %b "b"
  OpDecorate %A Block
  OpMemberDecorate %A 0 Offset 0
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  %void = OpTypeVoid
  %int = OpTypeInt 32 1
  %float = OpTypeFloat 32
  %v2 = OpTypeVector %float 2
  %i0 = OpConstant %int 0
  %A = OpTypeStruct %v2
  %B = OpTypeStruct )") +
         SecondMember + " " + SecondMember + R"(
  %aptr = OpTypePointer Workgroup %A
  %bptr = OpTypePointer Workgroup %B
  %bmptr = OpTypePointer Workgroup )" +
         SecondMember + R"(
  %fn = OpTypeFunction %void
  %a = OpVariable %aptr Workgroup
  %b = OpVariable %bptr Workgroup
  %main = OpFunction %void None %fn
  %l = OpLabel
  %c = OpAccessChain %bmptr %b %i0
  %v = OpLoad )" +
         SecondMember + R"( %c
  OpStore %c %v
  OpReturn
  OpFunctionEnd
)";
}

TEST_F(SpvBufferCoherenceStepsTest, WorkgroupBlocksFoldIntoTheLargest) {
  // Equal sizes: the first stays; the second is reached through a cast.
  SpvModule &M = assemble(workgroupBlocks("%int"), "vulkan1.2", false);
  // Block a is a vec2 of 8 bytes and block b two ints, also 8 bytes, so size does not decide and
  // the order of the variables does.
  EXPECT_TRUE(rewriteAliasedWorkgroupStorage(M));
  SpvVariable *A = variable("a");
  SpvVariable *B = variable("b");
  EXPECT_FALSE(A->superseded());
  EXPECT_TRUE(B->superseded());
  EXPECT_FALSE(B->hasInstructionUse());
  // 124 is OpBitcast. It turns a pointer to the kept block into b's old pointer type, which lets
  // the access chain keep its own type and indices and change only its base.
  SpvInstruction *Cast = only(124);
  EXPECT_EQ(Cast->getOperand(0).getObject(), A);
  EXPECT_EQ(Cast->getType(), B->getType());
  EXPECT_EQ(only(65)->getOperand(0).getObject(), Cast);

  // A larger second block takes the first's uses instead.
  SpvModule &Larger = assemble(workgroupBlocks("%v2"), "vulkan1.2", false);
  // With vec2 members block b has 16 bytes against the 8 of block a, so the choice is reversed.
  EXPECT_TRUE(rewriteAliasedWorkgroupStorage(Larger));
  EXPECT_TRUE(variable("a")->superseded());
  EXPECT_FALSE(variable("b")->superseded());
}

TEST_F(SpvBufferCoherenceStepsTest, OneWorkgroupBlockIsLeftAlone) {
  std::string Text = workgroupBlocks("%int");
  // The variable leaves both the entry point's interface and the declarations, since the interface
  // would otherwise name an id without a definition. The counts 7 and 34 are the lengths of the
  // searched strings with their newline and must change with them.
  Text.replace(Text.find(" %a %b\n"), 7, " %b\n");
  Text.replace(Text.find("  %a = OpVariable %aptr Workgroup\n"), 34, "");
  SpvModule &M = assemble(Text, "vulkan1.2", false);
  EXPECT_FALSE(rewriteAliasedWorkgroupStorage(M));
  EXPECT_EQ(opcodeCount(124), 0u);
}

// Coherent sits on the struct member here, not on the buffer variable, so the step has to find it
// through the block's type. The subgroup mask is decorated as well, but it is an Input variable
// and its load must stay as it is.
const char *const CoherentBuffer = R"(
  OpCapability Shader
  OpCapability GroupNonUniformBallot
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main" %mask
  OpExecutionMode %main LocalSize 1 1 1
  OpName %buf "buf"
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpMemberDecorate %B 0 Coherent
  OpDecorate %buf DescriptorSet 0
  OpDecorate %buf Binding 0
  OpDecorate %mask BuiltIn SubgroupEqMask
  OpDecorate %mask Coherent
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %v4u = OpTypeVector %uint 4
  %u0 = OpConstant %uint 0
  %u1 = OpConstant %uint 1
  %B = OpTypeStruct %uint
  %bptr = OpTypePointer StorageBuffer %B
  %uptr = OpTypePointer StorageBuffer %uint
  %mptr = OpTypePointer Input %v4u
  %fn = OpTypeFunction %void
  %buf = OpVariable %bptr StorageBuffer
  %mask = OpVariable %mptr Input
  %main = OpFunction %void None %fn
  %l = OpLabel
  %c = OpAccessChain %uptr %buf %u0
  %v = OpLoad %uint %c
  OpStore %c %v
  %old = OpAtomicIAdd %uint %c %u1 %u0 %u1
  %m = OpLoad %v4u %mask
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvBufferCoherenceStepsTest, CoherentBufferAccessesGetMemoryModelOperands) {
  SpvModule &M = assemble(CoherentBuffer, "vulkan1.1");
  EXPECT_TRUE(rewriteCoherentAndVolatileDecorations(M));
  SpvObject *Zero = M.getUintConstant(0);
  // The load: MakePointerVisible with the CrossDevice scope.
  SpvInstruction *Store = only(62);
  // The module has two loads, so the buffer's is found as the value the store writes. This also
  // shows that the store uses the rebuilt load and not the one it replaced.
  auto *Loaded = spvDynCast<SpvInstruction>(Store->getOperand(1).getObject());
  ASSERT_NE(Loaded, nullptr);
  // The operands are the pointer, the mask and the scope. The mask is a literal, while the scope
  // is the id of a constant.
  ASSERT_EQ(Loaded->getOperandCount(), 3u);
  EXPECT_EQ(Loaded->getOperand(1).getLiteral(), 0x10u);
  EXPECT_EQ(Loaded->getOperand(2).getObject(), Zero);
  // The store: MakePointerAvailable.
  ASSERT_EQ(Store->getOperandCount(), 4u);
  EXPECT_EQ(Store->getOperand(2).getLiteral(), 0x8u);
  EXPECT_EQ(Store->getOperand(3).getObject(), Zero);
  // The atomic, in place: semantics 0 gains both bits.
  EXPECT_EQ(only(234)->getOperand(2).getUintValue(), 0x6000u);
  // The built-in keeps a plain load.
  for (SpvInstruction *Load : M.instructionsWithOpcode(61))
    EXPECT_TRUE(Load == Loaded || Load->getOperandCount() == 1u);
  std::string Listing = disassemble(false);
  // One load of the buffer and one of the mask: an original left beside its rebuilt copy would
  // make three.
  EXPECT_EQ(countOf(Listing, "OpLoad"), 2u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpStore"), 1u) << Listing;
}

// Two coherent buffers reach one load through a shared function: it is
// rebuilt once and erased once.
TEST_F(SpvBufferCoherenceStepsTest, SharedAccessOfTwoCoherentBuffersIsMarkedOnce) {
  // The Coherent decorations are on the variables this time. Both access chains are passed to the
  // same function, so following the uses of either buffer leads to the same load.
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %first Coherent
  OpDecorate %first DescriptorSet 0
  OpDecorate %first Binding 0
  OpDecorate %second Coherent
  OpDecorate %second DescriptorSet 0
  OpDecorate %second Binding 1
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %u0 = OpConstant %uint 0
  %B = OpTypeStruct %uint
  %bptr = OpTypePointer StorageBuffer %B
  %uptr = OpTypePointer StorageBuffer %uint
  %fn = OpTypeFunction %void
  %fr = OpTypeFunction %uint %uptr
  %first = OpVariable %bptr StorageBuffer
  %second = OpVariable %bptr StorageBuffer
  %read = OpFunction %uint None %fr
  %p = OpFunctionParameter %uptr
  %l1 = OpLabel
  %v = OpLoad %uint %p
  OpReturnValue %v
  OpFunctionEnd
  %main = OpFunction %void None %fn
  %l = OpLabel
  %c1 = OpAccessChain %uptr %first %u0
  %c2 = OpAccessChain %uptr %second %u0
  %r1 = OpFunctionCall %uint %read %c1
  %r2 = OpFunctionCall %uint %read %c2
  OpReturn
  OpFunctionEnd
)",
                          "vulkan1.1", false);
  EXPECT_TRUE(rewriteCoherentAndVolatileDecorations(M));
  SpvInstruction *Load = only(61);
  ASSERT_NE(Load, nullptr);
  EXPECT_EQ(Load->getOperand(1).getLiteral(), 0x10u);
  // 254 is OpReturnValue. It must return the rebuilt load, since the one it first named is gone.
  EXPECT_EQ(only(254)->getOperand(0).getObject(), Load);
}

// Volatile is on the image variable, but the read takes the handle loaded from it, so the
// decoration has to be followed through that load to the read.
const char *const VolatileImage = R"(
  OpCapability Shader
  OpCapability StorageImageReadWithoutFormat
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpDecorate %img Volatile
  OpDecorate %img DescriptorSet 0
  OpDecorate %img Binding 0
  %void = OpTypeVoid
  %int = OpTypeInt 32 1
  %float = OpTypeFloat 32
  %v2i = OpTypeVector %int 2
  %v4 = OpTypeVector %float 4
  %i0 = OpConstant %int 0
  %coord = OpConstantComposite %v2i %i0 %i0
  %I = OpTypeImage %float 2D 0 0 0 2 Unknown
  %iptr = OpTypePointer UniformConstant %I
  %fn = OpTypeFunction %void
  %img = OpVariable %iptr UniformConstant
  %main = OpFunction %void None %fn
  %l = OpLabel
  %h = OpLoad %I %img
  %t = OpImageRead %v4 %h %coord
  %x = OpCompositeExtract %float %t 0
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvBufferCoherenceStepsTest, VolatileImageReadGetsVolatileTexelOnly) {
  SpvModule &M = assemble(VolatileImage, "vulkan1.1");
  EXPECT_TRUE(rewriteCoherentAndVolatileDecorations(M));
  SpvInstruction *Read = only(98);
  // Image, coordinate and mask. The volatile bit 0x800 takes no operand of its own, so nothing
  // follows the mask, and no availability or visibility bit is set with it.
  ASSERT_EQ(Read->getOperandCount(), 3u);
  EXPECT_EQ(Read->getOperand(2).getLiteral(), 0x800u);
  // The extract reads the rebuilt image read.
  EXPECT_EQ(only(81)->getOperand(0).getObject(), Read);
}

// The barrier's semantics 0x2108 are AcquireRelease (0x8), WorkgroupMemory (0x100) and
// MakeAvailable (0x2000). The body writes and reads both a shared variable and a storage buffer,
// so a step that ignored the memory class or the direction of an access would mark too much.
const char *const BarrierAndAccesses = R"(
  OpCapability Shader
  OpCapability VulkanMemoryModel
  OpMemoryModel Logical Vulkan
  OpEntryPoint GLCompute %main "main" %shared %buf
  OpExecutionMode %main LocalSize 1 1 1
  OpName %shared "shared"
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %buf DescriptorSet 0
  OpDecorate %buf Binding 0
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %u0 = OpConstant %uint 0
  %u1 = OpConstant %uint 1
  %u2 = OpConstant %uint 2
  %sem = OpConstant %uint 0x2108
  %B = OpTypeStruct %uint
  %bptr = OpTypePointer StorageBuffer %B
  %sbptr = OpTypePointer StorageBuffer %uint
  %wptr = OpTypePointer Workgroup %uint
  %fn = OpTypeFunction %void
  %shared = OpVariable %wptr Workgroup
  %buf = OpVariable %bptr StorageBuffer
  %main = OpFunction %void None %fn
  %l = OpLabel
  OpStore %shared %u1
  %old = OpAtomicIAdd %uint %shared %u2 %u0 %u1
  %w = OpLoad %uint %shared
  %c = OpAccessChain %sbptr %buf %u0
  OpStore %c %w
  %s = OpLoad %uint %c
  OpControlBarrier %u2 %u2 %sem
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvBufferCoherenceStepsTest, WorkgroupMakeAvailableReachesWorkgroupWritesOnly) {
  SpvModule &M = assemble(BarrierAndAccesses, "spv1.5");
  EXPECT_TRUE(propagateBarrierCoherence(M));
  // Availability without NonPrivatePointer, as the translator takes it:
  // no spirv-val.
  std::string Listing = disassemble(false);
  EXPECT_EQ(countOf(Listing, "OpStore %shared %uint_1 MakePointerAvailable %uint_0"), 1u)
      << Listing;
  // The shared atomic also writes, so its semantics go from 0 to MakeAvailable. MakeVisible
  // (0x4000) is not added, as the barrier does not ask for it.
  EXPECT_EQ(only(234)->getOperand(2).getUintValue(), 0x2000u);
  EXPECT_EQ(countOf(Listing, "MakePointerVisible"), 0u) << Listing;
  // The one match is the shared store above, so the store to the storage buffer was left unmarked.
  EXPECT_EQ(countOf(Listing, "MakePointerAvailable"), 1u) << Listing;
}

TEST_F(SpvBufferCoherenceStepsTest, BarrierWithoutAvailabilityChangesNothing) {
  std::string Text = BarrierAndAccesses;
  // Without 0x2000 the barrier still orders workgroup memory but makes no write available, so
  // there is nothing to pass on to the accesses.
  Text.replace(Text.find("0x2108"), 6, "0x108");
  SpvModule &M = assemble(Text, "spv1.5");
  EXPECT_FALSE(propagateBarrierCoherence(M));
  EXPECT_EQ(countOf(disassemble(true, "spv1.5"), "MakePointer"), 0u);
}

// A coherent load and store of Type; Constants defines the stored %value.
std::string coherentLoad(const char *Type, const char *Constants) {
  // Type is used for the block's member, the member pointer and the load. Constants is placed
  // after the scalar and vector types, so it may use them, and it has to define %value with the
  // same type, as the store writes it.
  return std::string(R"(
  OpCapability Shader
  OpCapability VulkanMemoryModel
  OpCapability Int64
  OpCapability Float64
  OpMemoryModel Logical Vulkan
  OpEntryPoint GLCompute %main "main" %buf
  OpExecutionMode %main LocalSize 1 1 1
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %buf DescriptorSet 0
  OpDecorate %buf Binding 0
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %float = OpTypeFloat 32
  %v4 = OpTypeVector %float 4
  %u64 = OpTypeInt 64 0
  %f64 = OpTypeFloat 64
  %u0 = OpConstant %uint 0
  )") + Constants +
         R"(
  %B = OpTypeStruct )" +
         Type + R"(
  %bptr = OpTypePointer StorageBuffer %B
  %mptr = OpTypePointer StorageBuffer )" +
         Type + R"(
  %fn = OpTypeFunction %void
  %buf = OpVariable %bptr StorageBuffer
  %main = OpFunction %void None %fn
  %l = OpLabel
  %c = OpAccessChain %mptr %buf %u0
  %v = OpLoad )" +
         Type + R"( %c MakePointerVisible|NonPrivatePointer %u0
  OpStore %c %value MakePointerAvailable|NonPrivatePointer %u0
  OpReturn
  OpFunctionEnd
)";
}

TEST_F(SpvBufferCoherenceStepsTest, CoherentVectorSplitsIntoComponents) {
  SpvModule &M = assemble(coherentLoad("%v4", "%f0 = OpConstant %float 0\n"
                                              "%value = OpConstantComposite %v4 %f0 %f0 %f0 %f0"),
                          "spv1.5");
  EXPECT_TRUE(expandWideCoherentLoadsAndStores(M));
  std::string Listing = disassemble(true, "spv1.5");
  EXPECT_EQ(countOf(Listing, "OpLoad %float"), 4u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpCompositeConstruct %v4float"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpStore"), 4u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpCompositeExtract %float"), 4u) << Listing;
  // The flags and scope are copied to each component load. A vector load left in place would carry
  // a fifth mask, so this count also shows that it is gone.
  EXPECT_EQ(countOf(Listing, "MakePointerVisible|NonPrivatePointer %uint_0"), 4u) << Listing;
  // The load and the store each build four chains of their own: 1 + 4 + 4 = 9.
  EXPECT_EQ(countOf(Listing, "= OpAccessChain"), 9u) << Listing; // with the original
  // The component chains, after the original one.
  llvm::ArrayRef<SpvInstruction *> Chains = M.instructionsWithOpcode(65);
  for (size_t I = 1; I < Chains.size(); ++I)
    EXPECT_EQ(Chains[I]->getType(), SpvType::getPointerTo(M.getFloatType(32), 12));
}

TEST_F(SpvBufferCoherenceStepsTest, CoherentWideScalarsSplitIntoWords) {
  // A 64-bit value is accessed as two 32-bit words, the low one first: the integer 7 is the words
  // 7 and 0, joined again as 7 | (0 << 32). A double has no shifts, so it is cast to the integer
  // before the store and back after the load, which gives its two extra casts.
  const struct {
    const char *Type;
    const char *Constant;
    size_t ValueCasts; // the float's bits go through the integer
  } Cases[] = {{"%u64", "%value = OpConstant %u64 7", 0},
               {"%f64", "%value = OpConstant %f64 1.5", 2}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Type);
    SpvModule &M = assemble(coherentLoad(Case.Type, Case.Constant), "spv1.5");
    EXPECT_TRUE(expandWideCoherentLoadsAndStores(M));
    // Pointer casts leave logical addressing: no spirv-val here.
    std::string Listing = disassemble(false);
    EXPECT_EQ(countOf(Listing, "OpLoad %uint"), 2u) << Listing;
    // Word 0 gets a shift and an OR too, so the load has two of each and not one.
    EXPECT_EQ(countOf(Listing, "OpShiftLeftLogical %ulong"), 2u) << Listing;
    // Word 1 moves by 32 bits, both ways.
    for (uint32_t Shift : {196u, 194u}) {
      // 196 is the left shift that joins the loaded words, 194 the right shift that splits the
      // stored value. The size is asserted because element 1 is read next.
      ASSERT_EQ(M.instructionsWithOpcode(Shift).size(), 2u);
      EXPECT_EQ(M.instructionsWithOpcode(Shift)[1]->getOperand(1).getObject(),
                M.getUintConstant(32));
    }
    EXPECT_EQ(countOf(Listing, "OpBitwiseOr %ulong"), 2u) << Listing;
    EXPECT_EQ(countOf(Listing, "OpStore"), 2u) << Listing;
    EXPECT_EQ(countOf(Listing, "OpUConvert %uint"), 2u) << Listing;
    // The types are compared by address below, which relies on equal types being one shared
    // object.
    SpvType *Words = SpvType::getArrayOf(M.getIntType(32, false), 2, {});
    size_t PointerCasts = 0;
    for (SpvInstruction *Cast : M.instructionsWithOpcode(124))
      PointerCasts += Cast->getType() == SpvType::getPointerTo(Words, 12);
    EXPECT_EQ(PointerCasts, 2u);
    // The total bounds the casts: two pointer casts, one each for the load and the store, plus the
    // value casts. That makes 2 for the integer and 4 for the double.
    EXPECT_EQ(M.instructionsWithOpcode(124).size(), 2u + Case.ValueCasts);
  }
}

TEST_F(SpvBufferCoherenceStepsTest, CoherentWordIsNotSplit) {
  SpvModule &M = assemble(coherentLoad("%float", "%value = OpConstant %float 2"), "spv1.5");
  // A 32-bit float is a single word already, so its load stays whole although it carries the same
  // flags.
  EXPECT_FALSE(expandWideCoherentLoadsAndStores(M));
  EXPECT_EQ(opcodeCount(61), 1u);
}

// Image operands keep their bit order when rebuilt with more bits.
TEST_F(SpvBufferCoherenceStepsTest, ImageOperandsAreReencodedInBitOrder) {
  SpvModule &M = assemble(VolatileImage, "vulkan1.1");
  SpvInstruction *Read = only(98);
  SpvImageOperands Operands = getImageOperands(*Read);
  EXPECT_EQ(Operands.applyTo(*Read)->getOperandCount(), 2u); // no bit: no mask
  // The fields are set out of bit order, and the three constants differ, so operands written in
  // the order of assignment would show up below.
  Operands.Sample = M.getUintConstant(3);
  Operands.MakeTexelVisibleScope = M.getUintConstant(0);
  Operands.Lod = M.getUintConstant(1);
  Operands.NonPrivateTexel = true;
  SpvInstruction *Rebuilt = Operands.applyTo(*Read);
  // Image, coordinate, mask and three ids. NonPrivateTexel (0x400) sets its bit but adds no
  // operand. The ids follow the rising bits: Lod 0x2, Sample 0x40, then the visibility scope
  // 0x200.
  ASSERT_EQ(Rebuilt->getOperandCount(), 6u);
  EXPECT_EQ(Rebuilt->getOperand(2).getLiteral(), 0x2u | 0x40 | 0x200 | 0x400);
  EXPECT_EQ(Rebuilt->getOperand(3).getObject(), M.getUintConstant(1));
  EXPECT_EQ(Rebuilt->getOperand(4).getObject(), M.getUintConstant(3));
  EXPECT_EQ(Rebuilt->getOperand(5).getObject(), M.getUintConstant(0));
  EXPECT_EQ(Rebuilt->getType(), Read->getType());
  // Reading the rebuilt instruction back must find the scope behind the two operands that come
  // before it.
  EXPECT_EQ(getImageOperands(*Rebuilt).MakeTexelVisibleScope, M.getUintConstant(0));
}

} // namespace
