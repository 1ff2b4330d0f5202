// The JIT harness itself: its host implementations, the memory wrappers,
// unserved callees, recording stubs and the two ways of running a kernel.
// Each module is compiled once for the whole suite.
#include "JitHarness.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest-spi.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

// Runs Body and returns the failures it reported (any thread).
template <typename F> std::vector<std::string> failuresOf(F Body) {
  // Declared outside the inner block because the results must outlive the reporter that fills
  // them.
  testing::TestPartResultArray Results;
  {
    // While this object lives, failures go to Results instead of failing the running test. Its
    // destructor puts the former reporter back, so the inner block must end before the caller's
    // own expectations run.
    testing::ScopedFakeTestPartResultReporter Reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &Results);
    // A fatal failure inside the body returns only from the function that raised it, so control
    // still reaches the code below and the failure is collected.
    Body();
  }
  std::vector<std::string> Messages;
  for (int I = 0; I < Results.size(); ++I)
    if (Results.GetTestPartResult(I).failed())
      Messages.push_back(Results.GetTestPartResult(I).message());
  return Messages;
}

// Looks for a substring in any message, so callers can check for a callee's name without fixing
// the whole wording.
bool mentions(const std::vector<std::string> &Messages, const std::string &Text) {
  for (const std::string &M : Messages)
    if (M.find(Text) != std::string::npos)
      return true;
  return false;
}

// Small wrapper functions, so that a test can reach an intrinsic, a built-in or an argument shape
// by name. The IR types decide what the C++ caller must pass: an i16 vector of four is a
// std::array of four uint16_t, and a half travels as its 16 bits. Some operands are constants
// here, such as the 5 added in dotu8 and the count of 3 in copy3, so the expected values in the
// tests depend on this text.
const char *const CallsModule = R"(
target triple = "zyt64"
%pair = type { i32, float }

define spir_func i32 @clz32(i32 %x) {
  %t = call i32 @llvm.zyt.ftb.i32(i32 %x)
  %r = sub i32 31, %t
  ret i32 %r
}
define spir_func <4 x i16> @rotate4(<4 x i16> %a, <4 x i16> %b) {
  %r = call <4 x i16> @llvm.zyt.rotate.v4i16(<4 x i16> %a, <4 x i16> %b)
  ret <4 x i16> %r
}
define spir_func <2 x i32> @mulhi2(<2 x i32> %a, <2 x i32> %b) {
  %r = call <2 x i32> @llvm.zyt.mulh.v2i32(<2 x i32> %a, <2 x i32> %b)
  ret <2 x i32> %r
}
define spir_func <2 x i32> @umulhi2(<2 x i32> %a, <2 x i32> %b) {
  %r = call <2 x i32> @llvm.zyt.umulh.v2i32(<2 x i32> %a, <2 x i32> %b)
  ret <2 x i32> %r
}
define spir_func half @halfsum(half %a, half %b) {
  %r = fadd half %a, %b
  ret half %r
}
define spir_func float @pairsum(%pair %p) {
  %i = extractvalue %pair %p, 0
  %f = extractvalue %pair %p, 1
  %c = sitofp i32 %i to float
  %r = fadd float %c, %f
  ret float %r
}
define spir_func void @store3(<3 x float> addrspace(1)* %p, <3 x float> %v) {
  store <3 x float> %v, <3 x float> addrspace(1)* %p
  ret void
}
define spir_func float @load_local(float addrspace(3)* %p) {
  %v = load float, float addrspace(3)* %p
  ret float %v
}
define spir_func i1 @isneg(i32 %x) {
  %r = icmp slt i32 %x, 0
  ret i1 %r
}
define spir_func float @dot4(<4 x float> %a, <4 x float> %b) {
  %r = call float @llvm.zyt.dot.f32.v4f32(<4 x float> %a, <4 x float> %b)
  ret float %r
}
define spir_func <4 x float> @cross4(<4 x float> %a, <4 x float> %b) {
  %r = call <4 x float> @llvm.zyt.cross.v4f32(<4 x float> %a, <4 x float> %b)
  ret <4 x float> %r
}
define spir_func <2 x half> @recip2h(<2 x half> %a) {
  %r = call <2 x half> @llvm.zyt.recip.v2f16(<2 x half> %a)
  ret <2 x half> %r
}
define spir_func i32 @copy3(i16 addrspace(3)* %d, i16 addrspace(1)* %s) {
  %r = call i32 @llvm.zyt.asynccopy.p3i16.p1i16.i32(i16 addrspace(3)* %d, i16 addrspace(1)* %s, i32 3)
  ret i32 %r
}
define spir_func i16 @pack(float %x, i32 %flag) {
  %h = call half @"_Z16::VEM:packToHalffjbj"(float %x, i32 9, i1 false, i32 %flag)
  %r = bitcast half %h to i16
  ret i16 %r
}
define spir_func i8 @madsat8(i8 %a, i8 %b, i8 %c) {
  %r = call i8 @llvm.zyt.madsat.i8(i8 %a, i8 %b, i8 %c)
  ret i8 %r
}
define spir_func i8 @umadsat8(i8 %a, i8 %b, i8 %c) {
  %r = call i8 @llvm.zyt.umadsat.i8(i8 %a, i8 %b, i8 %c)
  ret i8 %r
}
define spir_func i32 @abs32(i32 %a) {
  %r = call i32 @"_Z9::VEM:absi"(i32 %a)
  ret i32 %r
}
define spir_func i32 @dotu8(i32 %x, i32 %y) {
  %r = call i32 @"_Z10VEM::DotU8jjj"(i32 %x, i32 %y, i32 5)
  ret i32 %r
}
define spir_func i32 @unserved(i32 %x) {
  %r = call i32 @llvm.zyt.bitrev.i32(i32 %x)
  ret i32 %r
}
define spir_func i32 @unserved_builtin(i32 %x) {
  %r = call spir_func i32 @_Z8popcounti(i32 %x)
  ret i32 %r
}
define spir_func float @recorded(float %x, <2 x i32> %v) {
  %r = call spir_func float @_Z6recordfDv2_i(float %x, <2 x i32> %v)
  %s = fadd float %r, 1.0
  ret float %s
}
define spir_func void @probed(i64 %a) {
  call spir_func void @_Z5probel(i64 %a)
  call spir_func void @_Z5probel(i64 7)
  ret void
}
define spir_func double @libm_sin(double %x) {
  %r = call double @sin(double %x)
  ret double %r
}

