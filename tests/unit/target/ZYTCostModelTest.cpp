/*
 * Pins the numbers and yes/no answers that the ZYT target gives LLVM's optimizer through
 * TargetTransformInfo. A test builds a target machine, sets its compile options, asks it for the
 * TTI of a function parsed from text, then compares costs with tables. Many checks run once
 * without and once with size-aware costs, since the two modes disagree on wide and vector types.
 * Later tests cover addressing modes, inlining compatibility and unrolling limits, and the last
 * one runs the whole O3 pipeline merely to show that it finishes.
 */
#include "Support/Passes.h"

#include "target/ZYTDataLayouts.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// A 64-bit OpenCL machine with or without size-aware costs.
std::unique_ptr<ZYTTargetMachine> costMachine(bool SizeAware, bool UnsafeFPMath = false) {
  TargetOptions Options;
  Options.UnsafeFPMath = UnsafeFPMath;
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine("zyt64", "CL", Options);
  // The cost mode is a compile option of the finished machine and not part of TargetOptions, so it
  // is set here, before a caller asks the machine for its TTI.
  if (TM)
    TM->getCompileOptions().sizeAwareCosts = SizeAware;
  return TM;
}

using TTI = TargetTransformInfo;

// Named instructions are looked up by name in UserCostRows, while unnamed stores and calls are
// matched by position in StoresCallsAndAsyncCopies. Adding, removing or moving an unnamed one
// therefore means editing that test's rows too. Names are keys and not descriptions: %phi.free is
// a bitcast.
const char *const CostFixture = R"(
target triple = "zyt64"
declare <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)*, i32, i32)
declare void @llvm.zyt.burststore.v4f32(float addrspace(1)*, i32, i32, <4 x float>)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i32 @llvm.zyt.ugetlocalid(i32)
declare void @llvm.zyt.asynccopy(<4 x float> addrspace(3)*, <4 x float> addrspace(1)*, i32)
declare void @llvm.zyt.asynccopy.g(<3 x float> addrspace(1)*, <3 x float> addrspace(3)*, i32)
declare i32 @llvm.zyt.mulh.i32(i32, i32)
declare i64 @"::VEM:GetGlobalOffset"(i32)
declare <2 x i32> @helper(i32)

define void @f(<4 x float> addrspace(1)* %g, float* %p, float addrspace(3)* %lp, i64 %a, <4 x i64> %v,
               <4 x float> %x, float %y, i32 %i, float addrspace(1)* %gp, <4 x float> addrspace(3)* %l4,
               <3 x float> addrspace(3)* %l3, <3 x float> addrspace(1)* %g3, i32 %n, void (i32)* %fp) {
  %load.global.v4 = load <4 x float>, <4 x float> addrspace(1)* %g
  %load.private = load float, float* %p
  %load.local = load float, float addrspace(3)* %lp
  store float %load.private, float* %p
  store float %load.private, float addrspace(3)* %lp
  %add.i64 = add i64 %a, %a
  %add.v4i64 = add <4 x i64> %v, %v
  %fneg = fneg float %y
  %splat0 = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> zeroinitializer
  %swizzle = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> <i32 1, i32 0, i32 2, i32 3>
  %phi.free = bitcast float %y to i32
  %trunc.64.32 = trunc i64 %a to i32
  %trunc.v = trunc <4 x i64> %v to <4 x i32>
  %sext.64 = sext i32 %i to i64
  %zext.64 = zext i32 %i to i64
  %fcmp.uno = fcmp ult float %y, 0.0
  %fcmp.uno.nnan = fcmp nnan ult float %y, 0.0
  %fcmp.ord = fcmp olt float %y, 0.0
  %icmp.64 = icmp eq i64 %a, 0
  %gep.const = getelementptr float, float addrspace(1)* %gp, i64 4
  %gep.var = getelementptr <4 x float>, <4 x float> addrspace(1)* %g, i64 %a, i32 %i
  %burstload = call <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)* %gp, i32 4, i32 0)
  call void @llvm.zyt.burststore.v4f32(float addrspace(1)* %gp, i32 4, i32 0, <4 x float> %x)
  %group = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %local = call i32 @llvm.zyt.ugetlocalid(i32 0)
  call void @llvm.zyt.asynccopy(<4 x float> addrspace(3)* %l4, <4 x float> addrspace(1)* %g, i32 3)
  call void @llvm.zyt.asynccopy(<4 x float> addrspace(3)* %l4, <4 x float> addrspace(1)* %g, i32 %n)
  call void @llvm.zyt.asynccopy.g(<3 x float> addrspace(1)* %g3, <3 x float> addrspace(3)* %l3, i32 2)
  %mulh = call i32 @llvm.zyt.mulh.i32(i32 %i, i32 %i)
  %offset = call i64 @"::VEM:GetGlobalOffset"(i32 0)
  %call.vec = call <2 x i32> @helper(i32 %i)
  call void %fp(i32 %i)
  %sel = select i1 %fcmp.ord, i64 %a, i64 0
  ret void
}
)";

