// BuiltinsWriterPass: the identifier inside a name, and runs with handler
// lists of the test's own (whose handlers write trivial bodies) and with the
// program's registry.
#include "Support/Passes.h"

#include "builtins/core/BuiltinsWriterPass.h"
#include "target/Analysis/APIInfo.h"

#include "llvm/IR/IRBuilder.h"

#include <thread>

using namespace llvm;
using namespace pxc;

namespace {

TEST(BuiltinIdentifier, Table) {
  const std::pair<const char *, const char *> Rows[] = {
      {"_Z4sqrtf", "sqrt"},
      {"_ZL5clampfff", "clamp"},
      {"_Z9VEM::SDotjj", "VEM::SDot"},
      {"_Z11l:transposeDv4_f", "l:transpose"},
      {"_Z19::VEM::Exp_common_ef", "::VEM::Exp_common_e"},
      // Cut at the end of the name.
      {"_Z7abc", "abc"},
      // Digits only, or nothing, after the prefix: the whole name.
      {"_Z12", "_Z12"},
      {"_ZL4", "_ZL4"},
      {"_Z", "_Z"},
      {"_ZL", "_ZL"},
      // No digits: an empty identifier.
      {"_Zfoo", ""},
      {"_ZLfoo", ""},
      {"_Z0x", ""},
      // Unmangled names.
      {"sqrt", "sqrt"},
      {"", ""},
      {"Z4sqrtf", "Z4sqrtf"},
      {"_z4sqrtf", "_z4sqrtf"},
      {"_", "_"},
      // Overlong digit runs saturate at the name's length: no wrap-around
      // (2^64 + 2 would read as 2), the rest of the name.
      {"_Z99999999999999999999999999999999sqrt", "sqrt"},
      {"_Z18446744073709551618abcdef", "abcdef"},
      {"_ZL000000000000000000000000000003abcde", "abc"},
  };
  for (const auto &[Name, Identifier] : Rows) {
    StringRef Got = getBuiltinIdentifier(Name);
    EXPECT_EQ(Got, Identifier) << Name;
    // A view into the name.
    if (!Got.empty()) {
      EXPECT_TRUE(Got.data() >= Name && Got.data() + Got.size() <= Name + strlen(Name)) << Name;
    }
  }
}

// What the test handlers saw, per thread.
struct HandlerCall {
  std::string Function;
  BuiltinContext Context;
};
thread_local std::vector<HandlerCall> Calls;

void record(const BuiltinContext &C) { Calls.push_back({C.function.getName().str(), C}); }

// Gives the function a body that returns the zero of its return type.
void defineReturningZero(Function &F) {
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
  if (F.getReturnType()->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(Constant::getNullValue(F.getReturnType()));
}

void defineZero(const BuiltinContext &C) {
  record(C);
  defineReturningZero(C.function);
}

// Calls "_Z5innerf", declaring it, as bodies call other built-ins.
void defineCallingInner(const BuiltinContext &C) {
  record(C);
  Function &F = C.function;
  Module &M = *F.getParent();
  Type *Float = Type::getFloatTy(M.getContext());
  FunctionCallee Inner = M.getOrInsertFunction("_Z5innerf", Float, Float);
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
  B.CreateRet(B.CreateCall(Inner, {F.getArg(0)}));
}

// Refuses the function: leaves it declared.
void refuse(const BuiltinContext &C) { record(C); }

// Never reached when the search keeps first-match.
void unreachable(const BuiltinContext &C) {
  record(C);
  ADD_FAILURE() << "searched past the first match for " << C.function.getName().str();
  defineReturningZero(C.function);
}

const BuiltinHandlerRow FirstRows[] = {
    {"sqrt", defineZero}, {"outer", defineCallingInner}, {"inner", defineZero},
    {"broken", refuse},   {"/^pend", nullptr},           {"transpose", defineZero},
    {"later", nullptr},   {"/sqrt", defineZero},
};
const BuiltinHandlerRow SecondRows[] = {
    {"pending", unreachable},
    {"second", defineZero},
};

struct TestTables {
  BuiltinHandlerGroup First{"FirstGroup", FirstRows};
  BuiltinHandlerGroup Second{"SecondGroup", SecondRows};
  BuiltinHandlerTables Tables;
  TestTables() {
    for (APIKind Kind : {API_OpenCL, API_GLSL, API_Vulkan})
      Tables.setList(Kind, {&First, &Second});
  }
};

const char *const OpenCLHead = R"(
target triple = "zyt64"
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";
const char *const GLSLHead = R"(
target triple = "zyt64"
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";
const char *const VulkanHead = R"(
target triple = "zyt64"
!SPV.API.talq = !{}
)";
const char *const NoAPIHead = R"(
target triple = "zyt64"
)";

