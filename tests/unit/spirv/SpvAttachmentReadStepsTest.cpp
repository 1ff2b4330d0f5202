// The attachment-read steps: input attachment reads switch over the
// attachment index; depth and stencil reads become the last-fragment
// intrinsics.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvAttachmentReadStepsTest : public SpvStepTest {
protected:
  SpvAttachmentReadStepsTest() {
    Driver.Request.stageMask = 0x1F;
    Driver.Request.depthAttachmentIndex = Driver.Request.stencilAttachmentIndex = ~0u;
    for (BILColorAttachment &Attachment : Driver.Request.colorAttachments)
      Attachment.inputAttachmentIndex = ~0u;
  }
  // Colour location L reads input attachment Index.
  void attach(uint32_t Location, uint32_t Index) {
    Driver.Request.colorAttachments[Location].inputAttachmentIndex = Index;
  }
  std::vector<SpvInstruction *> callsNamed(const std::string &Prefix) const {
    std::vector<SpvInstruction *> Calls;
    for (SpvInstruction *Call : Context.getModule()->instructionsWithOpcode(57))
      if (Call->getOperand(0).getObject()->getName().rfind(Prefix, 0) == 0)
        Calls.push_back(Call);
    return Calls;
  }
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
};

const char *const SubpassArray = R"(#version 450
layout(input_attachment_index = 2, set = 0, binding = 0) uniform subpassInput inputs[3];
layout(input_attachment_index = 0, set = 0, binding = 1) uniform subpassInput unread;
layout(location = 0) flat in int pick;
layout(location = 0) out vec4 colour;
void main() { colour = subpassLoad(inputs[pick]); }
)";

