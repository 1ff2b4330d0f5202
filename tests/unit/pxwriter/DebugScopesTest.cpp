// Scopes, subprograms and variables of the debug entry tree, the copies of
// inlined code and the values recorded as holding each variable.
#include "DebugFixture.h"

#include "llvm/IR/Function.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace pxc::test {
namespace {

// The entry tree is built in the constructor, so lookups by metadata number work from the first
// line of a test. The helpers take the numbers of the nodes in ScopeKernel.
struct ScopeFixture : DebugFixture {
  ScopeFixture() : DebugFixture(ScopeKernel) { Builder.buildModuleEntries(); }

  PXDebugEntry *entry(unsigned N) { return Builder.lookupNode(node(N)); }
  // A node without an entry gives null, which callers check, but an entry of another kind trips
  // the assertion in the cast.
  PXDebugVariable *variable(unsigned N) { return cast_or_null<PXDebugVariable>(entry(N)); }
  std::vector<std::string> holders(PXDebugVariable *V) {
    std::vector<std::string> Names;
    // The builder gives null for a variable with no recorded values, and that becomes an empty
    // list here. Otherwise the names keep the order in which the values were recorded, which the
    // rows below depend on.
    if (const auto *Values = Builder.getHoldingValues(V))
      for (const Value *X : *Values)
        Names.push_back(X->getName().str());
    return Names;
  }
};

TEST(DebugScopes, SubprogramsAndTheirScopes) {
  ScopeFixture F;
  auto *K = cast<PXDebugSubprogram>(F.entry(10));
  EXPECT_EQ(K->name, "k");
  EXPECT_EQ(K->linkageName, "k_link") << "the leading \\01 goes";
  EXPECT_TRUE(K->isPrototype);
  EXPECT_TRUE(K->isDefinition);
  EXPECT_TRUE(K->isNotStatic);
  EXPECT_FALSE(K->isInlined);
  EXPECT_EQ(K->line, 3u);
  // Compared by address: a kernel that returns nothing refers to the builder's one void entry and
  // not to null or to an equal copy.
  EXPECT_EQ(K->returnType, F.Builder.getVoidType());
  auto *Space = cast<PXDebugNamespace>(K->parent);
  EXPECT_EQ(Space->name, "(anonymous namespace)");
  EXPECT_EQ(Space->parent, F.Builder.getCompileUnits().front());

  auto *Block = cast<PXDebugLexicalBlock>(F.entry(17));
  // The parent chain runs from the block to the kernel, on to the anonymous namespace and ends at
  // the compile unit, so a scope can be followed outwards through parent alone.
  EXPECT_EQ(Block->parent, K);
  EXPECT_EQ(Block->line, 4u);
  EXPECT_EQ(Block->fileName, "k.cl");

  auto *Declared = F.Builder.getSubprogram(F.node<DISubprogram>(40));
  EXPECT_FALSE(Declared->isDefinition);
  // A function that is merely declared still gets a child for each of its two parameters, with the
  // same tag 5 as the parameters of a defined function. The count is asserted first so that a
  // missing child stops the test.
  ASSERT_EQ(Declared->children.size(), 2u);
  for (PXDebugEntry *Child : Declared->children) {
    auto *Arg = cast<PXDebugArgument>(Child);
    EXPECT_FALSE(Arg->isSpecified);
    EXPECT_EQ(Arg->dwarfTag, 5u);
  }
  EXPECT_EQ(Declared->returnType, F.type(2));
}

TEST(DebugScopes, VariablesAndWhatHoldsThem) {
  ScopeFixture F;
  struct Row {
    unsigned node;
    uint32_t tag;
    unsigned parentNode;
    std::vector<std::string> holders;
  } Rows[] = {
      {13, 5, 10, {"a"}},         // a parameter
      {14, 0x34, 17, {"x"}},      // declared in the block
      {15, 0x34, 10, {}},         // only through an expression: ignored
      {16, 0x34, 10, {"b", "a"}}, // the constant holds nothing; two values in order
      {31, 5, 30, {}},            // g's parameter: only its inlined copy is held
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE("!" + std::to_string(R.node));
    PXDebugVariable *V = F.variable(R.node);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->dwarfTag, R.tag);
    // The parent is the scope that declares the variable, so !14 sits under block !17 while !13,
    // !15 and !16 sit directly under the kernel !10.
    EXPECT_EQ(V->parent, F.entry(R.parentNode));
    EXPECT_EQ(V->fileName, "k.cl");
    // The comparison includes the order: for !16 the value b was recorded before a, and swapping
    // them fails the test.
    EXPECT_EQ(F.holders(V), R.holders);
    EXPECT_EQ(V->type, F.type(2));
  }
}

