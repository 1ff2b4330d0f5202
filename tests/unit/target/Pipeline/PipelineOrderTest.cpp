// Pass-order snapshots: the passes each pipeline runs for a table of
// feature words and options, recorded through instrumentation callbacks.
#include "Support/Passes.h"
#include "polyvex_listing/WrittenProgram.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PassTable.h"
#include "target/Pipeline/PipelineSetup.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <set>

using namespace llvm;
using namespace pxc;
namespace PF = pxc::PipelineFeature;

namespace {

using Names = std::vector<std::string>;

// One entry point and no loops: every function-group pass runs once.
const char *const GraphicsModule = R"(
target triple = "zyt64"
@out = global float 0.0
define void @glsl_main() {
  store float 1.0, float* @out
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// OpenCL counterpart of the module above: one kernel, no loop, no call and no precision mark. With
// a single function, a function pass shows up once for each place it has in the pipeline. The text
// has no data layout; runOpenCL sets one.
const char *const OpenCLModule = R"(
target triple = "zyt64"
define spir_kernel void @k(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Settings of one graphics run. The rows of GatedBits fill it by position, so field order matters:
// {0, false, false, true} turns on FilterEmulation alone, and {0, false, false, false, true, text}
// turns on ForceMedium and replaces the module. A new field belongs at the end with a default, or
// those rows change meaning.
struct GraphicsRun {
  PipelineFeatureFlags Features = 0;
  // Off by default, unlike in OpenCLRun, so a graphics list stops before the writer's two passes
  // unless a test asks for them.
  bool AddWriter = false;
  bool Extend = false;
  // Takes effect only together with the VulkanModule feature bit, as two rows of GatedBits check.
  bool FilterEmulation = false;
  // Takes effect only when the module is marked as a fragment shader; a vertex shader or a missing
  // shader type leaves the pass out.
  bool ForceMedium = false;
  const char *IR = GraphicsModule;
};

// Builds the graphics pipeline for R, runs it on a freshly parsed module and returns the pass
// names in the order they were recorded. Module, context, target machine and callbacks are new for
// each call, so one run's settings do not reach the next.
Names runGraphics(const GraphicsRun &R) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "VK");
  // The writer at the end of a pipeline writes here.
  listing::OwnedProgram Output(listing::RecordFlavour::Graphics);
  // The machine keeps a pointer to the program inside Output, so Output has to stay alive until
  // the pipeline has run.
  TM->outputProgram = &Output.Program;
  TM->getCompileOptions().filterEmulation = R.FilterEmulation;
  TM->getCompileOptions().forceFragmentMediumPrecision = R.ForceMedium;
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, R.IR);
  // The module text names only a triple. The layout has to be in place before the pipeline runs,
  // or passes would work out sizes and alignments from LLVM's default layout and not from the
  // target's.
  M->setDataLayout(TM->createDataLayout());
  PassInstrumentationCallbacks PIC;
  // Has to be set up on PIC before the run, and the same PIC has to go to reportingTo below;
  // otherwise no names would be collected.
  test::PassRecorder Recorder(PIC);
  GraphicsPipelineExtension Ext;
  // Left empty, it adds no pass. When R.Extend is set, the one pass it adds acts as a marker: its
  // place in the list shows where the builder calls the extension.
  if (R.Extend)
    Ext = [](ModulePassManager &MPM) { MPM.addPass(PreSerializationModuleUpdatePass()); };
  // The builder takes the module as well as the feature word because the choice of passes also
  // depends on the module, for example on its shader type when ForceMedium is set.
  test::runPipeline(buildGraphicsPipeline(*TM, *M, R.Features, Ext, R.AddWriter), *M, *TM,
                    test::reportingTo(PIC));
  // verifyModule returns true for a broken module and prints the reason to errs(). Every snapshot
  // therefore also checks that the pipeline leaves valid IR behind.
  EXPECT_FALSE(verifyModule(*M, &errs()));
  return Recorder.Names;
}

// Settings of one OpenCL run, also filled by position in the tables below: {true} is the short
// path, {false, false, true} sets CoefficientUpdate, {false, false, false, false, true} sets
// Extend. AddWriter is the sixth value and PassList the seventh.
struct OpenCLRun {
  bool DisableOptimisations = false;
  bool CoefficientOptimisation = false;
  bool CoefficientUpdate = false;
  bool EmulateDoubles = false;
  bool Extend = false;
  // Handed to the builder only. With PassList set it has no effect, and the text of the list
  // decides whether the writer runs.
  bool AddWriter = true;
  // Parses this pass list instead of calling the builder.
  const char *PassList = nullptr;
};

// Follows the same steps as runGraphics, but the pipeline comes either from the builder or from a
// parsed pass list. The feature switches travel in the machine's compile options and not in a
// feature word.
Names runOpenCL(const OpenCLRun &R) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  // The writer at the end of a pipeline writes here.
  listing::OwnedProgram Output(listing::RecordFlavour::OpenCL);
  TM->outputProgram = &Output.Program;
  // A reference, not a copy: the assignments below have to reach the target machine, and have to
  // do so before the pipeline is built from it.
  ZYTCompileOptions &O = TM->getCompileOptions();
  O.disableOptimisations = R.DisableOptimisations;
  O.coefficientOptimisation = R.CoefficientOptimisation;
  O.coefficientUpdate = R.CoefficientUpdate;
  O.emulateDoublePrecision = R.EmulateDoubles;
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, OpenCLModule);
  M->setDataLayout(TM->createDataLayout());
  PassInstrumentationCallbacks PIC;
  test::PassRecorder Recorder(PIC);
  OpenCLPipelineExtension Ext;
  // Again a marker for the point where the extension is called. This extension type also receives
  // the target machine, which the marker does not need.
  if (R.Extend)
    Ext = [](ModulePassManager &MPM, ZYTTargetMachine &) { MPM.addPass(RecompilePass()); };
  // The parsed route passes on neither Ext nor AddWriter, so a row with a PassList can vary only
  // the compile options and the text itself.
  if (R.PassList)
    test::runPassPipeline(*M, R.PassList, *TM, test::reportingTo(PIC));
  else
    test::runPipeline(buildOpenCLPipeline(*TM, Ext, /*CallerBuiltinFlag=*/false, R.AddWriter), *M,
                      *TM, test::reportingTo(PIC));
  EXPECT_FALSE(verifyModule(*M, &errs()));
  return Recorder.Names;
}

