#include "glsl/codegen/ContextSetup.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ImageFormats.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "passes/feature/InsertedCalls.h"
#include "target/Transforms/GLSLCompilerInitContextPass.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace pxc;
using namespace llvm;

namespace {

std::unique_ptr<Module> parse(LLVMContext &Ctx, StringRef Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Ctx);
  if (!M)
    ADD_FAILURE() << Err.getMessage().str();
  return M;
}

// The records of one compile, as the driver hands them to the set-up.
struct SetupRecords {
  SetupRecords() {
    InfoLogInit(&Log);
    State.infoLog = &Log;
  }
  ~SetupRecords() { InfoLogFree(&Log); }
  GLSLStageContextSetup setup(uint32_t ShaderType) {
    Result.shaderType = ShaderType;
    return GLSLStageContextSetup(&State, &Info, &Result, &Flags, &Requests);
  }
  GLSLInfoLog Log{};
  GLSLCompilerState State{};
  TranslatedSymbolInfo Info{nullptr, nullptr, nullptr, 1, nullptr};
  GLSLModuleResult Result{};
  ShaderModuleFlags Flags;
  uint32_t Requests = 0xdead;
};

// A module analysis that counts how often it was computed.
struct CountingAnalysis : AnalysisInfoMixin<CountingAnalysis> {
  struct Result {
    int run;
  };
  explicit CountingAnalysis(int &Runs) : Runs(Runs) {}
  Result run(Module &, ModuleAnalysisManager &) { return {++Runs}; }
  int &Runs;
  static AnalysisKey Key;
};
AnalysisKey CountingAnalysis::Key;

// A set-up that reports a fixed change.
struct FixedSetup : GLSLContextSetup {
  explicit FixedSetup(ContextSetupChange Change) : Change(Change) {}
  ContextSetupChange run(Module &) override { return Change; }
  ContextSetupChange Change;
};

// Analyses cached before the pass survive it only when it changed nothing;
// the CFG set survives as long as no block was touched.
TEST(GLSLCompilerInitContextPass, ReportsWhatTheSetupChanged) {
  struct Case {
    ContextSetupChange change;
    bool recomputed;
    bool keepsCFG;
  } Cases[] = {
      {ContextSetupChange::None, false, true},
      {ContextSetupChange::KeptBlocks, true, true},
      {ContextSetupChange::ChangedBlocks, true, false},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    Module M("glsl", Ctx);
    int Runs = 0;
    ModuleAnalysisManager MAM;
    MAM.registerPass([&] { return PassInstrumentationAnalysis(); });
    MAM.registerPass([&] { return CountingAnalysis(Runs); });
    MAM.getResult<CountingAnalysis>(M);

    FixedSetup Setup(C.change);
    PreservedAnalyses PA = glslCompilerInitContextPass(&Setup).run(M, MAM);
    EXPECT_EQ(PA.allAnalysesInSetPreserved<CFGAnalyses>(), C.keepsCFG);
    ModulePassManager MPM;
    MPM.addPass(glslCompilerInitContextPass(&Setup));
    MPM.run(M, MAM);
    MAM.getResult<CountingAnalysis>(M);
    EXPECT_EQ(Runs, C.recomputed ? 2 : 1) << int(C.change);
  }
  // Without a set-up (as under pxopt) nothing changes.
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  ModuleAnalysisManager MAM;
  EXPECT_TRUE(glslCompilerInitContextPass().run(M, MAM).areAllPreserved());
}

const char *const GlobalStores = R"(
@through_casts = external addrspace(1) global [4 x i32]
@loaded = external addrspace(1) global i32
@constant_gep = external addrspace(1) global [4 x i32]
@private = external global i32
define void @glsl_main() {
  %cast = bitcast [4 x i32] addrspace(1)* @through_casts to [2 x i64] addrspace(1)*
  %gep = getelementptr [2 x i64], [2 x i64] addrspace(1)* %cast, i32 0, i32 1
  %v = load i32, i32 addrspace(1)* @loaded
  store i32 %v, i32* @private
  store i32 1, i32 addrspace(1)* getelementptr ([4 x i32], [4 x i32] addrspace(1)* @constant_gep, i32 0, i32 2)
  ret void
}
)";

