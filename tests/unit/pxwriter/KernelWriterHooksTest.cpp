//===- KernelWriterHooksTest.cpp - Outputs and debug hooks of a kernel ----===//
//
// The output table of a graphics record, built from the output registers
// entered while the kernel is translated, and the points at which the
// kernel writer calls the debug-information builder.

#include "WriterFixture.h"

#include "compute_program.h"
#include "polyvex_listing/PolyvexListing.h"
#include "polyvex_listing/WrittenProgram.h"
#include "pxwriter/PXDebugHooks.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/RecordAllocation.h"
#include "target/ZYTCompileOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Records every call in order; OnStart runs at each function start.
struct RecordingHooks : PXDebugHooks {
  std::vector<std::string> Calls;
  std::function<void(const Function &)> OnStart;

  void markFunctionStart(PXInstList &List, const Function &F) override {
    // With the instructions the list holds before the translation: its
    // opening, and for a coefficient-update task the stores of the values
    // the kernel reads.
    Calls.push_back("start " + F.getName().str() + " " +
                    std::to_string(List.instructions().size()));
    if (OnStart)
      OnStart(F);
  }
  void finishKernel(ComputeKernel &K) override {
    // Called on a filled record whose instructions are emitted.
    Calls.push_back(std::string("finish ") + (K.name ? K.name : "(no name)") +
                    (K.insts ? " with code" : " without code"));
  }
};

// A writer fixture with an output program of Capacity records.
struct HookedWrite : test::WriterFixture {
  ComputeProgram Program = ComputeProgram();
  ZYTCompileOptions Options;
  RecordingHooks Hooks;
  bool Graphics;
  std::unique_ptr<PXKernelRecordWriter> Records;

  HookedWrite(const std::string &IR, const char *Kind, uint32_t Capacity)
      : WriterFixture(IR, Kind), Graphics(Kind != test::OpenCLModule) {
    Program.kernels = static_cast<ComputeKernel *>(recordCalloc(Capacity, sizeof(ComputeKernel)));
    Program.kernelCapacity = Capacity;
    PXKernelWriterInputs Inputs;
    Inputs.options = &Options;
    Inputs.apiInfo = &Info;
    Inputs.program = &Program;
    Inputs.debugHooks = &Hooks;
    Records = std::make_unique<PXKernelRecordWriter>(Writer, Inputs);
  }
  ~HookedWrite() {
    listing::releaseWrittenProgram(Program, Graphics ? listing::RecordFlavour::Graphics
                                                     : listing::RecordFlavour::OpenCL);
  }
  void write(std::vector<Function *> Kernels) { Records->writeKernels(*M, Kernels); }
  std::string listing() const {
    return listing::listProgram(Program, Graphics ? listing::RecordFlavour::Graphics
                                                  : listing::RecordFlavour::OpenCL);
  }
};

const char *const GraphicsKernel = R"(
target triple = "zyt64"
define void @glsl_main() {
  ret void
}
)";

