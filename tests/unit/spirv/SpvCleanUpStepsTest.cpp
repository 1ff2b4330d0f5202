// The general clean-up steps on small assembled modules.
#include "SpvStepFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvCleanUpSteps.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Lookups shared by the tests below. Both ask the context for its module at the time of the call,
// so a count taken after a step sees what that step changed.
class SpvCleanUpStepsTest : public SpvStepTest {
protected:
  // Matches by name, so the assembled text has to give the function an OpName. The first match
  // wins, and a name that is not found gives null, which callers have to check before use.
  SpvFunction *function(const std::string &Name) const {
    for (SpvFunction *F : Context.getModule()->getFunctions())
      if (F->getName() == Name)
        return F;
    return nullptr;
  }
  size_t opcodeCount(uint32_t Opcode) const {
    return Context.getModule()->instructionsWithOpcode(Opcode).size();
  }
};

// Reads the operands as literals in their stored order. A null list gives an empty vector, so a
// missing execution mode or decoration shows up as a failed comparison and not as a crash.
std::vector<uint32_t> literalsOf(const SpvOperandList *List) {
  std::vector<uint32_t> Values;
  if (List)
    for (const SpvOperand &Operand : *List)
      Values.push_back(Operand.getLiteral());
  return Values;
}

// The first entry point has no SignedZeroInfNanPreserve mode and the second already has one for
// width 32, so one module covers both creating the mode and extending it.
const char *const TwoEntryPoints = R"(
  OpCapability Shader
  OpCapability SignedZeroInfNanPreserve
  OpExtension "SPV_KHR_float_controls"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %first "first"
  OpEntryPoint GLCompute %second "second"
  OpExecutionMode %first LocalSize 1 1 1
  OpExecutionMode %second LocalSize 1 1 1
  OpExecutionMode %second SignedZeroInfNanPreserve 32
  %void = OpTypeVoid
  %fn = OpTypeFunction %void
  %first = OpFunction %void None %fn
  %l1 = OpLabel
  OpReturn
  OpFunctionEnd
  %second = OpFunction %void None %fn
  %l2 = OpLabel
  OpReturn
  OpFunctionEnd
)";

// The same module goes through the step twice, first with the request's option left at its
// default, where nothing may change, then with the option on. The order matters, since the second
// run alters the modes that the first must leave alone.
TEST_F(SpvCleanUpStepsTest, SignedZeroInfNanPreserveFollowsTheRequest) {
  enum { Mode = 4461 };
  SpvModule &M = assemble(TwoEntryPoints);
  EXPECT_FALSE(forceSignedZeroInfNanPreserve(M));
  EXPECT_EQ(M.getEntryPoints()[0]->findExecutionMode(Mode), nullptr);

  Driver.Request.preserveSignedZeroInfNan = 1;
  EXPECT_TRUE(forceSignedZeroInfNanPreserve(M));
  // The step adds the widths 16, 32 and 64 without dropping duplicates. The new mode therefore
  // reads 16, 32, 64, while the second entry point, which had 32, ends with 32 twice.
  EXPECT_EQ(literalsOf(M.getEntryPoints()[0]->findExecutionMode(Mode)),
            (std::vector<uint32_t>{16, 32, 64}));
  // An existing mode keeps its widths first.
  EXPECT_EQ(literalsOf(M.getEntryPoints()[1]->findExecutionMode(Mode)),
            (std::vector<uint32_t>{32, 16, 32, 64}));
}

