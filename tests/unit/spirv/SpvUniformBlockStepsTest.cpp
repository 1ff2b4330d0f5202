// The uniform block and buffer memory steps on modules glslang writes from
// small shaders of our own.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvUniformBlockStepsTest : public SpvStepTest {
protected:
  // Counts are taken on the context's current module, so after a second compileGlsl they no longer
  // describe the first one.
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
  // The calls of functions whose name starts with Prefix.
  std::vector<SpvInstruction *> callsOf(const std::string &Prefix) const {
    // Operand 0 of a call is the callee. A prefix is matched because generated names can end in a
    // variable's id, as with VEM::GetSSBORange.
    std::vector<SpvInstruction *> Calls;
    for (SpvInstruction *Call : Context.getModule()->instructionsWithOpcode(57))
      if (Call->getOperand(0).getObject()->getName().rfind(Prefix, 0) == 0)
        Calls.push_back(Call);
    return Calls;
  }
  // The one block index of M is clamped to the array's 4 blocks.
  void checkClampedIndex(SpvModule &M);
};

// Looks through arrays, vectors and structs, but not behind pointers: a bool that is only pointed
// to does not count, and a struct that reaches itself through a pointer cannot make the recursion
// endless. Null gives false.
bool holdsBool(const SpvType *Type) {
  if (!Type)
    return false;
  if (Type->getKind() == SpvObjectKind::TypeBool)
    return true;
  for (uint32_t I = 0; I < Type->getSubTypeCount(); ++I)
    if (Type->getKind() != SpvObjectKind::TypePointer && holdsBool(Type->getSubType(I)))
      return true;
  return false;
}

// Between them the statements load and store a bool as a struct member, in a vector and in an
// array, and copy a whole nested struct from the buffer to shared memory. The private variable
// local is the counterexample that must keep its type.
const char *const BoolsInMemory = R"(#version 450
layout(local_size_x = 1) in;
struct S { bool b; vec4 v; };
struct Inner { bvec2 pair; bool flags[2]; };
shared S s;
shared Inner nested;
layout(std430, binding = 0) buffer Out { vec4 o; bvec2 flags; Inner inner; };
bool local;
void main() {
  S t = s;
  s = S(!t.b, t.v);
  if (s.b) o = t.v;
  flags = bvec2(s.b, true);
  if (flags.y) o.x = 1.0;
  nested = inner;
  inner.flags[1] = nested.pair.x;
  local = any(flags);
  if (local) o.y = 2.0;
}
)";

