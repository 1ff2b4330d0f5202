// Kernels built with OCLBuildProgram, finalised with OCLFinaliseKernel and
// run in the stand-in back end's evaluator: each work-item's arguments are
// placed through the kernel's input map, and the buffers it leaves are
// compared with those computed here.
#include "JitHarness.h"
#include "KernelLaunch.h"
#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"
#include "polyvex_listing/PolyvexListing.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<int32_t>;

// One program built and every kernel finalised; released on destruction.
struct FinalisedProgram {
  ComputeProgram Record = {};
  // Both statuses start at -1, so a step that was not reached cannot be taken for success, which
  // is 0.
  int BuildStatus = -1;
  int FinaliseStatus = -1;
  // Builds the source, then finalises kernel 0 if the build succeeded and gave at least one
  // kernel. Tests with several kernels call OCLFinaliseKernel themselves for each index, which
  // finalises kernel 0 a second time.
  explicit FinalisedProgram(const char *Source, const char *Options = "", uint32_t Flags2 = 0) {
    OCLBuildRequest R = {};
    R.source = Source;
    R.sourceSize = uint32_t(std::strlen(Source));
    R.options = Options;
    R.deviceFlags = 0x80;
    R.flags2 = Flags2;
    R.program = &Record;
    BuildStatus = OCLBuildProgram(&R);
    if (BuildStatus == 0 && Record.kernelCount)
      FinaliseStatus = OCLFinaliseKernel(&Record, 0);
  }
  ~FinalisedProgram() { pxc::ocl::releaseOpenCLProgram(Record); }
  // The destructor releases Record, so a copy would release the same program twice.
  FinalisedProgram(const FinalisedProgram &) = delete;
  FinalisedProgram &operator=(const FinalisedProgram &) = delete;
  // A null log reads as an empty string, which keeps it usable in failure messages.
  std::string log() const { return Record.log ? Record.log : ""; }
};

constexpr uint64_t BufferBase = 0x10000;
constexpr uint64_t BufferStride = 0x10000;

// An argument: a global buffer (mapped at its own address) or a scalar
// whose value may differ per work-item.
struct Arg {
  // Selects which of the two other fields counts: Initial for a buffer, Scalar for a scalar. The
  // unused one is empty.
  bool IsBuffer;
  Words Initial;                           // buffers
  std::function<int32_t(uint32_t)> Scalar; // scalars, by work-item
};

Arg buffer(Words W) { return {true, std::move(W), nullptr}; }
Arg scalar(std::function<int32_t(uint32_t)> F) { return {false, {}, std::move(F)}; }
// A scalar that is equal for every work-item, such as a length or a scale.
Arg same(int32_t V) {
  return scalar([V](uint32_t) { return V; });
}

// One kernel with its arguments and the result it must leave. Name, Source and Options are plain
// pointers, so the text they point to has to outlive the case. The order of Args is the order of
// the kernel's parameters.
struct Case {
  const char *Name;
  const char *Source;
  uint32_t WorkItems; // one work-group of this many
  std::vector<Arg> Args;
  // Must be the position of a buffer in Args; runGroup uses it to index its buffers without
  // checking.
  unsigned ResultArg; // the buffer compared
  Words Expected;
  const char *Options = "";
};

// Runs kernel 0 as one work-group; returns the buffer ResultArg holds after.
Words runGroup(const ComputeKernel &K, const Case &C, std::string &Message) {
  // The kernel works on copies of the initial words, so a case can be run again from the same
  // start. There is one entry per argument, empty for scalars, which keeps argument positions and
  // buffer positions equal. The vector must not grow once the mapping below has handed out data
  // pointers.
  std::vector<Words> Buffers;
  for (const Arg &A : C.Args)
    Buffers.push_back(A.Initial);
  KLDStandInGroup *G = KLDStandInCreateGroup(K.insts, C.WorkItems);
  for (uint32_t Item = 0; Item != C.WorkItems; ++Item) {
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(G, Item);
    std::vector<std::vector<uint32_t>> ArgWords;
    for (size_t I = 0; I != C.Args.size(); ++I) {
      if (C.Args[I].IsBuffer) {
        uint64_t Address = BufferBase + I * BufferStride;
        // The buffers are shared by the whole group, so they are mapped once, through the first
        // work-item. The size is in bytes, four per word.
        if (Item == 0)
          KLDStandInMapGlobal(W, Address, Buffers[I].data(), Buffers[I].size() * 4);
        // A buffer argument is a 64-bit address passed as two words, the low one first.
        ArgWords.push_back({uint32_t(Address), uint32_t(Address >> 32)});
      } else {
        // A scalar takes one word and is asked for again for each work-item, which is how Index
        // gives every item its own number.
        ArgWords.push_back({uint32_t(C.Args[I].Scalar(Item))});
      }
    }
    EXPECT_TRUE(pxc::test::placeArguments(K, W, Item, C.WorkItems, ArgWords))
        << "a built-in input of another kind than 10";
  }
  // Message is written only if the group ends in a state other than finished. Callers pass an
  // empty string and expect it back empty, so a run that stops early is reported with its reason
  // and not just as wrong buffer contents. The text is copied out before the group is destroyed.
  if (KLDStandInRunGroup(G, 200000) != KLD_STANDIN_FINISHED)
    Message = KLDStandInGroupRunMessage(G);
  KLDStandInDestroyGroup(G);
  return Buffers[C.ResultArg];
}

// Host model of the loop kernel: N consecutive words, wrapping at the end, weighted 1, 2, 3 and so
// on. For Input and N = 3, word 0 is 5 * 1 - 2 * 2 + 7 * 3 = 22, and word 3 wraps round to 1 * 1 +
// 5 * 2 - 2 * 3 = 5.
Words weighted(const Words &In, int N) {
  Words Out(In.size(), 0);
  for (size_t I = 0; I != In.size(); ++I)
    for (int J = 0; J < N; ++J)
      Out[I] += In[(I + J) % In.size()] * (J + 1);
  return Out;
}

// Each word plus its mirror image, so the result is symmetric: Input gives {6, 5, 5, 6}.
Words reversedPairSums(const Words &In) {
  Words Out(In.size());
  for (size_t I = 0; I != In.size(); ++I)
    Out[I] = In[I] + In[In.size() - 1 - I];
  return Out;
}

// Small words with one negative among them, shared by many cases; the in_place case relies on the
// negative one to take its branch.
const Words Input = {5, -2, 7, 1};

// Four int4 values and, per value, what the built-in kernel computes.
const Words Vectors = {5, -2, 7, 1, -9, 12, 3, -4, 0, 1, 2, 3, 100, -100, -1, 255};
Words builtinResults() {
  Words Out;
  // For the first value, 5, -2, 7, 1, the clamps to -3..6 give 5, -2, 6, 1. That makes max 5, min
  // 1, |5 - 1| = 4, and 31 bits set in -2, so the result is 41.
  for (size_t I = 0; I != Vectors.size(); I += 4) {
    auto Clamp = [](int32_t V) { return std::min(std::max(V, -3), 6); };
    int32_t X = Vectors[I], Y = Vectors[I + 1], Z = Vectors[I + 2], W = Vectors[I + 3];
    Out.push_back(std::max(Clamp(X), Clamp(Y)) + std::min(Clamp(Z), Clamp(W)) + std::abs(X - W) +
                  __builtin_popcount(uint32_t(Y)));
  }
  return Out;
}

// Copies the bit pattern instead of converting the value, so NaNs, signed zeros and subnormals
// reach the kernel's buffer unchanged.
int32_t bitsOf(float F) {
  int32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}

// Four float4 values (as words) with NaNs, infinities and signed zeros, and
// per value what the relational kernel computes from them.
const Words Floats = {bitsOf(1.0f),     bitsOf(1.0f),  bitsOf(1.0f),      bitsOf(1.0f),
                      bitsOf(NAN),      bitsOf(-0.0f), bitsOf(2.0f),      bitsOf(-3.0f),
                      bitsOf(INFINITY), bitsOf(0.0f),  bitsOf(-INFINITY), bitsOf(1.5f),
                      bitsOf(-1.0f),    bitsOf(1.0f),  bitsOf(1e-40f),    bitsOf(4.0f)};
Words relationalResults() {
  Words Out;
  for (size_t I = 0; I != Floats.size(); I += 4) {
    float V[4];
    std::memcpy(V, &Floats[I], sizeof V);
    bool AnyNan = false, AllOne = true;
    float Sum = 0;
    // Follows the kernel's two nested selects: a NaN counts as -1, an infinity as 0, and other
    // values as themselves. The order matters for neither, since no value is both.
    for (float X : V) {
      AnyNan |= std::isnan(X);
      AllOne &= X == 1.0f;
      Sum += std::isnan(X) ? -1.0f : std::isinf(X) ? 0.0f : X;
    }
    // Packs the answers into separate decimal places so that a wrong one can be recognised. Four
    // ones give 100 + 4 * 10000 = 40100. The second value, NaN, -0, 2, -3, gives 1000 for the NaN,
    // 1 for the sign of -0 and a sum of -2, so -18999.
    Out.push_back(AnyNan * 1000 + AllOne * 100 + std::isinf(V[0]) * 10 + std::signbit(V[1]) +
                  int32_t(Sum) * 10000);
  }
  return Out;
}

