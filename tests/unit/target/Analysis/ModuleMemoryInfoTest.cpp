/*
 * Builds small LLVM IR modules from text and checks what ModuleMemoryInfo answers about them:
 * private memory sizes, base objects, pointer roots, address spaces, escaping, read-only use and
 * use within a call tree. A test hands its IR to MemoryFixture, which parses it and sets up the
 * analyses, then looks values up by function and name and compares the answers. Answers are
 * memoised inside the object, so a test that edits the module afterwards has to build a second
 * ModuleMemoryInfo or tell the old one to forget. The later tests pin down that contract,
 * including what must happen when passes erase values the object has already seen.
 */
#include "target/Analysis/ModuleMemoryInfo.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"
#include "target/ZYTDataLayouts.h"

#include "Support/IR.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/NoFolder.h"
#include "llvm/IR/Verifier.h"

#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// Appended to the IR of the OpenCL tests. It takes metadata node !0, so IR that needs nodes of its
// own numbers them from !1, as LargeWorkGroupCallTree does.
const char OpenCLMetadata[] = "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";

// A module with its APIInfo and memory information.
struct MemoryFixture : IRFixture {
  // Members are initialised in declaration order, and MMI is built from Info, so Info has to stay
  // above MMI. The base class comes first and supplies the module M that all three read.
  APIInfo Info;
  CallGraphInfo CallGraph;
  ModuleMemoryInfo MMI;

  explicit MemoryFixture(const std::string &IR)
      : IRFixture(IR, DataLayout64), Info(*M), CallGraph(*M), MMI(*M, Info) {}

  // The size is counted in 32-bit words, not bytes: an escaping [4 x i32] gives 4.
  unsigned privateSize(StringRef Fn) { return MMI.getPrivateMemorySize(fn(Fn)); }
  // Finds globals of private linkage too, and returns null when the module has no variable of that
  // name.
  Value *global(StringRef Name) { return M->getNamedGlobal(Name); }
};

// An alloca counts towards private memory once its address escapes, here by ptrtoint. One reached
// just by loads and stores through element pointers adds nothing.
TEST(ModuleMemoryInfo, PrivateMemorySize) {
  MemoryFixture F(R"(
define spir_kernel void @direct() {
  %a = alloca [4 x i32]
  %p = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 1
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}
define spir_kernel void @escaping() {
  %a = alloca [4 x i32]
  %i = ptrtoint [4 x i32]* %a to i64
  ret void
}
define void @g() {
  %a = alloca [10 x i32]
  %i = ptrtoint [10 x i32]* %a to i64
  ret void
}
define spir_kernel void @f() {
  %a = alloca [4 x i32]
  %i = ptrtoint [4 x i32]* %a to i64
  call void @g()
  %b = alloca [8 x i32]
  %j = ptrtoint [8 x i32]* %b to i64
  call void @"VEM::AnchorPtr"()
  ret void
}
define void @takes(i32* %p) {
  %v = load i32, i32* %p
  ret void
}
define spir_kernel void @passes() {
  %a = alloca [6 x i32]
  %p = getelementptr [6 x i32], [6 x i32]* %a, i32 0, i32 0
  call void @takes(i32* %p)
  ret void
}
declare void @"VEM::AnchorPtr"()
)" + std::string(OpenCLMetadata));
  EXPECT_EQ(F.privateSize("direct"), 0u);
  EXPECT_EQ(F.privateSize("escaping"), 4u);
  // The 4 words of %a are in use while @g runs with its 10, giving 14. The 8 words of %b come
  // after that call, so they are weighed against @g's rather than added to them: 4 + 8 = 12 loses
  // to 14, and a plain sum would have been 22.
  EXPECT_EQ(F.privateSize("f"), 14u) << "max(4 + 10, 4 + 8)";
  EXPECT_EQ(F.privateSize("passes"), 0u) << "a pointer only read by a callee does not escape";
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

TEST(ModuleMemoryInfo, RecursionFailsTheCompile) {
  // The first two string literals have no comma between them and join into one module in which @f
  // and @g call each other. The list therefore holds two modules: mutual recursion, then a
  // function calling itself.
  for (const char *IR : {"define void @f() {\n  call void @g()\n  ret void\n}\n"
                         "define void @g() {\n  call void @f()\n  ret void\n}\n",
                         "define void @f() {\n  call void @f()\n  ret void\n}\n"}) {
    MemoryFixture F(IR + std::string(OpenCLMetadata));
    // The size comes back as 0, which is also a valid answer, so recursion can be told apart only
    // by the recorded error. Asking for the size is what raises it: PointerRoots builds the same
    // fixture over recursive functions and stays free of errors.
    EXPECT_EQ(F.privateSize("f"), 0u);
    EXPECT_EQ(F.firstError(), msg::OpenCLRecursion) << IR;
  }
}

// A pointer parameter can set a lower bound on the size even when the function has no alloca. The
// struct takes 8 + 8 + 8 = 24 bytes, which is 6 words.
TEST(ModuleMemoryInfo, GraphicsParameterFloor) {
  const std::string Body = R"(
%s = type { i64, double, <2 x i32> }
define void @f(%s* %inout) {
  ret void
}
)";
  MemoryFixture GLSL(Body + "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n");
  EXPECT_EQ(GLSL.privateSize("f"), 6u);
  // The same body under different module metadata has no such floor, so the bound depends on the
  // kind of module and not on the parameter alone.
  MemoryFixture Vulkan(Body + "!SPV.API.talq = !{}\n");
  EXPECT_EQ(Vulkan.privateSize("f"), 0u);
}