// The global-memory fact follows stores through element pointers and
// bitcasts, and never through constant expressions or to other spaces.
TEST(ContextSetup, GlobalMemoryWritesFollowInstructionCasts) {
  struct Case {
    const char *storeLine; // added before the ret
    bool writes;
  } Cases[] = {
      {"store i64 0, i64 addrspace(1)* %gep", true},
      {"", false},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    std::string Text = GlobalStores;
    Text.replace(Text.find("  ret void"), 0, std::string("  ") + C.storeLine + "\n");
    std::unique_ptr<Module> M = parse(Ctx, Text);
    ASSERT_TRUE(M);
    SetupRecords R;
    R.Flags.factFlags = 0x1;
    GLSLStageContextSetup Setup = R.setup(1);
    EXPECT_EQ(Setup.run(*M), ContextSetupChange::None);
    EXPECT_EQ(R.Requests, 0u);
    EXPECT_EQ((R.Flags.factFlags & WritesGlobalMemoryFact) != 0, C.writes) << C.storeLine;
    EXPECT_EQ(R.State.writesGlobalMemory, C.writes ? 1 : 0);
    // Without output packing allowed the fragment fact goes.
    EXPECT_EQ(R.Flags.factFlags & 0x1, 0u);
    EXPECT_EQ(R.Log.internalErrors, 0u);
  }
}

TEST(ContextSetup, FindStoreThroughCastsLooksThroughInstructionsOnly) {
  LLVMContext Ctx;
  std::string Text = GlobalStores;
  Text.replace(Text.find("  ret void"), 0, "  store i64 0, i64 addrspace(1)* %gep\n");
  std::unique_ptr<Module> M = parse(Ctx, Text);
  ASSERT_TRUE(M);
  StoreInst *Store = findStoreThroughCasts(M->getNamedGlobal("through_casts"));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->getValueOperand()->getType(), Type::getInt64Ty(Ctx));
  EXPECT_EQ(findStoreThroughCasts(M->getNamedGlobal("loaded")), nullptr);
  EXPECT_EQ(findStoreThroughCasts(M->getNamedGlobal("constant_gep")), nullptr);
  // A value that is stored (not stored to) counts too.
  Function *Main = M->getFunction("glsl_main");
  Value *Loaded = &*std::find_if(instructions(Main).begin(), instructions(Main).end(),
                                 [](Instruction &I) { return isa<LoadInst>(I); });
  EXPECT_TRUE(findStoreThroughCasts(Loaded));
}

const char *const SamplerValues = R"(
%sampler = type { i32, i32, i32 }
declare i32 @make_index(i32)
define void @f(%sampler %given) {
entry:
  %slot = alloca i32
  %index = call i32 @make_index(i32 7)
  %made = insertvalue %sampler undef, i32 %index, 2
  %other = insertvalue %sampler undef, i32 %index, 1
  ret void
}
)";

// A sampler whose index a call made gives that call's argument; any other
// sampler value asks "VEM::GetSamplerIDFromIndex" for its element 2.
TEST(ContextSetup, SamplerIdsReuseTheCallThatMadeTheIndex) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parse(Ctx, SamplerValues);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  auto Named = [&](StringRef Name) -> Value * {
    for (Instruction &I : instructions(F))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  };
  Value *Arg = nullptr;
  CallInst *Made = getInsertedCallAtIndex2(Named("made"), &Arg);
  ASSERT_TRUE(Made);
  EXPECT_EQ(Made, Named("index"));
  EXPECT_EQ(Arg, ConstantInt::get(Type::getInt32Ty(Ctx), 7));
  Arg = Made;
  EXPECT_EQ(getInsertedCallAtIndex2(Named("other"), &Arg), nullptr);
  EXPECT_EQ(Arg, nullptr);
  EXPECT_EQ(getInsertedCallAtIndex2(F->getArg(0), &Arg), nullptr);

  SetupRecords R;
  R.Result.shaderType = 1;
  std::unique_ptr<ContextUpdate> Update =
      createContextUpdate(1, &R.State, &R.Info, &R.Result, &R.Flags, &R.Requests);
  ASSERT_TRUE(Update);
  EXPECT_EQ(R.Requests, 0u);
  GLSLIRBuilder &Builder = Update->getBuilder(Ctx);
  EXPECT_EQ(&Update->getBuilder(Ctx), &Builder);
  size_t Before = F->getEntryBlock().size();
  EXPECT_EQ(emitGetSamplerID(*Update, *M, Builder, Named("made")),
            ConstantInt::get(Type::getInt32Ty(Ctx), 7));
  EXPECT_EQ(F->getEntryBlock().size(), Before);

  // The builder is placed past the alloca, before the first real
  // instruction.
  EXPECT_FALSE(skipAllocasAndPhis(F->getEntryBlock(), Builder));
  EXPECT_EQ(&*Builder.GetInsertPoint(), Named("index"));
  Value *Id = emitGetSamplerID(*Update, *M, Builder, F->getArg(0));
  auto *Call = dyn_cast_or_null<CallInst>(Id);
  ASSERT_TRUE(Call);
  EXPECT_EQ(Call->getCalledFunction()->getName(), "VEM::GetSamplerIDFromIndex");
  auto *Element = dyn_cast<ExtractValueInst>(Call->getArgOperand(0));
  ASSERT_TRUE(Element);
  EXPECT_EQ(Element->getIndices()[0], 2u);
  EXPECT_EQ(Element->getAggregateOperand(), F->getArg(0));
  EXPECT_EQ(Update->change(), ContextSetupChange::KeptBlocks);
  EXPECT_FALSE(verifyModule(*M, &errs()));

  // A block of allocas and phis only leaves the builder where it was.
  BasicBlock *Only = BasicBlock::Create(Ctx, "only", F);
  new AllocaInst(Type::getInt32Ty(Ctx), 0, "a", Only);
  EXPECT_TRUE(skipAllocasAndPhis(*Only, Builder));
  EXPECT_EQ(Builder.GetInsertBlock(), &F->getEntryBlock());
}

