#include "target/Transforms/BreakConstExprPass.h"
#include "target/Transforms/ConstantExprUtils.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "Support/Passes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/ValueHandle.h"

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

TEST(BreakConstExprPass, NothingToBreakPreservesAll) {
  PassFixture T(R"(
@g = global i32 0
define <2 x float> @f(i32 %x) {
  store i32 %x, i32* @g
  ret <2 x float> <float 1.0, float undef>
}
)");
  PreservedAnalyses PA = T.runOnModule(pxc::BreakConstExprPass());
  EXPECT_TRUE(PA.areAllPreserved());
}

TEST(BreakConstExprPass, BreakingKeepsAnalysesOfTheProgram) {
  PassFixture T(R"(
@g = global [2 x i32] zeroinitializer
define void @f() {
  store i32 1, i32* getelementptr ([2 x i32], [2 x i32]* @g, i32 0, i32 1)
  ret void
}
)");
  PreservedAnalyses PA = T.runOnModule(pxc::BreakConstExprPass());
  EXPECT_FALSE(PA.areAllPreserved());
  EXPECT_TRUE(preserves<APIInfoAnalysis>(PA));
  EXPECT_TRUE(preserves<CallGraphInfoAnalysis>(PA));
  EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
  // The expression the store used is gone; only the instruction uses @g.
  GlobalVariable *G = T.M->getNamedGlobal("g");
  ASSERT_TRUE(G->hasOneUse());
  EXPECT_TRUE(isa<GetElementPtrInst>(*G->user_begin()));
  T.verifies();
}

// Dead constant expressions over a global (left behind by other passes) are
// destroyed, chains included; live ones stay.
TEST(BreakConstExprPass, DestroysDeadExpressionsOverGlobals) {
  PassFixture T(R"(
@g = global [2 x i32] zeroinitializer
@keep = global i32* getelementptr ([2 x i32], [2 x i32]* @g, i32 0, i32 1)
)");
  GlobalVariable *G = T.M->getNamedGlobal("g");
  Type *I8Ptr = Type::getInt8PtrTy(T.Ctx);
  Constant *Cast = ConstantExpr::getBitCast(G, I8Ptr);
  ConstantExpr::getPtrToInt(Cast, Type::getInt64Ty(T.Ctx)); // dead user of a dead user
  ConstantExpr::getPtrToInt(G, Type::getInt32Ty(T.Ctx));

  PreservedAnalyses PA = T.runOnModule(pxc::BreakConstExprPass());
  EXPECT_FALSE(PA.areAllPreserved());
  ASSERT_EQ(G->getNumUses(), 1u); // the expression in @keep's initialiser
  EXPECT_TRUE(cast<ConstantExpr>(*G->user_begin())->isConstantUsed());

  // Nothing dead left: a second run changes nothing.
  EXPECT_TRUE(T.runOnModule(pxc::BreakConstExprPass()).areAllPreserved());
}

// Landing-pad clauses must stay constants.
TEST(BreakConstExprPass, LandingPadClausesStay) {
  PassFixture T(R"(
@ti = global i32 0
declare void @may_throw()
declare i32 @personality(...)
define void @f() personality i32 (...)* @personality {
entry:
  invoke void @may_throw() to label %ok unwind label %pad
ok:
  ret void
pad:
  %lp = landingpad { i8*, i32 } catch i8* bitcast (i32* @ti to i8*)
  resume { i8*, i32 } %lp
}
)");
  T.runOnModule(pxc::BreakConstExprPass());
  auto *LP = cast<LandingPadInst>(T.value("f", "lp"));
  EXPECT_TRUE(isa<ConstantExpr>(LP->getClause(0)));
  T.verifies();
}

