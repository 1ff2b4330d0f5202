// The words a child argument is split into, run on the host: 64-bit values
// low word first, doubles by their bits, vectors element by element,
// structures member by member with at least one word each.
#include "builtins/enqueue/KernelEnqueueBody.h"

#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// @word<J>_<name>(T %v) returns word J of %v.
constexpr char WordsIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
declare i32 @word0_i64(i64)
declare i32 @word1_i64(i64)
declare i32 @word0_double(double)
declare i32 @word1_double(double)
declare i32 @word0_float(float)
declare i32 @word0_i16(i16)
declare i32 @word3_v2i64(<2 x i64>)
declare i32 @word2_v4f32(<4 x float>)
)";

// Each wordJ_ declaration gets a body made of one argumentDword call and a return, so the compiled
// function hands back exactly the word asked for. The expected words are written out as constants,
// which keeps the checks independent of the splitting code.
TEST(ArgumentDword, SplitsValuesIntoWords) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = jit::parseModule(Ctx, WordsIR);
  ASSERT_TRUE(M);
  jit::retargetToZYT64(*M);
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, *M);
  for (Function &F : *M) {
    if (!F.getName().startswith("word"))
      continue;
    // The word number is the one character after "word", so a name can ask for words 0 to 9.
    unsigned J = F.getName()[4] - '0';
    KernelEnqueueBuiltin G(BuiltinContext{F, nullptr, 0, 0, 0, 0, 0}, RT, 1);
    G.ret(argumentDword(G, G.args()[0], J));
    G.finish();
    ASSERT_FALSE(G.failed()) << F.getName().str();
  }
  ASSERT_FALSE(verifyModule(*M, &errs()));
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());

  const uint64_t Wide = 0x1122334455667788u;
  EXPECT_EQ(J.call<uint32_t>("word0_i64", Wide), 0x55667788u);
  EXPECT_EQ(J.call<uint32_t>("word1_i64", Wide), 0x11223344u);
  // The fraction ends within the high half, so word 0 is 0 and word 1 carries sign, exponent and
  // fraction. Swapped halves would fail both checks.
  const double D = -2.75; // 0xc006000000000000
  EXPECT_EQ(J.call<uint32_t>("word0_double", D), 0u);
  EXPECT_EQ(J.call<uint32_t>("word1_double", D), 0xc0060000u);
  const double Tiny = 5e-324; // the smallest subnormal: bit 0 only
  EXPECT_EQ(J.call<uint32_t>("word0_double", Tiny), 1u);
  EXPECT_EQ(J.call<uint32_t>("word0_float", 1.0f), 0x3f800000u);
  // A narrow integer is zero-extended into its word: 0xbeef has its top bit set, and sign
  // extension would give 0xffffbeef.
  EXPECT_EQ(J.call<uint32_t>("word0_i16", uint16_t(0xbeef)), 0xbeefu);
  // Each 64-bit element takes two words, so word 3 is the high half of element 1 (3 / 2 = 1,
  // remainder 1).
  const uint64_t Pair[2] = {1, 0xaabbccdd00000000u};
  EXPECT_EQ(J.call<uint32_t>("word3_v2i64", Pair), 0xaabbccddu);
  // Negative zero equals 0.0f as a number, so word 2 is 0x80000000 only if the element's bits are
  // taken.
  const float Four[4] = {1.0f, 2.0f, -0.0f, 4.0f};
  EXPECT_EQ(J.call<uint32_t>("word2_v4f32", Four), 0x80000000u);
}

// @word<J>_<name>(T* %p) returns word J of the structure %p points to.
constexpr char StructWordsIR[] = R"(
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%narrow = type { i8, i8, i16 }
%mixed = type { i8, i64, %inner }
%inner = type { float, [2 x i8] }
declare i32 @word0_narrow(%narrow*)
declare i32 @word1_narrow(%narrow*)
declare i32 @word2_narrow(%narrow*)
declare i32 @word0_mixed(%mixed*)
declare i32 @word1_mixed(%mixed*)
declare i32 @word2_mixed(%mixed*)
declare i32 @word3_mixed(%mixed*)
declare i32 @word5_mixed(%mixed*)
declare i32 @word6_mixed(%mixed*)
)";

// Every member, however narrow, owns whole words, as the child's argument
// words are counted; a copy's packed bytes would put b in word 0.
TEST(ArgumentDword, SplitsStructuresByMember) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = jit::parseModule(Ctx, StructWordsIR);
  ASSERT_TRUE(M);
  jit::retargetToZYT64(*M);
  EnqueueRuntime RT;
  declareEnqueueRuntime(RT, *M);
  for (Function &F : *M) {
    if (!F.getName().startswith("word"))
      continue;
    unsigned J = F.getName()[4] - '0';
    KernelEnqueueBuiltin G(BuiltinContext{F, nullptr, 0, 0, 0, 0, 0}, RT, 1);
    Argument *P = F.getArg(0);
    Type *T = cast<PointerType>(P->getType())->getPointerElementType();
    // The function takes a pointer, but the value to split is the structure. Loading it whole
    // hands argumentDword an aggregate instead of an address.
    BuiltinValue Loaded(&G, false, G.builder().CreateLoad(T, P));
    G.ret(argumentDword(G, Loaded, J));
    G.finish();
    ASSERT_FALSE(G.failed()) << F.getName().str();
  }
  ASSERT_FALSE(verifyModule(*M, &errs()));
  jit::JitOptions Options;
  Options.runBuiltinsWriter = false;
  jit::JitModule J(*M, Options);
  ASSERT_TRUE(J.ok());

  // Same layout as %narrow, with offsets 0, 1 and 2 and four bytes in all. Those four bytes still
  // make three words, one per member.
  struct Narrow {
    uint8_t A, B;
    uint16_t C;
  } N{0x11, 0x22, 0x3344};
  EXPECT_EQ(J.call<uint32_t>("word0_narrow", &N), 0x11u);
  EXPECT_EQ(J.call<uint32_t>("word1_narrow", &N), 0x22u);
  EXPECT_EQ(J.call<uint32_t>("word2_narrow", &N), 0x3344u);
  // %inner is written out flat, which keeps F at offset 16 and Pair at 20 as in the nested type.
  // Words count differently from bytes: A is word 0, B words 1 and 2, F word 3, and the elements
  // of Pair words 4 and 5.
  struct Mixed {
    uint8_t A;
    uint64_t B;
    float F;
    uint8_t Pair[2];
  } X{0x7f, 0x0102030405060708u, 1.0f, {0xaa, 0xbb}};
  EXPECT_EQ(J.call<uint32_t>("word0_mixed", &X), 0x7fu);
  EXPECT_EQ(J.call<uint32_t>("word1_mixed", &X), 0x05060708u);
  EXPECT_EQ(J.call<uint32_t>("word2_mixed", &X), 0x01020304u);
  EXPECT_EQ(J.call<uint32_t>("word3_mixed", &X), 0x3f800000u);
  EXPECT_EQ(J.call<uint32_t>("word5_mixed", &X), 0xbbu);
  EXPECT_EQ(J.call<uint32_t>("word6_mixed", &X), 0u); // beyond the structure
}

} // namespace