TEST(ModuleMemoryInfo, UsedBeyondPrintf) {
  MemoryFixture F(R"(
@only = private addrspace(2) constant [3 x i8] c"hi\00"
@viagep = private addrspace(2) constant [3 x i8] c"hi\00"
@stored = private addrspace(2) constant [3 x i8] c"hi\00"
@global.store = private addrspace(2) constant [3 x i8] c"hi\00"
declare i32 @printf(i8 addrspace(2)*, ...)
define spir_kernel void @k(i8 addrspace(2)* addrspace(1)* %out) {
  %slot = alloca i8 addrspace(2)*
  %a = getelementptr [3 x i8], [3 x i8] addrspace(2)* @only, i32 0, i32 0
  %r1 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %a)
  %b = getelementptr [3 x i8], [3 x i8] addrspace(2)* @viagep, i32 0, i32 1
  %r2 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %a, i8 addrspace(2)* %b)
  %c = getelementptr [3 x i8], [3 x i8] addrspace(2)* @stored, i32 0, i32 0
  %r3 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %c)
  store i8 addrspace(2)* %c, i8 addrspace(2)** %slot
  %d = getelementptr [3 x i8], [3 x i8] addrspace(2)* @global.store, i32 0, i32 0
  store i8 addrspace(2)* %d, i8 addrspace(2)* addrspace(1)* %out
  ret void
}
)" + std::string(OpenCLMetadata));
  // %a is passed to printf twice, as the format both times, and has no other use.
  EXPECT_FALSE(F.MMI.isUsedBeyondPrintf(F.global("only")));
  // This string is passed as a later argument rather than as the format, and through an element
  // pointer to its second character. Neither counts as a use beyond printf.
  EXPECT_FALSE(F.MMI.isUsedBeyondPrintf(F.global("viagep")));
  // One use outside printf is enough: %c is a printf format and is also stored into the alloca
  // %slot.
  EXPECT_TRUE(F.MMI.isUsedBeyondPrintf(F.global("stored")));
  // %d is stored as well, but through %out, a pointer to address space 1, and that store does not
  // count as a use beyond printf.
  EXPECT_FALSE(F.MMI.isUsedBeyondPrintf(F.global("global.store")));
  // Values that are not global variables answer true, even %r1, which has no uses at all. A caller
  // can thus read false as a statement about a global.
  EXPECT_TRUE(F.MMI.isUsedBeyondPrintf(F.value("k", "out")));
  EXPECT_TRUE(F.MMI.isUsedBeyondPrintf(F.value("k", "r1")));
}

// Chains of element pointers far deeper than the stack: the printf walk
// reaches their end, and base objects asked from the start of a chain are
// found one step at a time. A chain that leads back to itself (possible
// in unreachable code) has no base.
TEST(ModuleMemoryInfo, DeepElementPointerChains) {
  // An instruction may name itself as its operand only in unreachable code, which is why %x sits
  // in a block that nothing branches to from the entry.
  MemoryFixture F(R"(
@c = addrspace(2) constant [4 x i32] zeroinitializer
define void @k() {
entry:
  %slot = alloca i32
  ret void
dead:
  %x = getelementptr i32, i32* %x, i32 1
  br label %dead
}
)" + std::string(OpenCLMetadata));
  // Deep enough that a walk spending one stack frame per element pointer would be likely to
  // overflow the stack.
  constexpr unsigned Depth = 300000;
  Value *C = F.global("c");
  // A default builder would fold element pointers with constant indices on a global into
  // constants, and the long chain of instructions would not exist.
  IRBuilder<NoFolder> B(F.fn("k")->getEntryBlock().getTerminator());
  // This first pointer steps from the array to its element and is not put into Chain, so the count
  // below has to equal Depth, not Depth + 1.
  Value *P = B.CreateConstGEP2_32(cast<GlobalVariable>(C)->getValueType(), C, 0, 0);
  std::vector<Value *> Chain;
  for (unsigned I = 0; I != Depth; ++I)
    Chain.push_back(P = B.CreateConstGEP1_32(B.getInt32Ty(), P, 0));
  // So far the chain ends in a load, which uses the address without passing it on.
  B.CreateLoad(B.getInt32Ty(), P);
  EXPECT_FALSE(F.MMI.isUsedBeyondPrintf(C));

  // Now the address itself is stored as an integer. F.MMI has already answered for C and would not
  // notice the new use, so a new object is asked.
  B.CreateStore(B.CreatePtrToInt(P, B.getInt32Ty()), F.value("k", "slot"));
  ModuleMemoryInfo Again(*F.M, F.Info);
  EXPECT_TRUE(Again.isUsedBeyondPrintf(C)) << "the address leaves at the chain's end";

  // Asking from the front means each pointer's predecessor has been answered already. Counting the
  // matches and comparing once gives a single failure message instead of up to 300000.
  unsigned Based = 0;
  for (Value *V : Chain)
    Based += F.MMI.getBaseObject(V) == C;
  EXPECT_EQ(Based, Depth);
  EXPECT_EQ(F.MMI.getBaseObject(F.value("k", "x")), nullptr);
}

