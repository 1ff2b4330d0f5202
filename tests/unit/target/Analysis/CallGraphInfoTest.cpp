/*
 * Checks which functions a function can reach through calls, and whether a value is used anywhere
 * in the call tree below a root. The tests build the graph once from parsed IR and then only query
 * it, so later changes to the module do not show up in it. One test walks LLVM's own CallGraph and
 * demands the same result for every function, while the others use small graphs with written-out
 * answers. Cycles, both among calls and among global initialisers, run through the cases because
 * each walk has to end on them.
 */
#include "target/Analysis/CallGraphInfo.h"

#include "Support/Passes.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// h is called from both f and g, so it could be met twice. f also calls through a pointer loaded
// from @table, whose initialiser names h. self and the mutual pair are the call cycles, and
// @used_by_g has a load in g and a use in another global's initialiser.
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

// Keeps the list's order, so the comparisons below check the order of the walk too.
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
  // From f the direct callees g and h come first, then k from g, then ext from k. h is not
  // repeated when g is expanded, and mutual_a does not list itself when mutual_b calls back.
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
  // The arguments are the other way round from isReachable: the callee comes first and the root
  // second, so this asks whether f reaches k.
  EXPECT_TRUE(pxc::callGraphReaches(Info, T.fn("k"), T.fn("f")));
  EXPECT_FALSE(pxc::callGraphReaches(Info, T.fn("f"), T.fn("k")));

  // A function made after the build reaches nothing and is reached by none.
  Function *Late =
      Function::Create(T.fn("h")->getFunctionType(), GlobalValue::ExternalLinkage, "late", *T.M);
  // The graph is a snapshot, and a function it does not know is answered with an empty list.
  EXPECT_TRUE(Info.getReachableFunctions(Late).empty());
  EXPECT_FALSE(Info.isReachable(T.fn("f"), Late));
}

// The functions F reaches over LLVM's own call graph, breadth-first (none
// for a function the graph leaves out, as it does debug intrinsics).
std::vector<std::string> reachedByLLVM(const CallGraph &CG, const Function *F) {
  std::vector<std::string> Out;
  // Stays null for a function that has no entry in the graph, which then reaches nothing.
  const CallGraphNode *Start = nullptr;
  for (const auto &Entry : CG)
    if (Entry.first == F)
      Start = Entry.second.get();
  if (!Start)
    return Out;
  // The start counts as seen from the outset, so a recursive function is not listed among its own
  // callees, the same rule buildCallGraphInfo follows.
  std::set<const CallGraphNode *> Seen{Start};
  std::deque<const CallGraphNode *> Queue{Start};
  while (!Queue.empty()) {
    const CallGraphNode *N = Queue.front();
    Queue.pop_front();
    // Calls with an unknown target lead to a node without a function and are passed over. The
    // insert succeeds only on the first visit, which removes repeats and ends cycles.
    for (const CallGraphNode::CallRecord &Edge : *N)
      if (Edge.second->getFunction() && Seen.insert(Edge.second).second) {
        Out.push_back(Edge.second->getFunction()->getName().str());
        Queue.push_back(Edge.second);
      }
  }
  return Out;
}

// The call sites LLVM's graph treats apart: intrinsics (a memory copy, a
// debug value, a statepoint that may call anything), calls through
// pointers and through a cast callee, callback metadata, invokes, repeated
// and recursive calls. Every function must reach what it reaches there.
TEST(CallGraphInfo, ReachesWhatLLVMsCallGraphReaches) {
  IRFixture T(R"(
declare void @ext()
declare !callback !0 void @broker(void (i8*)*, i8*)
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
declare void @llvm.dbg.value(metadata, metadata, metadata)
declare token @llvm.experimental.gc.statepoint.p0f_isVoidf(i64, i32, void ()*, i32, i32, ...)
declare i32 @personality(...)
define void @cb(i8* %p) {
  call void @leaf()
  ret void
}
define void @leaf() {
  call void @ext()
  call void @leaf()
  ret void
}
define void @other() { ret void }
define void @root(i8* %a, i8* %b, void ()* %fp) personality i32 (...)* @personality {
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %a, i8* %b, i64 4, i1 false)
  call void @llvm.dbg.value(metadata i8* %a, metadata !1, metadata !DIExpression())
  %t = call token (i64, i32, void ()*, i32, i32, ...) @llvm.experimental.gc.statepoint.p0f_isVoidf(i64 0, i32 0, void ()* @other, i32 0, i32 0, i32 0, i32 0)
  call void %fp()
  call void bitcast (void ()* @other to void (i8*)*)(i8* %a)
  call void @broker(void (i8*)* @cb, i8* %a)
  call void @leaf()
  call void @leaf()
  invoke void @ext() to label %done unwind label %lp
done:
  ret void
lp:
  %l = landingpad { i8*, i32 } cleanup
  ret void
}
!0 = !{!2}
!1 = !DILocalVariable(name: "a", scope: !3)
!2 = !{i64 0, i64 1, i1 false}
!3 = distinct !DISubprogram(name: "root", unit: !4)
!4 = distinct !DICompileUnit(language: DW_LANG_C99, file: !5)
!5 = !DIFile(filename: "a.c", directory: "/")
)");
  pxc::CallGraphInfo Info = pxc::buildCallGraphInfo(*T.M);
  CallGraph CG(*T.M);
  // Declarations and intrinsics are compared as well, not just the functions with a body.
  for (const Function &F : *T.M)
    EXPECT_EQ(names(Info.getReachableFunctions(&F)), reachedByLLVM(CG, &F)) << F.getName().str();
  // A written-out list, since two equal results could both be empty. cb is here only through the
  // callback metadata on broker. other is missing because root names it only in the statepoint and
  // behind a cast, and the memory copy intrinsic is missing too.
  EXPECT_EQ(names(Info.getReachableFunctions(T.fn("root"))),
            (std::vector<std::string>{"broker", "cb", "leaf", "ext"}));
}

