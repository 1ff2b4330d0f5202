#include "ocl_compiler.h"

#include "api/ocl/OCLProgramRelease.h"
#include "api/ocl/SPIRVWordCheck.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An OpenCL kernel with two specialisation constants, assembled from:
//   OpCapability Addresses / Kernel / Int64
//   OpMemoryModel Physical64 OpenCL
//   OpEntryPoint Kernel %k "k"
//   OpSource OpenCL_C 120000
//   OpDecorate %a SpecId 7
//   OpDecorate %b SpecId 3
//   %a = OpSpecConstant %uint 5
//   %b = OpSpecConstant %ulong 9
//   %k (uint global *p, ulong global *q) { *p = %a; *q = %b; }
const std::vector<uint32_t> SpecKernel = {
    0x07230203, 0x00010000, 0x00070000, 0x0000000d, 0x00000000, 0x00020011, 0x00000004, 0x00020011,
    0x00000006, 0x00020011, 0x0000000b, 0x0003000e, 0x00000002, 0x00000002, 0x0004000f, 0x00000006,
    0x00000001, 0x0000006b, 0x00030003, 0x00000003, 0x0001d4c0, 0x00040047, 0x00000002, 0x00000001,
    0x00000007, 0x00040047, 0x00000003, 0x00000001, 0x00000003, 0x00020013, 0x00000004, 0x00040015,
    0x00000005, 0x00000020, 0x00000000, 0x00040015, 0x00000006, 0x00000040, 0x00000000, 0x00040020,
    0x00000007, 0x00000005, 0x00000005, 0x00040020, 0x00000008, 0x00000005, 0x00000006, 0x00050021,
    0x00000009, 0x00000004, 0x00000007, 0x00000008, 0x00040032, 0x00000005, 0x00000002, 0x00000005,
    0x00050032, 0x00000006, 0x00000003, 0x00000009, 0x00000000, 0x00050036, 0x00000004, 0x00000001,
    0x00000000, 0x00000009, 0x00030037, 0x00000007, 0x0000000a, 0x00030037, 0x00000008, 0x0000000b,
    0x000200f8, 0x0000000c, 0x0005003e, 0x0000000a, 0x00000002, 0x00000002, 0x00000004, 0x0005003e,
    0x0000000b, 0x00000003, 0x00000002, 0x00000008, 0x000100fd, 0x00010038};

// The kernel with one word replaced. Its instructions start at words 5
// (capabilities), 14 (OpEntryPoint, name at 17), 18 (OpSource), 21 and 25
// (the SpecId decorations), 52 and 56 (the constants), 74 and 79 (the
// stores, memory operands at 77 and 82) and 85 (OpFunctionEnd).
std::vector<uint32_t> withWord(size_t Index, uint32_t Value) {
  std::vector<uint32_t> Words = SpecKernel;
  Words[Index] = Value;
  return Words;
}

std::vector<uint32_t> withWords(std::vector<std::pair<size_t, uint32_t>> Changes) {
  std::vector<uint32_t> Words = SpecKernel;
  for (const auto &[Index, Value] : Changes)
    Words[Index] = Value;
  return Words;
}

// OpSource (words 18-20) becomes OpExtInstImport %2 "" or OpString %2 "",
// the id that the first OpDecorate (word 21) names.
std::vector<uint32_t> withImportOfDecoratedId(uint32_t Opcode = 0x0003000b) {
  std::vector<uint32_t> Words = SpecKernel;
  Words[18] = Opcode;
  Words[19] = 2;
  Words[20] = 0;
  return Words;
}

std::vector<uint32_t> firstWords(size_t Count) {
  return std::vector<uint32_t>(SpecKernel.begin(), SpecKernel.begin() + Count);
}

std::vector<uint32_t> randomWords() {
  std::vector<uint32_t> Words = {0x07230203, 0x00010000, 0, 100, 0};
  uint32_t X = 12345;
  for (int I = 0; I != 64; ++I) {
    X = X * 1103515245u + 12345u;
    Words.push_back(X);
  }
  return Words;
}