// Each instruction uses the one before it: %c takes %b and %b takes %a. While %c exists %b has a
// user, and while %b exists so does %a, so a removal that skips instructions with users and goes
// through them once from the front would leave some behind.
const char *const NonSemanticChain = R"(
  OpCapability Shader
  OpExtension "SPV_KHR_non_semantic_info"
  %ns = OpExtInstImport "NonSemantic.Test"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  %void = OpTypeVoid
  %int = OpTypeInt 32 1
  %fn = OpTypeFunction %void
  %main = OpFunction %void None %fn
  %l = OpLabel
  %a = OpExtInst %int %ns 1
  %b = OpExtInst %int %ns 2 %a
  %c = OpExtInst %void %ns 3 %b
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvCleanUpStepsTest, NonSemanticChainGoesWhole) {
  SpvModule &M = assemble(NonSemanticChain);
  EXPECT_TRUE(removeNonSemanticInsts(M));
  EXPECT_EQ(opcodeCount(12), 0u);
  EXPECT_EQ(M.getExtInstImports().size(), 1u); // the import stays
  std::string Listing = disassemble();
  // The trailing space keeps OpExtInstImport, which stays in the module, from being counted.
  EXPECT_EQ(countOf(Listing, "OpExtInst "), 0u) << Listing;
  // With the chain gone a second run has nothing to remove and must report no change.
  EXPECT_FALSE(removeNonSemanticInsts(M));
  EXPECT_FALSE(Errors.hasErrors());
}

// A non-semantic result may be used by other non-semantic instructions but not by ordinary ones.
// Here the removal can't be completed, and the step has to report that through the context and not
// leave a dangling operand.
TEST_F(SpvCleanUpStepsTest, NonSemanticResultInOrdinaryUseFailsTheCompile) {
  SpvModule &M = assemble(NonSemanticChain);
  SpvInstruction *A = M.instructionsWithOpcode(12)[0];
  // Opcode 83 is OpCopyObject, an ordinary instruction that now uses %a. %b and %c have no such
  // user, so they can still be removed.
  SpvInstruction::insertAfter1(A, 83, A->getType(), SpvOperand(A));
  removeNonSemanticInsts(M);
  EXPECT_TRUE(Context.hasFailed());
  EXPECT_EQ(opcodeCount(12), 1u); // only the one still in use is left
}

// Both variables have the same type and storage class and differ in name and position alone, so a
// rename that picks by type or class would hit both.
const char *const TwoPushConstants = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %pc1 "pc1"
  OpName %pc2 "pc2"
  OpDecorate %Block Block
  OpMemberDecorate %Block 0 Offset 0
  %void = OpTypeVoid
  %int = OpTypeInt 32 1
  %fn = OpTypeFunction %void
  %Block = OpTypeStruct %int
  %ptr = OpTypePointer PushConstant %Block
  %pc1 = OpVariable %ptr PushConstant
  %pc2 = OpVariable %ptr PushConstant
  %main = OpFunction %void None %fn
  %l = OpLabel
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvCleanUpStepsTest, OnlyTheFirstPushConstantIsRenamed) {
  SpvModule &M = assemble(TwoPushConstants);
  EXPECT_TRUE(renamePushConstant(M));
  SpvVariable *First = M.getGlobalVariables()[0];
  SpvVariable *Second = M.getGlobalVariables()[1];
  EXPECT_EQ(First->getName(), "::VEM::PushConstant");
  // The 19 in the link name is the length of the name that follows it: "::VEM::PushConstant" has 2
  // + 3 + 2 + 12 characters. A change to the name has to change this number too.
  EXPECT_EQ(First->getLinkName(), "_I19::VEM::PushConstant");
  EXPECT_EQ(Second->getName(), "pc2");
  EXPECT_EQ(Second->getLinkName(), "");
}

// Builds a module with one entry point of the given execution model that loads an InvocationId
// input. Extra is spliced in right after OpEntryPoint, where SPIR-V wants execution modes, and may
// hold several lines. Both stage capabilities are declared so that the same text serves either
// model.
std::string invocationIdShader(const char *Model, const char *Extra) {
  return std::string(R"(
  OpCapability Shader
  OpCapability Tessellation
  OpCapability Geometry
  OpMemoryModel Logical GLSL450
  OpEntryPoint )") +
         Model + R"( %main "main" %id
  )" + Extra +
         R"(
  OpName %id "id"
  OpDecorate %id BuiltIn InvocationId
  %void = OpTypeVoid
  %int = OpTypeInt 32 1
  %fn = OpTypeFunction %void
  %ptr = OpTypePointer Input %int
  %id = OpVariable %ptr Input
  %main = OpFunction %void None %fn
  %l = OpLabel
  %v = OpLoad %int %id
  OpReturn
  OpFunctionEnd
)";
}