// Two uint4 values, and what the shuffle kernel computes from them with its
// mask (high bits set in some lanes; known when compiling here, read from
// memory by the run-time mask kernel further down).
const Words Lanes = {10, 11, 12, 13, 20, 21, 22, 23};
// Only the low bits of a mask lane select: two bits for shuffle, three for shuffle2. The lanes
// here therefore read as 3, 0, 1, 1 for one source and 7, 4, 1, 1 for two. The second and third
// carry higher bits that must be ignored.
const uint32_t ShuffleMask[4] = {7, 0xfffffff4u, 9, 1};
Words shuffleResults() {
  Words Out;
  for (size_t G = 0; G != 2; ++G) {
    const int32_t *X = &Lanes[4 * G];
    for (size_t K = 0; K != 4; ++K) {
      const uint32_t One = ShuffleMask[K] & 3, Two = ShuffleMask[K] & 7;
      // Lanes 4 to 7 come from the second source of shuffle2, which the kernel passes as x * 10.
      const uint32_t Pick2 = uint32_t(Two < 4 ? X[Two] : X[Two - 4] * 10);
      // bitselect takes a bit from its second argument where the mask bit is set and from the
      // first where it is clear. The kernel passes two first and x second, so x fills the 0xf0f0
      // bits. Lane 0 of the first value has x = 10 and Pick2 = 130, leaving 2, and the output is
      // 13 + 130000 + (2 << 16) = 261085.
      const uint32_t Selected = (uint32_t(X[K]) & 0xf0f0u) | (Pick2 & ~0xf0f0u);
      Out.push_back(int32_t(uint32_t(X[One]) + Pick2 * 1000 + (Selected << 16)));
    }
  }
  return Out;
}

// A float4 read and written at a lane chosen at run time: out[i] is the
// lane 3 - i of in[0] times 10 plus the lane i just written (9).
Words dynamicLaneResults() {
  // The read of lane 3 - i happens before lane i is overwritten, so the old value counts. With
  // Input the four results are 19, 79, -11 and 59.
  Words Out;
  for (size_t I = 0; I != 4; ++I)
    Out.push_back(Input[3 - I] * 10 + 9);
  return Out;
}

// Bytes and shorts read as vectors: four bytes per work-item (the words of
// Vectors, little-endian) weighted 1, 3, 5, 7, plus the first short of the
// work-item's short2.
Words byteVectorResults() {
  Words Out;
  for (size_t G = 0; G != 4; ++G) {
    uint32_t W = uint32_t(Vectors[G]);
    // The bytes are unsigned and the short is signed. Item 1 reads the word -2 as bytes 254, 255,
    // 255, 255, which gives 254 + 255 * (3 + 5 + 7) = 4079, and adds 12 from word 5, so 4091. Item
    // 0 gets 5 - 9 = -4.
    int Sum = 0;
    for (unsigned K = 0; K != 4; ++K)
      Sum += int((W >> (8 * K)) & 0xFF) * int(2 * K + 1);
    uint32_t S = uint32_t(Vectors[4 + G]);
    Out.push_back(Sum + int16_t(S & 0xFFFF));
  }
  return Out;
}

// Eight words summed with weights, stored into four consecutive words.
Words wordRunResults() {
  Words Out(16, 0);
  // Item 0 sums 29 and so stores 29, 30, 31, 32. The eight words add up to 13, so each further
  // item starts 13 higher.
  for (int I = 0; I != 4; ++I) {
    int Sum = 0;
    for (int J = 0; J != 8; ++J)
      Sum += Vectors[J] * (J + I);
    for (int J = 0; J != 4; ++J)
      Out[4 * I + J] = Sum + J;
  }
  return Out;
}

// Distinct bytes throughout, so a shift by the wrong number of bytes or a read of the wrong word
// changes the result.
const Words OffsetWords = {0x11223344, 0x55667788, int32_t(0x99AABBCC), int32_t(0xDDEEFF00),
                           0x01020304, 0x05060708, 0x090A0B0C,          0x0D0E0F10};

// The byte offsets 64 - pos, 128 - pos, ... of a loop over 64-byte blocks:
// LLVM keeps their remainder by four, the same in every block, in a 2-bit
// integer ((0 - pos) & 3).
Words blockOffsetResults(const Words &Positions, uint32_t N) {
  Words Out;
  for (int32_t In : Positions) {
    uint32_t Pos = uint32_t(In) & 63, Acc = 0;
    // With N = 192 there are three rounds. Diff / 4 grows by 16 in each, so the & 7 picks the same
    // word every time, and the remainder stays the same too. Position 4 gives Diff 60 with
    // remainder 0, so Acc goes 1, 9, 73.
    for (uint32_t Diff = 64 - Pos, P = 0; P < N; P += 64, Diff += 64) {
      uint32_t Off = Diff % 4;
      // The positions used, 4, 1, 2 and 67, give remainders 0, 3, 2 and 1, so both arms of the
      // choice and all three shifts are reached. 67 is cut to 3 by the mask above.
      Acc = (Acc << 3) ^ (Off ? uint32_t(OffsetWords[(Diff / 4) & 7]) >> (Off * 8) : 1u);
    }
    Out.push_back(int32_t(Acc));
  }
  return Out;
}

// Each case is a self-contained program with one kernel named k. The expected words either stand
// in the table or come from the host models above, which repeat the kernel's arithmetic. In
// half_to_int the low half of a word is the lower element: 0xC1003C00 holds 1.0 and then -2.5,
// which the conversion cuts towards zero to -2.
std::vector<Case> cases() {
  // Passes the work-item's own number as an ordinary argument. Kernels using it need no id
  // builtin, so they test code generation apart from the id inputs that global_id_builtins covers.
  auto Index = scalar([](uint32_t Item) { return int32_t(Item); });
  return {
      // Halves 1.0, -2.5, 3.75 and 100.0, two to a word, converted to int
      // straight from the half (no float in between).
      {"half_to_int",
       "kernel void k(global int *out, global const half *in, int i) {\n"
       "  out[i] = (int)vload_half(i, in);\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Words{int32_t(0xC1003C00u), 0x56404380}), Index},
       0,
       Words{1, -2, 3, 100}},
      {"loop",
       "kernel void k(global int *out, global const int *in, int n, int i, int len) {\n"
       "  int sum = 0;\n"
       "  for (int j = 0; j < n; ++j)\n"
       "    sum += in[(i + j) % len] * (j + 1);\n"
       "  out[i] = sum;\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Input), same(3), Index, same(4)},
       0,
       weighted(Input, 3)},
      {"private_array",
       "kernel void k(global int *out, global const int *in, int i) {\n"
       "  int a[4];\n"
       "  for (int j = 0; j < 4; ++j)\n"
       "    a[j] = in[j];\n"
       "  out[i] = a[i] + a[3 - i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Input), Index},
       0,
       reversedPairSums(Input)},
      {"local_barrier",
       "kernel void k(global int *out, global const int *in, int i) {\n"
       "  local int tmp[4];\n"
       "  tmp[i] = in[i] * 2;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = tmp[3 - i] + tmp[i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Input), Index},
       0,
       {2 * (5 + 1), 2 * (-2 + 7), 2 * (7 - 2), 2 * (1 + 5)}},
      {"in_place",
       "kernel void k(global int *data, int i, int scale) {\n"
       "  int v = data[i];\n"
       "  if (v < 0)\n"
       "    v = -v;\n"
       "  data[i] = v * scale;\n"
       "}\n",
       4,
       {buffer(Input), Index, same(3)},
       0,
       {15, 6, 21, 3}},
      {"global_id_builtins",
       "kernel void k(global int *out, global const int4 *in) {\n"
       "  size_t g = get_global_id(0);\n"
       "  int4 v = in[g];\n"
       "  int4 w = clamp(v, -3, 6);\n"
       "  out[g] = max(w.x, w.y) + min(w.z, w.w) + abs(v.x - v.w) + (int)popcount((uint)v.y);\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Vectors)},
       0,
       builtinResults()},
      {"relational_builtins",
       "kernel void k(global int *out, global const float4 *in) {\n"
       "  size_t g = get_global_id(0);\n"
       "  float4 v = in[g];\n"
       "  int4 nan = isnan(v);\n"
       "  float4 s = select(select(v, (float4)(0.0f), isinf(v)), (float4)(-1.0f), nan);\n"
       "  out[g] = any(nan) * 1000 + all(isequal(v, (float4)(1.0f))) * 100 + isinf(v.x) * 10 +\n"
       "           signbit(v.y) + (int)(s.x + s.y + s.z + s.w) * 10000;\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Floats)},
       0,
       relationalResults()},
      {"shuffle_builtins",
       "kernel void k(global uint4 *out, global const uint4 *in) {\n"
       "  size_t g = get_global_id(0);\n"
       "  uint4 x = in[g], m = (uint4)(7, 0xfffffff4u, 9, 1);\n"
       "  uint4 two = shuffle2(x, x * 10, m);\n"
       "  out[g] = shuffle(x, m) + two * 1000 + (bitselect(two, x, (uint4)(0xf0f0)) << 16);\n"
       "}\n",
       2,
       {buffer(Words(8, 0)), buffer(Lanes)},
       0,
       shuffleResults()},
      {"dynamic_lanes",
       "kernel void k(global int *out, global const int4 *in, int i) {\n"
       "  int4 v = in[0];\n"
       "  int r = v[3 - i] * 10;\n"
       "  v[i] = 9;\n"
       "  out[i] = r + v[i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Input), Index},
       0,
       dynamicLaneResults()},
      {"byte_vectors",
       "kernel void k(global int *out, global const uchar4 *in, global const short2 *s) {\n"
       "  size_t g = get_global_id(0);\n"
       "  uchar4 b = in[g];\n"
       "  short2 h = s[4 + g];\n"
       "  out[g] = b.x + b.y * 3 + b.z * 5 + b.w * 7 + h.x;\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Vectors), buffer(Vectors)},
       0,
       byteVectorResults()},
      {"word_runs",
       "kernel void k(global int *out, global const int *in, int i) {\n"
       "  int s = in[0] * i + in[1] * (1 + i) + in[2] * (2 + i) + in[3] * (3 + i) +\n"
       "          in[4] * (4 + i) + in[5] * (5 + i) + in[6] * (6 + i) + in[7] * (7 + i);\n"
       "  out[4 * i] = s;\n"
       "  out[4 * i + 1] = s + 1;\n"
       "  out[4 * i + 2] = s + 2;\n"
       "  out[4 * i + 3] = s + 3;\n"
       "}\n",
       4,
       {buffer(Words(16, 0)), buffer(Vectors), Index},
       0,
       wordRunResults()},
      {"remainder_of_block_offsets",
       "kernel void k(global uint *out, global const uint *in, global const uint *data,\n"
       "              uint n, int i) {\n"
       "  uint pos = in[i] & 63;\n"
       "  uint acc = 0;\n"
       "  for (uint diff = 64 - pos, p = 0; p < n; p += 64, diff += 64) {\n"
       "    uint n_off = diff % 4;\n"
       "    acc = (acc << 3) ^ (n_off ? (data[(diff / 4) & 7] >> (n_off * 8)) : 1u);\n"
       "  }\n"
       "  out[i] = acc;\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer({4, 1, 2, 67}), buffer(OffsetWords), same(192), Index},
       0,
       blockOffsetResults({4, 1, 2, 67}, 192)},
  };
}