// Output registers: the record's mask covers the slots of every bank-0
// output; outputs of other banks stay out of it.
TEST(KernelWriterHooks, GraphicsOutputTable) {
  struct Output {
    uint32_t Register, Swizzle, Components, Bank;
  };
  struct Case {
    const char *Name;
    std::vector<Output> Outputs;
    uint32_t Slots;
    std::vector<uint32_t> Mask;
  };
  const Case Cases[] = {
      {"none", {}, 0, {}},
      {"one register", {{0, 0, 4, 0}}, 4, {0xF}},
      {"from component y", {{1, 585, 2, 0}}, 7, {0x60}},
      {"from component w", {{2, 1755, 1, 0}}, 12, {0x800}},
      {"banked ones left out", {{0, 0, 4, 3}, {2, 0, 1, 0}}, 9, {0x100}},
      {"only banked ones", {{0, 0, 4, 3}}, 0, {}},
      {"across a word", {{0, 0, 1, 0}, {8, 0, 4, 0}}, 36, {0x1, 0xF}},
      // A later output below an earlier one: the mask still reaches the
      // highest slot.
      {"highest first", {{8, 0, 4, 0}, {1, 0, 1, 0}}, 36, {0x10, 0xF}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    HookedWrite W(GraphicsKernel, test::GLSLModule, 1);
    W.Hooks.OnStart = [&](const Function &) {
      for (const Output &O : C.Outputs) {
        PXOperand Proto;
        Proto.registerKind = PXRK_Temp;
        Proto.dataType = PXDT_Float32;
        Proto.registerNumber = O.Register;
        Proto.swizzle = O.Swizzle;
        Proto.componentCount = O.Components;
        Proto.bank = static_cast<uint8_t>(O.Bank);
        W.Records->addOutputOperand(W.Writer.getOperandFactory().makeOperand(Proto));
      }
    };
    W.write({W.fn("glsl_main")});
    ASSERT_EQ(W.Program.kernelCount, 1u);
    const ComputeKernel &K = W.Program.kernels[0];
    EXPECT_EQ(K.outputSlotCount, C.Slots);
    ASSERT_EQ(K.outputMaskWords, C.Mask.size());
    if (C.Mask.empty()) {
      EXPECT_EQ(K.outputMask, nullptr);
      EXPECT_NE(W.listing().find("outputs 0 slots, 0 mask words\n"), std::string::npos);
      continue;
    }
    ASSERT_NE(K.outputMask, nullptr);
    std::string Expected = "outputs " + std::to_string(C.Slots) + " slots, " +
                           std::to_string(C.Mask.size()) + " mask words\n    mask";
    for (size_t I = 0; I < C.Mask.size(); ++I) {
      EXPECT_EQ(K.outputMask[I], C.Mask[I]) << "word " << I;
      char Word[16];
      std::snprintf(Word, sizeof(Word), " 0x%08x", C.Mask[I]);
      Expected += Word;
    }
    std::string Listing = W.listing();
    EXPECT_NE(Listing.find(Expected + "\n"), std::string::npos) << Listing;
  }
}

// An exhausted heap at any table of a graphics record, the output mask
// included, fails the compile with "Out of memory!" alone, and the builder
// never hears of the unfinished record.
TEST(KernelWriterHooks, ExhaustedHeapAtEveryTable) {
  struct Case {
    const char *IR;
    const char *Kind;
    const char *Kernel;
  };
  const Case Cases[] = {
      {GraphicsKernel, test::GLSLModule, "glsl_main"},
      {R"(
target triple = "zyt64"
define spir_kernel void @k(i32 addrspace(1)* %out) {
  store i32 1, i32 addrspace(1)* %out
  ret void
}
)",
       test::OpenCLModule, "k"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Kernel);
    const std::string Start = std::string("start ") + C.Kernel + " 1";
    bool Succeeded = false;
    for (unsigned N = 1; N < 32 && !Succeeded; ++N) {
      SCOPED_TRACE(N);
      HookedWrite W(C.IR, C.Kind, 1);
      W.Hooks.OnStart = [&](const Function &) {
        PXOperand Proto;
        Proto.registerNumber = 1;
        Proto.componentCount = 4;
        W.Records->addOutputOperand(W.Writer.getOperandFactory().makeOperand(Proto));
      };
      failRecordAllocationAfter(N);
      W.write({W.fn(C.Kernel)});
      failRecordAllocationAfter(0);
      if (!W.Errors.hasErrors()) {
        Succeeded = true;
        EXPECT_EQ(W.Hooks.Calls, (std::vector<std::string>{Start, std::string("finish ") +
                                                                      C.Kernel + " with code"}));
        // Outputs belong to graphics records only.
        if (W.Graphics) {
          ASSERT_NE(W.Program.kernels[0].outputMask, nullptr);
          EXPECT_EQ(W.Program.kernels[0].outputMask[0], 0xF0u);
        } else {
          EXPECT_EQ(W.Program.kernels[0].outputMask, nullptr);
        }
        continue;
      }
      EXPECT_EQ(W.Errors.firstError(), "Out of memory!");
      EXPECT_EQ(W.Errors.errors().size(), 1u) << W.Errors.text();
      // An allocation before the translation fails before the start.
      EXPECT_LE(W.Hooks.Calls.size(), 1u);
      if (!W.Hooks.Calls.empty()) {
        EXPECT_EQ(W.Hooks.Calls[0], Start);
      }
    }
    EXPECT_TRUE(Succeeded);
  }
}