declare i32 @llvm.zyt.ftb.i32(i32)
declare <4 x i16> @llvm.zyt.rotate.v4i16(<4 x i16>, <4 x i16>)
declare <2 x i32> @llvm.zyt.mulh.v2i32(<2 x i32>, <2 x i32>)
declare <2 x i32> @llvm.zyt.umulh.v2i32(<2 x i32>, <2 x i32>)
declare float @llvm.zyt.dot.f32.v4f32(<4 x float>, <4 x float>)
declare <4 x float> @llvm.zyt.cross.v4f32(<4 x float>, <4 x float>)
declare <2 x half> @llvm.zyt.recip.v2f16(<2 x half>)
declare i32 @llvm.zyt.asynccopy.p3i16.p1i16.i32(i16 addrspace(3)*, i16 addrspace(1)*, i32)
declare half @"_Z16::VEM:packToHalffjbj"(float, i32, i1, i32)
declare i8 @llvm.zyt.madsat.i8(i8, i8, i8)
declare i8 @llvm.zyt.umadsat.i8(i8, i8, i8)
declare i32 @"_Z9::VEM:absi"(i32)
declare i32 @"_Z10VEM::DotU8jjj"(i32, i32, i32)
declare i32 @llvm.zyt.bitrev.i32(i32)
declare spir_func i32 @_Z8popcounti(i32)
declare spir_func float @_Z6recordfDv2_i(float, <2 x i32>)
declare spir_func void @_Z5probel(i64)
declare double @sin(double)
)";

// Shares one compiled module among the tests of the suite. Suite owns the module and Jit is a
// borrowed pointer into it, null if the compilation failed. Stub recordings therefore add up from
// test to test.
class HarnessCalls : public testing::Test {
protected:
  static void SetUpTestSuite() {
    JitOptions Options;
    // Bound by the full mangled name, with a fixed result of 2.5; the function recorded adds 1.0
    // to it, which gives the 3.5 that StubRecordsOperands expects.
    Options.stub("_Z6recordfDv2_i", 2.5f);
    Options.stub("probe"); // by identifier, no result
    Suite.compileText(CallsModule, std::move(Options));
    Jit = Suite.ok() ? &Suite.jit() : nullptr;
  }
  static void TearDownTestSuite() { Suite.reset(); }
  // A fatal failure in SetUp keeps GoogleTest from running the test body, which would otherwise
  // use a null Jit.
  void SetUp() override { ASSERT_TRUE(Suite.ok()); }

  static SuiteModule Suite;
  static JitModule *Jit;
};
SuiteModule HarnessCalls::Suite;
JitModule *HarnessCalls::Jit;

TEST_F(HarnessCalls, IntegerIntrinsicsElementByElement) {
  struct Row {
    uint32_t x, clz;
  };
  // The intrinsic yields the index of the highest set bit, or -1 for zero, and clz32 subtracts it
  // from 31. So 0x00010000 has index 16 and gives 15, while zero gives 31 + 1 = 32.
  for (Row R : {Row{0, 32}, Row{1, 31}, Row{0x80000000, 0}, Row{0x00010000, 15}})
    EXPECT_EQ(Jit->call<uint32_t>("clz32", R.x), R.clz) << R.x;

  using I16x4 = std::array<uint16_t, 4>;
  // Counts are taken modulo the element width of 16: 20 rotates 0x00F0 by 4 to 0x0F00, and 0xFFFF
  // rotates 3 by 15, which is one step to the right, to 0x8001.
  I16x4 Rot = Jit->call<I16x4>("rotate4", I16x4{1, 0x8000, 0x00F0, 3}, I16x4{1, 1, 20, 0xFFFF});
  EXPECT_EQ(Rot, (I16x4{2, 1, 0x0F00, 0x8001}));

  using I32x2 = std::array<int32_t, 2>;
  // The high halves of 64-bit products: -2 * 3 = -6 has the high word -1, and 0x40000000 * 8 =
  // 2^33 has the high word 2.
  EXPECT_EQ(Jit->call<I32x2>("mulhi2", I32x2{-2, 0x40000000}, I32x2{3, 8}), (I32x2{-1, 2}));
  // The same bits read as unsigned: 0xFFFFFFFE * 3 = 0x2FFFFFFFA, so the first high word is 2
  // instead of -1.
  EXPECT_EQ(Jit->call<I32x2>("umulhi2", I32x2{-2, 0x40000000}, I32x2{3, 8}), (I32x2{2, 2}));
  // 100 * 2 + 0 = 200 does not fit a signed byte and saturates at 127. The unsigned row needs the
  // addend to overflow: 200 + 100 = 300 saturates at 255.
  EXPECT_EQ(Jit->call<int8_t>("madsat8", int8_t(100), int8_t(2), int8_t(0)), 127);
  EXPECT_EQ(Jit->call<uint8_t>("umadsat8", uint8_t(100), uint8_t(2), uint8_t(100)), 255);
  EXPECT_EQ(Jit->call<int32_t>("abs32", -7), 7);
  // Four byte products of 128 * 128 make 65536; the 5 is the accumulator operand written in the
  // IR.
  EXPECT_EQ(Jit->call<uint32_t>("dotu8", 0x80808080u, 0x80808080u), 65536u + 5);
}

TEST_F(HarnessCalls, FloatIntrinsicsAndHalfPacking) {
  using F4 = std::array<float, 4>;
  // The products are 1e16, 1, -1e16 and 0. A running sum in float, or even in double, whose
  // spacing at 1e16 is 2, would lose the 1 and give 0, so the host must not round after each step.
  EXPECT_EQ(Jit->call<float>("dot4", F4{1e8f, 1, -1e8f, 0}, F4{1e8f, 1, 1e8f, 5}), 1.0f);
  // Only the first three elements enter the product; the fourth ones, both 3, must give 0 in the
  // result.
  EXPECT_EQ(Jit->call<F4>("cross4", F4{1, 0, 0, 3}, F4{0, 1, 0, 3}), (F4{0, 0, 1, 0}));
  using H2 = std::array<uint16_t, 2>;
  // In half bits, 2.0 becomes 0.5 (0x3800) and 3.0 becomes the nearest half to one third (0x3555).
  EXPECT_EQ(Jit->call<H2>("recip2h", H2{0x4000, 0x4200}), (H2{0x3800, 0x3555}));
  // 70000 lies above 65504, the largest finite half. With flag 0 it becomes infinity (0x7C00),
  // with flag 1 it stops at the largest finite value (0x7BFF).
  EXPECT_EQ(Jit->call<uint16_t>("pack", 70000.0f, 0u), 0x7C00);
  EXPECT_EQ(Jit->call<uint16_t>("pack", 70000.0f, 1u), 0x7BFF);
}