// Compares whole names, so a templated pass has to be spelt with its arguments, as in ORERequire.
// A prefix does not match.
size_t count(const Names &N, StringRef Name) { return std::count(N.begin(), N.end(), Name); }
bool has(const Names &N, StringRef Name) { return count(N, Name) != 0; }
// Returns N.size() when Name is absent. Callers test for presence by comparing with N.size(), and
// the smaller of two results is the earlier pass even if the other one did not run.
size_t firstIndex(const Names &N, StringRef Name) {
  return std::find(N.begin(), N.end(), Name) - N.begin();
}

// One name per line, so a failed comparison of two joined lists prints as a readable difference by
// line. The qualified call picks LLVM's join and not this function.
std::string join(const Names &N) { return llvm::join(N.begin(), N.end(), "\n"); }

// RequireAnalysisPass is itself a pass, whose job is to have an analysis computed and cached, so
// it is recorded in the list like the others.
const char *const ORERequire = "RequireAnalysisPass<OptimizationRemarkEmitterAnalysis, Function>";

TEST(GraphicsPipelineOrder, NoFeatures) {
  // The baseline that runs with feature word 0 and no options. Repeats count as well as order:
  // EarlyCSEPass, GlobalOptPass, SimplifyCFGPass and BreakConstExprPass each stand at two places,
  // and losing either one fails the test.
  Names Expected = {"InitPrivateVarsPass",
                    "PromotePass",
                    "ForceNoContractPass",
                    "GVNPass",
                    "GlobalOptPass",
                    "FoldLoadUniformStaticOffsetsInPhiPass",
                    "RemoveSingleEntryGlobalLoadPass",
                    "LegaliseTypesPass",
                    "InstSimplifyPass",
                    "EliminateSpuriousOptsPass",
                    "ZYTLLVMIntrinsicLowerPass",
                    "SROAPass",
                    "EarlyCSEPass",
                    "RepeatedIfRewritePass",
                    "SimplifyCFGPass",
                    "InstCombinePass",
                    "ReassociatePass",
                    "EarlyCSEPass",
                    "GlobalOptPass",
                    "SCCPPass",
                    "SimplifyTrigonometricExpressionsPass",
                    "RewriteToAsyncCopyPass",
                    "ReplaceLoadsPass",
                    "DSEPass",
                    "ADCEPass",
                    "SimplifyCFGPass",
                    "UnifyFunctionExitNodesWrapperPass",
                    "BreakConstExprPass",
                    "NewLowerPointerCastsPass",
                    "VectorPackUnpackPass",
                    "BreakConstExprPass",
                    "LowerDynamicIndicesPass",
                    "GLSLHWErratumWorkAroundPass",
                    "DisambiguatePtrBasePass"};
  EXPECT_EQ(join(runGraphics({})), join(Expected));
}

TEST(GraphicsPipelineOrder, EveryFeatureWithWriterAndExtension) {
  GraphicsRun R;
  // Sets bits 2, 4 and 6 to 18 and leaves bits 0, 1, 3 and 5 clear. The same word appears in two
  // later tests, so a newly used feature bit has to be added in all three places.
  R.Features = 0x7FFD4;
  R.AddWriter = true;
  R.Extend = true;
  R.FilterEmulation = true;
  R.ForceMedium = true;
  // The baseline passes keep their relative order here, with the optional ones slotted in between.
  // The end of the list fixes the closing sequence: precision passes first, then the extension's
  // marker, then PXWriterPreparePass and PXWriterPass.
  Names Expected = {"InitPrivateVarsPass",
                    "AllocaPromoteReadOnlyPass",
                    "ADCEPass",
                    "LegaliseTypesPass",
                    "BuiltinsWriterPass",
                    "DoubleSupportPass",
                    "PostOrderFunctionAttrsPass",
                    "ArgumentPromotionPass",
                    "ArgCopyPropPass",
                    "InlineAnalysisPass",
                    "InlineFunctionsPass",
                    "PromotePass",
                    "LeanAlwaysInlinerPass",
                    "RemoveDeadFunctionsPass",
                    "DeadArgumentEliminationPass",
                    "PromotePass",
                    "SpecialCasePrecisionPass",
                    "ForceNoContractPass",
                    "UnreachableBlockElimPass",
                    "SimplifyCFGPass",
                    "UnifyFunctionExitNodesWrapperPass",
                    "TessControlLoopPass",
                    "GVNPass",
                    "GlobalOptPass",
                    "IPSCCPPass",
                    "ModuleInlinerWrapperPass",
                    "FilterEmulationForVulkanPass",
                    "FoldLoadUniformStaticOffsetsInPhiPass",
                    "RemoveSingleEntryGlobalLoadPass",
                    "LegaliseTypesPass",
                    "InstSimplifyPass",
                    "EliminateSpuriousOptsPass",
                    "ZYTLLVMIntrinsicLowerPass",
                    "SimplifyGLSLLibFunctionsPass",
                    "SROAPass",
                    "EarlyCSEPass",
                    "RepeatedIfRewritePass",
                    "SimplifyCFGPass",
                    "InstCombinePass",
                    "ReassociatePass",
                    "EarlyCSEPass",
                    "GlobalOptPass",
                    ORERequire,
                    "InstCombinePass",
                    "EarlyCSEPass",
                    "LoopUnrollPass",
                    "InstSimplifyPass",
                    "SCCPPass",
                    "SimplifyTrigonometricExpressionsPass",
                    "RewriteToAsyncCopyPass",
                    "ReplaceLoadsPass",
                    "DSEPass",
                    "ADCEPass",
                    "SimplifyCFGPass",
                    "SinkingPass",
                    "UnifyFunctionExitNodesWrapperPass",
                    "BreakConstExprPass",
                    "SubDwordPackPass",
                    "NewLowerPointerCastsPass",
                    "VectorPackUnpackPass",
                    "BreakConstExprPass",
                    "LowerDynamicIndicesPass",
                    "GLSLHWErratumWorkAroundPass",
                    "MemOptPass",
                    "DisambiguatePtrBasePass",
                    "FoldStaticOffsetsPass",
                    "HalfSupportPass",
                    "ForceMediumPrecisionPass",
                    "PreSerializationModuleUpdatePass",
                    "PXWriterPreparePass",
                    "PXWriterPass"};
  EXPECT_EQ(join(runGraphics(R)), join(Expected));
}

