/*
 * Builds atomic read-modify-writes and atomic stores from optional constant order and scope
 * operands and checks the ordering, sync scope and alignment they get. The first test crosses the
 * order table with the scope table and builds both instructions in a fresh module for each pair.
 * The second passes values whose type does not fit the pointer and expects null with the block
 * left as it was.
 */
#include "passes/feature/ScopedAtomics.h"

#include "../../Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <optional>

using namespace llvm;
using namespace pxc;

namespace {

constexpr char AtomicsIR[] = R"(
define void @f(i32 addrspace(1)* %p, i32 %v) {
  ret void
}
)";

// Every memory order and scope the program may give, absent, unlisted and
// out of range ones included, through both builders.
TEST(ScopedAtomics, EveryOrderAndScope) {
  using AO = AtomicOrdering;
  // The two result columns differ where a store cannot carry the order: 1 gives Acquire for the
  // read-modify-write but Monotonic for the store, and 3 gives AcquireRelease against Release. An
  // absent order and the unlisted 7 both end as SequentiallyConsistent.
  const struct {
    std::optional<uint64_t> Order;
    AO RMW, Store;
  } Orders[] = {
      {std::nullopt, AO::SequentiallyConsistent, AO::SequentiallyConsistent},
      {0, AO::Monotonic, AO::Monotonic},
      {1, AO::Acquire, AO::Monotonic}, // a store takes no acquire
      {2, AO::Release, AO::Release},
      {3, AO::AcquireRelease, AO::Release},
      {4, AO::SequentiallyConsistent, AO::SequentiallyConsistent},
      {7, AO::SequentiallyConsistent, AO::SequentiallyConsistent},
  };
  const struct {
    std::optional<uint64_t> Scope;
    const char *Name; // "" the system scope, "singlethread" the thread's
  } Scopes[] = {
      {std::nullopt, ""},     {0, "singlethread"}, {1, "work_group"}, {2, "work_group"}, {3, ""},
      {4, "all_svm_devices"}, {5, "all_devices"},  {6, ""},           {1000, ""},
  };
  for (const auto &O : Orders)
    for (const auto &S : Scopes) {
      SCOPED_TRACE(testing::Message() << "order " << (O.Order ? int(*O.Order) : -1) << ", scope "
                                      << (S.Scope ? int(*S.Scope) : -1));
      test::IRFixture Fx(AtomicsIR);
      ASSERT_TRUE(Fx.M);
      Type *I32 = Type::getInt32Ty(Fx.Ctx);
      // The cast to IntegerType picks the overload that returns a ConstantInt rather than a plain
      // Constant. A null pointer stands for an operand the program did not give.
      ConstantInt *Order = O.Order ? ConstantInt::get(cast<IntegerType>(I32), *O.Order) : nullptr;
      ConstantInt *Scope = S.Scope ? ConstantInt::get(cast<IntegerType>(I32), *S.Scope) : nullptr;
      // Both instructions go in front of the ret, because nothing may follow a block's terminator.
      Instruction *Ret = Fx.fn("f")->getEntryBlock().getTerminator();
      Value *P = Fx.value("f", "p"), *V = Fx.value("f", "v");
      AtomicRMWInst *RMW = createAtomicRMWScoped(Ret, AtomicRMWInst::Add, P, V, Order, Scope);
      StoreInst *Store = createAtomicStoreScoped(Ret, P, V, Order, Scope);
      ASSERT_TRUE(RMW && Store);
      // verifyModule returns true when the module is broken, so false is the good result.
      EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
      EXPECT_EQ(RMW->getOrdering(), O.RMW);
      EXPECT_EQ(Store->getOrdering(), O.Store);
      // An i32 takes 4 bytes, and both builders are expected to set that alignment.
      EXPECT_EQ(RMW->getAlign().value(), 4u);
      EXPECT_EQ(Store->getAlign().value(), 4u);
      for (SyncScope::ID Id : {RMW->getSyncScopeID(), Store->getSyncScopeID()}) {
        std::string Want = S.Name;
        if (Want.empty())
          EXPECT_EQ(Id, SyncScope::System);
        else if (Want == "singlethread")
          EXPECT_EQ(Id, SyncScope::SingleThread);
        else
          EXPECT_EQ(Id, Fx.Ctx.getOrInsertSyncScopeID(Want));
      }
    }
}

TEST(ScopedAtomics, TypesThatDoNotFitBuildNothing) {
  test::IRFixture Fx(R"(
define void @f(i32 addrspace(1)* %p, i64 %wide, float %x) {
  ret void
}
)");
  ASSERT_TRUE(Fx.M);
  Instruction *Ret = Fx.fn("f")->getEntryBlock().getTerminator();
  Value *P = Fx.value("f", "p");
  EXPECT_EQ(
      createAtomicRMWScoped(Ret, AtomicRMWInst::Add, P, Fx.value("f", "wide"), nullptr, nullptr),
      nullptr);
  EXPECT_EQ(createAtomicStoreScoped(Ret, P, Fx.value("f", "x"), nullptr, nullptr), nullptr);
  // Only the ret is left, so a refused build must not leave a cast or other helper instruction
  // behind.
  EXPECT_EQ(Fx.fn("f")->getEntryBlock().size(), 1u);
}

} // namespace
