// The IR of the trigonometric reduction and of the trigonometric, inverse,
// error and gamma bodies: what each fast-math word removes, alwaysinline,
// the names the bodies give; and the callee-index body and the
// constant-argument clone of the feature passes.
#include "MathIRPatterns.h"
#include "ValueNames.h"
#include "builtins/general/LoweringFixture.h"
#include "builtins/math/CalleeIndexBuiltin.h"
#include "builtins/math/ConstantArgumentClone.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"

#include <set>

using namespace llvm;
using namespace pxc::mathtest;
using namespace pxc;
using namespace pxc::test;

namespace {

// Codes: f float, d double, h half, i i32; the result has the type of the
// first parameter.
Callee callee(const char *Name, const char *Codes) {
  // One pass fills both lists, so the parameter types and the mangled suffix can't drift apart.
  // Half is the one type whose mangling has two letters: "hh" gives the suffix "DhDh" and two half
  // parameters.
  std::vector<std::string> Params;
  std::string Mangling;
  for (const char *C = Codes; *C; ++C) {
    Params.push_back(*C == 'f' ? "float" : *C == 'd' ? "double" : *C == 'h' ? "half" : "i32");
    Mangling += *C == 'h' ? "Dh" : std::string(1, *C);
  }
  // The result type is read from the front of the list, so Codes must hold at least one letter.
  return {mangled(Name, Mangling), Params.front(), Params};
}

// The ID is captured by value because the predicate outlives this call: it is handed to countIf,
// which runs it on the instructions of a body.
auto callsIntrinsic(Intrinsic::ID ID) {
  return [ID](Instruction &I) {
    auto *II = dyn_cast<IntrinsicInst>(&I);
    return II && II->getIntrinsicID() == ID;
  };
}

// The asin/acos clamp comes with no-NaNs and replaces the domain test;
// atan2's infinity and NaN fixes go with no-infinities; erf's and erfc's
// NaN tests go with no-NaNs.
TEST(TrigGammaBodiesIR, FastMathWords) {
  // The words are no flags, no-NaNs alone, no-infinities alone, and every bit set, so each flag is
  // seen both by itself and together with the others.
  for (uint32_t Word : {0u, 2u, 4u, ~0u}) {
    BuiltinsWriterOptions O;
    O.fastMathFlags = Word;
    std::vector<Callee> C = {callee("asin", "f"), callee("acos", "f"), callee("atan2", "ff"),
                             callee("erf", "f"), callee("erfc", "f")};
    Lowering L(moduleCallingAll(OpenCLModuleHead, C), O);
    L.lower();
    EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
    const bool NoNaNs = Word & 2, NoInfs = Word & 4;
    for (const char *N : {"asin", "acos"}) {
      Function *F = L.fn(mangled(N, "f"));
      // Two truth values are compared. With no-NaNs there must be exactly one minnum and one
      // maxnum, the two halves of the clamp; without it that pair must not appear.
      EXPECT_EQ(countIf(*F, callsIntrinsic(Intrinsic::minnum)) == 1 &&
                    countIf(*F, callsIntrinsic(Intrinsic::maxnum)) == 1,
                NoNaNs)
          << N << " " << Word;
    }
    Function *Atan2 = L.fn(mangled("atan2", "ff"));
    // The NaN test needs both flags clear, while the exponent field test depends on no-infinities
    // alone. Word 2 therefore removes the first and keeps the second, and word 4 removes both.
    EXPECT_EQ(countIf(*Atan2, isNaNTest) > 0, !NoInfs && !NoNaNs) << Word;
    EXPECT_EQ(countIf(*Atan2, isFieldTest) > 0, !NoInfs) << Word;
    for (const char *N : {"erf", "erfc"})
      EXPECT_EQ(countIf(*L.fn(mangled(N, "f")), isNaNTest) > 0, !NoNaNs) << N << " " << Word;
  }
}

// atan2's quotient is a true division at full precision outside GLSL.
TEST(TrigGammaBodiesIR, Atan2DividesExactlyAtFullPrecision) {
  BuiltinsWriterOptions Arcp;
  // Bit 0x10 is LLVM's allow-reciprocal flag. It is the only one set, so the result depends on
  // whether the body lets it reach the division.
  Arcp.fastMathFlags = 0x10;
  auto DivArcp = [&](const char *Head, const char *Name) {
    Lowering L(moduleCallingAll(Head, {callee(Name, "ff")}), Arcp);
    L.lower();
    // Only the first division in instruction order decides the result.
    for (Instruction &I : instructions(*L.fn(mangled(Name, "ff"))))
      if (I.getOpcode() == Instruction::FDiv)
        return I.hasAllowReciprocal();
    // A body without a division has to fail here, since the false returned below would satisfy the
    // OpenCL expectation by accident.
    ADD_FAILURE() << Name << " has no division";
    return false;
  };
  EXPECT_FALSE(DivArcp(OpenCLModuleHead, "atan2"));
  EXPECT_TRUE(DivArcp(GLSLModuleHead, "atan2"));
  EXPECT_TRUE(DivArcp(GLSLModuleHead, "l:atan2"));
}

// Only the GLSL acosh and atanh are always inlined.
TEST(TrigGammaBodiesIR, AlwaysInline) {
  const char *Names[] = {"asinh", "acosh", "atanh", "asin", "acos"};
  for (const char *Head : {OpenCLModuleHead, GLSLModuleHead}) {
    std::vector<Callee> C;
    for (const char *N : Names)
      C.push_back(callee(N, "f"));
    Lowering L(moduleCallingAll(Head, C));
    L.lower();
    // Comparing pointers is enough, because Head was taken from these same two constants by the
    // loop.
    const bool GLSL = Head == GLSLModuleHead;
    for (const char *N : Names) {
      // The names are wrapped in std::string because comparing two C strings with == would compare
      // their addresses.
      const bool Inline = GLSL && (std::string(N) == "acosh" || std::string(N) == "atanh");
      EXPECT_EQ(L.fn(mangled(N, "f"))->hasFnAttribute(Attribute::AlwaysInline), Inline)
          << N << (GLSL ? " (GLSL)" : " (OpenCL)");
    }
  }
}

TEST(TrigGammaBodiesIR, NamesOfArgumentsVariablesAndBlocks) {
  struct NameRow {
    Callee C;
    std::vector<const char *> Names;
  };
  // The reduction's callee is spelled out by hand: it returns a pair, and callee() can only give a
  // result of the first parameter's type.
  const NameRow Rows[] = {
      {{mangled("::VEM::RangeReduction", "f"), "{ float, i32 }", {"float"}},
       {"src", "return", "results", "Hi", "Lo", "VeryLo", "qualVal", "temp", "sign", "retVal",
        "HiI32", "ExpPart", "SwitchExit", "SwitchDefault", "SwitchCase", "WhileHead", "WhileBody",
        "WhileExit"}},
      {callee("tan", "f"), {"src", "Y0", "dest", "j"}},
      {callee("sinpi", "f"), {"src", "src_int", "src_rem"}},
      {callee("cospi", "d"), {"src", "src_int", "src_rem"}},
      {callee("sinpi", "h"), {"src", "floatSrc"}},
      {callee("asin", "h"), {"src", "floatSrc"}},
      {callee("atan2", "dd"), {"atanRet", "tempRet"}},
      {callee("atan2", "hh"), {"floatXSrc", "floatYSrc"}},
      {callee("asinh", "f"),
       {"src", "siE", "log_result", "dest_hi", "dest_lo", "siF", "rsqrt_hi", "rsqrt_lo",
        "rsqrt_prev_hi", "rsqrt_prev_lo", "temp_hi", "temp_lo", "temp2_hi", "temp2_lo"}},
      {callee("acosh", "f"), {"src", "dest", "dest_hi", "dest_lo", "log_result"}},
      {callee("acosh", "h"), {"src", "floatSrc", "dest"}},
      {callee("erf", "f"), {"tmp"}},
      {callee("erfc", "f"), {"tmp2", "floatXSrc"}},
  };
  for (const NameRow &R : Rows) {
    // Every row gets a module of its own, so the body examined is lowered with no other callee of
    // the table beside it.
    Lowering L(moduleCallingAll(OpenCLModuleHead, {R.C}));
    L.lower();
    Function *F = L.fn(R.C.Name);
    // This must stop the test, not just report, because F is dereferenced next. The first lowering
    // error is printed to tell why the body is absent.
    ASSERT_TRUE(F && !F->isDeclaration()) << R.C.Name << " " << L.firstError();
    std::set<std::string> Names = valueNames(*F);
    // Only presence is checked. A body may carry further names without failing, so a row lists
    // just the ones that have to survive a change.
    for (const char *N : R.Names)
      EXPECT_TRUE(Names.count(N)) << R.C.Name << " has no value named " << N;
  }
}

// The reduction switches on e7 >> 5 with three cases and a default, and
// multiplies with the target's high and low product halves.
TEST(TrigGammaBodiesIR, RangeReductionShape) {
  const std::string Name = mangled("::VEM::RangeReduction", "f");
  Lowering L(moduleCallingAll(OpenCLModuleHead, {{Name, "{ float, i32 }", {"float"}}}));
  L.lower();
  Function *F = L.fn(Name);
  ASSERT_TRUE(F && !F->isDeclaration()) << L.firstError();
  EXPECT_FALSE(F->hasFnAttribute(Attribute::AlwaysInline));
  unsigned Switches = 0;
  for (Instruction &I : instructions(*F))
    if (auto *S = dyn_cast<SwitchInst>(&I)) {
      ++Switches;
      EXPECT_EQ(S->getNumCases(), 3u);
      EXPECT_EQ(S->getDefaultDest()->getName(), "SwitchDefault");
    }
  EXPECT_EQ(Switches, 1u);
  // Matching by prefix accepts whatever type suffix an overloaded intrinsic carries. The null
  // check skips indirect calls, which have no called function.
  auto CallsNamed = [&](StringRef Prefix) {
    return countIf(*F, [&](Instruction &I) {
      auto *CI = dyn_cast<CallInst>(&I);
      return CI && CI->getCalledFunction() && CI->getCalledFunction()->getName().startswith(Prefix);
    });
  };
  // The two counts differ by one because the last product, with pi/2, needs only its high half,
  // whereas each of the six word products needs both halves.
  EXPECT_EQ(CallsNamed("llvm.zyt.umulh"), 7u); // six words, then pi/2
  EXPECT_EQ(CallsNamed("llvm.zyt.umull"), 6u);
}

// Every name of this family on float, double, half and vectors: nothing
// stays declared after the lowering's sweeps.
TEST(TrigGammaBodiesIR, EverythingIsDefined) {
  std::vector<Callee> C;
  for (const char *T : {"float", "double", "half"}) {
    // The first letter of the IR type selects the mangling code; half becomes the two-letter "Dh".
    const char *Code = T[0] == 'f' ? "f" : T[0] == 'd' ? "d" : "Dh";
    for (const char *N : {"tan", "sinpi", "cospi", "tanpi", "asin", "acos", "asinpi", "acospi",
                          "atanpi", "asinh", "acosh", "atanh", "erf", "erfc", "tgamma", "lgamma"})
      C.push_back({mangled(N, Code), T, {T}});
    C.push_back({mangled("atan2", std::string(Code) + Code), T, {T, T}});
    C.push_back({mangled("atan2pi", std::string(Code) + Code), T, {T, T}});
    // The second parameter is a pointer to the function's own type for sincos, but to i32 for
    // lgamma_r whatever the format, hence "P" plus the code here and the fixed "Pi" below.
    C.push_back({mangled("sincos", std::string(Code) + "P" + Code), T, {T, std::string(T) + "*"}});
    C.push_back({mangled("lgamma_r", std::string(Code) + "Pi"), T, {T, "i32*"}});
  }
  // Vector names are written out whole. In the sincos one, "S_" is the Itanium back reference to
  // the vector type already spelled, so "PS_" means a pointer to that vector.
  C.push_back({"_Z3tanDv4_f", "<4 x float>", {"<4 x float>"}});
  C.push_back({"_Z6sincosDv2_fPS_", "<2 x float>", {"<2 x float>", "<2 x float>*"}});
  C.push_back({"_Z6tgammaDv3_d", "<3 x double>", {"<3 x double>"}});
  Lowering L(moduleCallingAll(OpenCLModuleHead, C));
  L.lower();
  EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
  // A declaration that still has uses is a call nobody gave a body. Intrinsics are exempt, and so
  // are leftover declarations without uses.
  for (Function &F : *L.M)
    if (F.isDeclaration() && !F.isIntrinsic() && !F.use_empty())
      ADD_FAILURE() << F.getName().str() << " stays declared";
}

// Returns null after reporting the parser's message, so callers assert on the result before using
// it. The module refers to Ctx, which must outlive it; the tests declare the context first for
// that reason.
std::unique_ptr<Module> parse(LLVMContext &Ctx, const char *IR) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Ctx);
  if (!M)
    ADD_FAILURE() << Err.getMessage().str();
  return M;
}