// A module that names no stage the driver makes fails the compile.
TEST(ContextSetup, UnknownShaderTypeFailsTheCompile) {
  LLVMContext Ctx;
  Module M("glsl", Ctx);
  SetupRecords R;
  GLSLStageContextSetup Setup = R.setup(9);
  Setup.run(M);
  EXPECT_TRUE(M.getNamedMetadata("GLSL.HasCompilerError"));
  EXPECT_EQ(R.Log.internalErrors, 1u);
}

const char *const GeometryInputs = R"(
declare <4 x float> @"VEM::MOVVI"(i32, i32)
define void @glsl_main(i32 %n) {
  %a = call <4 x float> @"VEM::MOVVI"(i32 INDEX, i32 0)
  %b = call <4 x float> @"VEM::MOVVI"(i32 %n, i32 0)
  ret void
}
)";

// A constant input-vertex index of a geometry shader must lie below the
// driver's limit, compared unsigned; indices that are not constant are not
// checked.
TEST(ContextSetup, GeometryInputIndicesStayBelowTheLimit) {
  struct Case {
    const char *index;
    uint32_t limit;
    bool fails;
  } Cases[] = {
      {"5", 6, false}, {"6", 6, true},
      {"7", 6, true},  {"-2147483648", 6, true}, // 2^31: negative as a signed number
      {"-1", 6, true}, {"6", 0, false},          // a limit of 0 is no limit
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    std::string Text = GeometryInputs;
    Text.replace(Text.find("INDEX"), 5, C.index);
    std::unique_ptr<Module> M = parse(Ctx, Text);
    ASSERT_TRUE(M);
    SetupRecords R;
    GLSLCompilerData Data{};
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = C.limit;
    R.State.owner = &Data;
    R.Flags.mainFunction = M->getFunction("glsl_main");
    GLSLStageContextSetup Setup = R.setup(3);
    Setup.run(*M);
    EXPECT_EQ(M->getNamedMetadata("GLSL.HasCompilerError") != nullptr, C.fails) << C.index;
    EXPECT_EQ(R.Log.internalErrors, C.fails ? 1u : 0u) << C.index;
    EXPECT_TRUE(M->getNamedMetadata("GLSL.PackedVertexOutput"));
    EXPECT_FALSE(verifyModule(*M, &errs()));
  }
}

