#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

#include <string>
#include <vector>

using namespace llvm;
using pxc::RecursiveValueEraser;
using pxc::ValueReplacer;
using pxc::test::IRFixture;

namespace {

bool verifies(Module &M) {
  std::string Msg;
  raw_string_ostream OS(Msg);
  bool Broken = verifyModule(M, &OS);
  EXPECT_FALSE(Broken) << OS.str();
  return !Broken;
}

const char *ChainIR = R"(
define i32 @f(i32 %x) {
  %only = mul i32 %x, 3
  %a = add i32 %only, 1
  %b = add i32 %a, 2
  %c = add i32 %b, 3
  %d = add i32 %c, 4
  %keep = add i32 %x, 5
  ret i32 %keep
}
)";

TEST(RecursiveValueEraser, ErasesUsersAndOperandsOnlyTheyKeptAlive) {
  IRFixture T(ChainIR);
  std::vector<std::string> Order;
  size_t Erased = 0;
  {
    RecursiveValueEraser E(0, [&](Value *V) { Order.push_back(V->getName().str()); });
    E.insert(T.value("f", "a"));
    Erased = E.drain();
  }
  EXPECT_EQ(Erased, 5u); // a, b, c, d and the operand only a used
  EXPECT_EQ(T.value("f", "only"), nullptr);
  EXPECT_NE(T.value("f", "keep"), nullptr);
  EXPECT_EQ(T.fn("f")->arg_size(), 1u);
  // Insertion order: the queued value, its users, then dead operands.
  EXPECT_EQ(Order, (std::vector<std::string>{"a", "b", "only", "c", "d"}));
  verifies(*T.M);
}

TEST(RecursiveValueEraser, DuplicatesEmptyAndUnerasableValues) {
  IRFixture T(ChainIR);
  RecursiveValueEraser E;
  EXPECT_EQ(E.drain(), 0u);
  E.insert(T.value("f", "d"));
  E.insert(T.value("f", "d"));
  E.insert(T.value("f", "x"));                            // an argument of a function
  E.insert(ConstantInt::get(Type::getInt32Ty(T.Ctx), 1)); // a plain constant
  E.insert(&T.fn("f")->getEntryBlock());                  // a block
  // d, then the chain that only d kept alive: c, b, a and only.
  EXPECT_EQ(E.drain(), 5u);
  EXPECT_EQ(T.value("f", "d"), nullptr);
  EXPECT_EQ(T.value("f", "only"), nullptr);
  EXPECT_NE(T.value("f", "keep"), nullptr);
  verifies(*T.M);
}

TEST(RecursiveValueEraser, DestructorDrains) {
  IRFixture T(ChainIR);
  {
    RecursiveValueEraser E;
    E.insert(T.value("f", "c"));
  }
  EXPECT_EQ(T.value("f", "c"), nullptr);
  EXPECT_EQ(T.value("f", "d"), nullptr); // its user
  EXPECT_EQ(T.value("f", "b"), nullptr); // left dead by it
  EXPECT_NE(T.value("f", "keep"), nullptr);
}

// Queued instructions inside a function that is erased first must not be
// touched afterwards (they are freed with the function).
TEST(RecursiveValueEraser, InstructionsOfAnErasedFunctionDropOut) {
  IRFixture T(R"(
@g = global i32 0
define void @victim() {
  %v = load i32, i32* @g
  %w = add i32 %v, 1
  store i32 %w, i32* @g
  ret void
}
define void @caller() {
  call void @victim()
  ret void
}
)");
  RecursiveValueEraser E;
  E.insert(T.fn("victim"));
  E.insert(T.value("victim", "w"));
  E.insert(T.value("victim", "v"));
  EXPECT_EQ(E.drain(), 2u); // the function and its call
  EXPECT_EQ(T.fn("victim"), nullptr);
  EXPECT_NE(T.M->getNamedGlobal("g"), nullptr);
  verifies(*T.M);
}

// Erasing a global takes the instructions that used it through constant
// expressions with it; the rebuilt constant expression is never freed twice.
TEST(RecursiveValueEraser, GlobalWithConstantExpressionUsers) {
  IRFixture T(R"(
@g = global [4 x i32] zeroinitializer
@other = global i32 0
define i32 @f() {
  %v = load i32, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)
  %w = load i32, i32* @other
  %s = add i32 %v, %w
  ret i32 %w
}
)");
  RecursiveValueEraser E;
  E.insert(T.M->getNamedGlobal("g"));
  E.drain();
  EXPECT_EQ(T.M->getNamedGlobal("g"), nullptr);
  EXPECT_EQ(T.value("f", "v"), nullptr);
  EXPECT_EQ(T.value("f", "s"), nullptr);
  EXPECT_NE(T.value("f", "w"), nullptr);
  verifies(*T.M);
}