// A module of an API calling the given declared functions, each float(float).
std::string moduleCalling(const char *Head, std::initializer_list<const char *> Callees,
                          std::initializer_list<const char *> UnusedDeclarations = {}) {
  std::string IR = Head;
  IR += "define spir_kernel void @k(float %x) {\n";
  for (const char *Callee : Callees)
    IR += "  call float @\"" + std::string(Callee) + "\"(float %x)\n";
  IR += "  ret void\n}\n";
  for (const char *Callee : Callees)
    IR += "declare float @\"" + std::string(Callee) + "\"(float)\n";
  for (const char *Name : UnusedDeclarations)
    IR += "declare float @\"" + std::string(Name) + "\"(float)\n";
  return IR;
}

struct PassRun : test::PassFixture {
  TestTables Test;
  BuiltinsWriterPass Pass;
  PreservedAnalyses PA = PreservedAnalyses::none();

  explicit PassRun(const std::string &IR, BuiltinsWriterOptions Options = {})
      : PassFixture(IR), Pass(Options, &Test.Tables) {
    Calls.clear();
  }
  PreservedAnalyses run() {
    PA = Pass.run(*M, MAM);
    verifies();
    return PA;
  }
  std::vector<std::string> calledHandlersFor() const {
    std::vector<std::string> Names;
    for (const HandlerCall &C : Calls)
      Names.push_back(C.Function);
    return Names;
  }
  bool defined(StringRef Name) {
    Function *F = fn(Name);
    return F && !F->isDeclaration();
  }
};

bool preservesOnlyCFG(const PreservedAnalyses &PA) {
  return !PA.areAllPreserved() && PA.allAnalysesInSetPreserved<CFGAnalyses>() &&
         !test::preserves<APIInfoAnalysis>(PA);
}

TEST(BuiltinsWriterPass, DefinesCalledBuiltinsRoundByRound) {
  PassRun R(moduleCalling(OpenCLHead, {"_Z4sqrtf", "_Z5outerf", "user_function"},
                          {"_Z4sqrtd", "_Z6secondf"}));
  R.run();
  // The callee that outer's body declared is defined in the next round.
  EXPECT_EQ(R.calledHandlersFor(),
            (std::vector<std::string>{"_Z4sqrtf", "_Z5outerf", "_Z5innerf"}));
  for (const char *Name : {"_Z4sqrtf", "_Z5outerf", "_Z5innerf"}) {
    Function *F = R.fn(Name);
    ASSERT_TRUE(F) << Name;
    EXPECT_FALSE(F->isDeclaration()) << Name;
    EXPECT_EQ(F->getLinkage(), GlobalValue::PrivateLinkage) << Name;
    EXPECT_EQ(F->getVisibility(), GlobalValue::DefaultVisibility) << Name;
    EXPECT_TRUE(F->isDSOLocal()) << Name;
  }
  // Unused declarations stay, even those an entry matches.
  EXPECT_FALSE(R.defined("_Z4sqrtd"));
  EXPECT_FALSE(R.defined("_Z6secondf"));
  EXPECT_FALSE(R.defined("user_function"));
  EXPECT_TRUE(preservesOnlyCFG(R.PA));
  EXPECT_TRUE(R.Pass.pendingBuiltins().empty());
  EXPECT_FALSE(R.Errors.hasErrors());

  // A second run finds nothing to define and preserves everything.
  std::string After = test::printModule(*R.M);
  Calls.clear();
  EXPECT_TRUE(R.run().areAllPreserved());
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(test::printModule(*R.M), After);
}

