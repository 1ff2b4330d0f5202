// Reading built-in signatures, and the calls a body makes: of functions,
// of LLVM's intrinsics and ours, and of other built-ins by plain name.

#include "ToolkitFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::call_tests {

// Parses mangled built-in names and checks the calls that generator bodies emit: which callee is
// found or inserted, under which name, and with which attributes and convention. Most tests build
// a ToolkitFixture from this module text and hand run() a lambda as the body of one declared
// function, then look at the module or at the error recorded for it. The declarations below supply
// the named types and the callees that tests look up by exact name. Each fixture has a module of
// its own, so functions and attributes added in one test do not reach another.
const char *const CallModule = R"(
%my_struct = type { i32 }
%ocl_event = type opaque
declare <4 x float> @_Z1fDv4_fi(<4 x float>, i32)
declare float @_Z1ff(float)
declare i32 @_Z3absj(i32)
declare spir_func i32 @_Z3foov()
declare void @plain(i32, float, <4 x float>)
declare void @conv(float) convergent
)";

struct SignatureRow {
  const char *Name;
  const char *Identifier;
  // Parameter types in IR syntax with "u:" for an unsigned descriptor and
  // "-" for one without a type.
  std::vector<const char *> Params;
};

// In "_Z5clampDv4_fS_S_" the 5 is the length of "clamp", Dv4_f is a vector of four floats, and
// both S_ refer back to it, which makes three parameters. In "_Z1fS0_iS0_" S0_ has nothing to
// refer to, so it gives a parameter without a type, yet parsing goes on and still finds the i32 in
// between.
const SignatureRow SignatureRows[] = {
    {"_Z4sqrtf", "sqrt", {"float"}},
    {"_Z3absj", "abs", {"u:i32"}},
    {"_Z5clampDv4_fS_S_", "clamp", {"<4 x float>", "<4 x float>", "<4 x float>"}},
    {"_Z1fPU8CLglobalf", "f", {"float addrspace(1)*"}},
    {"_Z1fPU3AS5f", "f", {"float addrspace(5)*"}},
    {"_Z1fPU4AS12f", "f", {"float addrspace(12)*"}},
    {"_Z1fPKU3AS1f", "f", {"float addrspace(1)*"}},
    {"_Z1fDv4_hA3_f", "f", {"u:<4 x i8>", "[3 x float]"}},
    {"_Z1fPvbc", "f", {"i8*", "u:i1", "i8"}},
    {"_Z1fS_", "f", {"-"}},
    {"_Z1fS0_iS0_", "f", {"-", "i32", "-"}},
    {"_Z1f9my_struct7missing", "f", {"%my_struct", "-"}},
    {"_ZL5identi", "ident", {"i32"}},
    {"_Z1fDhxy", "f", {"half", "i64", "u:i64"}},
    {"_Z1f[if>", "f", {"{ i32, float }"}},
    {"_Z1fFvvE", "f", {"-"}},
    {"_Z1fU7_Atomicj", "f", {"u:i32"}},
    {"_Z3sinf.1", "sin", {"float", "-"}},
    // As clang-14 names OpenCL built-ins (types as llvm-cxxfilt-14 prints).
    {"_Z6vload4mPU3AS1Kf", "vload4", {"u:i64", "float addrspace(1)*"}},
    {"_Z7vstore4Dv4_fmPU3AS1f", "vstore4", {"<4 x float>", "u:i64", "float addrspace(1)*"}},
    {"_Z5fractfPU3AS1f", "fract", {"float", "float addrspace(1)*"}},
    {"_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event",
     "async_work_group_copy",
     {"float addrspace(3)*", "float addrspace(1)*", "u:i64", "%ocl_event"}},
    {"_Z3maxDv2_jS_", "max", {"u:<2 x i32>", "u:<2 x i32>"}},
    {"_Z6selectDv4_iS_Dv4_j", "select", {"<4 x i32>", "<4 x i32>", "u:<4 x i32>"}},
    {"_Z10atomic_addPU3AS1Vii", "atomic_add", {"i32 addrspace(1)*", "i32"}},
};

