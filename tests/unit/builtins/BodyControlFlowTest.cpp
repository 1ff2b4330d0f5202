// Variables, element references and the blocks that structured control
// flow builds, and what finish does with them.

#include "ToolkitFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::flow_tests {

// The functions are only declared; the generator under test supplies the bodies. The parameters of
// g cover a scalar, a vector and a struct, and h returns nothing, for the case where finish has to
// add the return itself.
const char *const FlowModule = R"(
%pair = type { i32, float }
declare i32 @g(i32 %n, <4 x i32> %v, %pair %s)
declare void @h(i32 %n)
)";

// Names come in function order, so comparing the whole list catches a missing, an extra and a
// misplaced block alike.
std::vector<std::string> blockNames(Function &F) {
  std::vector<std::string> Names;
  for (BasicBlock &BB : F)
    Names.push_back(BB.getName().str());
  return Names;
}

using Names = std::vector<std::string>;

unsigned countOf(Function &F, unsigned Opcode) {
  unsigned N = 0;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      N += I.getOpcode() == Opcode;
  return N;
}

TEST(BodyControlFlowTest, IfWithoutElseLeadsTheFalseEdgeToTheExit) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinValue N = G.args()[0];
    G.beginIf(N < 3u);
    G.ret(1u);
    G.endIf();
    G.ret(N);
  });
  Function &F = *Fx.fn("g");
  EXPECT_EQ(blockNames(F), (Names{"entry", "IfBranch", "IfExit"}));
  auto *Br = cast<BranchInst>(F.getEntryBlock().getTerminator());
  // Successor 0 of a conditional branch is the true edge and successor 1 the false edge. With no
  // beginElse there is no ElseBranch to go to.
  EXPECT_EQ(Br->getSuccessor(1)->getName(), "IfExit");
  // The then-part's return is not followed by a branch.
  EXPECT_TRUE(isa<ReturnInst>(Br->getSuccessor(0)->getTerminator()));
}

TEST(BodyControlFlowTest, IfWithElseKeepsBothBranches) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    // The two branches assign different values, so the result has to travel through a variable;
    // the read after endIf picks up whichever store ran.
    BuiltinVariable R(G, "r", G.builder().getInt32Ty(), true);
    G.beginIf(G.args()[0] < 3u);
    R = 1u;
    G.beginElse();
    R = 2u;
    G.endIf();
    G.ret(R);
  });
  EXPECT_EQ(blockNames(*Fx.fn("g")), (Names{"entry", "IfBranch", "ElseBranch", "IfExit"}));
}

TEST(BodyControlFlowTest, ForLoopBlocksInOrder) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinVariable I(G, "i", G.builder().getInt32Ty(), false);
    BuiltinVariable Sum(G, "sum", G.builder().getInt32Ty(), false);
    I = 0u;
    Sum = 0u;
    // The counter gets its start value before the loop is opened; beginFor takes the variable, the
    // bound and the step. The last argument is the prefix of the block names, so "For" gives
    // ForEntry, ForBody and so on.
    G.beginFor(I, G.args()[0], 1u, "For");
    Sum += I;
    G.endLoop();
    G.ret(Sum);
  });
  Function &F = *Fx.fn("g");
  EXPECT_EQ(blockNames(F), (Names{"entry", "ForEntry", "ForBody", "ForIncrement", "ForExit"}));
  // The counter is unsigned: ult.
  auto *Cmp = cast<ICmpInst>(&*std::prev(F.begin()->getNextNode()->end(), 2));
  // Cmp is the second last instruction of ForEntry, just ahead of the branch. With a signed
  // comparison, a bound of 0x80000000 or more would read as negative and the loop would not run at
  // all.
  EXPECT_EQ(Cmp->getPredicate(), CmpInst::ICMP_ULT);
}

TEST(BodyControlFlowTest, WhileLoopBlocksInOrder) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinVariable N(G, "n", G.builder().getInt32Ty(), true);
    N.assign(N);
    N = G.args()[0];
    // The condition is a callable so that its code can be emitted in WhileHead and run again on
    // each pass. A comparison made beforehand would sit in the entry block and keep its first
    // result.
    G.beginWhile([&] { return N.read() > 0u; }, "While");
    N -= 1u;
    G.endLoop();
    G.ret(N);
  });
  EXPECT_EQ(blockNames(*Fx.fn("g")), (Names{"entry", "WhileHead", "WhileBody", "WhileExit"}));
}

