#include "Support/Passes.h"

#include "llvmcompat/MediumPrecisionKeeper.h"
#include "target/ZYTDataLayouts.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar/EarlyCSE.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// The options of a run that has the test's keeper, not the setup's.
PipelineSetupOptions withoutOwnKeeper(PassInstrumentationCallbacks &PIC) {
  PipelineSetupOptions Options = reportingTo(PIC);
  Options.KeepMediumPrecision = false;
  return Options;
}

// Runs a textual pipeline over the module, with or without the keeper.
unsigned runPipeline(Module &M, StringRef Pipeline, bool WithKeeper) {
  PassInstrumentationCallbacks PIC;
  MediumPrecisionKeeper Keeper;
  if (WithKeeper)
    Keeper.registerCallbacks(PIC);
  runPassPipeline(M, Pipeline, *makeMachine(), withoutOwnKeeper(PIC));
  return Keeper.marksAdded();
}

// The instructions of @f that carry the mark, by opcode name.
std::vector<std::string> markedOpcodes(Module &M) {
  std::vector<std::string> Out;
  for (Instruction &I : instructions(*M.getFunction("f")))
    if (I.getMetadata("mediumPrecision"))
      Out.push_back(I.getOpcodeName());
  return Out;
}

struct KeeperCase {
  const char *What;
  const char *Pipeline;
  const char *Body;
  std::vector<std::string> Stock; // marked opcodes after stock LLVM
  std::vector<std::string> Kept;  // and with the keeper
};

const KeeperCase Cases[] = {
    {"a combined replacement takes the mark",
     "instcombine",
     "  %a = fsub float -0.0, %x, !mediumPrecision !0\n  ret float %a\n",
     {},
     {"fneg"}},
    {"a merge of two marked instructions keeps it",
     "gvn",
     "  %a = fdiv float %x, %y, !mediumPrecision !0\n"
     "  %b = fdiv float %x, %y, !mediumPrecision !0\n"
     "  %c = fadd float %a, %b\n  ret float %c\n",
     {},
     {"fdiv"}},
    {"a merge with an unmarked instruction drops it",
     "gvn",
     "  %a = fdiv float %x, %y, !mediumPrecision !0\n"
     "  %b = fdiv float %x, %y\n"
     "  %c = fadd float %a, %b\n  ret float %c\n",
     {},
     {}},
    {"cloning keeps it on its own",
     "function(loop-unroll<O3>)",
     "entry:\n  br label %loop\nloop:\n"
     "  %i = phi i32 [ 0, %entry ], [ %n, %loop ]\n"
     "  %s = phi float [ %x, %entry ], [ %m, %loop ]\n"
     "  %m = fmul float %s, %y, !mediumPrecision !0\n"
     "  %n = add i32 %i, 1\n  %c = icmp ult i32 %n, 2\n"
     "  br i1 %c, label %loop, label %exit\nexit:\n  ret float %m\n",
     {"fmul", "fmul"},
     {"fmul", "fmul"}},
};

TEST(MediumPrecisionKeeper, FollowsReplacementsAndMerges) {
  for (const KeeperCase &C : Cases) {
    SCOPED_TRACE(C.What);
    std::string Text =
        std::string("define float @f(float %x, float %y) {\n") + C.Body + "}\n!0 = !{}\n";
    for (bool WithKeeper : {false, true}) {
      LLVMContext Ctx;
      auto M = parseIR(Ctx, Text, DataLayout64);
      ASSERT_TRUE(M);
      runPipeline(*M, C.Pipeline, WithKeeper);
      EXPECT_EQ(markedOpcodes(*M), WithKeeper ? C.Kept : C.Stock);
    }
  }
}