TEST(BuiltinCallsTest, SignaturesParseToTypesAndSignedness) {
  for (const SignatureRow &Row : SignatureRows) {
    SCOPED_TRACE(Row.Name);
    // CallModule declares %my_struct and %ocl_event, which the rows naming them expect to get
    // back. It has no type called "missing", so that parameter comes out without a type and
    // without an error.
    ToolkitFixture Fx(CallModule);
    BuiltinSignature S(Fx.M.get(), Row.Name);
    EXPECT_EQ(S.getIdentifier(), Row.Identifier);
    ArrayRef<BuiltinParam> P = S.params();
    EXPECT_FALSE(S.hasError()) << S.getErrorText().str();
    // A mismatch has to stop the test here, because the loop indexes Row.Params by the size of P.
    ASSERT_EQ(P.size(), Row.Params.size());
    for (unsigned I = 0; I < P.size(); ++I) {
      StringRef Want = Row.Params[I];
      if (Want == "-") {
        EXPECT_EQ(P[I].type, nullptr) << I;
        continue;
      }
      // consume_front strips the prefix in place: "u:i32" leaves "i32" in Want and sets Unsigned.
      // LLVM integer types carry no sign, so signedness is compared apart from the type; rows
      // without the prefix, floats included, count as signed.
      bool Unsigned = Want.consume_front("u:");
      EXPECT_EQ(P[I].type, Fx.type(Want)) << I;
      EXPECT_EQ(P[I].isSigned, !Unsigned) << I;
    }
  }
}

TEST(BuiltinCallsTest, IdentifiersOfOtherNames) {
  const struct {
    const char *Name;
    const char *Identifier;
    // For "_Z9toolongf" the identifier starts at 3 and claims 9 characters, so the end is 3 + 9 =
    // 12 although the name has just 11. The value can therefore lie past the name and must be
    // checked against its length before it serves as an index. The first four rows keep their
    // whole text and have the end 0.
    unsigned End;
  } Rows[] = {{"foo", "foo", 0}, {"_Z4", "_Z4", 0}, {"_Z", "_Z", 0},
              {"_ZL", "_ZL", 0}, {"_Zf", "", 2},    {"_Z9toolongf", "toolongf", 12}};
  for (const auto &Row : Rows) {
    BuiltinSignature S(nullptr, Row.Name);
    EXPECT_EQ(S.getIdentifier(), Row.Identifier) << Row.Name;
    EXPECT_EQ(S.getIdentifierEnd(), Row.End) << Row.Name;
  }
}

// The four names fail in different ways: a length of thirty digits that fits no 64-bit integer,
// ten thousand nested pointers, a vector of five elements, and a reference type. The "-" rows
// above differ: there a parameter without a type leaves hasError() false.
TEST(BuiltinCallsTest, CraftedNamesEndInAnErrorNotACrash) {
  std::string Long = "_Z1f" + std::string(30, '9') + "x";
  std::string Deep = "_Z1f" + std::string(10000, 'P') + "f";
  std::string BadVector = "_Z1fDv5_f";
  std::string Unknown = "_Z1fRi";
  for (const std::string &Name : {Long, Deep, BadVector, Unknown}) {
    ToolkitFixture Fx(CallModule);
    BuiltinSignature S(Fx.M.get(), Name);
    EXPECT_TRUE(S.hasError()) << Name.substr(0, 40) << " " << S.params().size();
  }
  // Through a generator, the error reaches the compile's channel.
  std::string Deep2 = "_Z1f" + std::string(10000, 'P') + "f";
  ToolkitFixture Fx("declare void @\"" + Deep2 + "\"(float*)\n");
  {
    // Here the generator is driven by hand, generate() and then finish(), instead of through
    // run(). The braces end its lifetime before verify() looks at the module.
    BuiltinContext C{*Fx.fn(Deep2), nullptr, 0, 0, 0, 0, 0};
    // The body is a matching return for a void function, so the error expected below has to come
    // from the function's name.
    LambdaGenerator G(C, [](BuiltinGenerator &G) { G.retVoid(); });
    G.generate();
    G.finish();
  }
  Fx.verify();
  EXPECT_NE(Fx.firstError().find("Internal compiler error"), std::string::npos);
}

