//===- TreeGlobalUsesTest.cpp - The globals a call tree uses --------------===//

#include "pxwriter/TreeGlobalUses.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// Uses through expressions, aggregates, chains and cycles of initialisers,
// a personality, a block address, an alias and debug metadata; globals
// used only outside a tree, only by a dead constant, or by nothing.
const char *TreeIR = R"(
@direct = addrspace(3) global [4 x i32] zeroinitializer
@through_gep = addrspace(3) global [8 x float] zeroinitializer
@in_aggregate = global i32 0
@aggregate = global { i32*, i32 } { i32* @in_aggregate, i32 1 }
@chain_end = global i32 0
@chain_mid = global i32* @chain_end
@chain_start = global i32** @chain_mid
@cycle_a = global i8* bitcast (i8** @cycle_b to i8*)
@cycle_b = global i8* bitcast (i8** @cycle_a to i8*)
@personality_data = global i32 0
@aliased = global i32 0
@alias = alias i32, i32* @aliased
@for_address = global i8* blockaddress(@with_label, %target)
@only_in_other = addrspace(3) global i32 0
@dead_expression_only = global i32 0
@unused = global i32 0
@in_metadata = global i32 0

declare i32 @personality(...)
declare void @llvm.dbg.value(metadata, metadata, metadata)
declare void @external()

define i32 @personality_user() personality i32 (...)* bitcast (i32* @personality_data to i32 (...)*) {
  ret i32 0
}

define void @with_label() {
  br label %target
target:
  ret void
}

define void @leaf() {
  %p = getelementptr [8 x float], [8 x float] addrspace(3)* @through_gep, i32 0, i32 3
  store float 1.0, float addrspace(3)* %p
  %q = load i32**, i32*** @chain_start
  %r = load i8*, i8** @cycle_a
  %s = load i32, i32* @alias
  ret void
}

define void @middle() !dbg !2 {
  call void @leaf()
  %a = load i32*, i32** getelementptr ({ i32*, i32 }, { i32*, i32 }* @aggregate, i32 0, i32 0)
  %f = ptrtoint i32 ()* @personality_user to i64
  %b = load i8*, i8** @for_address
  call void @llvm.dbg.value(metadata i32* @in_metadata, metadata !1, metadata !DIExpression()), !dbg !5
  ret void
}

define void @kernel() {
  %d = getelementptr [4 x i32], [4 x i32] addrspace(3)* @direct, i32 0, i32 1
  store i32 7, i32 addrspace(3)* %d
  call void @middle()
  call void @external()
  ret void
}

define void @other() {
  store i32 1, i32 addrspace(3)* @only_in_other
  ret void
}

!llvm.dbg.cu = !{!3}
!llvm.module.flags = !{!0}
!0 = !{i32 2, !"Debug Info Version", i32 3}
!1 = !DILocalVariable(name: "x", scope: !2)
!2 = distinct !DISubprogram(name: "middle", scope: !4, file: !4, spFlags: DISPFlagDefinition, unit: !3)
!3 = distinct !DICompileUnit(language: DW_LANG_C99, file: !4)
!4 = !DIFile(filename: "t.cl", directory: "/")
!5 = !DILocation(line: 1, scope: !2)
)";

// One parsed module and one call graph over it, shared by both tests. Members are constructed in
// declaration order, so F has to stay above Graph, whose initialiser reads F.M. gtest makes a new
// fixture for each test.
struct TreeGlobalUses : ::testing::Test {
  IRFixture F{TreeIR};
  CallGraphInfo Graph{*F.M};
};

// Gets the same answer two ways for each pair of a defined function and a global: from the set
// collectTreeGlobals builds once per tree, and from isUsedWithinTree asked about that one global.
// The fixed list of names is left to the next test.
TEST_F(TreeGlobalUses, AnswersAsTheWalkUpFromEachGlobal) {
  ASSERT_TRUE(F.M);
  // A constant made but used by no instruction is a user of its global.
  (void)ConstantExpr::getBitCast(F.M->getNamedGlobal("dead_expression_only"),
                                 Type::getInt8PtrTy(F.Ctx));
  // Functions with a body all serve as roots, not just @kernel: @other, for example, is the one
  // whose instructions store to @only_in_other.
  for (Function &Root : *F.M) {
    if (Root.isDeclaration())
      continue;
    CallTree Tree = getCallTree(Graph, &Root);
    TreeGlobals Used = collectTreeGlobals(Tree);
    for (GlobalVariable &G : F.M->globals())
      EXPECT_EQ(Used.count(&G) != 0, isUsedWithinTree(Tree, &G))
          << "@" << G.getName().str() << " in the tree of @" << Root.getName().str();
  }
}

TEST_F(TreeGlobalUses, KernelTreeUsesWhatItReaches) {
  ASSERT_TRUE(F.M);
  TreeGlobals Used = collectTreeGlobals(getCallTree(Graph, F.fn("kernel")));
  // Names are gathered by walking the module, so they come out in declaration order whatever order
  // the set keeps. Each is followed by a space, hence the one that ends the expected text.
  std::string Names;
  for (GlobalVariable &G : F.M->globals())
    if (Used.count(&G))
      Names += G.getName().str() + " ";
  // @kernel uses @direct itself and reaches @leaf through @middle. @chain_start leads on to
  // @chain_mid and @chain_end, @cycle_a to @cycle_b, and @aggregate to @in_aggregate.
  // @personality_data counts because @middle takes the address of @personality_user. The load
  // through @alias shows up as @aliased, since globals() does not list aliases. @in_metadata is
  // absent although a debug call in @middle names it.
  EXPECT_EQ(Names, "direct through_gep in_aggregate aggregate chain_end chain_mid chain_start "
                   "cycle_a cycle_b personality_data aliased for_address ");
}

} // namespace