// The output metadata of each stage of the vertex pipeline.
TEST(ContextSetup, VertexPipelineStagesGetTheirOutputMetadata) {
  struct Case {
    uint32_t shaderType;
    uint8_t toMemory;
    const char *reserved; // "" for none
    bool packed;
    bool reservePosition;
    uint32_t optionFlags;
  } Cases[] = {
      // A desktop vertex shader whose outputs go to memory has them ordered,
      // which ends their packing.
      {0, 0, "", true, true, 0},      {0, 1, "", false, false, 0x8}, {5, 0, "12", true, true, 0},
      {5, 1, "12", true, false, 0x8}, {4, 0, "12", false, false, 0}, {3, 0, "", true, true, 0},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = parse(Ctx, "define void @glsl_main() {\n  ret void\n}\n");
    ASSERT_TRUE(M);
    SetupRecords R;
    GLSLCompilerData Data{};
    R.State.owner = &Data;
    R.State.stageOutputsToMemory = C.toMemory;
    R.Flags.mainFunction = M->getFunction("glsl_main");
    GLSLStageContextSetup Setup = R.setup(C.shaderType);
    EXPECT_NE(Setup.run(*M), ContextSetupChange::None);
    NamedMDNode *Reserved = M->getNamedMetadata("Temporaries.reserved");
    if (*C.reserved) {
      ASSERT_TRUE(Reserved);
      ASSERT_EQ(Reserved->getNumOperands(), 1u);
      EXPECT_EQ(cast<MDString>(Reserved->getOperand(0)->getOperand(0))->getString(), C.reserved);
    } else {
      EXPECT_FALSE(Reserved) << C.shaderType;
    }
    EXPECT_EQ(M->getNamedMetadata("GLSL.PackedVertexOutput") != nullptr, C.packed);
    EXPECT_EQ(M->getNamedMetadata("GLSL.ReserveAllocateGLPosition") != nullptr, C.reservePosition);
    EXPECT_EQ(R.State.stageOptionFlags, C.optionFlags);
    EXPECT_EQ(R.Log.internalErrors, 0u);
  }
}

// A program symbol table holding the given names; ids in Ids.
struct ProgramSymbols {
  explicit ProgramSymbols(std::initializer_list<const char *> Names) {
    List = SymTabListCreate();
    Table = SymTabCreate(List, "Program", 16, nullptr);
    for (const char *Name : Names) {
      SymbolId Id = 0;
      // A variable's record, in full: the compile reads its qualifiers.
      void *Record = std::calloc(1, sizeof(pxc::FullySpecifiedType));
      EXPECT_TRUE(
          SymTabAdd(Table, Name, Record, sizeof(pxc::FullySpecifiedType), false, &Id, std::free));
      Ids.push_back(Id);
    }
  }
  ~ProgramSymbols() {
    SymTabDestroy(Table);
    SymTabListFree(List);
  }
  pxc::SymbolTableList *List = nullptr;
  pxc::SymbolTable *Table = nullptr;
  std::vector<SymbolId> Ids;
};

const char *const TwoSamples = R"(
%pair = type <{ i32, i32, i32 }>
declare <4 x float> @"VEM::Sample.2D"(%pair, <2 x float>)
define void @glsl_main(%pair %s, <2 x float> %uv, <4 x float>* %out) {
  %a = call <4 x float> @"VEM::Sample.2D"(%pair %s, <2 x float> %uv)
  %b = call <4 x float> @"VEM::Sample.2D"(%pair %s, <2 x float> %uv)
  %c = fadd <4 x float> %a, %b
  store <4 x float> %c, <4 x float>* %out
  ret void
}
)";

unsigned countCallsOf(Module &M, StringRef Prefix) {
  unsigned Count = 0;
  for (Instruction &I : instructions(M.getFunction("glsl_main")))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (Call->getCalledFunction() && Call->getCalledFunction()->getName().startswith(Prefix))
        ++Count;
  return Count;
}