TEST(BuiltinCallsTest, ScalableVectorsEndTheBodyWithAnError) {
  // The lane count of <vscale x 4 x float> is known only at run time, so no fixed number of scalar
  // calls can stand in for it. The name speaks of a plain float, so the refusal has to come from
  // the declared type.
  ToolkitFixture Fx("declare <vscale x 4 x float> @_Z1gf(<vscale x 4 x float>)\n");
  bool Generated = false;
  Fx.run(
      "_Z1gf", [&](BuiltinGenerator &) { Generated = true; }, /*Emit=*/true);
  EXPECT_FALSE(Generated);
  EXPECT_NE(Fx.firstError().find("scalable vector"), std::string::npos);
}

TEST(BuiltinCallsTest, ArgumentsAreSignedByTheSignature) {
  ToolkitFixture Fx(CallModule);
  Fx.run("_Z3absj", [](BuiltinGenerator &G) {
    // An i32 has no sign of its own; the j in "_Z3absj" is what makes this argument unsigned.
    EXPECT_FALSE(G.args()[0].isSigned());
    G.ret(G.arg(0, "x"));
  });
  EXPECT_EQ(Fx.fn("_Z3absj")->getArg(0)->getName(), "x");
}

TEST(BuiltinCallsTest, CallBuiltinManglesByOperandSignedness) {
  ToolkitFixture Fx(CallModule);
  Fx.run("plain", [](BuiltinGenerator &G) {
    Type *I32 = G.builder().getInt32Ty();
    BuiltinValue S = G.args()[0];
    // U wraps the same LLVM value as S and differs in the sign flag alone, so "_Z3minii" and
    // "_Z3minjj" can only come from that flag.
    BuiltinValue U(&G, false, S.getValue());
    G.callBuiltin("min", {S, S}, I32);
    G.callBuiltin("min", {U, U}, I32);
    G.retVoid();
  });
  EXPECT_NE(Fx.fn("_Z3minii"), nullptr);
  Function *MinJJ = Fx.fn("_Z3minjj");
  ASSERT_NE(MinJJ, nullptr);
  EXPECT_TRUE(MinJJ->hasFnAttribute(Attribute::NoUnwind));
}

TEST(BuiltinCallsTest, GetOrInsertBuiltinReplacesTheAttributes) {
  ToolkitFixture Fx(CallModule);
  Function *F = Fx.fn("_Z1ff");
  F->addFnAttr(Attribute::Convergent);
  Type *Float = Type::getFloatTy(Fx.Ctx);
  // The list passed is empty, so Convergent has to go, while NoUnwind is added by
  // getOrInsertBuiltin itself.
  Function *Got = getOrInsertBuiltin(*Fx.M, "f", {{Float, true}}, Float, AttributeList());
  EXPECT_EQ(Got, F);
  EXPECT_FALSE(F->hasFnAttribute(Attribute::Convergent));
  EXPECT_TRUE(F->hasFnAttribute(Attribute::NoUnwind));
  // Another type under the same name: the existing function, unchanged type.
  Function *Other = getOrInsertBuiltin(*Fx.M, "f", {{Float, true}}, Type::getDoubleTy(Fx.Ctx), {});
  EXPECT_EQ(Other, F);
  Fx.verify();
}