// InvocationId is a valid built-in in geometry shaders as well, so the decoration alone doesn't
// decide the rename; the stage has to. The two modules differ in their execution model and modes,
// not in the variable.
TEST_F(SpvCleanUpStepsTest, InvocationIdIsRenamedInTessellationControlOnly) {
  SpvModule &Control =
      assemble(invocationIdShader("TessellationControl", "OpExecutionMode %main OutputVertices 3"));
  EXPECT_TRUE(renameTessControlInvocationId(Control));
  EXPECT_EQ(Control.getGlobalVariables()[0]->getName(), "VEM::InvocationId");
  // Unlike the push constant, this variable gets a new name but no link name.
  EXPECT_EQ(Control.getGlobalVariables()[0]->getLinkName(), "");

  SpvModule &Geometry = assemble(invocationIdShader(
      "Geometry", "OpExecutionMode %main Triangles\nOpExecutionMode %main Invocations 2\n"
                  "OpExecutionMode %main OutputTriangleStrip\n"
                  "OpExecutionMode %main OutputVertices 3"));
  EXPECT_FALSE(renameTessControlInvocationId(Geometry));
  EXPECT_EQ(Geometry.getGlobalVariables()[0]->getName(), "id");
}

// Two entry points show whether a store reaches each of them. %out has a constant initialiser, %in
// has none, and %target is a plain Private variable whose address a test below uses as an
// initialiser.
const char *const Initialisers = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint Fragment %first "first" %out %in
  OpEntryPoint Fragment %second "second" %out %in
  OpExecutionMode %first OriginUpperLeft
  OpExecutionMode %second OriginUpperLeft
  OpName %out "out"
  OpName %in "in"
  OpName %target "target"
  OpDecorate %out Location 0
  OpDecorate %in Location 0
  %void = OpTypeVoid
  %float = OpTypeFloat 32
  %fn = OpTypeFunction %void
  %optr = OpTypePointer Output %float
  %iptr = OpTypePointer Input %float
  %pptr = OpTypePointer Private %float
  %one = OpConstant %float 1
  %out = OpVariable %optr Output %one
  %in = OpVariable %iptr Input
  %target = OpVariable %pptr Private
  %first = OpFunction %void None %fn
  %l1 = OpLabel
  OpReturn
  OpFunctionEnd
  %second = OpFunction %void None %fn
  %l2 = OpLabel
  OpReturn
  OpFunctionEnd
)";

// The stores of Value into Pointer.
size_t storesOf(const SpvModule &M, const SpvObject *Pointer, const SpvObject *Value) {
  size_t Count = 0;
  // Opcode 62 is OpStore, with the pointer as operand 0 and the value as operand 1. Both are
  // compared by identity, so storing another object of equal value doesn't count.
  for (SpvInstruction *Store : M.instructionsWithOpcode(62))
    if (Store->getOperand(0).getObject() == Pointer && Store->getOperand(1).getObject() == Value)
      ++Count;
  return Count;
}