// Name of the instruction -> expected user cost without and with size-aware costs.
struct UserCostRow {
  const char *Name;
  int Plain;
  int Sized;
};

// In sized mode many costs follow the lanes and their width: add.i64 costs 2, so add.v4i64 costs 4
// * 2 = 8, though plain mode charges 1 for either. An unordered compare such as ult costs 4
// because NaN needs handling; with nnan it drops to 1, like the ordered olt. Sized mode is not
// simply dearer: splat0 and trunc.v fall from 1 to 0.
const UserCostRow UserCostRows[] = {
    {"load.global.v4", 4, 16}, {"load.private", 0, 0}, {"load.local", 0, 4},
    {"add.i64", 1, 2},         {"add.v4i64", 1, 8},    {"fneg", 1, 1},
    {"splat0", 1, 0},          {"swizzle", 1, 4},      {"phi.free", 0, 0},
    {"trunc.64.32", 0, 0},     {"trunc.v", 1, 0},      {"sext.64", 2, 2},
    {"zext.64", 1, 2},         {"fcmp.uno", 4, 4},     {"fcmp.uno.nnan", 1, 1},
    {"fcmp.ord", 1, 1},        {"icmp.64", 2, 2},      {"gep.const", 1, 1},
    {"gep.var", 1, 2},         {"burstload", 4, 16},   {"group", 0, 0},
    {"local", 0, 0},           {"mulh", 1, 1},         {"offset", 0, 0},
    {"call.vec", 1, 2},        {"sel", 1, 2},
};

// Parses CostFixture afresh for each test and offers two ways to reach its instructions, by name
// or by position among the unnamed ones, plus one helper that asks for a cost.
class ZYTCostModel : public ::testing::Test {
protected:
  // A fatal failure here makes googletest skip the test body, so the bodies can use F without
  // checking that the parse worked.
  void SetUp() override {
    M = parseIR(Ctx, CostFixture, DataLayout64);
    ASSERT_TRUE(M);
    F = M->getFunction("f");
  }
  // A missing name is recorded as a non-fatal failure and gives null, so the caller has to stop
  // before using the result.
  Instruction *named(StringRef Name) {
    for (Instruction &I : instructions(*F))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << "no instruction " << Name.str();
    return nullptr;
  }
  // Passes the instruction's real operands, since a cost may depend on them, as with the constant
  // count of an async copy. The value is unwrapped without a check, so the cost must be a valid
  // one.
  int64_t userCost(TTI &T, const Instruction *I) {
    SmallVector<const Value *, 4> Ops(I->operand_values());
    return *T.getUserCost(I, Ops, TTI::TCK_SizeAndLatency).getValue();
  }
  // The unnamed void calls and stores, in order of appearance.
  std::vector<Instruction *> unnamed() {
    std::vector<Instruction *> Out;
    // The final return has no name either. It is left out so that positions line up with the
    // expected rows.
    for (Instruction &I : instructions(*F))
      if (!I.hasName() && !isa<ReturnInst>(I))
        Out.push_back(&I);
    return Out;
  }