TEST(BuiltinCallsTest, CallsTakeTheCalleesConvention) {
  ToolkitFixture Fx(CallModule);
  Fx.run("plain", [&](BuiltinGenerator &G) {
    // A new LLVM call starts with the C convention, and a call whose convention differs from its
    // callee's is undefined behaviour that the verifier lets through, hence the direct check.
    auto *CI = cast<CallInst>(G.call(Fx.fn("_Z3foov"), {}).getValue());
    EXPECT_EQ(CI->getCallingConv(), CallingConv::SPIR_FUNC);
    G.retVoid();
  });
}

TEST(BuiltinCallsTest, IntrinsicOverloadsComeFromTheOperands) {
  ToolkitFixture Fx(CallModule);
  Fx.run("plain", [](BuiltinGenerator &G) {
    BuiltinValue X = G.args()[1], V = G.args()[2];
    auto *Fabs = cast<CallInst>(G.callIntrinsic(Intrinsic::fabs, {X}).getValue());
    EXPECT_EQ(Fabs->getCalledFunction()->getName(), "llvm.fabs.f32");
    auto *Fma = cast<CallInst>(G.callIntrinsic(Intrinsic::fma, {V, V, V}).getValue());
    EXPECT_EQ(Fma->getCalledFunction()->getName(), "llvm.fma.v4f32");
    // A literal given a type decides an overload too.
    auto *Ctlz = cast<CallInst>(
        G.callIntrinsic(Intrinsic::ctlz, {BuiltinOperand(8u).withType(G.builder().getInt64Ty()),
                                          BuiltinOperand(0u).withType(G.builder().getInt1Ty())})
            .getValue());
    EXPECT_EQ(Ctlz->getCalledFunction()->getName(), "llvm.ctlz.i64");
    // The dot products: the scalar result type, from a vector overload type.
    auto *Dot = cast<CallInst>(G.callIntrinsic(ZYTIntrinsic::dot, {V, V}, V.getType()).getValue());
    // The name has two overload suffixes, the scalar result first and the vector operand second,
    // though the body passed just the vector type.
    EXPECT_EQ(Dot->getCalledFunction()->getName(), "llvm.zyt.dot.f32.v4f32");
    EXPECT_TRUE(Dot->getType()->isFloatTy());
    auto *Recip = cast<CallInst>(G.callIntrinsic(ZYTIntrinsic::recip, {X}).getValue());
    EXPECT_EQ(Recip->getCalledFunction()->getName(), "llvm.zyt.recip.f32");
    // A literal without a type is accepted here: the intrinsic's name has no overload suffix, so
    // no operand has to decide one.
    G.callIntrinsic(ZYTIntrinsic::ugetlocalid, {0u});
    EXPECT_FALSE(G.failed());
    G.retVoid();
  });
  EXPECT_NE(Fx.fn("llvm.zyt.ugetlocalid"), nullptr);
}

TEST(BuiltinCallsTest, ConvergentIsPassedOn) {
  ToolkitFixture Fx(CallModule);
  Fx.run("conv", [](BuiltinGenerator &G) {
    BuiltinValue X = G.args()[0];
    G.callIntrinsic(Intrinsic::sqrt, {X});
    G.callIntrinsic(ZYTIntrinsic::rsqrt, {X});
    G.callBuiltin("sub_group_broadcast", {X, G.getUInt32(0)}, X.getType());
    G.retVoid();
  });
  // One callee of each sort: an LLVM intrinsic, one of ours and a built-in. If the mark were lost
  // on the way, LLVM could move such a call across control flow that "conv" forbids it to cross.
  for (const char *Name : {"llvm.sqrt.f32", "llvm.zyt.rsqrt.f32", "_Z19sub_group_broadcastfj"}) {
    ASSERT_NE(Fx.fn(Name), nullptr) << Name;
    EXPECT_TRUE(Fx.fn(Name)->hasFnAttribute(Attribute::Convergent)) << Name;
  }
}

