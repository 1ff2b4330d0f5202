// The OpenCL relational, select and shuffle bodies and the GLSL and Vulkan
// vector relations, lowered through the program's registry and run on the
// host against results computed here.
#include "builtins/general/RunFixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using F4 = std::array<float, 4>;
using I4 = std::array<int32_t, 4>;
using U4 = std::array<uint32_t, 4>;

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Max = std::numeric_limits<float>::max();
// The smallest positive subnormal is finite and nonzero but not normal, so isnormal must give 0
// for it. It also shows whether the host run flushes subnormals: isgreater(Sub, 0.0f) would turn
// from 1 to 0.
const float Sub = std::numeric_limits<float>::denorm_min();

// The values every scalar comparison and classification meets.
const float Specials[] = {0.0f, -0.0f, 1.0f, -2.5f, Sub, -Sub, Max, -Max, Inf, -Inf, NaN};

// Each enumerator is the index of its row in callees(), so the two lists must keep the same order
// and length. A new builtin goes to the same position in both, or every later name resolves to a
// neighbour's function.
enum Builtin : unsigned {
  IsEqual,
  IsNotEqual,
  IsGreater,
  IsGreaterEqual,
  IsLess,
  IsLessEqual,
  IsLessGreater,
  IsOrdered,
  IsUnordered,
  IsFinite,
  IsInf,
  IsNan,
  IsNormal,
  SignBit,
  IsEqual4,
  SignBitD2,
  Select4,
  SelectScalar,
  BitSelect,
  Any4,
  All4,
  AnyScalar,
  AllScalar,
  AllChar4,
  Shuffle4,
  Shuffle2x4,
  ShuffleWide,
  Shuffle16,
  IsInfD,
  IsNormalD,
  IsFiniteD,
  IsNanD,
  SignBitD,
};

// Rows hold the mangled name, the IR result type and the IR parameter types. In the mangled codes
// S_ repeats the vector type seen before, and both i and j map to i32 because IR integers carry no
// sign. Scalar relations return i32, while the vector ones return integer lanes as wide as the
// operand's element, so signbit on two doubles gives <2 x i64>.
const std::vector<Callee> &callees() {
  static const std::vector<Callee> C = {
      {mangled("isequal", "ff"), "i32", {"float", "float"}},
      {mangled("isnotequal", "ff"), "i32", {"float", "float"}},
      {mangled("isgreater", "ff"), "i32", {"float", "float"}},
      {mangled("isgreaterequal", "ff"), "i32", {"float", "float"}},
      {mangled("isless", "ff"), "i32", {"float", "float"}},
      {mangled("islessequal", "ff"), "i32", {"float", "float"}},
      {mangled("islessgreater", "ff"), "i32", {"float", "float"}},
      {mangled("isordered", "ff"), "i32", {"float", "float"}},
      {mangled("isunordered", "ff"), "i32", {"float", "float"}},
      {mangled("isfinite", "f"), "i32", {"float"}},
      {mangled("isinf", "f"), "i32", {"float"}},
      {mangled("isnan", "f"), "i32", {"float"}},
      {mangled("isnormal", "f"), "i32", {"float"}},
      {mangled("signbit", "f"), "i32", {"float"}},
      {mangled("isequal", "Dv4_fS_"), "<4 x i32>", {"<4 x float>", "<4 x float>"}},
      {mangled("signbit", "Dv2_d"), "<2 x i64>", {"<2 x double>"}},
      {mangled("select", "Dv4_fS_Dv4_i"),
       "<4 x float>",
       {"<4 x float>", "<4 x float>", "<4 x i32>"}},
      {mangled("select", "ffi"), "float", {"float", "float", "i32"}},
      {mangled("bitselect", "fff"), "float", {"float", "float", "float"}},
      {mangled("any", "Dv4_i"), "i32", {"<4 x i32>"}},
      {mangled("all", "Dv4_i"), "i32", {"<4 x i32>"}},
      {mangled("any", "i"), "i32", {"i32"}},
      {mangled("all", "i"), "i32", {"i32"}},
      {mangled("all", "Dv4_c"), "i32", {"<4 x i8>"}},
      {mangled("shuffle", "Dv4_fDv4_j"), "<4 x float>", {"<4 x float>", "<4 x i32>"}},
      {mangled("shuffle2", "Dv4_fS_Dv4_j"),
       "<4 x float>",
       {"<4 x float>", "<4 x float>", "<4 x i32>"}},
      {mangled("shuffle", "Dv2_fDv8_j"), "<8 x float>", {"<2 x float>", "<8 x i32>"}},
      {mangled("shuffle", "Dv16_hS_"), "<16 x i8>", {"<16 x i8>", "<16 x i8>"}},
      {mangled("isinf", "d"), "i32", {"double"}},
      {mangled("isnormal", "d"), "i32", {"double"}},
      {mangled("isfinite", "d"), "i32", {"double"}},
      {mangled("isnan", "d"), "i32", {"double"}},
      {mangled("signbit", "d"), "i32", {"double"}},
  };
  // The function-local static is built on the first call and lives until the program exits, so
  // both runs of the fixture and nameOf can share one table by reference.
  return C;
}

