// The wrapper that makes a block's invoke function a child kernel.
#include "builtins/enqueue/EnqueuedKernelWrapper.h"

#include "../../Support/IR.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// A parent that enqueues two blocks: one capturing a pointer and a float4,
// one without captures taking a local-memory pointer.
constexpr char BlocksIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%queue = type opaque
%lit = type <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, <4 x float> }>
%empty = type <{ i32, i32, i8 addrspace(4)* }>

declare i32 @__enqueue_kernel_basic(%queue*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)
declare i32 @__enqueue_kernel_varargs(%queue*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*, i32, i64*)

define void @parent(%queue* %q, %struct.ndrange_t* %nd, i32 addrspace(1)* %p, <4 x float> %v) {
  %block = alloca %lit
  %block2 = alloca %empty
  %f3 = getelementptr inbounds %lit, %lit* %block, i32 0, i32 3
  store i32 addrspace(1)* %p, i32 addrspace(1)** %f3
  %f4 = getelementptr inbounds %lit, %lit* %block, i32 0, i32 4
  store <4 x float> %v, <4 x float>* %f4
  %generic = addrspacecast %lit* %block to i8 addrspace(4)*
  %r = call i32 @__enqueue_kernel_basic(%queue* %q, i32 0, %struct.ndrange_t* %nd, i8 addrspace(4)* null, i8 addrspace(4)* %generic)
  %generic2 = addrspacecast %empty* %block2 to i8 addrspace(4)*
  %r2 = call i32 @__enqueue_kernel_varargs(%queue* %q, i32 0, %struct.ndrange_t* %nd, i8 addrspace(4)* null, i8 addrspace(4)* %generic2, i32 1, i64* null)
  ret void
}

define internal void @invoke(i8 addrspace(4)* %literal) {
  %typed = bitcast i8 addrspace(4)* %literal to %lit addrspace(4)*
  %pa = getelementptr inbounds %lit, %lit addrspace(4)* %typed, i32 0, i32 3
  %p = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %pa
  %va = getelementptr inbounds %lit, %lit addrspace(4)* %typed, i32 0, i32 4
  %v = load <4 x float>, <4 x float> addrspace(4)* %va
  %x = extractelement <4 x float> %v, i32 0
  %i = fptosi float %x to i32
  store i32 %i, i32 addrspace(1)* %p
  ret void
}

define internal void @invoke_local(i8 addrspace(4)* %literal, i8 addrspace(3)* %scratch) {
  %words = bitcast i8 addrspace(3)* %scratch to i32 addrspace(3)*
  store i32 7, i32 addrspace(3)* %words
  ret void
}
)";

// Scans F in instruction order and returns the first direct call to Callee, or null if there is
// none. The null check on getCalledFunction() skips indirect calls, which have no callee to name.
CallInst *callNamed(Function &F, StringRef Callee) {
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (Call->getCalledFunction() && Call->getCalledFunction()->getName() == Callee)
        return Call;
  return nullptr;
}

