// printf through the writer and the stand-in: the records a kernel leaves in
// the printf buffer, decoded by their layout (format id; per argument a
// string id, or a size tag and the value's words) and formatted with the
// host's printf, give the text the kernel prints; a record that does not fit
// is handed back and printf answers -1.
#include "RecordExecution.h"
#include "WriterExecution.h"
#include "WriterPassRun.h"

#include "pxwriter/PXWriterPreparePass.h"
#include "target/Pipeline/PipelineSetup.h"
#include "testing/kld_standin_eval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pxc::test {
namespace {

constexpr uint64_t PrintfBufferAddress = 0x2000000000ull;
constexpr uint64_t OutputAddress = 0x3000000000ull;
// Work-item values 21 (address high word), 22 (low word) and 23 (limit):
// input registers of bank 1.
constexpr uint32_t PrintfSlot = 21;

// The host text of one conversion Spec (without its vector size) of the
// words Words, Size bytes per element.
std::string formatElement(std::string Spec, uint32_t Size, const uint32_t *Words) {
  char Conversion = Spec.back();
  Spec.pop_back();
  // Length modifiers of the device: the host reads the words itself.
  while (!Spec.empty() && (Spec.back() == 'l' || Spec.back() == 'h'))
    Spec.pop_back();
  char Text[128];
  if (Conversion == 'f' || Conversion == 'e' || Conversion == 'g' || Conversion == 'a' ||
      Conversion == 'F' || Conversion == 'E' || Conversion == 'G' || Conversion == 'A') {
    float F;
    std::memcpy(&F, Words, 4);
    std::snprintf(Text, sizeof Text, (Spec + Conversion).c_str(), double(F));
  } else if (Size == 8) {
    unsigned long long V = Words[0] | (uint64_t(Words[1]) << 32);
    std::snprintf(Text, sizeof Text, (Spec + "ll" + Conversion).c_str(), V);
  } else {
    std::snprintf(Text, sizeof Text, (Spec + Conversion).c_str(), Words[0]);
  }
  return Text;
}

// Decodes the records of Buffer[0, Used) with the kernel's formats.
std::string decodePrintfBuffer(const ComputeKernel &K, const std::vector<uint32_t> &Buffer,
                               uint32_t Used) {
  std::string Out;
  auto format = [&](uint32_t Id) -> std::string {
    return Id >= 1 && Id <= K.printfFormatCount ? K.printfFormats[Id - 1] : "<bad id>";
  };
  for (uint32_t W = 0; W < Used / 4;) {
    std::string Fmt = format(Buffer[W++]);
    for (size_t C = 0; C < Fmt.size(); ++C) {
      if (Fmt[C] != '%') {
        Out += Fmt[C];
        continue;
      }
      if (Fmt[C + 1] == '%') {
        Out += '%';
        ++C;
        continue;
      }
      size_t End = Fmt.find_first_of("diouxXfFeEgGaAcsp", C + 1);
      std::string Spec = Fmt.substr(C, End - C + 1);
      C = End;
      unsigned Lanes = 1;
      size_t V = Spec.find('v');
      if (V != std::string::npos) {
        size_t Digits = Spec.find_first_not_of("0123456789", V + 1);
        Lanes = std::stoul(Spec.substr(V + 1, Digits - V - 1));
        Spec.erase(V, Digits - V);
      }
      if (Spec.back() == 's') {
        Out += format(Buffer[W++]);
        continue;
      }
      uint32_t Size = Buffer[W++];
      if (Spec.back() == 'p') {
        char Text[32];
        uint64_t P = Buffer[W] | (Size == 8 ? uint64_t(Buffer[W + 1]) << 32 : 0);
        std::snprintf(Text, sizeof Text, "0x%llx", static_cast<unsigned long long>(P));
        Out += Text;
        W += Size / 4;
        continue;
      }
      for (unsigned L = 0; L < Lanes; ++L) {
        if (L)
          Out += ',';
        Out += formatElement(Spec, Size, &Buffer[W]);
        W += Size == 8 ? 2 : 1;
      }
    }
  }
  return Out;
}

struct PrintfRun {
  std::string Text;
  std::vector<int32_t> Results;
  std::string Problem;
};

// Runs kernel @k(i32 addrspace(1)* %results, ...) with the printf buffer
// limited to Limit bytes; Args are the words of the further arguments.
// With Prepare the writer's preparation runs first, as on the OpenCL road.
PrintfRun runPrintfKernel(const std::string &IR, uint32_t Limit,
                          const std::vector<std::vector<uint32_t>> &Args, bool Prepare = false) {
  PrintfRun Out;
  WriterPassRun R(IR + OpenCLFacts);
  if (Prepare && R.M) {
    PipelineSetup Setup(*R.TM);
    for (llvm::Function &F : *R.M)
      if (!F.isDeclaration())
        PXWriterPreparePass().run(F, Setup.functionAnalyses());
    EXPECT_FALSE(llvm::verifyModule(*R.M, &llvm::errs()));
  }
  R.run();
  if (R.Errors.hasErrors() || R.Program.kernelCount != 1 || !R.Program.kernels[0].insts) {
    Out.Problem = "not written: " + R.Errors.text();
    return Out;
  }
  const ComputeKernel &K = R.Program.kernels[0];
  WorkItem W = makeWorkItem(K.insts);
  std::vector<uint32_t> Buffer(64, 0xDEADBEEFu);
  std::vector<int32_t> Results(8, 7);
  KLDStandInMapGlobal(W.get(), PrintfBufferAddress, Buffer.data(), Buffer.size() * 4);
  KLDStandInMapGlobal(W.get(), OutputAddress, Results.data(), Results.size() * 4);
  auto input = [&](uint32_t Slot, uint32_t Value) {
    KLDStandInSetRegister(W.get(), 2, 1, Slot / 4, Slot % 4, Value);
  };
  input(PrintfSlot, uint32_t(PrintfBufferAddress >> 32));
  input(PrintfSlot + 1, uint32_t(PrintfBufferAddress));
  input(PrintfSlot + 2, Limit);
  auto argument = [&](uint32_t Index, const std::vector<uint32_t> &Words) {
    const KernelArgInfo &A = K.args[Index];
    for (uint32_t C = 0; C < Words.size(); ++C)
      KLDStandInSetRegister(W.get(), 2, 0, A.regNumber + (C / 4), C % 4, Words[C]);
  };
  argument(0, {uint32_t(OutputAddress), uint32_t(OutputAddress >> 32)});
  for (uint32_t I = 0; I < Args.size(); ++I)
    argument(I + 1, Args[I]);
  WriterExecution::loadConstants(W.get(), K);
  if (KLDStandInRun(W.get(), 100000, 0) != KLD_STANDIN_FINISHED) {
    Out.Problem = std::string("run: ") + KLDStandInRunMessage(W.get()) + "\n" + R.listing();
    return Out;
  }
  Out.Results = Results;
  uint32_t Used = 0;
  while (Used / 4 < Buffer.size() && Buffer[Used / 4] != 0xDEADBEEFu)
    Used += 4;
  Out.Text = decodePrintfBuffer(K, Buffer, Used);
  return Out;
}

TEST(PrintfExecution, RecordsFormatLikeTheHostPrintf) {
  const std::string IR = R"(
@f0 = private unnamed_addr addrspace(2) constant [23 x i8] c"int %d uint %u hex %x\0A\00"
@f1 = private unnamed_addr addrspace(2) constant [18 x i8] c"%s and %c, %.2f!\0A\00"
@f2 = private unnamed_addr addrspace(2) constant [19 x i8] c"long %ld vec %v2d\0A\00"
@f3 = private unnamed_addr addrspace(2) constant [6 x i8] c"plain\00"
@s = private unnamed_addr addrspace(2) constant [6 x i8] c"words\00"
declare i32 @printf(i8 addrspace(2)*, ...)
define spir_kernel void @k(i32 addrspace(1)* %res, i32 %i, float %f, i64 %l, <2 x i32> %v) {
  %p0 = getelementptr inbounds [23 x i8], [23 x i8] addrspace(2)* @f0, i64 0, i64 0
  %r0 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %p0, i32 %i, i32 %i, i32 %i)
  store i32 %r0, i32 addrspace(1)* %res
  %p1 = getelementptr inbounds [18 x i8], [18 x i8] addrspace(2)* @f1, i64 0, i64 0
  %ps = getelementptr inbounds [6 x i8], [6 x i8] addrspace(2)* @s, i64 0, i64 0
  %r1 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %p1, i8 addrspace(2)* %ps, i32 65, float %f)
  %q1 = getelementptr i32, i32 addrspace(1)* %res, i64 1
  store i32 %r1, i32 addrspace(1)* %q1
  %p2 = getelementptr inbounds [19 x i8], [19 x i8] addrspace(2)* @f2, i64 0, i64 0
  %r2 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %p2, i64 %l, <2 x i32> %v)
  %q2 = getelementptr i32, i32 addrspace(1)* %res, i64 2
  store i32 %r2, i32 addrspace(1)* %q2
  %p3 = getelementptr inbounds [6 x i8], [6 x i8] addrspace(2)* @f3, i64 0, i64 0
  %r3 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %p3)
  %q3 = getelementptr i32, i32 addrspace(1)* %res, i64 3
  store i32 %r3, i32 addrspace(1)* %q3
  ret void
}
)";
  float F = 2.5f;
  uint32_t FBits;
  std::memcpy(&FBits, &F, 4);
  const uint64_t L = 0x123456789ull;
  const std::vector<std::vector<uint32_t>> Args = {
      {uint32_t(-42)}, {FBits}, {uint32_t(L), uint32_t(L >> 32)}, {7, uint32_t(-3)}};
  const std::string All = "int -42 uint 4294967254 hex ffffffd6\n"
                          "words and A, 2.50!\n"
                          "long 4886718345 vec 7,-3\n"
                          "plain";

  // Room for all four records: (4 + 3 x 8), (4 + 4 + 8 + 8), (4 + 12 + 12)
  // and 4 bytes.
  PrintfRun Full = runPrintfKernel(IR, 256, Args);
  ASSERT_EQ(Full.Problem, "");
  EXPECT_EQ(Full.Text, All);
  EXPECT_EQ((std::vector<int32_t>{Full.Results.begin(), Full.Results.begin() + 4}),
            (std::vector<int32_t>{0, 0, 0, 0}));

  // A buffer that holds the first two records: the third does not fit and
  // answers -1, its space handed back, so the last one still fits.
  PrintfRun Short = runPrintfKernel(IR, 28 + 24 + 4, Args);
  ASSERT_EQ(Short.Problem, "");
  EXPECT_EQ(Short.Text, "int -42 uint 4294967254 hex ffffffd6\nwords and A, 2.50!\nplain");
  EXPECT_EQ((std::vector<int32_t>{Short.Results.begin(), Short.Results.begin() + 4}),
            (std::vector<int32_t>{0, 0, -1, 0}));
}

