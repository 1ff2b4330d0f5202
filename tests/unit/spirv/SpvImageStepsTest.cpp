// The image and sampler steps on small shaders: relaxed marking, the
// multisample and texel-pointer guards, size queries, range expansion and
// the z slice of 2D views of 3D images.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageSteps.h"

#include <algorithm>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvImageStepsTest : public SpvStepTest {
protected:
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
  SpvInstruction *first(uint32_t Opcode) const {
    llvm::ArrayRef<SpvInstruction *> List = Context.getModule()->instructionsWithOpcode(Opcode);
    EXPECT_FALSE(List.empty()) << "opcode " << Opcode;
    return List.empty() ? nullptr : List[0];
  }
  // The calls of Name, in the order of the opcode index.
  std::vector<SpvInstruction *> callsOf(const std::string &Name) const {
    std::vector<SpvInstruction *> Calls;
    for (SpvInstruction *Call : Context.getModule()->instructionsWithOpcode(57))
      if (Call->getOperand(0).getObject()->getName() == Name)
        Calls.push_back(Call);
    return Calls;
  }
  static uint32_t valueOf(const SpvOperand &Operand) { return Operand.getUintValue(); }
};

// --- Relaxed marking ------------------------------------------------------------

// Replaces every Key in Text by Value.
std::string substitute(std::string Text,
                       const std::vector<std::pair<std::string, std::string>> &Map) {
  for (const auto &[Key, Value] : Map)
    for (size_t At = Text.find(Key); At != std::string::npos;
         At = Text.find(Key, At + Value.size()))
      Text.replace(At, Key.size(), Value);
  return Text;
}

const char *const RelaxedShader = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint Fragment %main "main" %uv %out
  OpExecutionMode %main OriginUpperLeft
  OpDecorate %uv Location 0
  OpDecorate %out Location 0
  OpDecorate %tex DescriptorSet 0
  OpDecorate %tex Binding 0
  OpDecorate %itex DescriptorSet 0
  OpDecorate %itex Binding 1
  OpDecorate %k RelaxedPrecision
  OpDecorate %kv RelaxedPrecision
  TEX_RELAXED
  ITEX_RELAXED
  OUT_RELAXED
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %float = OpTypeFloat 32
  %int = OpTypeInt 32 1
  %v2 = OpTypeVector %float 2
  %v4 = OpTypeVector %float 4
  %iv4 = OpTypeVector %int 4
  %img = OpTypeImage %float 2D 0 0 0 1 Unknown
  %simg = OpTypeSampledImage %img
  %iimg = OpTypeImage %int 2D 0 0 0 1 Unknown
  %isimg = OpTypeSampledImage %iimg
  %sptr = OpTypePointer UniformConstant %simg
  %isptr = OpTypePointer UniformConstant %isimg
  %v2in = OpTypePointer Input %v2
  %v4out = OpTypePointer Output %v4
  %iv4priv = OpTypePointer Private %iv4
  %tex = OpVariable %sptr UniformConstant
  %itex = OpVariable %isptr UniformConstant
  %uv = OpVariable %v2in Input
  %out = OpVariable %v4out Output
  %ints = OpVariable %iv4priv Private
  %main = OpFunction %void None %fn
  %entry = OpLabel
  %t = OpLoad %simg %tex
  %c = OpLoad %v2 %uv
  %s = OpImageSampleImplicitLod %v4 %t %c
  %k = OpCompositeExtract %float %c 0
  %kv = OpCompositeConstruct %v4 %k %k %k %k
  USE
  %it = OpLoad %isimg %itex
  %n = OpImageSampleImplicitLod %iv4 %it %c
  OpStore %ints %n
  OpReturn
  OpFunctionEnd
)";

