/*
 * Runs three IR rewriting helpers on small modules parsed from text and inspects what they leave
 * behind: function pointers replaced by integer identifiers, sizes stored into a struct of i32
 * arrays, and one operand blanked across several calls. Each test builds its own fixtures, so no
 * state passes between them. Within the first test the order of the replaceWithId calls matters,
 * because it decides the numbers expected later.
 */
#include "passes/feature/KernelIdTable.h"

#include "../../Support/IR.h"
#include "../../Support/Machine.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

constexpr char FunctionCastsIR[] = R"(
declare void @a(i8*)
declare void @b(i8*)
define void @user(void (i8 addrspace(4)*)** %slot, i64* %islot) {
  store void (i8 addrspace(4)*)* bitcast (void (i8*)* @b to void (i8 addrspace(4)*)*), void (i8 addrspace(4)*)** %slot
  %ca = bitcast void (i8*)* @a to i8*
  store i8* %ca, i8** null
  %cb = bitcast void (i8*)* @b to i32*
  store i32* %cb, i32** null
  ret void
}
)";

// The identifier constant stored by the store of @user at Position.
Value *storedIdentifier(Function *F, unsigned Position) {
  // Only stores are counted, so Position 1 is the store of %ca although a bitcast stands before
  // it. Too few stores give null.
  unsigned N = 0;
  for (Instruction &I : instructions(*F))
    if (auto *S = dyn_cast<StoreInst>(&I))
      if (N++ == Position)
        return S->getValueOperand();
  return nullptr;
}

TEST(KernelIdTable, NumbersFunctionsInOrderOfFirstUse) {
  for (auto [Triple, Bits] : {std::pair<const char *, unsigned>{"zyt", 32}, {"zyt64", 64}}) {
    SCOPED_TRACE(Triple);
    auto TM = test::makeMachine(Triple);
    ASSERT_TRUE(TM);
    test::IRFixture Fx(FunctionCastsIR);
    ASSERT_TRUE(Fx.M);
    // The IR text names no data layout, so the machine's is installed before the table is built.
    // IdType must then be 32 bits wide for zyt and 64 for zyt64.
    Fx.M->setDataLayout(TM->createDataLayout());
    KernelIdTable Table(*Fx.M, nullptr);
    EXPECT_EQ(Table.IdType->getBitWidth(), Bits);
    Function *A = Fx.fn("a"), *B = Fx.fn("b"), *User = Fx.fn("user");
    // This cast is a constant expression without a name, so it is fetched through the store that
    // uses it; %ca and %cb are instructions and can be looked up.
    Constant *CastB = cast<Constant>(storedIdentifier(User, 0));
    Table.replaceWithId(CastB, B);
    Table.replaceWithId(Fx.value("user", "ca"), A);
    Table.replaceWithId(Fx.value("user", "cb"), B);
    // Three replacements cover two functions: @b comes first and gets 1, @a gets 2, and the second
    // cast of @b reuses 1. Identifiers start at 1, so 0 and 3 must find nothing.
    ASSERT_EQ(Table.Ids.size(), 2u);
    EXPECT_EQ(Table.functionWithId(1), B);
    EXPECT_EQ(Table.functionWithId(2), A);
    EXPECT_EQ(Table.functionWithId(0), nullptr);
    EXPECT_EQ(Table.functionWithId(3), nullptr);

    const uint64_t Want[] = {1, 2, 1};
    for (unsigned I = 0; I < 3; ++I) {
      // The stored values are pointers, so each identifier arrives as an integer constant inside
      // an inttoptr expression.
      auto *Id = dyn_cast<ConstantExpr>(storedIdentifier(User, I));
      ASSERT_TRUE(Id) << I;
      EXPECT_EQ(Id->getOpcode(), Instruction::IntToPtr);
      auto *K = cast<ConstantInt>(Id->getOperand(0));
      EXPECT_EQ(K->getBitWidth(), Bits);
      EXPECT_EQ(K->getZExtValue(), Want[I]);
    }
    // An integer use of the identifier type takes the constant itself.
    test::IRFixture Fx2("declare void @k()\n");
    Fx2.M->setDataLayout(TM->createDataLayout());
    KernelIdTable Table2(*Fx2.M, nullptr);
    Constant *AsInt = ConstantExpr::getPtrToInt(Fx2.fn("k"), Table2.IdType);
    auto *G =
        new GlobalVariable(*Fx2.M, Table2.IdType, true, GlobalValue::InternalLinkage, AsInt, "g");
    Table2.replaceWithId(AsInt, Fx2.fn("k"));
    // Constants are uniqued within a context, so comparing the pointers compares type and value.
    EXPECT_EQ(G->getInitializer(), ConstantInt::get(Table2.IdType, 1));
  }
}

constexpr char NdrangeStoresIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
define void @f(%struct.ndrange_t* %nd, i64* %gws, i32* %lws, i64 %n64, i32 %n32) {
  ret void
}
)";