TEST(MediumPrecisionKeeper, LeftOutPassesAndUnmarkedModulesAreNotTouched) {
  const char *Text =
      "define float @f(float %x) {\n"
      "  %a = fsub float -0.0, %x, !mediumPrecision !0\n  ret float %a\n}\n!0 = !{}\n";
  LLVMContext Ctx;
  auto M = parseIR(Ctx, Text, DataLayout64);
  PassInstrumentationCallbacks PIC;
  MediumPrecisionKeeper Keeper([](StringRef Pass) { return Pass != "InstCombinePass"; });
  Keeper.registerCallbacks(PIC);
  runPassPipeline(*M, "function(instcombine)", *makeMachine(), withoutOwnKeeper(PIC));
  EXPECT_TRUE(markedOpcodes(*M).empty());
  EXPECT_EQ(Keeper.marksAdded(), 0u);

  LLVMContext Ctx2;
  auto Plain = parseIR(Ctx2,
                       "define float @f(float %x) {\n  %a = fadd float %x, %x\n"
                       "  ret float %a\n}\n",
                       DataLayout64);
  EXPECT_EQ(runPipeline(*Plain, "instcombine,gvn", true), 0u);
}

// Rebuilds every fmul as a new, unmarked one and rewires its users by
// hand, as a pass that never calls replaceAllUsesWith would.
struct RebuildByHand : PassInfoMixin<RebuildByHand> {
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &) {
    std::vector<Instruction *> Old;
    for (Instruction &I : instructions(F))
      if (I.getOpcode() == Instruction::FMul)
        Old.push_back(&I);
    for (Instruction *I : Old) {
      Instruction *New = BinaryOperator::CreateFMul(I->getOperand(0), I->getOperand(1), "", I);
      I->replaceUsesWithIf(New, [](Use &) { return true; });
      I->eraseFromParent();
    }
    return PreservedAnalyses::none();
  }
};

// Takes the mark off every instruction it keeps, as LICM's hoisting does.
struct DropMarks : PassInfoMixin<DropMarks> {
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &) {
    for (Instruction &I : instructions(F))
      I.setMetadata("mediumPrecision", nullptr);
    return PreservedAnalyses::none();
  }
};

template <typename PassT> void runWithKeeper(Module &M, MediumPrecisionKeeper &Keeper) {
  PassInstrumentationCallbacks PIC;
  Keeper.registerCallbacks(PIC);
  ModulePassManager MPM;
  MPM.addPass(createModuleToFunctionPassAdaptor(PassT()));
  pxc::test::runPipeline(std::move(MPM), M, *makeMachine(), withoutOwnKeeper(PIC));
}

const char *const TwoMarked = "define float @f(float %x, float %y) {\n"
                              "  %m = fmul float %x, %y, !mediumPrecision !0\n"
                              "  %a = fadd float %m, %x, !mediumPrecision !0\n"
                              "  ret float %a\n}\n!0 = !{}\n";

// A mark a pass dropped on an instruction it kept comes back; one lost to
// a rewiring by hand is counted against the pass and never given.
TEST(MediumPrecisionKeeper, DroppedMarksComeBackRewiredOnesAreCounted) {
  {
    LLVMContext Ctx;
    auto M = parseIR(Ctx, TwoMarked, DataLayout64);
    MediumPrecisionKeeper Keeper;
    Keeper.setCountLostMarks(true);
    runWithKeeper<DropMarks>(*M, Keeper);
    EXPECT_EQ(markedOpcodes(*M), (std::vector<std::string>{"fmul", "fadd"}));
    EXPECT_EQ(Keeper.marksAdded(), 2u);
    EXPECT_TRUE(Keeper.lostMarksByPass().empty());
  }
  for (bool Count : {true, false}) {
    LLVMContext Ctx;
    auto M = parseIR(Ctx, TwoMarked, DataLayout64);
    MediumPrecisionKeeper Keeper;
    Keeper.setCountLostMarks(Count);
    runWithKeeper<RebuildByHand>(*M, Keeper);
    EXPECT_EQ(markedOpcodes(*M), (std::vector<std::string>{"fadd"}));
    EXPECT_EQ(Keeper.marksAdded(), 0u);
    auto Lost = Keeper.lostMarksByPass();
    if (!Count) {
      EXPECT_TRUE(Lost.empty());
      continue;
    }
    ASSERT_EQ(Lost.size(), 1u);
    EXPECT_NE(Lost[0].first.find("RebuildByHand"), std::string::npos) << Lost[0].first;
    EXPECT_EQ(Lost[0].second, 1u);
  }
}