const char *const CalleeIndexModule = R"(
target triple = "zyt64"
define void @f() {
  ret void
}
define void @g() {
  ret void
}
define void @h() {
  ret void
}
declare i32 @index(void ()*)
)";

TEST(CalleeIndexBuiltin, ReturnsPositionsInTheOrderOfTheLocalList) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parse(Ctx, CalleeIndexModule);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f"), *G = M->getFunction("g"), *H = M->getFunction("h");
  Function *Index = M->getFunction("index");
  // The returned number is the position in All, while Local decides which callees are tested and
  // in what order. H is in All but not in Local, so no comparison with it may appear.
  Value *All[] = {G, H, F};
  Value *Local[] = {F, G};
  writeCalleeIndexBody(*Index, nullptr, All, Local);
  // verifyModule returns true when the module is broken, so false is the good result.
  EXPECT_FALSE(verifyModule(*M, &errs()));
  // if (x == f) return 2; if (x == g) return 0; unreachable
  std::vector<Value *> Tested;
  std::vector<uint64_t> Returned;
  for (Instruction &I : instructions(*Index)) {
    if (auto *C = dyn_cast<ICmpInst>(&I)) {
      EXPECT_EQ(C->getPredicate(), ICmpInst::ICMP_EQ);
      EXPECT_EQ(C->getOperand(0), Index->getArg(0));
      Tested.push_back(C->getOperand(1));
    }
    if (auto *R = dyn_cast<ReturnInst>(&I))
      Returned.push_back(cast<ConstantInt>(R->getReturnValue())->getZExtValue());
  }
  // Instructions are visited in block layout order, so both vectors check order as well as
  // content: F is tested first and gives 2, its index in {G, H, F}, then G gives 0.
  EXPECT_EQ(Tested, (std::vector<Value *>{F, G}));
  EXPECT_EQ(Returned, (std::vector<uint64_t>{2, 0}));
  EXPECT_EQ(countIf(*Index, [](Instruction &I) { return isa<UnreachableInst>(I); }), 1u);
}