TEST(BuiltinsWriterPass, ModulesWithoutMatchesComeBackUnchanged) {
  const std::string Modules[] = {
      moduleCalling(OpenCLHead, {"user_function", "_Z3fooi", "_Zfoo", "_Z12"}),
      moduleCalling(GLSLHead, {"_Z5cosinf"}),
      // No API: no list, and no complaint about the missing API.
      moduleCalling(NoAPIHead, {"_Z4sqrtf", "_Z5outerf"}),
      // Intrinsics never get a body, whatever pattern matches them.
      std::string(OpenCLHead) + "define float @k(float %x) {\n"
                                "  %r = call float @llvm.sqrt.f32(float %x)\n  ret float %r\n}\n"
                                "declare float @llvm.sqrt.f32(float)\n",
  };
  for (const std::string &IR : Modules) {
    PassRun R(IR);
    std::string Before = test::printModule(*R.M);
    EXPECT_TRUE(R.run().areAllPreserved()) << IR;
    EXPECT_EQ(test::printModule(*R.M), Before);
    EXPECT_TRUE(Calls.empty()) << IR;
    EXPECT_FALSE(R.Errors.hasErrors()) << R.firstError();
  }
}

TEST(BuiltinsWriterPass, ContextCarriesThePassSettings) {
  struct Row {
    const char *What;
    const char *Head;
    const char *Callee;
    BuiltinsWriterOptions Options;
    uint8_t RelaxedPrecision, IsGraphics;
  };
  const Row Rows[] = {
      {"GLSL, relaxed call", GLSLHead, "_Z11l:transposef", {25, false, false, false}, 1, 1},
      {"Vulkan, relaxed call", VulkanHead, "_Z11l:transposef", {25, false, false, false}, 1, 1},
      {"GLSL, plain call", GLSLHead, "_Z9transposef", {25, false, false, false}, 0, 1},
      // OpenCL finds the plain entry through "l:" but keeps the pass's value.
      {"OpenCL, relaxed call", OpenCLHead, "_Z11l:transposef", {0, false, true, true}, 0, 0},
      {"OpenCL, relaxed call, relaxed pass",
       OpenCLHead,
       "_Z11l:transposef",
       {0xFFFFFFFFu, true, false, true},
       1,
       0},
  };
  for (const Row &R : Rows) {
    PassRun Run(moduleCalling(R.Head, {R.Callee}), R.Options);
    Run.run();
    ASSERT_EQ(Calls.size(), 1u) << R.What;
    const BuiltinContext &C = Calls[0].Context;
    EXPECT_EQ(Calls[0].Function, R.Callee) << R.What;
    EXPECT_EQ(C.fastMathFlags, R.Options.fastMathFlags) << R.What;
    EXPECT_EQ(C.relaxedPrecision, R.RelaxedPrecision) << R.What;
    EXPECT_EQ(C.nonUniformWorkGroups, R.Options.nonUniformWorkGroups) << R.What;
    EXPECT_EQ(C.generatorOption, R.Options.generatorOption) << R.What;
    EXPECT_EQ(C.isGraphics, R.IsGraphics) << R.What;
    EXPECT_EQ(Run.Pass.isGraphics(), R.IsGraphics != 0) << R.What;
    ASSERT_TRUE(C.apiInfo) << R.What;
    EXPECT_EQ(C.apiInfo->getKind(), getAPIKind(*Run.M)) << R.What;
    EXPECT_TRUE(Run.defined(R.Callee)) << R.What;
  }
  // isGraphics describes the last run, a run that left its module alone too.
  PassRun Graphics(moduleCalling(GLSLHead, {"_Z4sqrtf"}));
  Graphics.run();
  EXPECT_TRUE(Graphics.Pass.isGraphics());
  test::PassFixture NoAPI(moduleCalling(NoAPIHead, {"_Z4sqrtf"}));
  Graphics.Pass.run(*NoAPI.M, NoAPI.MAM);
  EXPECT_FALSE(Graphics.Pass.isGraphics());
}