// The enumerator converts to an index without a range check. The tests pass the resulting mangled
// name to JitModule::call, whose host argument types must fit the row's signature.
std::string nameOf(Builtin B) { return callees()[B].Name; }

// Comparing bytes tells -0.0 from 0.0 and lets a NaN match itself, neither of which == does.
bool sameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Both runs are built once for the suite from the same callees and differ only in the writer's
// fast-math flags. The tests only call into them, so they can share the static members without
// depending on the order in which they run.
struct RelationalBodies : testing::Test {
  static inline std::unique_ptr<BuiltinRun> Plain, Fast;
  static void SetUpTestSuite() {
    Plain = std::make_unique<BuiltinRun>(callees());
    // No NaNs and no infinities promised: the classifications fold.
    JitOptions Options;
    Options.writer.fastMathFlags = 2 | 4;
    Fast = std::make_unique<BuiltinRun>(callees(), OpenCLModuleHead, Options);
  }
  // Static members would otherwise survive until static destruction at program exit, so the suite
  // frees both runs as soon as its last test is done.
  static void TearDownTestSuite() {
    Plain.reset();
    Fast.reset();
  }
  // A fatal failure in SetUp makes googletest skip the test body, so no test calls into a run that
  // did not build.
  void SetUp() override { ASSERT_TRUE(Plain->ok() && Fast->ok()); }
  // Shorthand for the run without fast-math flags. A check of the folded behaviour has to go
  // through Fast->J instead.
  JitModule &jit() { return *Plain->J; }
};

// Nine relations over all 121 ordered pairs of Specials, compared with the C++ operators on the
// host. Taking both orders of each pair matters for the asymmetric relations: isless(1, Inf) is 1
// and isless(Inf, 1) is 0.
TEST_F(RelationalBodies, ComparisonsGiveOneOrZero) {
  struct Row {
    Builtin B;
    bool (*Want)(float, float);
  };
  // The NaN pairs separate the rows that otherwise look alike. For (NaN, 1) isnotequal gives 1,
  // because it is the negation of an ordered equality, while islessgreater gives 0, because
  // neither order holds. For (0.0, -0.0) both give 0.
  const Row Rows[] = {
      {IsEqual, [](float X, float Y) { return X == Y; }},
      {IsNotEqual, [](float X, float Y) { return !(X == Y); }},
      {IsGreater, [](float X, float Y) { return X > Y; }},
      {IsGreaterEqual, [](float X, float Y) { return X >= Y; }},
      {IsLess, [](float X, float Y) { return X < Y; }},
      {IsLessEqual, [](float X, float Y) { return X <= Y; }},
      {IsLessGreater, [](float X, float Y) { return X < Y || X > Y; }},
      {IsOrdered, [](float X, float Y) { return !std::isnan(X) && !std::isnan(Y); }},
      {IsUnordered, [](float X, float Y) { return std::isnan(X) || std::isnan(Y); }},
  };
  // A scalar relation reports true as 1, not as the -1 of a vector lane, so the expected bool is
  // turned into exactly 1 or 0.
  for (const Row &R : Rows)
    for (float X : Specials)
      for (float Y : Specials)
        EXPECT_EQ(jit().call<int32_t>(nameOf(R.B), X, Y), R.Want(X, Y) ? 1 : 0)
            << nameOf(R.B) << "(" << X << ", " << Y << ")";
}