// A subpass input array of three from attachment 2: the shadow holds
// {2, 3, 4}, and the read switches over it with two cases and a default,
// each reading its attachment's colour location.
TEST_F(SpvAttachmentReadStepsTest, SwitchOverASubpassArray) {
  SpvModule &M = compileGlsl(SubpassArray, "frag");
  attach(5, 2);
  attach(1, 3);
  attach(6, 4);
  ASSERT_TRUE(rewriteInputAttachmentReads(M)) << Errors.text();
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  SpvVariable *Shadow = variable("inputsinputAttachmentIndex");
  ASSERT_NE(Shadow, nullptr);
  EXPECT_EQ(Shadow->getStorageClass(), 6u);
  auto *Indices = spvDynCast<SpvConstantComposite>(Shadow->getInitialiser());
  ASSERT_NE(Indices, nullptr);
  std::vector<uint32_t> Values;
  for (SpvObject *Element : Indices->getElements())
    Values.push_back(SpvOperand(Element).getUintValue());
  EXPECT_EQ(Values, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(variable("unreadinputAttachmentIndex"), nullptr);

  ASSERT_EQ(opcodeCount(251), 1u);
  SpvInstruction *Switch = M.instructionsWithOpcode(251)[0];
  ASSERT_EQ(Switch->getOperandCount(), 6u); // selector, default, two cases
  EXPECT_EQ(Switch->getOperand(2).getLiteral(), 2u);
  EXPECT_EQ(Switch->getOperand(4).getLiteral(), 3u);
  std::vector<SpvInstruction *> Reads = callsNamed("VEM::SpvAttachmentRead");
  ASSERT_EQ(Reads.size(), 3u);
  std::vector<uint32_t> Locations;
  for (SpvInstruction *Read : Reads) {
    EXPECT_EQ(Read->getOperand(0).getObject()->getName(), "VEM::SpvAttachmentReadf");
    Locations.push_back(Read->getOperand(1).getUintValue());
  }
  EXPECT_EQ(Locations, (std::vector<uint32_t>{5, 1, 6}));
  EXPECT_EQ(M.InputAttachmentMask, (1u << 5) | (1u << 1) | (1u << 6));
  // The default reads attachment 4; the read's own block is unreachable.
  auto *Default = spvDynCast<SpvBlock>(Switch->getOperand(1).getObject());
  EXPECT_EQ(Default->getFirstInstruction(), Reads[2]);
  EXPECT_EQ(opcodeCount(98), 0u);
  EXPECT_EQ(opcodeCount(255), 1u);
  ASSERT_EQ(opcodeCount(245), 1u);
  SpvInstruction *Phi = M.instructionsWithOpcode(245)[0];
  EXPECT_EQ(Phi->getOperandCount(), 6u);
  // The selector is the shadow element the image's access chain selects.
  auto *Selector = spvDynCast<SpvInstruction>(Switch->getOperand(0).getObject());
  ASSERT_NE(Selector, nullptr);
  EXPECT_EQ(Selector->getOpcode(), 61u);
  auto *Chain = spvDynCast<SpvInstruction>(Selector->getOperand(0).getObject());
  ASSERT_NE(Chain, nullptr);
  EXPECT_EQ(Chain->getOperand(0).getObject(), Shadow);
  disassemble(false);
}

// When no attachment index resolves, the switch has no case and its
// default runs the read itself; the mask stays as it was.
TEST_F(SpvAttachmentReadStepsTest, UnresolvedReadKeepsItself) {
  SpvModule &M = compileGlsl(SubpassArray, "frag");
  ASSERT_TRUE(rewriteInputAttachmentReads(M)) << Errors.text();
  ASSERT_EQ(opcodeCount(251), 1u);
  SpvInstruction *Switch = M.instructionsWithOpcode(251)[0];
  EXPECT_EQ(Switch->getOperandCount(), 2u);
  auto *Default = spvDynCast<SpvBlock>(Switch->getOperand(1).getObject());
  ASSERT_EQ(opcodeCount(98), 1u);
  EXPECT_EQ(Default->getFirstInstruction(), M.instructionsWithOpcode(98)[0]);
  EXPECT_EQ(callsNamed("VEM::").size(), 0u);
  EXPECT_EQ(M.InputAttachmentMask, 0u);
  disassemble(false);
}

// With the view index the read images are layered: the variable, its
// access chains and loads take the arrayed image type, while the uniqued
// type stays for its other users and is still found by its properties.
TEST_F(SpvAttachmentReadStepsTest, ViewIndexLayersTheReadImagesOnly) {
  SpvModule &M = compileGlsl(SubpassArray, "frag");
  attach(0, 2);
  Driver.Request.viewIndex = 1;
  SpvType *Flat = variable("unread")->getOpaqueType();
  ASSERT_TRUE(rewriteInputAttachmentReads(M)) << Errors.text();
  const auto *Layered = spvDynCast<SpvTypeImage>(variable("inputs")->getOpaqueType());
  ASSERT_NE(Layered, nullptr);
  EXPECT_TRUE(Layered->getProperties().Arrayed);
  EXPECT_EQ(Layered->getProperties().Dim, 6u);
  EXPECT_EQ(variable("unread")->getOpaqueType(), Flat);
  const SpvTypeImage::Properties &P = spvDynCast<SpvTypeImage>(Flat)->getProperties();
  EXPECT_FALSE(P.Arrayed);
  EXPECT_EQ(SpvType::getImageTypeFor(Flat->getSubType(0), P.Dim, P.Depth, false, P.Multisampled,
                                     P.Sampled, P.Format, P.Access),
            Flat);
  for (uint32_t Opcode : {65u, 61u})
    for (SpvInstruction *Inst : M.instructionsWithOpcode(Opcode))
      if (SpvType *Opaque = Inst->getOpaqueType()) {
        EXPECT_EQ(Opaque, Layered) << Opcode;
      }
  disassemble(false);
}

// A float read of the depth attachment reads the last fragment's depth
// with the format's code; an integer read of the stencil attachment its
// stencil.
TEST_F(SpvAttachmentReadStepsTest, DepthAndStencilAttachments) {
  SpvModule &M = compileGlsl(R"(#version 450
layout(input_attachment_index = 0, set = 0, binding = 0) uniform subpassInput depth;
layout(input_attachment_index = 1, set = 0, binding = 1) uniform usubpassInput stencil;
layout(location = 0) out vec4 colour;
void main() { colour = subpassLoad(depth) + vec4(subpassLoad(stencil)); }
)",
                             "frag");
  Driver.Request.depthAttachmentIndex = 0;
  Driver.Request.stencilAttachmentIndex = 1;
  Driver.Request.depthAttachmentFormat = 12;
  ASSERT_TRUE(rewriteInputAttachmentReads(M)) << Errors.text();
  std::vector<SpvInstruction *> Depth = callsNamed("VEM::GetLastFragDepth");
  ASSERT_EQ(Depth.size(), 1u);
  SpvObject *DepthFunction = Depth[0]->getOperand(0).getObject();
  EXPECT_EQ(DepthFunction->getName(), "VEM::GetLastFragDepthf");
  EXPECT_EQ(DepthFunction->getLinkName(), "VEM::GetLastFragDepthf");
  EXPECT_EQ(Depth[0]->getOperand(1).getUintValue(), 72u);
  std::vector<SpvInstruction *> Stencil = callsNamed("VEM::GetLastFragStencil");
  ASSERT_EQ(Stencil.size(), 1u);
  EXPECT_EQ(Stencil[0]->getOperand(0).getObject()->getName(), "VEM::GetLastFragStencilu");
  EXPECT_EQ(Stencil[0]->getOperandCount(), 1u);
  EXPECT_EQ(M.InputAttachmentMask, 0u);
  disassemble(false);
}