TEST(ModuleMemoryInfo, LargeWorkGroupCallTree) {
  MemoryFixture F(R"(
declare void @_Z7barrierj(i32)
declare i32 @_Z21work_group_reduce_addi(i32)
declare void @"VEM::SPVBarrier"(i32, i32)
define void @helper() {
  call void @_Z7barrierj(i32 1)
  ret void
}
define spir_kernel void @big() !reqd_work_group_size !1 {
  call void @helper()
  ret void
}
define spir_kernel void @small() !reqd_work_group_size !2 {
  call void @_Z7barrierj(i32 1)
  ret void
}
define spir_kernel void @unknown() {
  %r = call i32 @_Z21work_group_reduce_addi(i32 1)
  ret void
}
define spir_kernel void @none() {
  ret void
}
define spir_kernel void @spv() {
  call void @"VEM::SPVBarrier"(i32 2, i32 2)
  ret void
}
define spir_kernel void @huge() !reqd_work_group_size !3 {
  call void @_Z7barrierj(i32 1)
  ret void
}
declare void @"VEM::SPVBarrier.subgroup"(i32, i32)
define spir_kernel void @subgroup() {
  call void @"VEM::SPVBarrier.subgroup"(i32 3, i32 2)
  ret void
}
declare void @"VEM::SPVBarrier.wide"(i64, i32)
define spir_kernel void @widescope() {
  call void @"VEM::SPVBarrier.wide"(i64 4294967296, i32 2)
  ret void
}
!1 = !{i32 16, i32 16, i32 1}
!2 = !{i32 8, i32 8, i32 2}
!3 = !{i32 65536, i32 65536, i32 1}
)" + std::string(OpenCLMetadata));
  // With a barrier in reach, 16 * 16 * 1 = 256 work-items is large and 8 * 8 * 2 = 128 is not; a
  // kernel that gives no size counts as large. "big" meets its barrier only through @helper, so
  // callees are searched too. "huge" has 65536 * 65536 = 2^32 items, a product that wraps to 0 in
  // 32 bits and would then look small.
  struct Row {
    const char *Kernel;
    bool Large;
  } Rows[] = {{"big", true},
              {"small", false},
              {"unknown", true},
              {"none", false},
              {"spv", true},
              {"huge", true},
              // A sub-group barrier waits for no work-group; a scope past
              // 32 bits reads as all ones, an execution barrier.
              {"subgroup", false},
              {"widescope", true}};
  for (const Row &R : Rows)
    EXPECT_EQ(F.MMI.checkLargeWorkGroupCallTree(F.fn(R.Kernel), F.CallGraph), R.Large) << R.Kernel;
}

TEST(ModuleMemoryInfo, PointerSpaces) {
  MemoryFixture F(R"(
define void @sel(i1 %c, i32 addrspace(1)* %g, i32 addrspace(3)* %l) {
  %a = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %b = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %s = select i1 %c, i32 addrspace(4)* %a, i32 addrspace(4)* %b
  %gep = getelementptr i32, i32 addrspace(4)* %s, i32 1
  %cast = bitcast i32 addrspace(4)* %gep to i8 addrspace(4)*
  ret void
}
define void @rec(i32 addrspace(4)* %p, i1 %c) {
  call void @rec(i32 addrspace(4)* %p, i1 %c)
  ret void
}
define void @ping(i32 addrspace(4)* %p) {
  call void @pong(i32 addrspace(4)* %p)
  ret void
}
define void @pong(i32 addrspace(4)* %q) {
  call void @ping(i32 addrspace(4)* %q)
  ret void
}
define spir_kernel void @k(i32 addrspace(1)* %g, i32 addrspace(3)* %l, i32* %priv) {
  %a = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  call void @rec(i32 addrspace(4)* %a, i1 true)
  %b = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  call void @ping(i32 addrspace(4)* %b)
  %c = addrspacecast i32* %priv to i32 addrspace(4)*
  call void @pong(i32 addrspace(4)* %c)
  ret void
}
define void @loop(i1 %c, i32 addrspace(3)* %l) {
entry:
  %start = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  br label %body
body:
  %phi = phi i32 addrspace(4)* [ %start, %entry ], [ %next, %body ]
  %next = getelementptr i32, i32 addrspace(4)* %phi, i32 1
  br i1 %c, label %body, label %exit
exit:
  ret void
}
)" + std::string(OpenCLMetadata));
  // The answer is a set of flags. A select gives the union of what its two operands can point to,
  // each traced back through the cast to address space 4.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("sel", "s")), PSF_Global | PSF_Local);
  // Element pointers and bitcasts pass the set on unchanged.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("sel", "cast")), PSF_Global | PSF_Local);
  // A recursive function passing its own parameter ends.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("rec", "p")), PSF_Global);
  // A parameter cycle: each parameter sees what reaches the cycle from
  // outside, whichever is asked first.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("pong", "q")), PSF_Local | PSF_Private);
  // @k passes a local pointer to @ping and a private one to @pong, and each function hands its
  // parameter to the other, so both sets must hold both flags. Asking @pong first means that a
  // partial set, stored for @ping while the cycle was still being walked, would show up here.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("ping", "p")), PSF_Local | PSF_Private);
  // %next depends on %phi and %phi on %next. The only pointer entering the loop from outside is
  // %start, cast from a local pointer.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("loop", "next")), PSF_Local);
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("loop", "phi")), PSF_Local);
  // An empty set therefore does not mean that the pointer has no address space: the type of %g
  // names address space 1.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("k", "g")), 0u) << "kernel parameters stay empty";
}

