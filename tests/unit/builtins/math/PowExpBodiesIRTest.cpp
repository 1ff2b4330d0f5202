// The IR of the exponential, power, hyperbolic, log1p, cbrt and hypot
// bodies and of their shared cores: the NaN screening under each fast-math
// word, powr's unreachable, what the extended-accuracy byte changes,
// relaxed precision, alwaysinline, the names the bodies give and the core
// tables of a module.
#include "MathIRPatterns.h"
#include "ValueNames.h"
#include "builtins/general/LoweringFixture.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"

#include <map>
#include <set>

using namespace llvm;
using namespace pxc::mathtest;
using namespace pxc;
using namespace pxc::test;

namespace {

Callee floatCallee(const char *Name, const char *Codes) {
  std::vector<std::string> Params;
  for (const char *C = Codes; *C; ++C)
    Params.push_back(*C == 'f' ? "float" : *C == 'i' ? "i32" : "half");
  return {mangled(Name, Codes), "float", Params};
}

// Every public name of the family on float.
std::vector<Callee> familyCallees() {
  std::vector<Callee> C;
  for (const char *N : {"exp", "exp10", "expm1", "native_exp", "half_exp", "native_exp10",
                        "half_exp10", "sinh", "cosh", "tanh", "log1p", "cbrt"})
    C.push_back(floatCallee(N, "f"));
  for (const char *N : {"pow", "powr", "hypot", "native_powr", "half_powr"})
    C.push_back(floatCallee(N, "ff"));
  for (const char *N : {"pown", "rootn"})
    C.push_back(floatCallee(N, "fi"));
  return C;
}

// Which body tests NaN under which word: exp and tanh switch it off with
// no-infinities, exp10 and expm1 with no-NaNs; cbrt's not-finite screen
// goes with no-infinities.
TEST(PowExpBodiesIR, NaNScreeningByFastMathWord) {
  for (uint32_t Word : {0u, 2u, 4u, 6u, ~0u}) {
    BuiltinsWriterOptions O;
    O.fastMathFlags = Word;
    Lowering L(moduleCallingAll(OpenCLModuleHead, familyCallees()), O);
    L.lower();
    auto Has = [&](const char *Name, const char *Codes, bool (*P)(Instruction &)) {
      Function *F = L.fn(mangled(Name, Codes));
      EXPECT_TRUE(F && !F->isDeclaration()) << Name;
      return F && countIf(*F, P) > 0;
    };
    const bool NoNaNs = Word & 2, NoInfs = Word & 4;
    EXPECT_EQ(Has("exp", "f", isNaNTest), !NoInfs) << Word;
    EXPECT_EQ(Has("tanh", "f", isNaNTest), !NoInfs) << Word;
    EXPECT_EQ(Has("exp10", "f", isNaNTest), !NoNaNs) << Word;
    EXPECT_EQ(Has("expm1", "f", isNaNTest), !NoNaNs) << Word;
    EXPECT_EQ(Has("sinh", "f", isNaNTest), !NoNaNs) << Word;
    EXPECT_EQ(Has("cbrt", "f", isFieldTest), !NoInfs) << Word;
    // powr of a negative x is undefined only under every flag.
    Function *Powr = L.fn(mangled("powr", "ff"));
    EXPECT_EQ(countIf(*Powr, [](Instruction &I) { return isa<UnreachableInst>(I); }) > 0,
              Word == ~0u)
        << Word;
    EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
  }
}

// The same module lowered with the byte clear and set differs only in the
// bodies of expm1 and of the power core.
TEST(PowExpBodiesIR, ExtendedAccuracyChangesExpm1AndPowCommonOnly) {
  std::map<std::string, std::string> Bodies[2];
  for (int Set = 0; Set < 2; ++Set) {
    BuiltinsWriterOptions O;
    O.generatorOption = Set;
    Lowering L(moduleCallingAll(OpenCLModuleHead, familyCallees()), O);
    L.lower();
    for (Function &F : *L.M) {
      std::string S;
      raw_string_ostream OS(S);
      F.print(OS);
      Bodies[Set][F.getName().str()] = OS.str();
    }
  }
  std::set<std::string> Differ;
  ASSERT_EQ(Bodies[0].size(), Bodies[1].size());
  for (const auto &[Name, Text] : Bodies[0])
    if (Bodies[1][Name] != Text)
      Differ.insert(Name);
  EXPECT_EQ(Differ, (std::set<std::string>{mangled("expm1", "f"), "_Z16::VEM::PowCommonff"}));
}

TEST(PowExpBodiesIR, TablesOncePerModuleInConstantMemory) {
  Lowering L(moduleCallingAll(OpenCLModuleHead, familyCallees()));
  L.lower();
  std::multiset<std::string> Names;
  for (GlobalVariable &G : L.M->globals()) {
    Names.insert(G.getName().str());
    EXPECT_TRUE(G.isConstant() && G.hasInternalLinkage()) << G.getName().str();
    EXPECT_EQ(G.getAddressSpace(), 2u) << G.getName().str();
  }
  // exp, exp10, sinh... share one range table; log1p and the power core
  // share the input tables of the logarithm.
  for (const char *N : {"VEM::ExpCommon::ConstRange", "::VEM::LogConstants_Lo_in",
                        "::VEM::LogConstants_Hi_in", "::VEM::LogConstants_Hi_out_e",
                        "::VEM::LogConstants_Lo_out_2", "::VEM::LogConstants_Poly_2"})
    EXPECT_EQ(Names.count(N), 1u) << N;
  EXPECT_EQ(Names.size(), 9u);
  auto *Range = L.M->getGlobalVariable("VEM::ExpCommon::ConstRange", true);
  ASSERT_TRUE(Range);
  EXPECT_EQ(L.M->getDataLayout().getTypeAllocSize(Range->getValueType()), 64u);
}

// alwaysinline only on the native exponential and the GLSL hyperbolics.
TEST(PowExpBodiesIR, AlwaysInlineAndRelaxedPrecision) {
  Lowering CL(moduleCallingAll(OpenCLModuleHead, familyCallees()));
  CL.lower();
  for (const Callee &C : familyCallees()) {
    bool Native = C.Name == mangled("native_exp", "f") || C.Name == mangled("half_exp", "f");
    EXPECT_EQ(CL.fn(C.Name)->hasFnAttribute(Attribute::AlwaysInline), Native) << C.Name;
  }
  Lowering GL(moduleCallingAll(GLSLModuleHead, {floatCallee("sinh", "f"), floatCallee("cosh", "f"),
                                                floatCallee("tanh", "f"), floatCallee("l:exp", "f"),
                                                floatCallee("l:tanh", "f")}));
  GL.lower();
  for (const char *N : {"sinh", "cosh", "tanh", "l:exp", "l:tanh"})
    EXPECT_TRUE(GL.fn(mangled(N, "f"))->hasFnAttribute(Attribute::AlwaysInline)) << N;
  // Relaxed native exp: the multiplication unmarked, the exp2 call marked.
  Function *Exp = GL.fn(mangled("l:exp", "f"));
  for (Instruction &I : instructions(*Exp)) {
    if (I.getOpcode() == Instruction::FMul) {
      EXPECT_FALSE(I.getMetadata("mediumPrecision"));
    }
    if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
      EXPECT_TRUE(II->getIntrinsicID() == Intrinsic::exp2 && II->getMetadata("mediumPrecision"));
    }
  }
  // GLSL tanh divides without allow-reciprocal at full precision and keeps
  // the flags in force when relaxed.
  BuiltinsWriterOptions Arcp;
  Arcp.fastMathFlags = 0x10;
  Lowering GA(
      moduleCallingAll(GLSLModuleHead, {floatCallee("tanh", "f"), floatCallee("l:tanh", "f")}),
      Arcp);
  GA.lower();
  auto DivArcp = [&](const char *N) {
    for (Instruction &I : instructions(*GA.fn(mangled(N, "f"))))
      if (I.getOpcode() == Instruction::FDiv)
        return I.hasAllowReciprocal();
    ADD_FAILURE() << N << " has no division";
    return false;
  };
  EXPECT_FALSE(DivArcp("tanh"));
  EXPECT_TRUE(DivArcp("l:tanh"));
}