// clang widens a float printf argument to double; the kernel still prints
// the float, through a 4-byte record entry, scalar and vector alike.
TEST(PrintfExecution, WidenedFloatsPrintAsFloats) {
  const std::string IR = R"(
@f = private unnamed_addr addrspace(2) constant [12 x i8] c"%f %v2f %d\0A\00"
declare i32 @printf(i8 addrspace(2)*, ...)
define spir_kernel void @k(i32 addrspace(1)* %res, float %x, <2 x float> %v, i32 %i) {
  %p = getelementptr inbounds [12 x i8], [12 x i8] addrspace(2)* @f, i64 0, i64 0
  %d = fpext float %x to double
  %w = fpext <2 x float> %v to <2 x double>
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %p, double %d, <2 x double> %w, i32 %i)
  store i32 %r, i32 addrspace(1)* %res
  ret void
}
)";
  auto bits = [](float F) {
    uint32_t B;
    std::memcpy(&B, &F, 4);
    return B;
  };
  PrintfRun Run =
      runPrintfKernel(IR, 256, {{bits(1.5f)}, {bits(-0.25f), bits(8.0f)}, {5}}, /*Prepare=*/true);
  ASSERT_EQ(Run.Problem, "");
  EXPECT_EQ(Run.Text, "1.500000 -0.250000,8.000000 5\n");
  EXPECT_EQ(Run.Results.at(0), 0);
}

} // namespace
} // namespace pxc::test