// Relaxed marking by the image's precision and by where the sampled value
// goes; an integer sample is never marked, even from a relaxed image.
TEST_F(SpvImageStepsTest, RelaxedMarking) {
  const std::string Scaled = "%m = OpVectorTimesScalar %v4 %s %k\nOpStore %out %m";
  const struct {
    const char *Name;
    bool TexRelaxed, IntTexRelaxed, OutRelaxed;
    std::string Use;
    int32_t Expected; // the decoration %s gets, -1 none
  } Cases[] = {
      {"relaxed image", true, true, false, "%m = OpFAdd %v4 %s %s\nOpStore %out %m", 0},
      {"stored into a relaxed output", false, false, true, "OpStore %out %s", 0},
      {"stored into a full output", false, false, false, "OpStore %out %s", -1},
      {"scaled by a relaxed value", false, false, true, Scaled, 4470},
      {"scaled, image precisions disagree", false, true, true, Scaled, -1},
      {"multiplied by a relaxed vector", false, false, true,
       "%m = OpFMul %v4 %kv %s\nOpStore %out %m", 4470},
      {"added to a relaxed vector", false, false, true, "%m = OpFAdd %v4 %s %kv\nOpStore %out %m",
       -1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SpvModule &M = assemble(substitute(
        RelaxedShader,
        {{"ITEX_RELAXED", Case.IntTexRelaxed ? "OpDecorate %itex RelaxedPrecision" : ""},
         // glslang marks the loads of a relaxed image too.
         {"TEX_RELAXED", Case.TexRelaxed
                             ? "OpDecorate %tex RelaxedPrecision\nOpDecorate %t RelaxedPrecision"
                             : ""},
         {"OUT_RELAXED", Case.OutRelaxed ? "OpDecorate %out RelaxedPrecision" : ""},
         {"USE", Case.Use}}));
    EXPECT_EQ(markOpSampleImageAsRelaxed(M), Case.Expected >= 0);
    const SpvDecorationMap &Marks = M.instructionsWithOpcode(87)[0]->getDecorations();
    if (Case.Expected < 0) {
      EXPECT_TRUE(Marks.empty());
    } else {
      EXPECT_EQ(Marks.size(), 1u);
      EXPECT_EQ(Marks.count(Case.Expected), 1u);
    }
    EXPECT_TRUE(M.instructionsWithOpcode(87)[1]->getDecorations().empty());
    if (Case.Expected != 4470) // the marker is no SPIR-V decoration of a sample
      disassemble();
  }
}

// --- The multisample guard and size queries ----------------------------------------

const char *const MultisampledFetches = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %t "t"
  OpDecorate %tex DescriptorSet 0
  OpDecorate %tex Binding 0
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %float = OpTypeFloat 32
  %int = OpTypeInt 32 1
  %v2i = OpTypeVector %int 2
  %v4 = OpTypeVector %float 4
  %img = OpTypeImage %float 2D 0 0 MULTISAMPLED 1 Unknown
  %ptr = OpTypePointer UniformConstant %img
  %tex = OpVariable %ptr UniformConstant
  %wg = OpTypePointer Workgroup %v4
  %cell = OpVariable %wg Workgroup
  %i0 = OpConstant %int 0
  %im1 = OpConstant %int -1
  %i3 = OpConstant %int 3
  %inside = OpConstantComposite %v2i %i0 %i0
  %outside = OpConstantComposite %v2i %im1 %i0
  %main = OpFunction %void None %fn
  %entry = OpLabel
  %t = OpLoad %img %tex
  %f = OpImageFetch %v4 %t %inside SAMPLE
  %g = OpImageFetch %v4 %t %outside SAMPLE
  %sum = OpFAdd %v4 %f %g
  OpStore %cell %sum
  OpReturn
  OpFunctionEnd
)";

// With the option on, each multisampled fetch runs in a block of its own
// when the coordinate is below the size and the sample below the count;
// the phi after it gives zero otherwise.
TEST_F(SpvImageStepsTest, MultisampleGuardWithItsPhi) {
  SpvModule &M =
      assemble(substitute(MultisampledFetches, {{"MULTISAMPLED", "1"}, {"SAMPLE", "Sample %i3"}}));
  Driver.Request.imageBoundsChecks = 1;
  ASSERT_TRUE(boundsCheckImageOps(M)) << Errors.text();
  EXPECT_EQ(std::count(M.Capabilities.begin(), M.Capabilities.end(), 50u), 1);
  std::vector<SpvInstruction *> Sizes = callsOf("VEM::SpvSampleDim");
  ASSERT_EQ(Sizes.size(), 2u);
  for (SpvInstruction *Size : Sizes) {
    const auto *Type = spvDynCast<SpvTypeVector>(Size->getType());
    ASSERT_NE(Type, nullptr);
    EXPECT_EQ(Type->getElementCount(), 2u);
    EXPECT_EQ(Size->getOperand(1).getObject()->getName(), "t");
    EXPECT_EQ(valueOf(Size->getOperand(2)), 0u); // level
    EXPECT_EQ(valueOf(Size->getOperand(3)), 0u); // no storage image
  }
  EXPECT_EQ(opcodeCount(176), 4u); // ULessThan: coordinate and sample
  EXPECT_EQ(opcodeCount(155), 2u); // OpAll
  EXPECT_EQ(opcodeCount(107), 2u); // OpImageQuerySamples
  EXPECT_EQ(opcodeCount(167), 2u); // OpLogicalAnd
  ASSERT_EQ(opcodeCount(245), 2u);
  for (SpvInstruction *Phi : M.instructionsWithOpcode(245)) {
    auto *Fetch = spvDynCast<SpvInstruction>(Phi->getOperand(0).getObject());
    ASSERT_NE(Fetch, nullptr);
    EXPECT_EQ(Fetch->getOpcode(), 95u);
    // The fetch stands alone before its branch, and the null value comes
    // from the block that tested the condition.
    EXPECT_EQ(Phi->getOperand(1).getObject(), Fetch->getBlock());
    EXPECT_EQ(Fetch->getNext()->getOpcode(), 249u);
    EXPECT_EQ(Phi->getOperand(2).getObject(), spvDynCast<SpvType>(Phi->getType())->getNullValue());
    auto *Test = spvDynCast<SpvBlock>(Phi->getOperand(3).getObject());
    ASSERT_NE(Test, nullptr);
    EXPECT_EQ(Test->getLastInstruction()->getOpcode(), 250u);
  }
  SpvInstruction *Sum = first(129); // OpFAdd
  EXPECT_EQ(spvDynCast<SpvInstruction>(Sum->getOperand(0).getObject())->getOpcode(), 245u);
  EXPECT_EQ(spvDynCast<SpvInstruction>(Sum->getOperand(1).getObject())->getOpcode(), 245u);
  disassemble(false);
}