TEST(DebugScopes, InlinedCodeIsCopiedPerCallSite) {
  ScopeFixture F;
  auto *G = cast<PXDebugSubprogram>(F.entry(30));
  EXPECT_TRUE(G->isInlined);
  ASSERT_EQ(G->inlinedInstances.size(), 1u);
  PXDebugSubprogram *Copy = G->inlinedInstances[0];
  EXPECT_EQ(Copy->origin, G);
  // Line, file and parent describe the place of the call, not g's definition; what belongs to g is
  // reached through origin.
  EXPECT_EQ(Copy->line, 5u) << "the call site's line";
  EXPECT_EQ(Copy->fileName, "k.cl");
  EXPECT_EQ(Copy->parent, F.entry(17)) << "under the call site's scope";
  ASSERT_EQ(Copy->children.size(), 1u);
  auto *P = cast<PXDebugVariable>(Copy->children[0]);
  EXPECT_EQ(P->name, "p");
  // In g itself the variable !31 is a parameter with tag 5. In the copy it becomes a plain local,
  // 0x34, and the value c is recorded for the copy while g's own variable has no holder.
  EXPECT_EQ(P->dwarfTag, 0x34u);
  EXPECT_EQ(F.holders(P), std::vector<std::string>{"c"});

  // Asking again for the same location gives no second copy of the
  // variable.
  const auto *At = F.node<DILocation>(22);
  // Copies are kept per call site, so a repeated request must return the same object. A second
  // copy would split the holding values between two entries and add another child to the inlined
  // scope.
  PXDebugEntry *Again = F.Builder.cloneForInlinedAt(F.entry(31), At);
  EXPECT_EQ(Again, P);
  // Types are not copied for a call site. The result is null, so callers must be ready for that
  // instead of expecting the entry back.
  EXPECT_EQ(F.Builder.cloneForInlinedAt(F.Builder.getVoidType(), At), nullptr);
}

TEST(DebugScopes, KernelsNameTheirSubprograms) {
  ScopeFixture F;
  ASSERT_EQ(F.Builder.getKernelInfos().size(), 1u);
  PXDebugKernelInfo *Kernel = F.Builder.getKernelInfos()[0];
  EXPECT_EQ(Kernel->kernelSubprogram, F.entry(10));
  EXPECT_EQ(Kernel->parent, F.entry(10)->parent);
  // The link goes one way: the kernel's entry names its parent, but the parent does not list it as
  // a child. Code that walks the tree through children will not meet it and has to use
  // getKernelInfos.
  EXPECT_EQ(llvm::count(Kernel->parent->children, Kernel), 0);
  // The inlined g does not count as called, although the tree holds a copy of it.
  EXPECT_TRUE(Kernel->calledSubprograms.empty());
  // The developers' view holds the tree and the kernel.
  std::string Tree = F.numbered(F.Builder.dumpTree());
  EXPECT_NE(Tree.find("name=k link_name=k_link prototype definition not_static "),
            std::string::npos)
      << Tree;
  EXPECT_NE(Tree.find("Kernel\nkernel_subprogram:\n  id="), std::string::npos) << Tree;
}

