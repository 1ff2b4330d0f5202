// The ray-tracing steps, the payload transfer and the intersection
// lowering on ray-tracing shaders compiled by glslang and on small
// assembled modules.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <functional>
#include <map>
#include <set>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvRayTracingStepsTest : public SpvStepTest {
protected:
  // Compiles GLSL Source of Stage ("rgen", "rahit"...) for Vulkan 1.2.
  SpvModule &compileRay(const std::string &Source, const std::string &Stage) {
    std::string Base =
        (std::filesystem::temp_directory_path() / ("spv-ray-step-" + std::to_string(::getpid())))
            .string();
    std::string In = Base + "." + Stage, Out = Base + ".spv";
    {
      std::ofstream File(In);
      File << Source;
    }
    std::string Log =
        run("glslangValidator -V --target-env vulkan1.2 " + In + " -o " + Out + " 2>&1");
    std::ifstream File(Out, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(File)),
                            std::istreambuf_iterator<char>());
    std::filesystem::remove(In);
    std::filesystem::remove(Out);
    EXPECT_FALSE(Bytes.empty()) << Log;
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Errors.text();
    coverBindings(*Context.getModule());
    return *Context.getModule();
  }

  SpvModule &module() const { return *Context.getModule(); }

  SpvFunction *function(const std::string &Name) const {
    for (SpvFunction *F : module().getFunctions())
      if (F->getName() == Name)
        return F;
    return nullptr;
  }

  // The calls of the function named Name.
  std::vector<SpvInstruction *> callsOf(const std::string &Name) const {
    std::vector<SpvInstruction *> Calls;
    for (SpvInstruction *Call : module().instructionsWithOpcode(57))
      if (Call->getBlock() && Call->getOperand(0).getObject() &&
          Call->getOperand(0).getObject()->getName() == Name)
        Calls.push_back(Call);
    return Calls;
  }

  // The Location of Object; -1 without one.
  static int64_t locationOf(const SpvObject *Object) {
    const uint32_t *Location = Object->findDecorationLiteral(SpvDecoration::Location);
    return Location ? int64_t(*Location) : -1;
  }

  void nameEverything() {
    std::vector<SpvObject *> Objects(module().getObjectSet().begin(),
                                     module().getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
  }
};

const char *const RayTracingHeader = R"(
  OpCapability RayTracingKHR
  OpExtension "SPV_KHR_ray_tracing"
  OpMemoryModel Logical GLSL450
)";

// Only the first shader-record buffer takes the loader's names; a module
// without one is left alone.
TEST_F(SpvRayTracingStepsTest, ShaderRecordIsRenamed) {
  auto Module = [](int Records) {
    std::string Text = std::string(RayTracingHeader) +
                       "OpEntryPoint ClosestHitKHR %main \"main\"\n"
                       "OpDecorate %rec Block\nOpMemberDecorate %rec 0 Offset 0\n"
                       "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%float = OpTypeFloat 32\n"
                       "%rec = OpTypeStruct %float\n"
                       "%ptr = OpTypePointer ShaderRecordBufferKHR %rec\n";
    for (int I = 0; I < Records; ++I)
      Text += "%r" + std::to_string(I) + " = OpVariable %ptr ShaderRecordBufferKHR\n";
    return Text + "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n";
  };
  EXPECT_FALSE(renameShaderRecord(assemble(Module(0), "vulkan1.2")));
  SpvModule &M = assemble(Module(2), "vulkan1.2");
  nameEverything();
  EXPECT_TRUE(renameShaderRecord(M));
  EXPECT_EQ(M.getGlobalVariables()[0]->getName(), "VEM::ShaderRecord");
  EXPECT_EQ(M.getGlobalVariables()[0]->getLinkName(), "_I17VEM::ShaderRecord");
  EXPECT_NE(M.getGlobalVariables()[1]->getName(), "VEM::ShaderRecord");
  disassemble(true, "vulkan1.2");
}

const char *const IgnoringAnyHit = R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(location = 0) rayPayloadInEXT float payload;
hitAttributeEXT vec2 attribs;
float helper() { if (attribs.x > 0.5) ignoreIntersectionEXT; return 1.0; }
float outer() { return helper() + 1.0; }
void main() {
  payload = outer();
  if (attribs.y > 0.5) terminateRayEXT;
}
)";

// An ignore two calls deep: both call sites test the flag and return, the
// non-void caller with an undefined value; ignore and terminate become
// intrinsic calls and OpUnreachable, and every return of the shader
// accepts the hit first.
TEST_F(SpvRayTracingStepsTest, StandaloneAnyHitEndsInIntrinsics) {
  SpvModule &M = compileRay(IgnoringAnyHit, "rahit");
  nameEverything();
  EXPECT_TRUE(standaloneAnyHitTransform(M));
  EXPECT_TRUE(M.instructionsWithOpcode(SpvRay::OpIgnoreIntersection).empty());
  EXPECT_TRUE(M.instructionsWithOpcode(SpvRay::OpTerminateRay).empty());
  SpvVariable *Flag = variable("VEM::hitIgnored");
  ASSERT_NE(Flag, nullptr);
  EXPECT_EQ(Flag->getStorageClass(), 6u);
  EXPECT_EQ(callsOf("VEM::IgnoreIntersection").size(), 1u);
  EXPECT_EQ(callsOf("VEM::TerminateRayTriangle").size(), 1u);
  for (const char *Name : {"VEM::IgnoreIntersection", "VEM::TerminateRayTriangle"}) {
    SCOPED_TRACE(Name);
    SpvInstruction *Call = callsOf(Name).front();
    ASSERT_NE(Call->getNext(), nullptr);
    EXPECT_EQ(Call->getNext()->getOpcode(), SpvOpUnreachable);
  }
  // The flag is set before the ignore, and tested after each of the two
  // calls on the way up (main's and outer's).
  SpvInstruction *Ignore = callsOf("VEM::IgnoreIntersection").front();
  ASSERT_NE(Ignore->getPrevious(), nullptr);
  EXPECT_EQ(Ignore->getPrevious()->getOpcode(), SpvOpStore);
  size_t FlagTests = 0;
  for (SpvInstruction *Load : M.instructionsWithOpcode(SpvOpLoad))
    if (Load->getOperand(0).getObject() == Flag) {
      ++FlagTests;
      ASSERT_NE(Load->getNext(), nullptr);
      EXPECT_EQ(Load->getNext()->getOpcode(), SpvOpBranchConditional);
    }
  EXPECT_EQ(FlagTests, 2u);
  std::string Listing = disassemble(false);
  EXPECT_EQ(countOf(Listing, "OpUndef %"), 1u) << Listing;
  // main returns three ways: normally, after outer() saw the flag... each
  // return accepts the hit.
  size_t Returns = 0;
  for (SpvBlock *Block : M.getEntryPoints()[0]->getBlocks())
    if (Block->endsInReturn()) {
      ++Returns;
      SpvInstruction *Before = Block->getLastInstruction()->getPrevious();
      ASSERT_NE(Before, nullptr);
      EXPECT_EQ(Before->getOperand(0).getObject()->getName(),
                "VEM::EndTraverseShaderTriangleCommittedHit");
    }
  EXPECT_EQ(Returns, callsOf("VEM::EndTraverseShaderTriangleCommittedHit").size());
}

