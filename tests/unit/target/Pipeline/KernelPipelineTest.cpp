// Whole pipelines over modules as the roads make them: compiles at the same
// time keep their own thresholds, and a graphics-style module stays
// verifier-clean, with the intrinsics LLVM 14's combiner makes (LLVM 11's
// did not) that reach the writer. The OpenCL C kernels that clang-14
// compiles go through the OpenCL pipeline in tests/lit/Pipelines/kernels.
#include "Support/Passes.h"
#include "polyvex_listing/WrittenProgram.h"

#include "target/Pipeline/PipelineSetup.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Verifier.h"

#include <set>
#include <thread>

using namespace llvm;
using namespace pxc;

namespace {

// A kernel with an eight-iteration loop, as clang and mem2reg leave it:
// whether the loop is unrolled depends on the threshold.
const char *const LoopKernel = R"(
target triple = "zyt64"
declare spir_func i64 @_Z13get_global_idj(i32)
define spir_kernel void @fixed_trip(float addrspace(1)* %out) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %acc = phi float [ 0.0, %entry ], [ %sum, %loop ]
  %idx = sext i32 %i to i64
  %p = getelementptr inbounds float, float addrspace(1)* %out, i64 %idx
  %v = load float, float addrspace(1)* %p
  %f = sitofp i32 %i to float
  %m = fmul float %v, %f
  %sum = fadd float %acc, %m
  %next = add nsw i32 %i, 1
  %c = icmp slt i32 %next, 8
  br i1 %c, label %loop, label %exit
exit:
  %id = call spir_func i64 @_Z13get_global_idj(i32 0)
  %q = getelementptr inbounds float, float addrspace(1)* %out, i64 %id
  store float %sum, float addrspace(1)* %q
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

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
      case Intrinsic::smin:
        Found.insert("smin");
        break;
      case Intrinsic::smax:
        Found.insert("smax");
        break;
      case Intrinsic::umin:
        Found.insert("umin");
        break;
      case Intrinsic::umax:
        Found.insert("umax");
        break;
      case Intrinsic::abs:
        Found.insert("abs");
        break;
      case Intrinsic::fshl:
        Found.insert("fshl");
        break;
      case Intrinsic::fshr:
        Found.insert("fshr");
        break;
      default: {
        StringRef Name = II->getCalledFunction()->getName();
        if (Name.startswith("llvm.vector.reduce."))
          Found.insert("vector.reduce");
        // The target's own forms the writer's preparation makes.
        for (const char *Own : {"max", "min", "umax", "umin"})
          if (Name.startswith((Twine("llvm.zyt.") + Own + ".").str()))
            Found.insert(std::string("zyt.") + Own);
      }
      }
    }
}

// The loop kernel through the optimising OpenCL pipeline of a size-aware
// compile with the given unrolling threshold; the module printed.
std::string printOpenCLResult(unsigned UnrollThreshold) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  // The writer at the end of a pipeline writes here.
  listing::OwnedProgram Output(listing::RecordFlavour::OpenCL);
  TM->outputProgram = &Output.Program;
  ZYTCompileOptions &O = TM->getCompileOptions();
  O.sizeAwareCosts = true;
  O.unrollThreshold = UnrollThreshold;
  O.partialUnrollThreshold = std::min(UnrollThreshold, 350u);
  LLVMContext Ctx;
  std::unique_ptr<Module> M =
      test::parseIR(Ctx, LoopKernel, TM->createDataLayout().getStringRepresentation());
  if (!M)
    return {};
  test::runPipeline(buildOpenCLPipeline(*TM, nullptr, /*CallerBuiltinFlag=*/false), *M, *TM);
  return test::printModule(*M);
}

// Compiles running at the same time with different unrolling thresholds
// give the same result as when they run alone: the thresholds travel with
// each compile's target machine, not through process-wide options.
TEST(KernelPipelines, ConcurrentCompilesKeepTheirOwnThresholds) {
  const unsigned Thresholds[] = {20, 850, 60, 400};
  std::vector<std::string> Alone;
  for (unsigned T : Thresholds)
    Alone.push_back(printOpenCLResult(T));
  EXPECT_NE(Alone[0], Alone[1]) << "the thresholds should matter for this kernel";

  std::vector<std::string> Together(std::size(Thresholds));
  std::vector<std::thread> Threads;
  for (size_t I = 0; I < std::size(Thresholds); ++I)
    Threads.emplace_back([&, I] { Together[I] = printOpenCLResult(Thresholds[I]); });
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
  // With loop optimisation the trip-count computations become smax, which
  // reaches the writer as the target's max.
  struct Row {
    PipelineFeatureFlags Features;
    const char *Expected, *ReachingWriter;
  };
  const Row Rows[] = {{0u, "", ""}, {0x7FFD4u, "smax", "zyt.max"}, {0x2C154u, "smax", "zyt.max"}};
  for (const auto &[Features, WithoutWriter, ReachingWriter] : Rows) {
    for (bool Writer : {false, true}) {
      SCOPED_TRACE(Features);
      std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "VK");
      // The writer at the end of a pipeline writes here.
      listing::OwnedProgram Output(listing::RecordFlavour::Graphics);
      TM->outputProgram = &Output.Program;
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
      EXPECT_EQ(join(NewOps, ","), Writer ? ReachingWriter : WithoutWriter);
    }
  }
}

} // namespace