const struct MalformedRow {
  const char *What;
  std::vector<uint32_t> Words;
  size_t TrimBytes;    // bytes cut from the end
  const char *Message; // the log begins with it
} MalformedRows[] = {
    {"empty", {}, 0, "Invalid SPIR-V module: it is shorter than its header."},
    {"part of a word", SpecKernel, 2,
     "Invalid SPIR-V module: its size is not a whole number of words."},
    {"header only in part", firstWords(4), 0,
     "Invalid SPIR-V module: it is shorter than its header."},
    {"byte-swapped magic", withWord(0, 0x03022307), 0,
     "Invalid SPIR-V module: wrong magic number."},
    {"version 1.5", withWord(1, 0x00010500), 0,
     "Invalid SPIR-V module: version 1.5 is not supported."},
    {"version below 1.0", withWord(1, 0x00000100), 0,
     "Invalid SPIR-V module: version 0.1 is not supported."},
    {"version word with a low byte", withWord(1, 0x00000001), 0,
     "Invalid SPIR-V module: the version word 0x00000001 is malformed."},
    {"reserved header word set", withWord(4, 0x00000100), 0,
     "Invalid SPIR-V module: the reserved header word is not 0."},
    {"zero word count", withWord(5, 0x00000011), 0,
     "Invalid SPIR-V module: the instruction at word 5 has no words."},
    {"last instruction runs past the end", withWord(SpecKernel.size() - 1, 0x00050038), 0,
     "Invalid SPIR-V module: the instruction at word 85 runs past the end of the module."},
    {"truncated inside an instruction", firstWords(20), 0,
     "Invalid SPIR-V module: the instruction at word 18 runs past the end of the module."},
    {"random instruction words", randomWords(), 0, "Invalid SPIR-V module: "},
    // What the reader would end the process on.
    {"entry point name without its NUL", withWord(17, 0x6b6b6b6b), 0,
     "Invalid SPIR-V module: the instruction at word 14 has a malformed literal operand."},
    {"string padding that is not NUL", withWord(17, 0x4000006b), 0,
     "Invalid SPIR-V module: the instruction at word 14 has a malformed literal operand."},
    {"alignment 3", withWord(78, 3), 0,
     "Invalid SPIR-V module: the instruction at word 74 has a malformed literal operand."},
    {"decorated string", withImportOfDecoratedId(0x00030007), 0,
     "Invalid SPIR-V module: the instruction at word 21 names or decorates an import or a "
     "string."},
    {"import of an unknown set", withImportOfDecoratedId(), 0,
     "Invalid SPIR-V module: the instruction at word 18 imports an extended instruction set the "
     "reader does not know."},
    {"bound of all ones", withWord(3, 0xFFFFFFFF), 0,
     "Invalid SPIR-V module: the id bound 4294967295 is larger than SPIR-V allows."},
    {"bound past the universal limit", withWord(3, 0x400001), 0,
     "Invalid SPIR-V module: the id bound 4194305 is larger than SPIR-V allows."},
    // Operands against the grammar and what the reader assumes of them.
    {"store of an undefined id", withWord(76, 0x50), 0,
     "Invalid SPIR-V module: the instruction at word 74 names id 80, outside the module's "
     "bound."},
    {"id defined twice", withWord(54, 3), 0,
     "Invalid SPIR-V module: the instruction at word 56 defines id 3 a second time."},
    {"constant as a result type", withWord(57, 2), 0,
     "Invalid SPIR-V module: the instruction at word 56 names id 2, which is not of the kind "
     "the operand takes."},
    {"pointer to a later type", withWord(42, 8), 0,
     "Invalid SPIR-V module: the instruction at word 39 uses id 8 before its definition."},
    {"memory operand left over", withWord(77, 0), 0,
     "Invalid SPIR-V module: the instruction at word 74 has more words than its operands take."},
    {"unknown addressing model", withWord(12, 77), 0,
     "Invalid SPIR-V module: the instruction at word 11 has an operand value 77 that SPIR-V does "
     "not define."},
    {"unknown opcode", withWord(84, 0x000103e7), 0,
     "Invalid SPIR-V module: the instruction at word 84 has opcode 999, which SPIR-V does not "
     "define."},
    {"outer product, which the reader lacks", withWord(84, 0x00010093), 0,
     "Invalid SPIR-V module: the instruction at word 84 has opcode 147, which OpenCL modules "
     "do not use."},
    {"parameter attribute the reader does not map", withWords({{23, 38}, {24, 7}}), 0,
     "Invalid SPIR-V module: the instruction at word 21 decorates with a parameter attribute the "
     "reader has no mapping for."},
    {"graphics-only opcode", withWord(84, 0x000100fc), 0,
     "Invalid SPIR-V module: the instruction at word 84 has opcode 252, which OpenCL modules "
     "do not use."},
    {"store of another type", withWord(81, 2), 0,
     "Invalid SPIR-V module: the instruction at word 79 stores a value of another type than the "
     "pointer's."},
    {"private storage", withWord(41, 6), 0,
     "Invalid SPIR-V module: the instruction at word 39 uses a storage class OpenCL has no "
     "address space for."},
    {"64-bit value of a 32-bit constant", withWord(57, 5), 0,
     "Invalid SPIR-V module: the instruction at word 56 holds a value that is not as wide as its "
     "type."},
    {"no end of the function", firstWords(SpecKernel.size() - 1), 0,
     "Invalid SPIR-V module: it ends inside a function."},
};

