// vload, vstore, the half-precision stores in all four rounding modes (from
// float and from double, against MPFR), the burst transfers against the
// plain loads and stores, and as_type.
#include "MpfrReference.h"
#include "RunFixture.h"

#include "ZYTHostSemantics.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

// The elements hold their own index, so each loaded value tells where it was read from. Stores are
// checked together with the elements on either side of the target.
TEST(VectorMemoryBodies, LoadsAndStoresByElementCountAndOffset) {
  // The calls below pick functions by position in this list, so a new entry belongs at the end.
  const std::vector<Callee> Callees = {
      {mangled("vload2", "mPU8CLglobalKf"), "<2 x float>", {"i64", "float addrspace(1)*"}},
      {mangled("vload3", "mPU8CLglobalKf"), "<3 x float>", {"i64", "float addrspace(1)*"}},
      {mangled("vload4", "mPU8CLglobalKf"), "<4 x float>", {"i64", "float addrspace(1)*"}},
      {mangled("vload_half3", "mPU8CLglobalKDh"), "<3 x float>", {"i64", "half addrspace(1)*"}},
      {mangled("vloada_half3", "mPU8CLglobalKDh"), "<3 x float>", {"i64", "half addrspace(1)*"}},
      {mangled("vload_half", "mPU8CLglobalKDh"), "float", {"i64", "half addrspace(1)*"}},
      {mangled("vstore3", "Dv3_imPU8CLglobali"), "void", {"<3 x i32>", "i64", "i32 addrspace(1)*"}},
      {mangled("vstore8", "Dv8_smPU8CLglobals"), "void", {"<8 x i16>", "i64", "i16 addrspace(1)*"}},
      {mangled("vstore", "imPU8CLglobali"), "void", {"i32", "i64", "i32 addrspace(1)*"}},
  };
  BuiltinRun Run(Callees);
  ASSERT_TRUE(Run.ok());
  JitModule *J = Run.J.get();
  float Floats[32];
  for (int I = 0; I < 32; ++I)
    Floats[I] = float(I);
  float *FP = Floats;
  using F2 = std::array<float, 2>;
  using F4 = std::array<float, 4>;
  // The offset counts whole vectors and not elements. At offset 3, vload2 reads elements 6 and 7,
  // vload3 starts at 9, and the last lane of vload4 is element 3 * 4 + 3 = 15.
  for (uint64_t Off : {0, 1, 3}) {
    EXPECT_EQ(J->call<F2>(Callees[0].Name, Off, FP), (F2{float(2 * Off), float(2 * Off + 1)}));
    // A three-element vector takes the room of four, hence the four-float result type. Its last
    // lane is padding with no defined value and is left out of the comparison.
    F4 V3 = J->call<F4>(Callees[1].Name, Off, FP);
    EXPECT_EQ((F2{V3[0], V3[2]}), (F2{float(3 * Off), float(3 * Off + 2)}));
    EXPECT_EQ(J->call<F4>(Callees[2].Name, Off, FP)[3], float(4 * Off + 3));
  }
  // Halves 0.0, 1.0, 2.0, ... widened to float; the aligned form strides 4.
  uint16_t Halves[16];
  // The integers 0 to 15 are exact in half precision, so neither the conversion here nor the
  // widening in the loads can round.
  for (int I = 0; I < 16; ++I)
    Halves[I] = zythost::doubleToHalf(double(I)).Bits;
  uint16_t *HP = Halves;
  F4 Unaligned = J->call<F4>(Callees[3].Name, uint64_t(2), HP);
  F4 Aligned = J->call<F4>(Callees[4].Name, uint64_t(2), HP);
  // The padding lane is replaced by 0 on both sides. At offset 2 the packed form starts at element
  // 2 * 3 = 6 and the aligned form at 2 * 4 = 8.
  EXPECT_EQ((F4{Unaligned[0], Unaligned[1], Unaligned[2], 0}), (F4{6, 7, 8, 0}));
  EXPECT_EQ((F4{Aligned[0], Aligned[1], Aligned[2], 0}), (F4{8, 9, 10, 0}));
  EXPECT_EQ(J->call<float>(Callees[5].Name, uint64_t(5), HP), 5.0f);

  int32_t Ints[16] = {};
  int32_t *IP = Ints;
  // The 99 sits in the padding lane and must not reach memory. Offset 2 covers elements 6 to 8, so
  // elements 5 and 9 have to keep their zeros.
  J->call<void>(Callees[6].Name, std::array<int32_t, 4>{7, 8, 9, 99}, uint64_t(2), IP);
  EXPECT_EQ((std::array<int32_t, 5>{Ints[5], Ints[6], Ints[7], Ints[8], Ints[9]}),
            (std::array<int32_t, 5>{0, 7, 8, 9, 0}));
  // For the scalar form the offset counts single elements, so 11 is the index itself.
  J->call<void>(Callees[8].Name, int32_t(-4), uint64_t(11), IP);
  EXPECT_EQ(Ints[11], -4);
  int16_t Shorts[24] = {};
  int16_t *SP = Shorts;
  std::array<int16_t, 8> S8{1, 2, 3, 4, 5, 6, 7, 8};
  // Offset 1 covers elements 8 to 15. Elements 7 and 16 are the neighbours that must stay
  // untouched.
  J->call<void>(Callees[7].Name, S8, uint64_t(1), SP);
  EXPECT_EQ(Shorts[7], 0);
  EXPECT_EQ(Shorts[8], 1);
  EXPECT_EQ(Shorts[15], 8);
  EXPECT_EQ(Shorts[16], 0);
}