// Other stages are left alone; an any-hit shader always gets the flag and
// the committed-hit call. The NV forms are no terminators: what follows
// them stays.
TEST_F(SpvRayTracingStepsTest, StandaloneAnyHitStagesAndNvForms) {
  EXPECT_FALSE(standaloneAnyHitTransform(
      compileRay("#version 460\n#extension GL_EXT_ray_tracing : require\n"
                 "layout(location = 0) rayPayloadInEXT float p;\nvoid main() { p = 1.0; }\n",
                 "rchit")));
  SpvModule &M = assemble(R"(
    OpCapability RayTracingNV
    OpExtension "SPV_NV_ray_tracing"
    OpMemoryModel Logical GLSL450
    OpEntryPoint AnyHitNV %main "main"
    %void = OpTypeVoid
    %fn = OpTypeFunction %void
    %float = OpTypeFloat 32
    %ptr = OpTypePointer Private %float
    %one = OpConstant %float 1
    %v = OpVariable %ptr Private
    %main = OpFunction %void None %fn
    %entry = OpLabel
    OpTerminateRayNV
    OpStore %v %one
    OpIgnoreIntersectionNV
    OpStore %v %one
    OpReturn
    OpFunctionEnd
  )",
                          "vulkan1.1", false);
  nameEverything();
  EXPECT_TRUE(standaloneAnyHitTransform(M));
  ASSERT_EQ(callsOf("VEM::TerminateRayTriangle").size(), 1u);
  // The terminate call is followed by the rest of the block; the ignore
  // ends it, and what followed is left in a block of its own.
  SpvInstruction *Terminate = callsOf("VEM::TerminateRayTriangle").front();
  EXPECT_EQ(Terminate->getNext()->getOpcode(), SpvOpStore);
  ASSERT_EQ(callsOf("VEM::IgnoreIntersection").size(), 1u);
  EXPECT_EQ(callsOf("VEM::IgnoreIntersection").front()->getNext()->getOpcode(), SpvOpUnreachable);
  EXPECT_EQ(M.getEntryPoints()[0]->getBlocks().size(), 2u);
  EXPECT_EQ(callsOf("VEM::EndTraverseShaderTriangleCommittedHit").size(), 1u);
}

const char *const TracingRayGen = R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(set = 0, binding = 0) uniform accelerationStructureEXT scenes[4];
layout(set = 0, binding = 1) uniform accelerationStructureEXT unused;
layout(location = 0) rayPayloadEXT vec4 colour;
layout(location = 1) callableDataEXT uint data;
layout(push_constant) uniform Push { int which; };
void main() {
  traceRayEXT(scenes[which], 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 0);
  executeCallableEXT(0, 1);
  traceRayEXT(scenes[2], 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 0);
}
)";

// Each load of an element of an array of acceleration structures becomes
// the descriptor with the element's index inserted, the address intrinsic
// and the conversion; an unused structure is only superseded.
TEST_F(SpvRayTracingStepsTest, AccelerationStructuresBecomeDescriptors) {
  SpvModule &M = compileRay(TracingRayGen, "rgen");
  nameEverything();
  layoutEntry(0, 0).Count = 4;
  Driver.build();
  EXPECT_TRUE(rewriteAccelerationStructureVars(M));
  EXPECT_TRUE(variable("scenes")->superseded());
  EXPECT_TRUE(variable("unused")->superseded());
  EXPECT_FALSE(variable("scenes")->hasInstructionUse());
  std::vector<SpvInstruction *> Calls = callsOf("VEM::LoadAccelerationStructureBaseAddress");
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(static_cast<SpvFunction *>(Calls[0]->getOperand(0).getObject())->getControl(),
            uint32_t(SpvRay::ControlConst));
  // The dynamic index is converted to unsigned and inserted as ".idx".
  size_t Inserts = 0;
  for (SpvInstruction *Insert : M.instructionsWithOpcode(82)) {
    ++Inserts;
    EXPECT_EQ(Insert->getOperand(2).getLiteral(), 2u);
    const auto *Struct = spvDynCast<SpvTypeStruct>(Insert->getType());
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct->getMemberNames(),
              (std::vector<std::string>{".bufferNum", ".bufferOffset", ".idx"}));
  }
  EXPECT_EQ(Inserts, 2u);
  EXPECT_EQ(M.instructionsWithOpcode(SpvRay::OpConvertUToAccelerationStructure).size(), 2u);
  for (SpvInstruction *Trace : M.instructionsWithOpcode(SpvRay::OpTraceRay)) {
    auto *Converted = spvDynCast<SpvInstruction>(Trace->getOperand(0).getObject());
    ASSERT_NE(Converted, nullptr);
    EXPECT_EQ(Converted->getOpcode(), uint32_t(SpvRay::OpConvertUToAccelerationStructure));
    auto *Shift = spvDynCast<SpvInstruction>(Converted->getOperand(0).getObject());
    ASSERT_NE(Shift, nullptr);
    EXPECT_EQ(Shift->getOpcode(), 196u);
    EXPECT_EQ(Shift->getOperand(1).getUintValue(), 8u);
  }
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

// The descriptor's words: the set (bit 31 set when the binding has no
// descriptors in the layout), the slot and index 0; a pair the layout
// lacks fails the compile.
TEST_F(SpvRayTracingStepsTest, DescriptorWordsFollowTheLayout) {
  const char *Shader = R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(set = 3, binding = 5) uniform accelerationStructureEXT scene;
layout(location = 0) rayPayloadEXT vec4 colour;
void main() {
  traceRayEXT(scene, 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 0);
}
)";
  for (bool Absent : {false, true}) {
    SCOPED_TRACE(Absent);
    SpvModule &M = compileRay(Shader, "rgen");
    layoutEntry(3, 5).Count = Absent ? 0 : 1;
    Driver.build();
    EXPECT_TRUE(rewriteAccelerationStructureVars(M));
    EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
    SpvInstruction *Call = callsOf("VEM::LoadAccelerationStructureBaseAddress").front();
    auto *Word = spvDynCast<SpvInstruction>(Call->getOperand(1).getObject());
    ASSERT_NE(Word, nullptr);
    const auto *Descriptor = spvDynCast<SpvConstantComposite>(Word->getOperand(0).getObject());
    ASSERT_NE(Descriptor, nullptr);
    ASSERT_EQ(Descriptor->getElements().size(), 3u);
    EXPECT_EQ(SpvOperand(Descriptor->getElements()[0]).getUintValue(), Absent ? 0x80000003u : 3u);
    EXPECT_EQ(SpvOperand(Descriptor->getElements()[1]).getUintValue(),
              Context.getDescriptorSlot(3, 5));
    EXPECT_EQ(SpvOperand(Descriptor->getElements()[2]).getUintValue(), 0u);
  }
  // Without the pair in the layout.
  SpvModule &M = compileRay(Shader, "rgen");
  variable("scene")->setDecoration(SpvDecoration::Binding, {SpvOperand::literal(9)});
  rewriteAccelerationStructureVars(M);
  EXPECT_TRUE(Errors.hasErrors());
}