TEST(BodyControlFlowTest, EndLoopRemovesAnEmptyLastBlock) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinVariable N(G, "n", G.builder().getInt32Ty(), true);
    N = G.args()[0];
    G.beginWhile([&] { return N.read() > 0u; }, "W");
    G.beginIf(N.read() == 5u);
    N = 0u;
    G.endIf(); // leaves the empty "IfExit" current
    G.endLoop();
    G.ret(N);
  });
  Function &F = *Fx.fn("g");
  // IfExit is missing from the list: it was still empty when endLoop ran, so it was dropped and
  // the edges that led to it were sent on to the loop head.
  EXPECT_EQ(blockNames(F), (Names{"entry", "WHead", "WBody", "IfBranch", "WExit"}));
  // The if's false edge and its then-part go straight to the head.
  for (BasicBlock *S : successors(&*std::next(F.begin(), 2)))
    EXPECT_TRUE(S->getName() == "IfBranch" || S->getName() == "WHead");
}

TEST(BodyControlFlowTest, BreakLeavesTheInnermostLoop) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinVariable N(G, "n", G.builder().getInt32Ty(), true);
    N = G.args()[0];
    G.beginWhile([&] { return N.read() > 0u; }, "W");
    G.beginIf(N.read() == 5u);
    // The innermost open construct here is the if, not the loop, so breakLoop has to look past it
    // to find the while's exit.
    G.breakLoop();
    G.endIf();
    N -= 1u;
    G.endLoop();
    G.ret(N);
  });
  // The then-part held only the branch to the exit, so finish took it out:
  // the condition's true edge leaves the loop.
  Function &F = *Fx.fn("g");
  // Index 2 is WBody, after entry and WHead; the name check that follows guards against the index
  // drifting if the block order changes.
  auto *Br = cast<BranchInst>(std::next(F.begin(), 2)->getTerminator());
  EXPECT_EQ(Br->getParent()->getName(), "WBody");
  EXPECT_EQ(Br->getSuccessor(0)->getName(), "WExit");
}

// A variable remembers its last assigned value within the current block and loads from its slot
// elsewhere. The steps below follow that cache through a bypassing store, a change of block and a
// decrement, so their order matters.
TEST(BodyControlFlowTest, VariableCacheAndLifetime) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    // A struct read before any store in the entry block is undef, no load.
    BuiltinVariable S(G, "s", G.function().getArg(2)->getType(), true);
    EXPECT_TRUE(isa<UndefValue>(S.getValue()));
    BuiltinVariable X(G, "x", G.builder().getInt32Ty(), true);
    X = 5u;
    // The same block: the stored constant, no load.
    auto *C = dyn_cast<ConstantInt>(X.getValue());
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->getZExtValue(), 5u);
    // store() leaves the cache: still 5.
    G.store(X, 9u);
    EXPECT_TRUE(isa<ConstantInt>(X.getValue()));
    // A new block loads.
    G.beginIf(G.args()[0] < 3u);
    // The load matters here: the slot was last given 9 through store(), while the value remembered
    // from the entry block is still 5.
    EXPECT_TRUE(isa<LoadInst>(X.getValue()));
    G.endIf();
    // postDecrement: the old value back, the new one stored.
    X = 7u;
    // Both results are constants because X was just set to 7 in this block and the IR builder
    // folds 7 - 1 to 6 instead of emitting a subtraction.
    BuiltinValue Old = X.postDecrement();
    EXPECT_EQ(cast<ConstantInt>(Old.getValue())->getZExtValue(), 7u);
    EXPECT_EQ(cast<ConstantInt>(X.getValue())->getZExtValue(), 6u);
    G.ret(X);
  }); // the variables die after the return
  Function &F = *Fx.fn("g");
  // The variables are destroyed when the lambda returns, by which time G.ret has already ended
  // this block. Their lifetime ends must therefore go in ahead of the return, not after it.
  BasicBlock &Last = F.back();
  auto *End = dyn_cast<IntrinsicInst>(Last.getTerminator()->getPrevNode());
  ASSERT_NE(End, nullptr);
  EXPECT_EQ(End->getIntrinsicID(), Intrinsic::lifetime_end);
  // Slots in the entry block, ahead of everything else.
  EXPECT_TRUE(isa<AllocaInst>(F.getEntryBlock().front()));
  EXPECT_TRUE(isa<AllocaInst>(F.getEntryBlock().front().getNextNode()));
}

