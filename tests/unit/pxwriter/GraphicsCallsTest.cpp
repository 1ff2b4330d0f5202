//===- GraphicsCallsTest.cpp - Fragment, buffer and ray-tracing calls -----===//
//
// The entries of the graphics call translation that are neither sampling
// nor images: their instructions row by row, the barrier by work-group
// size, the descriptor views of storage buffers, register arrays read at
// constant offsets, user data, ray fields and sampler indices, and the
// failures the translation reports.

#include "GraphicsCallFixture.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXGraphicsCallTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using test::declare;
using test::GraphicsCall;

namespace {

// One pseudo-call and the opcodes it should append. Declaration goes in front of the main function
// and Body inside it, where it may use %i, %x, %v and %s.
struct EntryRow {
  const char *Name;
  std::string Declaration;
  std::string Body;
  // Opcodes in the order they are appended; a difference in order fails the row just as a missing
  // instruction does.
  std::vector<uint32_t> Opcodes;
};

// The result type can choose the expansion as well as the name: GetSSBOBaseAddressFromTable with
// the same arguments appends 6, 217 for a <2 x i32> result, but 6, 217, 217, 190 for a pointer in
// address space 33. LoadAccelerationStructureBaseAddress appears twice for a similar reason, once
// as a single 190 and once, with -1 as its first argument, as the table form 6, 217. A new row for
// an existing name should keep such variants apart.
TEST(GraphicsCalls, EveryEntryWritesItsInstructions) {
  const EntryRow Rows[] = {
      {"depth output",
       declare("void @\"VEM::GenerateZOutput\"()"),
       "call void @\"VEM::GenerateZOutput\"()",
       {190}},
      {"sample mask",
       declare("i32 @\"VEM::SaveSampleMask\"()"),
       "%r = call i32 @\"VEM::SaveSampleMask\"()",
       {277}},
      {"layer",
       declare("i32 @\"VEM::GetQZMLayer\"()"),
       "%r = call i32 @\"VEM::GetQZMLayer\"()",
       {190}},
      {"helper invocation",
       declare("i32 @\"VEM::GetHelperInvocation\"()"),
       "%r = call i32 @\"VEM::GetHelperInvocation\"()",
       {277, 141, 190, 137, 190, 138}},
      {"constant buffer",
       declare("i32 @\"VEM::ConstBufferLoad\"(i32, i32)"),
       "%r = call i32 @\"VEM::ConstBufferLoad\"(i32 3, i32 6)",
       {190}},
      {"indexed move of six",
       declare("<6 x i32> @\"VEM::MOVVI\"(i32, i32)"),
       "%r = call <6 x i32> @\"VEM::MOVVI\"(i32 %i, i32 2)",
       {190, 208, 0, 208, 0}},
      {"all equal",
       declare("i32 @\"VEM::allInvocationsEqualEXT\"(i32)"),
       "%r = call i32 @\"VEM::allInvocationsEqualEXT\"(i32 %i)",
       {168, 63}},
      {"all",
       declare("i32 @\"VEM::allInvocationsEXT\"(i32)"),
       "%r = call i32 @\"VEM::allInvocationsEXT\"(i32 %i)",
       {167, 63}},
      {"any",
       declare("i32 @\"VEM::anyInvocationEXT\"(i32)"),
       "%r = call i32 @\"VEM::anyInvocationEXT\"(i32 %i)",
       {166, 63}},
      {"geometry base",
       declare("i32 @\"VEM::GetGeomBase\"(i32)"),
       "%r = call i32 @\"VEM::GetGeomBase\"(i32 %i)",
       {209}},
      {"input control points",
       declare("i32 @\"VEM::GETICPBASE\"(i32)"),
       "%r = call i32 @\"VEM::GETICPBASE\"(i32 %i)",
       {190, 286}},
      {"output control points",
       declare("i32 @\"VEM::GETOCPBASE\"(i32)"),
       "%r = call i32 @\"VEM::GETOCPBASE\"(i32 %i)",
       {190, 287}},
      {"buffer base, indexed",
       declare("<2 x i32> @\"VEM::GetSSBOBaseAddress\"(i32, i32, i32)"),
       "%r = call <2 x i32> @\"VEM::GetSSBOBaseAddress\"(i32 1, i32 4, i32 %i)",
       {190, 190}},
      {"buffer base from a table",
       declare("<2 x i32> @\"VEM::GetSSBOBaseAddressFromTable\"(i32, i32, i32)"),
       "%r = call <2 x i32> @\"VEM::GetSSBOBaseAddressFromTable\"(i32 1, i32 4, i32 %i)",
       {6, 217}},
      {"buffer descriptor",
       declare("i32 addrspace(33)* @\"VEM::GetSSBOBaseAddress\"(i32, i32, "
               "i32)"),
       "%r = call i32 addrspace(33)* @\"VEM::GetSSBOBaseAddress\"(i32 1, i32 4, i32 0)",
       {190, 190, 190}},
      {"buffer descriptor from a table",
       declare("i32 addrspace(33)* @\"VEM::GetSSBOBaseAddressFromTable\"(i32, i32, i32)"),
       "%r = call i32 addrspace(33)* @\"VEM::GetSSBOBaseAddressFromTable\"(i32 1, i32 4, i32 "
       "%i)",
       {6, 217, 217, 190}},
      {"buffer range",
       declare("i32 @\"VEM::GetSSBORange\"(i32, i32, i32)"),
       "%r = call i32 @\"VEM::GetSSBORange\"(i32 1, i32 6, i32 0)",
       {190}},
      {"buffer range from a table",
       declare("i32 @\"VEM::GetSSBORangeFromTable\"(i32, i32, i32)"),
       "%r = call i32 @\"VEM::GetSSBORangeFromTable\"(i32 1, i32 6, i32 %i)",
       {6, 217, 190}},
      {"acceleration structure",
       declare("i32 @\"VEM::LoadAccelerationStructureBaseAddress\"(i32, i32, i32)"),
       "%r = call i32 @\"VEM::LoadAccelerationStructureBaseAddress\"(i32 2, i32 1, i32 0)",
       {190}},
      {"acceleration structure from a table",
       declare("i32 @\"VEM::LoadAccelerationStructureBaseAddress\"(i32, i32, i32)"),
       "%r = call i32 @\"VEM::LoadAccelerationStructureBaseAddress\"(i32 -1, i32 1, i32 %i)",
       {6, 217}},
      {"election",
       declare("i1 @\"::VEM::subgroupElect\"()"),
       "%r = call i1 @\"::VEM::subgroupElect\"()",
       {170, 55}},
      {"stencil",
       declare("i32 @\"VEM::GetLastFragStencil\"()"),
       "%r = call i32 @\"VEM::GetLastFragStencil\"()",
       {190}},
      {"depth",
       declare("<4 x float> @\"VEM::GetLastFragDepth\"(i32)"),
       "%r = call <4 x float> @\"VEM::GetLastFragDepth\"(i32 %i)",
       {205, 190, 190, 190}},
      {"protected",
       declare("i32 @\"VEM::GetPRGIsProtected\"()"),
       "%r = call i32 @\"VEM::GetPRGIsProtected\"()",
       {190}},
      {"shading rate",
       declare("i32 @\"VEM::GetShadingRate\"()"),
       "%r = call i32 @\"VEM::GetShadingRate\"()",
       {190}},
      {"fragment size",
       declare("<2 x i32> @\"VEM::FragmentSizeLog2\"()"),
       "%r = call <2 x i32> @\"VEM::FragmentSizeLog2\"()",
       {190}},
      {"isnan", declare("i1 @_Z5isnanf(float)"), "%r = call i1 @_Z5isnanf(float %x)", {62}},
      {"hit attributes",
       declare("i32 @\"VEM::GetHitAttrBase\"()"),
       "%r = call i32 @\"VEM::GetHitAttrBase\"()",
       {347}},
      {"hit kind",
       declare("i32 @\"VEM::LoadAABBHitKind\"()"),
       "%r = call i32 @\"VEM::LoadAABBHitKind\"()",
       {350}},
      {"ray field",
       declare("float @\"VEM::RayLoadTmin\"(i32, i32)"),
       "%r = call float @\"VEM::RayLoadTmin\"(i32 4, i32 0)",
       {333}},
      {"ray field store",
       declare("void @\"VEM::RayStoreTmax\"(i32, i32, float)"),
       "call void @\"VEM::RayStoreTmax\"(i32 4, i32 %i, float %x)",
       {334}},
      {"trace",
       declare("void @\"VEM::TraceRay\"(i32, i32, i32, i32, i32, i32, i32, i32, float, "
               "<4 x float>, float, <4 x float>, <4 x float>)"),
       "call void @\"VEM::TraceRay\"(i32 0, i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, "
       "float %x, <4 x float> %v, float %x, <4 x float> %v, <4 x float> %v)",
       {337}},
      {"callable",
       declare("void @\"VEM::CallShader\"(i32, i32, i32, <4 x float>)"),
       "call void @\"VEM::CallShader\"(i32 0, i32 0, i32 %i, <4 x float> %v)",
       {339}},
      {"proceed",
       declare("i1 @\"VEM::RayQueryProceed\"(i32, i32)"),
       "%r = call i1 @\"VEM::RayQueryProceed\"(i32 8, i32 %i)",
       {346}},
      {"end with a triangle hit",
       declare("void @\"VEM::EndTraverseShaderTriangleCommittedHit\"()"),
       "call void @\"VEM::EndTraverseShaderTriangleCommittedHit\"()",
       {344}},
      {"end with a hit",
       declare("void @\"VEM::EndTraverseShaderCommittedHit\"(float, i32)"),
       "call void @\"VEM::EndTraverseShaderCommittedHit\"(float %x, i32 %i)",
       {343}},
      {"terminate on a triangle",
       declare("void @\"VEM::TerminateRayTriangle\"()"),
       "call void @\"VEM::TerminateRayTriangle\"()",
       {342}},
      {"end",
       declare("void @\"VEM::EndTraverseShader\"()"),
       "call void @\"VEM::EndTraverseShader\"()",
       {345}},
      {"terminate",
       declare("void @\"VEM::TerminateRay\"(float, i32)"),
       "call void @\"VEM::TerminateRay\"(float %x, i32 %i)",
       {341}},
      {"ignore",
       declare("void @\"VEM::IgnoreIntersection\"()"),
       "call void @\"VEM::IgnoreIntersection\"()",
       {340}},
  };
  for (const EntryRow &R : Rows) {
    SCOPED_TRACE(R.Name);
    // A new fixture for each row gives it its own module and writer, so operands or errors of one
    // row cannot leak into the next.
    GraphicsCall C(R.Declaration, R.Body);
    // The fixture leaves Call null when the module did not parse or Body calls no declared
    // function. The assertion stops the test there, before translate() dereferences the pointer.
    ASSERT_TRUE(C.M && C.Call);
    // True means that the translator took the call as its own. It does not mean success, since
    // failing calls return true as well, so the error text is checked separately.
    EXPECT_TRUE(C.translate());
    EXPECT_EQ(C.firstError(), "");
    EXPECT_EQ(C.opcodes(), R.Opcodes);
  }
}

// Names of no entry are declined with nothing appended.
TEST(GraphicsCalls, OtherNamesAreDeclined) {
  // EmitVertex is a real pseudo-call, but it belongs to translateGraphicsIOCall, which appends
  // opcode 211 for it. That makes it a good probe: this translator has to leave it alone without
  // an error, so that the other one can still take it.
  GraphicsCall C(declare("void @\"VEM::EmitVertex\"()"), "call void @\"VEM::EmitVertex\"()");
  ASSERT_TRUE(C.M && C.Call);
  EXPECT_FALSE(C.translate());
  EXPECT_TRUE(C.opcodes().empty());
  EXPECT_EQ(C.firstError(), "");
}

// Opcode 231 up to 128 invocations (or without a size), the counted wait
// above.
TEST(GraphicsCalls, BarrierByWorkGroupSize) {
  // The choice depends on the product of the three sizes: 8 * 4 * 4 = 128 still gives 231, while
  // 16 * 16 * 1 = 256 gives 230. Three zeros multiply to 0 and so fall on the small side. The
  // sizes are metadata strings, not integers.
  const std::pair<const char *, std::vector<uint32_t>> Sizes[] = {
      {"!{!\"8\", !\"4\", !\"4\"}", {231}},
      {"!{!\"16\", !\"16\", !\"1\"}", {230}},
      {"!{!\"0\", !\"0\", !\"0\"}", {231}},
  };
  for (const auto &[Size, Opcodes] : Sizes) {
    SCOPED_TRACE(Size);
    // The size is passed as module metadata after the main function, because the barrier call
    // itself has no arguments to carry it.
    GraphicsCall C(declare("void @\"GLSL.barrier\"()"), "call void @\"GLSL.barrier\"()",
                   std::string("!GLSL.API.work_group_size = !{!9}\n!9 = ") + Size + "\n");
    ASSERT_TRUE(C.M && C.Call);
    EXPECT_TRUE(C.translate());
    EXPECT_EQ(C.firstError(), "");
    EXPECT_EQ(C.opcodes(), Opcodes);
  }
}

// Descriptor views: the component index picks register and lanes, the
// buffer number the bank past 31.
TEST(GraphicsCalls, BufferViewsOfTheDescriptorBanks) {
  // A call as IR text, from the callee's name to its arguments, and the view expected as the first
  // source of the first instruction.
  struct Case {
    const char *Call;
    uint32_t Register, Swizzle, Bank;
  };
  // A register holds four lanes. GetSSBORange reads two lanes past its component index: 6 + 2 = 8
  // is register 2, lane 0, and 5 + 2 = 7 is register 1, lane 3. GetSSBOBaseAddress starts at the
  // index itself, so 5 is register 1, lanes 1 and 2. A swizzle keeps four lane numbers in three
  // bits each: 1755 is lane 3 four times, and the base address repeats its pair of lanes. Buffers
  // 0, 1 and 2 give banks 31, 32 and 33.
  const Case Cases[] = {
      {"@\"VEM::GetSSBORange\"(i32 1, i32 6, i32 0)", 2, 0, 32},
      {"@\"VEM::GetSSBORange\"(i32 1, i32 5, i32 0)", 1, 1755, 32},
      {"@\"VEM::GetSSBOBaseAddress\"(i32 2, i32 3, i32 0)", 0, 3 | 0 << 3 | 3 << 6 | 0 << 9, 33},
      {"@\"VEM::GetSSBOBaseAddress\"(i32 0, i32 5, i32 0)", 1, 1 | 2 << 3 | 1 << 6 | 2 << 9, 31},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Call);
    // The text before the first parenthesis is the quoted callee, which the declaration needs
    // without the argument values. This works as long as no name in the table contains a
    // parenthesis itself.
    std::string Callee = std::string(K.Call).substr(0, std::string(K.Call).find('('));
    // Both functions are declared with an i32 result here, so one declaration pattern serves the
    // whole table.
    GraphicsCall C(declare("i32 " + Callee + "(i32, i32, i32)"),
                   std::string("%r = call i32 ") + K.Call);
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    const PXOperand *View = C.inst(0)->sources[0];
    EXPECT_EQ(View->registerKind, 2u);
    EXPECT_EQ(View->registerNumber, K.Register);
    EXPECT_EQ(View->swizzle, K.Swizzle);
    EXPECT_EQ(View->bank, K.Bank);
    // The last argument of these calls is the constant 0, and the view then needs no index
    // operand.
    EXPECT_EQ(View->indexOperand, nullptr);
  }
}

