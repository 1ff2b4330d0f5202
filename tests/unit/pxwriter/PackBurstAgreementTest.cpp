// The word packing, unpacking and burst shapes the memory passes leave
// behind, run two ways on the same bytes: the writer's records in the
// stand-in back end, and the host harness (which takes its answers from the
// host semantics header). Both must leave the same output bytes, so that
// the back end's meaning of these operations and the host's cannot drift
// apart.
#include "WriterExecution.h"

#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;

namespace pack_agreement {

// Sixteen 32-bit words. The kernel text in recordsKernel spells the same size out as [64 x i8],
// and the bursts fixture reads all 64 bytes of %in, so a new size has to be carried into both.
constexpr unsigned BufferBytes = 64;
using Buffer = std::array<uint8_t, BufferBytes>;

// A fixture's body reads %in and writes %out (both i8 addrspace(1)*, 64
// bytes) and declares what it calls.
struct Fixture {
  // Used in failure messages, to tell which fixture was running.
  const char *Name;
  // Goes at module scope, ahead of the function; empty when the body calls nothing.
  const char *Declarations;
  // Holds neither an entry label nor a terminator: both wrappers put "entry:" before it and "ret
  // void" after it.
  const char *Body;
};

// Each body writes only the front of %out (32 bytes in unpack_bytes, 16 in the others), so the
// rest of the comparison shows that neither side touched the remaining zeros. In bursts the second
// read starts at byte 16, so %c2 is input word 4 + 2 = 6 and %c11 is word 15; output word 0 takes
// %c2 and words 1 to 3 take the three-word write.
const Fixture Fixtures[] = {
    {"unpack_bytes",
     "declare <4 x float> @llvm.zyt.unpacku.v4f32.i32(i32, i32)\n"
     "declare <4 x float> @llvm.zyt.unpack.v4f32.i32(i32, i32)\n",
     R"(
  %wp = bitcast i8 addrspace(1)* %in to i32 addrspace(1)*
  %w = load i32, i32 addrspace(1)* %wp, align 4
  %u = call <4 x float> @llvm.zyt.unpacku.v4f32.i32(i32 %w, i32 8)
  %s = call <4 x float> @llvm.zyt.unpack.v4f32.i32(i32 %w, i32 8)
  %op = bitcast i8 addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %u, <4 x float> addrspace(1)* %op, align 16
  %op1 = getelementptr <4 x float>, <4 x float> addrspace(1)* %op, i32 1
  store <4 x float> %s, <4 x float> addrspace(1)* %op1, align 16
)"},
    {"unpack_shorts",
     "declare <2 x float> @llvm.zyt.unpacku.v2f32.i32(i32, i32)\n"
     "declare <2 x float> @llvm.zyt.unpack.v2f32.i32(i32, i32)\n",
     R"(
  %wp = bitcast i8 addrspace(1)* %in to i32 addrspace(1)*
  %wp1 = getelementptr i32, i32 addrspace(1)* %wp, i32 1
  %w = load i32, i32 addrspace(1)* %wp1, align 4
  %u = call <2 x float> @llvm.zyt.unpacku.v2f32.i32(i32 %w, i32 16)
  %s = call <2 x float> @llvm.zyt.unpack.v2f32.i32(i32 %w, i32 16)
  %op = bitcast i8 addrspace(1)* %out to <2 x float> addrspace(1)*
  store <2 x float> %u, <2 x float> addrspace(1)* %op, align 8
  %op1 = getelementptr <2 x float>, <2 x float> addrspace(1)* %op, i32 1
  store <2 x float> %s, <2 x float> addrspace(1)* %op1, align 8
)"},
    {"pack_bytes",
     "declare i32 @llvm.zyt.packu.i32.v4f32(<4 x float>, i32)\n"
     "declare i32 @llvm.zyt.pack.i32.v4f32(<4 x float>, i32)\n",
     R"(
  %fp = bitcast i8 addrspace(1)* %in to <4 x float> addrspace(1)*
  %f = load <4 x float>, <4 x float> addrspace(1)* %fp, align 16
  %fp1 = getelementptr <4 x float>, <4 x float> addrspace(1)* %fp, i32 1
  %g = load <4 x float>, <4 x float> addrspace(1)* %fp1, align 16
  %u = call i32 @llvm.zyt.packu.i32.v4f32(<4 x float> %f, i32 8)
  %s = call i32 @llvm.zyt.pack.i32.v4f32(<4 x float> %f, i32 8)
  %u1 = call i32 @llvm.zyt.packu.i32.v4f32(<4 x float> %g, i32 8)
  %s1 = call i32 @llvm.zyt.pack.i32.v4f32(<4 x float> %g, i32 8)
  %op = bitcast i8 addrspace(1)* %out to i32 addrspace(1)*
  store i32 %u, i32 addrspace(1)* %op, align 4
  %op1 = getelementptr i32, i32 addrspace(1)* %op, i32 1
  store i32 %s, i32 addrspace(1)* %op1, align 4
  %op2 = getelementptr i32, i32 addrspace(1)* %op, i32 2
  store i32 %u1, i32 addrspace(1)* %op2, align 4
  %op3 = getelementptr i32, i32 addrspace(1)* %op, i32 3
  store i32 %s1, i32 addrspace(1)* %op3, align 4
)"},
    {"pack_shorts",
     "declare i32 @llvm.zyt.packu.i32.v2f32(<2 x float>, i32)\n"
     "declare i32 @llvm.zyt.pack.i32.v2f32(<2 x float>, i32)\n",
     R"(
  %fp = bitcast i8 addrspace(1)* %in to <2 x float> addrspace(1)*
  %op = bitcast i8 addrspace(1)* %out to i32 addrspace(1)*
  %f0 = load <2 x float>, <2 x float> addrspace(1)* %fp, align 8
  %u0 = call i32 @llvm.zyt.packu.i32.v2f32(<2 x float> %f0, i32 16)
  %s0 = call i32 @llvm.zyt.pack.i32.v2f32(<2 x float> %f0, i32 16)
  store i32 %u0, i32 addrspace(1)* %op, align 4
  %op1 = getelementptr i32, i32 addrspace(1)* %op, i32 1
  store i32 %s0, i32 addrspace(1)* %op1, align 4
  %fp1 = getelementptr <2 x float>, <2 x float> addrspace(1)* %fp, i32 1
  %f1 = load <2 x float>, <2 x float> addrspace(1)* %fp1, align 8
  %u1 = call i32 @llvm.zyt.packu.i32.v2f32(<2 x float> %f1, i32 16)
  %s1 = call i32 @llvm.zyt.pack.i32.v2f32(<2 x float> %f1, i32 16)
  %op2 = getelementptr i32, i32 addrspace(1)* %op, i32 2
  store i32 %u1, i32 addrspace(1)* %op2, align 4
  %op3 = getelementptr i32, i32 addrspace(1)* %op, i32 3
  store i32 %s1, i32 addrspace(1)* %op3, align 4
)"},
    // A four-word and a twelve-word burst read, a three-word burst write
    // and a word written beside it, as burst merging leaves them.
    {"bursts", "",
     R"(
  %b4p = bitcast i8 addrspace(1)* %in to [4 x i32] addrspace(1)*
  %b4 = load [4 x i32], [4 x i32] addrspace(1)* %b4p, align 4
  %a0 = extractvalue [4 x i32] %b4, 0
  %a1 = extractvalue [4 x i32] %b4, 1
  %a3 = extractvalue [4 x i32] %b4, 3
  %tail = getelementptr i8, i8 addrspace(1)* %in, i32 16
  %b12p = bitcast i8 addrspace(1)* %tail to [12 x i32] addrspace(1)*
  %b12 = load [12 x i32], [12 x i32] addrspace(1)* %b12p, align 4
  %c2 = extractvalue [12 x i32] %b12, 2
  %c11 = extractvalue [12 x i32] %b12, 11
  %x0 = add i32 %a0, %c11
  %x1 = xor i32 %a1, %c2
  %x2 = mul i32 %a3, %a0
  %d0 = insertvalue [3 x i32] undef, i32 %x0, 0
  %d1 = insertvalue [3 x i32] %d0, i32 %x1, 1
  %d2 = insertvalue [3 x i32] %d1, i32 %x2, 2
  %op = getelementptr i8, i8 addrspace(1)* %out, i32 4
  %bo = bitcast i8 addrspace(1)* %op to [3 x i32] addrspace(1)*
  store [3 x i32] %d2, [3 x i32] addrspace(1)* %bo, align 4
  %wp = bitcast i8 addrspace(1)* %out to i32 addrspace(1)*
  store i32 %c2, i32 addrspace(1)* %wp, align 4
)"},
};

// The kernel the writer takes: no arguments, %in and %out in program-scope
// globals.
std::string recordsKernel(const Fixture &F) {
  // The globals are aligned to 16 because the bodies load and store <4 x float> with align 16.
  // Their zero initializer is what makes @out start zeroed in runRecords. The two getelementptr
  // lines give the body the same %in and %out names that the host function has as parameters.
  return std::string("target triple = \"zyt64\"\n"
                     "@in = addrspace(1) global [64 x i8] zeroinitializer, align 16\n"
                     "@out = addrspace(1) global [64 x i8] zeroinitializer, align 16\n") +
         F.Declarations +
         "define spir_kernel void @k() {\n"
         "entry:\n"
         "  %in = getelementptr [64 x i8], [64 x i8] addrspace(1)* @in, i32 0, i32 0\n"
         "  %out = getelementptr [64 x i8], [64 x i8] addrspace(1)* @out, i32 0, i32 0\n" +
         F.Body +
         "  ret void\n}\n"
         "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
}

// The same body as a host function of the two buffers.
std::string hostFunction(const Fixture &F) {
  // F.Declarations and F.Body go in unchanged, so a difference in the results cannot come from a
  // difference in the tested IR.
  return std::string("target triple = \"zyt64\"\n") + F.Declarations +
         "define void @k(i8 addrspace(1)* %in, i8 addrspace(1)* %out) {\n"
         "entry:\n" +
         F.Body + "  ret void\n}\n";
}

// A linear search that returns the first match. Globals with a null name are skipped, since
// building a std::string from null is undefined.
const ProgramGlobal *findGlobal(const ComputeProgram &P, const char *Name) {
  for (uint32_t I = 0; I < P.globalCount; ++I)
    if (P.globals[I].name && std::string(P.globals[I].name) == Name)
      return &P.globals[I];
  // The caller has to test for null; runRecords turns it into a Problem.
  return nullptr;
}

// @out after the records ran on In; empty with Problem set when they could
// not run.
std::vector<uint8_t> runRecords(WriterPassRun &R, const Buffer &In, std::string &Problem) {
  // One WriterPassRun serves every input of a fixture, so nothing here may change R: the memory
  // and the work item are made afresh on each call.
  const ComputeProgram &P = R.Program;
  // A private copy of the program's initial data. Without it the input and output of one run would
  // still be there in the next.
  std::vector<uint8_t> Data(P.globalData, P.globalData + P.globalDataSize);
  const ProgramGlobal *InG = findGlobal(P, "in"), *OutG = findGlobal(P, "out");
  // Checked before the copies below, which move BufferBytes bytes at each global's offset whatever
  // its size is.
  if (!InG || !OutG || InG->size < BufferBytes || OutG->size < BufferBytes) {
    Problem = "no 64-byte @in or @out";
    return {};
  }
  // The input replaces the initial zeros of @in inside the data block, at the place the program
  // laid it out.
  std::memcpy(Data.data() + InG->offset, In.data(), BufferBytes);
  const ComputeKernel &K = R.Program.kernels[0];
  WorkItem W = makeWorkItem(K.insts);
  const uint64_t Address = WriterExecution::DataAddress;
  // The records' stores land in Data, which is read back after the run, so Data must keep its
  // storage and not be resized from here on.
  KLDStandInMapGlobal(W.get(), Address, Data.data(), Data.size());
  const uint32_t Slot = K.globalDataBaseSlot;
  // The slot counts 32-bit words while registers hold four, so it is split into register and
  // component. Slot 7 would put the low half in register 1, component 3.
  KLDStandInSetRegister(W.get(), 2, 2, Slot / 4, Slot % 4, static_cast<uint32_t>(Address));
  // The high half goes in the next word, which may fall in the next register: after slot 7 comes
  // slot 8, register 2, component 0. That is why the division is done again for Slot + 1.
  KLDStandInSetRegister(W.get(), 2, 2, (Slot + 1) / 4, (Slot + 1) % 4,
                        static_cast<uint32_t>(Address >> 32));
  WriterExecution::loadConstants(W.get(), K);
  // The step limit keeps records that never return from hanging the test. Any result other than
  // finished is a failure, reported with the stop message and the listing.
  if (KLDStandInRun(W.get(), WriterExecution::StepLimit, 0) != KLD_STANDIN_FINISHED) {
    Problem =
        std::string("the records stopped: ") + KLDStandInRunMessage(W.get()) + "\n" + R.listing();
    return {};
  }
  // Exactly BufferBytes bytes on success, so an empty vector can only mean failure and the caller
  // may test for that.
  return std::vector<uint8_t>(Data.begin() + OutG->offset,
                              Data.begin() + OutG->offset + BufferBytes);
}

// Inputs: the first words hold floats around the packed ranges (ties,
// saturation at both ends, NaN, infinities, negative zero), the words after
// them byte and short patterns with the sign bits set and clear.
std::vector<Buffer> inputBuffers() {
  // Infinity and NaN have no literals, so they are taken from numeric_limits; the NaN is a quiet
  // one.
  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  // Position matters here. pack_bytes reads all eight floats of a row, but pack_shorts reads only
  // the first four, so a value meant for the short packing has to stand in the first half, as
  // 32767.5 to 65536 do in the last row.
  const float FloatSets[][8] = {
      {0.5f, 1.5f, 2.5f, -0.5f, 127.5f, 128.0f, -128.5f, 255.49f},
      {300.0f, -300.0f, 1e10f, -1e10f, NaN, Inf, -Inf, -0.0f},
      {32767.5f, -32768.5f, 65535.5f, 65536.0f, -1.0f, 0.49999997f, 40000.0f, -40000.0f},
  };
  // unpack_bytes reads word 0 and unpack_shorts reads word 1. 0x80FF7F01 gives the bytes 01, 7F,
  // FF and 80, and 0x7FFF8000 the shorts 8000 and 7FFF, which are the edges of the signed ranges.
  // The later words reach only the other fixtures.
  const uint32_t WordSets[][8] = {
      {0x80FF7F01u, 0x7FFF8000u, 0x00000000u, 0xFFFFFFFFu, 1, 2, 3, 4},
      {0x01020304u, 0xFFFE0001u, 0x7F7F8080u, 0x80000000u, 5, 6, 7, 8},
  };
  std::vector<Buffer> Buffers;
  // Builds one buffer: generated words throughout, then Front over the beginning. FrontBytes must
  // not exceed BufferBytes.
  auto make = [&](const void *Front, size_t FrontBytes, uint32_t Seed) {
    Buffer B{};
    for (unsigned I = 0; I < BufferBytes / 4; ++I) {
      // Unsigned arithmetic wraps modulo 2^32 and the product is taken before the xor. The words
      // depend only on the index and the seed, so a failure repeats from run to run.
      const uint32_t Word = (I + 1) * 2654435761u ^ Seed;
      std::memcpy(B.data() + 4 * I, &Word, 4);
    }
    // Done after the fill, so the chosen values win. A row is 8 * 4 = 32 bytes, which leaves words
    // 8 to 15 generated.
    std::memcpy(B.data(), Front, FrontBytes);
    Buffers.push_back(B);
  };
  // Carried through both loops and stepped before each call, so the five buffers get different
  // tails.
  uint32_t Seed = 0;
  // Set is a reference to the row, so sizeof gives the whole 32 bytes and not the size of a
  // pointer.
  for (const auto &Set : FloatSets)
    make(Set, sizeof Set, Seed += 0x9E3779B9u);
  for (const auto &Set : WordSets)
    make(Set, sizeof Set, Seed += 0x9E3779B9u);
  return Buffers;
}

// Bytes are printed in memory order, four to a group, so on a little-endian host the word
// 0x80FF7F01 reads 017fff80. Comparing these strings makes a mismatch readable in the test output.
std::string hexOf(const std::vector<uint8_t> &Bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string S;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    if (I && I % 4 == 0)
      S += ' ';
    S += Digits[Bytes[I] >> 4];
    S += Digits[Bytes[I] & 15];
  }
  return S;
}