// Bits that only take effect together with others, and option gates.
TEST(GraphicsPipelineOrder, GatedBits) {
  // A row names only the passes that must or must not run, not their order, so a change elsewhere
  // in the pipeline leaves the table alone. Order is the business of the two snapshots above.
  struct Row {
    const char *What;
    GraphicsRun Run;
    std::vector<const char *> Present, Absent;
  };
  // Rows that belong together show which bit controls a pass. TessControlCleanup alone brings
  // neither tessellation pass, while TessControlLoops alone brings both, so the loops bit is the
  // one that opens that group.
  const Row Rows[] = {
      {"vulkanModule alone",
       {PF::VulkanModule},
       {"SimplifyGLSLLibFunctionsPass", "MemOptPass"},
       {"BuiltinsWriterPass", "FilterEmulationForVulkanPass"}},
      {"promoteArguments without the built-in block",
       {PF::PromoteArguments},
       {},
       {"ArgumentPromotionPass", "BuiltinsWriterPass", "PostOrderFunctionAttrsPass"}},
      {"tessControlCleanup without tessControlLoops",
       {PF::TessControlCleanup},
       {},
       {"UnreachableBlockElimPass", "TessControlLoopPass"}},
      {"tessControlLoops without cleanup",
       {PF::TessControlLoops},
       {"UnreachableBlockElimPass", "TessControlLoopPass"},
       {}},
      {"filterEmulation without vulkanModule",
       {0, false, false, true},
       {},
       {"FilterEmulationForVulkanPass"}},
      {"filterEmulation with vulkanModule",
       {PF::VulkanModule, false, false, true},
       {"FilterEmulationForVulkanPass"},
       {}},
      {"lowerBuiltins only",
       {PF::LowerBuiltins},
       {"BuiltinsWriterPass", "PostOrderFunctionAttrsPass", "RemoveDeadFunctionsPass"},
       {"ArgCopyPropPass", "DoubleSupportPass", "IPSCCPPass"}},
      {"memoryOptimisation", {PF::MemoryOptimisation}, {"MemOptPass"}, {}},
      {"interproceduralInline",
       {PF::InterproceduralInline},
       {"IPSCCPPass", "ModuleInlinerWrapperPass"},
       {"BuiltinsWriterPass"}},
      {"forceFragmentMediumPrecision on a vertex shader",
       {0, false, false, false, true,
        "target triple = \"zyt64\"\ndefine void @glsl_main() {\n ret void\n}\n"
        "!glsl.shader_type = !{!0}\n!0 = !{!\"Vertex\"}\n"},
       {},
       {"ForceMediumPrecisionPass"}},
      {"forceFragmentMediumPrecision without shader type",
       {0, false, false, false, true,
        "target triple = \"zyt64\"\n!SPV.API.talq = !{}\ndefine void @glsl_main() {\n ret "
        "void\n}\n"},
       {},
       {"ForceMediumPrecisionPass"}},
      {"forceFragmentMediumPrecision on a fragment shader",
       {0, false, false, false, true},
       {"ForceMediumPrecisionPass"},
       {}},
  };
  for (const Row &R : Rows) {
    Names N = runGraphics(R.Run);
    for (const char *P : R.Present)
      EXPECT_TRUE(has(N, P)) << R.What << ": " << P << " missing";
    for (const char *A : R.Absent)
      EXPECT_FALSE(has(N, A)) << R.What << ": " << A << " present";
  }
  // earlyDeadCodeElimination without vulkanModule: ADCE first, no early
  // legalisation; and the other way round.
  Names Early = runGraphics({PF::EarlyDeadCodeElimination});
  // In the lists above, InitPrivateVarsPass stands at index 0, so index 1 is the slot of the early
  // pass. PromotePass at index 2 shows that the other early pass did not come along.
  EXPECT_EQ(Early[1], "ADCEPass");
  EXPECT_EQ(Early[2], "PromotePass");
  Names Vulkan = runGraphics({PF::VulkanModule});
  EXPECT_EQ(Vulkan[1], "LegaliseTypesPass");
  EXPECT_EQ(Vulkan[2], "PromotePass");
}

