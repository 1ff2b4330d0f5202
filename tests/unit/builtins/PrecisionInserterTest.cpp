// The inserter's marking: which instructions are floating-point operations,
// and flags replaced (not added to) on those that can carry them.

#include "target/Transforms/PrecisionInserter.h"
#include "Support/IR.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::inserter_tests {

TEST(PrecisionInserterTest, MarksFloatingPointOperationsOnly) {
  IRFixture Fx("define void @f(float %x, <2 x float> %v, i32 %i) {\n"
               "entry:\n  ret void\n}\n");
  Function *F = Fx.fn("f");
  IRBuilder<ConstantFolder, PrecisionInserter> B(Fx.Ctx, ConstantFolder(),
                                                 PrecisionInserter(2 | 32, true));
  // Instructions go in ahead of the ret, so the block still ends in its terminator and the module
  // can pass the verifier at the end.
  B.SetInsertPoint(F->getEntryBlock().getTerminator());
  FastMathFlags Reassoc;
  Reassoc.setAllowReassoc();
  B.setFastMathFlags(Reassoc); // the inserter's word replaces the builder's
  // The operands are function arguments, not constants, so ConstantFolder has nothing to fold and
  // each Create call yields a real instruction; the cast in the loop depends on that.
  Value *X = F->getArg(0), *V = F->getArg(1), *I = F->getArg(2);

  struct Row {
    const char *Name;
    Value *Made;
    bool Marked;
    // Kept apart from Marked because sitofp is marked as a floating-point operation while its
    // flags are left unchecked.
    bool HasFlags;
  } Rows[] = {
      {"fadd", B.CreateFAdd(X, X), true, true},
      {"fcmp", B.CreateFCmpOLT(X, X), true, true},
      {"fneg", B.CreateFNeg(X), true, true},
      {"extractelement", B.CreateExtractElement(V, uint64_t(0)), false, false},
      {"insertelement", B.CreateInsertElement(V, X, uint64_t(1)), false, false},
      {"sitofp", B.CreateSIToFP(I, B.getFloatTy()), true, false},
      {"add", B.CreateAdd(I, I), false, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    auto *Inst = cast<Instruction>(R.Made);
    EXPECT_EQ(Inst->getMetadata("mediumPrecision") != nullptr, R.Marked);
    if (R.HasFlags) {
      EXPECT_TRUE(Inst->hasNoNaNs());
      EXPECT_TRUE(Inst->hasAllowContract());
      EXPECT_FALSE(Inst->hasAllowReassoc());
    }
  }
  // Clearing the flag removes an existing mark.
  auto *Add = cast<Instruction>(Rows[0].Made);
  // Rows[0] must stay the fadd row, since it enters this call with both a mark and flags. Passing
  // 0 has to drop no-NaNs, which a call that merged flags would keep.
  PrecisionInserter::applyPrecision(0, false, Add);
  EXPECT_EQ(Add->getMetadata("mediumPrecision"), nullptr);
  EXPECT_FALSE(Add->hasNoNaNs());
  // verifyModule returns true for a broken module, so false is the passing answer.
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
}

} // namespace pxc::test::inserter_tests