// A function taking an acceleration structure takes the descriptor and is
// inlined; the call passes the variable's descriptor.
TEST_F(SpvRayTracingStepsTest, AccelerationStructureParameterTakesTheDescriptor) {
  SpvModule &M = assemble(std::string(RayTracingHeader) + R"(
    OpEntryPoint RayGenerationKHR %main "main"
    OpDecorate %as DescriptorSet 0
    OpDecorate %as Binding 0
    %void = OpTypeVoid
    %fn = OpTypeFunction %void
    %accel = OpTypeAccelerationStructureKHR
    %ptr = OpTypePointer UniformConstant %accel
    %as = OpVariable %ptr UniformConstant
    %takes = OpTypeFunction %void %ptr
    %helper = OpFunction %void DontInline %takes
    %param = OpFunctionParameter %ptr
    %body = OpLabel
    %loaded = OpLoad %accel %param
    OpReturn
    OpFunctionEnd
    %main = OpFunction %void None %fn
    %entry = OpLabel
    %call = OpFunctionCall %void %helper %as
    OpReturn
    OpFunctionEnd
  )",
                          "vulkan1.2", false);
  nameEverything();
  EXPECT_TRUE(rewriteAccelerationStructureVars(M));
  SpvFunction *Helper =
      M.getFunctions()[0]->getName() == "main" ? M.getFunctions()[1] : M.getFunctions()[0];
  EXPECT_EQ(Helper->getControl(), uint32_t(SpvRay::ControlInline));
  const SpvObject *Descriptor = Helper->getParameters()[0]->getType();
  EXPECT_EQ(Descriptor->getKind(), SpvObjectKind::TypeStruct);
  SpvInstruction *Call = M.instructionsWithOpcode(57).front();
  EXPECT_EQ(Call->getOperand(1).getObject()->getKind(), SpvObjectKind::ConstantComposite);
  EXPECT_EQ(Call->getOperand(1).getObject()->getType(), Descriptor);
  EXPECT_EQ(callsOf("VEM::LoadAccelerationStructureBaseAddress").size(), 1u);
}

// Traces are numbered before callable calls, from 0 in ray generation and
// from 1 in the hit shaders; ray-query variables come after, an array
// taking one number per element.
TEST_F(SpvRayTracingStepsTest, RaysAreNumbered) {
  SpvModule &M = compileRay(TracingRayGen, "rgen");
  EXPECT_TRUE(numberRays(M));
  std::vector<int64_t> Numbers;
  for (uint32_t Opcode : {SpvRay::OpTraceRay, SpvRay::OpExecuteCallable})
    for (SpvInstruction *Call : M.instructionsWithOpcode(Opcode))
      Numbers.push_back(locationOf(Call));
  EXPECT_EQ(Numbers, (std::vector<int64_t>{0, 1, 2}));

  SpvModule &Hit = compileRay(R"(#version 460
#extension GL_EXT_ray_tracing : require
#extension GL_EXT_ray_query : require
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(location = 0) rayPayloadInEXT vec4 incoming;
layout(location = 1) rayPayloadEXT vec4 outgoing;
void main() {
  rayQueryEXT queries[3];
  rayQueryInitializeEXT(queries[1], scene, 0, 0xff, vec3(0.0), 0.0, vec3(1.0), 1.0);
  traceRayEXT(scene, 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 1);
}
)",
                              "rchit");
  // glslang makes the query array Private itself.
  EXPECT_FALSE(makeAllRayQueriesPrivate(Hit));
  EXPECT_TRUE(numberRays(Hit));
  EXPECT_EQ(locationOf(Hit.instructionsWithOpcode(SpvRay::OpTraceRay).front()), 1);
  SpvVariable *Queries = variable("queries");
  ASSERT_NE(Queries, nullptr);
  EXPECT_EQ(Queries->getStorageClass(), 6u);
  EXPECT_EQ(locationOf(Queries), 2);
}

// A function-local ray query moves to a Private variable of its name, with
// the chains into it retyped, and the parameters that took Function
// pointers to queries take Private ones.
TEST_F(SpvRayTracingStepsTest, LocalRayQueriesBecomePrivate) {
  SpvModule &M = assemble(R"(
    OpCapability Shader
    OpCapability RayQueryKHR
    OpExtension "SPV_KHR_ray_query"
    OpMemoryModel Logical GLSL450
    OpEntryPoint GLCompute %main "main"
    OpExecutionMode %main LocalSize 1 1 1
    OpName %local "local"
    %void = OpTypeVoid
    %fn = OpTypeFunction %void
    %bool = OpTypeBool
    %uint = OpTypeInt 32 0
    %rq = OpTypeRayQueryKHR
    %two = OpConstant %uint 2
    %one = OpConstant %uint 1
    %arr = OpTypeArray %rq %two
    %fq = OpTypePointer Function %rq
    %farr = OpTypePointer Function %arr
    %takes = OpTypeFunction %bool %fq
    %use = OpFunction %bool None %takes
    %q = OpFunctionParameter %fq
    %b = OpLabel
    %r = OpRayQueryProceedKHR %bool %q
    OpReturnValue %r
    OpFunctionEnd
    %main = OpFunction %void None %fn
    %entry = OpLabel
    %local = OpVariable %farr Function
    %elem = OpAccessChain %fq %local %one
    %c = OpFunctionCall %bool %use %elem
    OpReturn
    OpFunctionEnd
  )",
                          "vulkan1.2", false);
  nameEverything();
  EXPECT_TRUE(makeAllRayQueriesPrivate(M));
  SpvVariable *Moved = variable("local");
  ASSERT_NE(Moved, nullptr);
  EXPECT_EQ(Moved->getStorageClass(), 6u);
  EXPECT_TRUE(M.getEntryPoints()[0]->getLocalVariables()[0]->superseded());
  SpvInstruction *Chain = M.instructionsWithOpcode(65).front();
  EXPECT_EQ(Chain->getOperand(0).getObject(), Moved);
  EXPECT_EQ(getPointerStorageClass(Chain), 6u);
  for (SpvFunction *F : M.getFunctions())
    for (SpvFunctionParameter *P : F->getParameters())
      EXPECT_EQ(getPointerStorageClass(P), 6u);
  // Nothing local is left to move.
  EXPECT_FALSE(makeAllRayQueriesPrivate(M));
}