// The outputs are the kernel's own: the next kernel starts without them.
TEST(KernelWriterHooks, OutputsDoNotCarryOverToTheNextKernel) {
  HookedWrite W(R"(
target triple = "zyt64"
define void @glsl_main() {
  ret void
}
define void @second() {
  ret void
}
)",
                test::GLSLModule, 2);
  W.Hooks.OnStart = [&](const Function &F) {
    if (F.getName() != "glsl_main")
      return;
    PXOperand Proto;
    Proto.registerKind = PXRK_Temp;
    Proto.componentCount = 4;
    W.Records->addOutputOperand(W.Writer.getOperandFactory().makeOperand(Proto));
  };
  W.write({W.fn("glsl_main"), W.fn("second")});
  ASSERT_EQ(W.Program.kernelCount, 2u);
  EXPECT_EQ(W.Program.kernels[0].outputSlotCount, 4u);
  EXPECT_EQ(W.Program.kernels[1].outputSlotCount, 0u);
  EXPECT_EQ(W.Program.kernels[1].outputMask, nullptr);
}

// The builder hears of every function list before its translation, the
// kernel first, its callees in call order, the coefficient-update task
// last, and of the record once it is filled; a kernel left unwritten has
// no record to finish.
TEST(KernelWriterHooks, DebugHooksFollowTheWrite) {
  struct Case {
    const char *Name;
    const char *IR;
    const char *Kind;
    std::vector<const char *> Kernels;
    std::vector<std::string> Calls;
  };
  const Case Cases[] = {
      {"kernel and callees",
       R"(
target triple = "zyt64"
define internal void @leaf() {
  ret void
}
define internal void @helper() {
  call void @leaf()
  ret void
}
define spir_kernel void @k() {
  call void @helper()
  ret void
}
)",
       test::OpenCLModule,
       {"k"},
       {"start k 1", "start helper 1", "start leaf 1", "finish k with code"}},
      {"two kernels",
       R"(
target triple = "zyt64"
define spir_kernel void @a() {
  ret void
}
define spir_kernel void @b() {
  ret void
}
)",
       test::OpenCLModule,
       {"b", "a"},
       {"start b 1", "finish b with code", "start a 1", "finish a with code"}},
      {"coefficient-update task",
       R"(
target triple = "zyt64"
define spir_kernel void @k(i32 addrspace(1)* %out) {
  store i32 1, i32 addrspace(1)* %out
  ret void
}
define internal void @__VEM_CoefficientUpdateTask_k(i32 addrspace(1)* %out) {
  ret void
}
!__VEM_CoefficientUpdateTasks = !{!9}
!9 = !{void (i32 addrspace(1)*)* @k, void (i32 addrspace(1)*)* @__VEM_CoefficientUpdateTask_k}
)",
       test::OpenCLModule,
       {"k"},
       {"start k 1", "start __VEM_CoefficientUpdateTask_k 8", "finish k with code"}},
      {"unwritten kernel",
       R"(
target triple = "zyt64"
declare void @nobody()
define spir_kernel void @k() {
  call void @nobody()
  ret void
}
)",
       test::OpenCLModule,
       {"k"},
       {"start k 1"}},
      {"graphics kernel",
       GraphicsKernel,
       test::GLSLModule,
       {"glsl_main"},
       {"start glsl_main 1", "finish glsl_main with code"}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    HookedWrite W(C.IR, C.Kind, static_cast<uint32_t>(C.Kernels.size()));
    std::vector<Function *> Kernels;
    for (const char *Name : C.Kernels)
      Kernels.push_back(W.fn(Name));
    W.write(Kernels);
    EXPECT_EQ(W.Hooks.Calls, C.Calls);
    EXPECT_EQ(W.Program.kernelCount, C.Kernels.size());
  }
}

// Without a builder the writer writes the same record and calls nothing.
TEST(KernelWriterHooks, NoBuilderNoCalls) {
  HookedWrite W(GraphicsKernel, test::GLSLModule, 1);
  PXKernelWriterInputs Inputs = W.Records->getInputs();
  Inputs.debugHooks = nullptr;
  W.Records.reset();
  W.Records = std::make_unique<PXKernelRecordWriter>(W.Writer, Inputs);
  W.write({W.fn("glsl_main")});
  EXPECT_TRUE(W.Hooks.Calls.empty());
  ASSERT_EQ(W.Program.kernelCount, 1u);
  EXPECT_NE(W.Program.kernels[0].insts, nullptr);
}

} // namespace
