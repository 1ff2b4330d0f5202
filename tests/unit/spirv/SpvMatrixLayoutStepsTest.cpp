// The matrix, vector and memory-access layout steps on modules glslang
// writes from small shaders of our own.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Runs the layout steps on compiled or assembled modules and checks the types, constants and
// instruction counts they leave behind. The matrix tests work in two stages: one step gives matrix
// members types that carry their layout, and a second uses those types to split column accesses of
// row-major matrices into components. The vector tests cover half vectors read by component and
// dynamically indexed elements reached through the whole vector, together with the accesses that
// must stay as they are.
class SpvMatrixLayoutStepsTest : public SpvStepTest {
protected:
  // Counts in the context's current module, so a count follows whatever a step has just changed
  // and must be saved beforehand when a difference is wanted.
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
  // The struct type whose first member is named Member.
  SpvTypeStruct *structWithMember(const std::string &Member) const {
    // Only the first member's name is compared, and the first match in type order wins. The test
    // shaders therefore give each struct they look up a distinct first member.
    for (SpvObject *Type : Context.getModule()->getTypes())
      if (auto *Struct = spvDynCast<SpvTypeStruct>(Type))
        if (!Struct->getMemberNames().empty() && Struct->getMemberNames()[0] == Member)
          return Struct;
    ADD_FAILURE() << "no struct with member " << Member;
    return nullptr;
  }
};

// Keeps the order in which the type lists its decorations. Comparisons with an expected vector
// depend on that order, for instance RowMajor before MatrixStride.
std::vector<int32_t> decorationsOf(const SpvType *Type) {
  std::vector<int32_t> Numbers;
  for (const auto &Entry : Type->getDecorations())
    Numbers.push_back(Entry.first);
  return Numbers;
}

// Mixes the cases the matrix steps must tell apart: column-major and row-major members, an array
// of row-major matrices, a second block with an equal layout, and a local struct with no layout at
// all. The reads and the write of u.r[1] and u.arr[1][2] are the column accesses that need
// splitting.
const char *const Matrices = R"(#version 450
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer U {
  mat3 c;
  layout(row_major) mat3 r;
  layout(row_major) mat4 arr[2];
} u;
layout(std140, binding = 1) uniform V { mat3 c2; } v;
struct Plain { mat2 m; };
layout(std430, binding = 2) buffer Out { vec4 o; vec3 col; };
void main() {
  Plain p;
  p.m = mat2(1.0);
  col = u.r[1];
  u.r[1] = col;
  o = vec4(u.c[0] + v.c2[2], p.m[0][0]) + u.arr[1][2];
}
)";