// The depth format codes of the last-fragment depth: 10, 12 and 2 are
// known; another format fails the compile.
TEST_F(SpvAttachmentReadStepsTest, DepthFormatCodes) {
  const struct {
    uint32_t Format;
    int64_t Code; // -1: refused
  } Cases[] = {{10, 0}, {12, 72}, {2, 93}, {7, -1}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Format);
    SpvModule &M = assemble(R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint Fragment %main "main"
  OpExecutionMode %main OriginUpperLeft
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %float = OpTypeFloat 32
  %uint = OpTypeInt 32 0
  %fp = OpTypePointer Private %float
  %up = OpTypePointer Private %uint
  %d = OpVariable %fp Private
  %s = OpVariable %up Private
  %main = OpFunction %void None %fn
  %entry = OpLabel
  OpReturn
  OpFunctionEnd
)");
    // The tile-image reads, which the assembler does not know yet.
    SpvInstruction *Return = M.getEntryPoints()[0]->getBlocks()[0]->getFirstInstruction();
    auto *DepthRead =
        SpvInstruction::insertBefore(Return, M.createInstruction(4161, M.getFloatType(32), {}));
    auto *StencilRead = SpvInstruction::insertBefore(
        Return, M.createInstruction(4162, M.getIntType(32, false), {}));
    SpvInstruction::insertStoreBefore(Return, SpvOperand(variable("d")), DepthRead);
    SpvInstruction::insertStoreBefore(Return, SpvOperand(variable("s")), StencilRead);
    Driver.Request.depthAttachmentFormat = Case.Format;
    bool Changed = rewriteDepthAttachmentReads(M);
    if (Case.Code < 0) {
      EXPECT_FALSE(Changed);
      EXPECT_NE(Errors.text().find("depth attachment format 7"), std::string::npos)
          << Errors.text();
      continue;
    }
    ASSERT_TRUE(Changed);
    EXPECT_EQ(opcodeCount(4161) + opcodeCount(4162), 0u);
    std::vector<SpvInstruction *> Depth = callsNamed("VEM::GetLastFragDepth");
    ASSERT_EQ(Depth.size(), 1u);
    EXPECT_EQ(Depth[0]->getOperand(1).getUintValue(), uint32_t(Case.Code));
    EXPECT_EQ(Depth[0]->getOperand(0).getObject()->getLinkName(), "VEM::GetLastFragDepth");
    std::vector<SpvInstruction *> Stencil = callsNamed("VEM::GetLastFragStencil");
    ASSERT_EQ(Stencil.size(), 1u);
    EXPECT_EQ(Stencil[0]->getOperandCount(), 1u);
    for (SpvInstruction *Store : M.instructionsWithOpcode(62))
      EXPECT_EQ(spvDynCast<SpvInstruction>(Store->getOperand(1).getObject())->getOpcode(), 57u);
  }
}

// A tile image is read through its variable: the location is the
// attachment index itself, and the switch reads the index variable.
TEST_F(SpvAttachmentReadStepsTest, TileImageReadsItsLocation) {
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint Fragment %main "main" %colour
  OpExecutionMode %main OriginUpperLeft
  OpDecorate %colour Location 0
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %float = OpTypeFloat 32
  %v4 = OpTypeVector %float 4
  %out = OpTypePointer Output %v4
  %colour = OpVariable %out Output
  %zero = OpConstantNull %v4
  %main = OpFunction %void None %fn
  %entry = OpLabel
  OpStore %colour %zero
  OpReturn
  OpFunctionEnd
)");
  // The tile-image forms, which the assembler does not know yet.
  SpvType *Tile = SpvType::getImageTypeFor(M.getFloatType(32), 4173, 0, false, false, 2, 0, 2);
  SpvDecorationMap Location;
  Location.set(SpvDecoration::Location, {SpvOperand::literal(2)});
  SpvVariable *TileVariable = M.createVariable("tile", 4172, Tile, nullptr, nullptr, Location);
  SpvInstruction *Store = M.instructionsWithOpcode(62)[0];
  SpvInstruction *Read = SpvInstruction::insertBefore(
      Store, M.createInstruction(4160, Store->getOperand(1).getObject()->getType(),
                                 {SpvOperand(TileVariable)}));
  Store->setOperand(1, SpvOperand(Read));
  ASSERT_TRUE(rewriteInputAttachmentReads(M)) << Errors.text();
  EXPECT_FALSE(Context.hasFailed()) << Errors.text();
  SpvVariable *Shadow = variable("tileinputAttachmentIndex");
  ASSERT_NE(Shadow, nullptr);
  EXPECT_EQ(Shadow->getInitialiser(), M.getUintConstant(2));
  std::vector<SpvInstruction *> Reads = callsNamed("VEM::SpvAttachmentReadf");
  ASSERT_EQ(Reads.size(), 1u);
  EXPECT_EQ(Reads[0]->getOperand(1).getUintValue(), 2u);
  EXPECT_EQ(M.InputAttachmentMask, 1u << 2);
  ASSERT_EQ(opcodeCount(251), 1u);
  auto *Selector =
      spvDynCast<SpvInstruction>(M.instructionsWithOpcode(251)[0]->getOperand(0).getObject());
  ASSERT_NE(Selector, nullptr);
  EXPECT_EQ(Selector->getOpcode(), 61u);
  EXPECT_EQ(Selector->getOperand(0).getObject(), Shadow);
  EXPECT_EQ(opcodeCount(4160), 0u);
}

} // namespace