TEST_F(HarnessCalls, WrapperPassesAnyTypeThroughMemory) {
  // Half arithmetic goes through the JIT's own conversions.
  EXPECT_EQ(Jit->call<uint16_t>("halfsum", uint16_t(0x3C00), uint16_t(0x4000)), 0x4200);
  EXPECT_EQ(Jit->call<uint16_t>("halfsum", uint16_t(0x0001), uint16_t(0x0001)),
            0x0002); // subnormals
  // 65504 + 32 = 65536 is beyond the half range and rounds to infinity.
  EXPECT_EQ(Jit->call<uint16_t>("halfsum", uint16_t(0x7BFF), uint16_t(0x5000)), 0x7C00);

  // Must keep the member order and layout of %pair in the IR, an i32 followed by a float, because
  // the argument is handed over as bytes in memory.
  struct Pair {
    int32_t i;
    float f;
  };
  EXPECT_EQ(Jit->call<float>("pairsum", Pair{3, 0.5f}), 3.5f);

  // The last element is a guard: a vector of three floats stores 12 bytes, so the 9 must survive
  // even though such vectors are often padded to 16.
  float Global[4] = {0, 0, 0, 9};
  float *P = Global;
  Jit->call<void>("store3", P, std::array<float, 3>{1, 2, 3});
  EXPECT_EQ(Global[0], 1.0f);
  EXPECT_EQ(Global[2], 3.0f);
  EXPECT_EQ(Global[3], 9.0f);
  // An ordinary host address serves as a pointer to address space 3, just as Global did for
  // address space 1.
  float Local = 4.25f;
  float *L = &Local;
  EXPECT_EQ(Jit->call<float>("load_local", L), 4.25f);
  EXPECT_TRUE(Jit->call<bool>("isneg", -3));
  EXPECT_FALSE(Jit->call<bool>("isneg", 3));

  // copy3 asks for three elements of 16 bits, so the fourth destination element must stay 0. The
  // returned event is expected to be 0.
  uint16_t Src[4] = {1, 2, 3, 4}, Dst[4] = {};
  uint16_t *D = Dst, *S = Src;
  EXPECT_EQ(Jit->call<int32_t>("copy3", D, S), 0);
  EXPECT_EQ(Dst[2], 3);
  EXPECT_EQ(Dst[3], 0);

  // The IR calls plain sin, which the JIT has to resolve to a host symbol; the comparison allows a
  // few units in the last place.
  EXPECT_DOUBLE_EQ(Jit->call<double>("libm_sin", 0.5), std::sin(0.5));
}

TEST_F(HarnessCalls, WrongArgumentsFailTheTest) {
  // clz32 takes an i32, so an eight-byte argument must be refused with a message that gives its
  // index. The lambda needs no capture because Jit is a static member.
  auto Failures = failuresOf([] { Jit->call<int32_t>("clz32", uint64_t(1)); });
  EXPECT_TRUE(mentions(Failures, "argument 0")) << ::testing::PrintToString(Failures);
  Failures = failuresOf([] { Jit->call<int32_t>("no_such_function"); });
  EXPECT_TRUE(mentions(Failures, "no_such_function"));
}

// The module holds these calls and still compiles for the whole suite: a callee without a host
// implementation fails only when it is called. A missing C symbol behaves differently, as
// HarnessSymbols shows.
TEST_F(HarnessCalls, UnservedCalleesFailNamingThem) {
  auto Failures = failuresOf([] { Jit->call<int32_t>("unserved", 1); });
  EXPECT_TRUE(mentions(Failures, "llvm.zyt.bitrev.i32")) << ::testing::PrintToString(Failures);
  Failures = failuresOf([] { Jit->call<int32_t>("unserved_builtin", 1); });
  EXPECT_TRUE(mentions(Failures, "_Z8popcounti")) << ::testing::PrintToString(Failures);
}

TEST_F(HarnessCalls, StubRecordsOperands) {
  // Recordings persist for the life of the module, so the test counts from the present size
  // instead of assuming an empty list.
  size_t Before = Jit->stubCalls("_Z6recordfDv2_i").size();
  EXPECT_EQ(Jit->call<float>("recorded", 0.75f, std::array<int32_t, 2>{-4, 9}), 3.5f);
  std::vector<RecordedCall> Calls = Jit->stubCalls("_Z6recordfDv2_i");
  // Fatal, because back() on an empty list would be undefined.
  ASSERT_EQ(Calls.size(), Before + 1);
  EXPECT_EQ(Calls.back().operand<float>(0), 0.75f);
  EXPECT_EQ((Calls.back().operand<std::array<int32_t, 2>>(1)), (std::array<int32_t, 2>{-4, 9}));
}

// The stub was registered as "probe", yet the callee is _Z5probel; its recordings are asked for by
// the registered name. The IR calls it twice, first with the argument and then with the constant
// 7, and the order must be kept.
TEST_F(HarnessCalls, StubBoundByIdentifier) {
  size_t Before = Jit->stubCalls("probe").size();
  Jit->call<void>("probed", int64_t(-3));
  std::vector<RecordedCall> Calls = Jit->stubCalls("probe");
  ASSERT_EQ(Calls.size(), Before + 2);
  EXPECT_EQ(Calls[Before].operand<int64_t>(0), -3);
  EXPECT_EQ(Calls[Before + 1].operand<int64_t>(0), 7);
}

// A missing C symbol fails when the module is compiled, naming it.
TEST(HarnessSymbols, MissingSymbolFailsNamingIt) {
  // Declared before the module, so that it is destroyed after it; an LLVM module may not outlive
  // its context.
  LLVMContext Ctx;
  auto M = parseModule(Ctx, R"(
target triple = "zyt64"
define float @f(float %x) {
  %r = call float @no_such_host_function(float %x)
  ret float %r
}
declare float @no_such_host_function(float)
)");
  ASSERT_TRUE(M);
  // Lives outside the lambda so that it can still be asked for its state after the failures were
  // collected.
  std::unique_ptr<JitModule> J;
  // The constructor reports the missing symbol as a test failure and still yields an object, whose
  // ok() is then false.
  auto Failures = failuresOf([&] { J = std::make_unique<JitModule>(*M); });
  EXPECT_FALSE(J->ok());
  EXPECT_TRUE(mentions(Failures, "no_such_host_function")) << ::testing::PrintToString(Failures);
}