// A module without rays changes nothing.
TEST_F(SpvRayTracingStepsTest, ModulesWithoutRaysAreLeftAlone) {
  SpvModule &M =
      compileGlsl("#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n", "comp");
  EXPECT_FALSE(renameShaderRecord(M));
  EXPECT_FALSE(standaloneAnyHitTransform(M));
  EXPECT_FALSE(rewriteAccelerationStructureVars(M));
  EXPECT_FALSE(makeAllRayQueriesPrivate(M));
  EXPECT_FALSE(mergeAmbiguousRayQueries(M));
  EXPECT_FALSE(numberRays(M));
  EXPECT_FALSE(rewritePayloads(M));
  disassemble();
}

// Ray queries P, Q[2] and R passed to functions share one array at bases
// 0, 1 and 3; S, used in place, keeps its variable. Arguments become
// indices: Q[1] the constant 2, and a parameter passed on passes its index.
TEST_F(SpvRayTracingStepsTest, RayQueriesPassedToFunctionsAreMerged) {
  SpvModule &M = assemble(R"(
    OpCapability Shader
    OpCapability RayQueryKHR
    OpExtension "SPV_KHR_ray_query"
    OpMemoryModel Logical GLSL450
    OpEntryPoint GLCompute %main "main"
    OpExecutionMode %main LocalSize 1 1 1
    OpName %P "P"
    OpName %Q "Q"
    OpName %R "R"
    OpName %S "S"
    %void = OpTypeVoid
    %fn = OpTypeFunction %void
    %bool = OpTypeBool
    %uint = OpTypeInt 32 0
    %rq = OpTypeRayQueryKHR
    %two = OpConstant %uint 2
    %one = OpConstant %uint 1
    %pq = OpTypePointer Private %rq
    %arr = OpTypeArray %rq %two
    %parr = OpTypePointer Private %arr
    %P = OpVariable %pq Private
    %Q = OpVariable %parr Private
    %R = OpVariable %pq Private
    %S = OpVariable %pq Private
    %takes = OpTypeFunction %bool %pq
    %inner = OpFunction %bool None %takes
    %q1 = OpFunctionParameter %pq
    %b1 = OpLabel
    %r1 = OpRayQueryProceedKHR %bool %q1
    OpReturnValue %r1
    OpFunctionEnd
    %outer = OpFunction %bool None %takes
    %q2 = OpFunctionParameter %pq
    %b2 = OpLabel
    %r2 = OpFunctionCall %bool %inner %q2
    OpReturnValue %r2
    OpFunctionEnd
    %main = OpFunction %void None %fn
    %entry = OpLabel
    %c1 = OpFunctionCall %bool %outer %P
    %elem = OpAccessChain %pq %Q %one
    %c2 = OpFunctionCall %bool %inner %elem
    %c3 = OpFunctionCall %bool %inner %R
    %c4 = OpRayQueryProceedKHR %bool %S
    OpReturn
    OpFunctionEnd
  )",
                          "vulkan1.2", false);
  nameEverything();
  EXPECT_TRUE(mergeAmbiguousRayQueries(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  SpvVariable *Aliased = variable("VEM::AliasedRayQuery");
  ASSERT_NE(Aliased, nullptr);
  EXPECT_EQ(Aliased->getDataType()->getElementCount(), 4u);
  for (const char *Name : {"P", "Q", "R", "S"})
    ASSERT_NE(variable(Name), nullptr) << Name;
  for (const char *Name : {"P", "Q", "R"})
    EXPECT_TRUE(variable(Name)->superseded()) << Name;
  EXPECT_FALSE(variable("S")->superseded());
  EXPECT_TRUE(variable("S")->hasInstructionUse());
  // Every argument is now an index: constant for the variables, the
  // parameter itself where outer passes its own on.
  std::vector<std::string> Arguments;
  for (SpvInstruction *Call : M.instructionsWithOpcode(57)) {
    SpvObject *Argument = Call->getOperand(1).getObject();
    if (Argument->getKind() == SpvObjectKind::FunctionParameter)
      Arguments.push_back("param");
    else
      Arguments.push_back(std::to_string(SpvOperand(Argument).getUintValue()));
    EXPECT_EQ(Argument->getType(), M.getIntType(32, false));
  }
  std::sort(Arguments.begin(), Arguments.end());
  EXPECT_EQ(Arguments, (std::vector<std::string>{"0", "2", "3", "param"}));
  // Inside inner the query is the array's element of the index.
  SpvInstruction *Proceed = M.instructionsWithOpcode(4477).front();
  auto *Element = spvDynCast<SpvInstruction>(Proceed->getOperand(0).getObject());
  ASSERT_NE(Element, nullptr);
  EXPECT_EQ(Element->getOpcode(), 65u);
  EXPECT_EQ(Element->getOperand(0).getObject(), Aliased);
  // Numbering then skips the merged variables.
  EXPECT_TRUE(numberRays(M));
  EXPECT_EQ(locationOf(variable("S")), 0);
  EXPECT_EQ(locationOf(Aliased), 1);
  EXPECT_EQ(locationOf(variable("P")), -1);
}

// --- Payload transfer ---------------------------------------------------------------

// A value of the evaluator below: the bits of a scalar, or the parts of a
// composite.
struct EvalValue {
  uint64_t Bits = 0;
  std::vector<EvalValue> Parts;
};

uint16_t toHalf(uint32_t Float) {
  // Normal values only, which is all the tests use.
  uint32_t Sign = (Float >> 16) & 0x8000, Exponent = (Float >> 23) & 0xFF;
  uint32_t Mantissa = Float & 0x7FFFFF;
  if (!Exponent)
    return static_cast<uint16_t>(Sign);
  return static_cast<uint16_t>(Sign | ((Exponent - 112) << 10) | (Mantissa >> 13));
}

uint32_t fromHalf(uint32_t Half) {
  uint32_t Sign = (Half & 0x8000) << 16, Exponent = (Half >> 10) & 0x1F;
  if (!Exponent)
    return Sign;
  return Sign | ((Exponent + 112) << 23) | ((Half & 0x3FF) << 13);
}

uint32_t widthOf(const SpvObject *Type) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(Type))
    return Int->getWidth();
  if (const auto *Float = spvDynCast<SpvTypeFloat>(Type))
    return Float->getValue();
  return 1;
}