  // Members are destroyed in reverse order, so declaring the context first keeps it alive until
  // the module that depends on it is gone.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
};

TEST_F(ZYTCostModel, UserCostPerInstructionInBothModes) {
  for (bool SizeAware : {false, true}) {
    auto TM = costMachine(SizeAware);
    TTI T = TM->getTargetTransformInfo(*F);
    for (const UserCostRow &Row : UserCostRows) {
      SCOPED_TRACE(std::string(Row.Name) + (SizeAware ? " sized" : " plain"));
      Instruction *I = named(Row.Name);
      // Stops at once on a null result, because userCost would dereference it.
      ASSERT_TRUE(I);
      EXPECT_EQ(userCost(T, I), SizeAware ? Row.Sized : Row.Plain);
    }
  }
}

TEST_F(ZYTCostModel, StoresCallsAndAsyncCopies) {
  // store private, store local, burststore, asynccopy x3, indirect call.
  struct Expect {
    // The constant count of 3 makes the first async copy cost 48, three times the 16 charged when
    // the count is the unknown %n. The third copy costs 6, matching two elements of three lanes.
    // These do not change with the mode, whereas the private store rises from 1 to 4 and the burst
    // store falls from 4 to 1.
    int Plain, Sized;
  } Rows[] = {{1, 4}, {1, 1}, {4, 1}, {48, 48}, {16, 16}, {6, 6}, {1, 1}};
  for (bool SizeAware : {false, true}) {
    auto TM = costMachine(SizeAware);
    TTI T = TM->getTargetTransformInfo(*F);
    std::vector<Instruction *> Unnamed = unnamed();
    // The rows are indexed by position below, so a size mismatch must end the test before it reads
    // past them or pairs costs with the wrong instruction.
    ASSERT_EQ(Unnamed.size(), std::size(Rows));
    for (size_t K = 0; K < Unnamed.size(); ++K) {
      SCOPED_TRACE(K);
      EXPECT_EQ(userCost(T, Unnamed[K]), SizeAware ? Rows[K].Sized : Rows[K].Plain);
    }
  }
}