TEST_F(SpvUniformBlockStepsTest, BoolsInMemoryBecomeIntegers) {
  SpvModule &M = compileGlsl(BoolsInMemory, "comp");
  EXPECT_TRUE(rewriteUniformAndWorkgroupBools(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  // The empty name finds the Out block, which has no instance name in the shader.
  for (const char *Name : {"s", "nested", ""}) {
    SpvVariable *V = variable(Name);
    ASSERT_NE(V, nullptr) << Name;
    EXPECT_FALSE(holdsBool(V->getDataType())) << Name;
  }
  // A private bool stays a bool.
  EXPECT_TRUE(holdsBool(variable("local")->getDataType()));
  EXPECT_GT(opcodeCount(171), 0u); // INotEqual back to bools on loads
  EXPECT_GT(opcodeCount(169), 0u); // Select into integers on stores
  std::string Listing = disassemble();
  EXPECT_FALSE(Listing.empty());
  // A second run must find nothing left to change and say so by returning false.
  EXPECT_FALSE(rewriteUniformAndWorkgroupBools(M));
}

// The shader loads the whole struct but reads only t.b, so exactly one conversion back to bool is
// expected, and its operands can be followed to the member they come from.
TEST_F(SpvUniformBlockStepsTest, BoolStructLoadRebuildsTheBoolMember) {
  SpvModule &M = compileGlsl(R"(#version 450
layout(local_size_x = 1) in;
struct S { bool b; vec4 v; };
shared S s;
layout(std430, binding = 0) buffer Out { uint o; };
void main() {
  S t = s;
  o = t.b ? 1u : 2u;
}
)",
                             "comp");
  EXPECT_TRUE(rewriteUniformAndWorkgroupBools(M));
  // This has to be an ASSERT, since the next line indexes the list.
  ASSERT_EQ(opcodeCount(171), 1u);
  SpvInstruction *Test = M.instructionsWithOpcode(171)[0];
  // The bool compares member 0 of the integer struct with 0.
  auto *Member = spvDynCast<SpvInstruction>(Test->getOperand(0).getObject());
  ASSERT_NE(Member, nullptr);
  EXPECT_EQ(Member->getOpcode(), 81u);
  // The literal is the member index, and b is member 0 of S.
  EXPECT_EQ(Member->getOperand(1).getLiteral(), 0u);
  EXPECT_EQ(Test->getOperand(1).getObject(), M.getUintConstant(0));
  disassemble();
}

// The callee's parameter is declared as a pointer to bool, so the variable cannot become an
// integer without the function changing too. The step gives up through the context, and the test
// reads the failure there and not from the return value.
TEST_F(SpvUniformBlockStepsTest, BoolVariableUsedByACallFailsTheCompile) {
  std::string Error;
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpCapability VariablePointers
  OpExtension "SPV_KHR_variable_pointers"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  %void = OpTypeVoid
  %bool = OpTypeBool
  %bptr = OpTypePointer Workgroup %bool
  %fn = OpTypeFunction %void
  %fp = OpTypeFunction %void %bptr
  %flag = OpVariable %bptr Workgroup
  %callee = OpFunction %void None %fp
  %p = OpFunctionParameter %bptr
  %l1 = OpLabel
  OpReturn
  OpFunctionEnd
  %main = OpFunction %void None %fn
  %l = OpLabel
  %r = OpFunctionCall %void %callee %flag
  OpReturn
  OpFunctionEnd
)",
                          "vulkan1.1", false);
  rewriteUniformAndWorkgroupBools(M);
  EXPECT_TRUE(Context.hasFailed());
}

// Two uniform blocks in the same set that differ in binding, so that spilling binding 1 must move
// one and leave the other.
const char *const UniformBlocks = R"(#version 450
layout(local_size_x = 1) in;
layout(std140, set = 0, binding = 0) uniform Kept { vec4 k; };
layout(std140, set = 0, binding = 1) uniform Spilled { vec4 m[2]; } spilled;
layout(std430, set = 0, binding = 2) buffer Out { vec4 o; };
void main() { o = k + spilled.m[1]; }
)";

TEST_F(SpvUniformBlockStepsTest, SpilledUniformBlocksMoveToStorageBuffer) {
  SpvModule &M = compileGlsl(UniformBlocks, "comp");
  EXPECT_FALSE(rewriteSpilledUniformBlocks(M)); // both in registers
  // Set 0, binding 1 is the block named spilled. The same call returned false just before, so the
  // spill alone makes the difference.
  spill(0, 1);
  EXPECT_TRUE(rewriteSpilledUniformBlocks(M));
  SpvVariable *Spilled = variable("spilled");
  EXPECT_EQ(Spilled->getStorageClass(), 12u);
  EXPECT_EQ(variable("")->getStorageClass(), 2u); // Kept, unnamed
  // SPIR-V wants an access chain's result pointer in the storage class of its base, so moving the
  // variable without retyping its chains would leave an invalid module.
  for (SpvInstruction *Chain : M.instructionsWithOpcode(65))
    if (Chain->getOperand(0).getObject() == Spilled) {
      EXPECT_EQ(spvDynCast<SpvTypePointer>(Chain->getType())->getStorageClass(), 12u);
    }
  EXPECT_FALSE(rewriteVariableCountUniformBlockArrays(M));
  // This is the entry for set 0, binding 0, the block Kept. It is changed before Driver.build(),
  // and the step that just returned false then has work to do.
  layoutEntry(0, 0).NoDescriptors = true;
  Driver.build();
  EXPECT_TRUE(rewriteVariableCountUniformBlockArrays(M));
}