uint64_t maskTo(uint64_t Bits, uint32_t Width) {
  return Width >= 64 ? Bits : Bits & ((uint64_t(1) << Width) - 1);
}

// Evaluates the instructions the payload step builds, from the leaves the
// test gives (the payload's load, the user-data read).
class PayloadEvaluator {
public:
  std::map<const SpvObject *, EvalValue> Known;

  EvalValue eval(SpvObject *Object) {
    auto It = Known.find(Object);
    if (It != Known.end())
      return It->second;
    EvalValue Result = compute(Object);
    Known[Object] = Result;
    return Result;
  }

private:
  EvalValue zeroOf(const SpvType *Type) {
    EvalValue Value;
    if (Type && Type->isComposite())
      for (uint32_t I = 0; I < Type->getElementCount(); ++I)
        Value.Parts.push_back(zeroOf(Type->getElementType(I)));
    return Value;
  }

  EvalValue scalar(uint64_t Bits) {
    EvalValue Value;
    Value.Bits = Bits;
    return Value;
  }

  EvalValue compute(SpvObject *Object) {
    if (Object->getKind() == SpvObjectKind::Undef)
      return zeroOf(spvDynCast<SpvType>(Object->getType()));
    if (Object->getKind() == SpvObjectKind::ConstantInt)
      return scalar(static_cast<SpvConstantInt *>(Object)->getBits());
    if (Object->getKind() == SpvObjectKind::ConstantBool)
      return scalar(static_cast<SpvConstantBool *>(Object)->getValue());
    auto *Inst = spvDynCast<SpvInstruction>(Object);
    if (!Inst) {
      ADD_FAILURE() << "cannot evaluate " << Object->getName();
      return {};
    }
    auto Operand = [&](uint32_t Slot) { return eval(Inst->getOperand(Slot).getObject()); };
    uint32_t Width = widthOf(Inst->getType());
    switch (Inst->getOpcode()) {
    case 81: { // OpCompositeExtract
      EvalValue Value = Operand(0);
      for (uint32_t Slot = 1; Slot < Inst->getOperandCount(); ++Slot)
        Value = EvalValue(Value.Parts.at(Inst->getOperand(Slot).getLiteral()));
      return Value;
    }
    case 82: { // OpCompositeInsert, one index
      EvalValue Value = Operand(1);
      Value.Parts.at(Inst->getOperand(2).getLiteral()) = Operand(0);
      return Value;
    }
    case 80: { // OpCompositeConstruct
      EvalValue Value;
      for (uint32_t Slot = 0; Slot < Inst->getOperandCount(); ++Slot)
        Value.Parts.push_back(Operand(Slot));
      return Value;
    }
    case 169: // OpSelect
      return Operand(0).Bits ? Operand(1) : Operand(2);
    case 171: // OpINotEqual
      return scalar(Operand(0).Bits != Operand(1).Bits);
    case 113: // OpUConvert
    case 124: // OpBitcast
      return scalar(maskTo(Operand(0).Bits, Width));
    case 115: // OpFConvert
      return scalar(Width == 16 ? toHalf(uint32_t(Operand(0).Bits))
                                : fromHalf(uint32_t(Operand(0).Bits)));
    case 194: // OpShiftRightLogical
      return scalar(maskTo(Operand(0).Bits >> Operand(1).Bits, Width));
    case 196: // OpShiftLeftLogical
      return scalar(maskTo(Operand(0).Bits << Operand(1).Bits, Width));
    case 197: // OpBitwiseOr
      return scalar(Operand(0).Bits | Operand(1).Bits);
    case 199: // OpBitwiseAnd
      return scalar(Operand(0).Bits & Operand(1).Bits);
    default:
      ADD_FAILURE() << "cannot evaluate opcode " << Inst->getOpcode();
      return {};
    }
  }
};

// The words of a user-data array value, low word first.
std::vector<uint32_t> wordsOf(const EvalValue &Array) {
  std::vector<uint32_t> Words;
  for (const EvalValue &Word : Array.Parts)
    Words.push_back(uint32_t(Word.Bits));
  return Words;
}