// A caller's program record, released like the runtime does.
struct SPIRVProgram {
  ComputeProgram Record = {};
  ~SPIRVProgram() { pxc::ocl::releaseOpenCLProgram(Record); }
  std::string log() const { return Record.log ? Record.log : ""; }
};

int buildWords(int (*Entry)(OCLBuildRequest *), const std::vector<uint32_t> &Words,
               size_t TrimBytes, SPIRVProgram &P, const char *Options = "",
               std::vector<OCLSpecConstant> Constants = {}) {
  OCLBuildRequest Request = {};
  Request.source = Words.data();
  Request.sourceSize = uint32_t(Words.size() * 4 - TrimBytes);
  Request.flags0 = OCL_FLAGS0_SPIRV;
  Request.options = Options;
  Request.specConstantCount = uint32_t(Constants.size());
  Request.specConstants = Constants.data();
  Request.program = &P.Record;
  return Entry(&Request);
}

TEST(SPIRVInput, MalformedWords) {
  for (const MalformedRow &R : MalformedRows) {
    SCOPED_TRACE(R.What);
    SPIRVProgram P;
    EXPECT_EQ(buildWords(OCLCompileProgram, R.Words, R.TrimBytes, P), OCL_STATUS_INVALID_INPUT);
    if (R.Message) {
      EXPECT_EQ(P.log().substr(0, std::strlen(R.Message)), R.Message);
    }
    EXPECT_FALSE(P.Record.bitcode);

    OCLSpecConstInfo *Entries = reinterpret_cast<OCLSpecConstInfo *>(&P);
    uint32_t Count = 99;
    EXPECT_EQ(OCLGetSPIRVSpecConstInfo(R.Words.data(), uint32_t(R.Words.size() * 4 - R.TrimBytes),
                                       &Entries, &Count),
              0);
    EXPECT_EQ(Count, 0u);
    EXPECT_FALSE(Entries);
    OCLFreeSPIRVSpecConstInfo(Entries);
  }
}

// Two branches of a kernel:
//   %k (uint global *p, uint v) {
//   entry: if (v == 1) goto then; else goto else;
//   then:  %sum = v + 1; goto merge;
//   else:  *p = %sum; goto merge;      <- %sum's block does not dominate
//   merge: return; }
// The store's value is word 75.
const std::vector<uint32_t> BranchKernel = {
    0x07230203, 0x00010000, 0x00070000, 0x00000010, 0x00000000, 0x00020011, 0x00000004, 0x00020011,
    0x00000006, 0x0003000e, 0x00000002, 0x00000002, 0x0004000f, 0x00000006, 0x00000001, 0x0000006b,
    0x00030003, 0x00000003, 0x0001d4c0, 0x00020013, 0x00000002, 0x00040015, 0x00000003, 0x00000020,
    0x00000000, 0x00020014, 0x00000004, 0x00040020, 0x00000005, 0x00000005, 0x00000003, 0x00050021,
    0x00000006, 0x00000002, 0x00000005, 0x00000003, 0x0004002b, 0x00000003, 0x00000007, 0x00000001,
    0x00050036, 0x00000002, 0x00000001, 0x00000000, 0x00000006, 0x00030037, 0x00000005, 0x00000008,
    0x00030037, 0x00000003, 0x00000009, 0x000200f8, 0x0000000a, 0x000500aa, 0x00000004, 0x0000000b,
    0x00000009, 0x00000007, 0x000400fa, 0x0000000b, 0x0000000c, 0x0000000d, 0x000200f8, 0x0000000c,
    0x00050080, 0x00000003, 0x0000000e, 0x00000009, 0x00000007, 0x000200f9, 0x0000000f, 0x000200f8,
    0x0000000d, 0x0003003e, 0x00000008, 0x0000000e, 0x000200f9, 0x0000000f, 0x000200f8, 0x0000000f,
    0x000100fd, 0x00010038};