TEST(RecursiveValueEraser, StandaloneArgument) {
  IRFixture T(ChainIR);
  auto *Placeholder = new Argument(Type::getInt32Ty(T.Ctx), "placeholder");
  cast<Instruction>(T.value("f", "keep"))->setOperand(1, Placeholder);
  RecursiveValueEraser E;
  E.insert(Placeholder);
  EXPECT_EQ(E.drain(), 3u); // placeholder, keep, and the return using keep
}

TEST(ValueReplacer, CollapsesChainsAndErasesDeadOldValues) {
  IRFixture T(R"(
define i32 @f(i32 %x) {
  %a = add i32 %x, 1
  %b = add i32 %x, 2
  %c = add i32 %x, 3
  %u1 = mul i32 %a, %b
  %u2 = mul i32 %u1, %c
  ret i32 %u2
}
)");
  Value *A = T.value("f", "a"), *B = T.value("f", "b"), *C = T.value("f", "c");
  Value *U1 = T.value("f", "u1");
  ValueReplacer R;
  R.add(A, B);
  R.add(B, C);
  R.apply();
  EXPECT_EQ(R.size(), 0u);
  EXPECT_EQ(cast<User>(U1)->getOperand(0), C);
  EXPECT_EQ(cast<User>(U1)->getOperand(1), C);
  EXPECT_EQ(T.value("f", "a"), nullptr);
  EXPECT_EQ(T.value("f", "b"), nullptr);
  verifies(*T.M);
}

// a->b, b->a collapses into a->a; that pair is dropped instead of
// replacing a value by itself.
TEST(ValueReplacer, CycleDropsTheSelfPair) {
  IRFixture T(R"(
define i32 @f(i32 %x) {
  %a = add i32 %x, 1
  %b = add i32 %x, 2
  %u = mul i32 %a, %b
  ret i32 %u
}
)");
  Value *A = T.value("f", "a"), *B = T.value("f", "b"), *U = T.value("f", "u");
  ValueReplacer R;
  R.add(A, B);
  R.add(B, A);
  R.apply();
  EXPECT_EQ(cast<User>(U)->getOperand(0), A);
  EXPECT_EQ(cast<User>(U)->getOperand(1), A);
  EXPECT_EQ(T.value("f", "b"), nullptr);
  verifies(*T.M);
}

TEST(ValueReplacer, EraseAllNamesAndMetadata) {
  IRFixture T(R"(
@g = global i32 0
define i32 @f(i32 %x) {
  %old = load i32, i32* @g, !tbaa !0
  %new = load volatile i32, i32* @g
  %u = add i32 %old, 1
  ret i32 %u
}
!0 = !{!"t"}
)");
  auto *Old = cast<Instruction>(T.value("f", "old"));
  auto *New = cast<Instruction>(T.value("f", "new"));
  New->setName("");
  Value *U = T.value("f", "u");
  {
    // The plain load is left unused and erased; the volatile one it was
    // replaced by has a side effect, so it goes only with eraseAll below.
    ValueReplacer R;
    R.add(Old, New);
    R.apply();
  }
  EXPECT_EQ(New->getName(), "old");
  EXPECT_NE(New->getMetadata(LLVMContext::MD_tbaa), nullptr);
  EXPECT_EQ(cast<User>(U)->getOperand(0), New);

  ValueReplacer All(/*EraseAll=*/true);
  All.add(New, ConstantInt::get(Type::getInt32Ty(T.Ctx), 7));
  All.apply();
  EXPECT_EQ(T.value("f", "old"), nullptr);
  EXPECT_TRUE(isa<ConstantInt>(cast<User>(U)->getOperand(0)));
  verifies(*T.M);
}

TEST(ValueReplacer, KeepsOldValueWithSideEffectsUnlessEraseAll) {
  IRFixture T(R"(
declare i32 @side()
define i32 @f() {
  %old = call i32 @side()
  %u = add i32 %old, 1
  ret i32 %u
}
)");
  Value *Old = T.value("f", "old");
  ValueReplacer R;
  R.add(Old, ConstantInt::get(Type::getInt32Ty(T.Ctx), 3));
  R.apply();
  EXPECT_NE(T.value("f", "old"), nullptr);
}

TEST(ValueReplacer, MismatchedTypesAreReportedNotApplied) {
  IRFixture T(R"(
define i32 @f(i32 %x, i64 %y) {
  %a = add i32 %x, 1
  ret i32 %a
}
)");
  ValueReplacer R;
  R.add(T.value("f", "a"), T.value("f", "y"));
  R.apply();
  EXPECT_NE(T.value("f", "a"), nullptr);
  EXPECT_FALSE(T.firstError().empty());
  verifies(*T.M);
}

} // namespace