TEST_F(SpvMatrixLayoutStepsTest, MatrixMembersGetTheirLayoutTypes) {
  SpvModule &M = compileGlsl(Matrices, "comp");
  // Taken before the step so that the later comparison can show the very same type object is still
  // in use.
  SpvType *Mat2 = structWithMember("m")->getSubType(0);
  EXPECT_TRUE(createAlignedAndRowMajorMatrixTypes(M));
  SpvTypeStruct *U = structWithMember("c");
  SpvType *Column = U->getSubType(0);
  EXPECT_EQ(decorationsOf(Column), std::vector<int32_t>{SpvDecoration::MatrixStride});
  // A vec3 column holds 12 bytes, but its alignment rounds the distance between columns up to 16.
  EXPECT_EQ(*Column->findDecorationLiteral(SpvDecoration::MatrixStride), 16u);
  SpvType *Row = U->getSubType(1);
  EXPECT_EQ(decorationsOf(Row),
            (std::vector<int32_t>{SpvDecoration::RowMajor, SpvDecoration::MatrixStride}));
  auto *Array = spvDynCast<SpvTypeArray>(U->getSubType(2));
  ASSERT_NE(Array, nullptr);
  EXPECT_TRUE(Array->getElementType(0)->hasRowMajor());
  // Four rows of 16 bytes each make one mat4 of 64 bytes.
  EXPECT_EQ(*Array->findDecorationLiteral(SpvDecoration::ArrayStride), 64u);
  // Equal layouts share one type; a member without layout keeps its own.
  EXPECT_EQ(structWithMember("c2")->getSubType(0), Column);
  EXPECT_EQ(structWithMember("m")->getSubType(0), Mat2);
  // The chains into the members reach the new types.
  for (SpvInstruction *Chain : M.instructionsWithOpcode(65)) {
    auto *Pointer = spvDynCast<SpvTypePointer>(Chain->getType());
    SpvType *Reached = Pointer->getSubType(0);
    bool IntoU = Chain->getOperand(0).getObject() == variable("u");
    // Reads as an implication: if a chain starts at u and ends at a matrix, that matrix type must
    // carry layout decorations. Other chains pass untested.
    EXPECT_TRUE(!IntoU || Reached->getKind() != SpvObjectKind::TypeMatrix ||
                !Reached->getDecorations().empty());
  }
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

TEST_F(SpvMatrixLayoutStepsTest, RowMajorColumnsAreAccessedByComponent) {
  SpvModule &M = compileGlsl(Matrices, "comp");
  // The rewrite recognises row-major matrices by their layout types, so it finds nothing until the
  // type step has run.
  EXPECT_FALSE(rewriteColumnsOfRowMajorMatrices(M)); // no layout types yet
  createAlignedAndRowMajorMatrixTypes(M);
  // A chain into the column u.r[1], as a later chain would make it.
  SpvInstruction *Column = nullptr;
  // Three operands are the block, the member and the column. Member 1 is r, so this picks u.r[1];
  // the chain into u.arr has four operands and is passed over. If several match, the last one is
  // kept.
  for (SpvInstruction *Chain : M.instructionsWithOpcode(65))
    if (Chain->getOperandCount() == 3 && Chain->getOperand(0).getObject() == variable("u") &&
        spvDynCast<SpvConstantInt>(Chain->getOperand(1).getObject())->getBits() == 1)
      Column = Chain;
  ASSERT_NE(Column, nullptr);
  SpvType *Float = M.getFloatType(32);
  // Builds a chain on top of a chain: component 2 of the column u.r[1]. The load placed right
  // after it gives the new pointer a user whose address can be checked once the step has run.
  SpvInstruction *Into = SpvInstruction::insertAfter(
      Column, M.createInstruction(65, SpvType::getPointerTo(Float, 2),
                                  {SpvOperand(Column), SpvOperand(M.getUintConstant(2))}));
  SpvInstruction *Read = SpvInstruction::insertLoadBefore(Into->getNext(), Into);
  // The shader constructs vectors of its own, so only the increase is checked.
  size_t ConstructsBefore = opcodeCount(80);

  EXPECT_TRUE(rewriteColumnsOfRowMajorMatrices(M));
  // The column loads: a vec3 from three component loads of u.r[1], a vec4
  // from four of u.arr[1][2]; besides them the chain's load and p.m[0][0].
  EXPECT_EQ(opcodeCount(80), ConstructsBefore + 2);
  size_t FloatLoads = 0;
  for (SpvInstruction *Load : M.instructionsWithOpcode(61))
    FloatLoads += Load->getType() == Float;
  // Three for u.r[1], four for u.arr[1][2], one for the inserted load and one for p.m[0][0] make
  // nine. Columns of the column-major c and c2 are still loaded as whole vectors.
  EXPECT_EQ(FloatLoads, 3u + 4 + 1 + 1);
  // The chain into the column: one chain from the block with both indices.
  auto *Rebased = spvDynCast<SpvInstruction>(Read->getOperand(0).getObject());
  ASSERT_NE(Rebased, nullptr);
  // The operands are u, member 1, column 1 and component 2: the two chains folded into one, so the
  // column pointer is no longer needed on the way.
  ASSERT_EQ(Rebased->getOperandCount(), 4u);
  EXPECT_EQ(Rebased->getOperand(0).getObject(), variable("u"));
  EXPECT_EQ(Rebased->getOperand(3).getObject(), M.getUintConstant(2));
  // The store of the column: three component stores.
  size_t FloatStores = 0;
  for (SpvInstruction *Store : M.instructionsWithOpcode(62))
    FloatStores += Store->getOperand(1).getObject()->getType() == Float;
  // The other stores in the shader write whole vectors or a matrix, so these three all come from
  // the assignment to u.r[1].
  EXPECT_EQ(FloatStores, 3u);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

TEST_F(SpvMatrixLayoutStepsTest, StructConstantsFollowTheirMembersTypes) {
  SpvModule &M = assemble(R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpMemberDecorate %S 0 Offset 0
  OpMemberDecorate %S 0 RowMajor
  OpMemberDecorate %S 0 MatrixStride 16
  %void = OpTypeVoid
  %float = OpTypeFloat 32
  %v2 = OpTypeVector %float 2
  %m2 = OpTypeMatrix %v2 2
  %S = OpTypeStruct %m2
  %f1 = OpConstant %float 1
  %col = OpConstantComposite %v2 %f1 %f1
  %mat = OpConstantComposite %m2 %col %col
  %s = OpConstantComposite %S %mat
  %nullmat = OpConstantNull %m2
  %snull = OpConstantComposite %S %nullmat
  %sptr = OpTypePointer Private %S
  %var = OpVariable %sptr Private %s
  %varnull = OpVariable %sptr Private %snull
  %fn = OpTypeFunction %void
  %main = OpFunction %void None %fn
  %l = OpLabel
  OpReturn
  OpFunctionEnd
)");
  SpvVariable *Var = M.getGlobalVariables()[0];
  auto *Constant = spvDynCast<SpvConstantComposite>(Var->getInitialiser());
  ASSERT_NE(Constant, nullptr);
  // Saved before the step, which replaces the element inside the composite. It is read again
  // below, so the old constant has to outlive the step.
  SpvObject *OldMatrix = Constant->getElements()[0];
  EXPECT_TRUE(createAlignedAndRowMajorMatrixTypes(M));
  // Asked for after the step, so that the matrix constant is compared with the member type as it
  // now stands.
  auto *Struct = spvDynCast<SpvTypeStruct>(Constant->getType());
  SpvObject *Matrix = Constant->getElements()[0];
  // The member's type gained a layout, so a constant of the plain matrix type no longer fits and a
  // new one has to take its place.
  EXPECT_NE(Matrix, OldMatrix);
  EXPECT_EQ(Matrix->getType(), Struct->getSubType(0));
  EXPECT_TRUE(Struct->getSubType(0)->hasRowMajor());
  // The columns are the same constants.
  EXPECT_EQ(spvDynCast<SpvConstantComposite>(Matrix)->getElements(),
            spvDynCast<SpvConstantComposite>(OldMatrix)->getElements());
  // A null matrix member becomes the null of the laid-out matrix.
  auto *WithNull = spvDynCast<SpvConstantComposite>(M.getGlobalVariables()[1]->getInitialiser());
  ASSERT_NE(WithNull, nullptr);
  SpvObject *Null = WithNull->getElements()[0];
  EXPECT_EQ(Null->getKind(), SpvObjectKind::ConstantNull);
  EXPECT_EQ(Null->getType(), Struct->getSubType(0));
}

// Both variants share the same body, and vec3(buf.a) is valid for either type of a. Only the width
// of that member differs between the two shaders.
std::string halfVectors(bool Extension) {
  return std::string("#version 450\n") +
         (Extension ? "#extension GL_EXT_shader_16bit_storage : require\n"
                      "layout(std430, binding = 0) buffer B { f16vec3 a; vec4 b; } buf;\n"
                    : "layout(std430, binding = 0) buffer B { vec3 a; vec4 b; } buf;\n") +
         R"(layout(local_size_x = 1) in;
layout(std430, binding = 1) buffer Out { vec4 o; };
void main() { o = vec4(vec3(buf.a), 1.0) + vec4(buf.b); }
)";
}

TEST_F(SpvMatrixLayoutStepsTest, UnalignedHalfVectorsAreReadByComponent) {
  SpvModule &M = compileGlsl(halfVectors(true), "comp");
  EXPECT_TRUE(rewriteUnalignedVectorLoadAndStore(M));
  // One for each component of the f16vec3.
  EXPECT_EQ(opcodeCount(67), 3u);
  SpvType *Half = M.getFloatType(16);
  size_t HalfLoads = 0, VectorLoads = 0;
  for (SpvInstruction *Load : M.instructionsWithOpcode(61)) {
    HalfLoads += Load->getType() == Half;
    VectorLoads += Load->getType()->getKind() == SpvObjectKind::TypeVector;
  }
  EXPECT_EQ(HalfLoads, 3u);
  EXPECT_EQ(VectorLoads, 1u); // the vec4
  // A second run finds nothing left to split, so the step does not keep rewriting its own output.
  EXPECT_FALSE(rewriteUnalignedVectorLoadAndStore(M));

  SpvModule &Plain = compileGlsl(halfVectors(false), "comp");
  // A vec3 of 32-bit floats is left whole, so having three components is not by itself a reason to
  // split.
  EXPECT_FALSE(rewriteUnalignedVectorLoadAndStore(Plain));
}

// The index i comes from a buffer and is unknown at compile time. The same kind of access is made
// to a function variable and to a shared one, which the step treats differently when storing.
const char *const ElementAccesses = R"(#version 450
layout(local_size_x = 1) in;
shared vec4 sv;
layout(std430, binding = 0) buffer Out { vec4 o; uint i; };
void main() {
  vec4 v = o;
  v[i] = 2.0;
  sv[i] = 3.0;
  barrier();
  o.x = v[i] + sv[i];
}
)";