TEST(KernelIdTable, StoresSizesHighestIndexFirst) {
  // With Dims above 1 the argument is a pointer to that many sizes; with Dims 1 it is the size
  // itself, passed by value.
  struct Case {
    const char *Name;
    const char *Arg;
    unsigned Dims;
    unsigned Field;
  } Cases[] = {
      {"two 64-bit sizes", "gws", 2, 0},
      {"three 32-bit sizes", "lws", 3, 1},
      {"one 64-bit size", "n64", 1, 0},
      {"one 32-bit size", "n32", 1, 3},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    test::IRFixture Fx(NdrangeStoresIR);
    ASSERT_TRUE(Fx.M);
    Function *F = Fx.fn("f");
    // @f holds nothing but this return, so every store found later was made by
    // storeCallContextArgument.
    Instruction *Ret = F->getEntryBlock().getTerminator();
    NdrangeFieldWriter W(Fx.value("f", "nd"), Ret);
    storeCallContextArgument(W, Fx.value("f", C.Arg), C.Dims, C.Field);
    EXPECT_FALSE(verifyModule(*Fx.M, &errs()));

    // The stores, in order: which element of which field, and from what.
    SmallVector<std::pair<uint64_t, Value *>, 3> Stores;
    for (Instruction &I : instructions(*F)) {
      auto *S = dyn_cast<StoreInst>(&I);
      if (!S)
        continue;
      EXPECT_TRUE(S->getValueOperand()->getType()->isIntegerTy(32));
      auto *Elem = cast<GetElementPtrInst>(S->getPointerOperand());
      uint64_t K = 0;
      Value *Field = Elem;
      // A store that goes straight through the three-index GEP leaves K at 0, the field's first
      // element.
      if (Elem->getNumIndices() == 1) { // one-index step from the field's first element
        K = cast<ConstantInt>(Elem->getOperand(1))->getZExtValue();
        Field = Elem->getPointerOperand();
      }
      auto *FieldGEP = cast<GetElementPtrInst>(Field);
      ASSERT_EQ(FieldGEP->getNumIndices(), 3u);
      // Operand 0 is the base pointer, so operand 2 is the second index, which selects the struct
      // field.
      EXPECT_EQ(cast<ConstantInt>(FieldGEP->getOperand(2))->getZExtValue(), C.Field);
      Stores.push_back({K, S->getValueOperand()});
    }
    if (C.Dims == 1) {
      ASSERT_EQ(Stores.size(), 1u);
      Value *Arg = Fx.value("f", C.Arg);
      Value *Stored = Stores[0].second;
      if (Arg->getType()->isIntegerTy(64))
        EXPECT_TRUE(isa<TruncInst>(Stored) && cast<TruncInst>(Stored)->getOperand(0) == Arg);
      else
        EXPECT_EQ(Stored, Arg);
      continue;
    }
    ASSERT_EQ(Stores.size(), C.Dims);
    for (unsigned I = 0; I < C.Dims; ++I) {
      // For three sizes the elements written are 2, 1, 0, and each must be loaded from the same
      // index of the argument.
      EXPECT_EQ(Stores[I].first, C.Dims - 1 - I);
      Value *Stored = Stores[I].second;
      if (auto *T = dyn_cast<TruncInst>(Stored))
        Stored = T->getOperand(0);
      auto *L = dyn_cast<LoadInst>(Stored);
      ASSERT_TRUE(L);
      auto *From = cast<GetElementPtrInst>(L->getPointerOperand());
      EXPECT_EQ(From->getPointerOperand(), Fx.value("f", C.Arg));
      EXPECT_EQ(cast<ConstantInt>(From->getOperand(1))->getZExtValue(), C.Dims - 1 - I);
    }
  }
}

TEST(KernelIdTable, RewrittenOperandDropsNoundef) {
  test::IRFixture Fx(R"(
declare void @callee(i32 noundef, i32 noundef)
define void @f(i32 %x) {
  call void @callee(i32 noundef %x, i32 noundef %x)
  call void @callee(i32 noundef 3, i32 noundef %x)
  ret void
}
)");
  ASSERT_TRUE(Fx.M);
  SmallVector<Instruction *, 2> Calls;
  for (Instruction &I : instructions(*Fx.fn("f")))
    if (isa<CallInst>(I))
      Calls.push_back(&I);
  rewriteCallOperand(Calls.data(), Calls.size(), 0);
  for (Instruction *I : Calls) {
    auto *Call = cast<CallInst>(I);
    EXPECT_TRUE(isa<UndefValue>(Call->getArgOperand(0)));
    EXPECT_EQ(Call->getArgOperand(1), Fx.value("f", "x"));
    // paramHasAttr also looks at the called function's declaration, so this holds only if both the
    // call and @callee lost the attribute. Passing undef to a noundef parameter would be undefined
    // behaviour.
    EXPECT_FALSE(Call->paramHasAttr(0, Attribute::NoUndef));
    EXPECT_TRUE(Call->paramHasAttr(1, Attribute::NoUndef));
  }
  EXPECT_FALSE(Fx.fn("callee")->hasParamAttribute(0, Attribute::NoUndef));
  // %x started with three uses; the first call's operand 0 is gone, which leaves operand 1 of each
  // call.
  EXPECT_EQ(Fx.value("f", "x")->getNumUses(), 2u);
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
}

} // namespace
