/*
 * Moves the uses of a private array onto a global in address space 1 in small IR modules and
 * checks what is left. The table-driven test wraps each body with moduleWith, parses it through
 * the IR fixture, calls collectAndEraseValues, then verifies the module and matches regular
 * expressions against the printed function. The phi test covers pointer cycles twice, through
 * replacePointerUses, whose handled instructions can still be read afterwards, and through
 * collectAndEraseValues, which removes the old ones. The last test feeds in a user that cannot
 * take the new pointer type.
 */
#include "passes/memory/PointerUseReplacement.h"

#include "../../Support/IR.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// The private array %old of @f moves onto the global @new in address space
// 1; %e is its element 1.
std::string moduleWith(const std::string &RetTy, const std::string &Body) {
  // RetTy becomes the return type of @f and Body continues the entry block after %e, so Body has
  // to supply the terminators and a return that fits RetTy. It may use %c, %q, %slot and %src
  // freely. The mark on %e lets a case see whether metadata survives.
  return R"(
target datalayout = "e-p:64:64-i64:64-v16:16-v24:32-v32:32-v48:64-v96:128-v192:256-v256:256-v512:512-v1024:1024-n32:64"
@new = addrspace(1) global [4 x i32] zeroinitializer
@fmt = addrspace(2) constant [3 x i8] c"%p\00"
declare void @use(i32*)
declare void @"_Z21::VEM:spillToConstant"(i8*)
declare <2 x i32> @_Z6vload2mPKi(i64, i32*)
declare i32 @printf(i8 addrspace(2)*, ...)
declare void @llvm.zyt.asynccopy.p0i32.p1i32.i32(i32*, i32 addrspace(1)*, i32)
declare <4 x i32> @llvm.zyt.burstload.v4i32.p0i32(i32*, i32, i32)
define )" +
         RetTy +
         R"( @f(i1 %c, i32* %q, [4 x i32]** %slot, i32 addrspace(1)* %src) {
entry:
  %old = alloca [4 x i32]
  %e = getelementptr inbounds [4 x i32], [4 x i32]* %old, i32 0, i32 1, !user.mark !0
)" + Body +
         R"(
}
!0 = !{!"kept"}
)";
}

// The entries of lines are searched for one by one in the whole printed function, so neither their
// order nor additional lines are checked.
struct ReplaceCase {
  const char *name;
  const char *retTy;
  const char *body;
  // Regular expressions each matching one line of the rewritten @f.
  std::vector<const char *> lines;
};

