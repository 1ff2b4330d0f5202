// reorderBlocksByOffset: members of explicitly laid-out structs in offset
// order, with every use that names a member by index following them.
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// A uniform block whose members are declared at offsets 16 and 0, read
// through access chains, whole-block extracts, a construction, an insert
// and a constant of its type.
const char *ReversedBlock = R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %out
OpExecutionMode %main OriginUpperLeft
OpName %S "S"
OpDecorate %out Location 0
OpMemberDecorate %S 0 Offset 16
OpMemberDecorate %S 1 Offset 0
OpDecorate %S Block
OpDecorate %u DescriptorSet 0
OpDecorate %u Binding 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%v4 = OpTypeVector %float 4
%v2 = OpTypeVector %float 2
%S = OpTypeStruct %v4 %v2
%ptrS = OpTypePointer Uniform %S
%u = OpVariable %ptrS Uniform
%int = OpTypeInt 32 1
%i0 = OpConstant %int 0
%i1 = OpConstant %int 1
%ptrv4 = OpTypePointer Uniform %v4
%ptrv2 = OpTypePointer Uniform %v2
%outp = OpTypePointer Output %v4
%out = OpVariable %outp Output
%f1 = OpConstant %float 1
%f2 = OpConstant %float 2
%c4 = OpConstantComposite %v4 %f1 %f1 %f1 %f1
%c2 = OpConstantComposite %v2 %f2 %f2
%cS = OpConstantComposite %S %c4 %c2
%main = OpFunction %void None %fn
%l = OpLabel
%pa = OpAccessChain %ptrv4 %u %i0
%a = OpLoad %v4 %pa
%pb = OpAccessChain %ptrv2 %u %i1
%b = OpLoad %v2 %pb
%whole = OpLoad %S %u
%wa = OpCompositeExtract %v4 %whole 0
%wb = OpCompositeExtract %v2 %whole 1
%built = OpCompositeConstruct %S %wa %wb
%ins = OpCompositeInsert %S %b %built 1
%x = OpCompositeExtract %v4 %ins 0
%ca = OpCompositeExtract %v4 %cS 0
%sum = OpFAdd %v4 %x %ca
%sum2 = OpFAdd %v4 %sum %a
OpStore %out %sum2
OpReturn
OpFunctionEnd
)";

class SpvReorderBlocksByOffsetTest : public SpvInterfaceStepTest {
protected:
  // The first type of that name. The result is null when there is none, and also when the type
  // found is not a struct.
  SpvTypeStruct *structNamed(const std::string &Name) {
    for (SpvObject *Type : Context.getModule()->getTypes())
      if (Type->getName() == Name)
        return spvDynCast<SpvTypeStruct>(Type);
    return nullptr;
  }
  // The Nth instruction of an opcode, counted from 0 in the order of the assembly text. Nth is not
  // checked, so it must be below the number of such instructions.
  SpvInstruction *named(uint32_t Opcode, size_t Nth) {
    return Context.getModule()->instructionsWithOpcode(Opcode)[Nth];
  }
  // The value of the constant that an operand refers to. Access chains index through constants,
  // whereas extracts and inserts carry literals, which the tests read with getLiteral.
  static uint32_t uintOf(const SpvOperand &Operand) { return Operand.getUintValue(); }
};

