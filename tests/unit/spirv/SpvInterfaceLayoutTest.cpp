// rewriteXfbOffsets, padInputOutputVariables and rewriteSubDWordInputsOutputs.
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Compiles small GLSL shaders, runs one interface rewrite on the resulting module and inspects
// what it leaves behind: the variables' types and decorations, and the stores it added. The
// boolean a step returns is checked along with the result. Since a rewrite can replace a
// variable's type, data types are read again after the step, through the variable or by its name.
// One test works below the steps, on the conversion of a constant to a padded type.
class SpvInterfaceLayoutTest : public SpvInterfaceStepTest {
protected:
  // Null means either that Type is no struct or that the member lacks the decoration, so a null
  // result alone does not tell the two apart.
  static const uint32_t *memberDecoration(const SpvType *Type, uint32_t Member, int32_t D) {
    const auto *Struct = spvDynCast<SpvTypeStruct>(Type);
    return Struct ? SpvObject::findDecorationLiteral(Struct->getMemberDecorations(Member), D)
                  : nullptr;
  }
  // The opcode of the instruction that computes the value stored by Store.
  static uint32_t producerOf(const SpvInstruction *Store) {
    // OpStore has the pointer as operand 0 and the value as operand 1. A value that is no
    // instruction gives 0, which matches neither conversion opcode the tests expect.
    const auto *Value = spvDynCast<SpvInstruction>(Store->getOperand(1).getObject());
    return Value ? Value->getOpcode() : 0;
  }
};

TEST_F(SpvInterfaceLayoutTest, CapturedMemberOffsetsMoveToXfbOffset) {
  for (bool Xfb : {true, false}) {
    SpvModule *M = glsl(std::string("#version 450\n") +
                            (Xfb ? "layout(location = 0, xfb_buffer = 0) out Block { "
                                   "layout(xfb_offset = 8) vec4 a; } b;\n"
                                 : "layout(location = 0) out Block { vec4 a; } b;\n") +
                            "void main() { b.a = vec4(1.0); }\n",
                        "vert");
    REQUIRE_MODULE(M);
    SpvVariable *Block = variable("b");
    EXPECT_EQ(rewriteXfbOffsets(*M), Xfb);
    // Read only after the rewrite: the step may have given the variable a rebuilt struct, and a
    // type fetched earlier would be the old one.
    const SpvType *Type = Block->getDataType();
    if (!Xfb) {
      EXPECT_EQ(memberDecoration(Type, 0, SpvDecoration::PrivateXfbOffset), nullptr);
      continue;
    }
    EXPECT_EQ(memberDecoration(Type, 0, SpvDecoration::Offset), nullptr);
    ASSERT_NE(memberDecoration(Type, 0, SpvDecoration::PrivateXfbOffset), nullptr);
    EXPECT_EQ(*memberDecoration(Type, 0, SpvDecoration::PrivateXfbOffset), 8u);
    EXPECT_TRUE(Block->isCapturedOutput());
    // The member access reaches the rebuilt struct's member.
    auto *Chain = static_cast<SpvInstruction *>(Block->instructionUses().Current->getOwner());
    // With the old member type left in place, the chain's result pointer would not match the
    // struct it now indexes.
    EXPECT_EQ(Chain->getType(), SpvType::getPointerTo(Type->getSubType(0), 3));
  }
}

TEST_F(SpvInterfaceLayoutTest, VertexInputsArePaddedTo16Bytes) {
  SpvModule *M = glsl("#version 450\n"
                      "layout(location = 0) in mat2 m;\nlayout(location = 2) in vec3 v;\n"
                      "void main() { gl_Position = vec4(m[1], v.xy); }\n",
                      "vert");
  REQUIRE_MODULE(M);
  SpvType *Vec3 = variable("v")->getDataType();
  EXPECT_TRUE(padInputOutputVariables(*M));
  const SpvType *Matrix = variable("m")->getDataType();
  ASSERT_NE(Matrix->findDecorationLiteral(SpvDecoration::MatrixStride), nullptr);
  // A mat2 column is a vec2 of 8 bytes; the stride of 16 gives each column a full location of four
  // 32-bit words.
  EXPECT_EQ(*Matrix->findDecorationLiteral(SpvDecoration::MatrixStride), 16u);
  // Same pointer as before the step: a plain vector has no stride to widen, so its type is left
  // alone.
  EXPECT_EQ(variable("v")->getDataType(), Vec3);
}

TEST_F(SpvInterfaceLayoutTest, FragmentOutputArraysArePadded) {
  SpvModule *M = glsl("#version 450\nlayout(location = 0) out float o[2];\n"
                      "void main() { o[0] = 1.0; o[1] = 2.0; }\n",
                      "frag");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(padInputOutputVariables(*M));
  const SpvType *Array = variable("o")->getDataType();
  ASSERT_NE(Array->findDecorationLiteral(SpvDecoration::ArrayStride), nullptr);
  // Each float element takes 4 bytes but occupies a location of its own, hence 16 rather than 4.
  EXPECT_EQ(*Array->findDecorationLiteral(SpvDecoration::ArrayStride), 16u);
  // Vulkan allows no explicit layout on outputs; the rewrite is sound SPIR-V.
  EXPECT_TRUE(validates(*M, "spv1.0"));
}