// ---- Kernels -------------------------------------------------------------------

// Work-item built-ins of the test's own, written as the shader core's
// queries, so that the kernels below do not wait for the library's bodies.
Value *dimensionArg(IRBuilder<> &B, Function &F) {
  // Brings the built-in's dimension operand to the i32 that the queries below take; it adds no
  // instruction if the operand already has that type.
  return B.CreateZExtOrTrunc(F.getArg(0), B.getInt32Ty());
}

// Declares the query on first use and reuses the declaration later, so several bodies in one
// module can call the same name. The name must be spelled exactly as the harness serves it.
Value *pseudoQuery(IRBuilder<> &B, Function &F, StringRef Name, Value *Dim) {
  Module &M = *F.getParent();
  FunctionCallee Q = M.getOrInsertFunction(Name, B.getInt32Ty(), B.getInt32Ty());
  return B.CreateCall(Q, {Dim});
}

Value *zytQuery(IRBuilder<> &B, Function &F, StringRef Name, Value *Dim) {
  Module &M = *F.getParent();
  FunctionCallee Q = M.getOrInsertFunction(Name, B.getInt32Ty(), B.getInt32Ty());
  return B.CreateCall(Q, {Dim});
}

// The queries give an i32, while the built-in may return a wider type. Zero extension is right
// here because ids and sizes are unsigned.
void returnSize(IRBuilder<> &B, Function &F, Value *V) {
  B.CreateRet(B.CreateZExtOrTrunc(V, F.getReturnType()));
}

// A handler receives a declared function and must leave it with a body, so it starts by adding the
// entry block.
void defineLocalId(const BuiltinContext &C) {
  IRBuilder<> B(BasicBlock::Create(C.function.getContext(), "entry", &C.function));
  returnSize(B, C.function,
             zytQuery(B, C.function, "llvm.zyt.ugetlocalid", dimensionArg(B, C.function)));
}
void defineLocalSize(const BuiltinContext &C) {
  IRBuilder<> B(BasicBlock::Create(C.function.getContext(), "entry", &C.function));
  returnSize(
      B, C.function,
      pseudoQuery(B, C.function, "_Z24::VEM:GetActualLocalSizej", dimensionArg(B, C.function)));
}
// Computes enqueued size * group + local id + offset. The enqueued size matters in a partial last
// group: with 10 work-items in groups of 4, local id 1 of group 2 is 4 * 2 + 1 = 9, whereas the
// actual size of 2 would give 5.
void defineGlobalId(const BuiltinContext &C) {
  Function &F = C.function;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
  Value *D = dimensionArg(B, F);
  Value *Local = zytQuery(B, F, "llvm.zyt.ugetlocalid", D);
  Value *Group = zytQuery(B, F, "llvm.zyt.ugetgroupid", D);
  Value *Size = pseudoQuery(B, F, "_Z26::VEM:GetEnqueuedLocalSizej", D);
  Value *Offset = pseudoQuery(B, F, "_Z21::VEM:GetGlobalOffsetj", D);
  returnSize(B, F, B.CreateAdd(B.CreateAdd(B.CreateMul(Size, Group), Local), Offset));
}
// Passes value and lane through as i32, so this body fits only the overloads whose operands and
// result are 32-bit integers.
void defineBroadcast(const BuiltinContext &C) {
  Function &F = C.function;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
  FunctionCallee Q = F.getParent()->getOrInsertFunction(
      "_Z24::VEM::subgroupBroadcastij", B.getInt32Ty(), B.getInt32Ty(), B.getInt32Ty());
  B.CreateRet(B.CreateCall(Q, {F.getArg(0), F.getArg(1)}));
}

const BuiltinHandlerRow WorkItemRows[] = {
    {"get_local_id", defineLocalId},
    {"get_local_size", defineLocalSize},
    {"get_global_id", defineGlobalId},
    {"sub_group_broadcast", defineBroadcast},
};

// Keeps the group beside the tables that are given its address, so both live equally long. An
// instance must outlive the compilation that uses it.
struct WorkItemTables {
  BuiltinHandlerGroup Group{"HarnessWorkItems", WorkItemRows};
  BuiltinHandlerTables Tables;
  WorkItemTables() { Tables.setList(API_OpenCL, {&Group}); }
};

// Works like HarnessCalls, but compiles kernels from a bitcode file and takes the work-item bodies
// from this file's handlers instead of the program's registry.
class HarnessKernels : public testing::Test {
protected:
  static void SetUpTestSuite() {
    JitOptions Options;
    Options.tables = &Tables.Tables;
    Suite.compileFile(MIVO_OPENCL_FIXTURE_DIR "/fill_global_ids.bc", std::move(Options));
    Jit = Suite.ok() ? &Suite.jit() : nullptr;
  }
  static void TearDownTestSuite() { Suite.reset(); }
  void SetUp() override { ASSERT_TRUE(Suite.ok()); }

  static WorkItemTables Tables;
  static SuiteModule Suite;
  static JitModule *Jit;
};
WorkItemTables HarnessKernels::Tables;
SuiteModule HarnessKernels::Suite;
JitModule *HarnessKernels::Jit;

TEST_F(HarnessKernels, SerialRunFillsTheBuffer) {
  // One slot more than needed at each end: with offset 1 the ids run from 1 to 10, so slots 0 and
  // 11 must keep their -1.
  std::vector<int32_t> Out(12, -1);
  int32_t *P = Out.data();
  // Ten work-items in groups of 4 make groups of 4, 4 and 2, which checks that ids stay
  // consecutive through a partial group.
  NDRange R = NDRange::linear(10, 4); // the last group holds two work-items
  R.offset[0] = 1;
  Jit->runKernel("fill", R, RunMode::Serial, P);
  EXPECT_EQ(Out[0], -1);
  for (int I = 1; I <= 10; ++I)
    EXPECT_EQ(Out[I], I * 2 + 1) << I;
  EXPECT_EQ(Out[11], -1);
}