// One constant index and one read at run time, because the split treats them differently: the
// first becomes a plain chain from one element, the second goes through calls.
const char *const UniformBlockArray = R"(#version 450
layout(local_size_x = 1) in;
layout(std140, set = 0, binding = 0) uniform Block { vec4 a; vec2 m; } ubo[3];
layout(std430, set = 0, binding = 1) buffer Out { vec4 o; vec2 p; uint index; };
void main() {
  o = ubo[1].a;
  p = ubo[index].m;
}
)";

TEST_F(SpvUniformBlockStepsTest, UniformBlockArraySplitsIntoElements) {
  SpvModule &M = compileGlsl(UniformBlockArray, "comp");
  EXPECT_TRUE(splitUniformBlockArrays(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  SpvVariable *Array = variable("ubo");
  // The array variable can still be looked up after the split, but it is marked superseded and no
  // instruction refers to it.
  EXPECT_TRUE(Array->superseded());
  EXPECT_FALSE(Array->hasInstructionUse());
  for (uint32_t J = 0; J < 3; ++J) {
    SpvVariable *Element = variable("ubo.element" + std::to_string(J));
    // ASSERT stops the test here; the lines below would dereference a null Element.
    ASSERT_NE(Element, nullptr) << J;
    EXPECT_EQ(Element->getSplitElementIndex(), J);
    EXPECT_EQ(Element->getSplitArrayLength(), 3u);
    // Each element keeps one Binding of its own, and its index and the array length of 3 tell
    // which part of the array it stands for.
    EXPECT_EQ(Element->getDecorations().count(SpvDecoration::Binding), 1u);
  }
  // ubo[1].a: a chain from element 1.
  EXPECT_TRUE(variable("ubo.element1")->hasInstructionUse());
  // ubo[index].m: an undefined vec2 filled by two indexed loads.
  std::vector<SpvInstruction *> Calls = callsOf("VEM::ConstantBufferIndex");
  // One call for each component of the vec2, and below one insert for each into the undefined
  // vector.
  ASSERT_EQ(Calls.size(), 2u);
  auto *Callee = spvDynCast<SpvFunction>(Calls[0]->getOperand(0).getObject());
  EXPECT_EQ(Callee->getControl(), 4u);
  // The index is known only at run time, so the call is given element 0 as its first argument,
  // whichever block is read in the end.
  EXPECT_EQ(Calls[0]->getOperand(1).getObject(), variable("ubo.element0"));
  EXPECT_EQ(opcodeCount(82), 2u);
  std::string Listing = disassemble(false);
  EXPECT_NE(Listing.find("OpUndef %v2float"), std::string::npos) << Listing;
}

// The declared array has no length, so the number of elements can come only from the layout entry,
// which is found by set and binding. Both halves check that a failed split leaves no element
// variables behind.
TEST_F(SpvUniformBlockStepsTest, RuntimeUniformBlockArrayNeedsItsBinding) {
  const char *Source = R"(#version 450
#extension GL_EXT_nonuniform_qualifier : require
layout(local_size_x = 1) in;
layout(std140, set = 0, binding = 0) uniform Block { vec4 a; } ubo[];
layout(std430, set = 0, binding = 1) buffer Out { vec4 o; uint index; };
void main() { o = ubo[index].a; }
)";
  // The descriptor count gives the length: too long fails the compile.
  SpvModule &M = compileGlsl(Source, "comp");
  ASSERT_EQ(spvDynCast<SpvTypeArray>(variable("ubo")->getDataType())->getLength(), nullptr);
  // One more than the limit is the smallest count that has to be refused.
  layoutEntry(0, 0).Count = MaxSplitUniformBlockArrayLength + 1;
  Driver.build();
  splitUniformBlockArrays(M);
  EXPECT_TRUE(Context.hasFailed());
  EXPECT_EQ(variable("ubo.element0"), nullptr);

  // Without its Binding the count is unknown: the compile fails.
  size_t Before = Errors.errors().size();
  SpvModule &Unbound = compileGlsl(Source, "comp");
  variable("ubo")->removeDecoration(SpvDecoration::Binding);
  splitUniformBlockArrays(Unbound);
  ASSERT_EQ(Errors.errors().size(), Before + 1);
  EXPECT_NE(Errors.errors().back().find("DescriptorSet and Binding"), std::string::npos);
  EXPECT_EQ(variable("ubo.element0"), nullptr);
}

// Compute needs a local size, while other stages get a flat input that main does not read. In Data
// the vec4 puts items at byte 16 and a uvec2 has a stride of 8, the two numbers the length()
// arithmetic is checked against. The block index arr[n] is read back from the buffer, so it cannot
// be folded to a constant.
std::string bufferShader(const char *Stage) {
  return std::string("#version 450\n") +
         (std::string(Stage) == "comp" ? "layout(local_size_x = 1) in;\n"
                                       : "layout(location = 0) flat in uint pick;\n") +
         R"(layout(std430, set = 0, binding = 0) buffer Data { vec4 head; uvec2 items[]; } data;
layout(std430, set = 0, binding = 1) buffer Arr { uint v; } arr[4];
layout(std430, set = 0, binding = 2) buffer Out { uint n; uint w; };
void main() {
  n = data.items.length();
  w = arr[n].v + uint(data.head.x);
}
)";
}

