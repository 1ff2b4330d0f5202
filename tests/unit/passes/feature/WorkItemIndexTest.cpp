// The index operations over the local x id, and the element addresses built
// on them: which values and addresses are recognised, and what the copy for
// the group's first work-item looks like.
#include "passes/feature/WorkItemIndex.h"
#include "passes/feature/LocalIdAddresses.h"

#include "Support/Passes.h"
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Checks the helpers that recognise the local x id inside index arithmetic and rebuild that
// arithmetic for the work-item whose id is zero. One kernel holds a named instruction for each
// case, and each test parses it afresh, looks values up by name and passes them to a helper,
// mostly with the kernel's divergence result. The matching tests compare answers with a table; the
// cloning tests inspect the operands, flags and positions of what was inserted. A new case needs
// an instruction here and a row in the table that covers it.
const char *const IndexModule = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetlocalid.i64(i64)
declare i32 @llvm.zyt.ugetgroupid(i32)
define spir_kernel void @k(i32 %u, i32 addrspace(1)* %p, [4 x i32] addrspace(3)* %rows,
                           [1 x i32] addrspace(3)* %ones, i32 (i32)* %fp) {
  %x = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %y = call i32 @llvm.zyt.ugetlocalid(i32 1)
  %z = call i32 @llvm.zyt.ugetlocalid(i32 2)
  %x64 = call i32 @llvm.zyt.ugetlocalid.i64(i64 0)
  %group = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %indirect = call i32 %fp(i32 0)
  %a = add nsw i32 %u, %x
  %b = add nsw i32 5, %a
  %plain = add i32 %u, %x
  %both = add nsw i32 %x, %y
  %none = add nsw i32 %u, 7
  %scaled = mul nsw i32 %x, 2
  %g_id = getelementptr i32, i32 addrspace(1)* %p, i32 %x
  %g_sum = getelementptr inbounds i32, i32 addrspace(1)* %p, i32 %b, !tag !0
  %g_plain = getelementptr i32, i32 addrspace(1)* %p, i32 %plain
  %g_scaled = getelementptr i32, i32 addrspace(1)* %p, i32 %scaled
  %g_column = getelementptr [4 x i32], [4 x i32] addrspace(3)* %rows, i32 %u, i32 %x
  %g_row_one = getelementptr [1 x i32], [1 x i32] addrspace(3)* %ones, i32 %x, i32 0
  %g_row_four = getelementptr [4 x i32], [4 x i32] addrspace(3)* %rows, i32 %x, i32 0
  %g_divergent_row = getelementptr [4 x i32], [4 x i32] addrspace(3)* %rows, i32 %y, i32 %x
  %moved = getelementptr i32, i32 addrspace(1)* %p, i32 %y
  %g_divergent_base = getelementptr i32, i32 addrspace(1)* %moved, i32 %x
  %g_zero = getelementptr i32, i32 addrspace(1)* %p, i32 0
  %xr = call i32 @llvm.zyt.ugetlocalid(i32 0), !range !2
  %shifted = shl nsw i32 %u, 6
  %joined = or i32 %shifted, %xr
  %wide = sext i32 %joined to i64
  %g_wide = getelementptr i32, i32 addrspace(1)* %p, i64 %wide
  %sx = sext i32 %x to i64
  %g_sext_id = getelementptr i32, i32 addrspace(1)* %p, i64 %sx
  %overlap = or i32 %u, %x
  %g_overlap = getelementptr i32, i32 addrspace(1)* %p, i32 %overlap
  %za = zext i32 %a to i64
  %g_zext_add = getelementptr i32, i32 addrspace(1)* %p, i64 %za
  ret void
}
!0 = !{!"address"}
!2 = !{i32 0, i32 64}
!opencl.ocl.version = !{!1}
!1 = !{i32 2, i32 0}
)";