// Each fixture is written and compiled once, then run on every input. The ASSERT checks leave the
// whole test, so a fixture that cannot be built or run also stops the ones after it, while a
// mismatch in the bytes lets the rest go on.
TEST(PackBurstAgreement, RecordsInTheStandInMatchTheHostHarness) {
  const std::vector<Buffer> Inputs = inputBuffers();
  for (const Fixture &F : Fixtures) {
    WriterPassRun R(recordsKernel(F));
    std::string Problem;
    ASSERT_TRUE(writeOneKernel(R, Problem)) << F.Name << ": " << Problem;

    // Declared before the module, and the module before Host, so that they are destroyed in the
    // reverse order; a Module must not outlive its LLVMContext.
    llvm::LLVMContext Ctx;
    std::unique_ptr<llvm::Module> M = jit::parseModule(Ctx, hostFunction(F));
    ASSERT_TRUE(M) << F.Name;
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    jit::JitModule Host(*M, Options);
    ASSERT_TRUE(Host.ok()) << F.Name;

    for (const Buffer &In : Inputs) {
      std::vector<uint8_t> Records = runRecords(R, In, Problem);
      ASSERT_FALSE(Records.empty()) << F.Name << ": " << Problem;
      // The input is const and the host function takes plain pointers, so it gets its own copy and
      // cannot disturb the inputs of later fixtures.
      Buffer HostIn = In;
      std::vector<uint8_t> HostOut(BufferBytes, 0);
      // @out starts zeroed on both sides.
      uint8_t *InPointer = HostIn.data();
      uint8_t *OutPointer = HostOut.data();
      Host.call<void>("k", InPointer, OutPointer);
      // Compares all 64 bytes, including those the fixture never writes.
      EXPECT_EQ(hexOf(Records), hexOf(HostOut))
          << F.Name << " on " << hexOf(std::vector<uint8_t>(In.begin(), In.end())) << "\n"
          << R.listing();
    }
  }
}

} // namespace pack_agreement