// An expression nested far deeper than a recursive walk could follow.
TEST(ExpandConstantExpr, DeepNesting) {
  PassFixture T(R"(
@g = global i8 0
define i64 @f() {
entry:
  ret i64 0
}
)");
  Type *I64 = Type::getInt64Ty(T.Ctx);
  Constant *C = ConstantExpr::getPtrToInt(T.M->getNamedGlobal("g"), I64);
  // Alternating operations, so that folding cannot merge them.
  Constant *Three = ConstantInt::get(I64, 3);
  for (int I = 0; I < 20000; ++I)
    C = I % 2 ? ConstantExpr::getAdd(C, Three) : ConstantExpr::getMul(C, Three);
  auto *Ret = cast<ReturnInst>(T.fn("f")->getEntryBlock().getTerminator());
  Ret->setOperand(0, C);
  T.runOnModule(pxc::BreakConstExprPass());
  EXPECT_TRUE(isa<BinaryOperator>(Ret->getOperand(0)));
  EXPECT_EQ(T.fn("f")->getEntryBlock().size(), 20002u);
  EXPECT_EQ(T.M->getNamedGlobal("g")->getNumUses(), 1u);
  T.verifies();
}

TEST(DropDeadConstantUsers, OneLevelAndGlobalsKept) {
  PassFixture T(R"(
@table = global void ()* @f
define void @f() {
  ret void
}
)");
  Function *F = T.fn("f");
  Constant *Cast = ConstantExpr::getBitCast(F, Type::getInt8PtrTy(T.Ctx));
  EXPECT_EQ(F->getNumUses(), 2u);
  EXPECT_TRUE(pxc::dropDeadConstantUsers(*F));
  EXPECT_EQ(F->getNumUses(), 1u); // @table's initialiser
  EXPECT_FALSE(pxc::dropDeadConstantUsers(*F));

  // Only constants that use F directly: a dead expression over a dead
  // expression keeps the inner one alive.
  Cast = ConstantExpr::getBitCast(F, Type::getInt8PtrTy(T.Ctx));
  ConstantExpr::getGetElementPtr(Type::getInt8Ty(T.Ctx), Cast,
                                 ConstantInt::get(Type::getInt64Ty(T.Ctx), 1));
  EXPECT_FALSE(pxc::dropDeadConstantUsers(*F));
  EXPECT_EQ(F->getNumUses(), 2u);
  EXPECT_TRUE(pxc::destroyDeadConstant(cast<ConstantExpr>(Cast)));
  EXPECT_EQ(F->getNumUses(), 1u);
}

// Records the order in which watched constants are destroyed.
class DestructionLog final : public CallbackVH {
public:
  DestructionLog(Value *V, std::string Tag, std::vector<std::string> &Log)
      : CallbackVH(V), Tag(std::move(Tag)), Log(Log) {}
  void deleted() override {
    Log.push_back(Tag);
    setValPtr(nullptr);
  }

private:
  std::string Tag;
  std::vector<std::string> &Log;
};

// A dead chain over a global (a cast of an element pointer of a cast) goes from the outermost
// expression inwards, and destroying it from its inner end reports success.
TEST(DestroyDeadConstant, ChainOutermostFirst) {
  PassFixture T("@g = global i32 0\n");
  GlobalVariable *G = T.M->getNamedGlobal("g");
  Type *I64 = Type::getInt64Ty(T.Ctx);
  Constant *Inner = ConstantExpr::getBitCast(G, Type::getInt8PtrTy(T.Ctx));
  Constant *Middle =
      ConstantExpr::getGetElementPtr(Type::getInt8Ty(T.Ctx), Inner, ConstantInt::get(I64, 1));
  Constant *Outer = ConstantExpr::getPtrToInt(Middle, I64);
  std::vector<std::string> Log;
  DestructionLog WatchInner(Inner, "inner", Log), WatchMiddle(Middle, "middle", Log),
      WatchOuter(Outer, "outer", Log);

  EXPECT_TRUE(pxc::destroyDeadConstant(cast<ConstantExpr>(Inner)));
  EXPECT_EQ(Log, (std::vector<std::string>{"outer", "middle", "inner"}));
  EXPECT_TRUE(G->use_empty());
}

} // namespace