// A user that can work in the new address space, such as a load, comparison, select or phi, is
// expected with the new pointer directly. Where the old type is fixed from outside, as in a stored
// value, a return or an ordinary call, a cast back to address space 0 is expected. Null is
// expected as plain null of the new type, not as a cast. In the vload row the negative lookahead
// rejects the old mangled name, so a call to the old declaration does not match.
const ReplaceCase ReplaceCases[] = {
    {"ElementPointerCastLoadKeepNamesAndMetadata",
     "float",
     "  %b = bitcast i32* %e to float*, !user.mark !0\n"
     "  %l = load volatile float, float* %b, align 4, !user.mark !0\n"
     "  ret float %l",
     {R"(%e = getelementptr inbounds \[4 x i32\], \[4 x i32\] addrspace\(1\)\* @new, i32 0, i32 1, !user.mark !0)",
      R"(%b = bitcast i32 addrspace\(1\)\* %e to float addrspace\(1\)\*, !user.mark !0)",
      R"(%l = load volatile float, float addrspace\(1\)\* %b, align 4, !user.mark !0)"}},
    {"StoreAsAddressKeepsOrderingAndScope",
     "void",
     "  store atomic volatile i32 1, i32* %e syncscope(\"workgroup\") release, align 4\n"
     "  ret void",
     {R"(store atomic volatile i32 1, i32 addrspace\(1\)\* %e syncscope\("workgroup"\) release, align 4)"}},
    {"StoreAsValue",
     "void",
     "  store [4 x i32]* %old, [4 x i32]** %slot, align 8\n  ret void",
     {R"(store \[4 x i32\]\* addrspacecast \(\[4 x i32\] addrspace\(1\)\* @new to \[4 x i32\]\*\), \[4 x i32\]\*\* %slot, align 8)"}},
    {"Return",
     "[4 x i32]*",
     "  ret [4 x i32]* %old",
     {R"(ret \[4 x i32\]\* addrspacecast \(\[4 x i32\] addrspace\(1\)\* @new to \[4 x i32\]\*\))"}},
    {"PtrToInt",
     "i64",
     "  %i = ptrtoint i32* %e to i64\n  ret i64 %i",
     {R"(%i = ptrtoint i32 addrspace\(1\)\* %e to i64)"}},
    {"CmpXchg",
     "void",
     "  %x = cmpxchg volatile i32* %e, i32 0, i32 1 syncscope(\"workgroup\") acq_rel monotonic, "
     "align 4\n  ret void",
     {R"(%x = cmpxchg volatile i32 addrspace\(1\)\* %e, i32 0, i32 1 syncscope\("workgroup"\) acq_rel monotonic, align 4)"}},
    {"AtomicRMW",
     "void",
     "  %x = atomicrmw add i32* %e, i32 3 syncscope(\"workgroup\") seq_cst, align 4\n  ret void",
     {R"(%x = atomicrmw add i32 addrspace\(1\)\* %e, i32 3 syncscope\("workgroup"\) seq_cst, align 4)"}},
    {"CompareWithNull",
     "i1",
     "  %n = icmp eq [4 x i32]* %old, null\n  ret i1 %n",
     {R"(%n = icmp eq \[4 x i32\] addrspace\(1\)\* @new, null)"}},
    {"CompareWithOtherPointer",
     "i1",
     "  %n = icmp ult i32* %q, %e\n  ret i1 %n",
     {R"(%\d+ = addrspacecast i32\* %q to i32 addrspace\(1\)\*)",
      R"(%n = icmp ult i32 addrspace\(1\)\* %\d+, %e)"}},
    {"Select",
     "i32",
     "  %s = select i1 %c, i32* %q, i32* %e\n  %v = load i32, i32* %s\n  ret i32 %v",
     {R"(%s = select i1 %c, i32 addrspace\(1\)\* %\d+, i32 addrspace\(1\)\* %e)",
      R"(%v = load i32, i32 addrspace\(1\)\* %s)"}},
    {"NullInSelectStaysNull",
     "i1",
     "  %s = select i1 %c, i32* null, i32* %e\n  %n = icmp ne i32* %s, null\n  ret i1 %n",
     {R"(%s = select i1 %c, i32 addrspace\(1\)\* null, i32 addrspace\(1\)\* %e)",
      R"(%n = icmp ne i32 addrspace\(1\)\* %s, null)"}},
    {"NullIntoPhiStaysNull",
     "i1",
     "  br i1 %c, label %join, label %other\n"
     "other:\n  br label %join\n"
     "join:\n  %p = phi i32* [ %e, %entry ], [ null, %other ]\n"
     "  %n = icmp eq i32* %p, null\n  ret i1 %n",
     {R"(%p = phi i32 addrspace\(1\)\* \[ %e, %entry \], \[ null, %other \])",
      R"(%n = icmp eq i32 addrspace\(1\)\* %p, null)"}},
    {"SpillToConstantCastStays",
     "void",
     "  %sp = bitcast [4 x i32]* %old to i8*\n"
     "  call void @\"_Z21::VEM:spillToConstant\"(i8* %sp)\n  ret void",
     {R"(%old = alloca \[4 x i32\])", R"(%sp = bitcast \[4 x i32\]\* %old to i8\*)"}},
    {"VloadRedeclaredForTheNewPointer",
     "<2 x i32>",
     "  %v = call <2 x i32> @_Z6vload2mPKi(i64 0, i32* %e)\n  ret <2 x i32> %v",
     {R"(%v = call <2 x i32> @_Z6vload2(?!mPKi\()\w+\(i64 0, i32 addrspace\(1\)\* %e\))"}},
    {"PrintfArgumentOnly",
     "void",
     "  %f = getelementptr [3 x i8], [3 x i8] addrspace(2)* @fmt, i32 0, i32 0\n"
     "  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, i32* %e)\n  ret void",
     {R"(%r = call i32 \(i8 addrspace\(2\)\*, \.\.\.\) @printf\(i8 addrspace\(2\)\* %f, i32 addrspace\(1\)\* %e\))"}},
    {"AsyncCopyRedeclared",
     "void",
     "  call void @llvm.zyt.asynccopy.p0i32.p1i32.i32(i32* %e, i32 addrspace(1)* %src, i32 4)\n"
     "  ret void",
     {R"(call void @llvm.zyt.asynccopy.p1i32.p1i32.i32\(i32 addrspace\(1\)\* %e, i32 addrspace\(1\)\* %src, i32 4\))"}},
    {"BurstLoadRedeclared",
     "<4 x i32>",
     "  %b = call <4 x i32> @llvm.zyt.burstload.v4i32.p0i32(i32* %e, i32 4, i32 0)\n"
     "  ret <4 x i32> %b",
     {R"(%b = call <4 x i32> @llvm.zyt.burstload.v4i32.p1i32\(i32 addrspace\(1\)\* %e, i32 4, i32 0\))"}},
    {"OrdinaryCallTakesTheNewPointerCastBack",
     "void",
     "  call void @use(i32* %e)\n  ret void",
     {R"(%\d+ = addrspacecast i32 addrspace\(1\)\* %e to i32\*)",
      R"(call void @use\(i32\* %\d+\))"}},
};