TEST(OCLEndToEnd, FinalisedKernelsComputeTheirBuffers) {
  for (const Case &C : cases()) {
    SCOPED_TRACE(C.Name);
    FinalisedProgram P(C.Source);
    // An ASSERT leaves the whole test, so a program that fails to build or finalise ends the loop,
    // while a wrong buffer only marks its case and the next one still runs.
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    ASSERT_EQ(P.FinaliseStatus, 0);
    std::string Message;
    Words Out = runGroup(P.Record.kernels[0], C, Message);
    EXPECT_EQ(Message, "");
    EXPECT_EQ(Out, C.Expected);
  }
}

// Register numbers are 32-bit: a kernel of some 75,000 records numbers its
// temporaries past 16 bits. The same kernels with every temporary (and
// every index register) moved up by 0x20000 compute the same buffers.
TEST(OCLEndToEnd, TemporariesPastSixteenBits) {
  // The first two are the values of regKind and indexKind that mark the registers to move. With
  // this shift, temporary 5 becomes 0x20005, which needs more than 16 bits.
  constexpr uint32_t Temporary = 0, Indexed = 6, Shift = 0x20000;
  for (const Case &C : cases()) {
    SCOPED_TRACE(C.Name);
    FinalisedProgram P(C.Source);
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    // The constructor has already finalised this kernel once. The test changes the records in
    // place afterwards, so it has to finalise again below before running.
    ComputeKernel &K = P.Record.kernels[0];
    unsigned Moved = 0;
    for (PolyvexInst *I = K.insts; I; I = I->next) {
      // The descriptor says how many destinations and sources the opcode really has. Only those
      // operands are collected, so the contents of unused slots in the record are not touched.
      const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I->opcode, 0);
      std::vector<PolyvexOperand *> Ops;
      if (Desc->destinations >= 1)
        Ops.push_back(&I->dest);
      if (Desc->destinations >= 2)
        Ops.push_back(&I->dest2);
      // Stops at the size of the src array as well, in case a descriptor names more sources than a
      // record can hold.
      for (unsigned S = 0; S != Desc->sources && S != POLYVEX_MAX_SOURCES; ++S)
        Ops.push_back(&I->src[S]);
      for (PolyvexOperand *Op : Ops) {
        if (Op->regKind == Temporary) {
          Op->regNumber += Shift;
          ++Moved;
        }
        // An index register is a reference to a register held inside another operand, so it must
        // move by the same amount. Otherwise an indexed access would take its index from a number
        // that nothing writes any more. It is checked for every operand, whatever its own kind.
        if (Op->indexKind == Indexed)
          Op->indexRegister += Shift;
      }
    }
    // Without a temporary to move, the comparison below would pass while testing nothing.
    EXPECT_GT(Moved, 0u);
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, 0), 0) << (K.compileLog ? K.compileLog : "");
    std::string Message;
    EXPECT_EQ(runGroup(K, C, Message), C.Expected);
    EXPECT_EQ(Message, "");
  }
}