// Nothing changes with the option off or on single-sampled images.
TEST_F(SpvImageStepsTest, MultisampleGuardOnlyWhereAsked) {
  const struct {
    const char *Name;
    uint8_t Option;
    const char *Multisampled, *Sample;
  } Cases[] = {
      {"option off", 0, "1", "Sample %i3"},
      {"single-sampled", 1, "0", "Lod %i0"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SpvModule &M = assemble(substitute(
        MultisampledFetches, {{"MULTISAMPLED", Case.Multisampled}, {"SAMPLE", Case.Sample}}));
    Driver.Request.imageBoundsChecks = Case.Option;
    EXPECT_FALSE(boundsCheckImageOps(M));
    EXPECT_EQ(opcodeCount(245), 0u);
    EXPECT_EQ(std::count(M.Capabilities.begin(), M.Capabilities.end(), 50u), 0);
  }
}

// Size queries become the size intrinsic: OpImageQuerySize with the level
// 0, OpImageQuerySizeLod with its own; the storage flag follows Sampled.
TEST_F(SpvImageStepsTest, SizeQueryCalls) {
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpCapability ImageQuery
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %st "st"
  OpName %sa "sa"
  OpDecorate %storage DescriptorSet 0
  OpDecorate %storage Binding 0
  OpDecorate %sampled DescriptorSet 0
  OpDecorate %sampled Binding 1
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %float = OpTypeFloat 32
  %int = OpTypeInt 32 1
  %v2i = OpTypeVector %int 2
  %v3i = OpTypeVector %int 3
  %simg = OpTypeImage %float 2D 0 0 0 2 Rgba8
  %timg = OpTypeImage %float 3D 0 0 0 1 Unknown
  %sptr = OpTypePointer UniformConstant %simg
  %tptr = OpTypePointer UniformConstant %timg
  %storage = OpVariable %sptr UniformConstant
  %sampled = OpVariable %tptr UniformConstant
  %wg = OpTypePointer Workgroup %int
  %cell = OpVariable %wg Workgroup
  %i2 = OpConstant %int 2
  %main = OpFunction %void None %fn
  %entry = OpLabel
  %st = OpLoad %simg %storage
  %sa = OpLoad %timg %sampled
  %a = OpImageQuerySize %v2i %st
  %b = OpImageQuerySizeLod %v3i %sa %i2
  %ax = OpCompositeExtract %int %a 0
  %bx = OpCompositeExtract %int %b 2
  %sum = OpIAdd %int %ax %bx
  OpStore %cell %sum
  OpReturn
  OpFunctionEnd
)");
  ASSERT_TRUE(rewriteImageQuerySize(M));
  EXPECT_EQ(opcodeCount(103) + opcodeCount(104), 0u);
  std::vector<SpvInstruction *> Calls = callsOf("VEM::SpvSampleDim");
  ASSERT_EQ(Calls.size(), 2u);
  // Queries of every kind in opcode order: the size first.
  EXPECT_EQ(Calls[0]->getOperand(1).getObject()->getName(), "st");
  EXPECT_EQ(valueOf(Calls[0]->getOperand(2)), 0u);
  EXPECT_EQ(valueOf(Calls[0]->getOperand(3)), 1u);
  EXPECT_EQ(Calls[1]->getOperand(1).getObject()->getName(), "sa");
  EXPECT_EQ(valueOf(Calls[1]->getOperand(2)), 2u);
  EXPECT_EQ(valueOf(Calls[1]->getOperand(3)), 0u);
  auto *Callee = spvDynCast<SpvFunction>(Calls[0]->getOperand(0).getObject());
  EXPECT_EQ(Callee->getControl(), 4u);
  for (SpvInstruction *Extract : M.instructionsWithOpcode(81)) {
    auto *Call = spvDynCast<SpvInstruction>(Extract->getOperand(0).getObject());
    EXPECT_EQ(Call->getOpcode(), 57u);
  }
  disassemble(false);
}