TEST(CallGraphInfo, UsedWithinCallTree) {
  IRFixture T(GraphIR);
  pxc::CallGraphInfo Info = pxc::buildCallGraphInfo(*T.M);
  GlobalVariable *Used = T.M->getNamedGlobal("used_by_g");
  // The load sits in g. That counts for g itself, as the root belongs to its own tree, and for f,
  // which calls g.
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, Used, T.fn("f")));
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, Used, T.fn("g")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, Used, T.fn("h")));
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, Used, T.fn("alone")));
  // Nothing uses ptr_to_used itself.
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("ptr_to_used"), T.fn("f")));
  // @table is loaded in f; @h is used through @table's initialiser.
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, T.fn("h"), T.fn("f")));
  // Nothing uses v, so it is the place of the load itself that counts: it stands in g, which is in
  // f's tree but not in k's.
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
  // Following the users of a leads to b's initialiser and from there back to a, so the walk must
  // remember what it has visited. No instruction is met on the way, hence false.
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("a"), T.fn("k")));
  // c is used by its own initialiser alone, the shortest such cycle.
  EXPECT_FALSE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("c"), T.fn("reader")));
  // a is used by b's initialiser, and reader stores b, so the use is found through one global in
  // between.
  EXPECT_TRUE(pxc::isUsedWithinCallTree(Info, T.M->getNamedGlobal("a"), T.fn("reader")));
}

TEST(CallGraphInfo, AnalysisPrinterAndLegacyWrapper) {
  pxc::test::PassFixture T(GraphIR);
  std::string Out;
  raw_string_ostream OS(Out);
  pxc::CallGraphInfoPrinterPass(OS).run(*T.M, T.MAM);
  // Out is complete only after the flush.
  OS.flush();
  EXPECT_NE(Out.find("@f reaches: @g @h @k @ext\n"), std::string::npos) << Out;
  // The printer lists f along with g because the load in g lies within f's call tree.
  EXPECT_NE(Out.find("@used_by_g used within the call tree of: @f @g\n"), std::string::npos) << Out;
  EXPECT_EQ(CallGraphInfoAnalysis::name(), "CallGraphInfoAnalysis");

  // The lookup by argument string below finds the pass only after this registration.
  initializeCallGraphInfoWrapperPassPass(*PassRegistry::getPassRegistry());
  const PassInfo *PI =
      PassRegistry::getPassRegistry()->getPassInfo(StringRef("CallGraphInfoWrapper"));
  ASSERT_NE(PI, nullptr);
  EXPECT_EQ(PI->getPassName(), "Wrapper pass for Call Graph Info");
  std::unique_ptr<Pass> P(PI->createPass());
  auto *W = static_cast<pxc::CallGraphInfoWrapperPass *>(P.get());
  // The registry entry and the pass object each carry a name of their own, and the two texts
  // differ.
  EXPECT_EQ(W->getPassName(), "Wrapper pass for Call Graph program analysis CallGraphInfo");
  EXPECT_FALSE(W->runOnModule(*T.M));
  ASSERT_NE(W->getInfo(), nullptr);
  // g reaches h, k and ext.
  EXPECT_EQ(W->getInfo()->getReachableFunctions(T.fn("g")).size(), 3u);
  // The wrapper owns the result and drops it here, so nothing obtained through getInfo() may be
  // kept beyond this call.
  W->releaseMemory();
  EXPECT_EQ(W->getInfo(), nullptr);
}

} // namespace