// Pairs the suffix of a built-in's name with the MPFR mode that gives its reference result.
struct ModeInfo {
  const char *Suffix;
  mpfr_rnd_t Mode;
};
// The form without a suffix must round to nearest even, just like _rte. The order matters: entry K
// owns callees 2 * K (from float) and 2 * K + 1 (from double) in the test below.
const ModeInfo Modes[] = {{"", MPFR_RNDN},
                          {"_rte", MPFR_RNDN},
                          {"_rtz", MPFR_RNDZ},
                          {"_rtp", MPFR_RNDU},
                          {"_rtn", MPFR_RNDD}};

// The half bits of V rounded once by Mode.
uint16_t referenceHalf(double V, mpfr_rnd_t Mode) {
  // One NaN pattern stands for them all, because sameHalf does not compare payloads.
  if (std::isnan(V))
    return 0x7e00;
  // The value is brought to half precision first, so doubleToHalf has nothing left to round and
  // cannot add a second rounding.
  return zythost::doubleToHalf(roundTo(V, FloatFormat::Half, Mode)).Bits;
}

// Treats all NaNs as equal and compares anything else bit by bit. So 0x0000 and 0x8000 differ, and
// a lost sign of zero is noticed. Infinity, 0x7c00, has an empty mantissa and does not count as
// NaN.
bool sameHalf(uint16_t A, uint16_t B) {
  const bool NaNA = (A & 0x7c00) == 0x7c00 && (A & 0x3ff),
             NaNB = (B & 0x7c00) == 0x7c00 && (B & 0x3ff);
  return NaNA ? NaNB : A == B;
}