// Pointers inside a loop that reach the loop's PHI along many paths: every
// one of them is on the cycle, and each is computed once.
TEST(ModuleMemoryInfo, PointerSpacesOfManyPathsThroughACycle) {
  std::string IR = R"(
define void @dag(i1 %c, i32 addrspace(3)* %l) {
entry:
  %s = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  br label %loop
loop:
  %h = phi i32 addrspace(4)* [ %s, %entry ], [ %d64, %loop ]
  %d0 = select i1 %c, i32 addrspace(4)* %h, i32 addrspace(4)* %h
  %d1 = select i1 %c, i32 addrspace(4)* %d0, i32 addrspace(4)* %h
)";
  // Each %dN selects between the two pointers before it, so the number of paths back to %h grows
  // like the Fibonacci numbers: 2 from %d0, 3 from %d1, 5 from %d2 and about 4.5 * 10^13 from
  // %d64. A walk that followed the paths one by one would not finish in any useful time.
  for (int I = 2; I <= 64; ++I)
    IR += "  %d" + std::to_string(I) + " = select i1 %c, i32 addrspace(4)* %d" +
          std::to_string(I - 1) + ", i32 addrspace(4)* %d" + std::to_string(I - 2) + "\n";
  IR += "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n";
  MemoryFixture F(IR + OpenCLMetadata);
  // %d64 is asked first because its walk passes through all the others and closes the cycle at %h.
  // The two questions after it check that pointers met on the way were left with full answers, not
  // partial ones.
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("dag", "d64")), PSF_Local);
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("dag", "d7")), PSF_Local);
  EXPECT_EQ(F.MMI.getPointerSpaces(F.value("dag", "h")), PSF_Local);
}

TEST(ModuleMemoryInfo, PointerRoots) {
  MemoryFixture F(R"(
@buf = addrspace(1) global [4 x i32] zeroinitializer
define void @callee(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  ret void
}
define void @rec(i32 addrspace(1)* %p, i1 %c) {
  %v = load i32, i32 addrspace(1)* %p
  call void @rec(i32 addrspace(1)* %p, i1 %c)
  ret void
}
define void @ping(i32 addrspace(1)* %p) {
  call void @pong(i32 addrspace(1)* %p)
  ret void
}
define void @pong(i32 addrspace(1)* %q) {
  call void @ping(i32 addrspace(1)* %q)
  ret void
}
define void @selfonly(i32 addrspace(1)* %p) {
  call void @selfonly(i32 addrspace(1)* %p)
  ret void
}
define void @useglobal() {
  %g = getelementptr [4 x i32], [4 x i32] addrspace(1)* @buf, i32 0, i32 1
  %v = load i32, i32 addrspace(1)* %g
  ret void
}
define spir_kernel void @k(i32 addrspace(1)* %buffer, i32 addrspace(1)* %other,
                          i32 addrspace(1)* %escaping) {
  %g = getelementptr i32, i32 addrspace(1)* %buffer, i32 4
  call void @callee(i32 addrspace(1)* %g)
  call void @rec(i32 addrspace(1)* %other, i1 true)
  %v = load i32, i32 addrspace(1)* %escaping
  %esc = ptrtoint i32 addrspace(1)* %escaping to i64
  ret void
}
)" + std::string(OpenCLMetadata));
  // The root is followed out of the callee: %p is passed %g, and %g is an element pointer on the
  // kernel's %buffer.
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("callee", "p")), F.value("k", "buffer"));
  // The self call passes the parameter, whose base is not the kernel's
  // argument: the positions differ between call sites, so the argument counts
  // as escaping and there is no root. The walk must end all the same.
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("rec", "p")), nullptr);
  // Nothing outside the cycle calls @ping, @pong or @selfonly, so no object ever enters these
  // parameters and the answer is null.
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("pong", "q")), nullptr);
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("ping", "p")), nullptr);
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("selfonly", "p")), nullptr);
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("useglobal", "g")), F.global("buf"));
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("k", "buffer")), F.value("k", "buffer"));
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("k", "g")), F.value("k", "buffer"));
  // Once its address is turned into an integer, a kernel argument loses its root as well, although
  // without that it would be its own root, as %buffer is.
  EXPECT_FALSE(F.MMI.isNonEscapingPointer(F.value("k", "escaping")));
  EXPECT_EQ(F.MMI.getPointerRoot(F.value("k", "escaping")), nullptr);
  EXPECT_FALSE(F.Errors.hasErrors());
}