// Asks the individual cost hooks directly with opcodes and types, using the throughput cost kind
// and no instruction. Answers can differ from getUserCost: an i64 add is 2 here even in plain
// mode, where the add.i64 row says 1, so the two sets of numbers are not interchangeable.
TEST_F(ZYTCostModel, ArithmeticCastCompareAndShuffleHooks) {
  Type *I16 = Type::getInt16Ty(Ctx), *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx);
  Type *Float = Type::getFloatTy(Ctx), *Double = Type::getDoubleTy(Ctx);
  auto *V4I64 = FixedVectorType::get(I64, 4);
  auto *V4F = FixedVectorType::get(Float, 4);
  auto Kind = TTI::TCK_RecipThroughput;

  auto Plain = costMachine(false);
  auto Sized = costMachine(true);
  auto Unsafe = costMachine(false, /*UnsafeFPMath=*/true);
  TTI P = Plain->getTargetTransformInfo(*F), S = Sized->getTargetTransformInfo(*F),
      U = Unsafe->getTargetTransformInfo(*F);

  // Dividing by a uniform constant costs 1, against 4 for an unknown i32 divisor. A 16-bit
  // division is cheap even without a constant.
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::UDiv, I32, Kind, TTI::OK_AnyValue,
                                     TTI::OK_UniformConstantValue),
            1);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::UDiv, I32, Kind), 4);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::UDiv, I16, Kind), 1);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::FDiv, Float, Kind), 4);
  // Unsafe math lowers the float division from 4 to 1; this is what the third machine is for.
  EXPECT_EQ(U.getArithmeticInstrCost(Instruction::FDiv, Float, Kind), 1);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::FDiv, Double, Kind), 1);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::Add, I64, Kind), 2);
  EXPECT_EQ(S.getArithmeticInstrCost(Instruction::Add, I64, Kind), 2);
  EXPECT_EQ(P.getArithmeticInstrCost(Instruction::Add, V4I64, Kind), 1);
  EXPECT_EQ(S.getArithmeticInstrCost(Instruction::Add, V4I64, Kind), 8);
  // Four lanes, 4 for a division and 2 for the 64-bit width give 4 * 4 * 2 = 32. The add above has
  // the same shape without the division factor: 4 * 2 = 8.
  EXPECT_EQ(S.getArithmeticInstrCost(Instruction::SDiv, V4I64, Kind), 32);

  EXPECT_EQ(P.getCastInstrCost(Instruction::Trunc, I32, I64, TTI::CastContextHint::None, Kind), 0);
  EXPECT_EQ(P.getCastInstrCost(Instruction::BitCast, V4F, V4I64, TTI::CastContextHint::None, Kind),
            0);
  EXPECT_EQ(P.getCastInstrCost(Instruction::SExt, I64, I32, TTI::CastContextHint::None, Kind), 2);
  // A sign extension to i64 costs 2, as on the line above, and four lanes make it 8.
  EXPECT_EQ(S.getCastInstrCost(Instruction::SExt, V4I64, FixedVectorType::get(I32, 4),
                               TTI::CastContextHint::None, Kind),
            8);
  EXPECT_EQ(S.getCastInstrCost(Instruction::FPExt, Double, Float, TTI::CastContextHint::None, Kind),
            2);
  // For this pointer into address space 1, conversion to i64 is free, while conversion to the
  // narrower i32 costs 1.
  Type *Ptr64 = PointerType::get(Float, 1);
  EXPECT_EQ(P.getCastInstrCost(Instruction::PtrToInt, I64, Ptr64, TTI::CastContextHint::None, Kind),
            0);
  EXPECT_EQ(S.getCastInstrCost(Instruction::PtrToInt, I32, Ptr64, TTI::CastContextHint::None, Kind),
            1);

  EXPECT_EQ(
      P.getCmpSelInstrCost(Instruction::Select, I64, nullptr, CmpInst::BAD_ICMP_PREDICATE, Kind),
      2);
  EXPECT_EQ(
      S.getCmpSelInstrCost(Instruction::Select, V4F, nullptr, CmpInst::BAD_ICMP_PREDICATE, Kind),
      4);
  // UNE is an unordered predicate, so it costs 4 like the fcmp.uno row.
  EXPECT_EQ(P.getCmpSelInstrCost(Instruction::FCmp, Float, nullptr, CmpInst::FCMP_UNE, Kind), 4);
  EXPECT_EQ(P.getCmpSelInstrCost(Instruction::ICmp, I64, nullptr, CmpInst::ICMP_EQ, Kind), 2);

  EXPECT_EQ(P.getShuffleCost(TTI::SK_Reverse, V4F), 0);
  EXPECT_EQ(P.getShuffleCost(TTI::SK_Broadcast, V4F), 1);
  // No callee is given, so the answer of 10 cannot depend on which function is called.
  EXPECT_EQ(P.getCallInstrCost(nullptr, I32, {}, Kind), 10);
}