// Each test builds its own instance, so instructions inserted by one test are not seen by another.
// M is null when the text does not parse, so a test must assert it before calling the members
// below, which dereference it.
struct IndexFixture : test::PassFixture {
  IndexFixture() : PassFixture(IndexModule) {}
  Function &kernel() { return *M->getFunction("k"); }
  // Walks instructions only, so a kernel argument such as u is not found. LLVM keeps names unique
  // within a function, so a lookup made after cloning still gives the original. A miss records a
  // non-fatal failure and returns null.
  Value *named(StringRef Name) {
    for (Instruction &I : instructions(kernel()))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  // The analysis manager caches this result, so a call made after a helper has inserted
  // instructions gives the earlier answer unless something has invalidated it.
  DivergenceInfo &divergence() { return FAM.getResult<GPUDivergenceAnalysisWrapper>(kernel()); }
};

// The rejected rows each miss one condition: y and z ask for another dimension, group calls
// another intrinsic, indirect passes 0 but has no known callee, and a only uses the id.
TEST(WorkItemIndex, LocalIdXQueries) {
  IndexFixture T;
  ASSERT_TRUE(T.M);
  const std::pair<const char *, bool> Cases[] = {
      {"x", true},      {"x64", true},       {"y", false}, {"z", false},
      {"group", false}, {"indirect", false}, {"a", false},
  };
  for (const auto &[Name, Expected] : Cases)
    EXPECT_EQ(isLocalIdXQuery(T.named(Name)), Expected) << Name;
}

// The answer is the operand number of the single divergent addend, or -1. In b, 5 + a gives 1
// because a is divergent through x. The rejected rows are plain without nsw, both with two
// divergent operands, none with no divergent operand, scaled as a multiply, and x, which is no
// add.
TEST(WorkItemIndex, DivergentAddends) {
  IndexFixture T;
  ASSERT_TRUE(T.M);
  DivergenceInfo &D = T.divergence();
  const std::pair<const char *, int> Cases[] = {
      {"a", 1}, {"b", 1}, {"plain", -1}, {"both", -1}, {"none", -1}, {"scaled", -1}, {"x", -1},
  };
  for (const auto &[Name, Expected] : Cases)
    EXPECT_EQ(selectDivergentAddend(D, T.named(Name)), Expected) << Name;
}

TEST(WorkItemIndex, QueryZeroedIsAConstantAndInsertsNothing) {
  IndexFixture T;
  ASSERT_TRUE(T.M);
  // Counted before the call, so that even an unused instruction left behind would show.
  size_t Before = T.kernel().getInstructionCount();
  Value *Zero = cloneWithLocalIdXZeroed(T.divergence(), T.named("x"));
  auto *C = dyn_cast<ConstantInt>(Zero);
  ASSERT_TRUE(C);
  EXPECT_TRUE(C->isZero());
  EXPECT_TRUE(C->getType()->isIntegerTy(32));
  EXPECT_EQ(T.kernel().getInstructionCount(), Before);
}

TEST(WorkItemIndex, ChainZeroedSharesItsUniformOperands) {
  // 5 + (u + x) becomes 5 + (u + 0): one new add per level, each right after
  // the add it copies; the chain passed in is unchanged.
  IndexFixture T;
  ASSERT_TRUE(T.M);
  auto *B = cast<BinaryOperator>(T.named("b"));
  auto *A = cast<BinaryOperator>(T.named("a"));
  auto *Outer = dyn_cast<BinaryOperator>(cloneWithLocalIdXZeroed(T.divergence(), B));
  ASSERT_TRUE(Outer);
  EXPECT_EQ(Outer->getPrevNode(), B);
  EXPECT_EQ(Outer->getOperand(0), B->getOperand(0));
  auto *Inner = dyn_cast<BinaryOperator>(Outer->getOperand(1));
  ASSERT_TRUE(Inner);
  EXPECT_NE(Inner, A);
  // The resulting order is a, its copy, b, its copy. The inner copy has to precede the outer one
  // that uses it, or the verifier would reject the function.
  EXPECT_EQ(Inner->getPrevNode(), A);
  EXPECT_EQ(Inner->getOperand(0), A->getOperand(0));
  auto *Zero = dyn_cast<ConstantInt>(Inner->getOperand(1));
  ASSERT_TRUE(Zero);
  EXPECT_TRUE(Zero->isZero());
  EXPECT_TRUE(Inner->hasNoSignedWrap());
  EXPECT_EQ(B->getOperand(1), A);
  EXPECT_EQ(A->getOperand(1), T.named("x"));
  EXPECT_TRUE(T.verifies());
}

// Position is the operand number within the address instruction, where 0 is the pointer; g_column
// has the id as its second index, hence 2. The step between neighbouring work-items matters too:
// g_row_one advances by a [1 x i32], 4 bytes, and matches, while g_row_four advances by 16 bytes
// and does not.
TEST(LocalIdAddresses, WhichAddressesMatch) {
  IndexFixture T;
  ASSERT_TRUE(T.M);
  DivergenceInfo &D = T.divergence();
  // With the id limited to 0..63, u << 6 shares no bits with it: for u = 2 and id 5, 128 | 5 is
  // 133, the sum. Without that limit, 1 | 1 is 1, not 2. For g_zext_add, u = -1 and x = 1 add up
  // to 0, but widening both first would give 4294967296.
  const std::pair<const char *, unsigned> Cases[] = {
      // 0: no match.
      {"g_id", 1},
      {"g_sum", 1},
      {"g_plain", 0},
      {"g_scaled", 0},
      {"g_column", 2},
      {"g_row_one", 1},
      {"g_row_four", 0},
      {"g_divergent_row", 0},
      {"g_divergent_base", 0},
      {"g_zero", 0},
      // What front ends write: disjoint `or`s and widened indices; an `or`
      // whose bits may overlap, or a zero extension of an add that may
      // wrap, is no sum.
      {"g_wide", 1},
      {"g_sext_id", 1},
      {"g_overlap", 0},
      {"g_zext_add", 0},
  };
  for (const auto &[Name, Position] : Cases) {
    auto *GEP = cast<GetElementPtrInst>(T.named(Name));
    GetElementPtrInst *Matched = nullptr;
    // 99 is no operand number used here, so the checks below can tell that a failed match left
    // both outputs untouched.
    unsigned Found = 99;
    bool Match = matchLocalIdXGep(D, GEP, Matched, Found);
    EXPECT_EQ(Match, Position != 0) << Name;
    EXPECT_EQ(Matched, Match ? GEP : nullptr) << Name;
    EXPECT_EQ(Found, Match ? Position : 99u) << Name;
  }
}

TEST(LocalIdAddresses, WorkItemZeroAddress) {
  IndexFixture T;
  ASSERT_TRUE(T.M);
  auto *GEP = cast<GetElementPtrInst>(T.named("g_sum"));
  GetElementPtrInst *Zero = buildWorkItemZeroGep(T.divergence(), GEP, 1);
  EXPECT_EQ(Zero->getNextNode(), GEP);
  EXPECT_TRUE(Zero->getName().startswith("g_sum"));
  EXPECT_NE(Zero->getName(), GEP->getName());
  EXPECT_TRUE(Zero->isInBounds());
  EXPECT_TRUE(Zero->getMetadata("tag"));
  EXPECT_EQ(Zero->getPointerOperand(), GEP->getPointerOperand());
  auto *Index = dyn_cast<BinaryOperator>(Zero->getOperand(1));
  ASSERT_TRUE(Index);
  EXPECT_NE(Index, GEP->getOperand(1));
  // The index copies b, whose operand 0 is the constant 5; the id was only in operand 1.
  EXPECT_FALSE(T.divergence().isDivergent(*Index->getOperand(0)));

  // sext(u << 6 | id) for work-item 0 is sext(u << 6 | 0).
  auto *Wide = cast<GetElementPtrInst>(T.named("g_wide"));
  GetElementPtrInst *WideZero = buildWorkItemZeroGep(T.divergence(), Wide, 1);
  auto *Ext = dyn_cast<SExtInst>(WideZero->getOperand(1));
  ASSERT_TRUE(Ext);
  EXPECT_NE(Ext, Wide->getOperand(1));
  auto *Or = dyn_cast<BinaryOperator>(Ext->getOperand(0));
  ASSERT_TRUE(Or);
  EXPECT_EQ(Or->getOperand(0), T.named("shifted"));
  EXPECT_TRUE(isa<ConstantInt>(Or->getOperand(1)) &&
              cast<ConstantInt>(Or->getOperand(1))->isZero());
  EXPECT_TRUE(T.verifies());
}

} // namespace