// Three kernels over globals with debug information: two call one helper
// that reads @shared, the first also writes @own, the third uses none.
// Each kernel lists the globals of its own call tree and then those of
// every function it reaches, whichever kernel reached that function first.
constexpr char GlobalsKernels[] = R"(
@shared = addrspace(1) global i32 0, !dbg !50
@own = addrspace(1) global i32 0, !dbg !52
@unused = addrspace(1) global i32 0, !dbg !54

define internal i32 @helper() !dbg !60 {
  %v = load i32, i32 addrspace(1)* @shared, align 4
  ret i32 %v
}
define spir_kernel void @first() !dbg !61 {
  %h = call i32 @helper(), !dbg !68
  store i32 %h, i32 addrspace(1)* @own, align 4
  ret void
}
define spir_kernel void @second() !dbg !62 {
  %h = call i32 @helper(), !dbg !69
  ret void
}
define spir_kernel void @third() !dbg !63 {
  ret void
}

!opencl.ocl.version = !{!800}
!800 = !{i32 2, i32 0}
!50 = !DIGlobalVariableExpression(var: !51, expr: !DIExpression())
!51 = distinct !DIGlobalVariable(name: "shared", scope: !0, file: !1, line: 1, type: !2, isLocal: false, isDefinition: true)
!52 = !DIGlobalVariableExpression(var: !53, expr: !DIExpression())
!53 = distinct !DIGlobalVariable(name: "own", scope: !0, file: !1, line: 2, type: !2, isLocal: false, isDefinition: true)
!54 = !DIGlobalVariableExpression(var: !55, expr: !DIExpression())
!55 = distinct !DIGlobalVariable(name: "unused", scope: !0, file: !1, line: 3, type: !2, isLocal: false, isDefinition: true)
!60 = distinct !DISubprogram(name: "helper", scope: !1, file: !1, line: 5, type: !64, spFlags: DISPFlagDefinition, unit: !0)
!61 = distinct !DISubprogram(name: "first", scope: !1, file: !1, line: 9, type: !66, spFlags: DISPFlagDefinition, unit: !0)
!62 = distinct !DISubprogram(name: "second", scope: !1, file: !1, line: 13, type: !66, spFlags: DISPFlagDefinition, unit: !0)
!63 = distinct !DISubprogram(name: "third", scope: !1, file: !1, line: 17, type: !66, spFlags: DISPFlagDefinition, unit: !0)
!64 = !DISubroutineType(types: !65)
!65 = !{!2}
!66 = !DISubroutineType(types: !67)
!67 = !{null}
!68 = !DILocation(line: 10, column: 1, scope: !61)
!69 = !DILocation(line: 14, column: 1, scope: !62)
)";

TEST(DebugScopes, KernelsListTheGlobalsTheirCallTreesUse) {
  // This test needs its own module, so it uses the base fixture and has to build the entries
  // itself.
  DebugFixture F(GlobalsKernels);
  F.Builder.buildModuleEntries();
  std::vector<std::string> Kernels;
  std::vector<std::vector<std::string>> Globals;
  for (PXDebugKernelInfo *Kernel : F.Builder.getKernelInfos()) {
    Kernels.push_back(cast<PXDebugSubprogram>(Kernel->kernelSubprogram)->name);
    // The kernel's list is added before its globals are visited, so a kernel using none still has
    // an empty list and the two vectors stay in step.
    Globals.emplace_back();
    for (PXDebugEntry *Used : Kernel->usedGlobals)
      Globals.back().push_back(cast<PXDebugVariable>(Used)->name);
  }
  EXPECT_EQ(Kernels, (std::vector<std::string>{"first", "second", "third"}));
  // For first, the call tree gives shared and own, and the helper it reaches adds shared again.
  // For second, the tree gives shared and the helper repeats it. Repeats are kept, so the lists
  // are not sets. The global named unused appears nowhere, and third has an empty list.
  EXPECT_EQ(Globals, (std::vector<std::vector<std::string>>{
                         {"shared", "own", "shared"}, {"shared", "shared"}, {}}));
}

} // namespace
} // namespace pxc::test