// Each value goes through both runs: Plain must agree with the host's classification, and Fast
// must either agree too or return its fixed answer whatever the input.
TEST_F(RelationalBodies, ClassificationsAndTheirFastMathFolds) {
  struct Row {
    Builtin B;
    bool (*Want)(float);
    // Under no-NaNs and no-infinities: -1 keeps the test, else the constant.
    int Folded;
  };
  // Without NaNs and infinities every value is finite, so isfinite folds to 1 and isinf and isnan
  // to 0. Zeros and subnormals remain possible, as do both signs, so isnormal and signbit still
  // have to look at the value.
  const Row Rows[] = {
      {IsFinite, [](float X) { return std::isfinite(X); }, 1},
      {IsInf, [](float X) { return std::isinf(X); }, 0},
      {IsNan, [](float X) { return std::isnan(X); }, 0},
      {IsNormal, [](float X) { return std::isnormal(X); }, -1},
      {SignBit, [](float X) { return std::signbit(X); }, -1},
  };
  for (const Row &R : Rows)
    for (float X : Specials) {
      const int Want = R.Want(X) ? 1 : 0;
      EXPECT_EQ(jit().call<int32_t>(nameOf(R.B), X), Want) << nameOf(R.B) << "(" << X << ")";
      // For the folded rows the constant is expected even where it contradicts the input:
      // isinf(Inf) is 1 in Plain and 0 in Fast. A negative Folded reuses the host's answer.
      EXPECT_EQ(Fast->J->call<int32_t>(nameOf(R.B), X), R.Folded < 0 ? Want : R.Folded)
          << "fast " << nameOf(R.B) << "(" << X << ")";
    }
  // The largest double is finite but beyond the range of float, so a body that narrowed its
  // operand first would wrongly report infinity here.
  const double DMax = std::numeric_limits<double>::max();
  EXPECT_EQ(jit().call<int32_t>(nameOf(IsInfD), DMax), 0);
  // Widening keeps an infinity infinite, and the negation checks that isinf ignores the sign and
  // still gives 1.
  EXPECT_EQ(jit().call<int32_t>(nameOf(IsInfD), -double(Inf)), 1);
}

// The masks follow the format: double's exponent field, its sign bit.
TEST_F(RelationalBodies, DoubleClassifications) {
  using Limits = std::numeric_limits<double>;
  // min() is the smallest normal double and denorm_min() lies below it, so the two sit on either
  // side of the isnormal border. Each magnitude comes with both signs, including NaN, where the
  // negation sets the sign bit that signbit must report although the value has no order.
  const double Values[] = {0.0,
                           -0.0,
                           1.0,
                           -2.5,
                           Limits::min(),
                           -Limits::min(),
                           Limits::denorm_min(),
                           -Limits::denorm_min(),
                           Limits::max(),
                           -Limits::max(),
                           Limits::infinity(),
                           -Limits::infinity(),
                           Limits::quiet_NaN(),
                           -Limits::quiet_NaN()};
  struct Row {
    Builtin B;
    bool (*Want)(double);
  };
  const Row Rows[] = {
      {IsNormalD, [](double X) { return std::isnormal(X); }},
      {IsFiniteD, [](double X) { return std::isfinite(X); }},
      {IsInfD, [](double X) { return std::isinf(X); }},
      {IsNanD, [](double X) { return std::isnan(X); }},
      {SignBitD, [](double X) { return std::signbit(X); }},
  };
  for (const Row &R : Rows)
    for (double X : Values)
      EXPECT_EQ(jit().call<int32_t>(nameOf(R.B), X), R.Want(X) ? 1 : 0)
          << nameOf(R.B) << "(" << X << ")";
}