TEST(ModuleMemoryInfo, NonEscapingThroughCalls) {
  MemoryFixture F(R"(
define void @same(i32* %p, i32* %q) {
  store i32 0, i32* %p
  ret void
}
define void @swapped(i32* %p, i32* %q) {
  store i32 0, i32* %p
  ret void
}
define void @escapes(i32* %p) {
  %i = ptrtoint i32* %p to i64
  ret void
}
define spir_kernel void @k() {
  %a = alloca i32
  %b = alloca i32
  %c = alloca i32
  %d = alloca i32
  %e = alloca i32
  call void @same(i32* %a, i32* null)
  call void @same(i32* %a, i32* null)
  call void @swapped(i32* %b, i32* null)
  call void @swapped(i32* null, i32* %b)
  call void @escapes(i32* %c)
  store i32* %d, i32** undef
  %v = load i32, i32* %e
  ret void
}
)" + std::string(OpenCLMetadata));
  // Both calls pass %a in the first position, and the callee merely stores through it.
  EXPECT_TRUE(F.MMI.isNonEscapingPointer(F.value("k", "a")));
  // %b is passed first in one call and second in the other. Differing positions count as escaping,
  // even though @swapped does nothing with either parameter that would leak the address.
  EXPECT_FALSE(F.MMI.isNonEscapingPointer(F.value("k", "b")));
  EXPECT_FALSE(F.MMI.isNonEscapingPointer(F.value("k", "c")));
  // Here the address is the value being stored, not the destination, so it leaves the function's
  // sight.
  EXPECT_FALSE(F.MMI.isNonEscapingPointer(F.value("k", "d")));
  EXPECT_TRUE(F.MMI.isNonEscapingPointer(F.value("k", "e")));
}

// Pointer shapes: whether nothing writes through the pointer, and the root
// the writer keys its buffers by (none: the pointer names no buffer).
TEST(ModuleMemoryInfo, ReadOnlyPointersAndTheirRoots) {
  MemoryFixture F(R"(
@only = global [4 x i32] zeroinitializer
@viagep = global [4 x i32] zeroinitializer
@calleestores = global i32 0
@calleeloads = global i32 0
@declared = global i32 0
@toint = global i32 0
@cpysrc = global [4 x i32] zeroinitializer
@cpydst = global [4 x i32] zeroinitializer
@sela = global i32 0
@selb = global i32 0
@selc = global i32 0
@seld = global i32 0
@atomic = global i32 0
@escaped = global i32 0
@returned = global i32 0
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
declare void @ext(i32*)
define void @stores(i32* %s) {
  store i32 1, i32* %s
  ret void
}
define void @loads(i32* %l) {
  %v = load i32, i32* %l
  ret void
}
define void @helper(i32 addrspace(1)* %h) {
  %p = getelementptr i32, i32 addrspace(1)* %h, i32 1
  %v = load i32, i32 addrspace(1)* %p
  ret void
}
define void @helperstores(i32 addrspace(1)* %hs) {
  store i32 0, i32 addrspace(1)* %hs
  ret void
}
define i32* @give() {
  ret i32* @returned
}
define spir_kernel void @k(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i1 %c) {
  %a = alloca [4 x i32]
  %slot = alloca i32*
  %ga = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 1
  %va = load i32, i32* %ga
  %vo = load i32, i32* getelementptr ([4 x i32], [4 x i32]* @only, i32 0, i32 1)
  %g = getelementptr [4 x i32], [4 x i32]* @viagep, i32 0, i32 2
  store i32 5, i32* %g
  call void @stores(i32* @calleestores)
  call void @loads(i32* @calleeloads)
  call void @ext(i32* @declared)
  %pi = ptrtoint i32* @toint to i64
  %src = bitcast [4 x i32]* @cpysrc to i8*
  %dst = bitcast [4 x i32]* @cpydst to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %dst, i8* %src, i64 16, i1 false)
  %sel = select i1 %c, i32* @sela, i32* @selb
  %vs = load i32, i32* %sel
  %selw = select i1 %c, i32* @selc, i32* @seld
  store i32 0, i32* %selw
  call void @helper(i32 addrspace(1)* %in)
  call void @helperstores(i32 addrspace(1)* %out)
  %old = atomicrmw add i32* @atomic, i32 1 seq_cst
  store i32* @escaped, i32** %slot
  ret void
}
)" + std::string(OpenCLMetadata));
  struct Row {
    const char *Function; // null: Name is a global
    const char *Name;
    // Independent of Root. A written global such as "viagep" still has itself as root, while "sel"
    // is read-only and has none.
    bool ReadOnly;
    const char *Root; // "function:name", "@global", or null for none
  };
  // A pointer handed to a function without a body, as "declared" is, counts as written but keeps
  // its root. One whose address leaves by ptrtoint, by being stored or by being returned ("toint",
  // "escaped", "returned") loses both. A memcpy writes its destination and leaves its source
  // read-only, and a store through a select marks the globals behind it.
  const Row Rows[] = {
      {nullptr, "only", true, "@only"},
      {"k", "a", true, "k:a"},
      {"k", "ga", true, "k:a"},
      {nullptr, "viagep", false, "@viagep"},
      {nullptr, "calleestores", false, "@calleestores"},
      {nullptr, "calleeloads", true, "@calleeloads"},
      {"loads", "l", true, "@calleeloads"},
      {nullptr, "declared", false, "@declared"},
      {nullptr, "toint", false, nullptr},
      {nullptr, "cpysrc", true, "@cpysrc"},
      {nullptr, "cpydst", false, "@cpydst"},
      {"k", "src", true, "@cpysrc"},
      {"k", "sel", true, nullptr}, // two globals: no single root
      {nullptr, "sela", true, "@sela"},
      {nullptr, "selc", false, "@selc"},
      {"k", "in", true, "k:in"},
      {"helper", "h", true, "k:in"},
      {"helper", "p", true, "k:in"},
      {"k", "out", false, "k:out"},
      {"helperstores", "hs", false, "k:out"},
      {nullptr, "atomic", false, "@atomic"},
      {nullptr, "escaped", false, nullptr},
      {nullptr, "returned", false, nullptr},
  };
  // verifyModule returns true for a broken module and prints the reason, so false is the good
  // result. Invalid IR would make the rows below meaningless.
  ASSERT_FALSE(verifyModule(*F.M, &errs()));
  // Turns the Root text of a row into the value it stands for; null text gives a null value, the
  // expected answer for a pointer without a root.
  auto Named = [&](const char *Text) -> Value * {
    if (!Text)
      return nullptr;
    StringRef Ref(Text);
    // consume_front strips the "@" only when it is there, so Ref is already the bare global name
    // inside this branch and untouched after it.
    if (Ref.consume_front("@"))
      return F.global(Ref);
    // "k:in" splits at the colon into function "k" and value "in".
    auto [Fn, Name] = Ref.split(':');
    return F.value(Fn, Name);
  };
  for (const Row &R : Rows) {
    Value *P = R.Function ? F.value(R.Function, R.Name) : F.global(R.Name);
    // Stops the test at a misspelt global name, which would otherwise go into the queries below as
    // a null pointer.
    ASSERT_NE(P, nullptr) << R.Name;
    EXPECT_EQ(F.MMI.isReadOnlyPointer(P), R.ReadOnly) << R.Name;
    // The second question is answered from what the first one stored, and both must agree.
    EXPECT_EQ(F.MMI.isReadOnlyPointer(P), R.ReadOnly) << R.Name << ", asked again";
    EXPECT_EQ(F.MMI.getPointerRoot(P), Named(R.Root)) << R.Name;
  }
  // %c is an i1. Values of other types are accepted and answer false.
  EXPECT_FALSE(F.MMI.isReadOnlyPointer(F.value("k", "c"))) << "not a pointer";
  EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
}