// Lifetime markers of a kernel, assembled from:
//   %k (uchar global *p) { uint v; uchar b;
//     OpLifetimeStart %b 4; OpLifetimeStart %v 0;
//     OpLifetimeStop %v 0; OpLifetimeStop %b 4; }
// The markers are at words 67, 70, 73 and 76 (object, then size); the ids
// are %p 9, %v 11 and %b 12.
const std::vector<uint32_t> LifetimeKernel = {
    0x07230203, 0x00010000, 0x00070000, 0x0000000d, 0x00000000, 0x00020011, 0x00000004, 0x00020011,
    0x00000006, 0x00020011, 0x0000000b, 0x00020011, 0x00000027, 0x0003000e, 0x00000002, 0x00000002,
    0x0004000f, 0x00000006, 0x00000001, 0x0000006b, 0x00030003, 0x00000003, 0x0001d4c0, 0x00020013,
    0x00000002, 0x00040015, 0x00000003, 0x00000020, 0x00000000, 0x00040015, 0x00000004, 0x00000008,
    0x00000000, 0x00040020, 0x00000005, 0x00000007, 0x00000003, 0x00040020, 0x00000006, 0x00000007,
    0x00000004, 0x00040020, 0x00000007, 0x00000005, 0x00000004, 0x00040021, 0x00000008, 0x00000002,
    0x00000007, 0x00050036, 0x00000002, 0x00000001, 0x00000000, 0x00000008, 0x00030037, 0x00000007,
    0x00000009, 0x000200f8, 0x0000000a, 0x0004003b, 0x00000005, 0x0000000b, 0x00000007, 0x0004003b,
    0x00000006, 0x0000000c, 0x00000007, 0x00030100, 0x0000000c, 0x00000004, 0x00030100, 0x0000000b,
    0x00000000, 0x00030101, 0x0000000b, 0x00000000, 0x00030101, 0x0000000c, 0x00000004, 0x000100fd,
    0x00010038};