// The stores are added beside the initialiser and don't replace it: the variable still has it
// afterwards, in the model and in the disassembly.
TEST_F(SpvCleanUpStepsTest, OutputInitialisersAreStoredAndKept) {
  SpvModule &M = assemble(Initialisers);
  SpvVariable *Out = variable("out");
  SpvVariable *In = variable("in");
  SpvObject *One = Out->getInitialiser();
  EXPECT_TRUE(rewriteOutputInitialisers(M));
  EXPECT_EQ(storesOf(M, Out, One), 2u); // one per entry point
  EXPECT_EQ(Out->getInitialiser(), One);
  std::string Listing = disassemble();
  EXPECT_NE(Listing.find("%out = OpVariable %_ptr_Output_float Output %float_1"), std::string::npos)
      << Listing;

  // An input keeps an initialiser it should not have had.
  In->setInitialiser(One);
  // %out still has its initialiser at this point, so the check looks at stores into %in alone and
  // leaves the return value out.
  rewriteOutputInitialisers(M);
  EXPECT_EQ(storesOf(M, In, One), 0u);
}

// In contrast to outputs, an initialiser that is an address is taken off the variable once its
// store exists. The variables are added to the model by hand, on top of the assembled text.
TEST_F(SpvCleanUpStepsTest, AddressInitialisersBecomeStores) {
  SpvModule &M = assemble(Initialisers);
  SpvVariable *Target = variable("target");
  // A Private and a Function variable holding Target's address.
  SpvType *Holder = SpvType::getPointerTo(spvDynCast<SpvType>(Target->getType()), 6);
  // Storage class 6 is Private and 7, used below, is Function. This variable belongs to no
  // function, while Local is given to the second entry point.
  auto *Global = new SpvVariable(Holder, 6, nullptr, Target);
  M.addEntity(Global, 0);
  SpvFunction *Second = M.getEntryPoints()[1];
  SpvType *LocalHolder = SpvType::getPointerTo(spvDynCast<SpvType>(Target->getType()), 7);
  auto *Local = new SpvVariable(LocalHolder, 7, Second, Target);
  M.addEntity(Local, 0);
  SpvVariable *Out = variable("out");

  EXPECT_TRUE(rewriteVariableAdconInitialisers(M));
  EXPECT_EQ(Global->getInitialiser(), nullptr);
  EXPECT_EQ(Local->getInitialiser(), nullptr);
  // A global has to be set whichever entry point runs, so it gets one store in each of the two.
  // The local gets a single store, in the function that owns it.
  EXPECT_EQ(storesOf(M, Global, Target), 2u);
  EXPECT_EQ(storesOf(M, Local, Target), 1u);
  // The store into Local comes first in the block, ahead of anything that could read it.
  EXPECT_EQ(Second->getBlocks()[0]->getFirstInstruction()->getOperand(0).getObject(), Local);
  // A constant initialiser is not an address.
  EXPECT_NE(Out->getInitialiser(), nullptr);
  // The first run cleared both address initialisers, so nothing is left to rewrite, even though
  // %out still has its constant one.
  EXPECT_FALSE(rewriteVariableAdconInitialisers(M));
}

// The copy has two sets of memory operands, Volatile and then Aligned 4. Separate sets for target
// and source need SPIR-V 1.4, hence the environment passed when this is assembled and
// disassembled.
const char *const CopyMemory = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %a "a"
  OpName %b "b"
  %void = OpTypeVoid
  %float = OpTypeFloat 32
  %v4 = OpTypeVector %float 4
  %fn = OpTypeFunction %void
  %fptr = OpTypePointer Function %v4
  %main = OpFunction %void None %fn
  %l = OpLabel
  %a = OpVariable %fptr Function
  %b = OpVariable %fptr Function
  OpCopyMemory %a %b Volatile Aligned 4
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvCleanUpStepsTest, CopyMemoryBecomesLoadAndStore) {
  SpvModule &M = assemble(CopyMemory, "spv1.4");
  EXPECT_TRUE(rewriteCopyMemoryAsLoadStore(M));
  EXPECT_EQ(opcodeCount(63), 0u);
  std::string Listing = disassemble(true, "spv1.4");
  // The first set is the target's, the second the source's.
  EXPECT_NE(Listing.find("= OpLoad %v4float %b Aligned 4"), std::string::npos) << Listing;
  EXPECT_NE(Listing.find("OpStore %a %"), std::string::npos) << Listing;
  // The leading space and the line end make this match Volatile as the last operand on its line,
  // so the store can't have picked up the source's Aligned 4 after it.
  EXPECT_NE(Listing.find(" Volatile\n"), std::string::npos) << Listing;
  EXPECT_FALSE(rewriteCopyMemoryAsLoadStore(M));
}