// A survivor of a merge with an unmarked twin loses its mark; one merged
// with a marked twin keeps it (EarlyCSE leaves the survivor's kinds).
TEST(MediumPrecisionKeeper, MergedSurvivorsKeepTheMarkOnlyWhenBothCarriedIt) {
  const char *Text = "define float @f(float %x, float %y) {\n"
                     "  %a = fadd float %x, %y, !mediumPrecision !0\n"
                     "  %b = fadd float %x, %y\n"
                     "  %c = fmul float %x, %y, !mediumPrecision !0\n"
                     "  %d = fmul float %x, %y, !mediumPrecision !0\n"
                     "  %s = fsub float %a, %b\n"
                     "  %t = fsub float %c, %d\n"
                     "  %r = fdiv float %s, %t\n"
                     "  ret float %r\n}\n!0 = !{}\n";
  for (bool WithKeeper : {false, true}) {
    LLVMContext Ctx;
    auto M = parseIR(Ctx, Text, DataLayout64);
    PassInstrumentationCallbacks PIC;
    MediumPrecisionKeeper Keeper;
    if (WithKeeper)
      Keeper.registerCallbacks(PIC);
    runPassPipeline(*M, "function(early-cse)", *makeMachine(), withoutOwnKeeper(PIC));
    const std::vector<std::string> Expected =
        WithKeeper ? std::vector<std::string>{"fmul"} : std::vector<std::string>{"fadd", "fmul"};
    EXPECT_EQ(markedOpcodes(*M), Expected);
    EXPECT_EQ(Keeper.marksRemoved(), WithKeeper ? 1u : 0u);
  }
}

// Sets the mark on every fsub, as the program's precision passes do.
struct MarkFSubs : PassInfoMixin<MarkFSubs> {
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &) {
    for (Instruction &I : instructions(F))
      if (I.getOpcode() == Instruction::FSub)
        I.setMetadata("mediumPrecision", MDNode::get(F.getContext(), None));
    return PreservedAnalyses::none();
  }
};

// A function seen without a mark earlier in the same group of passes is
// looked at again once a left-out pass has marked it, or once an inliner
// may have copied a marked body into it.
TEST(MediumPrecisionKeeper, MarksArrivingLaterInAGroupAreFollowed) {
  {
    LLVMContext Ctx;
    auto M = parseIR(Ctx,
                     "define float @f(float %x) {\n  %a = fsub float -0.0, %x\n"
                     "  ret float %a\n}\n",
                     DataLayout64);
    ASSERT_TRUE(M);
    PassInstrumentationCallbacks PIC;
    MediumPrecisionKeeper Keeper(
        [](StringRef Pass) { return Pass.find("MarkFSubs") == StringRef::npos; });
    Keeper.registerCallbacks(PIC);
    FunctionPassManager FPM;
    FPM.addPass(EarlyCSEPass());
    FPM.addPass(MarkFSubs());
    FPM.addPass(InstCombinePass());
    ModulePassManager MPM;
    MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
    pxc::test::runPipeline(std::move(MPM), *M, *makeMachine(), withoutOwnKeeper(PIC));
    EXPECT_EQ(markedOpcodes(*M), (std::vector<std::string>{"fneg"}));
  }
  {
    LLVMContext Ctx;
    auto M = parseIR(Ctx,
                     "define internal float @g(float %x, float %y) alwaysinline {\n"
                     "  %a = fmul float %x, %y, !mediumPrecision !0\n  ret float %a\n}\n"
                     "define float @f(float %x) {\n  %r = call float @g(float %x, float -1.0)\n"
                     "  ret float %r\n}\n!0 = !{}\n",
                     DataLayout64);
    ASSERT_TRUE(M);
    // The product by -1 becomes a negation only once inlined into @f.
    runPipeline(*M, "cgscc(function(early-cse),inline,function(instcombine))", true);
    EXPECT_EQ(markedOpcodes(*M), (std::vector<std::string>{"fneg"}));
  }
}

} // namespace