// Payload layouts: each payload of a ray-generation shader is packed
// before its trace into the words given, and read back unchanged after it
// from the trace's ray number.
TEST_F(SpvRayTracingStepsTest, PayloadsTravelInUserDataWords) {
  const struct {
    const char *Name;
    const char *Declaration; // of struct Payload
    const char *Value;       // its value before the trace
    std::vector<uint32_t> Words;
  } Cases[] = {
      {"float and bool", "float f; bool b;", "Payload(1.5, true)", {0x3FC00000u, 1u}},
      {"16-bit then 32-bit integer",
       "uint16_t a; uint b;",
       "Payload(uint16_t(0xBEEF), 7u)",
       {0xBEEFu, 7u}},
      {"bytes straddling a word",
       "uint8_t a; uint8_t b; uint8_t c; uint16_t d;",
       "Payload(uint8_t(1), uint8_t(2), uint8_t(3), uint16_t(0xA5C3))",
       {0xC3030201u, 0xA5u}},
      {"relaxed members",
       "mediump float h; float f;",
       "Payload(-2.0, 0.5)",
       {0x0000C000u, 0x3F000000u}},
      {"signed 64-bit",
       "bool b; int64_t w;",
       "Payload(false, -2l)",
       {0u, 0xFFFFFFFEu, 0xFFFFFFFFu}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Source = std::string("#version 460\n#extension GL_EXT_ray_tracing : require\n"
                                     "#extension GL_EXT_shader_explicit_arithmetic_types : "
                                     "require\n"
                                     "layout(set = 0, binding = 0) uniform "
                                     "accelerationStructureEXT scene;\n"
                                     "struct Payload { ") +
                         Case.Declaration +
                         " };\nlayout(location = 0) rayPayloadEXT Payload payload;\n"
                         "void main() {\n  payload = " +
                         Case.Value +
                         ";\n  traceRayEXT(scene, 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, "
                         "vec3(0.0, 0.0, 1.0), 100.0, 0);\n}\n";
    SpvModule &M = compileRay(Source, "rgen");
    ASSERT_TRUE(numberRays(M));
    ASSERT_TRUE(rewritePayloads(M));
    ASSERT_FALSE(Errors.hasErrors()) << Errors.text();
    SpvVariable *Payload = variable("payload");
    SpvInstruction *Trace = M.instructionsWithOpcode(SpvRay::OpTraceRay).front();
    auto *Temporary = spvDynCast<SpvVariable>(Trace->getOperand(10).getObject());
    ASSERT_NE(Temporary, nullptr);
    EXPECT_EQ(Temporary->getName(), "payloadTemp");
    EXPECT_EQ(Temporary->getStorageClass(), 7u);
    EXPECT_EQ(Temporary->getDataType()->getElementCount(), Case.Words.size());

    // Packing: from the payload's value to the temporary's store.
    EvalValue Value;
    {
      PayloadEvaluator Eval;
      SpvInstruction *Load = nullptr;
      for (SpvInstruction *I = Trace; I; I = I->getPrevious())
        if (I->getOpcode() == SpvOpLoad && I->getOperand(0).getObject() == Payload) {
          Load = I;
          break;
        }
      ASSERT_NE(Load, nullptr);
      // The value the shader stored just before the trace.
      SpvInstruction *Stored = nullptr;
      for (SpvInstruction *I = Load; I; I = I->getPrevious())
        if (I->getOpcode() == SpvOpStore && I->getOperand(0).getObject() == Payload) {
          Stored = I;
          break;
        }
      ASSERT_NE(Stored, nullptr);
      SpvInstruction *Store = Trace->getPrevious();
      ASSERT_EQ(Store->getOpcode(), SpvOpStore);
      // glslang builds the value from constants: evaluate them as well.
      Eval.Known[Load] = EvalValue();
      std::function<EvalValue(SpvObject *)> Constant = [&](SpvObject *C) {
        EvalValue V;
        if (auto *Composite = spvDynCast<SpvConstantComposite>(C)) {
          for (SpvObject *E : Composite->getElements())
            V.Parts.push_back(Constant(E));
        } else if (auto *Int = spvDynCast<SpvConstantInt>(C)) {
          V.Bits = Int->getBits();
        } else if (auto *Float = spvDynCast<SpvConstantFloat>(C)) {
          V.Bits = Float->getBits();
        } else if (auto *Bool = spvDynCast<SpvConstantBool>(C)) {
          V.Bits = Bool->getValue();
        }
        return V;
      };
      Value = Constant(Stored->getOperand(1).getObject());
      Eval.Known[Load] = Value;
      EXPECT_EQ(wordsOf(Eval.eval(Store->getOperand(1).getObject())), Case.Words);
    }
    // Reading back: from the read of the trace's slot to the store into
    // the payload.
    std::vector<SpvInstruction *> Reads;
    for (SpvInstruction *I = Trace->getNext(); I; I = I->getNext())
      if (I->getOpcode() == 57)
        Reads.push_back(I);
    ASSERT_EQ(Reads.size(), 1u);
    SpvInstruction *Read = Reads.front();
    EXPECT_EQ(Read->getOperand(0).getObject()->getName(),
              "VEM::ReadUserData" + std::to_string(Case.Words.size() * 4));
    EXPECT_EQ(Read->getOperand(1).getUintValue(), uint32_t(locationOf(Trace)));
    EXPECT_EQ(static_cast<SpvFunction *>(Read->getOperand(0).getObject())->getControl(),
              uint32_t(SpvRay::ControlPure));
    SpvInstruction *Back = nullptr;
    for (SpvInstruction *I = Read; I; I = I->getNext())
      if (I->getOpcode() == SpvOpStore && I->getOperand(0).getObject() == Payload) {
        Back = I;
        break;
      }
    ASSERT_NE(Back, nullptr);
    PayloadEvaluator Eval;
    EvalValue Words;
    for (uint32_t Word : Case.Words)
      Words.Parts.push_back(EvalValue{Word, {}});
    Eval.Known[Read] = Words;
    EvalValue Unpacked = Eval.eval(Back->getOperand(1).getObject());
    ASSERT_EQ(Unpacked.Parts.size(), Value.Parts.size());
    for (size_t I = 0; I < Value.Parts.size(); ++I)
      EXPECT_EQ(Unpacked.Parts[I].Bits, Value.Parts[I].Bits) << "member " << I;
  }
}

// A relaxed four-component vector travels in two words.
TEST_F(SpvRayTracingStepsTest, RelaxedPayloadNamesItsReadByItsSize) {
  SpvModule &M = compileRay(R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(location = 0) rayPayloadInEXT mediump vec4 colour;
void main() { colour = vec4(1.0); }
)",
                            "rmiss");
  ASSERT_TRUE(rewritePayloads(M));
  EXPECT_EQ(callsOf("VEM::ReadUserData8").size(), 1u);
  ASSERT_EQ(callsOf("VEM::WriteUserData").size(), 1u);
  const SpvObject *Packed = callsOf("VEM::WriteUserData").front()->getOperand(4).getObject();
  EXPECT_EQ(static_cast<const SpvType *>(Packed->getType())->getElementCount(), 2u);
}

// A closest-hit shader reads its payload at the start and writes it back
// before its returns, traces and callable calls; a trace that passes the
// incoming payload on reads it back from slot 0. An any-hit shader writes
// it back only at its exit calls.
TEST_F(SpvRayTracingStepsTest, IncomingPayloadsAreReadAndWrittenBack) {
  SpvModule &M = compileRay(R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(location = 0) rayPayloadInEXT vec4 colour;
layout(location = 1) callableDataEXT uint data;
void main() {
  traceRayEXT(scene, 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 0);
  executeCallableEXT(0, 1);
  if (colour.x > 0.5) return;
  colour.y = 1.0;
}
)",
                            "rchit");
  ASSERT_TRUE(numberRays(M));
  ASSERT_TRUE(rewritePayloads(M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  SpvInstruction *Start = M.getEntryPoints()[0]->getBlocks()[0]->getFirstInstruction();
  EXPECT_EQ(Start->getOperand(0).getObject()->getName(), "VEM::ReadUserData16");
  EXPECT_EQ(Start->getOperand(1).getUintValue(), 0u);
  // Two returns, the trace and the callable call.
  EXPECT_EQ(callsOf("VEM::WriteUserData").size(), 4u);
  SpvInstruction *Trace = M.instructionsWithOpcode(SpvRay::OpTraceRay).front();
  EXPECT_EQ(Trace->getOperand(10).getObject()->getName(), "incomingPayloadTemp");
  SpvInstruction *Callable = M.instructionsWithOpcode(SpvRay::OpExecuteCallable).front();
  EXPECT_EQ(Callable->getOperand(1).getObject()->getName(), "payloadTemp");
  std::vector<uint32_t> Slots;
  for (SpvInstruction *Read : callsOf("VEM::ReadUserData16"))
    Slots.push_back(Read->getOperand(1).getUintValue());
  EXPECT_EQ(Slots, (std::vector<uint32_t>{0, 0}));
  ASSERT_EQ(callsOf("VEM::ReadUserData4").size(), 1u);
  EXPECT_EQ(callsOf("VEM::ReadUserData4").front()->getOperand(1).getUintValue(),
            uint32_t(locationOf(Callable)));

  SpvModule &AnyHit = compileRay(IgnoringAnyHit, "rahit");
  ASSERT_TRUE(standaloneAnyHitTransform(AnyHit));
  ASSERT_TRUE(rewritePayloads(AnyHit));
  // Before the ignore, the terminate and the two committed-hit calls (a
  // normal return and the return after an ignore deep down).
  size_t Exits = callsOf("VEM::IgnoreIntersection").size() +
                 callsOf("VEM::TerminateRayTriangle").size() +
                 callsOf("VEM::EndTraverseShaderTriangleCommittedHit").size();
  EXPECT_EQ(callsOf("VEM::WriteUserData").size(), Exits);
  for (SpvBlock *Block : AnyHit.getEntryPoints()[0]->getBlocks()) {
    if (Block->endsInReturn()) {
      SpvInstruction *Before = Block->getLastInstruction()->getPrevious();
      EXPECT_EQ(Before->getOperand(0).getObject()->getName(),
                "VEM::EndTraverseShaderTriangleCommittedHit");
    }
  }
}

// Payloads no call names and unused incoming payloads are left alone; a
// trace without a ray number fails the compile rather than reading its
// payload from an invalid slot.
TEST_F(SpvRayTracingStepsTest, PayloadStepFailsWithoutARayNumber) {
  EXPECT_FALSE(rewritePayloads(compileRay(R"(#version 460
#extension GL_EXT_ray_tracing : require
layout(location = 0) rayPayloadInEXT vec4 unused;
layout(location = 1) rayPayloadEXT vec4 alsoUnused;
void main() {}
)",
                                          "rchit")));
  SpvModule &M = compileRay(TracingRayGen, "rgen");
  EXPECT_FALSE(rewritePayloads(M));
  EXPECT_TRUE(Errors.hasErrors());
  EXPECT_NE(Errors.text().find("has no ray number"), std::string::npos) << Errors.text();
}