// When the two pointers have different pointee types, a value loaded from the source has the wrong
// type for the store. The source pointer is cast to the target's type first, so the load already
// gives what the target holds.
TEST_F(SpvCleanUpStepsTest, CopyBetweenEquivalentTypesCastsTheSource) {
  std::string Text = CopyMemory;
  // Without memory operands the copy no longer needs SPIR-V 1.4, and the module assembles for the
  // default environment.
  Text.replace(Text.find("OpCopyMemory %a %b Volatile Aligned 4"),
               std::string("OpCopyMemory %a %b Volatile Aligned 4").size(), "OpCopyMemory %a %b");
  SpvModule &M = assemble(Text);
  // A second struct type equal to the first, which the uniquing would
  // otherwise not allow, as a reader of two equal OpTypeStruct makes.
  SpvVariable *B = M.getFunctions()[0]->getLocalVariables()[1];
  SpvType *V4 = spvDynCast<SpvType>(getSpvPointeeOf(B));
  auto *Twin = new SpvTypeStruct(std::vector<SpvObject *>{V4});
  auto *Original = new SpvTypeStruct(std::vector<SpvObject *>{V4});
  M.addEntity(Twin, 0);
  M.addEntity(Original, 0);
  SpvVariable *A = M.getFunctions()[0]->getLocalVariables()[0];
  A->setType(SpvType::getPointerTo(Original, 7));
  B->setType(SpvType::getPointerTo(Twin, 7));
  // Guards the set-up: if both structs had ended up as one pointer type, no cast would be needed
  // and the checks below would test nothing.
  ASSERT_NE(A->getType(), B->getType());

  EXPECT_TRUE(rewriteCopyMemoryAsLoadStore(M));
  // Opcode 124 is OpBitcast and 61, below, is OpLoad. The chain to expect is B, cast to A's
  // pointer type, then a load through the cast that gives Original.
  ASSERT_EQ(opcodeCount(124), 1u);
  SpvInstruction *Cast = M.instructionsWithOpcode(124)[0];
  EXPECT_EQ(Cast->getOperand(0).getObject(), B);
  EXPECT_EQ(Cast->getType(), A->getType());
  SpvInstruction *Load = M.instructionsWithOpcode(61)[0];
  EXPECT_EQ(Load->getOperand(0).getObject(), Cast);
  EXPECT_EQ(Load->getType(), Original);
  EXPECT_EQ(Cast->getNext(), Load);
}