TEST_F(SpvImageStepsTest, SizeQueriesOfKernelsStay) {
  SpvModule &M = assemble(R"(
  OpCapability Addresses
  OpCapability Kernel
  OpCapability ImageBasic
  OpCapability ImageQuery
  OpMemoryModel Physical64 OpenCL
  OpEntryPoint Kernel %main "main"
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %v2u = OpTypeVector %uint 2
  %img = OpTypeImage %void 2D 0 0 0 0 Unknown ReadOnly
  %fn = OpTypeFunction %void %img
  %main = OpFunction %void None %fn
  %p = OpFunctionParameter %img
  %entry = OpLabel
  %s = OpImageQuerySize %v2u %p
  OpReturn
  OpFunctionEnd
)",
                          "opencl1.2", false);
  EXPECT_FALSE(rewriteImageQuerySize(M));
  EXPECT_EQ(opcodeCount(104), 1u);
}

// --- Range expansion ---------------------------------------------------------------

const char *const SamplingThroughParameters = R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(set = 0, binding = 0) uniform sampler2D converted;
layout(set = 0, binding = 1) uniform sampler2D plain;
vec4 look(sampler2D t) { return texture(t, uv); }
vec4 both(sampler2D x, sampler2D y) { return texture(x, uv) * texture(y, uv); }
void main() { colour = look(converted) + look(plain) + both(converted, plain) + both(plain, converted); }
)";

SpvFunction *functionNamed(const SpvModule &M, const std::string &Prefix) {
  for (SpvFunction *F : M.getFunctions())
    if (F->getName().rfind(Prefix, 0) == 0)
      return F;
  return nullptr;
}

// A sampler whose immutable sampler converts with range expansion passes a
// true shadow, the other a false one, through the same function; a
// function of two samplers gets two shadow parameters, in parameter order,
// and each call site fills both.
TEST_F(SpvImageStepsTest, RangeExpansionThroughParameters) {
  SpvModule &M = compileGlsl(SamplingThroughParameters, "frag");
  layoutEntry(0, 0).ImmutableSamplers = {1}; // conversion model 1: kind 2
  Driver.build();
  ASSERT_TRUE(sampleRangeExpansion(M)) << Errors.text();
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  SpvVariable *Converted = variable("convertedmodelConversionNeeded");
  SpvVariable *Plain = variable("plainmodelConversionNeeded");
  ASSERT_NE(Converted, nullptr);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Converted->getStorageClass(), 6u);
  EXPECT_EQ(valueOf(SpvOperand(Converted->getInitialiser())), 1u);
  EXPECT_EQ(valueOf(SpvOperand(Plain->getInitialiser())), 0u);

  SpvFunction *Look = functionNamed(M, "look(");
  SpvFunction *Both = functionNamed(M, "both(");
  ASSERT_NE(Look, nullptr);
  ASSERT_NE(Both, nullptr);
  ASSERT_EQ(Look->getParameters().size(), 2u);
  EXPECT_EQ(spvDynCast<SpvTypeFunction>(Look->getType())->getParameterCount(), 2u);
  EXPECT_EQ(Look->getParameters()[1]->getName(), "tmodelConversionNeeded");
  ASSERT_EQ(Both->getParameters().size(), 4u);
  EXPECT_EQ(Both->getParameters()[2]->getName(), "xmodelConversionNeeded");
  EXPECT_EQ(Both->getParameters()[3]->getName(), "ymodelConversionNeeded");
  const auto *BothType = spvDynCast<SpvTypeFunction>(Both->getType());
  ASSERT_NE(BothType, nullptr);
  EXPECT_EQ(BothType->getParameterCount(), 4u);

  // Calls in the order main makes them: look(converted), look(plain),
  // both(converted, plain), both(plain, converted).
  std::vector<std::vector<SpvObject *>> Shadows;
  for (SpvInstruction *Call : M.instructionsWithOpcode(57)) {
    std::vector<SpvObject *> Passed;
    for (uint32_t I = 1; I < Call->getOperandCount(); ++I)
      Passed.push_back(Call->getOperand(I).getObject());
    Shadows.push_back(Passed);
  }
  ASSERT_EQ(Shadows.size(), 4u);
  EXPECT_EQ(Shadows[0].back(), Converted);
  EXPECT_EQ(Shadows[1].back(), Plain);
  EXPECT_EQ(Shadows[2][2], Converted);
  EXPECT_EQ(Shadows[2][3], Plain);
  EXPECT_EQ(Shadows[3][2], Plain);
  EXPECT_EQ(Shadows[3][3], Converted);

  // Each sample is expanded where its shadow says so: (r - 0.5, g, b - 0.5, a).
  ASSERT_EQ(opcodeCount(131), 3u);
  ASSERT_EQ(opcodeCount(169), 3u);
  for (SpvInstruction *Select : M.instructionsWithOpcode(169)) {
    auto *Expanded = spvDynCast<SpvInstruction>(Select->getOperand(1).getObject());
    auto *Sample = spvDynCast<SpvInstruction>(Select->getOperand(2).getObject());
    ASSERT_NE(Expanded, nullptr);
    ASSERT_NE(Sample, nullptr);
    EXPECT_EQ(Expanded->getOpcode(), 131u);
    EXPECT_EQ(Expanded->getOperand(0).getObject(), Sample);
    EXPECT_EQ(Sample->getOpcode(), 87u);
    auto *Offset = spvDynCast<SpvConstantComposite>(Expanded->getOperand(1).getObject());
    ASSERT_NE(Offset, nullptr);
    // The shadow comes from a load of the function's shadow parameter.
    auto *Shadow = spvDynCast<SpvInstruction>(Select->getOperand(0).getObject());
    ASSERT_NE(Shadow, nullptr);
    EXPECT_EQ(Shadow->getOpcode(), 61u);
    EXPECT_EQ(Shadow->getOperand(0).getObject()->getKind(), SpvObjectKind::FunctionParameter);
    // The sample's other users take the select.
    for (SpvInstruction *User : M.instructionsWithOpcode(254))
      EXPECT_NE(User->getOperand(0).getObject(), Sample);
  }
  // A scalar condition over vectors needs SPIR-V 1.4, which glslang's
  // module does not claim: the listing is not validated.
  disassemble(false);
}