// Local memory reached through pointers whose buffer is not one named
// variable: helpers taking local pointers (called with different arrays,
// nested, kept out of line), selects and phis between arrays, an offset
// on such a choice, and a private array of arrays indexed at run time.
// Every item writes its own words, a barrier separates writing from
// reading, and the reads cross items.
std::vector<Case> localPointerCases() {
  // Here too the item number comes in as an argument, so the choice between arrays depends on a
  // value unknown when compiling.
  auto Index = scalar([](uint32_t Item) { return int32_t(Item); });
  // In the first case odd items write to a and even ones to b, which leaves a = {5, 101, 7, 103}
  // and b = {100, -1, 102, -1}; item 0 then reads a[3] and b[3], giving 102999. In the sorting
  // case the four items handle four disjoint pairs per step, with a barrier after each step. In
  // the last round pos & 8 is 0 for each pair, so the final order is ascending.
  return {
      {"helper_per_array_and_select",
       "void put(local int *s, int i, int v) { s[i] = v; barrier(CLK_LOCAL_MEM_FENCE); }\n"
       "kernel void k(global int *out, global const int *in, int i) {\n"
       "  local int a[4]; local int b[4];\n"
       "  put(a, i, in[i]);\n"
       "  put(b, i, -1);\n"
       "  local int *p = (i & 1) ? a : b;\n"
       "  p[i] = 100 + i;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = a[3 - i] * 1000 + b[3 - i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), buffer(Input), Index},
       0,
       {103 * 1000 - 1, 7 * 1000 + 102, 101 * 1000 - 1, 5 * 1000 + 100}},
      {"phi_nested_out_of_line_and_offset_select",
       "__attribute__((noinline)) void put(local int *s, int i, int v) { s[i] = v; }\n"
       "__attribute__((noinline)) void put_pair(local int *s, int i, int v) {\n"
       "  put(s, i, v);\n"
       "  put(s + 4, i, v + 1);\n"
       "}\n"
       "kernel void k(global int *out, int i) {\n"
       "  local int a[8]; local int b[8];\n"
       "  local int *p;\n"
       "  if (i < 2) p = a; else p = b;\n"
       "  put_pair(p, i, 10 * i);\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  local int *q = ((i < 2) ? a : b) + 4;\n"
       "  out[i] = p[i] + q[i] * 100;\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {0 + 1 * 100, 10 + 11 * 100, 20 + 21 * 100, 30 + 31 * 100}},
      {"null_or_array_to_helper",
       "__attribute__((noinline)) void put(local int *s, int i, int v) { if (s) s[i] = v; }\n"
       "kernel void k(global int *out, int i) {\n"
       "  local int a[4];\n"
       "  put(i < 8 ? a : 0, i, 10 + i);\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = a[3 - i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {13, 12, 11, 10}},
      {"private_array_of_buffers",
       "kernel void k(global int *out, int i) {\n"
       "  local int a[4]; local int b[4]; local int c[4];\n"
       "  local int *bufs[3] = {a, b, c};\n"
       "  a[i] = 0; b[i] = 0; c[i] = 0;\n"
       "  bufs[i % 3][i] = 10 + i;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = a[3 - i] * 10000 + b[3 - i] * 100 + c[3 - i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {13 * 10000, 12, 11 * 100, 10 * 10000}},
      {"bitonic_sort_with_local_helper",
       "void compare_swap(local int *d, uint a, uint b, bool up) {\n"
       "  int x = d[a], y = d[b];\n"
       "  if ((x > y) == up) { d[a] = y; d[b] = x; }\n"
       "}\n"
       "kernel void k(global int *data) {\n"
       "  local int s[8];\n"
       "  uint l = get_local_id(0);\n"
       "  s[l] = data[l];\n"
       "  s[l + 4] = data[l + 4];\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  for (uint size = 2; size <= 8; size <<= 1)\n"
       "    for (uint stride = size / 2; stride > 0; stride >>= 1) {\n"
       "      uint pos = 2 * l - (l & (stride - 1));\n"
       "      compare_swap(s, pos, pos + stride, (pos & size) == 0);\n"
       "      barrier(CLK_LOCAL_MEM_FENCE);\n"
       "    }\n"
       "  data[l] = s[l];\n"
       "  data[l + 4] = s[l + 4];\n"
       "}\n",
       4,
       {buffer({5, -2, 7, 1, 0, 9, -6, 3})},
       0,
       {-6, -2, 0, 1, 3, 5, 7, 9}},
      {"nested_helper_over_two_tables",
       "__attribute__((noinline)) int leaf(local int *t, int i) { return t[i & 7]; }\n"
       "__attribute__((noinline)) int mid(local int *t, int i) {\n"
       "  return leaf(t, i) + leaf(t, i + 3);\n"
       "}\n"
       "kernel void k(global int *out, int i) {\n"
       "  local int a[8]; local int b[8];\n"
       "  a[i] = i; a[i + 4] = i + 4; b[i] = 50 + i; b[i + 4] = 54 + i;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = mid(a, i) * 1000 + mid(b, i);\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {3 * 1000 + 103, 5 * 1000 + 105, 7 * 1000 + 107, 9 * 1000 + 109}},
      {"helper_returns_a_buffer",
       "__attribute__((noinline)) local int *pick(local int *a, local int *b, int i) {\n"
       "  return (i & 1) ? a : b;\n"
       "}\n"
       "kernel void k(global int *out, int i) {\n"
       "  local int a[4]; local int b[4];\n"
       "  a[i] = 0; b[i] = 0;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  pick(a, b, i)[i] = 10 + i;\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  out[i] = a[3 - i] * 100 + b[3 - i];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {1300, 12, 1100, 10}},
      {"table_kept_in_a_context",
       "typedef struct { int h[2]; local int *tab; } ctx_t;\n"
       "__attribute__((noinline)) void absorb(ctx_t *c, int v) { c->h[v & 1] += c->tab[v & 7]; }\n"
       "kernel void k(global int *out, int i) {\n"
       "  local int t[8];\n"
       "  t[i] = 3 * i; t[i + 4] = 3 * (i + 4);\n"
       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
       "  ctx_t c = {{i, 0}, t};\n"
       "  absorb(&c, i + 1);\n"
       "  absorb(&c, i + 2);\n"
       "  out[i] = c.h[0] * 100 + c.h[1];\n"
       "}\n",
       4,
       {buffer(Words(4, 0)), Index},
       0,
       {603, 709, 1409, 1515}},
  };
}

TEST(OCLEndToEnd, LocalMemoryThroughPointers) {
  for (const Case &C : localPointerCases()) {
    SCOPED_TRACE(C.Name);
    // These kernels take no build options, so the helpers' pointers are declared with the local
    // address space explicitly.
    FinalisedProgram P(C.Source);
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    ASSERT_EQ(P.FinaliseStatus, 0);
    std::string Message;
    Words Out = runGroup(P.Record.kernels[0], C, Message);
    EXPECT_EQ(Message, "");
    EXPECT_EQ(Out, C.Expected);
  }
}

// Two kernels of one program that each store sixteen lanes into a local
// array of their own (the second behind another array and at an offset):
// each reads back what it stored, whatever the other kernel's arrays are.
TEST(OCLEndToEnd, KernelsOfOneProgramKeepTheirLocalArrays) {
  // Item l stores its sixteen lanes at 16 * l and, after the barrier, reads a lane of item 3 - l.
  // A store of too few lanes, or one to the wrong base, therefore shows up in another item's
  // result.
  const char *Source = "kernel void wide(global int *out, global const float *in) {\n"
                       "  local float a[16 * 4];\n"
                       "  uint l = get_local_id(0);\n"
                       "  vstore16(vload16(l, in), l, a);\n"
                       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
                       "  out[l] = (int)a[16 * (3 - l) + 1];\n"
                       "}\n"
                       "kernel void offset(global int *out, global const float *in) {\n"
                       "  local float pad[3];\n"
                       "  local float b[16 * 4 + 1];\n"
                       "  uint l = get_local_id(0);\n"
                       "  pad[l % 3] = 0.0f;\n"
                       "  vstore16(vload16(l, in) * 2.0f, l, b + 1);\n"
                       "  barrier(CLK_LOCAL_MEM_FENCE);\n"
                       "  out[l] = (int)(vload16(3 - l, b + 1).s4 + pad[l % 3]);\n"
                       "}\n";
  FinalisedProgram P(Source);
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.Record.kernelCount, 2u);
  // Every float equals its own position, so a value read back tells which element it came from.
  // This local name hides the file-level Lanes.
  std::vector<float> Lanes(16 * 4);
  for (size_t I = 0; I != Lanes.size(); ++I)
    Lanes[I] = float(I);
  Words In(Lanes.size());
  // Buffers are held as 32-bit words, so the floats go in by bit pattern.
  std::memcpy(In.data(), Lanes.data(), In.size() * 4);
  struct Expectation {
    const char *Name;
    Words Out;
  };
  // Item 0 of wide reads element 16 * 3 + 1 and gets 49. Item 0 of offset reads lane 4 of item 3's
  // vector, 52, doubled by the kernel to 104, and adds a pad element that is 0.
  const Expectation Kernels[] = {
      {"wide", {16 * 3 + 1, 16 * 2 + 1, 16 + 1, 1}},
      {"offset", {2 * (16 * 3 + 4), 2 * (16 * 2 + 4), 2 * (16 + 4), 2 * 4}},
  };
  for (uint32_t I = 0; I != P.Record.kernelCount; ++I) {
    const ComputeKernel &K = P.Record.kernels[I];
    // Records are matched by kernel name, so the test does not depend on the order in which the
    // program lists them. A name outside the table leaves E null and fails.
    const Expectation *E = nullptr;
    for (const Expectation &X : Kernels)
      if (std::strcmp(K.name, X.Name) == 0)
        E = &X;
    ASSERT_NE(E, nullptr) << K.name;
    SCOPED_TRACE(E->Name);
    // Finalises by index, because the constructor took care of kernel 0 only.
    ASSERT_EQ(OCLFinaliseKernel(&P.Record, I), 0);
    const Case C{E->Name, Source, 4, {buffer(Words(4, 0)), buffer(In)}, 0, E->Out};
    std::string Message;
    EXPECT_EQ(runGroup(K, C, Message), E->Out);
    EXPECT_EQ(Message, "");
  }
}

// Programs whose kernels each hand a local table of their own (the second
// behind another array) to one chain of out-of-line helpers, as hash
// libraries do: as an argument three calls down, or kept in a private
// context structure the helpers read it back from. Each kernel reads its
// own table.
TEST(OCLEndToEnd, KernelsOfOneProgramHandTheirTablesToHelpers) {
  // The kernel bodies are common to both programs and call RESULT, which each program defines as a
  // macro ahead of this text. Every item fills columns l and l + 4 of both rows, so the four items
  // together fill all eight columns before the barrier. In kb the pad elements are zero and add
  // nothing to the result.
  const char *Kernels =
      "kernel void ka(global uint *out) {\n"
      "  local uint ta[2][8];\n"
      "  uint l = get_local_id(0);\n"
      "  for (uint j = l; j < 8; j += 4) { ta[0][j] = j; ta[1][j] = 100 + j; }\n"
      "  barrier(CLK_LOCAL_MEM_FENCE);\n"
      "  out[l] = RESULT(ta, l);\n"
      "}\n"
      "kernel void kb(global uint *out) {\n"
      "  local uint pad[3];\n"
      "  local uint tb[2][8];\n"
      "  uint l = get_local_id(0);\n"
      "  pad[l % 3] = 0;\n"
      "  for (uint j = l; j < 8; j += 4) { tb[0][j] = 7 * j; tb[1][j] = 700 + j; }\n"
      "  barrier(CLK_LOCAL_MEM_FENCE);\n"
      "  out[l] = RESULT(tb, l + 2) + pad[l % 3];\n"
      "}\n";
  // The masks keep any row and column inside the 2 by 8 table, so the callers may pass sums that
  // run past it. The models apply the same masks.
  const std::string Leaf =
      "__attribute__((noinline)) uint leaf(local uint (*t)[8], uint r, uint c) {\n"
      "  return t[r & 1][c & 7];\n"
      "}\n";
  // Hands the table down as a plain argument: top calls mid, and mid calls leaf twice.
  const std::string Argument =
      Leaf +
      "__attribute__((noinline)) uint mid(local uint (*t)[8], uint l) {\n"
      "  return leaf(t, l, l) + leaf(t, l + 1, l + 5);\n"
      "}\n"
      "__attribute__((noinline)) uint top(local uint (*t)[8], uint l) { return 2 * mid(t, l); }\n"
      "#define RESULT(t, l) top(t, l)\n" +
      Kernels;
  // Keeps the table pointer in a private structure instead. init stores it, and update reads it
  // back to pass it to mix. The structure also holds the running values h, so data and a local
  // pointer share the same private storage.
  const std::string Context = Leaf +
                              "typedef struct { uint h[4]; local uint (*tab)[8]; } ctx_t;\n"
                              "__attribute__((noinline)) void mix(uint *h, local uint (*t)[8]) {\n"
                              "  for (int j = 0; j < 4; j++) h[j] += leaf(t, j, h[j] + j);\n"
                              "}\n"
                              "__attribute__((noinline)) void update(ctx_t *c, uint v) {\n"
                              "  c->h[v & 3] += v;\n"
                              "  mix(c->h, c->tab);\n"
                              "}\n"
                              "void init(ctx_t *c, local uint (*t)[8]) {\n"
                              "  for (int j = 0; j < 4; j++) c->h[j] = j;\n"
                              "  c->tab = t;\n"
                              "}\n"
                              "uint digest(local uint (*t)[8], uint v) {\n"
                              "  ctx_t c; init(&c, t); update(&c, v); update(&c, v + 1);\n"
                              "  return c.h[0] + 3 * c.h[1] + 5 * c.h[2] + 7 * c.h[3];\n"
                              "}\n"
                              "#define RESULT(t, l) digest(t, l)\n" +
                              Kernels;

  using Table = std::function<uint32_t(uint32_t, uint32_t)>;
  // The host's picture of ta, where row 0 holds the column and row 1 holds 100 more. TableB does
  // the same for tb. Column 5 of row 1 is 105 in one and 705 in the other, so a kernel that read
  // the other's table would give different numbers.
  const Table TableA = [](uint32_t R, uint32_t C) { return R ? 100 + C : C; };
  const Table TableB = [](uint32_t R, uint32_t C) { return R ? 700 + C : 7 * C; };
  // For kernel ka and item 0 this is 2 * (T(0, 0) + T(1, 5)) = 2 * (0 + 105) = 210.
  auto ArgumentModel = [](const Table &T, uint32_t L) {
    return 2 * (T(L & 1, L & 7) + T((L + 1) & 1, (L + 5) & 7));
  };
  auto ContextModel = [](const Table &T, uint32_t V) {
    uint32_t H[4] = {0, 1, 2, 3};
    // Two updates, as in digest, with the second working on what the first left. For TableA and V
    // = 0 the first turns {0, 1, 2, 3} into {0, 103, 6, 109}: H[1], for example, adds T(1, (1 + 1)
    // & 7) = 102.
    for (uint32_t U : {V, V + 1}) {
      H[U & 3] += U;
      for (uint32_t J = 0; J != 4; ++J)
        H[J] += T(J & 1, (H[J] + J) & 7);
    }
    // Different odd weights keep two swapped words from cancelling out in the single result.
    return H[0] + 3 * H[1] + 5 * H[2] + 7 * H[3];
  };
  struct Program {
    const char *Name;
    // A reference, so the strings Argument and Context must live as long as the table; both are
    // locals of this test.
    const std::string &Source;
    std::function<uint32_t(const Table &, uint32_t)> Model;
  };
  const Program Programs[] = {{"argument", Argument, ArgumentModel},
                              {"context", Context, ContextModel}};
  for (const Program &Prog : Programs) {
    SCOPED_TRACE(Prog.Name);
    FinalisedProgram P(Prog.Source.c_str());
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    ASSERT_EQ(P.Record.kernelCount, 2u);
    for (uint32_t I = 0; I != P.Record.kernelCount; ++I) {
      const ComputeKernel &K = P.Record.kernels[I];
      bool IsA = std::strcmp(K.name, "ka") == 0;
      // Accepts only the two known names, since the choice of model below treats whatever is not
      // ka as kb.
      ASSERT_TRUE(IsA || std::strcmp(K.name, "kb") == 0) << K.name;
      SCOPED_TRACE(K.name);
      Words Expected;
      // kb calls RESULT with l + 2 where ka passes l, and the models take the same argument.
      for (uint32_t L = 0; L != 4; ++L)
        Expected.push_back(int32_t(IsA ? Prog.Model(TableA, L) : Prog.Model(TableB, L + 2)));
      ASSERT_EQ(OCLFinaliseKernel(&P.Record, I), 0);
      const Case C{K.name, Prog.Source.c_str(), 4, {buffer(Words(4, 0))}, 0, Expected};
      std::string Message;
      EXPECT_EQ(runGroup(K, C, Message), Expected);
      EXPECT_EQ(Message, "");
    }
  }
}

// A program-scope table read at an index known only at run time: the code
// reads the constant bank through an indexed operand.
Case constantTableCase() {
  // The index is a kernel argument, so the table reads cannot be folded into constants. The four
  // results are 25, 6, 27 and 13.
  auto Index = scalar([](uint32_t Item) { return int32_t(Item); });
  return {"program_global",
          "constant int table[4] = {3, -1, 4, 10};\n"
          "kernel void k(global int *out, global const int *in, int i) {\n"
          "  out[i] = table[i] * in[i] + table[3 - i];\n"
          "}\n",
          4,
          {buffer(Words(4, 0)), buffer(Input), Index},
          0,
          {3 * 5 + 10, -1 * -2 + 4, 4 * 7 - 1, 10 * 1 + 3}};
}

TEST(OCLEndToEnd, ProgramScopeConstantTable) {
  const Case C = constantTableCase();
  FinalisedProgram P(C.Source);
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.FinaliseStatus, 0);
  // The constant data is expected in whole groups of four dwords, and this table of four ints
  // fills one.
  EXPECT_EQ(P.Record.kernels[0].constDwordCount % 4, 0u);
  std::string Message;
  EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
  EXPECT_EQ(Message, "");
}

// Helpers that reinterpret the private storage their pointer reaches. With
// OpenCL 2.0 and kept out of line, the pointer is generic and its accesses
// become accesses of whole registers of the storage; otherwise the road
// keeps the private accesses as they are. THROUGH hides from the compiler
// which space the helper's pointer reaches (the kernel's argument i is
// never negative), so the generic accesses stay generic and reach private
// memory at run time.
const char PunningHelpers[] =
    "#ifdef RUN_TIME_SPACE\n"
    "#define THROUGH(x) (i >= 0 ? (void *)(x) : (void *)out)\n"
    "#else\n"
    "#define THROUGH(x) (x)\n"
    "#endif\n"
    "INLINE int read_byte(const int *p, int k) { return ((const char *)p)[k]; }\n"
    "INLINE long read_long(const short *p, int k) {\n"
    "  return *(const long *)(p + 4 * k);\n"
    "}\n"
    "INLINE void store_short(int *p, int k, short v) {\n"
    "  ((short *)p)[k] = v;\n"
    "}\n"
    "INLINE float sum4(const char *p) {\n"
    "  float4 v = *(const float4 *)(p + 16);\n"
    "  return v.x + 10 * v.y + 100 * v.z + 1000 * v.w;\n"
    "}\n";

// Chosen so that bytes and shorts of both signs occur. In memory the second word is 0xAA998878,
// whose lowest byte is positive and whose highest is negative.
const Words PunInput = {0x11223344, -0x55667788, 0x7f00ff80, 0x01020304};

// Four cases, one per helper, with results computed here from the same bytes. The sources leave
// INLINE and the address space open, so other tests can rebuild them with different options and
// keep the expected words.
std::vector<Case> punningCases() {
  auto Index = scalar([](uint32_t Item) { return int32_t(Item); });
  // Byte K in little-endian order, sign-extended as the kernel's char is. The offsets used, 1, 4,
  // 7 and 10, give 51, 120, -86 and 0.
  auto ByteOf = [](uint32_t K) {
    return int32_t(int8_t(uint32_t(PunInput[K / 4]) >> (8 * (K % 4))));
  };
  Words Bytes, Stored, Longs, Sums;
  for (uint32_t I = 0; I != 4; ++I) {
    Bytes.push_back(ByteOf(I * 3 + 1));
    // Short 2 * i + 1 is the upper half of word i, so the lower half must survive the store. Item
    // 0 ends with 0x00643344: 0x3344 from the input and 100 above it.
    Stored.push_back(int32_t((uint32_t(PunInput[I]) & 0xffffu) | ((I + 100) << 16)));
    uint16_t S[8];
    for (uint32_t J = 0; J != 8; ++J)
      S[J] = uint16_t(PunInput[J % 4] + int32_t(J));
    uint64_t V = 0;
    // Four consecutive shorts form one long, the first of them lowest. I & 1 selects the first or
    // second group of four, matching the 4 * k in read_long.
    for (uint32_t J = 0; J != 4; ++J)
      V |= uint64_t(S[4 * (I & 1) + J]) << (16 * J);
    // The kernel shifts a signed long, but that changes only the upper 32 bits, which the
    // conversion to int drops. The unsigned shift here therefore gives the same word.
    Longs.push_back(int32_t(uint32_t(V ^ (V >> 32))));
    float F[8];
    for (uint32_t J = 0; J != 8; ++J)
      F[J] = float(I * 8 + J);
    // Byte offset 16 is float 4, so the helper reads the second half of the array. Item 0 gives 4
    // + 50 + 600 + 7000 = 7654.
    Sums.push_back(int32_t(F[4] + 10 * F[5] + 100 * F[6] + 1000 * F[7]));
  }
  // Static because the cases keep only c_str() pointers into these strings, and the cases are used
  // after this function has returned.
  static const std::string Sources[] = {
      std::string(PunningHelpers) +
          "kernel void k(global int *out, global const int *in, int i) {\n"
          "  int a[4];\n"
          "  for (int j = 0; j < 4; ++j)\n"
          "    a[j] = in[j];\n"
          "  out[i] = read_byte(THROUGH(a), i * 3 + 1);\n"
          "}\n",
      std::string(PunningHelpers) +
          "kernel void k(global int *out, global const int *in, int i) {\n"
          "  int a[4];\n"
          "  for (int j = 0; j < 4; ++j)\n"
          "    a[j] = in[j];\n"
          "  store_short(THROUGH(a), i * 2 + 1, (short)(i + 100));\n"
          "  out[i] = a[i];\n"
          "}\n",
      std::string(PunningHelpers) +
          "kernel void k(global int *out, global const int *in, int i) {\n"
          "  short s[8];\n"
          "  for (int j = 0; j < 8; ++j)\n"
          "    s[j] = (short)(in[j % 4] + j);\n"
          "  long v = read_long(THROUGH(s), i & 1);\n"
          "  out[i] = (int)(v ^ (v >> 32));\n"
          "}\n",
      std::string(PunningHelpers) + "kernel void k(global int *out, int i) {\n"
                                    "  float f[8];\n"
                                    "  for (int j = 0; j < 8; ++j)\n"
                                    "    f[j] = (float)(i * 8 + j);\n"
                                    "  out[i] = (int)sum4(THROUGH((const char *)f));\n"
                                    "}\n",
  };
  // Defines INLINE as nothing, so the helpers are ordinary functions and the compiler may inline
  // them.
  const char *Private = "-DINLINE=";
  return {
      {"byte_of_private_ints",
       Sources[0].c_str(),
       4,
       {buffer(Words(4, 0)), buffer(PunInput), Index},
       0,
       Bytes,
       Private},
      {"short_into_private_ints",
       Sources[1].c_str(),
       4,
       {buffer(Words(4, 0)), buffer(PunInput), Index},
       0,
       Stored,
       Private},
      {"long_of_private_shorts",
       Sources[2].c_str(),
       4,
       {buffer(Words(4, 0)), buffer(PunInput), Index},
       0,
       Longs,
       Private},
      {"float4_through_bytes",
       Sources[3].c_str(),
       4,
       {buffer(Words(4, 0)), Index},
       0,
       Sums,
       Private},
  };
}

TEST(OCLEndToEnd, KernelsPunningPrivateStorage) {
  for (const Case &C : punningCases()) {
    SCOPED_TRACE(C.Name);
    // The options are needed for the source to compile at all, since INLINE has no default.
    FinalisedProgram P(C.Source, C.Options);
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
    std::string Message;
    EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
    EXPECT_EQ(Message, "");
  }
}

// Out of line, the helpers' generic accesses are lowered: either on a copy
// of the helper for private pointers, or, when the space is known only at
// run time, as generic accesses into the private memory. Both compute what
// the private accesses do.
TEST(OCLEndToEnd, OutOfLinePunningHelpers) {
  // These replace the options stored in the case, so INLINE is defined once and now keeps the
  // helpers as real calls. The second set also switches THROUGH to its run-time choice, which
  // names i and out and so needs a kernel with parameters of those names.
  const char *Options[] = {
      "-cl-std=CL2.0 -DINLINE=__attribute__((noinline))",
      "-cl-std=CL2.0 -DINLINE=__attribute__((noinline)) -DRUN_TIME_SPACE",
  };
  for (const char *Option : Options)
    for (const Case &C : punningCases()) {
      // The same case runs under two option sets, so the trace has to name both.
      SCOPED_TRACE(std::string(C.Name) + " " + Option);
      FinalisedProgram P(C.Source, Option);
      ASSERT_EQ(P.BuildStatus, 0) << P.log();
      ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
      std::string Message;
      EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
      EXPECT_EQ(Message, "");
    }
}

// Helpers given a generic pointer that reaches private memory only, chosen
// at run time between two arrays: the pointer-cast lowering turns their
// accesses into whole-register ones, and the stand-in's results must equal
// the host's run of the same source as clang compiles it.
TEST(OCLEndToEnd, GenericPunningHelpersAgreeWithTheHost) {
  std::ifstream File(MIVO_PUNNED_HELPERS_SOURCE);
  std::stringstream Text;
  Text << File.rdbuf();
  const std::string Source = Text.str();
  // A file that could not be opened gives an empty string, so this also catches a wrong path.
  ASSERT_FALSE(Source.empty()) << MIVO_PUNNED_HELPERS_SOURCE;
  const Words In = PunInput;
  const uint32_t Items = 8;

  // Four words for each of the eight work-items. Both sides start from -1, so a word that the
  // kernel leaves alone still compares equal, and one that only a single side writes does not.
  Words Host(4 * Items, -1);
  {
    // The context is declared first and so destroyed last, after the module and the JIT that use
    // it. The results stay in Host, outside this block.
    llvm::LLVMContext Ctx;
    auto M = pxc::jit::loadModuleFile(Ctx, MIVO_OPENCL_FIXTURE_DIR "/punned_helpers.bc");
    ASSERT_TRUE(M);
    pxc::jit::JitModule J(*M);
    ASSERT_TRUE(J.ok());
    int32_t *OutPtr = Host.data();
    const int32_t *InPtr = In.data();
    J.runKernel("pun", pxc::jit::NDRange::linear(Items, Items), pxc::jit::RunMode::Serial, OutPtr,
                InPtr);
  }
  // If the host run had written nothing, the comparison would only show that two untouched buffers
  // are alike.
  ASSERT_NE(Host, Words(4 * Items, -1)) << "the host run wrote nothing";

  Case C{
      "punned_helpers", Source.c_str(), Items, {buffer(Words(4 * Items, -1)), buffer(In)}, 0, Host,
      "-cl-std=CL2.0"};
  FinalisedProgram P(C.Source, C.Options);
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
  std::string Message;
  EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
  EXPECT_EQ(Message, "");
}

// OpenCL 2.0 helpers taking generic pointers, called with global, private
// and local data: each call goes to a variant of its helper for the space
// it passes, and the conversions to_global, to_local and to_private answer
// by that space.
const char GenericHelpers[] =
    "__attribute__((noinline)) int sum2(const int *p) { return p[0] + p[1]; }\n"
    "__attribute__((noinline)) void bump(int *p, int v) { p[0] += v; }\n"
    "__attribute__((noinline)) int where(int *p) {\n"
    "  if (to_global(p)) return 1;\n"
    "  if (to_local(p)) return 2;\n"
    "  if (to_private(p)) return 3;\n"
    "  return 0;\n"
    "}\n"
    "kernel void k(global int *out, global int *in, global int *lout) {\n"
    "  int i = (int)get_local_id(0);\n"
    "  int priv[2] = {i, 2 * i};\n"
    "  local int loc[8];\n"
    "  loc[2 * i] = 10 * i;\n"
    "  loc[2 * i + 1] = 1;\n"
    "  bump(priv, 5);\n"
    "  bump(in + 2 * i, 7);\n"
    "  bump(loc + 2 * i, 3);\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  out[i] = sum2(in + 2 * i) + 1000 * sum2(priv) + 1000000 * (where(in) + 4 * where(priv));\n"
    "  lout[i] = sum2(loc + 2 * (3 - i)) + 1000 * where(loc);\n"
    "}\n";

TEST(OCLEndToEnd, GenericHelpersOverGlobalPrivateAndLocalData) {
  Words In = {1, 2, 3, 4, 5, 6, 7, 8}, Expected;
  for (int32_t I = 0; I != 4; ++I) {
    // priv starts as {i, 2 * i} and its first element gains 5, so the pair sums to 3 * i + 5. The
    // global pair gains 7 in the same way through the same helper.
    int32_t Global = In[2 * I] + 7 + In[2 * I + 1], Private = 3 * I + 5;
    // The last term holds both answers of where: 1 for global and 3 for private make 1 + 4 * 3 =
    // 13. Item 0 gives 10 + 5000 + 13000000 = 13005010.
    Expected.push_back(Global + 1000 * Private + 1000000 * (1 + 4 * 3));
  }
  Case C{"generic_helpers",
         GenericHelpers,
         4,
         {buffer(Words(4, 0)), buffer(In), buffer(Words(4, 0))},
         0,
         Expected,
         "-cl-std=CL2.0"};
  FinalisedProgram P(C.Source, C.Options);
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
  std::string Message;
  EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
  EXPECT_EQ(Message, "");
  // Local data: each item's pair, bumped through the helper, read by the
  // mirrored item.
  C.ResultArg = 2;
  // The same finalised kernel is run a second time, now looking at lout. runGroup starts from
  // fresh copies of the buffers, so the first run's changes to in do not add up.
  C.Expected = {};
  for (int32_t I = 0; I != 4; ++I)
    C.Expected.push_back(10 * (3 - I) + 3 + 1 + 1000 * 2);
  EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
  EXPECT_EQ(Message, "");
}

// Three kernels of the vector_math benchmark (tests/bench/ocl_kernels),
// which need select, shuffle, isnan, any and all, run against the same
// arithmetic done here; convert_and_pack is run twice, once per buffer it
// writes.
const char IntOpsKernel[] =
    "kernel void int_ops(global const int8 *a, global const int8 *b, global int8 *out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int8 x = a[i], y = b[i];\n"
    "  int8 m = max(x, y) - min(x, y);\n"
    "  int8 sel = select(x, y, x < y);\n"
    "  out[i] = (m ^ sel) + rotate(x, (int8)(3)) + (clz(y) << 1) + convert_int8(abs_diff(x, "
    "y));\n"
    "}\n";
const char ByteShuffleKernel[] =
    "kernel void byte_shuffle(global const uchar16 *in, global uchar16 *out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  uchar16 mask = (uchar16)(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);\n"
    "  out[i] = shuffle(in[i], mask) + add_sat(in[i], (uchar16)(200));\n"
    "}\n";
const char ConvertAndPackKernel[] =
    "kernel void convert_and_pack(global const float4 *in, global ushort4 *out, global int "
    "*flags) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 v = clamp(in[i], 0.0f, 1.0f);\n"
    "  out[i] = convert_ushort4_sat(v * 65535.0f);\n"
    "  flags[i] = any(isnan(in[i])) ? 1 : all(in[i] > 0.0f) ? 2 : 0;\n"
    "}\n";

// Includes both ends of the int range, equal values and mixed signs; IntOpsB also holds zeros, for
// which clz has a result of its own.
const Words IntOpsA = {5,  -2, INT32_MIN, INT32_MAX, 0, -1, 123456, -98765,
                       17, 3,  -40,       1 << 30,   7, 0,  -7,     100};
const Words IntOpsB = {9,  -2, INT32_MAX, INT32_MIN, -1, 0, 0x00ff00ff, 4,
                       16, 0,  -41,       1,         7,  8, 12,         -100};

Words intOpsResults() {
  Words Out;
  for (size_t K = 0; K != IntOpsA.size(); ++K) {
    const int32_t X = IntOpsA[K], Y = IntOpsB[K];
    // The sums and differences wrap for the extreme values, so the model works on unsigned words,
    // where wrapping is defined. Lane 0, with 5 and 9, gives (4 ^ 9) + 40 + (28 << 1) + 4 = 113.
    const uint32_t UX = uint32_t(X), UY = uint32_t(Y);
    const uint32_t Max = uint32_t(std::max(X, Y)), Min = uint32_t(std::min(X, Y));
    const uint32_t Selected = X < Y ? UY : UX;
    const uint32_t Rotated = (UX << 3) | (UX >> 29);
    // OpenCL defines clz(0) as 32, while __builtin_clz has no defined result for 0, so zero is
    // handled apart.
    const uint32_t LeadingZeros = UY ? uint32_t(__builtin_clz(UY)) : 32u;
    // Subtracting the smaller from the larger as unsigned words gives the full distance, even
    // between the two ends of the int range, where a signed difference would overflow.
    const uint32_t Difference = X > Y ? UX - UY : UY - UX;
    Out.push_back(int32_t(((Max - Min) ^ Selected) + Rotated + (LeadingZeros << 1) + Difference));
  }
  return Out;
}

// The first sixteen bytes equal their own positions, which makes the reversal easy to follow. The
// second sixteen include values above 55, which saturate when 200 is added.
const Words ShuffleBytes = {0x03020100,          0x07060504, 0x0b0a0908, 0x0f0e0d0c,
                            int32_t(0xfffe8037), 0x12345678, 0x00c801ff, int32_t(0x9abcdef0)};

Words byteShuffleResults() {
  Words Out(ShuffleBytes.size(), 0);
  auto ByteAt = [](size_t Group, unsigned K) {
    return (uint32_t(ShuffleBytes[4 * Group + K / 4]) >> (8 * (K % 4))) & 0xffu;
  };
  for (size_t G = 0; G != ShuffleBytes.size() / 4; ++G)
    for (unsigned K = 0; K != 16; ++K) {
      // add_sat stops at 255, but the plain addition to the shuffled byte wraps at 256. In the
      // second group, byte 0 is 0x37: 55 + 200 = 255, plus the mirrored byte 154 makes 409, which
      // wraps to 153.
      const uint32_t Byte = (ByteAt(G, 15 - K) + std::min(ByteAt(G, K) + 200u, 255u)) & 0xffu;
      Out[4 * G + K / 4] = int32_t(uint32_t(Out[4 * G + K / 4]) | (Byte << (8 * (K % 4))));
    }
  return Out;
}

// Values below, inside and above 0..1, with both infinities but no NaN, since converting a NaN to
// an integer would be undefined in the host model.
const Words PackInput = {bitsOf(0.5f),     bitsOf(1.5f),      bitsOf(-2.0f),  bitsOf(0.25f),
                         bitsOf(1e-5f),    bitsOf(0.999f),    bitsOf(1.0f),   bitsOf(0.0f),
                         bitsOf(0.75f),    bitsOf(-0.0f),     bitsOf(1e-40f), bitsOf(0.333f),
                         bitsOf(INFINITY), bitsOf(-INFINITY), bitsOf(0.6f),   bitsOf(0.1f)};

Words packResults() {
  Words Out;
  for (size_t I = 0; I != PackInput.size(); I += 2) {
    uint32_t Word = 0;
    for (unsigned K = 0; K != 2; ++K) {
      float F;
      std::memcpy(&F, &PackInput[I + K], 4);
      const float Scaled = std::min(std::max(F, 0.0f), 1.0f) * 65535.0f;
      // Two 16-bit results share a word, the first in the low half. The conversion cuts the
      // fraction: 0.5 scales to 32767.5 and gives 0x7FFF, and 1.5 is clamped to 1 and gives
      // 0xFFFF, so the first word is 0xFFFF7FFF.
      Word |= uint32_t(uint16_t(Scaled)) << (16 * K);
    }
    Out.push_back(int32_t(Word));
  }
  return Out;
}

// One row per outcome and edge: a NaN gives 1, positive values up to infinity give 2, and -0 is
// not above zero and gives 0. The last row has a NaN with its sign bit set.
const Words FlagInput = {bitsOf(1.0f),   bitsOf(2.0f),  bitsOf(NAN),   bitsOf(4.0f),
                         bitsOf(1.0f),   bitsOf(2.0f),  bitsOf(3.0f),  bitsOf(INFINITY),
                         bitsOf(1.0f),   bitsOf(-0.0f), bitsOf(3.0f),  bitsOf(4.0f),
                         bitsOf(1e-40f), bitsOf(-NAN),  bitsOf(-1.0f), bitsOf(0.0f)};

Words flagResults() {
  Words Out;
  for (size_t I = 0; I != FlagInput.size(); I += 4) {
    bool AnyNan = false, AllPositive = true;
    for (unsigned K = 0; K != 4; ++K) {
      float F;
      std::memcpy(&F, &FlagInput[I + K], 4);
      AnyNan |= std::isnan(F);
      AllPositive &= F > 0.0f;
    }
    // The NaN test comes first, as in the kernel. A row with a NaN also fails the all-positive
    // test, so the order decides between 1 and 0 there.
    Out.push_back(AnyNan ? 1 : AllPositive ? 2 : 0);
  }
  return Out;
}

// Shuffles whose masks are only known at run time (high bits set in some
// lanes), and select on a condition read from memory.
const char RunTimeMaskKernel[] =
    "kernel void k(global uint4 *out, global const uint4 *in, global const uint4 *masks) {\n"
    "  size_t g = get_global_id(0);\n"
    "  uint4 x = in[g], m = masks[g];\n"
    "  uint4 two = shuffle2(x, x + 100, m);\n"
    "  out[g] = shuffle(x, m) + two * 1000 + select((uint4)(7), x, as_int4(m));\n"
    "}\n";
// Lanes with bits above the index check that these are ignored by the shuffles. The two with the
// top bit set also drive select.
const Words RunTimeMasks = {7, int32_t(0xfffffff4u), 9, 1, int32_t(0x80000002u), 3, 6, 0};

Words runTimeMaskResults() {
  Words Out;
  for (size_t G = 0; G != 2; ++G) {
    const int32_t *X = &Lanes[4 * G];
    for (size_t K = 0; K != 4; ++K) {
      const uint32_t M = uint32_t(RunTimeMasks[4 * G + K]);
      const uint32_t One = M & 3, Two = M & 7;
      const uint32_t Pick2 = Two < 4 ? uint32_t(X[Two]) : uint32_t(X[Two - 4]) + 100;
      // For vectors, select tests the top bit of each condition lane, not whether the lane is
      // nonzero. A mask of 7 therefore picks the first operand, 7, and 0x80000002 picks x.
      const uint32_t Selected = (M & 0x80000000u) ? uint32_t(X[K]) : 7u;
      // Lane 0 of the second value has mask 0x80000002, so both shuffles pick 22 and select picks
      // 20: 22 + 22000 + 20 = 22042.
      Out.push_back(int32_t(uint32_t(X[One]) + Pick2 * 1000 + Selected));
    }
  }
  return Out;
}

// With finite math promised, the classifications answer without looking:
// isnan and isinf are false, isfinite true, whatever the data holds.
const char ClassifyKernel[] =
    "kernel void k(global int *out, global const float4 *in) {\n"
    "  size_t g = get_global_id(0);\n"
    "  float4 v = in[g];\n"
    "  out[g] = isnan(v.x) + 2 * isinf(v.y) + 4 * isfinite(v.z) + 8 * any(isnan(v)) +\n"
    "           16 * isnormal(v.w);\n"
    "}\n";
// Puts a NaN or an infinity into lanes where it changes an answer, so the two math modes give
// different results for the same data.
const Words ClassifyInput = {bitsOf(NAN),  bitsOf(INFINITY),  bitsOf(-INFINITY), bitsOf(1.0f),
                             bitsOf(1.0f), bitsOf(-INFINITY), bitsOf(NAN),       bitsOf(1e-40f)};

Words classifyResults(bool Finite) {
  Words Out;
  for (size_t I = 0; I != ClassifyInput.size(); I += 4) {
    float V[4];
    std::memcpy(V, &ClassifyInput[I], sizeof V);
    const bool AnyNan =
        std::isnan(V[0]) || std::isnan(V[1]) || std::isnan(V[2]) || std::isnan(V[3]);
    // Without the option the two items give 1 + 2 + 8 + 16 = 27 and 2 + 8 = 10. With it only the
    // isfinite term, 4, is certain, and isnormal still depends on the data, so the results are 20
    // and 4. The subnormal 1e-40 is finite but not normal.
    Out.push_back(Finite ? 4 + 16 * std::isnormal(V[3])
                         : std::isnan(V[0]) + 2 * std::isinf(V[1]) + 4 * std::isfinite(V[2]) +
                               8 * AnyNan + 16 * std::isnormal(V[3]));
  }
  return Out;
}

TEST(OCLEndToEnd, SelectShuffleAndClassificationKernels) {
  // The result buffer is not the first argument in several of these kernels, so ResultArg varies.
  // The two convert_and_pack rows also use different inputs, each chosen for the buffer it checks.
  const Case Cases[] = {
      {"int_ops",
       IntOpsKernel,
       2,
       {buffer(IntOpsA), buffer(IntOpsB), buffer(Words(16, 0))},
       2,
       intOpsResults()},
      {"byte_shuffle",
       ByteShuffleKernel,
       2,
       {buffer(ShuffleBytes), buffer(Words(8, 0))},
       1,
       byteShuffleResults()},
      {"run_time_masks",
       RunTimeMaskKernel,
       2,
       {buffer(Words(8, 0)), buffer(Lanes), buffer(RunTimeMasks)},
       0,
       runTimeMaskResults()},
      {"classify",
       ClassifyKernel,
       2,
       {buffer(Words(2, 0)), buffer(ClassifyInput)},
       0,
       classifyResults(false)},
      {"classify_finite_math",
       ClassifyKernel,
       2,
       {buffer(Words(2, 0)), buffer(ClassifyInput)},
       0,
       classifyResults(true),
       "-cl-finite-math-only"},
      {"convert_and_pack_out",
       ConvertAndPackKernel,
       4,
       {buffer(PackInput), buffer(Words(8, 0)), buffer(Words(4, 0))},
       1,
       packResults()},
      {"convert_and_pack_flags",
       ConvertAndPackKernel,
       4,
       {buffer(FlagInput), buffer(Words(8, 0)), buffer(Words(4, 0))},
       2,
       flagResults()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    FinalisedProgram P(C.Source, C.Options);
    ASSERT_EQ(P.BuildStatus, 0) << P.log();
    ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
    std::string Message;
    EXPECT_EQ(runGroup(P.Record.kernels[0], C, Message), C.Expected);
    EXPECT_EQ(Message, "");
  }
}

TEST(OCLEndToEnd, ListingsOfTwoBuildsAreIdentical) {
  std::vector<Case> All = cases();
  // Adds the constant table and the punning kernels, so that constant data and private storage
  // take part in the comparison too.
  All.push_back(constantTableCase());
  for (Case &C : punningCases())
    All.push_back(C);
  for (const Case &C : All) {
    SCOPED_TRACE(C.Name);
    std::string Listings[2];
    // Each round builds from scratch and releases the program before the next one starts, so only
    // the text remains. A difference would mean that the output depends on something besides
    // source and options, such as the order of entries in a container keyed by address.
    for (std::string &L : Listings) {
      FinalisedProgram P(C.Source, C.Options);
      // This covers the build as well, because FinaliseStatus stays at -1 if the build failed.
      ASSERT_EQ(P.FinaliseStatus, 0) << P.log();
      L = pxc::listing::listKernel(P.Record.kernels[0], pxc::listing::RecordFlavour::OpenCL);
    }
    // Two empty listings would be equal as well, so emptiness is ruled out first.
    EXPECT_FALSE(Listings[0].empty());
    EXPECT_EQ(Listings[0], Listings[1]);
  }
}

} // namespace

// OpenCL 2.0 pipes: packets through private and generic pointers, a
// reservation and a work-group reservation. Every kernel builds and
// finalises, and each records the work-item ids it reaches.
const char PipeKernels[] = R"(
typedef struct { int key; float value; } Record;
void put(write_only pipe Record out, const Record *r) { write_pipe(out, r); }
kernel void producer(global const Record *in, write_only pipe Record out) {
  Record r = in[get_global_id(0)];
  put(out, &r);
}
kernel void reserved(global const int *in, write_only pipe int out) {
  reserve_id_t id = reserve_write_pipe(out, 2);
  if (is_valid_reserve_id(id)) {
    int v = in[0];
    write_pipe(out, id, 0, &v);
    commit_write_pipe(out, id);
  }
}
kernel void group(read_only pipe int in, global int *out) {
  reserve_id_t id = work_group_reserve_read_pipe(in, get_local_size(0));
  if (is_valid_reserve_id(id)) {
    int v;
    read_pipe(in, id, get_local_id(0), &v);
    out[get_group_id(0)] = v;
    work_group_commit_read_pipe(in, id);
  }
}
)";

TEST(OCLEndToEnd, PipeKernelsBuildWithTheirIds) {
  FinalisedProgram P(PipeKernels, "-cl-std=CL2.0");
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  // Must be an ASSERT, as the loop below indexes three records.
  ASSERT_EQ(P.Record.kernelCount, 3u);
  struct Expected {
    const char *Name;
    uint32_t UsedIds;
  };
  // local id 0x1, global id 0x2, group id 0x4, local size 0x8.
  const Expected Kernels[] = {{"group", 0xd}, {"producer", 0x2}, {"reserved", 0x0}};
  for (uint32_t I = 0; I != 3; ++I) {
    SCOPED_TRACE(Kernels[I].Name);
    const ComputeKernel &K = P.Record.kernels[I];
    EXPECT_STREQ(K.name, Kernels[I].Name);
    EXPECT_EQ(K.usedIds, Kernels[I].UsedIds);
    // The kernels are finalised but not run here, so the test covers building and the recorded
    // ids, not the movement of packets.
    EXPECT_EQ(OCLFinaliseKernel(&P.Record, I), 0) << P.log();
  }
}

// Double division on a device with double precision, emulated as the
// graphics road emulates it: each work-item divides its own pair, the
// quotient the correctly rounded one, x / 0 an infinity, 0 / 0 a NaN.
TEST(OCLEndToEnd, EmulatedDoubleDivision) {
  // Besides exact and rounded quotients and the divisions by zero, the last row reaches the ends
  // of the range: 1e-300 / 1e10 is a subnormal double, and 1e300 / 1e-5 is large but still finite.
  const double Pairs[][2] = {{7.5, 2.5},     {1.0, 3.0},    {-7.0, 2.0},      {2.0, -8.0},
                             {1.0, 0.0},     {-1.0, 0.0},   {0.0, 0.0},       {0.0, 5.0},
                             {1e-300, 1e10}, {1e300, 1e-5}, {123456.789, 0.1}};
  const uint32_t N = sizeof Pairs / sizeof Pairs[0];
  // Splits a double into two words, the low one first, as it lies in a little-endian buffer: 2.5
  // becomes 0 and 0x40040000.
  auto Append = [](Words &To, double D) {
    uint64_t U;
    std::memcpy(&U, &D, sizeof U);
    To.push_back(int32_t(uint32_t(U)));
    To.push_back(int32_t(uint32_t(U >> 32)));
  };
  Words A, C;
  for (const auto &P : Pairs) {
    Append(A, P[0]);
    Append(C, P[1]);
  }
  // Expected stays empty, because the quotients are compared below by a rule of their own that
  // allows any NaN payload.
  Case K{"ddiv",
         "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n"
         "kernel void k(global double *q, global const double *a, global const double *c,\n"
         "              int i) {\n"
         "  q[i] = a[i] / c[i];\n"
         "}\n",
         N,
         {buffer(Words(2 * N, 0)), buffer(A), buffer(C),
          scalar([](uint32_t Item) { return int32_t(Item); })},
         0,
         {}};
  // The device flag makes double precision available to the build.
  FinalisedProgram P(K.Source, "", OCL_FLAGS2_FP64);
  ASSERT_EQ(P.BuildStatus, 0) << P.log();
  ASSERT_EQ(P.FinaliseStatus, 0);
  std::string Message;
  Words Out = runGroup(P.Record.kernels[0], K, Message);
  EXPECT_EQ(Message, "");
  ASSERT_EQ(Out.size(), 2 * N);
  for (uint32_t I = 0; I < N; ++I) {
    // The host's IEEE division rounds correctly and gives infinities and NaN for zero divisors, so
    // it serves as the reference.
    const double Quotient = Pairs[I][0] / Pairs[I][1];
    SCOPED_TRACE(std::to_string(Pairs[I][0]) + " / " + std::to_string(Pairs[I][1]));
    // Each word goes through uint32_t first. Widening a negative int32_t directly would fill the
    // upper half with ones and spoil the value.
    const uint64_t Got = uint32_t(Out[2 * I]) | uint64_t(uint32_t(Out[2 * I + 1])) << 32;
    uint64_t Want;
    std::memcpy(&Want, &Quotient, sizeof Want);
    // NaNs may differ in sign and payload, so only the exponent bits and the top fraction bit,
    // which marks a quiet NaN, have to be set. Other results are compared bit by bit, which also
    // tells the two infinities apart.
    if (std::isnan(Quotient))
      EXPECT_EQ(Got & 0x7FF8000000000000ull, 0x7FF8000000000000ull) << std::hex << Got;
    else
      EXPECT_EQ(Got, Want) << std::hex << Got << " for " << Want;
  }
}