// Frexp works on a vector and Modf on a scalar, so both result shapes are covered. %r carries a
// decoration and has a user, %sum, which lets the test follow where each of them goes after the
// rewrite.
const char *const VectorFrexp = R"(
  OpCapability Shader
  %glsl = OpExtInstImport "GLSL.std.450"
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %e "e"
  OpName %w "w"
  OpName %x "x"
  OpName %half "half"
  OpDecorate %r RelaxedPrecision
  %void = OpTypeVoid
  %float = OpTypeFloat 32
  %int = OpTypeInt 32 1
  %v2 = OpTypeVector %float 2
  %v2i = OpTypeVector %int 2
  %fn = OpTypeFunction %void
  %eptr = OpTypePointer Function %v2i
  %fptr = OpTypePointer Function %float
  %half = OpConstant %float 0.5
  %x = OpConstantComposite %v2 %half %half
  %main = OpFunction %void None %fn
  %l = OpLabel
  %e = OpVariable %eptr Function
  %w = OpVariable %fptr Function
  %r = OpExtInst %v2 %glsl Frexp %x %e
  %s = OpExtInst %float %glsl Modf %half %w
  %sum = OpVectorTimesScalar %v2 %r %s
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvCleanUpStepsTest, FrexpAndModfReturnStructs) {
  SpvModule &M = assemble(VectorFrexp);
  EXPECT_TRUE(rewriteStructIntrinsics(M));
  std::string Listing = disassemble();
  EXPECT_EQ(countOf(Listing, "FrexpStruct %x"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "ModfStruct %half"), 1u) << Listing;
  // The space matters: FrexpStruct also starts with Frexp, and would be counted without it.
  EXPECT_EQ(countOf(Listing, "Frexp "), 0u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpStore %e "), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpStore %w "), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "\".res2\""), 2u) << Listing;
  // The value takes the replaced one's place; its decorations moved along.
  SpvInstruction *Frexp = nullptr;
  // For OpExtInst operand 0 is the imported set and operand 1 the instruction number in it; 52 is
  // FrexpStruct in GLSL.std.450.
  for (SpvInstruction *Inst : M.instructionsWithOpcode(12))
    if (Inst->getOperand(1).getLiteral() == 52)
      Frexp = Inst;
  ASSERT_NE(Frexp, nullptr);
  // Decoration 0 is RelaxedPrecision, which the text puts on %r. It has to end up on the new
  // struct-returning call.
  EXPECT_EQ(Frexp->getDecorations().count(0), 1u);
  // Opcode 142 is OpVectorTimesScalar, the user of the old Frexp result. Its vector operand must
  // now be an OpCompositeExtract, opcode 81, that takes the value out of the returned struct.
  SpvInstruction *Times = M.instructionsWithOpcode(142)[0];
  auto *Whole = spvDynCast<SpvInstruction>(Times->getOperand(0).getObject());
  ASSERT_NE(Whole, nullptr);
  EXPECT_EQ(Whole->getOpcode(), 81u);
  EXPECT_EQ(Whole->getOperand(0).getObject(), Frexp);
  EXPECT_FALSE(rewriteStructIntrinsics(M));
}

