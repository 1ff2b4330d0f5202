#include "target/Analysis/CallGraphInfo.h"

#include "Support/Passes.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

const char *GraphIR = R"(
@table = global void ()* @h
@used_by_g = global i32 0
@ptr_to_used = global i32* @used_by_g
declare void @ext()
define void @f() {
  call void @g()
  call void @h()
  %fp = load void ()*, void ()** @table
  call void %fp()
  ret void
}
define void @g() {
  call void @h()
  call void @k()
  %v = load i32, i32* @used_by_g
  ret void
}
define void @h() { ret void }
define void @k() {
  call void @ext()
  ret void
}
define void @self() {
  call void @self()
  ret void
}
define void @mutual_a() {
  call void @mutual_b()
  ret void
}
define void @mutual_b() {
  call void @mutual_a()
  ret void
}
define void @alone() { ret void }
)";

std::vector<std::string> names(const pxc::FunctionList &L) {
  std::vector<std::string> Out;
  for (Function *F : L)
    Out.push_back(F->getName().str());
  return Out;
}

TEST(CallGraphInfo, ReachableFunctionsBreadthFirst) {
  IRFixture T(GraphIR);
  pxc::CallGraphInfo Info = pxc::buildCallGraphInfo(*T.M);
  using V = std::vector<std::string>;
  const struct {
    const char *root;
    V reached;
  } Rows[] = {
      {"f", {"g", "h", "k", "ext"}}, // the call through a pointer adds nothing
      {"g", {"h", "k", "ext"}},
      {"h", {}},
      {"self", {}}, // a function is never its own callee here
      {"mutual_a", {"mutual_b"}},
      {"ext", {}},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(names(Info.getReachableFunctions(T.fn(R.root))), R.reached) << R.root;

  EXPECT_FALSE(Info.isReachable(T.fn("self"), T.fn("self")));
  EXPECT_TRUE(Info.isReachable(T.fn("f"), T.fn("ext")));
  EXPECT_FALSE(Info.isReachable(T.fn("g"), T.fn("f")));
  EXPECT_TRUE(pxc::callGraphReaches(Info, T.fn("k"), T.fn("f")));
  EXPECT_FALSE(pxc::callGraphReaches(Info, T.fn("f"), T.fn("k")));

  // A function made after the build reaches nothing and is reached by none.
  Function *Late =
      Function::Create(T.fn("h")->getFunctionType(), GlobalValue::ExternalLinkage, "late", *T.M);
  EXPECT_TRUE(Info.getReachableFunctions(Late).empty());
  EXPECT_FALSE(Info.isReachable(T.fn("f"), Late));
}

TEST(CallGraphInfo, UsedWithinCallTree) {
  IRFixture T(GraphIR);
  pxc::CallGraphInfo Info = pxc::buildCallGraphInfo(*T.M);
  GlobalVariable *Used = T.M->getNamedGlobal("used_by_g");
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, Used, T.fn("f")));
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, Used, T.fn("g")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, Used, T.fn("h")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, Used, T.fn("alone")));
  // Nothing uses ptr_to_used itself.
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("ptr_to_used"), T.fn("f")));
  // @table is loaded in f; @h is used through @table's initialiser.
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, T.fn("h"), T.fn("f")));
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, T.value("g", "v"), T.fn("f")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.value("g", "v"), T.fn("k")));
}

// Program-scope globals whose initialisers point at each other (legal in
// OpenCL 2.0) must not send the walk round in circles.
TEST(CallGraphInfo, GlobalsReferringToEachOther) {
  IRFixture T(R"(
%node = type { %node addrspace(1)* }
@a = addrspace(1) global %node { %node addrspace(1)* @b }
@b = addrspace(1) global %node { %node addrspace(1)* @a }
@c = addrspace(1) global %node { %node addrspace(1)* @c }
define spir_kernel void @k() { ret void }
define spir_kernel void @reader(%node addrspace(1)* addrspace(1)* %out) {
  store %node addrspace(1)* @b, %node addrspace(1)* addrspace(1)* %out
  ret void
}
)");
  pxc::CallGraphInfo Info = pxc::buildCallGraphInfo(*T.M);
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("a"), T.fn("k")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("c"), T.fn("reader")));
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("a"), T.fn("reader")));
}

TEST(CallGraphInfo, AnalysisPrinterAndLegacyWrapper) {
  pxc::test::PassFixture T(GraphIR);
  std::string Out;
  raw_string_ostream OS(Out);
  pxc::CallGraphInfoPrinterPass(OS).run(*T.M, T.MAM);
  OS.flush();
  EXPECT_NE(Out.find("@f reaches: @g @h @k @ext\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("@used_by_g used within the call tree of: @f @g\n"), std::string::npos) << Out;
  EXPECT_EQ(CallGraphInfoAnalysis::name(), "CallGraphInfoAnalysis");

  initializeCallGraphInfoWrapperPassPass(*PassRegistry::getPassRegistry());
  const PassInfo *PI =
      PassRegistry::getPassRegistry()->getPassInfo(StringRef("CallGraphInfoWrapper"));
  ASSERT_NE(PI, nullptr);
  EXPECT_EQ(PI->getPassName(), "Wrapper pass for Call Graph Info");
  std::unique_ptr<Pass> P(PI->createPass());
  auto *W = static_cast<pxc::CallGraphInfoWrapperPass *>(P.get());
  EXPECT_EQ(W->getPassName(), "Wrapper pass for Call Graph program analysis CallGraphInfo");
  EXPECT_FALSE(W->runOnModule(*T.M));
  ASSERT_NE(W->getInfo(), nullptr);
  EXPECT_EQ(W->getInfo()->getReachableFunctions(T.fn("g")).size(), 3u);
  W->releaseMemory();
  EXPECT_EQ(W->getInfo(), nullptr);
}

} // namespace