// Without a sampler that needs the expansion nothing changes.
TEST_F(SpvImageStepsTest, RangeExpansionOnlyWhereAConversionNeedsIt) {
  SpvModule &M = compileGlsl(SamplingThroughParameters, "frag");
  layoutEntry(0, 1).ImmutableSamplers = {0}; // conversion model 0: kind 1
  Driver.build();
  EXPECT_FALSE(sampleRangeExpansion(M));
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  EXPECT_EQ(variable("convertedmodelConversionNeeded"), nullptr);
  EXPECT_EQ(functionNamed(M, "look(")->getParameters().size(), 1u);
  disassemble();
}

// --- The texel-pointer guard -----------------------------------------------------------

const char *const TexelAtomics = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %old "old"
  OpDecorate %img DescriptorSet 0
  OpDecorate %img Binding 0
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %uint = OpTypeInt 32 0
  %int = OpTypeInt 32 1
  %v2i = OpTypeVector %int 2
  %im = OpTypeImage %uint 2D 0 0 0 2 R32ui
  %iptr = OpTypePointer UniformConstant %im
  %img = OpVariable %iptr UniformConstant
  %tp = OpTypePointer Image %uint
  %wg = OpTypePointer Workgroup %uint
  %cell = OpVariable %wg Workgroup
  %i0 = OpConstant %int 0
  %u0 = OpConstant %uint 0
  %u1 = OpConstant %uint 1
  %c = OpConstantComposite %v2i %i0 %i0
  %main = OpFunction %void None %fn
  %entry = OpLabel
  %p = OpImageTexelPointer %tp %img %c %u0
  %old = OpAtomicIAdd %uint %p %u1 %u0 %u1
  %q = OpImageTexelPointer %tp %img %c %u0
  OpAtomicStore %q %u1 %u0 %old
  OpStore %cell %old
  OpReturn
  OpFunctionEnd
)";