// Parameters passed round in a cycle of calls end the walk; a write anywhere
// on the cycle is found.
TEST(ModuleMemoryInfo, ReadOnlyThroughRecursiveCalls) {
  // WRITE is a placeholder and not valid IR, so it has to be replaced before the text is parsed.
  const std::string Body = R"(
define void @ping(i32* %p, i32 %n) {
  %v = load i32, i32* %p
  call void @pong(i32* %p, i32 %n)
  ret void
}
define void @pong(i32* %q, i32 %n) {
  call void @ping(i32* %q, i32 %n)
  WRITE
  ret void
}
define spir_kernel void @k() {
  %a = alloca i32
  call void @ping(i32* %a, i32 3)
  ret void
}
)";
  for (bool Writes : {false, true}) {
    std::string IR = Body;
    // 5 is the length of "WRITE". The round without a write leaves an empty line there, which the
    // parser skips.
    IR.replace(IR.find("WRITE"), 5, Writes ? "store i32 0, i32* %q" : "");
    MemoryFixture F(IR + OpenCLMetadata);
    ASSERT_FALSE(verifyModule(*F.M, &errs()));
    // The write, when present, is in @pong, two calls away from the alloca: @k passes %a to @ping,
    // which passes it on.
    EXPECT_EQ(F.MMI.isReadOnlyPointer(F.value("k", "a")), !Writes);
    EXPECT_EQ(F.MMI.isReadOnlyPointer(F.value("ping", "p")), !Writes);
  }
}

// The answers about a written kernel's call tree go when the writer says so;
// those about other kernels stay, even where the module has changed since.
TEST(ModuleMemoryInfo, ForgettingOneKernelsCallTree) {
  MemoryFixture F(R"(
@shared = addrspace(3) global [4 x i32] zeroinitializer
define spir_kernel void @k() {
  store i32 1, i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @shared, i32 0, i32 1)
  ret void
}
define spir_kernel void @other() {
  store i32 2, i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @shared, i32 0, i32 2)
  ret void
}
)");
  Value *G = F.global("shared");
  Function *K = F.fn("k"), *Other = F.fn("other");
  // These two questions fill the memo for both kernels while the stores are still there.
  EXPECT_TRUE(F.MMI.isUsedInCallTree(G, K, F.CallGraph));
  EXPECT_TRUE(F.MMI.isUsedInCallTree(G, Other, F.CallGraph));
  // The store is the first instruction of each entry block, so after this both kernels contain
  // just their return and no longer use @shared.
  for (Function *Fn : {K, Other})
    Fn->getEntryBlock().begin()->eraseFromParent();
  EXPECT_TRUE(F.MMI.isUsedInCallTree(G, K, F.CallGraph)) << "the memoised answer";
  F.MMI.forgetCallTreeUses(K);
  EXPECT_FALSE(F.MMI.isUsedInCallTree(G, K, F.CallGraph));
  // Still true although the store is gone. The object does not watch the module: an answer stays
  // as it was until its own kernel is forgotten.
  EXPECT_TRUE(F.MMI.isUsedInCallTree(G, Other, F.CallGraph));
}