TEST(GraphicsPipelineOrder, WriterIsLastAfterTheExtension) {
  GraphicsRun R;
  // The feature word holds this single bit, so the order at the end is also checked without the
  // other optional passes.
  R.Features = PF::PackSubDwordTypes;
  R.AddWriter = true;
  R.Extend = true;
  Names N = runGraphics(R);
  // Stops the test on a short list before the indexing below; N.size() - 3 is unsigned and would
  // wrap around to a huge index.
  ASSERT_GE(N.size(), 4u);
  EXPECT_EQ(N.back(), "PXWriterPass");
  EXPECT_EQ(N[N.size() - 2], "PXWriterPreparePass");
  EXPECT_EQ(N[N.size() - 3], "PreSerializationModuleUpdatePass");
  EXPECT_LT(firstIndex(N, "FoldStaticOffsetsPass"), firstIndex(N, "HalfSupportPass"));
  // Without the writer neither FoldStaticOffsetsPass nor the writer's passes
  // run.
  R.AddWriter = false;
  // Features and extension stay as they were, so every difference from the first run comes from
  // the writer switch. The extension's pass is now the last one.
  N = runGraphics(R);
  EXPECT_FALSE(has(N, "PXWriterPass"));
  EXPECT_FALSE(has(N, "PXWriterPreparePass"));
  EXPECT_FALSE(has(N, "FoldStaticOffsetsPass"));
  EXPECT_EQ(N.back(), "PreSerializationModuleUpdatePass");
}

// Without an extension nothing of LLVM's follows the passes that set
// precision marks: a module that brings none runs without the keeper.
TEST(GraphicsPipelineOrder, NothingOfLLVMsAfterThePrecisionPasses) {
  // Extend stays false because an extension may add passes of any origin, and the rule below
  // covers only what the builder itself adds.
  GraphicsRun R;
  R.Features = 0x7FFD4;
  R.AddWriter = true;
  R.ForceMedium = true;
  Names N = runGraphics(R);
  // Takes the earlier of the two passes. In the full list that is HalfSupportPass, so
  // ForceMediumPrecisionPass is itself among the names the loop checks.
  size_t First =
      std::min(firstIndex(N, "HalfSupportPass"), firstIndex(N, "ForceMediumPrecisionPass"));
  // Catches the case where neither pass ran: both indices would equal N.size(), and the loop would
  // pass without checking anything.
  ASSERT_LT(First, N.size());
  // A name found in the own-pass table belongs to this project. A null result means a pass from
  // elsewhere, which could drop or move the marks just set.
  for (size_t I = First + 1; I < N.size(); ++I)
    EXPECT_NE(findOwnPassByClassName(N[I]), nullptr) << N[I];
}

// The keeper has marks to follow when the module brings one, in any
// function, or calls a built-in at relaxed precision, whose body carries
// them; other metadata and plain built-ins bring none.
TEST(GraphicsPipelinePrecision, KeeperOnlyForModulesThatCanCarryMarks) {
  // InF and InG are metadata suffixes for the arithmetic instruction in @f and in @g, and Callee
  // is the built-in that @f calls. Testing both functions shows that the search does not stop
  // after the first one.
  struct Row {
    const char *What, *InF, *InG, *Callee;
    bool Keeps;
  } Rows[] = {
      {"no mark", "", "", "_Z6lengthDv3_f", false},
      {"a mark in the first function", ", !mediumPrecision !0", "", "_Z6lengthDv3_f", true},
      {"a mark in the last function", "", ", !mediumPrecision !0", "_Z6lengthDv3_f", true},
      {"other metadata only", ", !fpmath !1", "", "_Z6lengthDv3_f", false},
      {"a relaxed built-in", "", "", "\"_Z8l:lengthDv3_f\"", true},
  };
  for (const Row &R : Rows) {
    LLVMContext Ctx;
    // Both metadata nodes are defined in every variant, so any suffix resolves. The relaxed callee
    // brings its own quotes because its name contains a colon, which an unquoted IR name cannot
    // hold.
    std::string IR = std::string("declare float @") + R.Callee + "(<3 x float>)\n" +
                     "define float @f(<3 x float> %v) {\n  %l = call float @" + R.Callee +
                     "(<3 x float> %v)\n  %y = fadd float %l, 1.0" + R.InF +
                     "\n  ret float %y\n}\n" +
                     "define float @g(float %x) {\n  %y = fmul float %x, 2.0" + R.InG +
                     "\n  ret float %y\n}\n!0 = !{}\n!1 = !{float 2.5}\n";
    std::unique_ptr<Module> M = test::parseIR(Ctx, IR);
    ASSERT_TRUE(M) << R.What;
    // Asks the predicate directly, without building or running a pipeline, so a failure points at
    // the decision itself.
    EXPECT_EQ(graphicsPipelineKeepsPrecisionMarks(*M), R.Keeps) << R.What;
  }
}

TEST(GraphicsPipelineOrder, FastMathWordOfBuiltinsWriter) {
  TargetOptions O;
  // With no option and no feature the word is already 0x19. The cases below add 0x2 and 0x4 to it.
  EXPECT_EQ(graphicsBuiltinsFastMathFlags(O, 0), 0x19u);
  O.NoNaNsFPMath = true;
  O.NoInfsFPMath = true;
  // NoNaNsFPMath adds 0x2 and NoInfsFPMath adds 0x4: 0x19 | 0x2 | 0x4 = 0x1F.
  EXPECT_EQ(graphicsBuiltinsFastMathFlags(O, PF::VulkanModule), 0x1Fu);
  // The options are the same as for the line above, but without the VulkanModule bit 0x4 stays
  // out: 0x19 | 0x2 = 0x1B.
  EXPECT_EQ(graphicsBuiltinsFastMathFlags(O, PF::LowerBuiltins), 0x1Bu);
  O.NoNaNsFPMath = false;
  // With NoNaNsFPMath off again only the other bit is added: 0x19 | 0x4 = 0x1D.
  EXPECT_EQ(graphicsBuiltinsFastMathFlags(O, PF::VulkanModule), 0x1Du);

  TargetOptions C;
  // OpenCL has no fixed part: the word starts at 0, and the two options add the same 0x4 and 0x2
  // as in graphics, with no feature bit needed.
  EXPECT_EQ(openCLBuiltinsFastMathFlags(C), 0u);
  C.NoInfsFPMath = true;
  EXPECT_EQ(openCLBuiltinsFastMathFlags(C), 0x4u);
  C.NoNaNsFPMath = true;
  EXPECT_EQ(openCLBuiltinsFastMathFlags(C), 0x6u);
  C.UnsafeFPMath = true;
  // UnsafeFPMath sets every bit and does not merely add one. The last check clears the other two
  // options and still expects the full word.
  EXPECT_EQ(openCLBuiltinsFastMathFlags(C), 0xFFFFFFFFu);
  C.NoInfsFPMath = C.NoNaNsFPMath = false;
  EXPECT_EQ(openCLBuiltinsFastMathFlags(C), 0xFFFFFFFFu);
}

