// OpenCL C kernels compiled with clang-14, retargeted to zyt64 and run
// through the OpenCL pipeline (optimised and not), and a graphics-style
// module through the graphics pipeline: all must stay verifier-clean. Also
// lists the intrinsics LLVM 14's combiner makes (LLVM 11's did not) that
// reach the end of each pipeline, for the writer to accept.
#include "Support/Passes.h"

#include "target/Pipeline/PipelineSetup.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Program.h"

#include <map>
#include <set>
#include <thread>

using namespace llvm;
using namespace pxc;

namespace {

const char *const Kernels[] = {
    "vector_add", "loops",   "local_reduce", "static_local",        "images",  "atomics",
    "calls",      "structs", "math",         "generic_and_globals", "vectors", "private_array",
    "doubles"};

// Compiles one kernel file to textual IR; empty on failure.
std::string compileKernel(StringRef Name) {
  ErrorOr<std::string> Clang = sys::findProgramByName("clang-14");
  if (!Clang) {
    ADD_FAILURE() << "clang-14 not found";
    return {};
  }
  SmallString<128> Source(PIPELINE_KERNEL_DIR);
  sys::path::append(Source, Name + ".cl");
  SmallString<128> Output;
  if (sys::fs::createTemporaryFile("pipeline-kernel", "ll", Output)) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  std::string SourceText = Source.str().str(), OutputText = Output.str().str();
  StringRef Args[] = {*Clang, "-cc1", "-triple", "spir64", "-emit-llvm", "-O0",
                      "-disable-O0-optnone", "-finclude-default-header", "-cl-std=CL2.0",
                      "-o", OutputText, SourceText};
  std::string Error;
  int RC = sys::ExecuteAndWait(*Clang, Args, None, {}, 0, 0, &Error);
  std::string Text;
  if (RC == 0) {
    if (auto Buffer = MemoryBuffer::getFile(OutputText))
      Text = (*Buffer)->getBuffer().str();
  } else {
    ADD_FAILURE() << Name.str() << ": clang failed " << Error;
  }
  sys::fs::remove(OutputText);
  return Text;
}

const std::map<std::string, std::string> &kernelIR() {
  static const std::map<std::string, std::string> IR = [] {
    std::map<std::string, std::string> Map;
    for (const char *K : Kernels)
      Map[K] = compileKernel(K);
    return Map;
  }();
  return IR;
}

std::unique_ptr<Module> loadRetargeted(LLVMContext &Ctx, const std::string &IR,
                                       ZYTTargetMachine &TM) {
  std::unique_ptr<Module> M = test::parseIR(Ctx, IR);
  if (M) {
    M->setTargetTriple("zyt64");
    M->setDataLayout(TM.createDataLayout());
  }
  return M;
}

// The operations of LLVM 14's combiner that LLVM 11's did not create.
void collectNewOperations(const Module &M, std::set<std::string> &Found) {
  for (const Function &F : M)
    for (const Instruction &I : instructions(F)) {
      if (isa<FreezeInst>(I)) {
        Found.insert("freeze");
        continue;
      }
      const auto *II = dyn_cast<IntrinsicInst>(&I);
      if (!II)
        continue;
      switch (II->getIntrinsicID()) {
      case Intrinsic::smin: Found.insert("smin"); break;
      case Intrinsic::smax: Found.insert("smax"); break;
      case Intrinsic::umin: Found.insert("umin"); break;
      case Intrinsic::umax: Found.insert("umax"); break;
      case Intrinsic::abs: Found.insert("abs"); break;
      case Intrinsic::fshl: Found.insert("fshl"); break;
      case Intrinsic::fshr: Found.insert("fshr"); break;
      default:
        if (II->getCalledFunction()->getName().startswith("llvm.vector.reduce."))
          Found.insert("vector.reduce");
      }
    }
}

std::string runOpenCL(const std::string &IR, bool Optimise, unsigned UnrollThreshold,
                      std::set<std::string> *NewOps) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  ZYTCompileOptions &O = TM->getCompileOptions();
  O.disableOptimisations = !Optimise;
  O.sizeAwareCosts = true;
  O.unrollThreshold = UnrollThreshold;
  O.partialUnrollThreshold = std::min(UnrollThreshold, 350u);
  LLVMContext Ctx;
  std::unique_ptr<Module> M = loadRetargeted(Ctx, IR, *TM);
  if (!M)
    return {};
  test::runPipeline(buildOpenCLPipeline(*TM, nullptr, /*CallerBuiltinFlag=*/false), *M, *TM);
  std::string Errors;
  raw_string_ostream ES(Errors);
  EXPECT_FALSE(verifyModule(*M, &ES)) << ES.str();
  if (NewOps)
    collectNewOperations(*M, *NewOps);
  return test::printModule(*M);
}

