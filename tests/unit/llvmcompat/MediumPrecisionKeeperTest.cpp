#include "Support/Passes.h"

#include "llvmcompat/MediumPrecisionKeeper.h"
#include "target/ZYTDataLayouts.h"

#include "llvm/IR/InstIterator.h"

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

} // namespace