// The settings each pipeline hands BuiltinsWriterPass, as its printed
// parameters show them.
std::string builtinsWriterSettings(ModulePassManager &&MPM) {
  // Prints the pipeline with class names left as they are, then cuts out the first
  // BuiltinsWriterPass entry up to its closing bracket. Returns an empty string if the pipeline
  // has no such pass, which then fails the comparison in the caller.
  std::string Text;
  raw_string_ostream OS(Text);
  MPM.printPipeline(OS, [](StringRef Name) { return Name; });
  StringRef All(OS.str());
  size_t Start = All.find("BuiltinsWriterPass<");
  if (Start == StringRef::npos)
    return "";
  StringRef From = All.drop_front(Start);
  // The first closing bracket after the name ends the entry, because the settings contain none
  // themselves. The + 1 keeps the bracket in the result.
  return From.take_front(From.find('>') + 1).str();
}

TEST(PipelineOrder, BuiltinsWriterSettings) {
  // OpenCL selects the builder, the next two flags go into the compile options, CallerBuiltinFlag
  // is an argument of the OpenCL builder, and UnsafeFPMath goes into the TargetOptions the machine
  // is made with.
  struct Row {
    const char *What;
    bool OpenCL;
    bool NonUniformWorkGroups, CoefficientUpdate, CallerBuiltinFlag, UnsafeFPMath;
    const char *Expected;
  };
  // The printed fast-math word is decimal: 4294967295 is 0xFFFFFFFF from unsafe math, and 25 is
  // the 0x19 that graphics starts from. The graphics row sets both OpenCL options and still
  // expects zeros, so neither may leak into that pipeline.
  const Row Rows[] = {
      {"OpenCL, defaults", true, false, false, false, false,
       "BuiltinsWriterPass<fast-math=0;relaxed-precision=0;non-uniform-work-groups=0;"
       "generator-option=0>"},
      // The non-uniform byte, not coefficientUpdate.
      {"OpenCL, non-uniform work-groups", true, true, false, false, false,
       "BuiltinsWriterPass<fast-math=0;relaxed-precision=0;non-uniform-work-groups=1;"
       "generator-option=0>"},
      {"OpenCL, coefficient update", true, false, true, false, false,
       "BuiltinsWriterPass<fast-math=0;relaxed-precision=0;non-uniform-work-groups=0;"
       "generator-option=0>"},
      {"OpenCL, caller flag and unsafe math", true, false, false, true, true,
       "BuiltinsWriterPass<fast-math=4294967295;relaxed-precision=0;"
       "non-uniform-work-groups=0;generator-option=1>"},
      {"graphics ignores the OpenCL byte", false, true, true, false, false,
       "BuiltinsWriterPass<fast-math=25;relaxed-precision=0;non-uniform-work-groups=0;"
       "generator-option=0>"},
  };
  for (const Row &R : Rows) {
    TargetOptions Options;
    Options.UnsafeFPMath = R.UnsafeFPMath;
    std::unique_ptr<ZYTTargetMachine> TM =
        test::makeMachine("zyt64", R.OpenCL ? "CL" : "VK", Options);
    listing::OwnedProgram Output(R.OpenCL ? listing::RecordFlavour::OpenCL
                                          : listing::RecordFlavour::Graphics);
    TM->outputProgram = &Output.Program;
    TM->getCompileOptions().nonUniformWorkGroups = R.NonUniformWorkGroups;
    TM->getCompileOptions().coefficientUpdate = R.CoefficientUpdate;
    std::string Settings;
    if (R.OpenCL) {
      // The pipeline is only built and printed, never run, so this branch needs no module. A null
      // extension adds no passes.
      Settings = builtinsWriterSettings(buildOpenCLPipeline(*TM, nullptr, R.CallerBuiltinFlag));
    } else {
      LLVMContext Ctx;
      std::unique_ptr<Module> M = test::parseIR(Ctx, GraphicsModule);
      // LowerBuiltins is the bit that brings BuiltinsWriterPass into the graphics pipeline; with a
      // feature word of 0 there would be no entry to cut out.
      Settings = builtinsWriterSettings(
          buildGraphicsPipeline(*TM, *M, PF::LowerBuiltins, nullptr, /*AddWriter=*/false));
    }
    EXPECT_EQ(Settings, R.Expected) << R.What;
  }
}

// The start of the pipeline up to the point where the optimised and the short path part. Both
// snapshots use it, so an edit here changes what both expect; the short path first removes the
// optimising passes from its copy.
const Names OpenCLHead = {"LowerImageStackSlotsPass",
                          "RemoveDeadFunctionsPass",
                          "EnforceOCLAlignmentPass",
                          "RemovePointerCastsPass",
                          "PromotePass",
                          "GVNPass",
                          "LowerIndirectCallsPass",
                          "NarrowRangeCopiesPass",
                          "PromoteEnqueueRecordsPass",
                          "FoldAgreedRangeWordsPass",
                          "DuplicateKernelsPass",
                          "PipeSupportPass",
                          "MarkupUsedIdsPass",
                          "SimplifyOCLLibFunctionsPass",
                          "BuiltinsWriterPass",
                          "AtomicFuncSupportPass",
                          "UniqueFunctionCallsPass",
                          "GenericAddressSpaceSupportPass",
                          "RemoveDeadFunctionsPass",
                          "ReplaceMatmulByBuiltinPass",
                          "InlineFunctionsPass",
                          "LeanAlwaysInlinerPass",
                          "RemoveDeadFunctionsPass",
                          "FoldAgreedRangeWordsPass",
                          "ExpandWorkGroupSizeQueriesPass"};