// The parent stores only into fields 3 and 4 of %lit, so those two values are the captures; fields
// 0 to 2 stay unwritten and must not become parameters.
TEST(EnqueuedKernelWrapper, TakesTheCapturesAsParameters) {
  test::IRFixture Fx(BlocksIR);
  ASSERT_TRUE(Fx.M);
  // cast asserts that the value is an alloca. The literal has to be the one whose address the
  // enqueue call below receives through %generic.
  auto *Literal = cast<AllocaInst>(Fx.value("parent", "block"));
  Function *W = createEnqueuedKernelWrapper(callNamed(*Fx.fn("parent"), "__enqueue_kernel_basic"),
                                            Literal, Fx.fn("invoke"));
  ASSERT_TRUE(W);
  // verifyModule returns true when the module is broken, hence EXPECT_FALSE; the reason goes to
  // errs().
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
  EXPECT_EQ(W->getName(), "::VEM::EnqueuedKernel");
  EXPECT_EQ(W->getCallingConv(), CallingConv::C);
  // LLVM uniques types within a context, so comparing the pointers compares the whole signature,
  // including parameter order and address spaces.
  EXPECT_EQ(W->getFunctionType(), Fx.type("void (i32 addrspace(1)*, <4 x float>)"));

  // Each capture lands in its own field of "CallContext", the vector whole.
  BasicBlock &Entry = W->getEntryBlock();
  auto *Context = dyn_cast<AllocaInst>(&Entry.front());
  ASSERT_TRUE(Context);
  EXPECT_EQ(Context->getName(), "CallContext");
  // Pairs of field number and stored value, kept in instruction order, so the checks below also
  // fix field 3 being written before field 4.
  SmallVector<std::pair<uint64_t, Value *>, 2> Stores;
  for (Instruction &I : Entry)
    if (auto *S = dyn_cast<StoreInst>(&I)) {
      // Operand 0 of the GEP is the base pointer, operand 1 the leading zero index and operand 2
      // the struct field, which must be constant.
      auto *GEP = cast<GetElementPtrInst>(S->getPointerOperand());
      EXPECT_EQ(GEP->getPointerOperand(), Context);
      Stores.push_back(
          {cast<ConstantInt>(GEP->getOperand(2))->getZExtValue(), S->getValueOperand()});
    }
  // Has to be fatal, as both elements are indexed next. A vector stored lane by lane would give
  // five stores instead of two.
  ASSERT_EQ(Stores.size(), 2u);
  // getArg returns an Argument pointer; the cast makes both pairs the same type.
  EXPECT_EQ(Stores[0], std::make_pair(uint64_t(3), static_cast<Value *>(W->getArg(0))));
  EXPECT_EQ(Stores[1], std::make_pair(uint64_t(4), static_cast<Value *>(W->getArg(1))));
  // The invoke body follows, reading the rebuilt literal.
  auto *Br = dyn_cast<BranchInst>(Entry.getTerminator());
  ASSERT_TRUE(Br);
  // One block for the entry and one for the single block of @invoke.
  EXPECT_EQ(W->size(), 2u);
  EXPECT_TRUE(Fx.fn("invoke")); // the invoke function itself stays
}

// %block2 has no field beyond the first three and the parent stores nothing into it, so the
// wrapper's one parameter can come only from the invoke function's %scratch.
TEST(EnqueuedKernelWrapper, PassesLocalMemoryThrough) {
  test::IRFixture Fx(BlocksIR);
  ASSERT_TRUE(Fx.M);
  auto *Literal = cast<AllocaInst>(Fx.value("parent", "block2"));
  Function *W = createEnqueuedKernelWrapper(callNamed(*Fx.fn("parent"), "__enqueue_kernel_varargs"),
                                            Literal, Fx.fn("invoke_local"));
  ASSERT_TRUE(W);
  EXPECT_FALSE(verifyModule(*Fx.M, &errs()));
  // The cast of the local pointer names the parameter's type.
  EXPECT_EQ(W->getFunctionType(), Fx.type("void (i32 addrspace(3)*)"));
  EXPECT_TRUE(W->hasParamAttribute(0, Attribute::NoAlias));
  // Only the entry block is searched, because the body's own store of 7 is expected elsewhere in
  // the wrapper.
  for (Instruction &I : W->getEntryBlock())
    EXPECT_FALSE(isa<StoreInst>(I)) << "a local pointer went through the literal";
  // The store of the body reaches the parameter.
  bool Reaches = false;
  // Covers every block this time. Stripping the casts accepts the parameter used directly or
  // through i8 and back, and one matching store is enough.
  for (Instruction &I : instructions(*W))
    if (auto *S = dyn_cast<StoreInst>(&I))
      Reaches |= S->getPointerOperand()->stripPointerCasts() == W->getArg(0);
  EXPECT_TRUE(Reaches);
}

} // namespace