class ReplacePointerUses : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacePointerUses, RebuildsTheUser) {
  const ReplaceCase &C = GetParam();
  test::IRFixture T(moduleWith(C.retTy, C.body));
  ASSERT_TRUE(T.M);
  // WeakVH turns null when its value is deleted, so Old can be tested after the call whether or
  // not the alloca was erased; a raw pointer could dangle.
  WeakVH Old(T.value("f", "old"));
  collectAndEraseValues(Old, T.M->getNamedGlobal("new"), nullptr);
  EXPECT_FALSE(T.Errors.hasErrors()) << T.firstError();
  // Text receives the verifier's message, if there is one, and then the printed function, so the
  // stream is flushed before the searches read it.
  std::string Text;
  raw_string_ostream OS(Text);
  EXPECT_FALSE(verifyModule(*T.M, &OS)) << OS.str();
  T.fn("f")->print(OS);
  OS.flush();
  for (const char *Line : C.lines)
    EXPECT_TRUE(std::regex_search(Text, std::regex(Line))) << Line << "\nin\n" << Text;
  // Only the spill keeps a use of the old pointer (which goes with its last
  // rebuilt user when it is an instruction).
  bool Used = Old && !static_cast<Value *>(Old)->use_empty();
  // This works both ways: the spill row must still have uses of %old, and the other rows must have
  // none. It goes by the row's name, so renaming that row means changing this string.
  EXPECT_EQ(Used, std::string(C.name) == "SpillToConstantCastStays") << Text;
}

INSTANTIATE_TEST_SUITE_P(UserKinds, ReplacePointerUses, testing::ValuesIn(ReplaceCases),
                         [](const testing::TestParamInfo<ReplaceCase> &I) {
                           // Google Test needs unique names made of letters, digits and
                           // underscores, which binds the name field of the rows.
                           return std::string(I.param.name);
                         });