// Copies the bits with memcpy, since reading the integer through a float pointer would break the
// aliasing rules.
float floatOfBits(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

// Normal values, the whole subnormal range, the band edges, overflow past
// 65504, NaN and both zeros.
std::vector<float> halfStoreOperands() {
  std::vector<float> V;
  // 0x38800000 is 2^-14, the smallest normal half, so this sweep runs from zero through all that
  // becomes subnormal. The odd step varies the low mantissa bits from one sample to the next.
  for (uint32_t B = 0; B <= 0x38800000u; B += 4093)
    V.push_back(floatOfBits(B));
  // Goes on from 2^-14 up to 65536, which is one step past the largest half, 65504.
  for (uint32_t B = 0x38800000u; B <= 0x47800000u; B += 40009)
    V.push_back(floatOfBits(B));
  // Values at and next to the places where the result changes. 0x33000000 is 2^-25, halfway
  // between zero and the smallest subnormal: nearest even gives zero, but 0x33000001 must already
  // round up. 0x477FF000 is 65520, the tie at which nearest rounding turns to infinity. 0x3f801000
  // and 0x3f803000 are ties that go down to 0x3c00 and up to 0x3c02.
  for (uint32_t B : {0x387FE000u, 0x387FDFFFu, 0x387FC000u, 0x387FC001u, 0x33C00000u, 0x33BFFFFFu,
                     0x33000000u, 0x33000001u, 0x32FFFFFFu, 0x34400000u, 0x477FE000u, 0x477FEFFFu,
                     0x477FF000u, 0x477FF001u, 0x47800000u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u,
                     0x00000001u, 0x3f800001u, 0x3f801000u, 0x3f803000u})
    V.push_back(floatOfBits(B));
  for (float X : {6.102e-05f, 6.1e-05f, 1e-6f, 70000.0f, 1.0000001f, 3.0f * 5.9604645e-8f})
    V.push_back(X);
  // The count is taken before the loop because the loop appends to the vector; testing against
  // size() would never end.
  const size_t N = V.size();
  for (size_t I = 0; I < N; ++I)
    V.push_back(-V[I]);
  return V;
}

TEST(VectorMemoryBodies, HalfStoresRoundOnceInEveryMode) {
  std::vector<Callee> Callees;
  for (const ModeInfo &Mo : Modes) {
    Callees.push_back({mangled(std::string("vstore_half") + Mo.Suffix, "fmPU8CLglobalDh"),
                       "void",
                       {"float", "i64", "half addrspace(1)*"}});
    Callees.push_back({mangled(std::string("vstore_half") + Mo.Suffix, "dmPU8CLglobalDh"),
                       "void",
                       {"double", "i64", "half addrspace(1)*"}});
  }
  BuiltinRun Run(Callees);
  ASSERT_TRUE(Run.ok());
  JitModule *J = Run.J.get();
  // Float stores go to element 1 and double stores to element 2. Elements 0 and 3 are never a
  // target and are checked at the end for stray writes.
  uint16_t Out[4] = {};
  uint16_t *P = Out;
  // Counts mismatches over all modes and both source types, but only the first 11 print a message,
  // as the operand sweep is long.
  unsigned Failures = 0;
  for (size_t K = 0; K < std::size(Modes); ++K) {
    for (float X : halfStoreOperands()) {
      J->call<void>(Callees[2 * K].Name, X, uint64_t(1), P);
      // Widening the float to the double parameter is exact, so the reference is still rounded
      // just once.
      const uint16_t Want = referenceHalf(X, Modes[K].Mode);
      if (!sameHalf(Out[1], Want) && ++Failures < 12)
        ADD_FAILURE() << "vstore_half" << Modes[K].Suffix << "(" << X << " = 0x" << std::hex <<
            [&] {
              uint32_t B;
              std::memcpy(&B, &X, 4);
              return B;
            }() << ") stored 0x"
                      << Out[1] << ", want 0x" << Want;
    }
    // Doubles between two floats would be rounded twice through float.
    for (double X : {1.0 + 0x1p-11 + 0x1p-40, 1.0 + 0x1p-11 - 0x1p-40, 0x1p-25 + 0x1p-60,
                     65520.0 - 0x1p-30, 3 * 0x1p-26, 1e-300, 1e300, -2.0000000001}) {
      // For 1 + 2^-11 + 2^-40, going through float drops the last term and leaves a tie, which
      // nearest even sends to 0x3c00. Rounded once, the value lies above the tie and must give
      // 0x3c01.
      J->call<void>(Callees[2 * K + 1].Name, X, uint64_t(2), P);
      const uint16_t Want = referenceHalf(X, Modes[K].Mode);
      if (!sameHalf(Out[2], Want) && ++Failures < 12)
        ADD_FAILURE() << "vstore_half" << Modes[K].Suffix << "(double " << X << ") stored 0x"
                      << std::hex << Out[2] << ", want 0x" << Want;
    }
  }
  EXPECT_EQ(Failures, 0u);
  EXPECT_EQ(Out[0], 0u);
  EXPECT_EQ(Out[3], 0u);
}

TEST(VectorMemoryBodies, AlignedHalfStoreOfThreeStridesFour) {
  const std::vector<Callee> Callees = {
      {mangled("vstorea_half3_rtn", "Dv3_fmPU8CLglobalDh"),
       "void",
       {"<3 x float>", "i64", "half addrspace(1)*"}},
      {mangled("vstore_half3", "Dv3_fmPU8CLglobalDh"),
       "void",
       {"<3 x float>", "i64", "half addrspace(1)*"}},
  };
  BuiltinRun Run(Callees);
  ASSERT_TRUE(Run.ok());
  JitModule *J = Run.J.get();
  // Twelve elements are just enough: the aligned store at offset 1 starts at element 4, and the
  // packed store at offset 3 fills elements 9 to 11.
  uint16_t Out[12] = {};
  uint16_t *P = Out;
  // The middle value lies slightly below -1, so the two stores must disagree on it: rounding down
  // gives 0xbc01, nearest gives 0xbc00.
  const std::array<float, 4> V{1.0f, -1.0000001f, 2.0f, 0.0f};
  J->call<void>(Callees[0].Name, V, uint64_t(1), P);
  EXPECT_EQ(Out[4], 0x3c00);
  EXPECT_EQ(Out[5], 0xbc01); // -1.0009765625: toward minus infinity
  EXPECT_EQ(Out[6], 0x4000);
  EXPECT_EQ(Out[7], 0);
  J->call<void>(Callees[1].Name, V, uint64_t(3), P);
  EXPECT_EQ(Out[9], 0x3c00);
  EXPECT_EQ(Out[10], 0xbc00);
  EXPECT_EQ(Out[11], 0x4000);
}

// Burst transfers give what vloadn(0, p) and vstoren(v, 0, p) give.
struct BurstRow {
  const char *Code;   // element code
  const char *IRElem; // element IR type
  // Element size in bytes and number of elements. Their product is the length that is compared,
  // for example 6 bytes for three i16, though the vector occupies 8.
  unsigned Bytes, N;
};

TEST(VectorMemoryBodies, BurstsMatchPlainLoadsAndStores) {
  const BurstRow Rows[] = {
      {"h", "i8", 1, 2},  {"h", "i8", 1, 3},    {"h", "i8", 1, 4},    {"c", "i8", 1, 8},
      {"h", "i8", 1, 16}, {"t", "i16", 2, 2},   {"s", "i16", 2, 3},   {"t", "i16", 2, 4},
      {"t", "i16", 2, 8}, {"Dh", "half", 2, 4}, {"Dh", "half", 2, 3}, {"Dh", "half", 2, 16},
      {"j", "i32", 4, 2}, {"m", "i64", 8, 2},   {"l", "i64", 8, 3},
  };
  for (const BurstRow &R : Rows) {
    const std::string N = std::to_string(R.N);
    const std::string VecCode = "Dv" + N + "_" + R.Code;
    const std::string VecIR = "<" + N + " x " + R.IRElem + ">";
    const std::string Ptr = std::string(R.IRElem) + " addrspace(1)*";
    // Order: burst load, plain load, burst store, plain store. The K in the load names marks the
    // pointee as const; the store names do not have it.
    const std::vector<Callee> Callees = {
        {mangled("vload_burst" + N, std::string("mPU8CLglobalK") + R.Code), VecIR, {"i64", Ptr}},
        {mangled("vload" + N, std::string("mPU8CLglobalK") + R.Code), VecIR, {"i64", Ptr}},
        {mangled("vstore_burst" + N, VecCode + "mPU8CLglobal" + R.Code),
         "void",
         {VecIR, "i64", Ptr}},
        {mangled("vstore" + N, VecCode + "mPU8CLglobal" + R.Code), "void", {VecIR, "i64", Ptr}},
    };
    SCOPED_TRACE(VecIR);
    BuiltinRun Run(Callees);
    ASSERT_TRUE(Run.ok());
    JitModule *J = Run.J.get();
    Module *M = Run.M.get();
    alignas(16) uint8_t Src[128], ViaBurst[128] = {}, ViaPlain[128] = {};
    // Because 37 is odd, all 128 bytes differ, and a shifted or swapped element cannot go
    // unnoticed.
    for (int I = 0; I < 128; ++I)
      Src[I] = uint8_t(I * 37 + 11);
    uint8_t *SP = Src, *BP = ViaBurst, *PP = ViaPlain;
    // The size of the vector in memory, with three elements counted as four: 32 bytes for three
    // i64, of which 24 are data. The scalar type is taken from the plain load in the module.
    const size_t Alloc = M->getDataLayout().getTypeAllocSize(FixedVectorType::get(
        M->getFunction(Callees[1].Name)->getReturnType()->getScalarType(), R.N == 3 ? 4 : R.N));
    std::vector<uint8_t> A(Alloc), Bv(Alloc);
    const uint64_t Zero = 0;
    // callRaw takes the address of each operand along with its size. That is why the zero offset
    // needs a variable and the buffer pointer is passed as the address of SP.
    J->callRaw(Callees[0].Name, A.data(), Alloc, {&Zero, &SP}, {8, sizeof SP});
    J->callRaw(Callees[1].Name, Bv.data(), Alloc, {&Zero, &SP}, {8, sizeof SP});
    // Only the N elements count (a three-element vector has padding).
    A.resize(R.N * R.Bytes);
    Bv.resize(R.N * R.Bytes);
    EXPECT_EQ(A, Bv);
    // Agreement between the two loads would also hold if both were wrong in the same way, so the
    // result is compared with the source as well.
    EXPECT_EQ(0, std::memcmp(A.data(), Src, A.size()));
    std::vector<uint8_t> Value(Src, Src + Alloc);
    J->callRaw(Callees[2].Name, nullptr, 0, {Value.data(), &Zero, &BP}, {Alloc, 8, 8});
    J->callRaw(Callees[3].Name, nullptr, 0, {Value.data(), &Zero, &PP}, {Alloc, 8, 8});
    // Covers the full 128 bytes, so a burst store that writes past the elements the plain store
    // writes fails here.
    EXPECT_EQ(0, std::memcmp(ViaBurst, ViaPlain, sizeof ViaBurst));
    EXPECT_EQ(0, std::memcmp(ViaBurst, Src, R.N * R.Bytes));
  }
}

TEST(VectorMemoryBodies, Reinterpretation) {
  const std::vector<Callee> Callees = {
      {mangled("as_int4", "Dv3_f"), "<4 x i32>", {"<3 x float>"}},
      {mangled("as_float3", "Dv4_i"), "<3 x float>", {"<4 x i32>"}},
      {mangled("as_uint2", "Dv2_f"), "<2 x i32>", {"<2 x float>"}},
      {mangled("as_char4", "f"), "<4 x i8>", {"float"}},
  };
  BuiltinRun Run(Callees);
  ASSERT_TRUE(Run.ok());
  JitModule *J = Run.J.get();
  using I4 = std::array<int32_t, 4>;
  using F4 = std::array<float, 4>;
  // Lane 3 of the result must repeat the bits of lane 0, 0x3f800000, and not the 9.0 passed in the
  // padding lane.
  EXPECT_EQ(J->call<I4>(Callees[0].Name, F4{1.0f, 2.0f, -0.0f, 9.0f}),
            (I4{0x3f800000, 0x40000000, int32_t(0x80000000), 0x3f800000}));
  // The fourth integer has no lane in a three-element result, so only the first three are
  // compared.
  F4 Three = J->call<F4>(Callees[1].Name, I4{0x3f800000, 0x40400000, 0x40800000, 0x7fc00000});
  EXPECT_EQ((std::array<float, 3>{Three[0], Three[1], Three[2]}),
            (std::array<float, 3>{1.0f, 3.0f, 4.0f}));
  using U2 = std::array<uint32_t, 2>;
  using B4 = std::array<uint8_t, 4>;
  EXPECT_EQ(J->call<U2>(Callees[2].Name, std::array<float, 2>{1.0f, -2.0f}),
            (U2{0x3f800000u, 0xc0000000u}));
  // 1.0f is 0x3f800000, and lane 0 is the lowest byte, so the bytes come out in little-endian
  // order.
  EXPECT_EQ(J->call<B4>(Callees[3].Name, 1.0f), (B4{0, 0, 0x80, 0x3f}));
}

// A generic pointer converts to the space it is in, else to null; the
// pointer's space comes from the writer's query, stubbed here.
TEST(AddressSpaceBodies, MatchingAndMismatchingSpaces) {
  const std::vector<Callee> Callees = {
      {mangled("__to_local", "PU9CLgenericv"), "i8 addrspace(3)*", {"i8 addrspace(4)*"}},
      {mangled("__to_global", "PU9CLgenericv"), "i8 addrspace(1)*", {"i8 addrspace(4)*"}}};
  int Object = 0;
  void *Generic = &Object;
  // Space 1 satisfies only __to_global, 3 only __to_local, and 0 neither of them, in which case
  // both must give null.
  for (uint32_t Space : {1u, 3u, 0u}) {
    JitOptions Options;
    // The stub's answer is part of the options the module is compiled with, so a new run is built
    // for each space.
    Options.stub("::VEM:GetPointerAddressSpace", Space);
    BuiltinRun Run(Callees, OpenCLModuleHead, Options);
    ASSERT_TRUE(Run.ok());
    EXPECT_EQ(Run.J->call<void *>(Callees[0].Name, Generic), Space == 3 ? Generic : nullptr)
        << "space " << Space;
    EXPECT_EQ(Run.J->call<void *>(Callees[1].Name, Generic), Space == 1 ? Generic : nullptr)
        << "space " << Space;
    // One query per conversion is expected. The ASSERT also guards the index into the list on the
    // next line.
    ASSERT_EQ(Run.J->stubCalls("::VEM:GetPointerAddressSpace").size(), 2u);
    EXPECT_EQ(Run.J->stubCalls("::VEM:GetPointerAddressSpace")[0].operand<void *>(0), Generic);
  }
}

} // namespace