// Register arrays at a constant byte offset: a range within one register
// is a view bound to the call; one that crosses registers is moved
// component by component.
TEST(GraphicsCalls, RegisterArraysAtConstantOffsets) {
  // Four registers of 16 bytes each. Whether an access fits in one register follows from its byte
  // offset and the 16 bytes of a <4 x float>.
  const std::string Block = "@block = addrspace(14) global [4 x <4 x float>] zeroinitializer\n";
  struct Case {
    const char *Name;
    std::string Body;
    std::vector<uint32_t> Opcodes;
  };
  // Offset 8 covers bytes 8 to 23 and so touches registers 0 and 1, which takes four moves, one
  // for each component. Offset 16 covers exactly register 1 and needs no instruction for a load. A
  // store to offset 32 fits register 2 but still needs one move, because the value has to get
  // there. Offset 4 covers bytes 4 to 19 and is split again.
  const Case Cases[] = {
      {"load across registers",
       "%r = call <4 x float> @\"VEM::LoadWithOffset\"([4 x <4 x float>] addrspace(14)* @block, "
       "i32 8)",
       {190, 190, 190, 190}},
      {"load of one register",
       "%r = call <4 x float> @\"VEM::LoadWithOffset\"([4 x <4 x float>] addrspace(14)* @block, "
       "i32 16)",
       {}},
      {"store of one register",
       "call void @\"VEM::StoreWithOffset\"(<4 x float> %v, [4 x <4 x float>] addrspace(14)* "
       "@block, i32 32)",
       {190}},
      {"store off a register boundary",
       "call void @\"VEM::StoreWithOffset\"(<4 x float> %v, [4 x <4 x float>] addrspace(14)* "
       "@block, i32 4)",
       {190, 190, 190, 190}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    GraphicsCall C(Block +
                       declare("<4 x float> @\"VEM::LoadWithOffset\"([4 x <4 x float>] "
                               "addrspace(14)*, i32)") +
                       declare("void @\"VEM::StoreWithOffset\"(<4 x float>, [4 x <4 x float>] "
                               "addrspace(14)*, i32)"),
                   K.Body);
    ASSERT_TRUE(C.M && C.Call);
    // The variables need their registers before the call is translated; a register array without
    // registers is reported as an error.
    C.place();
    EXPECT_TRUE(C.translate());
    EXPECT_EQ(C.firstError(), "");
    EXPECT_EQ(C.opcodes(), K.Opcodes);
    // With nothing appended, the result can be seen only in the operand bound to the call, so that
    // is checked instead.
    if (K.Opcodes.empty()) {
      const PXOperand *Bound = C.Writer.getOperand(C.Call);
      EXPECT_EQ(Bound->registerKind, 1u);
      // Byte offset 16 divided by 16 bytes a register is 1, counted from the start of the block.
      EXPECT_EQ(Bound->registerNumber, 1u);
      EXPECT_EQ(Bound->componentCount, 4u);
    }
  }
}

// User data by constant words, or through an index stepped after each.
TEST(GraphicsCalls, UserDataWordByWord) {
  {
    GraphicsCall C(declare("<3 x i32> @\"VEM::ReadUserData\"(i32, i32, i32)"),
                   "%r = call <3 x i32> @\"VEM::ReadUserData\"(i32 0, i32 0, i32 5)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    // This has to stop the test on a mismatch, since the loop below indexes the three
    // instructions.
    ASSERT_EQ(C.opcodes(), (std::vector<uint32_t>{336, 336, 336}));
    // The words are numbered on from the constant 5, giving 5, 6 and 7. Comparing pointers works
    // because the operand pool returns the same operand for the same number and type.
    for (uint32_t I = 0; I < 3; ++I)
      EXPECT_EQ(C.inst(I)->sources[1], C.Operands.getRegisterOperand(5 + I, PXDT_UInt32));
    EXPECT_EQ(C.inst(0)->sources[0], getFixedRegisterOperand(FRP_RayMemoryBase));
  }
  {
    GraphicsCall C(declare("void @\"VEM::WriteUserData\"(i32, i32, i32, <4 x float>)"),
                   "call void @\"VEM::WriteUserData\"(i32 16, i32 %i, i32 %i, <4 x float> %v)");
    ASSERT_TRUE(C.M && C.Call);
    C.translate();
    // The 190 comes first and is not repeated; then each of the four components takes a 338
    // followed by a 0. That makes 1 + 4 * 2 = 9 instructions, against three for the constant read
    // above.
    EXPECT_EQ(C.opcodes(), (std::vector<uint32_t>{190, 338, 0, 338, 0, 338, 0, 338, 0}));
    // Instruction 1 is the first 338. Its memory operand carries the constant 16 from the call as
    // register number and leaves the varying part to an index operand.
    const PXOperand *M = C.inst(1)->sources[0];
    EXPECT_EQ(M->registerKind, 29u);
    EXPECT_EQ(M->registerNumber, 16u);
    EXPECT_EQ(M->pointerClass, 2u);
    EXPECT_NE(M->indexOperand, nullptr);
  }
}

// CandidateT is itself a prefix of CandidateTypeX, so the longer field has to win for the latter:
// number 12, not 11. The trailing X in CandidateTypeX and LaunchIdX does not prevent a match.
TEST(GraphicsCalls, RayFieldsByPrefix) {
  const std::pair<const char *, std::vector<uint32_t>> Fields[] = {
      // kind, type, count, number
      {"CandidateTypeX", {30, 5, 1, 12}}, {"CandidateT", {30, 0, 1, 11}},
      {"LaunchIdX", {30, 5, 3, 31}},      {"RId", {30, 5, 1, 0}},
      {"WorldOrigin", {30, 0, 3, 1}},     {"", {30, 0, 3, 1}},
  };
  for (const auto &[Name, Expected] : Fields) {
    SCOPED_TRACE(Name);
    const PXOperand *F = getRayFieldOperand(Name);
    // The four fields are compared as one vector, so a failure prints them together.
    EXPECT_EQ(
        (std::vector<uint32_t>{F->registerKind, F->dataType, F->componentCount, F->registerNumber}),
        Expected);
  }
}

// Combined image-samplers are numbered in module order, arrays taking one
// number per element; unused ones take none.
TEST(GraphicsCalls, SamplerIndexCountsThePairsBefore) {
  // The loads of @a and @b exist to make these variables count as used. @a takes numbers 0 to 3
  // for its four elements, @unused takes none, @b takes 4, and @c, which the call names, takes 5.
  // @d stands after @c and must not change the result.
  GraphicsCall C("%samplerImagePair_s2d = type { i32, i32 }\n"
                 "@a = addrspace(10) global [4 x %samplerImagePair_s2d] zeroinitializer\n"
                 "@unused = addrspace(10) global %samplerImagePair_s2d zeroinitializer\n"
                 "@b = addrspace(10) global %samplerImagePair_s2d zeroinitializer\n"
                 "@c = addrspace(10) global %samplerImagePair_s2d zeroinitializer\n"
                 "@d = addrspace(10) global %samplerImagePair_s2d zeroinitializer\n" +
                     declare("i32 @\"VEM::GetSamplerIndex\"(%samplerImagePair_s2d addrspace(10)*, "
                             "i32)"),
                 "%ua = load %samplerImagePair_s2d, %samplerImagePair_s2d addrspace(10)* "
                 "getelementptr ([4 x %samplerImagePair_s2d], [4 x %samplerImagePair_s2d] "
                 "addrspace(10)* @a, i32 0, i32 0)\n"
                 "  %ub = load %samplerImagePair_s2d, %samplerImagePair_s2d addrspace(10)* @b\n"
                 "  %r = call i32 @\"VEM::GetSamplerIndex\"(%samplerImagePair_s2d addrspace(10)* "
                 "@c, i32 %i)");
  ASSERT_TRUE(C.M && C.Call);
  C.translate();
  EXPECT_EQ(C.firstError(), "");
  ASSERT_EQ(C.opcodes(), (std::vector<uint32_t>{190, 0}));
  // The 5 is the number of @c before the index %i has any part in it; it enters as an unsigned
  // constant operand.
  EXPECT_EQ(C.inst(0)->sources[0], C.Operands.getRegisterOperand(5, PXDT_UInt32));
}

// Calls that are recognised but cannot be translated. Each case breaks one precondition: a pointer
// that leads to a module variable, enough arguments, or a constant where one is required.
TEST(GraphicsCalls, FailuresNameTheCall) {
  struct Case {
    const char *Name;
    std::string Declaration;
    std::string Body;
    const char *Message;
  };
  // The null pointers lead back to no variable. The third case declares ConstBufferLoad with one
  // parameter so that the module is valid while the call is still too short, and the fourth passes
  // %i where the other rows have a constant.
  const Case Cases[] = {
      {"sampler index of no variable",
       declare("i32 @\"VEM::GetSamplerIndex\"(i32 addrspace(10)*, i32)"),
       "%r = call i32 @\"VEM::GetSamplerIndex\"(i32 addrspace(10)* null, i32 0)",
       "names no module variable"},
      {"register array of no variable",
       declare("float @\"VEM::LoadWithOffset\"(float addrspace(14)*, i32)"),
       "%r = call float @\"VEM::LoadWithOffset\"(float addrspace(14)* null, i32 0)",
       "has no registers"},
      {"too few arguments", declare("i32 @\"VEM::ConstBufferLoad\"(i32)"),
       "%r = call i32 @\"VEM::ConstBufferLoad\"(i32 3)", "has 1 arguments, fewer than 2"},
      {"a constant that is none", declare("i32 @\"VEM::ConstBufferLoad\"(i32, i32)"),
       "%r = call i32 @\"VEM::ConstBufferLoad\"(i32 %i, i32 0)", "is no constant"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    GraphicsCall C(K.Declaration, K.Body);
    ASSERT_TRUE(C.M && C.Call);
    // The call is claimed even though it fails. Returning false would mean that the name is
    // unknown here, so a failure is visible only in the reported error.
    EXPECT_TRUE(C.translate());
    // Two searches instead of one full comparison: the common prefix and the part that tells the
    // cases apart, leaving the wording between them free.
    EXPECT_NE(C.firstError().find("Internal error: "), std::string::npos) << C.firstError();
    EXPECT_NE(C.firstError().find(K.Message), std::string::npos) << C.firstError();
  }
}

} // namespace