// Two phis of a loop that both take the old pointer: each is rebuilt once,
// and the old loop, which only keeps itself alive, goes.
TEST(ReplacePointerUsesPhi, LoopOfTwoPhisRebuiltOnce) {
  // The pointers form a cycle: %p feeds %next, %next feeds %r, and %r feeds %p. Each phi is
  // reached from %e directly and again around the loop, so the walk needs a record of what it has
  // rebuilt.
  test::IRFixture T(moduleWith("i32", R"(
  br label %loop
loop:
  %p = phi i32* [ %e, %entry ], [ %r, %loop ]
  %r = phi i32* [ %e, %entry ], [ %next, %loop ]
  %next = getelementptr i32, i32* %p, i32 1
  br i1 %c, label %loop, label %done
done:
  %v = load i32, i32* %r
  ret i32 %v)"));
  ASSERT_TRUE(T.M);
  SmallVector<Instruction *, 16> Handled;
  PointerReplacementMap Map;
  std::vector<Value *> Seen;
  Value *E = T.value("f", "e");
  replacePointerUses(T.value("f", "old"), T.M->getNamedGlobal("new"), Handled, Map,
                     [&](Value *U) { Seen.push_back(U); });
  // The callback is expected once, with %e, the one direct user of %old; the phis and the GEP
  // behind it are not reported.
  EXPECT_EQ(Seen, std::vector<Value *>{E});
  unsigned Phis = 0;
  for (Instruction *I : Handled)
    Phis += isa<PHINode>(I);
  EXPECT_EQ(Phis, 2u);
  unsigned NewPhis = 0;
  // %p just locates the loop block. Address space 1 tells rebuilt phis from old ones.
  for (Instruction &I : *cast<Instruction>(T.value("f", "p"))->getParent())
    NewPhis += isa<PHINode>(I) && I.getType()->getPointerAddressSpace() == 1;
  EXPECT_EQ(NewPhis, 2u);

  // Here %p and %next use each other, so neither old instruction reaches zero uses by itself; the
  // dead cycle has to be erased as a whole.
  test::IRFixture U(moduleWith("i32", R"(
  br label %loop
loop:
  %p = phi i32* [ %e, %entry ], [ %next, %loop ]
  %next = getelementptr i32, i32* %p, i32 1
  br i1 %c, label %loop, label %done
done:
  %v = load i32, i32* %p
  ret i32 %v)"));
  ASSERT_TRUE(U.M);
  std::vector<Value *> Erased;
  // After the call this pointer is compared by address alone, since the instruction behind it is
  // gone by then.
  Value *Alloca = U.value("f", "old");
  collectAndEraseValues(Alloca, U.M->getNamedGlobal("new"), [&](Value *V) { Erased.push_back(V); });
  EXPECT_FALSE(verifyModule(*U.M, &errs()));
  EXPECT_EQ(U.value("f", "old"), nullptr);
  EXPECT_NE(std::find(Erased.begin(), Erased.end(), Alloca), Erased.end());
  // One phi in total, with address space 1 on each remaining pointer instruction, shows that the
  // survivor is the rebuilt phi.
  unsigned LeftPhis = 0;
  for (Instruction &I : instructions(*U.fn("f"))) {
    LeftPhis += isa<PHINode>(I);
    if (I.getType()->isPointerTy()) {
      EXPECT_EQ(I.getType()->getPointerAddressSpace(), 1u) << I.getName().str();
    }
  }
  EXPECT_EQ(LeftPhis, 1u) << "the old loop is gone";
}

// A user that cannot be rebuilt fails the compile and keeps its use.
TEST(ReplacePointerUsesErrors, UnsupportedUserIsAnInternalError) {
  // The struct field has type i32*, and the struct is also the return type of @f, so the operand
  // cannot simply change its address space.
  test::IRFixture T(moduleWith("{ i32* }", R"(
  %s = insertvalue { i32* } undef, i32* %e, 0
  ret { i32* } %s)"));
  ASSERT_TRUE(T.M);
  collectAndEraseValues(T.value("f", "old"), T.M->getNamedGlobal("new"), nullptr);
  ASSERT_TRUE(T.Errors.hasErrors());
  EXPECT_NE(T.firstError().find("Internal compiler error"), std::string::npos);
  // The module has to verify even after the error, so %s must still have an operand of the old
  // type.
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

} // namespace
