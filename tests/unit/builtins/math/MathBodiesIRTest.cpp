// The math registry as bound here and the IR the math bodies leave: which
// handler serves each name, the intrinsic and operand order of the
// one-intrinsic bodies, alwaysinline by entry kind, the names the bodies
// give, per-element splitting, medium precision and refused declarations.
#include "ValueNames.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/general/LoweringFixture.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"

#include <set>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Checks the math built-ins without running them: the registry tests read the handler tables
// directly, and the others build a module that calls chosen built-ins, lower it and inspect the
// functions left behind. The module head selects the API and so which built-ins get bodies. A test
// must lower before it looks up a function, and it first asserts that the function has a body,
// since a built-in that was not lowered is still a declaration. Expectations sit in row tables, in
// most cases with a fresh module for each row.
const char *const VulkanModuleHead = R"(
target triple = "zyt64"
!SPV.API.talq = !{}
)";

// Returns the first entry whose group and name both match exactly, or null if there is none. The
// pointer refers to the registry's own entry, not to a copy.
const BuiltinHandlerEntry *entryOf(StringRef Group, StringRef Name) {
  for (const auto &G : getBuiltinHandlerRegistry().groups())
    if (G->name() == Group)
      for (const BuiltinHandlerEntry &E : G->entries())
        if (E.name() == Name)
          return &E;
  return nullptr;
}

TEST(MathRegistry, BoundNamesAndSharedHandlers) {
  // Every math name has its body.
  for (const auto &G : getBuiltinHandlerRegistry().groups()) {
    // Entries of other groups may still be pending; only the two math groups are held to this.
    if (G->name() != "OpenCLMathBuiltins" && G->name() != "GraphicsMathBuiltins")
      continue;
    for (const BuiltinHandlerEntry &E : G->entries())
      EXPECT_FALSE(E.isPending()) << G->name().str() << " " << E.name().str();
  }
  // Names served by one class share its handler; the GLSL one-intrinsic
  // entries have handlers of their own (they add alwaysinline).
  struct Row {
    const char *GroupA, *NameA, *GroupB, *NameB;
    BuiltinHandlerFn Expected;
  };
  const char *CL = "OpenCLMathBuiltins", *GL = "GraphicsMathBuiltins";
  // A row with two different entries shows that they share one handler. A row that names the same
  // entry twice, such as roundEven, just pins that entry's handler.
  const Row Rows[] = {
      {CL, "mad", CL, "fma", writeCL_fma},
      {CL, "rsqrt", CL, "half_rsqrt", writeCL_native_rsqrt},
      {CL, "log", GL, "log", writeCL_half_log},
      {GL, "rem", GL, "fmod", writeCL_fmod},
      {GL, "fmod", CL, "fmod", writeCL_fmod},
      {GL, "normalise", GL, "normalize", writeGL_normalize},
      {GL, "roundEven", GL, "roundEven", writeGL_roundEven},
      {CL, "rint", CL, "rint", writeCL_rint},
      {GL, "inversesqrt", GL, "inversesqrt", writeGL_inversesqrt},
      {GL, "trunc", CL, "trunc", writeCL_trunc},
      {GL, "asin", CL, "asin", writeCL_asin},
      {GL, "atan2", CL, "atan2", writeCL_atan2},
  };
  for (const Row &R : Rows) {
    const BuiltinHandlerEntry *A = entryOf(R.GroupA, R.NameA), *B = entryOf(R.GroupB, R.NameB);
    ASSERT_TRUE(A && B) << R.NameA << " " << R.NameB;
    EXPECT_EQ(A->function(), R.Expected) << R.GroupA << " " << R.NameA;
    EXPECT_EQ(B->function(), R.Expected) << R.GroupB << " " << R.NameB;
  }
  // The name is in both groups, but only the GLSL handler adds alwaysinline;
  // AlwaysInlineByEntryKind shows the effect on _Z4sqrtf.
  EXPECT_NE(entryOf(GL, "sqrt")->function(), entryOf(CL, "sqrt")->function());
}

// Every GLSL math name is found in the GLSL math group through the Vulkan
// list, never in a group searched earlier.
TEST(MathRegistry, VulkanReachesEveryGraphicsMathName) {
  for (const auto &G : getBuiltinHandlerRegistry().groups()) {
    if (G->name() != "GraphicsMathBuiltins")
      continue;
    for (const BuiltinHandlerEntry &E : G->entries()) {
      BuiltinHandlerMatch M = getBuiltinHandlerRegistry().tables().find(API_Vulkan, E.name());
      ASSERT_TRUE(M) << E.name().str();
      EXPECT_EQ(M.Group->name(), "GraphicsMathBuiltins") << E.name().str();
      // Comparing addresses proves that the lookup stops at this very entry; a namesake elsewhere
      // would pass a comparison of names.
      EXPECT_EQ(M.Entry, &E) << E.name().str();
    }
  }
}