// Offsets are tested at both edges: 4294967294 is legal and one more is not, while -4294967295 is
// legal and one less is not. Scale 1 may be joined by a base register or by an offset, but not by
// both. Scale 2 is accepted only when it stands alone, and scale 4 is refused even then.
TEST_F(ZYTCostModel, AddressingModesAndOtherAnswers) {
  auto TM = makeMachine();
  TTI T = TM->getTargetTransformInfo(*F);
  Type *I32 = Type::getInt32Ty(Ctx);
  struct Row {
    int64_t Offset;
    bool BaseReg;
    int64_t Scale;
    bool Legal;
  } Rows[] = {
      {4294967295LL, false, 0, false},
      {4294967294LL, false, 0, true},
      {-4294967295LL, false, 0, true},
      {-4294967296LL, false, 0, false},
      {0, true, 1, true},
      {8, true, 1, false},
      {8, false, 1, true},
      {0, false, 2, true},
      {0, true, 2, false},
      {4, false, 2, false},
      {0, false, 4, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::to_string(R.Offset) + " " + std::to_string(R.Scale));
    EXPECT_EQ(T.isLegalAddressingMode(I32, nullptr, R.Offset, R.BaseReg, R.Scale, 1), R.Legal);
  }
  EXPECT_TRUE(T.hasBranchDivergence());
  EXPECT_FALSE(T.useGPUDivergenceAnalysis());
  EXPECT_FALSE(T.shouldBuildLookupTables());
  // The answer is no even for a function with a body, and the next check shows that even i32 is
  // not reported as a legal type.
  EXPECT_FALSE(T.isLoweredToCall(F));
  EXPECT_FALSE(T.isTypeLegal(I32));
  EXPECT_EQ(T.getRegisterBitWidth(TTI::RGK_Scalar).getFixedSize(), 32u);
  EXPECT_EQ(T.getMinVectorRegisterBitWidth(), 128u);
  EXPECT_EQ(T.getNumberOfRegisters(0), 8u);
}

// Inlining needs equal CPU and equal feature strings. "cpu" and "feat" name the same CPU, yet the
// extra "+x" keeps them apart, and an absent CPU does not match a present one.
TEST_F(ZYTCostModel, InlineCompatibilityComparesTargetAttributes) {
  auto M2 = parseIR(Ctx, R"(
define void @plain() { ret void }
define void @plain2() { ret void }
define void @cpu() "target-cpu"="a" { ret void }
define void @cpu2() "target-cpu"="a" { ret void }
define void @feat() "target-cpu"="a" "target-features"="+x" { ret void }
)",
                    DataLayout64);
  auto TM = makeMachine();
  Function *Plain = M2->getFunction("plain");
  // The TTI is built for one function but asked about other pairs, so the answer has to come from
  // the two arguments.
  TTI T = TM->getTargetTransformInfo(*Plain);
  EXPECT_TRUE(T.areInlineCompatible(Plain, M2->getFunction("plain2")));
  EXPECT_FALSE(T.areInlineCompatible(Plain, M2->getFunction("cpu")));
  EXPECT_TRUE(T.areInlineCompatible(M2->getFunction("cpu"), M2->getFunction("cpu2")));
  EXPECT_FALSE(T.areInlineCompatible(M2->getFunction("cpu"), M2->getFunction("feat")));
}