// A constant carried over to a padded type converts its nested composites
// too, and the original keeps its type and elements for its other users.
TEST_F(SpvInterfaceLayoutTest, ConstantsFollowARebuiltType) {
  // k is known only at run time, so the lookup cannot be folded away and the nested table stays in
  // the module as a constant.
  SpvModule *M = glsl("#version 450\nlayout(location = 0) out vec4 o;\n"
                      "const float t[2][2] = float[2][2](float[2](1.0, 2.0), float[2](3.0, 4.0));\n"
                      "layout(location = 0) flat in int k;\n"
                      "void main() { o = vec4(t[k][k]); }\n",
                      "frag");
  REQUIRE_MODULE(M);
  SpvConstantComposite *Table = nullptr;
  for (SpvObject *C : M->getConstants())
    if (auto *Composite = spvDynCast<SpvConstantComposite>(C))
      if (spvDynCast<SpvTypeArray>(Composite->getType()) &&
          spvDynCast<SpvTypeArray>(spvDynCast<SpvType>(Composite->getType())->getSubType(0)))
        Table = Composite;
  ASSERT_NE(Table, nullptr);
  auto *Type = spvDynCast<SpvType>(Table->getType());
  SpvType *Padded = Type->withExplicitLayout();
  // Without a distinct type the conversion below could return the constant itself, and the checks
  // would prove nothing.
  ASSERT_NE(Padded, Type);
  std::vector<SpvObject *> Before(Table->getElements().begin(), Table->getElements().end());

  SpvConstant *Converted = Table->withType(Padded);
  ASSERT_NE(Converted, nullptr);
  EXPECT_EQ(Converted->getType(), Padded);
  const auto *Composite = spvDynCast<SpvConstantComposite>(Converted);
  ASSERT_EQ(Composite->getElements().size(), 2u);
  for (unsigned I = 0; I < 2; ++I) {
    const auto *Row = spvDynCast<SpvConstantComposite>(Composite->getElements()[I]);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->getType(), Padded->getSubType(0));
    // The floats need no conversion, so the new rows hold the very same scalar objects as the old
    // ones.
    EXPECT_EQ(Row->getElements(), spvDynCast<SpvConstantComposite>(Before[I])->getElements());
  }
  EXPECT_EQ(Table->getType(), Type);
  EXPECT_EQ(std::vector<SpvObject *>(Table->getElements().begin(), Table->getElements().end()),
            Before);
  EXPECT_EQ(Table->withType(Type), Table);
}

TEST_F(SpvInterfaceLayoutTest, SixteenBitInputsAreWidenedAtEntry) {
  SpvModule *M = glsl("#version 450\n"
                      "#extension GL_EXT_shader_explicit_arithmetic_types_int16 : require\n"
                      "layout(location = 0) in i16vec2 p;\n"
                      "void main() { gl_Position = vec4(p, 0, 1); }\n",
                      "vert", "vulkan1.1");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(rewriteSubDWordInputsOutputs(*M));
  SpvVariable *Input = variable("p");
  // p remains the interface variable, now with 32-bit components; p.narrow is the added variable
  // that takes the converted value.
  SpvVariable *Narrow = variable("p.narrow");
  ASSERT_NE(Narrow, nullptr);
  const auto *Wide = spvDynCast<SpvTypeVector>(Input->getDataType());
  ASSERT_NE(Wide, nullptr);
  const auto *Component = spvDynCast<SpvTypeInt>(Wide->getSubType(0));
  EXPECT_EQ(Component->getWidth(), 32u);
  EXPECT_TRUE(Component->isSigned());
  EXPECT_EQ(Narrow->getStorageClass(), 6u);
  // Filled by a signed conversion before the shader's first instruction.
  std::vector<SpvInstruction *> Stores = storesInto(*M, Narrow);
  ASSERT_EQ(Stores.size(), 1u);
  EXPECT_EQ(producerOf(Stores[0]), SpvOpSConvert);
  EXPECT_EQ(Stores[0]->getBlock(), M->getEntryPoints().front()->getBlocks().front());
  EXPECT_TRUE(validates(*M, "vulkan1.1"));
}

TEST_F(SpvInterfaceLayoutTest, HalfOutputsAreWrittenBackAtEveryReturn) {
  SpvModule *M = glsl("#version 450\n"
                      "#extension GL_EXT_shader_explicit_arithmetic_types_float16 : require\n"
                      "layout(location = 0) out float16_t o;\n"
                      "layout(location = 0) flat in int k;\n"
                      "void main() { o = float16_t(1.0); if (k > 0) { o = float16_t(2.0); "
                      "return; } }\n",
                      "frag", "vulkan1.1");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(rewriteSubDWordInputsOutputs(*M));
  std::vector<SpvInstruction *> Stores = storesInto(*M, variable("o"));
  // main has two exits, the return inside the if and its end. The shader also assigns o twice, so
  // the count alone cannot show the write-back; the producer and the following OpReturn do.
  ASSERT_EQ(Stores.size(), 2u);
  for (SpvInstruction *Store : Stores) {
    EXPECT_EQ(producerOf(Store), 115u); // OpFConvert
    // Right before the return, the store carries the last value assigned on that path: 2.0 when k
    // > 0, otherwise 1.0.
    EXPECT_EQ(Store->getNext()->getOpcode(), SpvOpReturn);
  }
  EXPECT_TRUE(validates(*M, "vulkan1.1"));
}

} // namespace