TEST_F(SpvMatrixLayoutStepsTest, VectorElementsAreReachedThroughTheWholeVector) {
  SpvModule &M = compileGlsl(ElementAccesses, "comp");
  EXPECT_TRUE(rewriteVectorElementLoadsAndStores(M));
  // v[i] read and written, sv[i] read: dynamic extracts and one insert.
  EXPECT_EQ(opcodeCount(77), 2u);
  EXPECT_EQ(opcodeCount(78), 1u);
  // The Workgroup store keeps its chain to the component.
  size_t ComponentStores = 0;
  for (SpvInstruction *Store : M.instructionsWithOpcode(62))
    ComponentStores += Store->getOperand(1).getObject()->getType() == M.getFloatType(32);
  // Writing v[i] becomes a load, an insert and a store of the whole vector, so it is not counted.
  // Doing that to sv could overwrite components that other invocations have written in the
  // meantime, which is why its store stays a single float.
  EXPECT_EQ(ComponentStores, 2u); // sv[i] and the buffer's o.x
  disassemble();
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

TEST_F(SpvMatrixLayoutStepsTest, SomeElementChainsStay) {
  const struct {
    const char *Stage;
    const char *Source;
  } Cases[] = {
      // Bounded storage-buffer pointers reach components themselves.
      {"frag", R"(#version 450
layout(location = 0) out vec4 c;
layout(std430, binding = 0) buffer B { vec4 v; uint i; };
void main() { c = vec4(v[i]); v[i] = 1.0; }
)"},
      // Invocations write the outputs of a patch component by component.
      {"tesc", R"(#version 450
layout(vertices = 3) out;
layout(location = 0) out vec4 outs[];
void main() {
  outs[gl_InvocationID][gl_InvocationID % 4] = 1.0;
  gl_TessLevelOuter[0] = 1.0;
}
)"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Stage);
    SpvModule &M = compileGlsl(Case.Source, Case.Stage);
    changeSSBOStorageClass(M); // runs before, as in a compile
    // Counted after the storage class change, so the comparison measures the element rewrite
    // alone.
    size_t Chains = opcodeCount(65);
    rewriteVectorElementLoadsAndStores(M);
    EXPECT_EQ(opcodeCount(65), Chains);
    // Dynamic extracts and inserts would be the trace of a whole-vector rewrite; none may appear
    // in either shader.
    EXPECT_EQ(opcodeCount(77) + opcodeCount(78), 0u);
  }
}

} // namespace