// Loops with 1 to 4 branches in their blocks.
const char *const LoopFixture = R"(
target triple = "zyt64"
define void @one(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @three(i32 %n, i1 %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  br i1 %p, label %a, label %latch
a:
  br label %latch
latch:
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @four(i32 %n, i1 %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  br i1 %p, label %a, label %b
a:
  br label %latch
b:
  br label %latch
latch:
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

// Branches are counted inside the loop and include unconditional ones: "three" has those ending
// loop, a and latch, while the one in entry lies outside. In sized mode the partial threshold
// falls from 350 at one branch to 150 at three and 80 at four. In plain mode three branches still
// give 350.
TEST(ZYTUnrolling, PartialThresholdFollowsBranchCount) {
  LLVMContext Ctx;
  auto M = parseIR(Ctx, LoopFixture, DataLayout64);
  ASSERT_TRUE(M);
  struct Row {
    const char *Fn;
    bool SizeAware;
    unsigned Partial;
  } Rows[] = {{"one", false, 350},
              {"one", true, 350},
              {"three", false, 350},
              {"three", true, 150},
              {"four", true, 80}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::string(R.Fn) + (R.SizeAware ? " sized" : ""));
    Function &F = *M->getFunction(R.Fn);
    auto TM = costMachine(R.SizeAware);
    // An unusual number, so that finding it in UP.Threshold proves it came from this option and
    // not from a built-in default.
    TM->getCompileOptions().unrollThreshold = 123;
    TTI T = TM->getTargetTransformInfo(F);
    // The order matters: LoopInfo is computed from the dominator tree, and ScalarEvolution keeps
    // references to the analyses declared before it, which must therefore outlive it.
    DominatorTree DT(F);
    LoopInfo LI(DT);
    TargetLibraryInfoImpl TLII(Triple("zyt64"));
    TargetLibraryInfo TLI(TLII);
    AssumptionCache AC(F);
    ScalarEvolution SE(F, TLI, AC, DT, LI);
    // The loop is taken from LI.begin() below, so there must be exactly one top-level loop.
    ASSERT_EQ(LI.end() - LI.begin(), 1);
    TTI::UnrollingPreferences UP;
    // Starting values that differ from the expected thresholds show that both get overwritten,
    // while the 7 in Count must survive because the target is not meant to choose a count.
    UP.Threshold = 1;
    UP.PartialThreshold = 1;
    UP.Count = 7;
    T.getUnrollingPreferences(*LI.begin(), SE, UP, nullptr);
    EXPECT_EQ(UP.Threshold, 123u);
    EXPECT_EQ(UP.PartialThreshold, R.Partial);
    EXPECT_EQ(UP.Count, 7u);
  }
}

// LLVM's generic cost rules for stock intrinsics reach the target lowering;
// inlining and unrolling over such calls must not crash.
TEST(ZYTStockPipelines, InliningAndUnrollingOverIntrinsicCallsDoNotCrash) {
  LLVMContext Ctx;
  // The internal callee invites inlining, and the caller's loop runs exactly eight times, which
  // invites unrolling. The odd i48 width and the vector fma push the cost queries beyond simple
  // scalar types.
  auto M = parseIR(Ctx, R"(
target triple = "zyt64"
declare float @llvm.fabs.f32(float)
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
declare <4 x float> @llvm.fma.v4f32(<4 x float>, <4 x float>, <4 x float>)
declare i48 @llvm.ctpop.i48(i48)
define internal float @callee(float %x, i8* %d, i8* %s, <4 x float> %v, i48 %w) {
  %a = call float @llvm.fabs.f32(float %x)
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %d, i8* %s, i64 64, i1 false)
  %f = call <4 x float> @llvm.fma.v4f32(<4 x float> %v, <4 x float> %v, <4 x float> %v)
  %p = call i48 @llvm.ctpop.i48(i48 %w)
  ret float %a
}
define float @caller(float* %out, i8* %d, i8* %s, <4 x float> %v, i48 %w) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %n, %loop ]
  %acc = phi float [ 0.0, %entry ], [ %sum, %loop ]
  %r = call float @callee(float %acc, i8* %d, i8* %s, <4 x float> %v, i48 %w)
  %sum = fadd float %acc, %r
  %n = add i32 %i, 1
  %c = icmp slt i32 %n, 8
  br i1 %c, label %loop, label %exit
exit:
  store float %sum, float* %out
  ret float %sum
}
)",
                   DataLayout64);
  ASSERT_TRUE(M);
  for (bool SizeAware : {false, true}) {
    auto TM = costMachine(SizeAware);
    // The pipeline rewrites the module it is given, so each mode works on its own clone and the
    // second run starts from the same input as the first.
    auto Clone = CloneModule(*M);
    runPassPipeline(*Clone, "default<O3>", *TM);
  }
}

} // namespace