// Texel pointers become {pointer, in bounds} pairs; each atomic on one runs
// only in bounds, and one with a result is merged with zero by a phi.
TEST_F(SpvImageStepsTest, TexelPointerGuard) {
  SpvModule &M = assemble(TexelAtomics);
  EXPECT_FALSE(addPtrCheckForTexelPointers(M));
  EXPECT_EQ(opcodeCount(250), 0u);

  SpvModule &Checked = assemble(TexelAtomics);
  Driver.Request.imageBoundsChecks = 1;
  ASSERT_TRUE(addPtrCheckForTexelPointers(Checked));
  ASSERT_EQ(opcodeCount(60), 2u);
  for (SpvInstruction *Pointer : Checked.instructionsWithOpcode(60)) {
    const auto *Pair = spvDynCast<SpvTypeStruct>(Pointer->getType());
    ASSERT_NE(Pair, nullptr);
    EXPECT_EQ(Pair->getMemberNames(), (std::vector<std::string>{"varPtr", "isInBounds"}));
    EXPECT_EQ(Pair->getSubType(0)->getKind(), SpvObjectKind::TypePointer);
    EXPECT_EQ(Pair->getSubType(1)->getKind(), SpvObjectKind::TypeBool);
  }
  EXPECT_EQ(opcodeCount(81), 4u);
  ASSERT_EQ(opcodeCount(250), 2u);
  for (SpvInstruction *Branch : Checked.instructionsWithOpcode(250)) {
    auto *Flag = spvDynCast<SpvInstruction>(Branch->getOperand(0).getObject());
    EXPECT_EQ(Flag->getOpcode(), 81u);
    EXPECT_EQ(valueOf(Flag->getOperand(1)), 1u);
    // The guarded block takes the pointer out of the pair and runs the atomic.
    auto *Guarded = spvDynCast<SpvBlock>(Branch->getOperand(1).getObject());
    SpvInstruction *Pointer = Guarded->getFirstInstruction();
    EXPECT_EQ(Pointer->getOpcode(), 81u);
    EXPECT_EQ(valueOf(Pointer->getOperand(1)), 0u);
    EXPECT_EQ(Pointer->getNext()->getOperand(0).getObject(), Pointer);
  }
  // The add has a result and a phi; the store has neither.
  ASSERT_EQ(opcodeCount(245), 1u);
  SpvInstruction *Phi = first(245);
  EXPECT_EQ(Phi->getOperand(0).getObject()->getName(), "old");
  EXPECT_EQ(Phi->getOperand(2).getObject(), Checked.getUintConstant(0));
  EXPECT_EQ(first(228)->getOperand(3).getObject(), Phi);
  EXPECT_EQ(first(62)->getOperand(1).getObject(), Phi);
  disassemble(false); // a pointer in a struct is no SPIR-V of its own
}

// A texel pointer is for atomics only: any other user fails the compile
// rather than read through a pair.
TEST_F(SpvImageStepsTest, TexelPointerOutsideAnAtomicFails) {
  std::string Text = TexelAtomics;
  Text.replace(Text.find("  OpStore %cell %old"), 0, "  %plain = OpLoad %uint %q\n");
  SpvModule &M = assemble(Text, "vulkan1.1", false);
  Driver.Request.boundedStorageBufferPointers = 1;
  EXPECT_FALSE(addPtrCheckForTexelPointers(M));
  EXPECT_NE(Errors.text().find("is used by opcode 61, which is no atomic operation"),
            std::string::npos)
      << Errors.text();
}

// --- The z slice of 2D views of 3D images ---------------------------------------------------

const char *const StorageImages = R"(#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 3, rgba8) uniform image2D view;
layout(set = 0, binding = 4, r32ui) uniform uimage2D counters;
layout(set = 0, binding = 5, rgba8) uniform image2DArray layers;
void main() {
  vec4 v = imageLoad(view, ivec2(1, 2));
  imageStore(view, ivec2(0), v + imageLoad(layers, ivec3(0)));
  imageAtomicAdd(counters, ivec2(0), 1u);
}
)";

