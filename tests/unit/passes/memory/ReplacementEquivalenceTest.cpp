// Moving a pointer's uses onto another pointer must not change what the
// code computes: the same function runs on the host before and after the
// move, over a table of inputs, and gives the same results and memory.
#include "passes/memory/PointerUseReplacement.h"

#include "JitHarness.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <array>
#include <cstdint>
#include <memory>

using namespace llvm;
using namespace pxc;

namespace {

// A private array filled through a pointer phi, then read through a select
// of element pointers, a byte view, a comparison with null and vload2; every
// result goes to %out.
const char *const PrivateArrayModule = R"(
target triple = "zyt64"
@shared = internal addrspace(1) global [8 x i32] zeroinitializer

declare <2 x i32> @_Z6vload2mPKi(i64, i32*)

define spir_func void @f(i32 %i, i32 %c, i32 addrspace(1)* %out) {
entry:
  %a = alloca [8 x i32], align 4
  %base = getelementptr inbounds [8 x i32], [8 x i32]* %a, i32 0, i32 0
  br label %fill
fill:
  %ptr = phi i32* [ %base, %entry ], [ %next, %fill ]
  %k = phi i32 [ 0, %entry ], [ %k1, %fill ]
  %v = mul i32 %k, 1000003
  %v2 = add i32 %v, %i
  store i32 %v2, i32* %ptr, align 4
  %next = getelementptr inbounds i32, i32* %ptr, i32 1
  %k1 = add i32 %k, 1
  %done = icmp eq i32 %k1, 8
  br i1 %done, label %use, label %fill
use:
  %e2 = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 2
  %e5 = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 5
  %cond = icmp ne i32 %c, 0
  %sel = select i1 %cond, i32* %e2, i32* %e5
  %s = load i32, i32* %sel, align 4
  %bytes = bitcast [8 x i32]* %a to i8*
  %at = and i32 %c, 31
  %b1 = getelementptr i8, i8* %bytes, i32 %at
  %bv = load i8, i8* %b1, align 1
  %bz = zext i8 %bv to i32
  %isnull = icmp eq i32* %sel, null
  %nz = zext i1 %isnull to i32
  %e6 = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 6
  %vec = call spir_func <2 x i32> @_Z6vload2mPKi(i64 0, i32* %e6)
  %v0 = extractelement <2 x i32> %vec, i32 0
  %v1 = extractelement <2 x i32> %vec, i32 1
  %last = load i32, i32* %ptr, align 4
  store i32 %c, i32* %sel, align 4
  %again = load i32, i32* %e2, align 4
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  %o2 = getelementptr i32, i32 addrspace(1)* %out, i32 2
  %o3 = getelementptr i32, i32 addrspace(1)* %out, i32 3
  %o4 = getelementptr i32, i32 addrspace(1)* %out, i32 4
  %o5 = getelementptr i32, i32 addrspace(1)* %out, i32 5
  %o6 = getelementptr i32, i32 addrspace(1)* %out, i32 6
  store i32 %s, i32 addrspace(1)* %out, align 4
  store i32 %bz, i32 addrspace(1)* %o1, align 4
  store i32 %nz, i32 addrspace(1)* %o2, align 4
  store i32 %v0, i32 addrspace(1)* %o3, align 4
  store i32 %v1, i32 addrspace(1)* %o4, align 4
  store i32 %last, i32 addrspace(1)* %o5, align 4
  store i32 %again, i32 addrspace(1)* %o6, align 4
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

using Results = std::array<int32_t, 7>;

// Takes one copy of the module through its steps: parse, change, verify, compile for the host. Two
// runs share neither context nor module, so one can serve as the reference for the other.
struct HostRun {
  // Members are destroyed in reverse order: the compiled code, then the module, then the context
  // the module lives in. Ctx therefore has to stay first.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;

  template <typename Transform> HostRun(const char *Text, Transform Change) {
    M = jit::parseModule(Ctx, Text);
    // J stays null here, which ok() reports. Google Test's ASSERT macros cannot be used in a
    // constructor, so the test itself stops on ok().
    if (!M)
      return;
    Change(*M);
    std::string Msg;
    raw_string_ostream OS(Msg);
    EXPECT_FALSE(verifyModule(*M, &OS)) << OS.str();
    J = std::make_unique<jit::JitModule>(*M);
  }
  bool ok() const { return J && J->ok(); }

  Results run(int32_t I, int32_t C) {
    // The seven zeroed slots match the places 0 to 6 that @f writes through %out; another output
    // in the module text needs a larger Results.
    Results Out{};
    int32_t *OutPtr = Out.data();
    J->call<void>("f", I, C, OutPtr);
    return Out;
  }
};

TEST(CollectAndEraseValues, AllocaOntoGlobalComputesTheSame) {
  HostRun Before(PrivateArrayModule, [](Module &) {});
  HostRun After(PrivateArrayModule, [](Module &M) {
    Function *F = M.getFunction("f");
    // Relies on %a being the first instruction of the entry block in the module text.
    Value *Alloca = &F->getEntryBlock().front();
    collectAndEraseValues(Alloca, M.getNamedGlobal("shared"), nullptr);
    for (Instruction &I : instructions(*F))
      EXPECT_FALSE(isa<AllocaInst>(I)) << "the private array is gone";
  });
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // c picks the pointer (element 5 for 0, else element 2), picks the byte through c & 31, and is
  // then stored through that pointer. For i = 42, c = 30 the first result is 2 * 1000003 + 42 =
  // 2000048, the byte read is number 30, in element 7, and %again reads 30. For c = 0 the store
  // hits element 5, so %again still sees the filled element 2.
  const int32_t Inputs[][2] = {{0, 0}, {1, 1}, {-7, 3}, {123456, 0}, {42, 30}, {-1, -1}};
  for (const auto &In : Inputs) {
    Results Expected = Before.run(In[0], In[1]);
    // A global outlives the call, unlike an alloca, but the fill loop writes all eight elements
    // before the reads, so values from an earlier input do not show.
    EXPECT_EQ(After.run(In[0], In[1]), Expected) << "i = " << In[0] << ", c = " << In[1];
  }
  // Equal results would also come from a function left unchanged, so the text must show the GEP of
  // %e2 on @shared.
  EXPECT_NE(After.J->preparedText().find("[8 x i32] addrspace(1)* @shared, i32 0, i32 2"),
            std::string::npos)
      << After.J->preparedText();
}

} // namespace