// Two enqueues from an OpenCL C 2.0 kernel, assembled from:
//   %ev = OpVariable Function event; %generic_ev = OpPtrCastToGeneric %ev
//   OpEnqueueKernel ... %uint_0 %no_event %generic_ev ...
//   OpEnqueueKernel ... %uint_1 %generic_ev %generic_ev ...
// The enqueues are at words 134 and 147 (events at 141-142 and 154-155);
// the ids are %ev 26, %generic_ev 29, %no_event 20 (a null generic event
// pointer) and %no_param 21 (a null generic byte pointer).
const std::vector<uint32_t> EnqueueKernel = {
    0x07230203, 0x00010000, 0x00070000, 0x00000020, 0x00000000, 0x00020011, 0x00000004, 0x00020011,
    0x00000006, 0x00020011, 0x0000000b, 0x00020011, 0x00000027, 0x00020011, 0x00000013, 0x00020011,
    0x00000026, 0x0003000e, 0x00000002, 0x00000002, 0x0004000f, 0x00000006, 0x00000001, 0x0000006b,
    0x00030003, 0x00000003, 0x00030d40, 0x00040015, 0x00000002, 0x00000020, 0x00000000, 0x00040015,
    0x00000003, 0x00000040, 0x00000000, 0x00040015, 0x00000004, 0x00000008, 0x00000000, 0x00020013,
    0x00000005, 0x0004002b, 0x00000002, 0x00000006, 0x00000000, 0x0004002b, 0x00000002, 0x00000007,
    0x00000001, 0x0004002b, 0x00000002, 0x00000008, 0x00000003, 0x0004002b, 0x00000002, 0x00000009,
    0x00000008, 0x00020025, 0x0000000a, 0x00020023, 0x0000000b, 0x0004001c, 0x0000000c, 0x00000003,
    0x00000008, 0x0006001e, 0x0000000d, 0x00000002, 0x0000000c, 0x0000000c, 0x0000000c, 0x00040020,
    0x0000000e, 0x00000007, 0x0000000d, 0x00040020, 0x0000000f, 0x00000007, 0x0000000b, 0x00040020,
    0x00000010, 0x00000008, 0x0000000b, 0x00040020, 0x00000011, 0x00000008, 0x00000004, 0x00030021,
    0x00000012, 0x00000005, 0x00040021, 0x00000013, 0x00000005, 0x00000011, 0x0003002e, 0x00000010,
    0x00000014, 0x0003002e, 0x00000011, 0x00000015, 0x00050036, 0x00000005, 0x00000016, 0x00000000,
    0x00000013, 0x00030037, 0x00000011, 0x00000017, 0x000200f8, 0x00000018, 0x000100fd, 0x00010038,
    0x00050036, 0x00000005, 0x00000001, 0x00000000, 0x00000012, 0x000200f8, 0x00000019, 0x0004003b,
    0x0000000f, 0x0000001a, 0x00000007, 0x0004003b, 0x0000000e, 0x0000001b, 0x00000007, 0x0003012f,
    0x0000000a, 0x0000001c, 0x00040079, 0x00000010, 0x0000001d, 0x0000001a, 0x000d0124, 0x00000002,
    0x0000001e, 0x0000001c, 0x00000006, 0x0000001b, 0x00000006, 0x00000014, 0x0000001d, 0x00000016,
    0x00000015, 0x00000009, 0x00000009, 0x000d0124, 0x00000002, 0x0000001f, 0x0000001c, 0x00000006,
    0x0000001b, 0x00000007, 0x0000001d, 0x0000001d, 0x00000016, 0x00000015, 0x00000009, 0x00000009,
    0x000100fd, 0x00010038};

std::vector<uint32_t> changed(std::vector<uint32_t> Words,
                              std::vector<std::pair<size_t, uint32_t>> Changes) {
  for (const auto &[Index, Value] : Changes)
    Words[Index] = Value;
  return Words;
}

// The reader assumes what it reads is in dominance order: a value used in a
// block its definition does not dominate is refused, as is a value of
// another function.
TEST(SPIRVInput, Dominance) {
  {
    SPIRVProgram P;
    EXPECT_EQ(buildWords(OCLCompileProgram, BranchKernel, 0, P), OCL_STATUS_INVALID_INPUT);
    EXPECT_EQ(P.log(), "Invalid SPIR-V module: the instruction at word 81 ends a function in "
                       "which id 14 is used where its definition does not dominate.");
  }
  {
    // The store of the parameter instead: sound.
    std::vector<uint32_t> Words = BranchKernel;
    Words[75] = 9;
    SPIRVProgram P;
    EXPECT_EQ(buildWords(OCLCompileProgram, Words, 0, P), OCL_STATUS_SUCCESS) << P.log();
  }
  {
    // The then block's branch goes to the else block instead: then
    // dominates else, and the use is sound.
    std::vector<uint32_t> Words = BranchKernel;
    Words[61] = 12; // the conditional branch: both ways to then
    Words[70] = 13; // then branches to else
    SPIRVProgram P;
    EXPECT_EQ(buildWords(OCLCompileProgram, Words, 0, P), OCL_STATUS_SUCCESS) << P.log();
  }
}