// With the option on (2 counts as 1), reads, writes and texel pointers of
// 2D images take a third coordinate: the view's slice, loaded from the
// constant buffer at the start of the entry point, or 0 for a binding that
// is no view. Arrayed images keep their coordinates.
TEST_F(SpvImageStepsTest, ZSliceFromTheConstantBuffer) {
  for (uint8_t Variant : {0, 1}) {
    SCOPED_TRACE(Variant);
    SpvModule &M = compileGlsl(StorageImages, "comp");
    layoutEntry(0, 3).Type = BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER;
    layoutEntry(0, 3).SecondarySlot[3] = 7;
    layoutEntry(0, 4).Type = BIL_DESCRIPTOR_STORAGE_IMAGE;
    Driver.build();
    Driver.Request.zSliceMode = 1;
    Driver.Request.zSliceVariant = Variant;
    ASSERT_TRUE(addZSliceFor2DViewOf3D(M)) << Errors.text();
    EXPECT_FALSE(Context.hasFailed()) << Errors.text();
    EXPECT_NE(variable("viewzSlice"), nullptr);
    EXPECT_NE(variable("counterszSlice"), nullptr);
    EXPECT_EQ(variable("layerszSlice"), nullptr);
    std::vector<SpvInstruction *> Loads = callsOf("VEM::ConstBufferLoad");
    ASSERT_EQ(Loads.size(), 1u);
    EXPECT_EQ(valueOf(Loads[0]->getOperand(1)), 31u);
    EXPECT_EQ(valueOf(Loads[0]->getOperand(2)), 7u);
    SpvInstruction *Store = Loads[0]->getNext();
    EXPECT_EQ(Store->getOpcode(), 62u);
    EXPECT_EQ(Store->getOperand(0).getObject(), variable("viewzSlice"));
    // The slice of a storage image that is no view is 0.
    bool ZeroStored = false;
    for (SpvInstruction *S : M.instructionsWithOpcode(62))
      ZeroStored |= S->getOperand(0).getObject() == variable("counterszSlice") &&
                    S->getOperand(1).getObject() == M.getUintConstant(0);
    EXPECT_TRUE(ZeroStored);
    // Every access of a 2D image has three coordinates; the arrayed read
    // keeps its own.
    for (uint32_t Opcode : {98u, 99u, 60u})
      for (SpvInstruction *Access : M.instructionsWithOpcode(Opcode)) {
        auto *Coordinate = Access->getOperand(1).getObject();
        EXPECT_EQ(spvDynCast<SpvType>(Coordinate->getType())->getElementCount(), 3u);
        auto *Widened = spvDynCast<SpvInstruction>(Coordinate);
        SpvType *Opaque = Access->getOperand(0).getObject()->getOpaqueType();
        bool Arrayed = spvDynCast<SpvTypeImage>(Opaque)->getProperties().Arrayed;
        EXPECT_EQ(Widened && Widened->getOpcode() == 80, !Arrayed) << Opcode;
      }
    disassemble(false);
  }
}

TEST_F(SpvImageStepsTest, ZSliceOnlyWhenViewsArePossible) {
  SpvModule &M = compileGlsl(StorageImages, "comp");
  EXPECT_FALSE(addZSliceFor2DViewOf3D(M));
  EXPECT_EQ(variable("viewzSlice"), nullptr);
  EXPECT_EQ(opcodeCount(80), 0u);
}

// A kernel's image parameters come from the host: the kernel keeps its
// signature and its reads their coordinates.
TEST_F(SpvImageStepsTest, ZSliceLeavesKernelParametersAlone) {
  SpvModule &M = assemble(R"(
  OpCapability Addresses
  OpCapability Kernel
  OpCapability ImageBasic
  OpMemoryModel Physical64 OpenCL
  OpEntryPoint Kernel %main "main"
  %void = OpTypeVoid
  %uint = OpTypeInt 32 0
  %v2u = OpTypeVector %uint 2
  %float = OpTypeFloat 32
  %v4 = OpTypeVector %float 4
  %img = OpTypeImage %void 2D 0 0 0 0 Unknown ReadOnly
  %fn = OpTypeFunction %void %img
  %u0 = OpConstant %uint 0
  %c = OpConstantComposite %v2u %u0 %u0
  %main = OpFunction %void None %fn
  %p = OpFunctionParameter %img
  %entry = OpLabel
  %r = OpImageRead %v4 %p %c
  OpReturn
  OpFunctionEnd
)",
                          "opencl1.2", false);
  Driver.Request.zSliceMode = 1;
  EXPECT_FALSE(addZSliceFor2DViewOf3D(M));
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  EXPECT_EQ(M.getEntryPoints()[0]->getParameters().size(), 1u);
  EXPECT_EQ(opcodeCount(80), 0u);
}

// --- Shadow values --------------------------------------------------------------------

const char *const LocalSampledImage = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint Fragment %main "main" %out
  OpExecutionMode %main OriginUpperLeft
  OpName %tex "tex"
  OpName %local "local"
  OpName %t "t"
  OpName %t2 "t2"
  OpDecorate %tex DescriptorSet 0
  OpDecorate %tex Binding 0
  OpDecorate %out Location 0
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %bool = OpTypeBool
  %float = OpTypeFloat 32
  %v2 = OpTypeVector %float 2
  %v4 = OpTypeVector %float 4
  %img = OpTypeImage %float 2D 0 0 0 1 Unknown
  %simg = OpTypeSampledImage %img
  %sptr = OpTypePointer UniformConstant %simg
  %fptr = OpTypePointer Function %simg
  %v4out = OpTypePointer Output %v4
  %tex = OpVariable %sptr UniformConstant
  %out = OpVariable %v4out Output
  %true = OpConstantTrue %bool
  %half = OpConstant %float 0.5
  %c = OpConstantComposite %v2 %half %half
  %main = OpFunction %void None %fn
  %entry = OpLabel
  %local = OpVariable %fptr Function
  %t = OpLoad %simg %tex
  OpStore %local %t
  %t2 = OpLoad %simg %local
  %s = OpImageSampleImplicitLod %v4 %t2 %c
  OpStore %out %s
  OpReturn
  OpFunctionEnd
)";