// Joins the parts in the order given and keeps repeats, which the snapshots rely on.
Names concat(std::initializer_list<Names> Parts) {
  Names All;
  for (const Names &P : Parts)
    All.insert(All.end(), P.begin(), P.end());
  return All;
}

TEST(OpenCLPipelineOrder, Optimised) {
  // The stretch that disableOptimisations cuts down to its first entry and
  // ModuleInlinerWrapperPass. Splitting the expected list into head, middle and tail keeps the
  // differences between the two paths in view.
  Names Middle = {"ReplaceByValArgsPass",
                  "EliminateSpuriousOptsPass",
                  "LoopSimplifyPass",
                  "IPSCCPPass",
                  "GlobalOptPass",
                  "DeadArgumentEliminationPass",
                  "InstCombinePass",
                  "SimplifyCFGPass",
                  "ModuleInlinerWrapperPass",
                  "PostOrderFunctionAttrsPass",
                  "ArgumentPromotionPass",
                  "SROAPass",
                  "EarlyCSEPass",
                  "CorrelatedValuePropagationPass",
                  "SimplifyCFGPass",
                  "InstCombineUnlessUnchangedPass",
                  "TailCallElimPass",
                  "SimplifyCFGPass",
                  "ReassociatePass",
                  "InstCombineUnlessUnchangedPass",
                  "LoopUnrollPass",
                  "SimplifyCFGPass",
                  "GVNPass",
                  "LegaliseTypesPass",
                  "MemCpyOptPass",
                  "SCCPPass",
                  "BDCEPass",
                  "InstCombineUnlessUnchangedPass",
                  "CorrelatedValuePropagationPass",
                  "DSEPass",
                  "ADCEPass",
                  "SimplifyCFGPass",
                  "InstCombineUnlessUnchangedPass",
                  "StripDeadPrototypesPass",
                  "GlobalDCEPass",
                  "ConstantMergePass"};
  Names Tail = {"RemoveDeadFunctionsPass",
                "ZYTLLVMIntrinsicLowerPass",
                "PromotePass",
                "EliminateSpuriousOptsPass",
                "SeparateConstOffsetFromGEPPass",
                "EarlyCSEPass",
                "OptimisePhisPass",
                "BreakConstExprPass",
                "AsyncCopyLowerPass",
                "RewriteUnpleasantStructPaddingPass",
                "RequireAnalysisPass<pxc::APIInfoAnalysis, Module>",
                "OptimiseGenericPointerCastsPass",
                "NewLowerPointerCastsPass",
                "RewriteToAsyncCopyPass",
                "VectorPackUnpackPass",
                "ADCEPass",
                "SimplifyCFGPass",
                "GlobalPromoteReadOnlyPass",
                "PromoteReadOnlyArgsPass",
                "MemOptPass",
                "KLDGlobalMergePass",
                "DSEPass",
                "ADCEPass",
                "GlobalOptPass",
                "DuplicateEnqueuersPass",
                "LowerDynamicIndicesPass",
                "BreakConstExprPass",
                "HalfSupportPass",
                "ImageSupportPass",
                "PXWriterPreparePass",
                "PXWriterPass"};
  EXPECT_EQ(join(runOpenCL({})), join(concat({OpenCLHead, Middle, Tail})));
}

TEST(OpenCLPipelineOrder, DisableOptimisations) {
  // The inliner stays on the short path, while the scalar and loop optimisations around it drop
  // out.
  Names Middle = {"ReplaceByValArgsPass", "ModuleInlinerWrapperPass"};
  // Compared with the optimised tail, PromotePass, the two read-only promotion passes, MemOptPass
  // and KLDGlobalMergePass are gone, and a further ADCEPass follows GlobalOptPass.
  Names Tail = {"RemoveDeadFunctionsPass",
                "ZYTLLVMIntrinsicLowerPass",
                "EliminateSpuriousOptsPass",
                "SeparateConstOffsetFromGEPPass",
                "EarlyCSEPass",
                "OptimisePhisPass",
                "BreakConstExprPass",
                "AsyncCopyLowerPass",
                "RewriteUnpleasantStructPaddingPass",
                "RequireAnalysisPass<pxc::APIInfoAnalysis, Module>",
                "OptimiseGenericPointerCastsPass",
                "NewLowerPointerCastsPass",
                "RewriteToAsyncCopyPass",
                "VectorPackUnpackPass",
                "ADCEPass",
                "SimplifyCFGPass",
                "DSEPass",
                "ADCEPass",
                "GlobalOptPass",
                "ADCEPass",
                "DuplicateEnqueuersPass",
                "LowerDynamicIndicesPass",
                "BreakConstExprPass",
                "HalfSupportPass",
                "ImageSupportPass",
                "PXWriterPreparePass",
                "PXWriterPass"};
  Names Head = OpenCLHead;
  // Erasing by value removes every occurrence. FoldAgreedRangeWordsPass stands in the head twice
  // and PromoteEnqueueRecordsPass once, so 25 names become 22.
  for (const char *Optimising : {"PromoteEnqueueRecordsPass", "FoldAgreedRangeWordsPass"})
    Head.erase(std::remove(Head.begin(), Head.end(), Optimising), Head.end());
  Names N = runOpenCL({true});
  EXPECT_EQ(join(N), join(concat({Head, Middle, Tail})));
  // Repeats part of the snapshot on purpose: if the expected lists are edited later, these passes
  // still may not turn up on the short path.
  for (const char *Absent :
       {"IPSCCPPass", "SROAPass", "PromoteEnqueueRecordsPass", "FoldAgreedRangeWordsPass",
        "LoopUnrollPass", "GlobalPromoteReadOnlyPass", "PromoteReadOnlyArgsPass", "MemOptPass",
        "KLDGlobalMergePass"})
    EXPECT_FALSE(has(N, Absent)) << Absent;
}