// Each function differs from %reads in the one point that decides its case. %S takes two
// locations, a vec4 and a float, and %Big takes five. %b, %d and %g are stored to just before
// their calls like %a, so those refusals come from the callee or the size and not from the call
// site. %chained only reads its parameter, so there it is the argument, a chain into %c, that
// rules it out.
const char *const ByValCandidates = R"(
  OpCapability Shader
  OpMemoryModel Logical GLSL450
  OpEntryPoint GLCompute %main "main"
  OpExecutionMode %main LocalSize 1 1 1
  OpName %reads "reads"
  OpName %writes "writes"
  OpName %passes "passes"
  OpName %chained "chained"
  OpName %big "big"
  OpName %uncalled "uncalled"
  %void = OpTypeVoid
  %float = OpTypeFloat 32
  %v4 = OpTypeVector %float 4
  %uint = OpTypeInt 32 0
  %u0 = OpConstant %uint 0
  %S = OpTypeStruct %v4 %float
  %Big = OpTypeStruct %v4 %v4 %v4 %v4 %v4
  %Outer = OpTypeStruct %S
  %sptr = OpTypePointer Function %S
  %bptr = OpTypePointer Function %Big
  %optr = OpTypePointer Function %Outer
  %fptr = OpTypePointer Function %v4
  %fn = OpTypeFunction %void
  %fs = OpTypeFunction %v4 %sptr
  %fb = OpTypeFunction %v4 %bptr
  %reads = OpFunction %v4 None %fs
  %p1 = OpFunctionParameter %sptr
  %l1 = OpLabel
  %c1 = OpAccessChain %fptr %p1 %u0
  %v1 = OpLoad %v4 %c1
  OpReturnValue %v1
  OpFunctionEnd
  %writes = OpFunction %v4 None %fs
  %p2 = OpFunctionParameter %sptr
  %l2 = OpLabel
  %v2 = OpLoad %S %p2
  OpStore %p2 %v2
  %e2 = OpCompositeExtract %v4 %v2 0
  OpReturnValue %e2
  OpFunctionEnd
  %passes = OpFunction %v4 None %fs
  %p3 = OpFunctionParameter %sptr
  %l3 = OpLabel
  %v3 = OpFunctionCall %v4 %sink %p3
  OpReturnValue %v3
  OpFunctionEnd
  %chained = OpFunction %v4 None %fs
  %p4 = OpFunctionParameter %sptr
  %l4 = OpLabel
  %v4v = OpLoad %S %p4
  %e4 = OpCompositeExtract %v4 %v4v 0
  OpReturnValue %e4
  OpFunctionEnd
  %sink = OpFunction %v4 None %fs
  %p7 = OpFunctionParameter %sptr
  %l7 = OpLabel
  %v7 = OpLoad %S %p7
  %e7 = OpCompositeExtract %v4 %v7 0
  OpReturnValue %e7
  OpFunctionEnd
  %big = OpFunction %v4 None %fb
  %p5 = OpFunctionParameter %bptr
  %l5 = OpLabel
  %v5 = OpLoad %Big %p5
  %e5 = OpCompositeExtract %v4 %v5 0
  OpReturnValue %e5
  OpFunctionEnd
  %uncalled = OpFunction %v4 None %fs
  %p6 = OpFunctionParameter %sptr
  %l6 = OpLabel
  %v6 = OpLoad %S %p6
  %e6 = OpCompositeExtract %v4 %v6 0
  OpReturnValue %e6
  OpFunctionEnd
  %main = OpFunction %void None %fn
  %l = OpLabel
  %a = OpVariable %sptr Function
  %b = OpVariable %sptr Function
  %c = OpVariable %optr Function
  %d = OpVariable %sptr Function
  %g = OpVariable %bptr Function
  %s0 = OpUndef %S
  %g0 = OpUndef %Big
  OpStore %a %s0
  %ra = OpFunctionCall %v4 %reads %a
  OpStore %b %s0
  %rb = OpFunctionCall %v4 %writes %b
  %inner = OpAccessChain %sptr %c %u0
  %rc = OpFunctionCall %v4 %chained %inner
  OpStore %d %s0
  %rd = OpFunctionCall %v4 %passes %d
  OpStore %g %g0
  %rg = OpFunctionCall %v4 %big %g
  OpReturn
  OpFunctionEnd
)";

TEST_F(SpvCleanUpStepsTest, ByValParametersAreTheReadOnlySmallCopies) {
  // Logical addressing would not let an access chain be an argument.
  SpvModule &M = assemble(ByValCandidates, "vulkan1.1", false);
  EXPECT_TRUE(markByValParameters(M));
  const struct {
    const char *Function;
    bool Marked;
  } Cases[] = {
      {"reads", true},    // read through a chain, argument stored just before
      {"writes", false},  // stored to
      {"passes", false},  // passed on to another call
      {"chained", false}, // the argument is an access chain
      {"big", false},     // five locations
      {"uncalled", true}, // no call to disagree
  };
  for (const auto &Case : Cases) {
    SpvFunction *F = function(Case.Function);
    ASSERT_NE(F, nullptr) << Case.Function;
    // Decoration 38 is FuncParamAttr, and its literal 2, checked below, is ByVal.
    const SpvOperandList *Attr = F->getParameters()[0]->getDecorations().findOperands(38);
    EXPECT_EQ(Attr != nullptr, Case.Marked) << Case.Function;
    if (Attr) {
      EXPECT_EQ(literalsOf(Attr), std::vector<uint32_t>{2}) << Case.Function;
    }
  }
}

} // namespace