// Operands the reader asserts on or crashes with: a lifetime size for what
// is not a byte pointer, a lifetime of what is no function variable, and
// enqueue events that are no generic pointers to device events (the reader
// declares the enqueue call from the first call's types and ends the
// process on a second call with other ones).
TEST(SPIRVInput, LifetimesAndEnqueueEvents) {
  const struct {
    const char *What;
    std::vector<uint32_t> Words;
    const char *Message; // null: the module is sound
  } Rows[] = {
      {"lifetimes", LifetimeKernel, nullptr},
      {"size for a uint variable", changed(LifetimeKernel, {{72, 4}}),
       "Invalid SPIR-V module: the instruction at word 70 gives a lifetime size for what is no "
       "byte pointer."},
      {"lifetime of a global pointer", changed(LifetimeKernel, {{68, 9}}),
       "Invalid SPIR-V module: the instruction at word 67 marks the lifetime of what is no "
       "function variable."},
      {"enqueues", EnqueueKernel, nullptr},
      {"returned event in a function variable", changed(EnqueueKernel, {{155, 26}}),
       "Invalid SPIR-V module: the instruction at word 147 takes id 26 for events, which is no "
       "generic pointer to a device event."},
      {"wait events of bytes", changed(EnqueueKernel, {{154, 21}}),
       "Invalid SPIR-V module: the instruction at word 147 takes id 21 for events, which is no "
       "generic pointer to a device event."},
      {"no events, returned as bytes", changed(EnqueueKernel, {{142, 21}}),
       "Invalid SPIR-V module: the instruction at word 134 takes id 21 for events, which is no "
       "generic pointer to a device event."},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.What);
    SPIRVProgram P;
    const int Status = buildWords(OCLCompileProgram, R.Words, 0, P);
    if (!R.Message) {
      EXPECT_EQ(Status, OCL_STATUS_SUCCESS) << P.log();
      continue;
    }
    EXPECT_EQ(Status, OCL_STATUS_INVALID_INPUT);
    EXPECT_EQ(P.log(), R.Message);
  }
}

TEST(SPIRVInput, BoundAtTheLimit) {
  SPIRVProgram P;
  EXPECT_EQ(buildWords(OCLCompileProgram, withWord(3, 0x400000), 0, P), OCL_STATUS_SUCCESS)
      << P.log();
}

TEST(SPIRVInput, SpecConstantInfo) {
  OCLSpecConstInfo *Entries = nullptr;
  uint32_t Count = 0;
  ASSERT_EQ(OCLGetSPIRVSpecConstInfo(SpecKernel.data(), uint32_t(SpecKernel.size() * 4), &Entries,
                                     &Count),
            0);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Entries[0].id, 7u);
  EXPECT_EQ(Entries[0].size, 4u);
  EXPECT_EQ(Entries[1].id, 3u);
  EXPECT_EQ(Entries[1].size, 8u);
  OCLFreeSPIRVSpecConstInfo(Entries);

  // A module without specialisation constants: the same kernel with its
  // SpecId decorations made names ("abcdefg") and plain constants.
  std::vector<uint32_t> Plain = SpecKernel;
  for (size_t Word : {21, 25}) {
    Plain[Word] = 0x00040005; // OpName
    Plain[Word + 2] = 0x64636261;
    Plain[Word + 3] = 0x00676665;
  }
  Plain[52] = 0x0004002b; // OpConstant
  Plain[56] = 0x0005002b;
  Count = 5;
  EXPECT_EQ(OCLGetSPIRVSpecConstInfo(Plain.data(), uint32_t(Plain.size() * 4), &Entries, &Count),
            0);
  EXPECT_EQ(Count, 0u);
  EXPECT_FALSE(Entries);
  OCLFreeSPIRVSpecConstInfo(Entries);
  // It is a module all the same.
  SPIRVProgram P;
  EXPECT_EQ(buildWords(OCLCompileProgram, Plain, 0, P), 0) << P.log();
}

// The request's values replace the defaults; a later value for the same id
// wins.
TEST(SPIRVInput, SpecConstantValues) {
  const struct {
    std::vector<OCLSpecConstant> Constants;
    uint64_t A, B;
  } Rows[] = {
      {{}, 5, 9},
      {{{7, 42}}, 42, 9},
      {{{7, 42}, {3, 100}, {7, 43}}, 43, 100},
  };
  for (const auto &R : Rows) {
    SPIRVProgram P;
    ASSERT_EQ(buildWords(OCLCompileProgram, SpecKernel, 0, P, "", R.Constants), 0) << P.log();
    EXPECT_EQ(P.log(), "");
    EXPECT_EQ(std::string(P.Record.kindTag, 4), "BOBJ");
    llvm::LLVMContext Context;
    auto M = llvm::parseBitcodeFile(
        llvm::MemoryBufferRef(
            llvm::StringRef(reinterpret_cast<const char *>(P.Record.bitcode), P.Record.bitcodeSize),
            ""),
        Context);
    ASSERT_TRUE(bool(M));
    std::vector<uint64_t> Stored;
    for (const llvm::Instruction &I : (*M)->getFunction("k")->getEntryBlock())
      if (const auto *Store = llvm::dyn_cast<llvm::StoreInst>(&I))
        Stored.push_back(llvm::cast<llvm::ConstantInt>(Store->getValueOperand())->getZExtValue());
    EXPECT_EQ(Stored, (std::vector<uint64_t>{R.A, R.B}));
    EXPECT_EQ((*M)->getFunction("k")->getCallingConv(), llvm::CallingConv::SPIR_KERNEL);
  }
}