TEST_F(HarnessKernels, BarrierExchangesThroughLocalMemory) {
  std::vector<int32_t> Out(16, -1);
  int32_t *P = Out.data();
  // Each work-item reads what its neighbour stored in local memory, so the items of a group have
  // to meet at the barrier; hence the WorkGroup mode.
  Jit->runKernel("neighbour", NDRange::linear(16, 8), RunMode::WorkGroup, P);
  for (int I = 0; I < 16; ++I) {
    // The neighbour wraps within the group: item 7 reads local id 0 of group 0 and gets 0, item 15
    // reads local id 0 of group 1 and gets 80.
    int Group = I / 8, Next = (I % 8 + 1) % 8;
    EXPECT_EQ(Out[I], (Group * 8 + Next) * 10) << I;
  }
}

// The source is local id 1 of each group of 6: items 0 to 5 get 1 * 3 = 3, items 6 to 11 get 7 * 3
// = 21.
TEST_F(HarnessKernels, SubgroupBroadcastReadsLaneOne) {
  std::vector<int32_t> Out(12, -1);
  int32_t *P = Out.data();
  Jit->runKernel("broadcast", NDRange::linear(12, 6), RunMode::WorkGroup, P);
  for (int I = 0; I < 12; ++I)
    EXPECT_EQ(Out[I], (I / 6 * 6 + 1) * 3) << I;
}

// The program's own registry writes the work-item bodies.
TEST(HarnessRegistry, KernelRunsWithTheProgramsBodies) {
  LLVMContext Ctx;
  auto M = loadModuleFile(Ctx, MIVO_OPENCL_FIXTURE_DIR "/fill_global_ids.bc");
  ASSERT_TRUE(M);
  // No options are given, so no test tables take part. The three kernels must meet the same
  // formulas as with the handlers above, which guards those handlers and the registry against
  // drifting apart.
  JitModule J(*M);
  ASSERT_TRUE(J.ok());
  std::vector<int32_t> Out(12, -1);
  int32_t *P = Out.data();
  NDRange R = NDRange::linear(10, 4);
  // The ids run from 2 to 11 and end exactly at the last slot; slot 1 shows that nothing is
  // written below the offset.
  R.offset[0] = 2;
  J.runKernel("fill", R, RunMode::Serial, P);
  EXPECT_EQ(Out[1], -1);
  for (int I = 2; I < 12; ++I)
    EXPECT_EQ(Out[I], I * 2 + 1) << I;
  std::vector<int32_t> Shared(16, -1);
  int32_t *S = Shared.data();
  J.runKernel("neighbour", NDRange::linear(16, 8), RunMode::WorkGroup, S);
  for (int I = 0; I < 16; ++I)
    EXPECT_EQ(Shared[I], (I / 8 * 8 + (I % 8 + 1) % 8) * 10) << I;
  std::vector<int32_t> Broadcast(12, -1);
  int32_t *B = Broadcast.data();
  J.runKernel("broadcast", NDRange::linear(12, 6), RunMode::WorkGroup, B);
  for (int I = 0; I < 12; ++I)
    EXPECT_EQ(Broadcast[I], (I / 6 * 6 + 1) * 3) << I;
}

// The same kernel after a pass list of the test's choice.
TEST(HarnessPipeline, KernelRunsAfterTheGivenPasses) {
  // Declared before the JIT module because the options only point to it.
  WorkItemTables Tables;
  LLVMContext Ctx;
  auto M = loadModuleFile(Ctx, MIVO_OPENCL_FIXTURE_DIR "/fill_global_ids.bc");
  ASSERT_TRUE(M);
  JitOptions Options;
  Options.tables = &Tables.Tables;
  // LLVM's textual pass syntax. sroa turns stack slots into values, and the missing alloca in the
  // prepared text proves that the list was applied.
  Options.pipeline = "function(sroa,instcombine)";
  JitModule J(*M, std::move(Options));
  ASSERT_TRUE(J.ok());
  // clang's stack slots are gone: the passes ran on the written bodies.
  EXPECT_EQ(J.preparedText().find("alloca"), std::string::npos) << J.preparedText();
  std::vector<int32_t> Out(8, -1);
  int32_t *P = Out.data();
  J.runKernel("fill", NDRange::linear(8, 4), RunMode::WorkGroup, P);
  for (int I = 0; I < 8; ++I)
    EXPECT_EQ(Out[I], I * 2 + 1) << I;
}

// In a serial run the other lanes are not there to exchange values with, so the call must fail by
// name instead of returning a wrong value. The text looked for is the bare identifier, which would
// also match inside a mangled name.
TEST_F(HarnessKernels, SubgroupCallsNeedTheWorkGroupRun) {
  std::vector<int32_t> Out(2, -1);
  int32_t *P = Out.data();
  auto Failures =
      failuresOf([&] { Jit->runKernel("broadcast", NDRange::linear(2, 2), RunMode::Serial, P); });
  EXPECT_TRUE(mentions(Failures, "::VEM::subgroupBroadcast")) << ::testing::PrintToString(Failures);
}

} // namespace