TEST(PowExpBodiesIR, NamesOfArgumentsVariablesAndLoops) {
  struct NameRow {
    Callee C;
    std::vector<const char *> Names;
  };
  auto Half = [](const char *N, unsigned Arity) {
    std::string Codes;
    for (unsigned I = 0; I < Arity; ++I)
      Codes += "Dh";
    return Callee{mangled(N, Codes), "half", std::vector<std::string>(Arity, "half")};
  };
  const NameRow Rows[] = {
      {Half("exp", 1), {"srcFloat"}},
      {Half("expm1", 1), {"srcFloat"}},
      {Half("tanh", 1), {"floatSrc"}},
      {Half("hypot", 2), {"floatX", "floatY"}},
      {Half("native_powr", 2), {"srcXFloat", "srcYFloat"}},
      {floatCallee("hypot", "ff"), {"X", "Y", "scale", "A", "B"}},
      {floatCallee("log1p", "f"), {"x", "src1p_hi", "src1p_lo"}},
      {floatCallee("sinh", "f"), {"src"}},
      {floatCallee("cosh", "f"), {"X"}},
      {floatCallee("pow", "ff"), {"x", "y"}},
      {floatCallee("rootn", "fi"), {"x", "y"}},
      {floatCallee("pown", "fi"),
       {"x", "y", "index", "sign", "H", "L", "HL_exp", "U", "V", "UV_exp", "dest", "exp2E",
        "WhileHead", "WhileBody", "WhileExit"}},
      {{"_Z19::VEM::Exp_common_efi", "float", {"float", "i32"}},
       {"x", "y", "M", "expZ", "i2i1Result", "result"}},
      {{"_Z16::VEM::LogLong_2ff", "<2 x float>", {"float", "float"}},
       {"src", "src_lo", "E", "sfM_hi", "sfM_lo", "MR_hi", "MR_lo", "Z_hi", "Z_lo", "Dest_hi",
        "Dest_lo", "ab_hi", "ab_lo", "return"}},
  };
  for (const NameRow &R : Rows) {
    Lowering L(moduleCallingAll(OpenCLModuleHead, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name << " " << L.firstError();
    std::set<std::string> Names = valueNames(*F);
    for (const char *N : R.Names)
      EXPECT_TRUE(Names.count(N)) << R.C.Name << " has no value named " << N;
  }
}

// Vector calls split; the cores, called with scalars only, are written
// straight into their function.
TEST(PowExpBodiesIR, VectorsSplitAndEverythingIsDefined) {
  std::vector<Callee> C = familyCallees();
  C.push_back({"_Z3powDv4_fS_", "<4 x float>", {"<4 x float>", "<4 x float>"}});
  C.push_back({"_Z4pownDv2_fDv2_i", "<2 x float>", {"<2 x float>", "<2 x i32>"}});
  C.push_back({"_Z5hypotDv3_dS_", "<3 x double>", {"<3 x double>", "<3 x double>"}});
  Lowering L(moduleCallingAll(OpenCLModuleHead, C));
  L.lower();
  EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
  for (Function &F : *L.M)
    if (F.isDeclaration() && !F.isIntrinsic() && !F.use_empty())
      ADD_FAILURE() << F.getName().str() << " stays declared";
}

} // namespace

namespace {

// The byte's road: the OpenCL pipeline hands the caller's flag to the
// lowering, so expm1 with the flag set holds the refined saturation limit
// (-15.53692, 0xc1789739), and without it does not.
const char *const Expm1Kernel = R"(
target triple = "zyt64"
define spir_kernel void @k(float addrspace(1)* %p) {
  %x = load float, float addrspace(1)* %p
  %e = call spir_func float @_Z5expm1f(float %x)
  store float %e, float addrspace(1)* %p
  ret void
}
declare spir_func float @_Z5expm1f(float)
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

bool holdsRefinedLimit(bool CallerBuiltinFlag) {
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M =
      parseIR(Ctx, Expm1Kernel, TM->createDataLayout().getStringRepresentation());
  if (!M)
    return false;
  runPipeline(buildOpenCLPipeline(*TM, nullptr, CallerBuiltinFlag, /*AddWriter=*/false), *M, *TM);
  for (Function &F : *M)
    for (Instruction &I : instructions(F))
      for (Value *Op : I.operands())
        if (auto *C = dyn_cast<ConstantFP>(Op))
          if (C->getType()->isFloatTy() &&
              C->getValueAPF().bitcastToAPInt().getZExtValue() == 0xc1789739u)
            return true;
  return false;
}

TEST(PowExpBodiesIR, OpenCLPipelineCarriesTheExtendedAccuracyFlag) {
  EXPECT_TRUE(holdsRefinedLimit(true));
  EXPECT_FALSE(holdsRefinedLimit(false));
}

} // namespace