TEST(ModuleMemoryInfo, GraphicsBaseObjectsAndCallTrees) {
  MemoryFixture F(R"(
@block = addrspace(10) global [4 x i32] zeroinitializer
@ptrs = global i32 addrspace(10)* null
declare i32 @"VEM::LoadWithOffset"(i32 addrspace(10)*, i32)
define void @helper() {
  %p = load i32 addrspace(10)*, i32 addrspace(10)** @ptrs
  %q = getelementptr i32, i32 addrspace(10)* %p, i32 1
  %g = getelementptr [4 x i32], [4 x i32] addrspace(10)* @block, i32 0, i32 0
  %l = call i32 @"VEM::LoadWithOffset"(i32 addrspace(10)* %g, i32 1)
  ret void
}
define void @glsl_main() {
  call void @helper()
  ret void
}
define void @other() {
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
)");
  // In this module the base of a loaded pointer is the variable it was loaded from, so %q leads
  // through %p to @ptrs.
  EXPECT_EQ(F.MMI.getBaseObject(F.value("helper", "q")), F.global("ptrs"));
  // %l is an i32 and not a pointer. For a call to this load function the base is that of its
  // pointer operand.
  EXPECT_EQ(F.MMI.getBaseObject(F.value("helper", "l")), F.global("block"));
  EXPECT_TRUE(F.MMI.isUsedInCallTree(F.global("block"), F.fn("glsl_main"), F.CallGraph));
  EXPECT_FALSE(F.MMI.isUsedInCallTree(F.global("block"), F.fn("other"), F.CallGraph));
  // @glsl_main is an ordinary void function without the kernel calling convention, yet it is an
  // entry point of this module.
  EXPECT_TRUE(F.MMI.isEntryPoint(F.fn("glsl_main")));
}

// The writer asks with a kernel's call tree built once; both forms give the
// same answers, also through constant expressions, globals' initialisers and
// calls two levels down, and for a global nothing uses.
TEST(ModuleMemoryInfo, CallTreeFormsAgree) {
  MemoryFixture F(R"(
@near = addrspace(3) global [4 x i32] zeroinitializer
@far = addrspace(3) global [4 x i32] zeroinitializer
@elsewhere = addrspace(3) global i32 0
@unused = addrspace(3) global i32 0
@alias = addrspace(1) global i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @far, i32 0, i32 1)
define void @leaf() {
  %p = load i32 addrspace(3)*, i32 addrspace(3)* addrspace(1)* @alias
  store i32 1, i32 addrspace(3)* %p
  ret void
}
define void @mid() {
  call void @leaf()
  ret void
}
define spir_kernel void @k() {
  store i32 1, i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @near, i32 0, i32 2)
  call void @mid()
  ret void
}
define spir_kernel void @other() {
  store i32 2, i32 addrspace(3)* @elsewhere
  ret void
}
)");
  // "far" is the indirect case: @leaf, called from @k through @mid, loads @alias, whose
  // initialiser holds an element pointer on @far. "near" is used through a constant expression
  // directly in @k.
  const struct {
    const char *Global;
    bool InK, InOther;
  } Cases[] = {
      {"near", true, false},
      {"far", true, false},
      {"elsewhere", false, true},
      {"unused", false, false},
  };
  Function *K = F.fn("k"), *Other = F.fn("other");
  const CallTree KTree = getCallTree(F.CallGraph, K);
  // A separate object for the call-graph form. Sharing one would let the second form return what
  // the first had memoised, and the comparison would prove nothing.
  ModuleMemoryInfo ByGraph(*F.M, F.Info);
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Global);
    Value *G = F.global(C.Global);
    EXPECT_EQ(F.MMI.isUsedInCallTree(G, K, KTree), C.InK);
    EXPECT_EQ(ByGraph.isUsedInCallTree(G, K, F.CallGraph), C.InK);
    EXPECT_EQ(F.MMI.isUsedInCallTree(G, Other, getCallTree(F.CallGraph, Other)), C.InOther);
    EXPECT_EQ(ByGraph.isUsedInCallTree(G, Other, F.CallGraph), C.InOther);
  }
}

// Every fact the object memoises about P (call trees and private sizes
// asked of F), as plain words: erased values are compared by address only.
struct MemoryFacts {
  // Held as integers so that they can still be compared after the objects they named are gone.
  uintptr_t base, root;
  PointerSpaces spaces;
  bool nonEscaping, readOnly, beyondPrintf, inCallTree;
  unsigned privateSize;
};

// Asking also fills the memo of MMI for P and Fn, which the erasure test relies on to create
// answers that could go stale.
MemoryFacts factsOf(ModuleMemoryInfo &MMI, const CallGraphInfo &CallGraph, Value *P, Function *Fn) {
  // The values go into the fields by position. Several neighbours are bool, so a swapped pair
  // would compile without complaint.
  return {reinterpret_cast<uintptr_t>(MMI.getBaseObject(P)),
          reinterpret_cast<uintptr_t>(MMI.getPointerRoot(P)),
          MMI.getPointerSpaces(P),
          MMI.isNonEscapingPointer(P),
          MMI.isReadOnlyPointer(P),
          MMI.isUsedBeyondPrintf(P),
          MMI.isUsedInCallTree(P, Fn, CallGraph),
          MMI.getPrivateMemorySize(Fn)};
}

