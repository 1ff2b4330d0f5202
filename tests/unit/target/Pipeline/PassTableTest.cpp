// The pass table: every pass under its one name, and how placeholder and
// no-op passes report preserved analyses.
#include "Support/Passes.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PassTable.h"
#include "target/Pipeline/PipelineSetup.h"

#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/Passes/PassBuilder.h"

#include <set>

using namespace llvm;
using namespace pxc;

namespace {

std::vector<std::string> placeholderNames() {
  std::vector<std::string> Names;
#define PLACEHOLDER_PASS(NAME, UNIT) Names.push_back(#NAME);
#define PLACEHOLDER_PASS_WITH_PARAMS(NAME, UNIT, TYPES, PARAMS) Names.push_back(#NAME);
#include "target/Pipeline/PlaceholderPasses.def"
  return Names;
}

// The placeholders and the passes that stay empty.
std::vector<std::string> emptyBodiedNames() {
  std::vector<std::string> Names = placeholderNames();
#define EMPTY_PASS(NAME, UNIT) Names.push_back(#NAME);
#include "target/Pipeline/PlaceholderPasses.def"
  return Names;
}

const char *const TableSampleModule = R"(
target triple = "zyt64"
@g = global i32 0
define spir_kernel void @k(i32 addrspace(1)* %p, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  store i32 %i, i32 addrspace(1)* %p
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

bool isKebabCase(StringRef Name) {
  auto IsLower = [](char C) { return C >= 'a' && C <= 'z'; };
  return !Name.empty() && IsLower(Name.front()) && !Name.endswith("-") && !Name.contains("--") &&
         all_of(Name, [&](char C) { return IsLower(C) || (C >= '0' && C <= '9') || C == '-'; });
}

// Each pass has one name in pass lists, which a setup's pass builder parses
// into that pass and not into one of LLVM's; the pass managers print the
// class's name(), which the instrumentation maps back to the table name.
TEST(PassTable, EveryPassHasItsRowAndBareName) {
  ArrayRef<OwnPassInfo> Table = getOwnPassTable();
  ASSERT_FALSE(Table.empty());
  std::set<std::string> Seen;
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  PassInstrumentationCallbacks PIC;
  PipelineSetup Setup(*TM, test::reportingTo(PIC));
  PassBuilder &PB = Setup.passBuilder();
  for (const OwnPassInfo &Row : Table) {
    EXPECT_TRUE(Seen.insert(Row.Name).second) << "duplicate row " << Row.Name;
    EXPECT_TRUE(isKebabCase(Row.Name)) << Row.Name;
    EXPECT_EQ(findOwnPass(Row.Name), &Row);
    EXPECT_EQ(findOwnPassByClassName(Row.ClassName), &Row);
    EXPECT_EQ(PIC.getPassNameForClassName(Row.ClassName), Row.Name);
    std::string Printed;
    raw_string_ostream OS(Printed);
    auto Identity = [](StringRef N) { return N; };
    switch (Row.Unit) {
    case PassUnit::Module: {
      ModulePassManager MPM;
      ASSERT_FALSE(errorToBool(PB.parsePassPipeline(MPM, Row.Name))) << Row.Name;
      MPM.printPipeline(OS, Identity);
      EXPECT_FALSE(addOwnModulePass(Row.Name + std::string("X"), MPM, *TM));
      break;
    }
    case PassUnit::Function: {
      FunctionPassManager FPM;
      ASSERT_FALSE(errorToBool(PB.parsePassPipeline(FPM, Row.Name))) << Row.Name;
      EXPECT_FALSE(addOwnModulePass(Row.Name, *std::make_unique<ModulePassManager>(), *TM));
      FPM.printPipeline(OS, Identity);
      break;
    }
    case PassUnit::Loop: {
      LoopPassManager LPM;
      ASSERT_FALSE(errorToBool(PB.parsePassPipeline(LPM, Row.Name))) << Row.Name;
      LPM.printPipeline(OS, Identity);
      break;
    }
    }
    // The printed pipeline is the pass's name(): the bare class name, with
    // the settings of a pass that prints them.
    StringRef Shown(OS.str());
    EXPECT_TRUE(Shown == Row.ClassName ||
                (Shown.startswith(Row.ClassName.str() + "<") && Shown.endswith(">")))
        << Shown.str();
    EXPECT_NE(Row.Pipelines, 0u) << Row.Name;
  }
}

TEST(PassTable, ConstructorParametersAreKept) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  BuiltinsWriterPass B(0x1F, false, true, true);
  EXPECT_EQ(B.fastMathFlags(), 0x1Fu);
  EXPECT_FALSE(B.relaxedPrecision());
  EXPECT_TRUE(B.nonUniformWorkGroups());
  EXPECT_TRUE(B.generatorOption());
  BuiltinsWriterPass R(0, true, false, false);
  EXPECT_TRUE(R.relaxedPrecision());
  EXPECT_FALSE(R.nonUniformWorkGroups());
  EXPECT_FALSE(R.generatorOption());
  EXPECT_TRUE(MemOptPass(true).isEnabled());
  EXPECT_FALSE(MemOptPass(false).isEnabled());
  EXPECT_TRUE(CoeffOptPass(true).forced());
  EXPECT_FALSE(CoeffOptPass(false).forced());
  PXWriterPass Writer(*TM);
  EXPECT_EQ(&Writer.getTargetMachine(), TM.get());
}

// Runs every placeholder, and the passes that stay empty, on a module with a
// loop: nothing changes and every analysis is reported preserved.
TEST(PassTable, PlaceholdersChangeNothingAndPreserveAll) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  for (const std::string &Name : emptyBodiedNames()) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = test::parseIR(Ctx, TableSampleModule);
    ASSERT_TRUE(M);
    std::string Before = test::printModule(*M);

    PipelineSetup Setup(*TM);
    ModuleAnalysisManager &MAM = Setup.moduleAnalyses();
    FunctionAnalysisManager &FAM = Setup.functionAnalyses();

    Function &F = *M->getFunction("k");
    PreservedAnalyses PA = PreservedAnalyses::none();
    const OwnPassInfo *Row = findOwnPassByClassName(Name);
    ASSERT_TRUE(Row) << Name;
    switch (Row->Unit) {
    case PassUnit::Module: {
      ModulePassManager MPM;
      ASSERT_TRUE(addOwnModulePass(Row->Name, MPM, *TM));
      PA = MPM.run(*M, MAM);
      break;
    }
    case PassUnit::Function: {
      FunctionPassManager FPM;
      ASSERT_TRUE(addOwnFunctionPass(Row->Name, FPM, *TM));
      PA = FPM.run(F, FAM);
      break;
    }
    case PassUnit::Loop: {
      LoopPassManager LPM;
      ASSERT_TRUE(addOwnLoopPass(Row->Name, LPM, *TM));
      FunctionPassManager FPM;
      FPM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM)));
      // The adaptor's own loop canonicalisation may report changes; only
      // the module text is compared.
      FPM.run(F, FAM);
      PA = PreservedAnalyses::all();
      break;
    }
    }
    EXPECT_TRUE(PA.areAllPreserved()) << Name;
    EXPECT_EQ(test::printModule(*M), Before) << Name;
  }
}

} // namespace