TEST(BodyControlFlowTest, ElementReferences) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    BuiltinValue N = G.args()[0], V = G.args()[1], S = G.args()[2];
    // A vector element at a value index: extractelement.
    EXPECT_TRUE(isa<ExtractElementInst>(V[N].getValue()));
    // A struct member at a literal: extractvalue.
    EXPECT_TRUE(isa<ExtractValueInst>(S[1u].getValue()));
    EXPECT_TRUE(S[1u].getType()->isFloatTy());
    // Writing into a vector variable stores the whole vector.
    BuiltinVariable Vec(G, "vec", V.getType(), true);
    Vec = V;
    // A single lane cannot be assigned on its own: the current vector is taken, N is inserted into
    // lane 2 and the whole result is stored. That store is then the last instruction of the block.
    Vec[2u] = N;
    auto *St = dyn_cast<StoreInst>(&G.builder().GetInsertBlock()->back());
    ASSERT_NE(St, nullptr);
    EXPECT_TRUE(isa<InsertElementInst>(St->getValueOperand()));
    // Through the slot: an address and a load.
    BuiltinElementRef InMemory(&G, true, nullptr, Vec.getSlot(), {0u, 3u});
    // Of the indices {0, 3}, the 0 steps through the slot's pointer and the 3 picks the fourth
    // lane.
    EXPECT_TRUE(isa<GetElementPtrInst>(InMemory.address().getValue()));
    EXPECT_TRUE(isa<LoadInst>(InMemory.getValue()));
    InMemory = 4u;
    G.ret(Vec[0u]);
  });
}

TEST(BodyControlFlowTest, FinishMergesAndRemovesBlocks) {
  ToolkitFixture Fx(FlowModule);
  Fx.run("g", [](BuiltinGenerator &G) {
    auto &B = G.builder();
    Function &F = G.function();
    BasicBlock *Only = BasicBlock::Create(F.getContext(), "onlyBranch", &F);
    BasicBlock *Twice = BasicBlock::Create(F.getContext(), "twice", &F);
    BasicBlock *End = BasicBlock::Create(F.getContext(), "end", &F);
    B.CreateBr(Only);
    B.SetInsertPoint(Only);
    B.CreateBr(Twice);
    B.SetInsertPoint(Twice);
    // The comparison depends on an argument, so it cannot fold away. It leaves a real instruction
    // in this block, which would otherwise hold nothing but a branch, as onlyBranch does.
    Value *C = (G.args()[0] < 1u).getValue();
    B.CreateCondBr(C, End, End);
    B.SetInsertPoint(End);
    G.ret(0u);
  });
  Function &F = *Fx.fn("g");
  // onlyBranch is gone and entry leads straight to twice. The two equal edges of twice become one
  // unconditional branch, yet end stays a block of its own.
  EXPECT_EQ(blockNames(F), (Names{"entry", "twice", "end"}));
  auto *Br = cast<BranchInst>(std::next(F.begin())->getTerminator());
  EXPECT_TRUE(Br->isUnconditional());
}

TEST(BodyControlFlowTest, FinishEndsAVoidBodyAndReportsANonVoidOne) {
  {
    ToolkitFixture Fx(FlowModule);
    Fx.run("h", [](BuiltinGenerator &G) {
      // An empty if leaves its exit block current with no terminator, so finish must add the
      // return there.
      G.beginIf(G.args()[0] < 1u);
      G.endIf();
    });
    EXPECT_FALSE(Fx.Errors.hasErrors());
    EXPECT_TRUE(isa<ReturnInst>(Fx.fn("h")->back().getTerminator()));
  }
  {
    ToolkitFixture Fx(FlowModule);
    // The body emits code but no return. As g returns an i32, finish has no value to return and
    // has to report an error instead.
    Fx.run("g", [](BuiltinGenerator &G) { G.args()[0] + 1u; });
    EXPECT_NE(Fx.firstError().find("does not end in a return"), std::string::npos);
  }
}

TEST(BodyControlFlowTest, InlineModeRunsBetweenTheCallAndItsContinuation) {
  ToolkitFixture Fx(R"(
declare void @h(i32)
define void @caller(i32 %n) {
start:
  %a = add i32 %n, 1
  call void @h(i32 %a)
  ret void
}
)");
  Function *Caller = Fx.fn("caller");
  CallInst *Call = nullptr;
  // The caller holds a single call, so the loop ends with that one; with several it would keep the
  // last.
  for (Instruction &I : Caller->getEntryBlock())
    if (auto *CI = dyn_cast<CallInst>(&I))
      Call = CI;
  BuiltinContext C = Fx.context("caller");
  {
    LambdaGenerator G(
        C,
        [](BuiltinGenerator &G) {
          G.beginIf(G.args()[0] < 1u);
          // The result is unused, but the instruction keeps the then-part from being empty, so
          // IfBranch survives finish and shows up in the list below.
          G.args()[0] + 1u;
          G.endIf();
        },
        Call);
    // The constructor has already split the caller at the call, before any body code is generated.
    EXPECT_EQ(blockNames(*Caller), (Names{"start", "inlineBuiltinEntry", "start.split"}));
    G.generate();
    G.finish();
  }
  Fx.verify();
  EXPECT_EQ(blockNames(*Caller), (Names{"start", "inlineBuiltinEntry", "IfBranch", "start.split"}));
  // The original call is still in place as the first instruction of the continuation; finish does
  // not erase it.
  EXPECT_EQ(&Caller->back().front(), Call);
}

} // namespace pxc::test::flow_tests