TEST(OpenCLPipelineOrder, OptionRows) {
  // The four numbers are how often each pass is expected in the run, so a pass that runs twice by
  // mistake fails as well as a missing one.
  struct Row {
    const char *What;
    OpenCLRun Run;
    size_t CoeffOpt, DoubleSupport, RemoveDeadFunctions, Recompile;
  };
  // The two coefficient options differ on the short path: coefficientOptimisation brings no
  // CoeffOptPass there, coefficientUpdate still does. RemoveDeadFunctionsPass counts 4 in a plain
  // run, three in the head and one at the start of the tail, and an extension adds a fifth.
  const Row Rows[] = {
      {"plain", {}, 0, 0, 4, 0},
      {"coefficientOptimisation", {false, true}, 1, 0, 4, 0},
      {"coefficientOptimisation, short path", {true, true}, 0, 0, 4, 0},
      {"coefficientUpdate, short path", {true, false, true}, 1, 0, 4, 0},
      {"coefficientUpdate", {false, false, true}, 1, 0, 4, 0},
      {"emulateDoublePrecision", {false, false, false, true}, 0, 1, 4, 0},
      {"extension", {false, false, false, false, true}, 0, 0, 5, 1},
  };
  for (const Row &R : Rows) {
    Names N = runOpenCL(R.Run);
    EXPECT_EQ(count(N, "CoeffOptPass"), R.CoeffOpt) << R.What;
    EXPECT_EQ(count(N, "DoubleSupportPass"), R.DoubleSupport) << R.What;
    EXPECT_EQ(count(N, "RemoveDeadFunctionsPass"), R.RemoveDeadFunctions) << R.What;
    EXPECT_EQ(count(N, "RecompilePass"), R.Recompile) << R.What;
    EXPECT_EQ(N.back(), "PXWriterPass") << R.What;
    // Nothing of LLVM's follows the pass that sets precision marks: a
    // module that arrives without one runs without the precision keeper.
    size_t Half = firstIndex(N, "HalfSupportPass");
    // If the pass is missing, this check fails but the test goes on; the loop then starts beyond
    // the end and does nothing.
    EXPECT_LT(Half, N.size()) << R.What;
    for (size_t I = Half + 1; I < N.size(); ++I)
      EXPECT_NE(findOwnPassByClassName(N[I]), nullptr) << R.What << ": " << N[I];
  }
  // The extension's passes come right after the extra clean-up at the entry.
  Names N = runOpenCL({false, false, false, false, true});
  // GlobalOptPass and the second RemoveDeadFunctionsPass appear here only because of the
  // extension; a plain run goes straight on to EnforceOCLAlignmentPass. That second clean-up is
  // the fifth one counted in the table above.
  Names Head(N.begin(), N.begin() + 5);
  EXPECT_EQ(join(Head), join({"LowerImageStackSlotsPass", "RemoveDeadFunctionsPass",
                              "GlobalOptPass", "RecompilePass", "RemoveDeadFunctionsPass"}));
  // DoubleSupportPass right after the built-in lowering.
  N = runOpenCL({false, false, false, true});
  // In a plain run AtomicFuncSupportPass holds this place, so the check also shows that
  // DoubleSupportPass goes in ahead of it.
  EXPECT_EQ(firstIndex(N, "DoubleSupportPass"), firstIndex(N, "BuiltinsWriterPass") + 1);
}

// Without the writer the pipeline stops after the image support, in both
// shapes, built directly or parsed; with it the last two passes are the
// writer's.
TEST(OpenCLPipelineOrder, WithoutTheWriter) {
  // Each row pairs two runs that differ only in the writer, so the second list must equal the
  // first less its last two names.
  struct Row {
    const char *What;
    OpenCLRun WithWriter, WithoutWriter;
  };
  // The built rows switch the writer off through the sixth value, AddWriter. In the parsed row
  // that value stays true in both runs, and the no-writer parameter in the text makes the
  // difference.
  const Row Rows[] = {
      {"optimised", {}, {false, false, false, false, false, false}},
      {"disableOptimisations", {true}, {true, false, false, false, false, false}},
      {"extension", {false, false, false, false, true}, {false, false, false, false, true, false}},
      {"parsed",
       {false, false, false, false, false, true, "opencl-pipeline"},
       {false, false, false, false, false, true, "opencl-pipeline<no-writer>"}},
  };
  for (const Row &R : Rows) {
    Names With = runOpenCL(R.WithWriter);
    Names Without = runOpenCL(R.WithoutWriter);
    // Ensures that at least one name is left once the writer's two passes are cut off below.
    ASSERT_GE(With.size(), 3u) << R.What;
    EXPECT_EQ(With[With.size() - 2], "PXWriterPreparePass") << R.What;
    EXPECT_EQ(With.back(), "PXWriterPass") << R.What;
    With.resize(With.size() - 2);
    EXPECT_EQ(join(Without), join(With)) << R.What;
    EXPECT_EQ(Without.back(), "ImageSupportPass") << R.What;
  }
}