namespace pxc::test::subgroup_host_tests {

// "_Z", the identifier's length, the identifier, then the parameter codes.
std::string mangled(const std::string &Identifier, const std::string &Params) {
  // For example, the identifier ::VEM::subgroupAny has 18 characters and with the parameter code i
  // becomes _Z18::VEM::subgroupAnyi.
  return "_Z" + std::to_string(Identifier.size()) + Identifier + Params;
}

// One kernel per row: the lane's value v computed from its local id %l,
// then out[l] = callee(v, extra operands).
struct SubgroupRow {
  const char *kernel;
  const char *identifier;
  // One letter per operand. The letters become part of the mangled name, and their number decides
  // how many i32 operands are declared.
  const char *params;
  // Spliced into the kernel as text. It may define helper registers first, but has to end up
  // defining %v and must not reuse %l, %r, %p or %out.
  const char *value; // IR computing %v from %l
  // Follows %v directly in the call, so it begins with a comma unless it is empty, and must supply
  // the operands that params announces after the first.
  const char *extra; // operands after v
  std::function<int32_t(unsigned Lane, unsigned Lanes)> expected;
};

// The sum 0 + 1 + ... + (Lane - 1), for example 45 for 10. For 0 the unsigned subtraction wraps,
// but the product with 0 is still 0.
int32_t sumBelow(unsigned Lane) { return int32_t(Lane * (Lane - 1) / 2); }

// Feeds both the module text and the expectations, so a new row is compiled and checked without
// further changes. In the shuffle rows a source lane outside the group is expected to give 0, as
// for lanes 0 and 1 of shuffle_up.
const std::vector<SubgroupRow> &subgroupRows() {
  static const std::vector<SubgroupRow> Rows = {
      {"shuffle_xor", "::VEM::subgroupShuffleXor", "ijj", "%v = mul i32 %l, 10", ", i32 1, i32 128",
       [](unsigned L, unsigned N) { return (L ^ 1) < N ? int32_t((L ^ 1) * 10) : 0; }},
      {"shuffle_up", "::VEM::subgroupShuffleUp", "ijj", "%v = mul i32 %l, 10", ", i32 2, i32 128",
       [](unsigned L, unsigned) { return L >= 2 ? int32_t((L - 2) * 10) : 0; }},
      {"shuffle_down", "::VEM::subgroupShuffleDown", "ijj", "%v = mul i32 %l, 10",
       ", i32 1, i32 128",
       [](unsigned L, unsigned N) { return L + 1 < N ? int32_t((L + 1) * 10) : 0; }},
      {"broadcast_first", "::VEM::subgroupBroadcastFirst", "i", "%v = add i32 %l, 7", "",
       [](unsigned, unsigned) { return 7; }},
      {"quad_broadcast", "::VEM::subgroupBroadcastClustered", "iji", "%v = mul i32 %l, 10",
       ", i32 1, i32 4", [](unsigned L, unsigned) { return int32_t(((L & ~3u) + 1) * 10); }},
      {"reduce_add", "::VEM::subgroupReduceAdd", "i", "%v = add i32 %l, 0", "",
       [](unsigned, unsigned N) { return sumBelow(N); }},
      {"exclusive_add", "::VEM::subgroupExclusiveAdd", "i", "%v = add i32 %l, 0", "",
       [](unsigned L, unsigned) { return sumBelow(L); }},
      {"inclusive_umin", "::VEM::subgroupInclusiveMin", "j", "%v = xor i32 %l, 5", "",
       [](unsigned L, unsigned) {
         // Starts at the largest unsigned value, the neutral element of the minimum. The lane
         // values 5, 4, 7, 6, 1, 0 give the running minima 5, 4, 4, 4, 1, 0.
         unsigned M = ~0u;
         for (unsigned I = 0; I <= L; ++I)
           M = std::min(M, I ^ 5);
         return int32_t(M);
       }},
      {"clustered_max", "::VEM::subgroupClusteredReduceMax", "ij",
       "%w = mul i32 %l, 7\n  %x = urem i32 %w, 5\n  %v = sub i32 %x, 2", ", i32 4",
       [](unsigned L, unsigned N) {
         int32_t M = INT32_MIN;
         // Clusters start at multiples of 4 and the last may be short: with ten lanes, lanes 8 and
         // 9 hold -1 and 1, so both expect 1. The negative values would expose an unsigned
         // comparison.
         for (unsigned I = L & ~3u; I < std::min((L & ~3u) + 4, N); ++I)
           M = std::max(M, int32_t(I * 7 % 5) - 2);
         return M;
       }},
      {"any_three", "::VEM::subgroupAny", "i", "%c = icmp eq i32 %l, 3\n  %v = zext i1 %c to i32",
       "", [](unsigned, unsigned N) { return N > 3 ? 1 : 0; }},
      {"all_not_three", "::VEM::subgroupAll", "i",
       "%c = icmp ne i32 %l, 3\n  %v = zext i1 %c to i32", "",
       [](unsigned, unsigned N) { return N > 3 ? 0 : 1; }},
      {"equal_five", "::VEM::subgroupEqual", "i", "%v = add i32 0, 5", "",
       [](unsigned, unsigned) { return 1; }},
      {"equal_lane", "::VEM::subgroupEqual", "i", "%v = add i32 %l, 0", "",
       [](unsigned, unsigned) { return 0; }},
  };
  return Rows;
}

std::string subgroupModule() {
  std::string IR = "target triple = \"zyt64\"\n";
  std::set<std::string> Declared;
  for (const SubgroupRow &R : subgroupRows()) {
    std::string Callee = mangled(R.identifier, R.params);
    // Builds the i32 list for one to three operands; a row with more would need another term here.
    std::string Params = std::string("i32") + (std::strlen(R.params) > 1 ? ", i32" : "") +
                         (std::strlen(R.params) > 2 ? ", i32" : "");
    // The callee name is quoted because it contains colons, which a plain IR identifier may not.
    // Results are stored at the local id, which equals the lane as long as the group fits into one
    // sub-group.
    IR += std::string("define void @") + R.kernel + "(i32* %out) {\n" +
          "  %l = call i32 @llvm.zyt.ugetlocalid(i32 0)\n  " + R.value + "\n  %r = call i32 @\"" +
          Callee + "\"(i32 %v" + R.extra + ")\n  %p = getelementptr i32, i32* %out, i32 %l\n" +
          "  store i32 %r, i32* %p\n  ret void\n}\n";
    // IR refuses a second declaration of the same name, and rows may share a callee: equal_five
    // and equal_lane both call subgroupEqual.
    if (Declared.insert(Callee).second)
      IR += "declare i32 @\"" + Callee + "\"(" + Params + ")\n";
  }
  // The ballot of the odd lanes, as 128 bits per lane.
  IR += R"(
define void @ballot_odd(i128* %out) {
  %l = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %odd = trunc i32 %l to i1
  %b = call i128 @"_Z21::VEM::subgroupBallotb"(i1 %odd)
  %p = getelementptr i128, i128* %out, i32 %l
  store i128 %b, i128* %p
  ret void
}
define void @float_max(float* %out) {
  %l = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %f = uitofp i32 %l to float
  %v = fmul float %f, -0.5
  %r = call float @"_Z24::VEM::subgroupReduceMaxf"(float %v)
  %p = getelementptr float, float* %out, i32 %l
  store float %r, float* %p
  ret void
}
declare i128 @"_Z21::VEM::subgroupBallotb"(i1)
declare float @"_Z24::VEM::subgroupReduceMaxf"(float)
declare i32 @llvm.zyt.ugetlocalid(i32)
)";
  return IR;
}

// Compiles the generated text with default options; the kernels call the sub-group functions
// directly, so no handler tables are needed.
class SubgroupHostRun : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Suite.compileText(subgroupModule());
    Jit = Suite.ok() ? &Suite.jit() : nullptr;
  }
  static void TearDownTestSuite() { Suite.reset(); }
  void SetUp() override { ASSERT_TRUE(Suite.ok()); }

  static SuiteModule Suite;
  static JitModule *Jit;
};
SuiteModule SubgroupHostRun::Suite;
JitModule *SubgroupHostRun::Jit;

