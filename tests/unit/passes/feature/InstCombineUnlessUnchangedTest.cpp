// When a later InstCombine of a group leaves a function alone: only when the
// group's last InstCombine finished that function and nothing since reported
// a change or brought the loop analysis in. A pass that adds 0 to each
// returned value stands for a change; reporting nothing, it shows the
// InstCombine that was left out (the add stays).
#include "passes/feature/InstCombineUnlessUnchangedPass.h"

#include "Support/Passes.h"
#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Any.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Neither body has an add, so one found after the pipeline was put there by AddZeroPass. Two
// functions let the tests see that the decision is made for each function.
const char *const TrailFunctions = R"(
target triple = "zyt64"
define i32 @f(i32 %x) {
  %y = mul i32 %x, 3
  ret i32 %y
}
define i32 @g(i32 %x) {
  %y = shl i32 %x, 1
  ret i32 %y
}
)";

// Adds a visible, foldable instruction to a function. InstCombine replaces x + 0 by x, so the add
// survives only if no InstCombine ran on the function afterwards. It expects returns with an
// integer value, as both fixture functions have.
class AddZeroPass : public PassInfoMixin<AddZeroPass> {
public:
  explicit AddZeroPass(bool ReportsChange) : ReportsChange(ReportsChange) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &) {
    for (BasicBlock &BB : F)
      if (auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator())) {
        Value *V = Ret->getReturnValue();
        // The add is placed right before the return and takes the old value as its operand. Since
        // the return then uses the add, it is not dead code, and only folding can remove it.
        Ret->setOperand(
            0, BinaryOperator::CreateAdd(V, ConstantInt::get(V->getType(), 0), "plus.zero", Ret));
      }
    // The body has changed in either case. Claiming that everything is preserved is deliberate: it
    // makes the change invisible to passes that rely on what was reported.
    return ReportsChange ? PreservedAnalyses::none() : PreservedAnalyses::all();
  }

private:
  bool ReportsChange;
};

enum class TrailStep { First, Later, LaterOfAnotherGroup, Change, SilentChange, LoopInfo };

// A pipeline and its outcome. AddStays is true when the last InstCombine is expected to leave the
// function alone.
struct TrailCase {
  const char *Name;
  std::vector<TrailStep> Steps;
  bool AddStays;
};

// In "nothing reported", First finishes the function, the silent add goes unnoticed, and Later
// skips the function, so the add stays. A reported change, a first-of-group pass, a trail without
// a record of the function, or a loop analysis computed in between must each make the last
// InstCombine run and fold the add.
const TrailCase TrailCases[] = {
    {"a reported change", {TrailStep::First, TrailStep::Change, TrailStep::Later}, false},
    {"nothing reported", {TrailStep::First, TrailStep::SilentChange, TrailStep::Later}, true},
    {"nothing reported past an unchanged one",
     {TrailStep::First, TrailStep::Later, TrailStep::SilentChange, TrailStep::Later},
     true},
    {"the group's first always runs",
     {TrailStep::First, TrailStep::SilentChange, TrailStep::First},
     false},
    {"another group's InstCombine",
     {TrailStep::First, TrailStep::SilentChange, TrailStep::LaterOfAnotherGroup},
     false},
    {"the loop analysis cached since",
     {TrailStep::First, TrailStep::LoopInfo, TrailStep::SilentChange, TrailStep::Later},
     false},
};

TEST(InstCombineUnlessUnchanged, RunsUnlessNothingChangedSinceTheGroupsLast) {
  for (const TrailCase &C : TrailCases) {
    SCOPED_TRACE(C.Name);
    test::IRFixture F(TrailFunctions);
    ASSERT_TRUE(F.M);
    // The passes of a group are linked by sharing one trail object. Both trails are made anew for
    // each case, so no record carries over to the next.
    auto Trail = std::make_shared<InstCombineTrail>();
    auto OtherTrail = std::make_shared<InstCombineTrail>();
    FunctionPassManager FPM;
    for (TrailStep S : C.Steps) {
      switch (S) {
      case TrailStep::First:
        FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/true));
        break;
      case TrailStep::Later:
        FPM.addPass(InstCombineUnlessUnchangedPass(Trail, /*FirstOfGroup=*/false));
        break;
      case TrailStep::LaterOfAnotherGroup:
        FPM.addPass(InstCombineUnlessUnchangedPass(OtherTrail, /*FirstOfGroup=*/false));
        break;
      case TrailStep::Change:
        FPM.addPass(AddZeroPass(/*ReportsChange=*/true));
        break;
      case TrailStep::SilentChange:
        FPM.addPass(AddZeroPass(/*ReportsChange=*/false));
        break;
      case TrailStep::LoopInfo:
        // Requiring the analysis computes and caches it without touching the code, so this step
        // tests the cached loop analysis alone as a reason to run again.
        FPM.addPass(RequireAnalysisPass<LoopAnalysis, Function>());
        break;
      }
    }
    ModulePassManager MPM;
    MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
    std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine();
    test::runPipeline(std::move(MPM), *F.M, *TM);
    // The outcome must be the same in both functions. The name is matched by prefix because LLVM
    // may append a suffix to keep value names unique.
    for (const Function &Fn : *F.M) {
      bool HasAdd = false;
      for (const Instruction &I : instructions(Fn))
        HasAdd |= I.getName().startswith("plus.zero");
      EXPECT_EQ(HasAdd, C.AddStays) << Fn.getName().str();
    }
  }
}

// Like LLVM's InstCombine it keeps off finished bodies.
TEST(InstCombineUnlessUnchanged, KeepsOffFinishedBodies) {
  test::IRFixture F(TrailFunctions);
  ASSERT_TRUE(F.M);
  // Only g is marked, so f serves as the control that shows the pass does run.
  markFinishedBody(*F.M->getFunction("g"));
  PassInstrumentationCallbacks PIC;
  std::set<std::string> RanOn;
  // This callback is called just before a pass that is not skipped, so it records the functions
  // the pass really ran on. Other passes report through it too, some with a module as their unit,
  // hence the checks of the name and of the kind of IR.
  PIC.registerBeforeNonSkippedPassCallback([&](StringRef Pass, Any IR) {
    if (Pass == InstCombineUnlessUnchangedPass::name() && any_isa<const Function *>(IR))
      RanOn.insert(any_cast<const Function *>(IR)->getName().str());
  });
  FunctionPassManager FPM;
  // As the first of its group the pass would run on any ordinary function, so if g is absent from
  // the record, its mark is the reason and not the trail.
  FPM.addPass(InstCombineUnlessUnchangedPass(std::make_shared<InstCombineTrail>(), true));
  ModulePassManager MPM;
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine();
  test::runPipeline(std::move(MPM), *F.M, *TM, test::reportingTo(PIC));
  EXPECT_EQ(RanOn, std::set<std::string>{"f"});
}

} // namespace