// Every sample call gets its own ".FilterEmu." twin: in place of the call
// when every sampler is emulated, chosen at run time for named samplers.
TEST(ContextSetup, FilterEmulationTwinsEverySampleCall) {
  ProgramSymbols Symbols({"s", "t"});
  char S[] = "s", T[] = "t", Missing[] = "missing";
  struct Case {
    const char *name;
    bool all;
    std::vector<char *> samplers;
    bool sampled;   // the module has sample calls
    unsigned twins; // ".FilterEmu." calls
    unsigned kept;  // calls of the sampled function left
    bool defined;   // "VEM::HasFilterEmulation" has a body
    bool fails;
  } Cases[] = {
      {"all", true, {}, true, 2, 0, false, false},
      {"named", false, {S, T}, true, 2, 2, true, false},
      {"unknown name", false, {S, Missing}, true, 2, 2, true, true},
      {"no sample calls", false, {S}, false, 0, 0, false, false},
  };
  for (Case &C : Cases) {
    LLVMContext Ctx;
    std::string Text = TwoSamples;
    if (!C.sampled)
      Text = "define void @glsl_main() {\n  ret void\n}\n";
    std::unique_ptr<Module> M = parse(Ctx, Text);
    ASSERT_TRUE(M);
    SetupRecords R;
    R.Result.symbolTable = Symbols.Table;
    R.Flags.factFlags = SamplesTexturesFact;
    R.Flags.mainFunction = M->getFunction("glsl_main");
    R.State.filterEmulationAll = C.all;
    R.State.filterEmulationSamplerCount = uint32_t(C.samplers.size());
    R.State.filterEmulationSamplers = C.samplers.data();
    GLSLStageContextSetup Setup = R.setup(1);
    Setup.run(*M);
    EXPECT_FALSE(verifyModule(*M, &errs())) << C.name;
    EXPECT_EQ(countCallsOf(*M, "VEM::Sample.2D.FilterEmu."), C.twins) << C.name;
    EXPECT_EQ(countCallsOf(*M, "VEM::Sample.2D") - C.twins, C.kept) << C.name;
    // Each twin calls a declaration of its own.
    unsigned Declarations = 0;
    for (Function &F : *M)
      if (F.getName().startswith("VEM::Sample.2D.FilterEmu."))
        ++Declarations;
    EXPECT_EQ(Declarations, C.twins) << C.name;
    Function *Has = M->getFunction("VEM::HasFilterEmulation");
    EXPECT_EQ(Has && !Has->isDeclaration(), C.defined) << C.name;
    EXPECT_EQ((R.Requests & 0x29) == 0x29, C.defined) << C.name;
    EXPECT_EQ(M->getNamedMetadata("GLSL.HasCompilerError") != nullptr, C.fails) << C.name;
    EXPECT_EQ(R.Log.internalErrors, C.fails ? 1u : 0u) << C.name;
    if (C.defined && !C.fails) {
      // Both ids are compared with the argument.
      unsigned Compared = 0;
      for (Instruction &I : instructions(Has))
        if (auto *Cmp = dyn_cast<ICmpInst>(&I))
          if (auto *Id = dyn_cast<ConstantInt>(Cmp->getOperand(1)))
            Compared +=
                Id->getZExtValue() == Symbols.Ids[0] || Id->getZExtValue() == Symbols.Ids[1];
      EXPECT_EQ(Compared, 2u);
    }
  }
}

const char *const ImageFormatQuery = R"(
%pair = type <{ <{ i32, i32 }>, i32, i32 }>
declare i32 @"VEM::GetImageFormat"(%pair)
define void @glsl_main() {
  ret void
}
)";

// The format query returns the image's own word unless an override names
// the image; the later of two entries is the outer select; entries that
// name no symbol or no image format are reported.
TEST(ContextSetup, ImageFormatQueriesApplyTheOverrides) {
  ProgramSymbols Symbols({"img"});
  char Img[] = "img", Missing[] = "missing";
  uint32_t Rgba8 = 0, Rgba32f = 0;
  ASSERT_TRUE(getImagePackFormat(48, Rgba8));
  ASSERT_TRUE(getImagePackFormat(36, Rgba32f));
  struct Case {
    const char *name;
    std::vector<ImageFormatOverride> overrides;
    uint32_t outerPack; // 0: no select
    bool fails;
  } Cases[] = {
      {"none", {}, 0, false},
      {"later wins", {{Img, 48}, {Img, 36}}, Rgba32f, false},
      {"format without a row", {{Img, 48}, {Img, 49}}, Rgba8, true},
      {"unknown name", {{Missing, 48}}, 0, true},
  };
  for (Case &C : Cases) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = parse(Ctx, ImageFormatQuery);
    ASSERT_TRUE(M);
    SetupRecords R;
    R.Result.symbolTable = Symbols.Table;
    R.State.imageFormatOverrideCount = uint32_t(C.overrides.size());
    R.State.imageFormatOverrides = C.overrides.data();
    GLSLStageContextSetup Setup = R.setup(1);
    Setup.run(*M);
    EXPECT_FALSE(verifyModule(*M, &errs())) << C.name;
    Function *F = M->getFunction("VEM::GetImageFormat");
    ASSERT_FALSE(F->isDeclaration()) << C.name;
    auto *Ret = cast<ReturnInst>(F->back().getTerminator());
    if (C.outerPack) {
      auto *Select = dyn_cast<SelectInst>(Ret->getReturnValue());
      ASSERT_TRUE(Select) << C.name;
      EXPECT_EQ(cast<ConstantInt>(Select->getTrueValue())->getZExtValue(), C.outerPack);
    } else {
      auto *Word = dyn_cast<ExtractValueInst>(Ret->getReturnValue());
      ASSERT_TRUE(Word) << C.name;
      EXPECT_EQ(Word->getIndices(), (ArrayRef<unsigned>{0, 1}));
    }
    EXPECT_EQ(M->getNamedMetadata("GLSL.HasCompilerError") != nullptr, C.fails) << C.name;
    EXPECT_EQ((R.Requests & 0x29) == 0x29, !C.fails || C.outerPack) << C.name;
  }
}

} // namespace
