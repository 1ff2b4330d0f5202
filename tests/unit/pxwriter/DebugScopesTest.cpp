// Scopes, subprograms and variables of the debug entry tree, the copies of
// inlined code and the values recorded as holding each variable.
#include "DebugFixture.h"

#include "llvm/IR/Function.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace pxc::test {
namespace {

struct ScopeFixture : DebugFixture {
  ScopeFixture() : DebugFixture(ScopeKernel) { Builder.buildModuleEntries(); }

  PXDebugEntry *entry(unsigned N) { return Builder.lookupNode(node(N)); }
  PXDebugVariable *variable(unsigned N) { return cast_or_null<PXDebugVariable>(entry(N)); }
  std::vector<std::string> holders(PXDebugVariable *V) {
    std::vector<std::string> Names;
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
  EXPECT_EQ(K->returnType, F.Builder.getVoidType());
  auto *Space = cast<PXDebugNamespace>(K->parent);
  EXPECT_EQ(Space->name, "(anonymous namespace)");
  EXPECT_EQ(Space->parent, F.Builder.getCompileUnits().front());

  auto *Block = cast<PXDebugLexicalBlock>(F.entry(17));
  EXPECT_EQ(Block->parent, K);
  EXPECT_EQ(Block->line, 4u);
  EXPECT_EQ(Block->fileName, "k.cl");

  auto *Declared = F.Builder.getSubprogram(F.node<DISubprogram>(40));
  EXPECT_FALSE(Declared->isDefinition);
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
    EXPECT_EQ(V->parent, F.entry(R.parentNode));
    EXPECT_EQ(V->fileName, "k.cl");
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
  EXPECT_EQ(Copy->line, 5u) << "the call site's line";
  EXPECT_EQ(Copy->fileName, "k.cl");
  EXPECT_EQ(Copy->parent, F.entry(17)) << "under the call site's scope";
  ASSERT_EQ(Copy->children.size(), 1u);
  auto *P = cast<PXDebugVariable>(Copy->children[0]);
  EXPECT_EQ(P->name, "p");
  EXPECT_EQ(P->dwarfTag, 0x34u);
  EXPECT_EQ(F.holders(P), std::vector<std::string>{"c"});

  // Asking again for the same location gives no second copy of the
  // variable.
  const auto *At = F.node<DILocation>(22);
  PXDebugEntry *Again = F.Builder.cloneForInlinedAt(F.entry(31), At);
  EXPECT_EQ(Again, P);
  EXPECT_EQ(F.Builder.cloneForInlinedAt(F.Builder.getVoidType(), At), nullptr);
}

TEST(DebugScopes, KernelsNameTheirSubprograms) {
  ScopeFixture F;
  ASSERT_EQ(F.Builder.getKernelInfos().size(), 1u);
  PXDebugKernelInfo *Kernel = F.Builder.getKernelInfos()[0];
  EXPECT_EQ(Kernel->kernelSubprogram, F.entry(10));
  EXPECT_EQ(Kernel->parent, F.entry(10)->parent);
  EXPECT_EQ(llvm::count(Kernel->parent->children, Kernel), 0);
  EXPECT_TRUE(Kernel->calledSubprograms.empty());
  // The developers' view holds the tree and the kernel.
  std::string Tree = F.numbered(F.Builder.dumpTree());
  EXPECT_NE(Tree.find("name=k link_name=k_link prototype definition not_static "),
            std::string::npos)
      << Tree;
  EXPECT_NE(Tree.find("Kernel\nkernel_subprogram:\n  id="), std::string::npos) << Tree;
}

} // namespace
} // namespace pxc::test