// A true lane has all its bits set, which reads as -1 in a signed lane.
TEST_F(RelationalBodies, VectorLanesAreMinusOneOrZero) {
  // Lane 1 compares NaN with NaN and is false, lane 2 compares -0.0 with 0.0 and is true, and lane
  // 3 compares 3 with 4 and is false.
  EXPECT_EQ(jit().call<I4>(nameOf(IsEqual4), F4{1, NaN, -0.0f, 3}, F4{1, NaN, 0.0f, 4}),
            (I4{-1, 0, -1, 0}));
  using D2 = std::array<double, 2>;
  using L2 = std::array<int64_t, 2>;
  // The result lanes are 64 bits wide like the doubles, so -1 must fill all of them. -0.0 compares
  // equal to 0.0, hence only a test of the bit itself tells the two lanes apart.
  EXPECT_EQ(jit().call<L2>(nameOf(SignBitD2), D2{-0.0, 0.0}), (L2{-1, 0}));
}

TEST_F(RelationalBodies, SelectAndBitselect) {
  // select takes Y where the condition holds and X elsewhere. The condition lane 5 is nonzero but
  // has its top bit clear, so lane 2 stays 3, while 0x80000000 has nothing but the top bit and
  // picks 40.
  const F4 X{1, 2, 3, 4}, Y{10, 20, 30, 40};
  // Only the top bit of a vector condition lane counts.
  EXPECT_EQ(jit().call<F4>(nameOf(Select4), X, Y, I4{-1, 0, 5, int32_t(0x80000000)}),
            (F4{10, 2, 3, 40}));
  // The scalar form tests for nonzero instead of the top bit: the same 5 that keeps X in a vector
  // lane selects the second operand here.
  EXPECT_EQ(jit().call<float>(nameOf(SelectScalar), 1.0f, 2.0f, 5), 2.0f);
  EXPECT_EQ(jit().call<float>(nameOf(SelectScalar), 1.0f, 2.0f, 0), 1.0f);
  // The three patterns were given as integers but travel as floats. None of them is a NaN, so no
  // float copy on the way can change a payload bit.
  uint32_t A = 0x12345678, Bits = 0x9abcdef0, S = 0xff00ff00;
  float Af, Bf, Sf;
  std::memcpy(&Af, &A, 4);
  std::memcpy(&Bf, &Bits, 4);
  std::memcpy(&Sf, &S, 4);
  // Set mask bits take the second operand and clear ones the first: 0x9a00de00 from Bits and
  // 0x00340078 from A combine to 0x9a34de78.
  const uint32_t WantBits = (Bits & S) | (A & ~S);
  float Want;
  std::memcpy(&Want, &WantBits, 4);
  // The claim is about single bits, so the result is compared as a pattern and not as a float
  // value.
  EXPECT_TRUE(sameBits(jit().call<float>(nameOf(BitSelect), Af, Bf, Sf), Want));
}