// A pass that holds the object while it erases values gives it the erasers'
// callback: no later answer may name an erased value, neither for a value
// that survives (its answer was the erased object) nor for a new value that
// stands where an erased one stood (and may sit at its address).
TEST(ModuleMemoryInfo, ForgetsErasedValuesAsKeysAndAnswers) {
  MemoryFixture F(R"(
@g = addrspace(1) global [4 x i32] zeroinitializer
define void @helper() {
  %slots = alloca [8 x i32]
  %e = ptrtoint [8 x i32]* %slots to i64
  ret void
}
define spir_kernel void @k(i32 %i) {
  %a = alloca [4 x i32]
  %p = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 %i
  %v = load i32, i32* %p
  call void @helper()
  ret void
}
)" + std::string(OpenCLMetadata));
  // Passed to both erasing helpers below, so the object hears of the values they erase.
  auto Forget = [&](Value *V) { forgetErasedPointer(F.MMI, V); };
  Function *K = F.fn("k");
  Value *A = F.value("k", "a");
  auto *P = cast<Instruction>(F.value("k", "p"));
  // Primes the memo with answers that must not survive: %a as base and root, %p as read-only, and
  // 8 words for @helper, whose %slots escapes.
  MemoryFacts Before = factsOf(F.MMI, F.CallGraph, P, F.fn("helper"));
  ASSERT_EQ(Before.base, reinterpret_cast<uintptr_t>(A));
  ASSERT_EQ(Before.root, reinterpret_cast<uintptr_t>(A));
  ASSERT_TRUE(Before.readOnly);
  ASSERT_EQ(Before.privateSize, 8u);
  // Taken as a number now, since A will dangle once the alloca has been erased.
  const uintptr_t ErasedAlloca = reinterpret_cast<uintptr_t>(A);

  // The object as an answer: %a is replaced by a cast of another slot and
  // %p, which survives, must be asked again.
  IRBuilder<> B(P);
  // The builder inserts before %p, so the new slot and its cast are defined ahead of the
  // instruction that will use them.
  auto *Wide = B.CreateAlloca(ArrayType::get(B.getInt32Ty(), 32), nullptr, "wide");
  // A replacement must have the type of the value it replaces, hence the cast from [32 x i32]* to
  // the type of %a.
  Value *Cast = B.CreateBitCast(Wide, A->getType(), "cast");
  {
    ValueReplacer Replacer(/*EraseAll=*/true, Forget);
    Replacer.add(A, Cast);
    Replacer.apply();
  }
  // The base is the new alloca, not the cast: bitcasts are looked through.
  EXPECT_EQ(F.MMI.getBaseObject(P), Wide);
  EXPECT_EQ(F.MMI.getPointerRoot(P), Wide);

  // The values as keys: %p, its load, the call and @helper go; a new element
  // pointer on the global and a new @helper stand in their place.
  auto *OldCall = cast<CallInst>(P->getNextNode()->getNextNode());
  {
    RecursiveValueEraser Eraser(0, Forget);
    Eraser.insert(F.value("k", "v"));
    Eraser.insert(P);
    Eraser.insert(OldCall);
    Eraser.insert(F.fn("helper"));
  }
  Function *Helper = Function::Create(FunctionType::get(B.getVoidTy(), false),
                                      GlobalValue::ExternalLinkage, "helper", *F.M);
  // The new body is a bare return, so the right private size is now 0; 8 would be the answer for
  // the old @helper.
  ReturnInst::Create(F.Ctx, BasicBlock::Create(F.Ctx, "", Helper));
  GlobalVariable *G = F.M->getNamedGlobal("g");
  // The builder was still positioned at %p, which has just been erased, so it needs a new
  // insertion point before it creates anything.
  B.SetInsertPoint(K->getEntryBlock().getTerminator());
  Value *Q = B.CreateGEP(G->getValueType(), G, {B.getInt32(0), F.value("k", "i")}, "q");
  // Makes %q a written pointer where %p was read-only. If %q sits at the old address, a leftover
  // entry would answer true.
  B.CreateStore(B.getInt32(2), Q);
  B.CreateCall(Helper);

  MemoryFacts After = factsOf(F.MMI, F.CallGraph, Q, Helper);
  for (uintptr_t Answer : {After.base, After.root}) {
    EXPECT_EQ(Answer, reinterpret_cast<uintptr_t>(G));
    EXPECT_NE(Answer, ErasedAlloca);
  }
  // Every answer is the one a fresh object gives.
  ModuleMemoryInfo Fresh(*F.M, F.Info);
  MemoryFacts Expected = factsOf(Fresh, F.CallGraph, Q, Helper);
  EXPECT_EQ(After.spaces, Expected.spaces);
  EXPECT_EQ(After.nonEscaping, Expected.nonEscaping);
  EXPECT_EQ(After.readOnly, Expected.readOnly);
  EXPECT_FALSE(After.readOnly);
  EXPECT_EQ(After.beyondPrintf, Expected.beyondPrintf);
  EXPECT_EQ(After.inCallTree, Expected.inCallTree);
  EXPECT_EQ(After.privateSize, Expected.privateSize);
  // Checked against a fixed number as well, so that agreement with the fresh object is not the
  // only evidence.
  EXPECT_EQ(After.privateSize, 0u);
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
}

} // namespace