TEST(BuiltinCallsTest, MissingTypesAreInternalErrors) {
  ToolkitFixture Fx(CallModule);
  Fx.run("plain", [](BuiltinGenerator &G) {
    G.callIntrinsic(ZYTIntrinsic::bitrev, {G.args()[1]});
    G.retVoid();
  });
  EXPECT_NE(Fx.firstError().find("no type rule"), std::string::npos);
  ToolkitFixture Fx2(CallModule);
  Fx2.run("plain", [](BuiltinGenerator &G) {
    // The literal has no type and the result type is null, so there is nothing to mangle a name or
    // form a function type from.
    G.callBuiltin("g", {BuiltinOperand(1u)}, nullptr);
    G.retVoid();
  });
  EXPECT_NE(Fx2.firstError().find("has no type"), std::string::npos);
}

// The intrinsics of ours that built-in bodies call; each needs a type rule.
TEST(BuiltinCallsTest, TypeRulesOfTheIntrinsicsBodiesCall) {
  // This list is kept by hand: an intrinsic that a body starts to call is checked here once it has
  // been added.
  const ZYTIntrinsic Called[] = {
      ZYTIntrinsic::recip,       ZYTIntrinsic::rsqrt,     ZYTIntrinsic::mulh,
      ZYTIntrinsic::umulh,       ZYTIntrinsic::addl,      ZYTIntrinsic::addh,
      ZYTIntrinsic::uaddl,       ZYTIntrinsic::uaddh,     ZYTIntrinsic::umax,
      ZYTIntrinsic::umin,        ZYTIntrinsic::usubl,     ZYTIntrinsic::madh,
      ZYTIntrinsic::madl,        ZYTIntrinsic::umadh,     ZYTIntrinsic::umadl,
      ZYTIntrinsic::madsat,      ZYTIntrinsic::umadsat,   ZYTIntrinsic::rotate,
      ZYTIntrinsic::ftb,         ZYTIntrinsic::cross,     ZYTIntrinsic::dot,
      ZYTIntrinsic::doth,        ZYTIntrinsic::lrp,       ZYTIntrinsic::ugetlocalid,
      ZYTIntrinsic::ugetgroupid, ZYTIntrinsic::asynccopy, ZYTIntrinsic::flsb,
      ZYTIntrinsic::ctlzs,       ZYTIntrinsic::atan,      ZYTIntrinsic::frac,
      ZYTIntrinsic::umull,
  };
  // The names are gathered first so that one failure lists every intrinsic that lacks a rule.
  std::string Missing;
  for (ZYTIntrinsic ID : Called)
    if (!hasZYTIntrinsicTypeRule(ID))
      Missing += " " + getZYTIntrinsicName(ID).str();
  EXPECT_EQ(Missing, "") << "intrinsics without a type rule:" << Missing;
}

TEST(BuiltinCallsTest, EmitScalarisesElementWise) {
  ToolkitFixture Fx(CallModule);
  bool Generated = false;
  Fx.run(
      "_Z1fDv4_fi", [&](BuiltinGenerator &) { Generated = true; }, /*Emit=*/true);
  EXPECT_FALSE(Generated);
  // Dv4_f shrinks to its element f while i stays as it is, which turns "_Z1fDv4_fi" into "_Z1ffi".
  Function *Scalar = Fx.fn("_Z1ffi");
  ASSERT_NE(Scalar, nullptr);
  unsigned Calls = 0;
  for (User *U : Scalar->users()) {
    auto *CI = cast<CallInst>(U);
    // The int is a scalar already, so each lane's call must receive the vector function's own
    // argument, not a piece of it.
    EXPECT_EQ(CI->getArgOperand(1), Fx.fn("_Z1fDv4_fi")->getArg(1));
    ++Calls;
  }
  EXPECT_EQ(Calls, 4u);
  // A scalar built-in is generated directly.
  ToolkitFixture Fx2(CallModule);
  Fx2.run(
      "_Z1ff", [&](BuiltinGenerator &G) { G.ret(G.args()[0]); }, /*Emit=*/true);
  EXPECT_TRUE(isa<ReturnInst>(Fx2.fn("_Z1ff")->getEntryBlock().getTerminator()));
}

} // namespace pxc::test::call_tests
