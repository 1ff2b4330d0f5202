#include "target/Utils/CacheConfig.h"
#include "target/Utils/CoefficientUpdateTasks.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/NameUtils.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

using namespace llvm;
using pxc::test::IRFixture;

namespace {

TEST(DecodeLengthPrefixedName, Forms) {
  const struct {
    const char *in, *out;
  } Rows[] = {
      {"_I4nameRest", "name"},
      {"_I3abcdef", "abc"},
      {"_I10ab", "ab"},
      {"_Ifoo", ""},
      {"_I42", "_I42"},
      {"x_I3abc", "x_I3abc"},
      {"_I", "_I"},
      {"plain", "plain"},
      {"_I99999999999999999999999x", "x"}, // a length past any string
  };
  for (const auto &R : Rows)
    EXPECT_EQ(pxc::decodeLengthPrefixedName(R.in), R.out) << R.in;
}

TEST(ParseDecimal, Bounds) {
  unsigned V = 77;
  EXPECT_TRUE(pxc::parseDecimalU32("4294967295", V));
  EXPECT_EQ(V, 4294967295u);
  for (const char *Bad :
       {"4294967296", "", "-1", "+1", "12a", " 1", "0x10", "99999999999999999999999"}) {
    V = 77;
    EXPECT_FALSE(pxc::parseDecimalU32(Bad, V)) << Bad;
    EXPECT_EQ(V, 77u);
    EXPECT_EQ(pxc::parseDecimalU32OrZero(Bad), 0u);
  }
}

TEST(FindMetadataEntry, SkipsOperandZeroAndOddShapes) {
  IRFixture T(R"(
define void @f() { ret void }
!named = !{!0}
!0 = !{!"ExeModel", !1, !"loose", !2, !3}
!1 = !{i32 1}
!2 = !{!"Other", !"x"}
!3 = !{!"ExeModel", !"Fragment"}
)");
  MDNode *Tuple = T.M->getNamedMetadata("named")->getOperand(0);
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "ExeModel"), Tuple->getOperand(4).get());
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "Other"), Tuple->getOperand(3).get());
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "loose"), nullptr);
  EXPECT_EQ(pxc::findMetadataEntry(nullptr, "ExeModel"), nullptr);
}

TEST(CopyInstructionMetadata, TBAAOnlyOntoMemoryAccesses) {
  IRFixture T(R"(
define i32 @f(i32* %p) {
  %from = load i32, i32* %p, !tbaa !0, !range !1
  %to = load i32, i32* %p
  %gep = getelementptr i32, i32* %p, i32 1
  %plain = add i32 %from, 1
  ret i32 %plain
}
!0 = !{!"t"}
!1 = !{i32 0, i32 10}
)");
  auto *From = cast<Instruction>(T.value("f", "from"));
  auto *To = cast<Instruction>(T.value("f", "to"));
  auto *Gep = cast<Instruction>(T.value("f", "gep"));
  From->setDebugLoc(DebugLoc());
  pxc::copyInstructionMetadata(From, To, {Gep});
  EXPECT_NE(To->getMetadata(LLVMContext::MD_tbaa), nullptr);
  EXPECT_NE(To->getMetadata(LLVMContext::MD_range), nullptr);
  EXPECT_EQ(Gep->getMetadata(LLVMContext::MD_tbaa), nullptr);
  EXPECT_NE(Gep->getMetadata(LLVMContext::MD_range), nullptr);
  // No attachments: nothing changes.
  pxc::copyInstructionMetadata(cast<Instruction>(T.value("f", "plain")), To);
  EXPECT_NE(To->getMetadata(LLVMContext::MD_tbaa), nullptr);
}