TEST_F(RelationalBodies, AnyAndAllLookAtTopBits) {
  struct Row {
    Builtin B;
    I4 X;
    int32_t Want;
  };
  // The second row has three nonzero lanes but no top bit, so any gives 0. In the third row the
  // single positive lane 4 is enough to make all give 0.
  const Row Rows[] = {
      {Any4, {0, 0, -1, 0}, 1},    {Any4, {1, 2, 0x7fffffff, 0}, 0}, {All4, {-1, -2, -3, 4}, 0},
      {All4, {-1, -2, -3, -4}, 1}, {All4, {0, 0, 0, 0}, 0},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(jit().call<int32_t>(nameOf(R.B), R.X), R.Want) << nameOf(R.B);
  // With one lane any and all mean the same, so one table of inputs serves both. The top bit
  // decides again: 5 gives 0 although it is nonzero, and INT32_MIN gives 1.
  const std::pair<int32_t, int32_t> Scalars[] = {{-5, 1}, {5, 0}, {0, 0}, {INT32_MIN, 1}};
  for (auto [X, Want] : Scalars) {
    EXPECT_EQ(jit().call<int32_t>(nameOf(AnyScalar), X), Want) << "any " << X;
    EXPECT_EQ(jit().call<int32_t>(nameOf(AllScalar), X), Want) << "all " << X;
  }
  using C4 = std::array<int8_t, 4>;
  // For 8-bit lanes the top bit is bit 7, so -128 (0x80) counts as set and 127 (0x7f) in the next
  // check does not. A body that kept a 32-bit mask would miss this.
  EXPECT_EQ(jit().call<int32_t>(nameOf(AllChar4), C4{-1, -128, -3, -4}), 1);
  EXPECT_EQ(jit().call<int32_t>(nameOf(AllChar4), C4{-1, 127, -3, -4}), 0);
}

TEST_F(RelationalBodies, ShufflesMaskTheirLanes) {
  // The elements of Y are ten times those of X, so a result lane shows both which vector and which
  // index it came from.
  const F4 X{1, 2, 3, 4}, Y{10, 20, 30, 40};
  // 7 & 3 = 3; the high bits of a mask lane do not count.
  EXPECT_EQ(jit().call<F4>(nameOf(Shuffle4), X, U4{7, 0, 1, 0xfffffff2u}), (F4{4, 1, 2, 3}));
  // 5 -> y[1]; 9 & 7 = 1 -> x[1]; 0x80000006 & 7 = 6 -> y[2].
  EXPECT_EQ(jit().call<F4>(nameOf(Shuffle2x4), X, Y, U4{5, 9, 0x80000006u, 3}), (F4{20, 2, 30, 4}));
  using F2 = std::array<float, 2>;
  using F8 = std::array<float, 8>;
  using U8 = std::array<uint32_t, 8>;
  // The result has as many lanes as the mask, not as the input. Two input lanes leave one index
  // bit, so 2 and 3 wrap to 0 and 1 and the first four lanes read 5, 6, 5, 6.
  EXPECT_EQ(jit().call<F8>(nameOf(ShuffleWide), F2{5, 6}, U8{0, 1, 2, 3, 1, 1, 0, 0}),
            (F8{5, 6, 5, 6, 6, 6, 5, 5}));
  using B16 = std::array<uint8_t, 16>;
  B16 In, Mask, Want;
  for (unsigned I = 0; I < 16; ++I) {
    In[I] = uint8_t(100 + I);
    // The mask reverses the vector, and odd lanes also set the upper four bits, which sixteen
    // lanes must ignore. For I = 1 the byte is 14 + 0xf0 = 0xfe, whose low four bits give 14, so
    // the lane holds In[14] = 114.
    Mask[I] = uint8_t(15 - I + (I % 2 ? 0xf0 : 0));
    Want[I] = uint8_t(100 + 15 - I);
  }
  EXPECT_EQ(jit().call<B16>(nameOf(Shuffle16), In, Mask), Want);
}

// The graphics relations return booleans; the wrappers widen them to 32-bit
// lanes (and narrow boolean inputs) for the host.
const char *const GraphicsModule = R"(
target triple = "zyt64"
define <4 x i32> @less_signed(<4 x i32> %a, <4 x i32> %b) {
  %r = call <4 x i1> @_Z8lessThanDv4_iS_(<4 x i32> %a, <4 x i32> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @less_unsigned(<4 x i32> %a, <4 x i32> %b) {
  %r = call <4 x i1> @_Z8lessThanDv4_jS_(<4 x i32> %a, <4 x i32> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @ge_signed(<4 x i32> %a, <4 x i32> %b) {
  %r = call <4 x i1> @_Z16greaterThanEqualDv4_iS_(<4 x i32> %a, <4 x i32> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @not_equal(<4 x float> %a, <4 x float> %b) {
  %r = call <4 x i1> @_Z8notEqualDv4_fS_(<4 x float> %a, <4 x float> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @equal(<4 x float> %a, <4 x float> %b) {
  %r = call <4 x i1> @_Z5equalDv4_fS_(<4 x float> %a, <4 x float> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @greater(<4 x float> %a, <4 x float> %b) {
  %r = call <4 x i1> @_Z11greaterThanDv4_fS_(<4 x float> %a, <4 x float> %b)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @equal_bool(<4 x i32> %a, <4 x i32> %b) {
  %x = trunc <4 x i32> %a to <4 x i1>
  %y = trunc <4 x i32> %b to <4 x i1>
  %r = call <4 x i1> @_Z5equalDv4_bS_(<4 x i1> %x, <4 x i1> %y)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define <4 x i32> @not(<4 x i32> %a) {
  %x = trunc <4 x i32> %a to <4 x i1>
  %r = call <4 x i1> @_Z3notDv4_b(<4 x i1> %x)
  %z = zext <4 x i1> %r to <4 x i32>
  ret <4 x i32> %z
}
define i32 @any(<4 x i32> %a) {
  %x = trunc <4 x i32> %a to <4 x i1>
  %r = call i1 @_Z3anyDv4_b(<4 x i1> %x)
  %z = zext i1 %r to i32
  ret i32 %z
}
define i32 @all(<4 x i32> %a) {
  %x = trunc <4 x i32> %a to <4 x i1>
  %r = call i1 @_Z3allDv4_b(<4 x i1> %x)
  %z = zext i1 %r to i32
  ret i32 %z
}
define i32 @isinf(float %a) {
  %r = call i1 @_Z5isinff(float %a)
  %z = zext i1 %r to i32
  ret i32 %z
}
declare <4 x i1> @_Z8lessThanDv4_iS_(<4 x i32>, <4 x i32>)
declare <4 x i1> @_Z8lessThanDv4_jS_(<4 x i32>, <4 x i32>)
declare <4 x i1> @_Z16greaterThanEqualDv4_iS_(<4 x i32>, <4 x i32>)
declare <4 x i1> @_Z8notEqualDv4_fS_(<4 x float>, <4 x float>)
declare <4 x i1> @_Z5equalDv4_fS_(<4 x float>, <4 x float>)
declare <4 x i1> @_Z11greaterThanDv4_fS_(<4 x float>, <4 x float>)
declare <4 x i1> @_Z5equalDv4_bS_(<4 x i1>, <4 x i1>)
declare <4 x i1> @_Z3notDv4_b(<4 x i1>)
declare i1 @_Z3anyDv4_b(<4 x i1>)
declare i1 @_Z3allDv4_b(<4 x i1>)
declare i1 @_Z5isinff(float)
)";

// The isinf wrapper calls the same mangled name as the one in GraphicsModule. This module gets no
// glsl.shader_type, only its own named metadata, so a different result comes from the kind of
// module and not from the call.
const char *const VulkanModule = R"(
target triple = "zyt64"
define i32 @isinf(float %a) {
  %r = call i1 @_Z5isinff(float %a)
  %z = zext i1 %r to i32
  ret i32 %z
}
define <2 x i32> @isnan(<2 x float> %a) {
  %r = call <2 x i1> @_Z5isnanDv2_f(<2 x float> %a)
  %z = zext <2 x i1> %r to <2 x i32>
  ret <2 x i32> %z
}
declare i1 @_Z5isinff(float)
declare <2 x i1> @_Z5isnanDv2_f(<2 x float>)
!SPV.API.talq = !{}
)";

// Returns null when the IR does not parse. The module stays with the caller through M; callers
// declare the context first, then M, then the JitModule, so that destruction runs the other way
// round and the context outlives the module.
std::unique_ptr<JitModule> compileGraphics(LLVMContext &Ctx, std::unique_ptr<Module> &M,
                                           std::string IR, bool Glsl, uint32_t FastMath) {
  // The shader stage is appended as text, which is why IR is taken by value. It defines !0, so a
  // module passed with Glsl set must not number a metadata node 0 itself.
  if (Glsl)
    IR += "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n";
  M = parseModule(Ctx, IR);
  if (!M)
    return nullptr;
  JitOptions Options;
  Options.writer.fastMathFlags = FastMath;
  return std::make_unique<JitModule>(*M, Options);
}

TEST(VectorRelationalBodies, GlslRelations) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  auto J = compileGraphics(Ctx, M, GraphicsModule, true, 0);
  ASSERT_TRUE(J && J->ok());
  // The negative lanes tell the signed from the unsigned relation: -1 < 0 holds signed but not as
  // 0xffffffff, and INT32_MIN < 1 holds signed but not as 0x80000000.
  const I4 A{-1, 0, 5, INT32_MIN}, B{0, 0, 7, 1};
  EXPECT_EQ(J->call<I4>("less_signed", A, B), (I4{1, 0, 1, 1}));
  EXPECT_EQ(J->call<I4>("less_unsigned", A, B), (I4{0, 0, 1, 0}));
  // The exact complement of less_signed on the same inputs, with the equal lane 1 on the true
  // side.
  EXPECT_EQ(J->call<I4>("ge_signed", A, B), (I4{0, 1, 0, 0}));
  // Ordered: a NaN lane is neither equal nor not equal.
  const F4 X{NaN, 1, -0.0f, Inf}, Y{NaN, 2, 0.0f, Inf};
  // This differs from OpenCL's isnotequal above, which gives 1 for a NaN operand.
  EXPECT_EQ(J->call<I4>("not_equal", X, Y), (I4{0, 1, 0, 0}));
  EXPECT_EQ(J->call<I4>("equal", X, Y), (I4{0, 0, 1, 1}));
  // The largest float is not above infinity, a NaN lane is false, the subnormal is above zero only
  // if it is not flushed, and equal values are not greater.
  EXPECT_EQ(J->call<I4>("greater", F4{Max, NaN, Sub, 1}, F4{Inf, 0, 0, 1}), (I4{0, 0, 1, 0}));
  EXPECT_EQ(J->call<I4>("equal_bool", I4{1, 0, 1, 0}, I4{1, 1, 0, 0}), (I4{1, 0, 0, 1}));
  EXPECT_EQ(J->call<I4>("not", I4{1, 0, 1, 0}), (I4{0, 1, 0, 1}));
  // Each entry is the input followed by the expected any and all; the mixed first vector is the
  // one on which they differ.
  const std::pair<I4, std::pair<int, int>> Folds[] = {
      {{0, 0, 1, 0}, {1, 0}}, {{1, 1, 1, 1}, {1, 1}}, {{0, 0, 0, 0}, {0, 0}}};
  for (const auto &[V, Want] : Folds) {
    EXPECT_EQ(J->call<int32_t>("any", V), Want.first);
    EXPECT_EQ(J->call<int32_t>("all", V), Want.second);
  }
  EXPECT_EQ(J->call<int32_t>("isinf", -Inf), 1);
  EXPECT_EQ(J->call<int32_t>("isinf", Max), 0);
}

// Both modules are compiled with every fast-math bit set, so the contrast lies in how each kind of
// module treats the same flags.
TEST(VectorRelationalBodies, GlslIsinfFoldsButVulkanTestsUnderFastMath) {
  LLVMContext Ctx;
  std::unique_ptr<Module> GM, VM;
  auto G = compileGraphics(Ctx, GM, GraphicsModule, true, ~0u);
  auto V = compileGraphics(Ctx, VM, VulkanModule, false, ~0u);
  ASSERT_TRUE(G && G->ok() && V && V->ok());
  EXPECT_EQ(G->call<int32_t>("isinf", Inf), 0);
  EXPECT_EQ(V->call<int32_t>("isinf", Inf), 1);
  // A finite input next to the infinite one shows that the Vulkan body really tests its operand
  // and was not folded to 1.
  EXPECT_EQ(V->call<int32_t>("isinf", Max), 0);
  using I2 = std::array<int32_t, 2>;
  using F2 = std::array<float, 2>;
  // The NaN test survives the flags as well, lane by lane.
  EXPECT_EQ(V->call<I2>("isnan", F2{NaN, 1.0f}), (I2{1, 0}));
}

} // namespace