// An image kept in a local variable and loaded again keeps its shadow: the
// local gets a shadow of its own, stored beside the image and loaded
// beside it.
TEST_F(SpvImageStepsTest, ShadowThroughALocalVariable) {
  SpvModule &M = assemble(LocalSampledImage, "vulkan1.1", false);
  layoutEntry(0, 0).ImmutableSamplers = {1};
  Driver.build();
  ASSERT_TRUE(sampleRangeExpansion(M)) << Errors.text();
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  SpvFunction *Main = M.getEntryPoints()[0];
  SpvVariable *LocalShadow = nullptr;
  for (SpvVariable *Local : Main->getLocalVariables())
    if (Local->getName() == "localmodelConversionNeeded")
      LocalShadow = Local;
  ASSERT_NE(LocalShadow, nullptr);
  EXPECT_EQ(LocalShadow->getDataType(), M.getBoolType());
  // The image's store is preceded by its shadow's, which loads the
  // module-level shadow right after the image's own load.
  SpvInstruction *Load = first(61);
  ASSERT_EQ(Load->getName(), "t");
  SpvInstruction *ShadowLoad = Load->getNext();
  EXPECT_EQ(ShadowLoad->getOperand(0).getObject(), variable("texmodelConversionNeeded"));
  SpvInstruction *ShadowStore = ShadowLoad->getNext();
  EXPECT_EQ(ShadowStore->getOperand(0).getObject(), LocalShadow);
  EXPECT_EQ(ShadowStore->getOperand(1).getObject(), ShadowLoad);
  EXPECT_EQ(ShadowStore->getNext()->getOperand(0).getObject()->getName(), "local");
  SpvInstruction *Select = first(169);
  auto *Condition = spvDynCast<SpvInstruction>(Select->getOperand(0).getObject());
  ASSERT_NE(Condition, nullptr);
  EXPECT_EQ(Condition->getOperand(0).getObject(), LocalShadow);
}

// The walk that finds the relevant images refuses a user it does not know
// rather than leave an image without its shadow.
TEST_F(SpvImageStepsTest, ShadowWalkRefusesAnUnknownUser) {
  std::string Text = LocalSampledImage;
  Text.replace(Text.find("  OpStore %local %t\n"), 0, "  %chosen = OpSelect %simg %true %t %t\n");
  SpvModule &M = assemble(Text, "vulkan1.1", false);
  layoutEntry(0, 0).ImmutableSamplers = {1};
  Driver.build();
  EXPECT_FALSE(sampleRangeExpansion(M));
  EXPECT_TRUE(Context.hasFailed());
  EXPECT_NE(Errors.text().find("image value 't' is used by opcode 169"), std::string::npos)
      << Errors.text();
}

// An image whose binding the layout lacks has the shadow of no
// conversion and no view, and the compile goes on.
TEST_F(SpvImageStepsTest, ShadowOfABindingTheLayoutLacks) {
  SpvModule &M = compileGlsl(StorageImages, "comp");
  std::vector<FakeBinding> &Bindings = Driver.Sets.at(0).Bindings;
  Bindings.erase(std::remove_if(Bindings.begin(), Bindings.end(),
                                [](const FakeBinding &B) { return B.Binding == 3; }),
                 Bindings.end());
  Driver.build();
  Driver.Request.zSliceMode = 1;
  ASSERT_TRUE(addZSliceFor2DViewOf3D(M));
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  EXPECT_TRUE(callsOf("VEM::ConstBufferLoad").empty());
  bool ZeroStored = false;
  for (SpvInstruction *S : M.instructionsWithOpcode(62))
    ZeroStored |= S->getOperand(0).getObject() == variable("viewzSlice") &&
                  S->getOperand(1).getObject() == M.getUintConstant(0);
  EXPECT_TRUE(ZeroStored);

  SpvModule &Sampling = compileGlsl(SamplingThroughParameters, "frag");
  Driver.Sets.at(0).Bindings.clear();
  Driver.build();
  EXPECT_FALSE(sampleRangeExpansion(Sampling));
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
}

} // namespace