// The one intrinsic each body calls, with its operands in argument order.
TEST(MathBodiesIR, OneIntrinsicShapes) {
  struct Row {
    Callee C;
    Intrinsic::ID ID;
    // The type the intrinsic call must return, in IR spelling.
    const char *Overload;
  };
  // Several names meet in one intrinsic: half_sqrt is a plain sqrt, mad is a fused fma, and rint
  // becomes roundeven. The fmin row mixes a vector with a scalar to exercise the splat.
  const Row Rows[] = {
      {{"_Z4sqrtDv4_f", "<4 x float>", {"<4 x float>"}}, Intrinsic::sqrt, "<4 x float>"},
      {{"_Z9half_sqrtDv4_f", "<4 x float>", {"<4 x float>"}}, Intrinsic::sqrt, "<4 x float>"},
      {{"_Z3madfff", "float", {"float", "float", "float"}}, Intrinsic::fma, "float"},
      {{"_Z4fminDv4_ff", "<4 x float>", {"<4 x float>", "float"}},
       Intrinsic::minnum,
       "<4 x float>"},
      {{"_Z4fmaxdd", "double", {"double", "double"}}, Intrinsic::maxnum, "double"},
      {{"_Z8copysignff", "float", {"float", "float"}}, Intrinsic::copysign, "float"},
      {{"_Z4rintDv2_f", "<2 x float>", {"<2 x float>"}}, Intrinsic::roundeven, "<2 x float>"},
      {{"_Z4exp2Dh", "half", {"half"}}, Intrinsic::exp2, "half"},
      {{"_Z4fabsd", "double", {"double"}}, Intrinsic::fabs, "double"},
  };
  for (const Row &R : Rows) {
    Lowering L(moduleCallingAll(OpenCLModuleHead, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name;
    EXPECT_FALSE(F->hasFnAttribute(Attribute::AlwaysInline)) << R.C.Name;
    // With a single block, the scan of the entry block below covers the whole body.
    ASSERT_EQ(F->size(), 1u) << R.C.Name;
    IntrinsicInst *Call = nullptr;
    unsigned Calls = 0;
    for (Instruction &I : F->getEntryBlock())
      if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
        // Call keeps the last intrinsic seen, so it is meaningful only together with the check
        // that the count is exactly one.
        Call = II;
        ++Calls;
      }
    ASSERT_TRUE(Call && Calls == 1) << R.C.Name;
    EXPECT_EQ(Call->getIntrinsicID(), R.ID) << R.C.Name;
    EXPECT_EQ(Call->getType(), L.type(R.Overload)) << R.C.Name;
    // Arguments in order; a scalar second operand becomes a splat.
    for (unsigned I = 0; I < F->arg_size(); ++I) {
      Value *Op = Call->getArgOperand(I);
      if (F->getArg(I)->getType() == Op->getType())
        EXPECT_EQ(Op, F->getArg(I)) << R.C.Name << " operand " << I;
      else
        EXPECT_TRUE(isa<InsertElementInst>(Op) || isa<ShuffleVectorInst>(Op))
            << R.C.Name << " operand " << I;
    }
  }
}

TEST(MathBodiesIR, AlwaysInlineByEntryKind) {
  struct Row {
    const char *Head;
    Callee C;
    bool Inline;
  };
  // The attribute is compared for equality, so the false rows matter as much as the true ones. The
  // same _Z4sqrtf is expected without it under OpenCL and with it under GLSL.
  const Row Rows[] = {
      {OpenCLModuleHead, {"_Z4sqrtf", "float", {"float"}}, false},
      {GLSLModuleHead, {"_Z4sqrtf", "float", {"float"}}, true},
      {VulkanModuleHead, {"_Z11inversesqrtf", "float", {"float"}}, true},
      {OpenCLModuleHead, {"_Z3logf", "float", {"float"}}, true},
      {OpenCLModuleHead, {"_Z5log10f", "float", {"float"}}, false},
      {OpenCLModuleHead, {"_Z5truncf", "float", {"float"}}, true},
      {OpenCLModuleHead, {"_Z5fractf", "float", {"float"}}, false},
      {OpenCLModuleHead, {"_Z4fmodff", "float", {"float", "float"}}, false},
      {OpenCLModuleHead, {"_Z9nextafterff", "float", {"float", "float"}}, false},
      {OpenCLModuleHead, {"_Z5ldexpfi", "float", {"float", "i32"}}, true},
      {GLSLModuleHead, {"_Z7findLSBi", "i32", {"i32"}}, true},
      {GLSLModuleHead, {"_Z3modff", "float", {"float", "float"}}, true},
  };
  for (const Row &R : Rows) {
    Lowering L(moduleCallingAll(R.Head, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name << " " << L.firstError();
    EXPECT_EQ(F->hasFnAttribute(Attribute::AlwaysInline), R.Inline) << R.C.Name;
  }
}

TEST(MathBodiesIR, LogarithmMultipliers) {
  struct Row {
    Callee C;
    // The factor that turns a base-2 logarithm into the wanted base, ln 2 or log10(2), as rounded
    // to the constant's precision. In half, ln 2 becomes 1420/2048 = 0.693359375.
    double Multiplier;
  };
  const Row Rows[] = {
      {{"_Z3logf", "float", {"float"}}, 0.693147182464599609375},
      {{"_Z5log10f", "float", {"float"}}, 0.3010300099849700927734375},
      // The float constant widened, not the double-precision ln 2.
      {{"_Z3logd", "double", {"double"}}, 0.693147182464599609375},
      {{"_Z8half_logDh", "half", {"half"}}, 0.693359375},
  };
  for (const Row &R : Rows) {
    Lowering L(moduleCallingAll(OpenCLModuleHead, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name;
    EXPECT_EQ(F->getArg(0)->getName(), "x");
    bool Found = false;
    for (Instruction &I : instructions(*F))
      if (I.getOpcode() == Instruction::FMul) {
        // Operand order is part of the check: the log2 call on the left, the constant on the
        // right.
        auto *C = dyn_cast<ConstantFP>(I.getOperand(1));
        ASSERT_TRUE(C) << R.C.Name;
        bool LosesInfo;
        APFloat V = C->getValueAPF();
        // Widening to double is exact for half and float, so the values can be compared with ==.
        // LosesInfo is there only because convert requires it.
        V.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
        EXPECT_EQ(V.convertToDouble(), R.Multiplier) << R.C.Name;
        auto *Log2 = dyn_cast<IntrinsicInst>(I.getOperand(0));
        EXPECT_TRUE(Log2 && Log2->getIntrinsicID() == Intrinsic::log2) << R.C.Name;
        Found = true;
      }
    // Without this, a body that has no fmul would pass with nothing checked.
    EXPECT_TRUE(Found) << R.C.Name;
  }
}

// "l:" on a graphics API marks every instruction of the body.
TEST(MathBodiesIR, RelaxedGraphicsLogIsMediumPrecision) {
  Lowering L(moduleCallingAll(GLSLModuleHead, {{"_Z5l:logf", "float", {"float"}}}));
  L.lower();
  Function *F = L.fn("_Z5l:logf");
  ASSERT_TRUE(F && !F->isDeclaration()) << L.firstError();
  unsigned Marked = 0;
  for (Instruction &I : instructions(*F))
    if (!I.isTerminator()) {
      EXPECT_TRUE(I.getMetadata("mediumPrecision")) << "unmarked instruction in l:log";
      ++Marked;
    }
  // The two are the log2 call and the multiplication by ln 2. The exact count also rules out a
  // loop that saw no instruction.
  EXPECT_EQ(Marked, 2u);
}

// Body classes split vectors into calls of the element-type variant, which
// the next sweep defines. The variant's name is the toolkit's mangling
// (address spaces spelt "CLglobal", "CLgeneric"), not clang's "AS1", "AS4".
TEST(MathBodiesIR, VectorCallsOfBodyClassesSplit) {
  struct Row {
    Callee C;
    const char *Scalar;
    // One call for each vector element.
    unsigned Calls;
  };
  const Row Rows[] = {
      {{"_Z4fmodDv4_fS_", "<4 x float>", {"<4 x float>", "<4 x float>"}}, "_Z4fmodff", 4},
      {{"_Z3modDv3_ff", "<3 x float>", {"<3 x float>", "float"}}, "_Z3modff", 3},
      {{"_Z5frexpDv2_fPU3AS1Dv2_i", "<2 x float>", {"<2 x float>", "<2 x i32> addrspace(1)*"}},
       "_Z5frexpfPU8CLglobali",
       2},
      {{"_Z6remquoDv2_dS_PU3AS4Dv2_i",
        "<2 x double>",
        {"<2 x double>", "<2 x double>", "<2 x i32> addrspace(4)*"}},
       "_Z6remquoddPU9CLgenerici",
       2},
  };
  for (const Row &R : Rows) {
    // Only the GLSL mod row matches this prefix; fmod is mangled as _Z4fmod, with another length
    // digit.
    const char *Head = StringRef(R.C.Name).startswith("_Z3mod") ? GLSLModuleHead : OpenCLModuleHead;
    Lowering L(moduleCallingAll(Head, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name << " " << L.firstError();
    unsigned Calls = 0;
    for (Instruction &I : instructions(*F))
      if (auto *CI = dyn_cast<CallInst>(&I))
        Calls += CI->getCalledFunction() && CI->getCalledFunction()->getName() == R.Scalar;
    EXPECT_EQ(Calls, R.Calls) << R.C.Name;
    // Counting calls alone would also accept a variant that was left as a declaration, so its body
    // is checked too.
    EXPECT_TRUE(L.defined(R.Scalar)) << R.Scalar;
    EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
  }
}

// The argument, variable and loop names the bodies give.
TEST(MathBodiesIR, NamesOfArgumentsVariablesAndLoops) {
  struct Row {
    const char *Head;
    Callee C;
    // Names that must be present. The body may hold others, which the test does not report.
    std::vector<const char *> Names;
  };
  const Row Rows[] = {
      {OpenCLModuleHead, {"_Z5truncf", "float", {"float"}}, {"truncSrc"}},
      {OpenCLModuleHead, {"_Z5roundd", "double", {"double"}}, {"src"}},
      {OpenCLModuleHead, {"_Z9nextafterff", "float", {"float", "float"}}, {"src", "direction"}},
      {OpenCLModuleHead, {"_Z4fdimff", "float", {"float", "float"}}, {"src1", "src2"}},
      {OpenCLModuleHead, {"_Z3nanj", "float", {"i32"}}, {"nancode"}},
      {OpenCLModuleHead,
       {"_Z4fmodff", "float", {"float", "float"}},
       {"x", "y", "manX", "manY", "manZ", "sExpDiff", "WhileExpDiffHead"}},
      {OpenCLModuleHead, {"_Z4fmodDhDh", "half", {"half", "half"}}, {"floatX", "floatY"}},
      {OpenCLModuleHead,
       {"_Z9remainderff", "float", {"float", "float"}},
       {"numerator", "divisor", "absNum", "absDiv"}},
      {OpenCLModuleHead,
       {"_Z6remquoffPi", "float", {"float", "float", "i32*"}},
       {"quo", "expX", "expY", "n", "xReg", "yReg", "d", "WhileHead"}},
      {OpenCLModuleHead, {"_Z4logbf", "float", {"float"}}, {"ret", "expSrc"}},
      {OpenCLModuleHead,
       {"_Z5ldexpdi", "double", {"double", "i32"}},
       {"bit64Src0", "bit64Dest", "mantiSrc0", "mantiBits"}},
      {OpenCLModuleHead, {"_Z5ldexpDhi", "half", {"half", "i32"}}, {"src0Float"}},
      {OpenCLModuleHead, {"_Z5frexpdPi", "double", {"double", "i32*"}}, {"int64Src", "ret"}},
      {OpenCLModuleHead,
       {"_Z4modfDhPDh", "half", {"half", "half*"}},
       {"srcWide", "resWholeWide", "resWholeNarrow"}},
      {OpenCLModuleHead, {"_Z5fractDhPDh", "half", {"half", "half*"}}, {"floatSrc"}},
      {GLSLModuleHead, {"_Z7findMSBDv3_i", "<3 x i32>", {"<3 x i32>"}}, {"ret", "pos"}},
      {GLSLModuleHead, {"_Z9normalizeDh", "half", {"half"}}, {"srcXFloat"}},
  };
  for (const Row &R : Rows) {
    Lowering L(moduleCallingAll(R.Head, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name << " " << L.firstError();
    // The lookup is by exact name within this one function, so a value named in the element
    // variant or in a caller does not count.
    std::set<std::string> Names = valueNames(*F);
    for (const char *N : R.Names)
      EXPECT_TRUE(Names.count(N)) << R.C.Name << " has no value named " << N;
  }
}

// findMSB of an ivec3: three unrolled element blocks; of a uvec3 one ftb;
// findLSB of a uvec4 one flsb on the whole vector.
TEST(MathBodiesIR, BitSearchShapes) {
  Lowering L(moduleCallingAll(GLSLModuleHead, {{"_Z7findMSBDv3_i", "<3 x i32>", {"<3 x i32>"}},
                                               {"_Z7findMSBDv3_j", "<3 x i32>", {"<3 x i32>"}},
                                               {"_Z7findLSBDv4_j", "<4 x i32>", {"<4 x i32>"}}}));
  L.lower();
  // Matches by prefix because the name of an overloaded intrinsic ends in a type suffix. A null T
  // accepts any result type. The called function is used unchecked, so this suits only bodies
  // whose calls are all direct.
  auto CountCalls = [&](StringRef Fn, StringRef Prefix, Type *T) {
    unsigned N = 0;
    for (Instruction &I : instructions(*L.fn(Fn)))
      if (auto *CI = dyn_cast<CallInst>(&I))
        N += CI->getCalledFunction()->getName().startswith(Prefix) && (!T || CI->getType() == T);
    return N;
  };
  Type *I32 = Type::getInt32Ty(L.Ctx);
  // The signed search works element by element, hence three scalar i32 calls; the unsigned one is
  // a single call on the whole vector.
  EXPECT_EQ(CountCalls("_Z7findMSBDv3_i", "llvm.zyt.ctlzs", I32), 3u);
  EXPECT_EQ(CountCalls("_Z7findMSBDv3_j", "llvm.zyt.ftb", L.type("<3 x i32>")), 1u);
  EXPECT_EQ(CountCalls("_Z7findLSBDv4_j", "llvm.zyt.flsb", L.type("<4 x i32>")), 1u);
  // The signed search branches for each element instead of staying in one block. This is a lower
  // bound, so extra blocks do no harm.
  EXPECT_GE(L.fn("_Z7findMSBDv3_i")->size(), 7u);
}

// cbrt, hypot and the power core belong to OpenCL: a Vulkan module keeps
// them declared.
TEST(MathBodiesIR, OpenCLOnlyNamesStayDeclaredInVulkan) {
  Lowering L(
      moduleCallingAll(VulkanModuleHead, {{"_Z4cbrtf", "float", {"float"}},
                                          {"_Z5hypotff", "float", {"float", "float"}},
                                          {"_Z16::VEM::PowCommonff", "float", {"float", "float"}},
                                          {"_Z9roundEvenf", "float", {"float"}}}));
  L.lower();
  EXPECT_FALSE(L.defined("_Z4cbrtf"));
  EXPECT_FALSE(L.defined("_Z5hypotff"));
  EXPECT_FALSE(L.defined("_Z16::VEM::PowCommonff"));
  // The counterpart to the three above: it shows that lowering did run on this module, so their
  // missing bodies come from the API and not from a pass that did nothing.
  EXPECT_TRUE(L.defined("_Z9roundEvenf"));
}

// A declaration of another shape than the built-in's is refused: it stays
// declared, the compile reports it by name, and the module verifies.
TEST(MathBodiesIR, RefusedDeclarationsStayDeclared) {
  // The rows vary what can be wrong: an integer where a float belongs (sqrt, the second operand of
  // fmod), too few operands (fma, remquo), a float where an integer belongs (the exponent of
  // ldexp, the code of nan), and a float in place of a pointer (frexp).
  const Callee Rows[] = {
      {"_Z4sqrti", "i32", {"i32"}},
      {"_Z3fmaf", "float", {"float"}},
      {"_Z4fmodfi", "float", {"float", "i32"}},
      {"_Z5ldexpff", "float", {"float", "float"}},
      {"_Z5frexpff", "float", {"float", "float"}},
      {"_Z3nanf", "float", {"float"}},
      {"_Z6remquoff", "float", {"float", "float"}},
  };
  for (const Callee &C : Rows) {
    // One module for each declaration, so the first error must be about this one and can be
    // searched for its mangled name.
    Lowering L(moduleCallingAll(OpenCLModuleHead, {C}));
    L.lower();
    EXPECT_FALSE(L.defined(C.Name)) << C.Name;
    EXPECT_NE(L.firstError().find(C.Name), std::string::npos) << C.Name << ": " << L.firstError();
  }
  // Here both refused declarations share one module, and only the absence of a body is checked,
  // not the error text.
  Lowering G(moduleCallingAll(GLSLModuleHead, {{"_Z7findLSBf", "float", {"float"}},
                                               {"_Z13quantizeToF16d", "double", {"double"}}}));
  G.lower();
  EXPECT_FALSE(G.defined("_Z7findLSBf"));
  EXPECT_FALSE(G.defined("_Z13quantizeToF16d"));
}

} // namespace