TEST_F(SubgroupHostRun, LanesExchangeTheirOperands) {
  // Ten lanes leave the last cluster of four half filled, which exercises the bounds in the
  // clustered and shuffle rows.
  const unsigned N = 10;
  for (const SubgroupRow &R : subgroupRows()) {
    // No row expects -99, so a lane that never stored its result shows up as a failure.
    std::vector<int32_t> Out(N, -99);
    int32_t *P = Out.data();
    Jit->runKernel(R.kernel, NDRange::linear(N, N), RunMode::WorkGroup, P);
    for (unsigned L = 0; L < N; ++L)
      EXPECT_EQ(Out[L], R.expected(L, N)) << R.kernel << " lane " << L;
  }
}

TEST_F(SubgroupHostRun, BallotAndFloatReduction) {
  // Each lane stores 128 bits, so the element type must be 16 bytes wide to match the i128 stride.
  // Lanes 1, 3 and 5 vote true, which sets bits 1, 3 and 5: 0x2A.
  std::vector<unsigned __int128> Ballots(6);
  unsigned __int128 *B = Ballots.data();
  Jit->runKernel("ballot_odd", NDRange::linear(6, 6), RunMode::WorkGroup, B);
  for (unsigned L = 0; L < 6; ++L)
    EXPECT_TRUE(Ballots[L] == 0x2A) << L;
  // The lanes contribute -0.0, -0.5, -1.0, -1.5 and -2.0, so the maximum is zero. A reduction that
  // started from +1 or left a slot unwritten would fail; the sign of the zero is not checked, as
  // both zeros compare equal.
  std::vector<float> Max(5, 1.0f);
  float *M = Max.data();
  Jit->runKernel("float_max", NDRange::linear(5, 5), RunMode::WorkGroup, M);
  for (float V : Max)
    EXPECT_EQ(V, -0.0f);
}

// A work-group of 130 holds a full sub-group of 128 and one of 2.
TEST_F(SubgroupHostRun, LargeGroupsSplitIntoSubgroupsOf128) {
  std::vector<int32_t> Out(130, -1);
  int32_t *P = Out.data();
  Jit->runKernel("reduce_add", NDRange::linear(130, 130), RunMode::WorkGroup, P);
  // The lanes add their local ids, not their lane numbers: the first sub-group sums 0 to 127,
  // which is 8128, while the second sums only 128 and 129, which is 257.
  EXPECT_EQ(Out[0], sumBelow(128));
  EXPECT_EQ(Out[127], sumBelow(128));
  EXPECT_EQ(Out[128], 128 + 129);
  EXPECT_EQ(Out[129], 128 + 129);
}

} // namespace pxc::test::subgroup_host_tests