// A handler that leaves its function declared ends the run (once) with an
// internal error; the function stays declared and the others are defined.
TEST(BuiltinsWriterPass, HandlerLeavingItsFunctionDeclared) {
  PassRun R(moduleCalling(OpenCLHead, {"_Z6brokenf", "_Z4sqrtf"}));
  R.run();
  EXPECT_EQ(R.calledHandlersFor(), (std::vector<std::string>{"_Z6brokenf", "_Z4sqrtf"}));
  EXPECT_FALSE(R.defined("_Z6brokenf"));
  EXPECT_EQ(R.fn("_Z6brokenf")->getLinkage(), GlobalValue::ExternalLinkage);
  EXPECT_TRUE(R.defined("_Z4sqrtf"));
  ASSERT_EQ(R.Errors.errors().size(), 1u);
  EXPECT_EQ(R.firstError(), "Internal error: the built-in _Z6brokenf is still without a body "
                            "after the handler of entry FirstGroup[3] \"broken\".");
  EXPECT_TRUE(preservesOnlyCFG(R.PA));
}

// A pending entry ends the search: the function stays declared, is listed,
// and no later entry is tried; no error.
TEST(BuiltinsWriterPass, PendingEntriesAreListed) {
  PassRun R(moduleCalling(OpenCLHead, {"_Z5laterf", "_Z7pendingf", "_Z6secondf"}));
  std::vector<PendingBuiltin> Sink;
  R.Pass.setPendingSink(&Sink);
  R.run();
  EXPECT_EQ(R.calledHandlersFor(), (std::vector<std::string>{"_Z6secondf"}));
  EXPECT_FALSE(R.defined("_Z5laterf"));
  EXPECT_FALSE(R.defined("_Z7pendingf"));
  EXPECT_FALSE(R.Errors.hasErrors());
  const std::vector<PendingBuiltin> &P = R.Pass.pendingBuiltins();
  ASSERT_EQ(P.size(), 2u);
  EXPECT_EQ(P[0].FunctionName, "_Z5laterf");
  EXPECT_EQ(P[0].GroupName, "FirstGroup");
  EXPECT_EQ(P[0].Position, 6u);
  EXPECT_EQ(P[0].EntryName, "later");
  EXPECT_EQ(P[1].FunctionName, "_Z7pendingf");
  EXPECT_EQ(P[1].Position, 4u);
  EXPECT_EQ(P[1].EntryName, "/^pend");
  EXPECT_EQ(Sink.size(), 2u);

  // Nothing pending is defined: everything preserved.
  PassRun Only(moduleCalling(OpenCLHead, {"_Z5laterf"}));
  EXPECT_TRUE(Only.run().areAllPreserved());
  EXPECT_EQ(Only.Pass.pendingBuiltins().size(), 1u);
}

TEST(BuiltinsWriterPass, SettingsReadFromText) {
  struct Row {
    const char *Text;
    bool Valid;
    BuiltinsWriterOptions Expected;
  };
  const Row Rows[] = {
      {"", true, {}},
      {"fast-math=25", true, {25, false, false, false}},
      {"fast-math=0xFFFFFFFF;generator-option", true, {0xFFFFFFFFu, false, false, true}},
      {"relaxed-precision;non-uniform-work-groups=1", true, {0, true, true, false}},
      {"generator-option=1;generator-option=0", true, {}},
      {"fast-math", false, {}},
      {"fast-math=4294967296", false, {}},
      {"fast-math=x", false, {}},
      {"relaxed-precision=2", false, {}},
      {"coefficient-update", false, {}},
  };
  for (const Row &R : Rows) {
    Expected<BuiltinsWriterOptions> Got = parseBuiltinsWriterOptions(R.Text);
    EXPECT_EQ(bool(Got), R.Valid) << R.Text;
    if (!Got) {
      consumeError(Got.takeError());
      continue;
    }
    EXPECT_EQ(Got->fastMathFlags, R.Expected.fastMathFlags) << R.Text;
    EXPECT_EQ(Got->relaxedPrecision, R.Expected.relaxedPrecision) << R.Text;
    EXPECT_EQ(Got->nonUniformWorkGroups, R.Expected.nonUniformWorkGroups) << R.Text;
    EXPECT_EQ(Got->generatorOption, R.Expected.generatorOption) << R.Text;
  }
}