TEST_F(SpvReorderBlocksByOffsetTest, MembersAndTheirUsesFollowTheOffsets) {
  SpvModule *M = assemble(ReversedBlock);
  REQUIRE_MODULE(M);
  SpvTypeStruct *S = structNamed("S");
  ASSERT_NE(S, nullptr);
  // Both member types are kept before the step runs, because afterwards the indices 0 and 1 mean
  // the other member.
  SpvObject *V4 = S->getMemberReferences()[0];
  SpvObject *V2 = S->getMemberReferences()[1];
  // A pointer access chain's indices after its element select members too.
  SpvInstruction *First = named(SpvOpAccessChain, 0);
  // The operands are %u, %i0 and %i0: element 0, then member 0. The two indices are the same
  // constant, so a step that renumbered by value and not by position would change both.
  SpvInstruction *PtrChain =
      M->createInstruction(67, First->getType(),
                           {SpvOperand(First->getOperand(0)), SpvOperand(First->getOperand(1)),
                            SpvOperand(First->getOperand(1))});
  SpvInstruction::insertBefore(First, PtrChain);

  EXPECT_TRUE(reorderBlocksByOffset(*M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();

  // The same struct object, now v2 at 0 then v4 at 16.
  EXPECT_EQ(structNamed("S"), S);
  // The decorations have to travel with their members: Offset 0 was on member 1 and is now on
  // member 0, and 16 went the other way.
  EXPECT_EQ(S->getMemberReferences()[0], V2);
  EXPECT_EQ(S->getMemberReferences()[1], V4);
  EXPECT_EQ(*S->findDecorationLiteral(S->getMemberDecorations(0), SpvDecoration::Offset), 0u);
  EXPECT_EQ(*S->findDecorationLiteral(S->getMemberDecorations(1), SpvDecoration::Offset), 16u);

  // %pa named member 0, the vec4, and has to name index 1 now; %pb goes from 1 to 0. Without this
  // each load would read the other member.
  EXPECT_EQ(uintOf(named(SpvOpAccessChain, 0)->getOperand(1)), 1u); // %pa
  EXPECT_EQ(uintOf(named(SpvOpAccessChain, 1)->getOperand(1)), 0u); // %pb
  EXPECT_EQ(uintOf(PtrChain->getOperand(1)), 0u);                   // the element stays
  EXPECT_EQ(uintOf(PtrChain->getOperand(2)), 1u);
  // In text order these are %wa, %wb, %x and %ca. They extract from a loaded block, from the
  // result of an insert and from a constant, and all of them carry the member as a literal.
  SpvInstruction *Wa = named(81, 0), *Wb = named(81, 1), *X = named(81, 2), *Ca = named(81, 3);
  EXPECT_EQ(Wa->getOperand(1).getLiteral(), 1u);
  EXPECT_EQ(Wb->getOperand(1).getLiteral(), 0u);
  EXPECT_EQ(X->getOperand(1).getLiteral(), 1u);
  EXPECT_EQ(Ca->getOperand(1).getLiteral(), 1u);
  // The construction listed %wa, %wb. Its operands stand for members by position, so they change
  // places where the other uses change an index.
  SpvInstruction *Built = named(80, 0);
  EXPECT_EQ(Built->getOperand(0).getObject(), Wb);
  EXPECT_EQ(Built->getOperand(1).getObject(), Wa);
  // The insert's operands are the object, the composite and the index, so operand 2 is the member:
  // 1 before, 0 now.
  EXPECT_EQ(named(82, 0)->getOperand(2).getLiteral(), 0u);
  // The constant's constituents moved with the members.
  const auto *Constant = spvDynCast<SpvConstantComposite>(Ca->getOperand(0).getObject());
  ASSERT_NE(Constant, nullptr);
  EXPECT_EQ(Constant->getElements()[0]->getType(), V2);
  EXPECT_EQ(Constant->getElements()[1]->getType(), V4);

  // The hand-made chain is not valid in a module that declares only the Shader capability. Nothing
  // uses its result, so it can go before the validator runs.
  PtrChain->eraseFromBlock();
  EXPECT_TRUE(validates(*M, "spv1.0"));
}

TEST_F(SpvReorderBlocksByOffsetTest, OrderedStructsAreLeftAlone) {
  // Under std140 a is at 0, b at 16 and c at 24, so declaration order is offset order already.
  SpvModule *M = glsl("#version 450\n"
                      "layout(set = 0, binding = 0) uniform U { vec4 a; vec2 b; float c; } u;\n"
                      "layout(location = 0) out vec4 o;\n"
                      "void main() { o = u.a + vec4(u.b, u.c, 0.0); }\n",
                      "frag");
  REQUIRE_MODULE(M);
  // False together with no error means that there was nothing to move.
  EXPECT_FALSE(reorderBlocksByOffset(*M));
  EXPECT_FALSE(Errors.hasErrors());
}

// Overlapping members have no order to restore, and dropping their offsets
// would change the buffer's layout: the compile fails.
TEST_F(SpvReorderBlocksByOffsetTest, OverlappingMembersFailTheCompile) {
  SpvModule *M = assemble(ReversedBlock);
  REQUIRE_MODULE(M);
  SpvTypeStruct *S = structNamed("S");
  // Member 0 is a vec4 at 16 and covers bytes 16 to 31. Moving the vec2 from 0 to 20 puts its
  // bytes 20 to 27 inside it.
  S->getMemberDecorations(1).set(SpvDecoration::Offset, {SpvOperand::literal(20)});
  // The result is false here too, so only the error channel tells a failure from a struct that was
  // in order.
  EXPECT_FALSE(reorderBlocksByOffset(*M));
  EXPECT_EQ(Errors.firstError(), "the members of struct 'S' overlap in memory");
  // The failed step must leave both offsets in place.
  EXPECT_TRUE(S->getMemberDecorations(0).count(SpvDecoration::Offset));
  EXPECT_TRUE(S->getMemberDecorations(1).count(SpvDecoration::Offset));
}

} // namespace