namespace pxc::test::host_row_tests {

// Every served intrinsic through the JIT, wired to its own row: one
// function per case calls it with constant operands.
struct IntrinsicCase {
  const char *name;     // after "llvm.zyt.", with the overload suffix
  const char *type;     // result and operand type
  const char *operands; // typed constant operands
  // Holds the raw bits for integers and floating point alike, with the bits above the result's
  // width zero: an i8 of -1 is written as 0xFF.
  uint64_t expected;    // the result's bits
};

// Some rows settle details of the operations. umadh adds before it takes the high half: 0xFFFFFFFF
// squared plus 0xFFFFFFFF is 0xFFFFFFFF00000000, hence 0xFFFFFFFF. lrp weights its first operand
// with the third: 2 * 0.25 + 4 * 0.75 = 3.5, which is 0x40600000.
const IntrinsicCase IntrinsicCases[] = {
    {"addh.i32", "i32", "i32 2147483647, i32 1", 0},
    {"addh.i32", "i32", "i32 -1, i32 0", 0xFFFFFFFF},
    {"uaddh.i32", "i32", "i32 -1, i32 1", 1},
    {"addl.i32", "i32", "i32 2147483647, i32 1", 0x80000000},
    {"uaddl.i8", "i8", "i8 200, i8 100", 44},
    {"usubl.i32", "i32", "i32 1, i32 2", 0xFFFFFFFF},
    {"mulh.i64", "i64", "i64 -9223372036854775808, i64 -9223372036854775808", uint64_t(1) << 62},
    {"umulh.i16", "i16", "i16 -1, i16 -1", 0xFFFE},
    {"umull.i32", "i32", "i32 -1, i32 -1", 1},
    {"madh.i32", "i32", "i32 -1, i32 1, i32 0", 0xFFFFFFFF},
    {"umadh.i32", "i32", "i32 -1, i32 -1, i32 -1", 0xFFFFFFFF},
    {"madl.i32", "i32", "i32 3, i32 -4, i32 5", uint32_t(-7)},
    {"umadl.i64", "i64", "i64 4294967296, i64 4294967296, i64 7", 7},
    {"madsat.i16", "i16", "i16 300, i16 300, i16 0", 0x7FFF},
    {"madsat.i16", "i16", "i16 -300, i16 300, i16 0", 0x8000},
    {"umadsat.i16", "i16", "i16 300, i16 300, i16 0", 0xFFFF},
    {"umax.i32", "i32", "i32 -1, i32 1", 0xFFFFFFFF},
    {"umin.i32", "i32", "i32 -1, i32 1", 1},
    {"rotate.i64", "i64", "i64 1, i64 65", 2},
    {"ftb.i8", "i8", "i8 0", 0xFF},
    {"ftb.i64", "i64", "i64 1099511627776", 40},
    {"recip.f32", "float", "float 4.0", 0x3E800000},
    {"rsqrt.f64", "double", "double 4.0", 0x3FE0000000000000},
    {"lrp.f32", "float", "float 2.0, float 4.0, float 0.25", 0x40600000},
    {"dot.f64.v2f64", "double",
     "<2 x double> <double 1.0, double 2.0>, <2 x double> <double 3.0, double 4.0>",
     0x4026000000000000},
    {"doth.f16.v2f16", "half",
     "<2 x half> <half 0xH3C00, half 0xH4000>, <2 x half> <half 0xH3C00, half 0xH4000>", 0x4500},
};

// The types of a typed operand list: "i32 1, <2 x half> <half 1, ...>".
std::string operandTypes(const std::string &Operands) {
  std::string Types;
  size_t I = 0;
  // Returns the position just after the type or value that starts at the given one. A vector ends
  // at the first closing bracket, so its inner spaces and commas are skipped, but nested brackets
  // would not work.
  auto SkipItem = [&](size_t At) {
    if (Operands[At] == '<')
      return Operands.find('>', At) + 1;
    size_t End = Operands.find_first_of(" ,", At);
    return End == std::string::npos ? Operands.size() : End;
  };
  // Each turn reads one type, one space and one value. For "i8 200, i8 100" the type ends at 2,
  // the value at 6, and the next item starts at 8; the result is "i8, i8".
  while (I < Operands.size()) {
    size_t TypeEnd = SkipItem(I);
    Types += (Types.empty() ? "" : ", ") + Operands.substr(I, TypeEnd - I);
    size_t ValueEnd = SkipItem(TypeEnd + 1);
    I = Operands.find_first_not_of(", ", ValueEnd);
    if (I == std::string::npos)
      break;
  }
  return Types;
}

std::string intrinsicModule() {
  std::string IR = "target triple = \"zyt64\"\n";
  std::set<std::string> Declared;
  unsigned I = 0;
  for (const IntrinsicCase &C : IntrinsicCases) {
    // The function name is the row's index, and the test below counts the same array in the same
    // order to find it again.
    std::string Fn = "row" + std::to_string(I++);
    std::string Callee = std::string("@\"llvm.zyt.") + C.name + "\"";
    IR += "define " + std::string(C.type) + " @" + Fn + "() {\n  %r = call " + C.type + " " +
          Callee + "(" + C.operands + ")\n  ret " + C.type + " %r\n}\n";
    // Names such as madsat.i16 have several rows but may be declared only once; rows that share a
    // name must therefore share their types.
    if (Declared.insert(C.name).second)
      IR +=
          "declare " + std::string(C.type) + " " + Callee + "(" + operandTypes(C.operands) + ")\n";
  }
  return IR;
}

TEST(HarnessHostRows, EveryIntrinsicRowThroughTheJit) {
  LLVMContext Ctx;
  auto M = parseModule(Ctx, intrinsicModule());
  ASSERT_TRUE(M);
  JitModule J(*M);
  ASSERT_TRUE(J.ok());
  unsigned I = 0;
  for (const IntrinsicCase &C : IntrinsicCases) {
    // Reads results of different widths as 64 bits, so the comparison also requires the bytes
    // above a narrow result to be zero.
    uint64_t Got = J.call<uint64_t>("row" + std::to_string(I++));
    EXPECT_EQ(Got, C.expected) << C.name << "(" << C.operands << ")";
  }
}

// The work-item queries of every work-item of a one-dimensional range
// whose last group is partial.
TEST(HarnessHostRows, WorkItemQueriesInEachWorkItem) {
  LLVMContext Ctx;
  auto M = parseModule(Ctx, R"(
target triple = "zyt64"
define void @queries(i32* %out) {
  %g = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %l = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %base0 = mul i32 %g, 4
  %item = add i32 %base0, %l
  %base = mul i32 %item, 9
  %v0 = call i32 @"_Z16::VEM:GetWorkDimv"()
  %v1 = call i32 @"_Z19::VEM:GetGlobalSizej"(i32 0)
  %v2 = call i32 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0)
  %v3 = call i32 @"_Z24::VEM:GetActualLocalSizej"(i32 0)
  %v4 = call i32 @"_Z18::VEM:GetNumGroupsj"(i32 0)
  %v5 = call i32 @"_Z21::VEM:GetGlobalOffsetj"(i32 0)
  %v6 = call i32 @"_Z19::VEM:GetGlobalSizej"(i32 1)
  %v7 = call i32 @"_Z32::VEM::GetInstanceNumForSubgroupv"()
  %p0 = getelementptr i32, i32* %out, i32 %base
  store i32 %v0, i32* %p0
  %p1 = getelementptr i32, i32* %p0, i32 1
  store i32 %v1, i32* %p1
  %p2 = getelementptr i32, i32* %p0, i32 2
  store i32 %v2, i32* %p2
  %p3 = getelementptr i32, i32* %p0, i32 3
  store i32 %v3, i32* %p3
  %p4 = getelementptr i32, i32* %p0, i32 4
  store i32 %v4, i32* %p4
  %p5 = getelementptr i32, i32* %p0, i32 5
  store i32 %v5, i32* %p5
  %p6 = getelementptr i32, i32* %p0, i32 6
  store i32 %v6, i32* %p6
  %p7 = getelementptr i32, i32* %p0, i32 7
  store i32 %v7, i32* %p7
  %p8 = getelementptr i32, i32* %p0, i32 8
  store i32 %l, i32* %p8
  ret void
}
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @"_Z16::VEM:GetWorkDimv"()
declare i32 @"_Z19::VEM:GetGlobalSizej"(i32)
declare i32 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32)
declare i32 @"_Z24::VEM:GetActualLocalSizej"(i32)
declare i32 @"_Z18::VEM:GetNumGroupsj"(i32)
declare i32 @"_Z21::VEM:GetGlobalOffsetj"(i32)
declare i32 @"_Z32::VEM::GetInstanceNumForSubgroupv"()
)");
  ASSERT_TRUE(M);
  JitModule J(*M);
  ASSERT_TRUE(J.ok());
  // Nine values for each of ten work-items. The kernel finds its slice from group * 4 + local id,
  // without the offset, so the slices start at 0 although the global ids start at 5.
  std::vector<int32_t> Out(10 * 9, -1);
  int32_t *P = Out.data();
  NDRange R = NDRange::linear(10, 4);
  R.offset[0] = 5;
  J.runKernel("queries", R, RunMode::Serial, P);
  for (int Item = 0; Item < 10; ++Item) {
    const int32_t *V = &Out[Item * 9];
    int Local = Item % 4;
    // The order follows %v0 to %v8 in the kernel. Work-items 8 and 9 form the partial group and
    // see an actual size of 2, while the enqueued size stays 4; 10 items in groups of 4 make 3
    // groups. The unused dimension 1 has size 1, and the instance number in the sub-group equals
    // the local id.
    const int32_t Want[9] = {1, 10, 4, Item < 8 ? 4 : 2, 3, 5, 1, Local, Local};
    for (int K = 0; K < 9; ++K)
      EXPECT_EQ(V[K], Want[K]) << "work-item " << Item << " value " << K;
  }
}

} // namespace pxc::test::host_row_tests
