// Compute shaders with uniform, storage and push-constant blocks compiled
// whole: the program record's banks and ranges for the buffer shaders of
// the lit tests (split uniform block arrays, spilled and gapped blocks),
// and programs run as one work-group in the stand-in's evaluator with
// their buffers placed where the record and the layout say, against
// values computed here.
#include "SpvGlslComputeCompile.h"

#include "bil_compiler.h"
#include "kld_polyvex.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace pxc::test;

namespace {

std::string litShader(const char *Name) { return std::string(SPV_BUFFER_SHADER_DIR) + "/" + Name; }

// The banks that hold a range, with it: bank -> {first, end}.
std::map<uint32_t, std::pair<uint32_t, uint32_t>> usedBanks(const BilProgram &P) {
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> Banks;
  for (uint32_t B = 0; B < BIL_REGISTER_BANKS; ++B)
    if (B != 18 && P.banks[B].rangeCount)
      Banks[B] = {P.bankRanges[B].first, P.bankRanges[B].end};
  return Banks;
}

using Banks = std::map<uint32_t, std::pair<uint32_t, uint32_t>>;

TEST(SpvBufferPrograms, BanksAndRangesOfBufferBlocks) {
  const struct {
    const char *Name;
    std::function<std::unique_ptr<GlslComputeCompile>()> Compile;
    Banks Expected;
    std::vector<BilRegisterRange> BufferRanges;
  } Cases[] = {
      // Params (five words) in bank 0; the push constants' word in bank 27;
      // set 0's bank up to the block's descriptor (slot 0) + 2. The storage
      // block is reached through its address and has no bank.
      {"std140, std430 and push constants",
       [] { return GlslComputeCompile::fromFile(litShader("std140-std430-push-constants.comp")); },
       {{0, {0, 5}}, {27, {0, 1}}, {31, {0, 2}}},
       {}},
      // The array of three blocks split into banks 1-3, one range of the
      // program's buffer ranges; set 0's bank up to the highest element
      // used (1) + 2.
      {"split uniform block array",
       [] { return GlslComputeCompile::fromFile(litShader("uniform-block-array.comp")); },
       {{1, {0, 4}}, {2, {0, 4}}, {3, {0, 4}}, {27, {0, 1}}, {31, {0, 3}}},
       {{1, 4}}},
      // The layout spills Params to memory: it becomes a storage block and
      // takes no bank.
      {"spilled uniform block",
       [] {
         return GlslComputeCompile::fromFile(
             litShader("std140-std430-push-constants.comp"),
             [](FakeDriver &Driver) { GlslComputeCompile::spill(Driver, 0, 0); });
       },
       {{27, {0, 1}}},
       {}},
      // Storage blocks: the array of four widens set 0's bank over its
      // descriptors (four slots each); the single block of set 1 does not.
      {"storage block arrays and lengths",
       [] { return GlslComputeCompile::fromFile(litShader("block-arrays-and-length.comp")); },
       {{27, {0, 1}}, {31, {0, 16}}},
       {}},
      // Binding 1 of set 0 starts at slot 256 (binding 0's 64 descriptors
      // before it); a runtime array takes its binding's 64 descriptors.
      {"storage block arrays after another binding and runtime-sized",
       [] {
         return GlslComputeCompile::fromSource(
             "#version 450\n#extension GL_EXT_nonuniform_qualifier : require\n"
             "layout(local_size_x = 1) in;\n"
             "layout(std430, set = 0, binding = 0) buffer First { uint f; } first;\n"
             "layout(std430, set = 0, binding = 1) buffer Pair { uint v; } pairs[2];\n"
             "layout(std430, set = 2, binding = 0) buffer Many { uint v; } many[];\n"
             "void main() {\n"
             "  uint i = first.f;\n"
             "  first.f = pairs[i].v + many[nonuniformEXT(i)].v;\n"
             "}\n");
       },
       {{31, {0, 264}}, {33, {0, 256}}},
       {}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::unique_ptr<GlslComputeCompile> Compile = Case.Compile();
    const BilProgram *P = Compile->Program;
    ASSERT_NE(P, nullptr) << Compile->Errors.text();
    EXPECT_EQ(usedBanks(*P), Case.Expected);
    ASSERT_EQ(P->bufferRanges.count, Case.BufferRanges.size());
    for (uint32_t I = 0; I < P->bufferRanges.count; ++I) {
      EXPECT_EQ(P->bufferRanges.ranges[I].first, Case.BufferRanges[I].first);
      EXPECT_EQ(P->bufferRanges.ranges[I].end, Case.BufferRanges[I].end);
    }
    // Bank 27's size is its range's end; the block banks keep their base.
    EXPECT_EQ(P->banks[27].size, int32_t(P->bankRanges[27].end));
    for (uint32_t B = 0; B < 16; ++B)
      EXPECT_EQ(P->banks[B].base, 0u) << "bank " << B;
  }
}

// A block whose members leave more than 16 bytes of gaps against their
// packed layout (a vector aligned as its component) gets base 1 on its
// bank: b at 32 leaves 28 bytes after a; at 16 it leaves 12.
TEST(SpvBufferPrograms, WideAlignmentGapsMarkTheBank) {
  for (unsigned Offset : {16u, 32u}) {
    SCOPED_TRACE(Offset);
    std::unique_ptr<GlslComputeCompile> Compile = GlslComputeCompile::fromSource(
        "#version 450\nlayout(local_size_x = 1) in;\n"
        "layout(std140, set = 0, binding = 0) uniform G { float a; layout(offset = " +
        std::to_string(Offset) +
        ") vec4 b; } g;\n"
        "layout(std430, set = 1, binding = 0) buffer Out { vec4 r; } o;\n"
        "void main() { o.r = g.b + g.a; }\n");
    const BilProgram *P = Compile->Program;
    ASSERT_NE(P, nullptr) << Compile->Errors.text();
    // The block's bank is the one of banks 0-15 in use.
    Banks Used = usedBanks(*P);
    ASSERT_FALSE(Used.empty());
    uint32_t Bank = Used.begin()->first;
    ASSERT_LT(Bank, 16u);
    EXPECT_EQ(P->banks[Bank].base, Offset - 4 > 16 ? 1u : 0u);
    EXPECT_EQ(P->bankRanges[Bank].end, Offset / 4 + 4);
  }
}

// A compiled program run as one work-group of Items work-items in the
// stand-in's evaluator, its blocks placed in registers by the program's
// banks and its storage buffers' addresses in their descriptors.
class ProgramRun {
public:
  ProgramRun(GlslComputeCompile &Compile, uint32_t Items)
      : Compile(Compile),
        Group(KLDStandInCreateGroup(static_cast<const PolyvexInst *>(Compile.Program->instructions),
                                    Items)),
        Items(Items) {
    for (uint32_t I = 0; I != Items; ++I)
      KLDStandInSetRegister(item(I), 11, 0, 0, 0, I); // the local id
  }
  ~ProgramRun() { KLDStandInDestroyGroup(Group); }
  ProgramRun(const ProgramRun &) = delete;
  ProgramRun &operator=(const ProgramRun &) = delete;

  // Words of a block into Bank, four to a register, within the range the
  // program record gives the bank.
  void placeBlock(uint32_t Bank, const std::vector<uint32_t> &Words) {
    const BilProgram &P = *Compile.Program;
    ASSERT_EQ(P.banks[Bank].rangeCount, 1u) << "bank " << Bank << " is unused";
    ASSERT_LE(P.bankRanges[Bank].end, Words.size()) << "bank " << Bank;
    for (uint32_t I = 0; I != Items; ++I)
      for (uint32_t W = P.bankRanges[Bank].first; W != P.bankRanges[Bank].end; ++W)
        KLDStandInSetRegister(item(I), 2, Bank, W / 4, W % 4, Words[W]);
  }

  // Memory at Address as element Element of the storage buffer array of
  // (Set, Binding), a lone buffer being element 0: its address (x low, y
  // high) and byte range (z) in the element's descriptor, four slots from
  // the binding's, in the set's bank.
  void placeBuffer(uint32_t Set, uint32_t Binding, uint64_t Address, std::vector<uint32_t> &Data,
                   uint32_t Element = 0) {
    ASSERT_EQ(KLDStandInMapGlobal(item(0), Address, Data.data(), Data.size() * 4), 0);
    uint32_t Register = Compile.slotOf(Set, Binding) / 4 + Element;
    for (uint32_t I = 0; I != Items; ++I) {
      KLDStandInSetRegister(item(I), 2, 31 + Set, Register, 0, uint32_t(Address));
      KLDStandInSetRegister(item(I), 2, 31 + Set, Register, 1, uint32_t(Address >> 32));
      KLDStandInSetRegister(item(I), 2, 31 + Set, Register, 2, uint32_t(Data.size() * 4));
    }
  }

  void run() {
    EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
        << KLDStandInGroupRunMessage(Group);
  }

private:
  KLDStandInWorkItem *item(uint32_t I) { return KLDStandInGroupWorkItem(Group, I); }

  GlslComputeCompile &Compile;
  KLDStandInGroup *Group;
  uint32_t Items;
};

uint32_t bitsOf(float F) {
  uint32_t Bits;
  std::memcpy(&Bits, &F, 4);
  return Bits;
}

// A std430 storage buffer read, scaled by push constants and written back.
TEST(SpvBufferPrograms, StorageBufferReadModifyWriteWithPushConstants) {
  std::unique_ptr<GlslComputeCompile> Compile = GlslComputeCompile::fromSource(
      "#version 450\nlayout(local_size_x = 8) in;\n"
      "layout(std430, set = 0, binding = 0) buffer Data { uint values[]; } data;\n"
      "layout(push_constant) uniform Push { uint scale; uint bias; } pc;\n"
      "void main() {\n"
      "  uint i = gl_GlobalInvocationID.x;\n"
      "  data.values[i] = data.values[i] * pc.scale + pc.bias;\n"
      "}\n");
  ASSERT_NE(Compile->Program, nullptr) << Compile->Errors.text();
  std::vector<uint32_t> Data(12);
  for (uint32_t I = 0; I != Data.size(); ++I)
    Data[I] = 100 + I;
  ProgramRun Run(*Compile, 8);
  Run.placeBlock(27, {3, 7});
  Run.placeBuffer(0, 0, 0x100000000ull, Data);
  Run.run();
  for (uint32_t I = 0; I != Data.size(); ++I)
    EXPECT_EQ(Data[I], I < 8 ? (100 + I) * 3 + 7 : 100 + I) << "word " << I;
}

// The lit test's uniform block, storage block and push constants: the
// invocations whose index (plus the push constants' offset) is below the
// block's count scale their word by its scale.x.
TEST(SpvBufferPrograms, UniformBlockReadBesidePushConstants) {
  std::unique_ptr<GlslComputeCompile> Compile =
      GlslComputeCompile::fromFile(litShader("std140-std430-push-constants.comp"));
  ASSERT_NE(Compile->Program, nullptr) << Compile->Errors.text();
  std::vector<uint32_t> Data(80);
  for (uint32_t I = 0; I != Data.size(); ++I)
    Data[I] = bitsOf(float(I));
  ProgramRun Run(*Compile, 64);
  // Params: scale (2.5, 9, 9, 9), count 40; Push: offset 3.
  Run.placeBlock(0, {bitsOf(2.5f), bitsOf(9.0f), bitsOf(9.0f), bitsOf(9.0f), 40});
  Run.placeBlock(27, {3});
  Run.placeBuffer(0, 1, 0x200000000ull, Data);
  Run.run();
  for (uint32_t I = 0; I != Data.size(); ++I)
    EXPECT_EQ(Data[I], bitsOf(I >= 3 && I < 40 ? float(I) * 2.5f : float(I))) << "word " << I;
}

// An array of three uniform blocks split into one bank per element, read
// at constant indices. (An index chosen at run time reads through the
// constant-buffer index instruction, which the evaluator does not run.)
TEST(SpvBufferPrograms, SplitUniformBlockArrayElementsFromTheirBanks) {
  std::unique_ptr<GlslComputeCompile> Compile = GlslComputeCompile::fromSource(
      "#version 450\nlayout(local_size_x = 1) in;\n"
      "layout(std140, set = 0, binding = 0) uniform Table { uvec4 entry; } tables[3];\n"
      "layout(std430, set = 0, binding = 1) buffer Out { uvec4 result[3]; } o;\n"
      "void main() {\n"
      "  uvec4 first = tables[2].entry, second = tables[0].entry, third = tables[1].entry;\n"
      "  o.result[0] = first;\n"
      "  o.result[1] = second;\n"
      "  o.result[2] = third;\n"
      "}\n");
  const BilProgram *P = Compile->Program;
  ASSERT_NE(P, nullptr) << Compile->Errors.text();
  ASSERT_EQ(P->bufferRanges.count, 1u);
  uint32_t First = P->bufferRanges.ranges[0].first;
  ASSERT_EQ(P->bufferRanges.ranges[0].end, First + 3);
  std::vector<uint32_t> Out(12, 0);
  ProgramRun Run(*Compile, 1);
  for (uint32_t Element = 0; Element != 3; ++Element)
    Run.placeBlock(First + Element,
                   {10 * Element + 1, 10 * Element + 2, 10 * Element + 3, 10 * Element + 4});
  Run.placeBuffer(0, 1, 0x100000000ull, Out);
  Run.run();
  EXPECT_EQ(Out, (std::vector<uint32_t>{21, 22, 23, 24, 1, 2, 3, 4, 11, 12, 13, 14}));
}

// The lit test's array of storage blocks read at a constant index and at
// the index the push constants give, and the lengths of runtime arrays
// from the descriptors' byte ranges.
TEST(SpvBufferPrograms, StorageBlockArraysAndLengths) {
  std::unique_ptr<GlslComputeCompile> Compile =
      GlslComputeCompile::fromFile(litShader("block-arrays-and-length.comp"));
  ASSERT_NE(Compile->Program, nullptr) << Compile->Errors.text();
  for (uint32_t Which = 0; Which != 4; ++Which) {
    SCOPED_TRACE(Which);
    // Block b: value 100 + b, then a tail of 2 + b floats.
    std::vector<uint32_t> Blocks[4];
    std::vector<uint32_t> Out(6, 0xDEAD);
    ProgramRun Run(*Compile, 1);
    for (uint32_t B = 0; B != 4; ++B) {
      Blocks[B].assign(3 + B, 0);
      Blocks[B][0] = 100 + B;
      Run.placeBuffer(0, 0, 0x100000000ull * (B + 1), Blocks[B], B);
    }
    Run.placeBuffer(1, 0, 0x900000000ull, Out);
    Run.placeBlock(27, {Which});
    Run.run();
    EXPECT_EQ(Out, (std::vector<uint32_t>{102, 100 + Which, 3, 6, 0xDEAD, 0xDEAD}));
  }
}

// The lit test's row-major matrices and bools: std140 rows of the uniform
// block read as columns, a row-major column read element by element, the
// whole matrix stored row by row into the std430 block, and bools as 32-bit
// words on both sides.
TEST(SpvBufferPrograms, RowMajorMatricesAndBoolsInMemory) {
  std::unique_ptr<GlslComputeCompile> Compile =
      GlslComputeCompile::fromFile(litShader("row-major-and-bools.comp"));
  const BilProgram *P = Compile->Program;
  ASSERT_NE(P, nullptr) << Compile->Errors.text();
  Banks Used = usedBanks(*P);
  ASSERT_FALSE(Used.empty());
  uint32_t Bank = Used.begin()->first;
  ASSERT_LT(Bank, 16u);
  for (bool Flag : {false, true}) {
    SCOPED_TRACE(Flag);
    // rot: row r at words 4r..4r+2; m: row r at 12 + 4r; flag at 28; pair
    // at 30 and 31. Element (r, c) of rot is 10r + c, of m 4r + c + 1.
    std::vector<uint32_t> Block(32, 0);
    for (uint32_t R = 0; R != 3; ++R)
      for (uint32_t C = 0; C != 3; ++C)
        Block[4 * R + C] = bitsOf(float(10 * R + C));
    for (uint32_t R = 0; R != 4; ++R)
      for (uint32_t C = 0; C != 4; ++C)
        Block[12 + 4 * R + C] = bitsOf(float(4 * R + C + 1));
    Block[28] = Flag;
    Block[30] = 0;
    Block[31] = 7; // any non-zero word is true
    std::vector<uint32_t> Out(28, 0xDEAD);
    ProgramRun Run(*Compile, 1);
    Run.placeBlock(Bank, Block);
    Run.placeBuffer(0, 1, 0x100000000ull, Out);
    Run.run();
    // outm row by row, as m.
    for (uint32_t W = 0; W != 16; ++W)
      EXPECT_EQ(Out[W], bitsOf(float(W + 1))) << "outm word " << W;
    EXPECT_EQ(Out[16], uint32_t(Flag)) << "outflag";
    EXPECT_EQ(Out[20], 0u) << "outvec.x";
    EXPECT_EQ(Out[21], 1u) << "outvec.y";
    EXPECT_EQ(Out[22], uint32_t(Flag)) << "outvec.z";
    // v = m * (rot column 1, 1): rot column 1 is (1, 11, 21).
    const float X[4] = {1, 11, 21, 1};
    for (uint32_t R = 0; R != 4; ++R) {
      float Sum = 0;
      for (uint32_t C = 0; C != 4; ++C)
        Sum += float(4 * R + C + 1) * X[C];
      EXPECT_EQ(Out[24 + R], bitsOf(Sum)) << "v[" << R << "]";
    }
  }
}

// Shared memory across a barrier between two storage buffers of one set:
// each invocation writes its word reversed through the shared tile. The
// group has more than 128 invocations: a smaller one's barrier is a
// work-group fence only, at which the evaluator, running work-items one
// after another, does not stop.
TEST(SpvBufferPrograms, SharedMemoryAcrossABarrier) {
  constexpr uint32_t Items = 256;
  std::unique_ptr<GlslComputeCompile> Compile = GlslComputeCompile::fromSource(
      "#version 450\nlayout(local_size_x = 256) in;\n"
      "layout(std430, set = 0, binding = 0) readonly buffer In { uint a[]; } src;\n"
      "layout(std430, set = 0, binding = 1) writeonly buffer Out { uint b[]; } dst;\n"
      "shared uint tile[256];\n"
      "void main() {\n"
      "  uint i = gl_LocalInvocationIndex;\n"
      "  tile[i] = src.a[i] * 3u;\n"
      "  barrier();\n"
      "  dst.b[i] = tile[255u - i] + 1u;\n"
      "}\n");
  ASSERT_NE(Compile->Program, nullptr) << Compile->Errors.text();
  std::vector<uint32_t> In(Items), Out(Items, 0);
  for (uint32_t I = 0; I != Items; ++I)
    In[I] = 10 + I;
  ProgramRun Run(*Compile, Items);
  Run.placeBuffer(0, 0, 0x100000000ull, In);
  Run.placeBuffer(0, 1, 0x200000000ull, Out);
  Run.run();
  for (uint32_t I = 0; I != Items; ++I)
    EXPECT_EQ(Out[I], (10 + (Items - 1 - I)) * 3 + 1) << "word " << I;
}

} // namespace