// --- Intersection and any-hit lowering -------------------------------------------------

const char *const ReportingIntersection = R"(#version 460
#extension GL_EXT_ray_tracing : require
hitAttributeEXT vec2 attribs;
void main() {
  attribs = vec2(0.25);
  if (reportIntersectionEXT(1.0, 0u))
    return;
  reportIntersectionEXT(2.0, 1u);
}
)";

const char *const CheckingAnyHit = R"(#version 460
#extension GL_EXT_ray_tracing : require
hitAttributeEXT vec2 attribs;
layout(location = 0) rayPayloadInEXT float payload;
void check() { if (gl_HitTEXT > 1.5) ignoreIntersectionEXT; }
void main() {
  check();
  if (gl_HitKindEXT == 1u) terminateRayEXT;
  payload = gl_HitTEXT + attribs.x;
}
)";

class SpvIntersectionLoweringTest : public SpvRayTracingStepsTest {
protected:
  // The intersection shader, merged with the any-hit shader when there is
  // one, as the compile driver merges them.
  SpvModule &merge(const char *Intersection, const char *AnyHit) {
    // compileRay reads into the context: each module is cloned out of it.
    std::vector<std::unique_ptr<SpvModule>> Sources;
    compileRay(Intersection, "rint");
    Sources.push_back(takeModule());
    if (AnyHit) {
      compileRay(AnyHit, "rahit");
      Sources.push_back(takeModule());
    }
    auto Merged = std::make_unique<SpvModule>();
    Merged->setCompileContext(&Context);
    Merged->copyHeaderFrom(*Sources.front());
    for (auto &Source : Sources) {
      SpvMergingCloner Cloner(*Merged);
      for (SpvEntryPoint *Entry : std::vector<SpvEntryPoint *>(Source->getEntryPoints()))
        Cloner.cloneFunction(Entry);
      for (SpvVariable *Attribute : std::vector<SpvVariable *>(Source->getHitAttributeVariables()))
        Cloner.cloneGlobal(Attribute);
    }
    Context.adoptModule(std::move(Merged));
    Sources.clear();
    nameEverything();
    return module();
  }

  std::unique_ptr<SpvModule> takeModule() {
    auto Taken = std::make_unique<SpvModule>();
    Taken->copyHeaderFrom(*Context.getModule());
    SpvMergingCloner Cloner(*Taken);
    for (SpvEntryPoint *Entry : std::vector<SpvEntryPoint *>(module().getEntryPoints()))
      Cloner.cloneFunction(Entry);
    for (SpvVariable *Attribute : std::vector<SpvVariable *>(module().getHitAttributeVariables()))
      Cloner.cloneGlobal(Attribute);
    return Taken;
  }

  // The loads in functions of Set of the variable Variable.
  size_t loadsIn(const SpvObject *Variable, const std::set<const SpvFunction *> &Set) const {
    size_t Count = 0;
    for (SpvInstruction *Load : module().instructionsWithOpcode(SpvOpLoad))
      if (Load->getBlock() && Load->getOperand(0).getObject() == Variable &&
          Set.count(Load->getBlock()->getFunction()))
        ++Count;
    return Count;
  }
};

