// LLVM's passes leave functions marked finished alone; the program's own
// passes but the memory-access merging, stack-slot promotion and loop
// canonicalisation still run there.
#include "Support/Passes.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/Utils/FinishedBodies.h"

#include "llvm/ADT/Any.h"
#include "llvm/IR/InstIterator.h"

#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Two copies of one body, the second marked finished.
const char *const TwoCopies = R"(
target triple = "zyt64"
define i32 @plain(i32 %x) {
entry:
  %slot = alloca i32
  store i32 %x, i32* %slot
  %v = load i32, i32* %slot
  %sum = add i32 %v, 0
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %next = add i32 %i, 1
  %done = icmp eq i32 %next, %sum
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %sum
}
define i32 @finished(i32 %x) "px-finished-body" {
entry:
  %slot = alloca i32
  store i32 %x, i32* %slot
  %v = load i32, i32* %slot
  %sum = add i32 %v, 0
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %next = add i32 %i, 1
  %done = icmp eq i32 %next, %sum
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %sum
}
)";

unsigned countOpcode(const Function &F, unsigned Opcode) {
  unsigned N = 0;
  for (const Instruction &I : instructions(F))
    N += I.getOpcode() == Opcode;
  return N;
}

TEST(FinishedBodyFilter, OnlyOwnPassesPromotionAndLoopFormRunThere) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, TwoCopies);
  ASSERT_TRUE(M);
  ASSERT_TRUE(hasFinishedBody(*M->getFunction("finished")));
  ASSERT_FALSE(hasFinishedBody(*M->getFunction("plain")));

  // The passes that ran on the finished copy, by name.
  PassInstrumentationCallbacks PIC;
  std::set<std::string> RanOnFinished;
  PIC.registerBeforeNonSkippedPassCallback([&](StringRef Pass, Any IR) {
    if (any_isa<const Function *>(IR) && hasFinishedBody(*any_cast<const Function *>(IR)))
      RanOnFinished.insert(Pass.str());
  });
  test::runPassPipeline(
      *M, "function(mem2reg,instcombine,loop-simplify,gvn,replace-byval-args,mem-opt)", *TM,
      test::reportingTo(PIC));

  const Function &Plain = *M->getFunction("plain");
  const Function &Finished = *M->getFunction("finished");
  // Both promoted; only the plain copy folded.
  EXPECT_EQ(countOpcode(Plain, Instruction::Alloca), 0u);
  EXPECT_EQ(countOpcode(Finished, Instruction::Alloca), 0u);
  EXPECT_EQ(countOpcode(Plain, Instruction::Add), 1u);
  EXPECT_EQ(countOpcode(Finished, Instruction::Add), 2u);
  EXPECT_TRUE(RanOnFinished.count("PromotePass"));
  EXPECT_TRUE(RanOnFinished.count("LoopSimplifyPass"));
  EXPECT_TRUE(RanOnFinished.count(ReplaceByValArgsPass::name().str()));
  EXPECT_FALSE(RanOnFinished.count("InstCombinePass"));
  EXPECT_FALSE(RanOnFinished.count("GVNPass"));
  EXPECT_FALSE(RanOnFinished.count(MemOptPass::name().str()));
}

// Call-graph passes: @alone is a finished body by itself; @ping and @pong
// call each other, only @ping finished; @leaf is plain. None writes memory.
const char *const CallGroups = R"(
target triple = "zyt64"
define i32 @leaf(i32 %x) {
  ret i32 %x
}
define i32 @alone(i32 %x) "px-finished-body" {
  %r = call i32 @leaf(i32 %x)
  ret i32 %r
}
define i32 @ping(i32 %x) "px-finished-body" {
  %r = call i32 @pong(i32 %x)
  ret i32 %r
}
define i32 @pong(i32 %x) {
  %c = icmp eq i32 %x, 0
  br i1 %c, label %done, label %more
more:
  %y = sub i32 %x, 1
  %r = call i32 @ping(i32 %y)
  ret i32 %r
done:
  ret i32 0
}
)";

TEST(FinishedBodyFilter, CallGraphPassesSkipGroupsOfFinishedBodiesOnly) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, CallGroups);
  ASSERT_TRUE(M);
  test::runPassPipeline(*M, "cgscc(function-attrs)", *TM);
  // A group with a plain function in it is inferred as a whole.
  for (const char *Name : {"leaf", "ping", "pong"})
    EXPECT_TRUE(M->getFunction(Name)->doesNotAccessMemory()) << Name;
  EXPECT_FALSE(M->getFunction("alone")->doesNotAccessMemory());
  EXPECT_FALSE(M->getFunction("alone")->hasFnAttribute(Attribute::NoUnwind));
}

TEST(FinishedBodyFilter, MarkingAlsoForbidsInlining) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, TwoCopies);
  ASSERT_TRUE(M);
  Function &Plain = *M->getFunction("plain");
  markFinishedBody(Plain);
  EXPECT_TRUE(hasFinishedBody(Plain));
  EXPECT_TRUE(Plain.hasFnAttribute(Attribute::NoInline));
}

} // namespace