TEST(KernelPipelines, OpenCLKernelsStayVerifierClean) {
  std::map<bool, std::set<std::string>> NewOps;
  for (const auto &Entry : kernelIR()) {
    ASSERT_FALSE(Entry.second.empty()) << Entry.first;
    for (bool Optimise : {true, false}) {
      SCOPED_TRACE(Entry.first + (Optimise ? " optimised" : " unoptimised"));
      std::string Out = runOpenCL(Entry.second, Optimise, 850, &NewOps[Optimise]);
      // Every kernel survives the pipeline.
      EXPECT_NE(Out.find("spir_kernel"), std::string::npos);
    }
  }
  // What the writer must accept at the end of the OpenCL pipeline.
  EXPECT_EQ(join(NewOps[true], ","), "abs,fshl");
  EXPECT_EQ(join(NewOps[false], ","), "");
}

// Compiles running at the same time with different unrolling thresholds
// give the same result as when they run alone: the thresholds travel with
// each compile's target machine, not through process-wide options.
TEST(KernelPipelines, ConcurrentCompilesKeepTheirOwnThresholds) {
  const std::string &IR = kernelIR().at("loops");
  ASSERT_FALSE(IR.empty());
  const unsigned Thresholds[] = {20, 850, 60, 400};
  std::vector<std::string> Alone;
  for (unsigned T : Thresholds)
    Alone.push_back(runOpenCL(IR, true, T, nullptr));
  EXPECT_NE(Alone[0], Alone[1]) << "the thresholds should matter for this kernel";

  std::vector<std::string> Together(std::size(Thresholds));
  std::vector<std::thread> Threads;
  for (size_t I = 0; I < std::size(Thresholds); ++I)
    Threads.emplace_back([&, I] { Together[I] = runOpenCL(IR, true, Thresholds[I], nullptr); });
  for (std::thread &T : Threads)
    T.join();
  for (size_t I = 0; I < std::size(Thresholds); ++I)
    EXPECT_EQ(Together[I], Alone[I]) << "threshold " << Thresholds[I];
}

// A fragment shader as the GLSL road makes it: helpers to inline, a loop,
// private arrays, vector maths and an unused function.
const char *const FragmentShader = R"(
target triple = "zyt64"
@colour = global <4 x float> zeroinitializer
@weights = internal constant [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0]
@u_count = external addrspace(1) global i32

define internal float @weight(i32 %i) {
  %p = getelementptr [4 x float], [4 x float]* @weights, i32 0, i32 %i
  %w = load float, float* %p
  ret float %w
}

define internal void @unused() {
  ret void
}

define void @glsl_main() {
entry:
  %acc = alloca <4 x float>
  store <4 x float> zeroinitializer, <4 x float>* %acc
  %n = load i32, i32 addrspace(1)* @u_count
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %idx = and i32 %i, 3
  %w = call float @weight(i32 %idx)
  %v = insertelement <4 x float> undef, float %w, i32 0
  %s = shufflevector <4 x float> %v, <4 x float> undef, <4 x i32> zeroinitializer
  %old = load <4 x float>, <4 x float>* %acc
  %sum = fadd <4 x float> %old, %s
  store <4 x float> %sum, <4 x float>* %acc
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = load <4 x float>, <4 x float>* %acc
  store <4 x float> %r, <4 x float>* @colour
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

TEST(KernelPipelines, GraphicsModuleStaysVerifierClean) {
  // With loop optimisation the trip-count computations become smax.
  const std::pair<PipelineFeatureFlags, const char *> Rows[] = {
      {0u, ""}, {0x7FFD4u, "smax"}, {0x2C154u, "smax"}};
  for (const auto &[Features, Expected] : Rows) {
    for (bool Writer : {false, true}) {
      SCOPED_TRACE(Features);
      std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "VK");
      TM->getCompileOptions().forceFragmentMediumPrecision = true;
      LLVMContext Ctx;
      std::unique_ptr<Module> M = test::parseIR(Ctx, FragmentShader);
      ASSERT_TRUE(M);
      M->setDataLayout(TM->createDataLayout());
      test::runPipeline(buildGraphicsPipeline(*TM, *M, Features, nullptr, Writer), *M, *TM);
      std::string Errors;
      raw_string_ostream ES(Errors);
      EXPECT_FALSE(verifyModule(*M, &ES)) << ES.str();
      EXPECT_TRUE(M->getFunction("glsl_main"));
      std::set<std::string> NewOps;
      collectNewOperations(*M, NewOps);
      EXPECT_EQ(join(NewOps, ","), Expected);
    }
  }
}

} // namespace