// The keeper has marks to follow only in a module that arrives with one,
// in any function; other metadata is no mark.
TEST(OpenCLPipelinePrecision, KeeperOnlyForModulesWithMarks) {
  // Has no column for a callee, unlike the graphics table: here the rows vary only the metadata in
  // the two functions.
  struct Row {
    const char *What, *InF, *InG;
    bool Keeps;
  } Rows[] = {
      {"no mark", "", "", false},
      {"a mark in the first function", ", !mediumPrecision !0", "", true},
      {"a mark in the last function", "", ", !mediumPrecision !0", true},
      {"other metadata only", ", !fpmath !1", "", false},
  };
  for (const Row &R : Rows) {
    LLVMContext Ctx;
    // The suffixes land directly after the arithmetic instructions. A row with two empty strings
    // gives a module where !0 and !1 are defined but attached to nothing.
    std::string IR = std::string("define float @f(float %x) {\n  %y = fadd float %x, 1.0") + R.InF +
                     "\n  ret float %y\n}\n" +
                     "define float @g(float %x) {\n  %y = fmul float %x, 2.0" + R.InG +
                     "\n  ret float %y\n}\n!0 = !{}\n!1 = !{float 2.5}\n";
    std::unique_ptr<Module> M = test::parseIR(Ctx, IR);
    ASSERT_TRUE(M) << R.What;
    EXPECT_EQ(openCLPipelineKeepsPrecisionMarks(*M), R.Keeps) << R.What;
  }
}

TEST(OpenCLPipelineOrder, UnknownPipelineParameterIsRejected) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, OpenCLModule);
  PipelineSetup Setup(*TM);
  // Covers an unknown word, a known parameter followed by an unknown one, and empty brackets. The
  // second shows that a valid first parameter does not excuse the rest.
  for (const char *Text :
       {"opencl-pipeline<writer>", "opencl-pipeline<no-writer;x>", "opencl-pipeline<>"}) {
    ModulePassManager MPM;
    Error Err = Setup.parsePipeline(MPM, Text, *M);
    EXPECT_TRUE(bool(Err)) << Text;
    // An llvm::Error that holds a failure has to be handled before it is destroyed, and testing it
    // as a bool is not enough; without this, builds with error checking abort.
    consumeError(std::move(Err));
  }
}

// Every pass the table places in a pipeline shows up there in some run,
// and every own pass a pipeline runs is placed there by the table.
TEST(PipelineOrder, TableAgreesWithThePipelines) {
  // Collects the recorded names as sets, since only presence matters here. LLVM's own passes land
  // in them too but are never looked up, because the loop below walks the own-pass table.
  std::set<std::string> Graphics, OpenCL;
  GraphicsRun All;
  // Turns on everything that can add an own pass, except the extension: its passes are the
  // caller's, so the table must not list them as part of a pipeline on that account.
  All.Features = 0x7FFD4;
  All.AddWriter = true;
  All.FilterEmulation = true;
  All.ForceMedium = true;
  for (const std::string &N : runGraphics(All))
    Graphics.insert(N);
  // The optimised path is kept because it runs own passes that the short path leaves out. The two
  // options bring in CoeffOptPass and DoubleSupportPass, which a plain run lacks.
  OpenCLRun Coeff;
  Coeff.CoefficientUpdate = true;
  Coeff.EmulateDoubles = true;
  for (const std::string &N : runOpenCL(Coeff))
    OpenCL.insert(N);
  // The loop pass runs only on loops.
  OpenCL.insert("LoopReorderInsertElementsPass");
  for (const OwnPassInfo &Row : getOwnPassTable()) {
    std::string Class = Row.ClassName.str();
    // Compares two truth values, so it fails both for a pass that runs without its table flag and
    // for a flag whose pass never runs. A new own pass needs its flags set to match, and possibly
    // another option in the runs above.
    EXPECT_EQ(Graphics.count(Class) != 0, (Row.Pipelines & PP_Graphics) != 0) << Row.Name;
    EXPECT_EQ(OpenCL.count(Class) != 0, (Row.Pipelines & PP_OpenCL) != 0) << Row.Name;
  }
}

// Reads the current value of a process-wide LLVM option by name. The option has to be declared as
// cl::opt<unsigned>, because the cast below does not check the type.
unsigned readUnsignedOption(StringRef Name) {
  auto &Options = cl::getRegisteredOptions();
  auto It = Options.find(Name);
  EXPECT_TRUE(It != Options.end()) << Name.str();
  // EXPECT_TRUE does not end the function, so an unknown name has to return here before the end
  // iterator is dereferenced.
  return It == Options.end() ? 0 : static_cast<cl::opt<unsigned> *>(It->second)->getValue();
}

TEST(PipelineOptions, SetOnceAndLeftAlone) {
  // Run only for its effect on the options, so that the values are checked after a pipeline even
  // when this test runs alone.
  runGraphics({});
  EXPECT_EQ(readUnsignedOption("two-entry-phi-node-folding-threshold"), 2u);
  EXPECT_EQ(readUnsignedOption("memssa-check-limit"), 1000u);
  EXPECT_EQ(readUnsignedOption("pragma-unroll-threshold"), 350u);
  // A compile with other thresholds leaves the process-wide values alone:
  // its thresholds travel in its own target machine.
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  // The writer at the end of a pipeline writes here.
  listing::OwnedProgram Output(listing::RecordFlavour::OpenCL);
  TM->outputProgram = &Output.Program;
  // Differs from the 350 read above, so a compile that wrote its own threshold into the global
  // option would show up in the check after the run.
  TM->getCompileOptions().partialUnrollThreshold = 100;
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, OpenCLModule);
  M->setDataLayout(TM->createDataLayout());
  test::runPipeline(buildOpenCLPipeline(*TM, nullptr, false), *M, *TM);
  EXPECT_EQ(readUnsignedOption("pragma-unroll-threshold"), 350u);
  EXPECT_EQ(readUnsignedOption("two-entry-phi-node-folding-threshold"), 2u);
}

} // namespace