// With an any-hit shader: each report's phi has three inputs, the any-hit
// code reads the candidate's distance and kind, the intersection code the
// built-ins, and every return ends the traversal exactly once.
TEST_F(SpvIntersectionLoweringTest, ReportsOfferCandidatesToTheAnyHitCode) {
  SpvModule &M = merge(ReportingIntersection, CheckingAnyHit);
  ASSERT_EQ(M.getEntryPoints().size(), 2u);
  SpvObject *HitT = M.findBuiltInObject(5326);
  SpvObject *HitKind = M.findBuiltInObject(5333);
  ASSERT_NE(HitT, nullptr);
  ASSERT_NE(HitKind, nullptr);
  lowerIntersectionWithAnyHit(M);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  ASSERT_EQ(M.getEntryPoints().size(), 1u);
  EXPECT_EQ(M.getExecutionModel(), uint32_t(SpvRay::ModelIntersection));
  SpvFunction *AnyHit = function("VEM::AnyHitFunc");
  ASSERT_NE(AnyHit, nullptr);
  EXPECT_TRUE(M.instructionsWithOpcode(SpvRay::OpReportIntersection).empty());
  EXPECT_TRUE(M.instructionsWithOpcode(SpvRay::OpIgnoreIntersection).empty());
  EXPECT_TRUE(M.instructionsWithOpcode(SpvRay::OpTerminateRay).empty());

  std::vector<SpvInstruction *> Phis(M.instructionsWithOpcode(SpvStepOp::Phi).begin(),
                                     M.instructionsWithOpcode(SpvStepOp::Phi).end());
  ASSERT_EQ(Phis.size(), 2u);
  for (SpvInstruction *Phi : Phis)
    EXPECT_EQ(Phi->getOperandCount(), 6u);
  EXPECT_EQ(callsOf("VEM::RayLoadCandidateIsOpaque").size(), 2u);
  EXPECT_EQ(callsOf("VEM::AnyHitFunc").size(), 2u);
  // Tmin <= Hit <= Tmax, ordered: a NaN distance is outside.
  EXPECT_EQ(M.instructionsWithOpcode(188).size(), 2u);
  EXPECT_EQ(M.instructionsWithOpcode(190).size(), 2u);

  std::set<const SpvFunction *> AnyHitCode{AnyHit, function("check(")};
  std::set<const SpvFunction *> IntersectionCode{M.getEntryPoints()[0]};
  SpvVariable *CandidateT = variable("VEM::privateHitT");
  SpvVariable *CandidateKind = variable("VEM::privateHitKind");
  EXPECT_EQ(loadsIn(HitT, AnyHitCode), 0u);
  EXPECT_EQ(loadsIn(HitKind, AnyHitCode), 0u);
  // The shader's reads, and those of the terminate.
  EXPECT_EQ(loadsIn(CandidateT, AnyHitCode), 2u + 1u);
  EXPECT_EQ(loadsIn(CandidateKind, AnyHitCode), 1u + 1u);
  EXPECT_EQ(loadsIn(HitT, IntersectionCode), 2u); // the reports' Tmax
  // The ignore in check() sets the flag and returns to the report.
  EXPECT_EQ(callsOf("VEM::IgnoreIntersection").size(), 0u);
  // The terminate ends the traversal with the candidate and its
  // attributes.
  ASSERT_EQ(callsOf("VEM::TerminateRay").size(), 1u);
  SpvInstruction *Terminate = callsOf("VEM::TerminateRay").front();
  EXPECT_EQ(Terminate->getNext()->getOpcode(), SpvOpUnreachable);
  EXPECT_EQ(callsOf("VEM::GetHitAttrBase").size(),
            1u + callsOf("VEM::EndTraverseShaderCommittedHit").size());
  EXPECT_EQ(variable("attribs")->getStorageClass(), 6u);
  ASSERT_NE(variable("VEM::committedHitAttr"), nullptr);

  // Each return of the shader: one end call on each of the two ways to it.
  size_t Returns = 0;
  for (SpvBlock *Block : M.getEntryPoints()[0]->getBlocks())
    Returns += Block->endsInReturn();
  EXPECT_EQ(Returns, 2u);
  EXPECT_EQ(callsOf("VEM::EndTraverseShaderCommittedHit").size(), Returns);
  EXPECT_EQ(callsOf("VEM::EndTraverseShader").size(), Returns);
  for (const char *End : {"VEM::EndTraverseShaderCommittedHit", "VEM::EndTraverseShader"})
    for (SpvInstruction *Call : callsOf(End)) {
      SpvInstruction *Branch = Call->getBlock()->getLastInstruction();
      ASSERT_EQ(Branch->getOpcode(), SpvOpBranch);
      auto *Target = spvDynCast<SpvBlock>(Branch->getOperand(0).getObject());
      ASSERT_NE(Target, nullptr);
      EXPECT_TRUE(Target->endsInReturn());
      EXPECT_EQ(Target->getFirstInstruction(), Target->getLastInstruction());
    }
}

// Alone, an intersection shader commits every candidate in range: two
// inputs to each phi, no opaque test, but the ignore flag all the same.
// Without RayTmin and RayTmax built-ins the lowering creates them.
TEST_F(SpvIntersectionLoweringTest, IntersectionAloneCommitsInRangeCandidates) {
  SpvModule &M = merge(ReportingIntersection, nullptr);
  EXPECT_EQ(M.findBuiltInObject(5325), nullptr);
  lowerIntersectionWithAnyHit(M);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  EXPECT_EQ(function("VEM::AnyHitFunc"), nullptr);
  EXPECT_TRUE(callsOf("VEM::RayLoadCandidateIsOpaque").empty());
  for (SpvInstruction *Phi : M.instructionsWithOpcode(SpvStepOp::Phi))
    EXPECT_EQ(Phi->getOperandCount(), 4u);
  EXPECT_NE(variable("VEM::hitIgnored"), nullptr);
  ASSERT_NE(variable("VEM::hitT"), nullptr);
  ASSERT_NE(variable("VEM::RayTmin"), nullptr);
  EXPECT_EQ(variable("VEM::RayTmax"), nullptr); // VEM::hitT is the Tmax
  EXPECT_EQ(*variable("VEM::hitT")->findDecorationLiteral(SpvDecoration::BuiltIn), 5326u);
  EXPECT_EQ(*variable("VEM::RayTmin")->findDecorationLiteral(SpvDecoration::BuiltIn), 5325u);
}

// A hit distance declared as HitTNV is read as the distance, and the ray's
// Tmax comes from a RayTmax built-in of its own.
TEST_F(SpvIntersectionLoweringTest, HitTNvKeepsARayTmaxOfItsOwn) {
  SpvModule &M = assemble(std::string(RayTracingHeader) + R"(
    OpEntryPoint IntersectionKHR %main "main"
    OpEntryPoint AnyHitKHR %any "any" %hitt
    OpDecorate %hitt BuiltIn HitTNV
    %void = OpTypeVoid
    %fn = OpTypeFunction %void
    %bool = OpTypeBool
    %uint = OpTypeInt 32 0
    %float = OpTypeFloat 32
    %one = OpConstant %float 1
    %zero = OpConstant %uint 0
    %fp = OpTypePointer Input %float
    %hitt = OpVariable %fp Input
    %pp = OpTypePointer Private %float
    %out = OpVariable %pp Private
    %main = OpFunction %void None %fn
    %entry = OpLabel
    %r = OpReportIntersectionKHR %bool %one %zero
    OpReturn
    OpFunctionEnd
    %any = OpFunction %void None %fn
    %body = OpLabel
    %t = OpLoad %float %hitt
    OpStore %out %t
    OpReturn
    OpFunctionEnd
  )",
                          "vulkan1.2", false);
  nameEverything();
  lowerIntersectionWithAnyHit(M);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  SpvVariable *Tmax = variable("VEM::RayTmax");
  ASSERT_NE(Tmax, nullptr);
  EXPECT_EQ(*Tmax->findDecorationLiteral(SpvDecoration::BuiltIn), 5326u);
  SpvFunction *AnyHit = function("VEM::AnyHitFunc");
  ASSERT_NE(AnyHit, nullptr);
  EXPECT_EQ(loadsIn(Tmax, {M.getEntryPoints()[0]}), 1u);
  EXPECT_EQ(loadsIn(variable("VEM::privateHitT"), {AnyHit}), 1u);
  EXPECT_EQ(callsOf("VEM::GetHitAttrBase").size(), 0u);
  EXPECT_EQ(variable("VEM::committedHitAttr"), nullptr);
}

} // namespace