// An OpenCL module calling built-ins of every kind, run through the
// program's registry: every match is pending for now.
const char *const KernelWithBuiltins = R"(
target triple = "zyt64"
define spir_kernel void @k(float addrspace(1)* %p, i32 addrspace(1)* %q) {
  %id = call i64 @_Z13get_global_idj(i32 0)
  %x = load float, float addrspace(1)* %p
  %s = call float @_Z4asinf(float %x)
  %a = call i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)* %q, i32 1)
  %b = call i32 @_Z3absi(i32 %a)
  %h = call float @helper(float %s)
  store float %h, float addrspace(1)* %p
  ret void
}
define float @helper(float %x) {
  ret float %x
}
declare i64 @_Z13get_global_idj(i32)
declare float @_Z4asinf(float)
declare i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)*, i32)
declare i32 @_Z3absi(i32)
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

std::vector<std::string> pendingOf(const BuiltinsWriterPass &Pass) {
  std::vector<std::string> Out;
  for (const PendingBuiltin &P : Pass.pendingBuiltins())
    Out.push_back(P.FunctionName + " " + P.GroupName + "[" + std::to_string(P.Position) + "]");
  return Out;
}

// The work-item, atomic, integer and math built-ins (asin) have bodies.
const std::vector<std::string> KernelPending = {};

TEST(BuiltinsWriterPass, ProgramRegistryListsPendingBuiltins) {
  test::PassFixture F(KernelWithBuiltins);
  BuiltinsWriterPass Pass(0, false, false, false);
  EXPECT_FALSE(Pass.run(*F.M, F.MAM).areAllPreserved());
  EXPECT_EQ(pendingOf(Pass), KernelPending);
  EXPECT_TRUE(F.verifies());
  EXPECT_FALSE(F.Errors.hasErrors());
}

// Runs on separate modules in several threads at once share only the
// registry (and the test's read-only tables).
TEST(BuiltinsWriterPass, ThreadsRunOnSeparateModules) {
  TestTables Shared;
  constexpr unsigned Threads = 8, Rounds = 20;
  std::vector<std::string> Failures[Threads];
  std::vector<std::thread> Workers;
  for (unsigned T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (unsigned I = 0; I < Rounds; ++I) {
        {
          test::PassFixture F(KernelWithBuiltins);
          BuiltinsWriterPass Pass(0, false, false, false);
          Pass.run(*F.M, F.MAM);
          if (pendingOf(Pass) != KernelPending)
            Failures[T].push_back("registry run " + std::to_string(I));
        }
        {
          test::PassFixture F(moduleCalling(OpenCLHead, {"_Z4sqrtf", "_Z5outerf", "_Z5laterf"}));
          BuiltinsWriterPass Pass(BuiltinsWriterOptions{}, &Shared.Tables);
          Calls.clear();
          Pass.run(*F.M, F.MAM);
          if (Calls.size() != 3 || Pass.pendingBuiltins().size() != 1 ||
              F.M->getFunction("_Z5innerf")->isDeclaration())
            Failures[T].push_back("test tables run " + std::to_string(I));
        }
      }
    });
  for (std::thread &W : Workers)
    W.join();
  for (unsigned T = 0; T < Threads; ++T)
    EXPECT_TRUE(Failures[T].empty()) << "thread " << T << ": " << Failures[T].front();
}

} // namespace