TEST(CloneFunctionWithSuffix, NamesAndUniqueness) {
  IRFixture T("define i32 @k(i32 %x) {\n  %y = add i32 %x, 1\n  ret i32 %y\n}\n");
  Function *K = T.fn("k");
  Function *A = pxc::cloneFunctionWithSuffix(K, "_duplicate");
  Function *B = pxc::cloneFunctionWithSuffix(K, "_duplicate");
  EXPECT_EQ(A->getName(), "k_duplicate");
  EXPECT_NE(B->getName(), "k_duplicate");
  EXPECT_TRUE(B->getName().startswith("k_duplicate"));
  EXPECT_EQ(A->getParent(), T.M.get());
  EXPECT_FALSE(A->isDeclaration());
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

TEST(RemapOperands, MappedOperandsOnly) {
  IRFixture T("define i32 @f(i32 %x, i32 %y) {\n  %s = add i32 %x, %y\n  ret i32 %s\n}\n");
  ValueToValueMapTy Map;
  Map[T.value("f", "x")] = T.value("f", "y");
  auto *S = cast<Instruction>(T.value("f", "s"));
  pxc::remapOperands(S, Map);
  EXPECT_EQ(S->getOperand(0), T.value("f", "y"));
  EXPECT_EQ(S->getOperand(1), T.value("f", "y"));
}

TEST(CoefficientUpdateTasks, CreateOnceAndFind) {
  IRFixture T(R"(
define void @k(i32 %a, float %b) {
entry:
  %x = alloca i32
  ret void
}
)");
  Function *K = T.fn("k");
  EXPECT_EQ(pxc::getCoefficientUpdateTask(K), nullptr);
  ValueToValueMapTy Map;
  Instruction *Point = pxc::createCoefficientUpdateTask(Map, K);
  Function *Task = pxc::getCoefficientUpdateTask(K);
  ASSERT_NE(Task, nullptr);
  EXPECT_EQ(Task->getName(), "__VEM_CoefficientUpdateTask_k");
  EXPECT_TRUE(pxc::isCoefficientUpdateTask(Task));
  EXPECT_FALSE(pxc::isCoefficientUpdateTask(K));
  EXPECT_TRUE(isa<ReturnInst>(Point));
  EXPECT_EQ(Point->getFunction(), Task);
  EXPECT_TRUE(Task->hasFnAttribute(Attribute::NoInline));
  EXPECT_EQ(Map[K->getArg(1)], Task->getArg(1));
  EXPECT_EQ(Task->getArg(0)->getName(), "a");
  auto *First = dyn_cast<CallInst>(&K->getEntryBlock().front());
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->getCalledFunction(), Task);
  // A second request finds the same task.
  EXPECT_EQ(pxc::createCoefficientUpdateTask(Map, K), Point);
  EXPECT_EQ(T.M->getNamedMetadata("__VEM_CoefficientUpdateTasks")->getNumOperands(), 1u);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));

  Function *Short = Function::Create(K->getFunctionType(), GlobalValue::ExternalLinkage,
                                     "__VEM_CoefficientUpdateTask", *T.M);
  EXPECT_FALSE(pxc::isCoefficientUpdateTask(Short));
}

TEST(AttachCacheConfig, LoadsAndStores) {
  IRFixture T(R"(
declare i32 @hload(i32*, i32, i32)
declare void @hstore(i32*, i32, i32, i32)
define i32 @f(i32* %p, i32 %v) {
  %l = call i32 @hload(i32* %p, i32 1, i32 3)
  %l7 = call i32 @hload(i32* %p, i32 1, i32 7)
  %lv = call i32 @hload(i32* %p, i32 1, i32 %v)
  call void @hstore(i32* %p, i32 %l, i32 0, i32 2)
  %s1 = add i32 %l7, %lv
  ret i32 %s1
}
)");
  IRBuilder<> B(T.Ctx);
  auto Word = [&](Instruction *I) {
    MDNode *N = I->getMetadata("vemCacheCfg");
    return N ? mdconst::extract<ConstantInt>(N->getOperand(0))->getZExtValue() : ~0ull;
  };
  auto *L = cast<CallInst>(T.value("f", "l"));
  ASSERT_TRUE(pxc::attachCacheConfig(B, L, T.Ctx, true));
  auto *Load = dyn_cast_or_null<LoadInst>(T.value("f", "l"));
  ASSERT_NE(Load, nullptr);
  EXPECT_EQ(Word(Load), 0x10002u);

  auto *L7 = cast<CallInst>(T.value("f", "l7"));
  ASSERT_TRUE(pxc::attachCacheConfig(B, L7, T.Ctx, true));
  auto *Load7 = dyn_cast_or_null<LoadInst>(T.value("f", "l7"));
  ASSERT_NE(Load7, nullptr);
  EXPECT_EQ(Word(Load7), 2u);

  auto *LV = cast<CallInst>(T.value("f", "lv"));
  EXPECT_FALSE(pxc::attachCacheConfig(B, LV, T.Ctx, true));
  EXPECT_EQ(T.value("f", "lv"), LV);

  CallInst *Store = nullptr;
  for (Instruction &I : T.fn("f")->getEntryBlock())
    if (auto *C = dyn_cast<CallInst>(&I); C && C->getCalledFunction()->getName() == "hstore")
      Store = C;
  ASSERT_NE(Store, nullptr);
  ASSERT_TRUE(pxc::attachCacheConfig(B, Store, T.Ctx, false));
  StoreInst *S = nullptr;
  for (Instruction &I : T.fn("f")->getEntryBlock())
    if (auto *SI = dyn_cast<StoreInst>(&I))
      S = SI;
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(Word(S), 0x8000u);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

} // namespace