// A value wider than its constant is refused before the reader, which
// asserts on it; an id the module lacks is ignored, and so is a value a
// later one for the same id replaces.
TEST(SPIRVInput, SpecConstantValueWidths) {
  const struct {
    std::vector<OCLSpecConstant> Constants;
    const char *Message; // null: built
  } Rows[] = {
      {{{7, 0xFFFFFFFFu}, {3, ~uint64_t(0)}}, nullptr},
      {{{99, uint64_t(1) << 40}}, nullptr},
      {{{7, uint64_t(1) << 32}},
       "Invalid specialisation constant: the value for id 7 does not fit its 32-bit constant."},
      {{{3, 1}, {7, 5}, {7, ~uint64_t(0)}},
       "Invalid specialisation constant: the value for id 7 does not fit its 32-bit constant."},
      {{{7, ~uint64_t(0)}, {7, 5}}, nullptr},
  };
  for (const auto &R : Rows) {
    SPIRVProgram P;
    const int Status = buildWords(OCLBuildProgram, SpecKernel, 0, P, "", R.Constants);
    if (!R.Message) {
      EXPECT_EQ(Status, OCL_STATUS_SUCCESS) << P.log();
      continue;
    }
    EXPECT_EQ(Status, OCL_STATUS_INVALID_INPUT);
    EXPECT_EQ(P.log(), R.Message);
  }
}

// SPIR-V compiles, builds libraries and executables.
TEST(SPIRVInput, Entries) {
  const struct {
    int (*Entry)(OCLBuildRequest *);
    const char *Options;
    int Status;
    const char *Tag;
  } Rows[] = {
      {OCLCompileProgram, "", 0, "BOBJ"},
      {OCLCompileProgram, "-x spirv -create-library", 0, "BLIB"},
      {OCLBuildProgram, "-create-library -foo", 0, "BLIB"},
      {OCLBuildProgram, "", 0, "BEXE"},
  };
  for (const auto &R : Rows) {
    SPIRVProgram P;
    EXPECT_EQ(buildWords(R.Entry, SpecKernel, 0, P, R.Options), R.Status) << R.Options;
    EXPECT_EQ(std::string(P.Record.kindTag, 4), R.Tag);
    EXPECT_TRUE(P.Record.bitcode);
  }
}

// On a 32-bit device the 64-bit module is refused by the import.
TEST(SPIRVInput, DeviceWidth) {
  SPIRVProgram P;
  OCLBuildRequest Request = {};
  Request.source = SpecKernel.data();
  Request.sourceSize = uint32_t(SpecKernel.size() * 4);
  Request.options = "-x spirv";
  Request.flags1 = OCL_FLAGS1_32BIT_DEVICE;
  Request.program = &P.Record;
  EXPECT_EQ(OCLCompileProgram(&Request), OCL_STATUS_INVALID_INPUT);
  EXPECT_EQ(P.log(), "Unsupported SPIR version.\n");
}

TEST(SPIRVInput, SourceVersion) {
  EXPECT_EQ(pxc::ocl::checkSPIRVWords(SpecKernel.data(), SpecKernel.size() * 4).OpenCLCVersion,
            120000u);
  // OpSource of another language says nothing of OpenCL C.
  const std::vector<uint32_t> GLSL = withWord(19, 2);
  EXPECT_EQ(pxc::ocl::checkSPIRVWords(GLSL.data(), GLSL.size() * 4).OpenCLCVersion, 0u);
}

} // namespace