TEST_F(SpvUniformBlockStepsTest, StorageBlocksAreReachedThroughAddresses) {
  SpvModule &M = compileGlsl(bufferShader("comp"), "comp");
  // This must run first, to bring the buffers into the storage class the next step looks for; the
  // assembled modules in this file declare StorageBuffer themselves and skip it.
  changeSSBOStorageClass(M);
  EXPECT_TRUE(moveBufferBlocksToMemory(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  // The empty name is the Out block. No instruction may still refer to a moved buffer variable.
  for (const char *Name : {"data", "arr", ""}) {
    SpvVariable *Buffer = variable(Name);
    EXPECT_TRUE(Buffer->superseded()) << Name;
    EXPECT_FALSE(Buffer->hasInstructionUse()) << Name;
  }
  // length(): (range - 16) / 8.
  EXPECT_EQ(opcodeCount(68), 0u);
  std::vector<SpvInstruction *> Ranges = callsOf("VEM::GetSSBORange");
  ASSERT_EQ(Ranges.size(), 1u);
  // The callee's name ends in the id of data, which ties the range to that buffer and not to arr
  // or Out.
  EXPECT_EQ(Ranges[0]->getOperand(0).getObject()->getName(),
            "VEM::GetSSBORange" + std::to_string(variable("data")->getId()));
  ASSERT_EQ(opcodeCount(130), 1u);
  SpvInstruction *Sub = M.instructionsWithOpcode(130)[0];
  EXPECT_EQ(Sub->getOperand(0).getObject(), Ranges[0]);
  EXPECT_EQ(Sub->getOperand(1).getObject(), M.getUintConstant(16));
  ASSERT_EQ(opcodeCount(134), 1u);
  EXPECT_EQ(M.instructionsWithOpcode(134)[0]->getOperand(1).getObject(), M.getUintConstant(8));
  // An address per chain (Out's n twice, w, arr[n], data.head); the
  // array's block index times 4, unclamped.
  EXPECT_EQ(callsOf("VEM::GetSSBOBaseAddress").size(), 5u);
  EXPECT_EQ(opcodeCount(132), 1u);
  // No comparison, as a compute shader does not clamp unless the request asks for bounded
  // pointers; BoundedPointersClampTheBlockIndex covers the other case with the same shader.
  EXPECT_EQ(opcodeCount(176), 0u);
  auto *Callee = spvDynCast<SpvFunction>(Ranges[0]->getOperand(0).getObject());
  EXPECT_EQ(Callee->getControl(), 8u);
  disassemble(false);
}

TEST_F(SpvUniformBlockStepsTest, BoundedPointersClampTheBlockIndex) {
  // A fragment shader, and a compute shader when the request asks for
  // bounded storage-buffer pointers.
  for (const char *Stage : {"frag", "comp"}) {
    SCOPED_TRACE(Stage);
    // The flag is off for the fragment pass, so there the clamp follows from the stage alone. It
    // must be set before compileGlsl, and anew in each pass, as Driver is shared by both.
    Driver.Request.boundedStorageBufferPointers = std::string(Stage) == "comp";
    SpvModule &M = compileGlsl(bufferShader(Stage), Stage);
    changeSSBOStorageClass(M);
    EXPECT_TRUE(moveBufferBlocksToMemory(M));
    checkClampedIndex(M);
  }
}

// Follows the index backwards: the one multiply takes a select as its operand, and the select's
// condition is the comparison with 4. Index 2 passes the test and gives byte offset 2 x 4 = 8,
// whereas index 7 fails it and is replaced before it is scaled. A failed ASSERT leaves only this
// helper, not the loop that calls it.
void SpvUniformBlockStepsTest::checkClampedIndex(SpvModule &M) {
  ASSERT_EQ(opcodeCount(176), 1u);
  SpvInstruction *Less = M.instructionsWithOpcode(176)[0];
  EXPECT_EQ(spvDynCast<SpvConstantInt>(Less->getOperand(1).getObject())->getBits(), 4u);
  ASSERT_EQ(opcodeCount(132), 1u);
  auto *Clamped =
      spvDynCast<SpvInstruction>(M.instructionsWithOpcode(132)[0]->getOperand(0).getObject());
  ASSERT_NE(Clamped, nullptr);
  EXPECT_EQ(Clamped->getOpcode(), 169u);
  EXPECT_EQ(Clamped->getOperand(0).getObject(), Less);
}

// The function read takes a pointer to the whole array, so a single block address would not be
// enough for it. It picks block 1 itself, while main also reaches block 0 directly, which shows
// both ways of access in one module.
TEST_F(SpvUniformBlockStepsTest, BlockArrayPassedOnIsCarriedAsAnAddressTable) {
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %arr "arr"
  OpName %read "read"
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %arr DescriptorSet 0
  OpDecorate %arr Binding 0
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %u0 = OpConstant %uint 0
  %u1 = OpConstant %uint 1
  %u2 = OpConstant %uint 2
  %B = OpTypeStruct %uint
  %A = OpTypeArray %B %u2
  %aptr = OpTypePointer StorageBuffer %A
  %uptr = OpTypePointer StorageBuffer %uint
  %fn = OpTypeFunction %void
  %fa = OpTypeFunction %uint %aptr
  %arr = OpVariable %aptr StorageBuffer
  %read = OpFunction %uint None %fa
  %p = OpFunctionParameter %aptr
  %l1 = OpLabel
  %c = OpAccessChain %uptr %p %u1 %u0
  %v = OpLoad %uint %c
  OpReturnValue %v
  OpFunctionEnd
  %main = OpFunction %void None %fn
  %l = OpLabel
  %r = OpFunctionCall %uint %read %arr
  %c2 = OpAccessChain %uptr %arr %u0 %u0
  OpStore %c2 %r
  OpReturn
  OpFunctionEnd
)",
                          "vulkan1.1", false);
  EXPECT_TRUE(moveBufferBlocksToMemory(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  SpvVariable *Table = variable("VEM::SSBObasesarr");
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ(Table->getStorageClass(), 6u);
  auto *Entries = spvDynCast<SpvTypeArray>(Table->getDataType());
  ASSERT_NE(Entries, nullptr);
  // One table entry for each block of the array.
  EXPECT_EQ(Entries->getElementCount(), 2u);
  EXPECT_FALSE(variable("arr")->hasInstructionUse());
  // Both blocks' addresses are stored at the start, and the direct chain
  // takes its own: three address calls.
  EXPECT_EQ(callsOf("VEM::GetSSBOBaseAddress").size(), 3u);
  // The function reads block 1's address from the table it is passed.
  SpvFunction *Read = nullptr;
  for (SpvFunction *F : M.getFunctions())
    if (F->getName() == "read")
      Read = F;
  ASSERT_NE(Read, nullptr);
  // The parameter must take the table's pointer type, or the call would pass an argument that no
  // longer matches its callee.
  EXPECT_EQ(Read->getParameters()[0]->getType(), Table->getType());
  // The chain that indexed the block array now indexes the table, with the same constant 1, and it
  // is the first instruction of the function's only block.
  SpvInstruction *Chain = Read->getBlocks()[0]->getFirstInstruction();
  EXPECT_EQ(Chain->getOpcode(), 65u);
  EXPECT_EQ(Chain->getOperand(0).getObject(), Read->getParameters()[0]);
  EXPECT_EQ(Chain->getOperand(1).getObject(), M.getUintConstant(1));
  disassemble(false);
}

// A pointer chain on an array of blocks: its Element picks the block, and
// the array index after it goes.
TEST_F(SpvUniformBlockStepsTest, PointerChainElementPicksTheBlock) {
  // After the base %arr, the chain's operands are Element 1, array index 0 and member 0. Only the
  // member index may survive in the rewritten chain; the 1 has to turn up in the address call.
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpCapability VariablePointers
  OpExtension "SPV_KHR_variable_pointers"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %arr "arr"
  OpDecorate %B Block
  OpMemberDecorate %B 0 Offset 0
  OpDecorate %arr DescriptorSet 0
  OpDecorate %arr Binding 0
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %u0 = OpConstant %uint 0
  %u1 = OpConstant %uint 1
  %u2 = OpConstant %uint 2
  %B = OpTypeStruct %uint
  %A = OpTypeArray %B %u2
  %aptr = OpTypePointer StorageBuffer %A
  %uptr = OpTypePointer StorageBuffer %uint
  %fn = OpTypeFunction %void
  %arr = OpVariable %aptr StorageBuffer
  %main = OpFunction %void None %fn
  %l = OpLabel
  %c = OpPtrAccessChain %uptr %arr %u1 %u0 %u0
  %v = OpLoad %uint %c
  OpReturn
  OpFunctionEnd
)",
                          "vulkan1.1", false);
  EXPECT_TRUE(moveBufferBlocksToMemory(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  // Starts from the load and walks back: its pointer is a chain, the chain's base is an address
  // call, and one of the call's arguments is the scaled block index.
  auto *Chain =
      spvDynCast<SpvInstruction>(M.instructionsWithOpcode(61)[0]->getOperand(0).getObject());
  ASSERT_NE(Chain, nullptr);
  EXPECT_EQ(Chain->getOpcode(), 65u);
  // What is left is the base and the member index.
  ASSERT_EQ(Chain->getOperandCount(), 2u);
  EXPECT_EQ(Chain->getOperand(1).getObject(), M.getUintConstant(0));
  auto *Address = spvDynCast<SpvInstruction>(Chain->getOperand(0).getObject());
  ASSERT_NE(Address, nullptr);
  EXPECT_EQ(Address->getOpcode(), 57u);
  // Block 1: its index times 4 is the third argument.
  auto *Scaled = spvDynCast<SpvInstruction>(Address->getOperand(3).getObject());
  ASSERT_NE(Scaled, nullptr);
  EXPECT_EQ(Scaled->getOpcode(), 132u);
  EXPECT_EQ(Scaled->getOperand(0).getObject(), M.getUintConstant(1));
}

// A buffer pointer that only the pointer-result intrinsics read: left to
// their own step, it cannot be read from memory here, and the compile
// fails instead of keeping a pointer to a buffer that is gone.
TEST_F(SpvUniformBlockStepsTest, UnfollowableBufferPointerFailsTheCompile) {
  const char *Source = R"(#version 450
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer B { float whole; float x; };
void main() { x = modf(x, whole); }
)";
  SpvModule &M = compileGlsl(Source, "comp");
  changeSSBOStorageClass(M);
  // The return value says nothing about success here; the failure is read from the context.
  moveBufferBlocksToMemory(M);
  EXPECT_TRUE(Context.hasFailed());
  // back() on an empty vector is undefined, so the list must be known to hold an error first.
  ASSERT_FALSE(Errors.errors().empty());
  // The message has to name the opcode that still takes the pointer, which ties the failure to
  // modf and not to the ordinary load and store of x.
  EXPECT_NE(Errors.errors().back().find("opcode 12"), std::string::npos) << Errors.text();
}

} // namespace