TEST(CalleeIndexBuiltin, EmptyListIsOnlyUnreachable) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parse(Ctx, CalleeIndexModule);
  ASSERT_TRUE(M);
  Function *Index = M->getFunction("index");
  Value *All[] = {M->getFunction("f")};
  writeCalleeIndexBody(*Index, nullptr, All, {});
  EXPECT_FALSE(verifyModule(*M, &errs()));
  // The size is asserted first because front() on a function without blocks is invalid.
  ASSERT_EQ(Index->size(), 1u);
  EXPECT_EQ(Index->front().size(), 1u);
  EXPECT_TRUE(isa<UnreachableInst>(Index->front().front()));
}

const char *const CloneModule = R"(
target triple = "zyt64"
define i32 @foo(i32 %a, i32 %kernelID) {
  %x = add i32 %a, %kernelID
  %y = mul i32 %x, %kernelID
  ret i32 %y
}
define i32 @bar(i32 %a, i32 %unused) {
  ret i32 %a
}
)";

TEST(ConstantArgumentClone, ReadsTheConstantAndLeavesTheOriginal) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parse(Ctx, CloneModule);
  ASSERT_TRUE(M);
  Function *Foo = M->getFunction("foo");
  Constant *Seven = ConstantInt::get(Type::getInt32Ty(Ctx), 7);
  Function *Clone = cloneWithConstantArgument(Foo, 1, Seven);
  ASSERT_TRUE(Clone);
  EXPECT_EQ(Clone->getName(), "fooConstProp");
  // The parameter stays in the signature although the clone no longer reads it, so a call's
  // argument list fits either function.
  EXPECT_EQ(Clone->getFunctionType(), Foo->getFunctionType());
  EXPECT_TRUE(Clone->getArg(1)->use_empty());
  // Metadata can refer to an argument without counting as a use, so the empty use list above would
  // not reveal a leftover reference.
  EXPECT_FALSE(ValueAsMetadata::getIfExists(Clone->getArg(1)));
  // Constants are unique within a context, and 7 occurs nowhere in the parsed text, so each use
  // counted here comes from the clone.
  EXPECT_EQ(Seven->getNumUses(), 2u); // the add and the mul of the clone
  for (Instruction &I : instructions(*Clone)) {
    if (I.getOpcode() == Instruction::Add || I.getOpcode() == Instruction::Mul) {
      EXPECT_EQ(I.getOperand(1), Seven);
    }
  }
  // foo keeps both reads of its parameter.
  EXPECT_EQ(Foo->getArg(1)->getNumUses(), 2u);
  // A second clone takes a name the module makes unique.
  Function *Second = cloneWithConstantArgument(Foo, 1, ConstantInt::get(Type::getInt32Ty(Ctx), 9));
  EXPECT_NE(Second->getName(), "fooConstProp");
  EXPECT_TRUE(Second->getName().startswith("fooConstProp"));
  // A parameter the body never reads gives a plain copy.
  Function *Bar = cloneWithConstantArgument(M->getFunction("bar"), 1, Seven);
  EXPECT_EQ(Bar->getName(), "barConstProp");
  // The single instruction is bar's return.
  EXPECT_EQ(Bar->getInstructionCount(), 1u);
  EXPECT_FALSE(verifyModule(*M, &errs()));
}

} // namespace
