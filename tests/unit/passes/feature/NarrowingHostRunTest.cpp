// Divisions and remainders of extended narrow values, redone at the narrow
// width, must give what the wide operation gave: every operation and every
// pair of extension kinds runs on the host before and after, over operands
// that include 0, -1, the minimum and the maximum.
#include "passes/feature/WidenedIntegerNarrowing.h"

#include "JitHarness.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

const char *const Operations[] = {"udiv", "sdiv", "urem", "srem"};

// How each operand reaches the wide operation. "guarded" sign-extends a
// dividend that cannot be the minimum (bit 0 set) and a divisor that cannot
// be -1 (top bit clear).
struct Extension {
  const char *Name;
  const char *A, *B;
  bool Guarded;
};
const Extension Extensions[] = {
    {"zz", "zext", "zext", false}, {"ss", "sext", "sext", false},     {"zs", "zext", "sext", false},
    {"sz", "sext", "zext", false}, {"guarded", "sext", "sext", true},
};

std::string functionName(const char *Op, const Extension &E, unsigned Bits) {
  return std::string(Op) + "_" + E.Name + "_" + std::to_string(Bits);
}

std::string buildModule() {
  std::string IR = "target triple = \"zyt64\"\n";
  for (unsigned Bits : {8u, 16u})
    for (const char *Op : Operations)
      for (const Extension &E : Extensions) {
        std::string T = "i" + std::to_string(Bits);
        IR += "define i32 @" + functionName(Op, E, Bits) + "(" + T + " %a0, " + T + " %b0) {\n";
        if (E.Guarded) {
          IR += "  %a = or " + T + " %a0, 1\n";
          IR += "  %b = and " + T + " %b0, " + std::to_string((1u << (Bits - 1)) - 1) + "\n";
        } else {
          IR += "  %a = or " + T + " %a0, 0\n  %b = or " + T + " %b0, 0\n";
        }
        IR += "  %wa = " + std::string(E.A) + " " + T + " %a to i32\n";
        IR += "  %wb = " + std::string(E.B) + " " + T + " %b to i32\n";
        IR += "  %r = " + std::string(Op) + " i32 %wa, %wb\n  ret i32 %r\n}\n";
      }
  return IR;
}

// Whether the pass may redo Op at the narrow width for these extensions.
bool narrowingAllowed(const char *Op, const Extension &E) {
  bool Signed = std::string(Op)[0] == 's';
  if (std::string(E.Name) == "zz")
    return true;
  return E.Guarded && Signed;
}

std::vector<int32_t> operands(unsigned Bits) {
  int32_t Min = -(1 << (Bits - 1)), Max = (1 << (Bits - 1)) - 1;
  // 0xFF / 0xFFFF and 128 / 32768 wrap to -1 and the minimum.
  return {0,
          1,
          2,
          3,
          7,
          -1,
          -2,
          -7,
          Min,
          Min + 1,
          Max,
          Max - 1,
          int32_t((1u << Bits) - 1),
          int32_t(1u << (Bits - 1))};
}

struct Modules {
  LLVMContext Ctx;
  std::unique_ptr<Module> Wide, Narrow;
  std::unique_ptr<jit::JitModule> WideJit, NarrowJit;

  Modules() {
    std::string IR = buildModule();
    Wide = jit::parseModule(Ctx, IR);
    Narrow = jit::parseModule(Ctx, IR);
    if (!Wide || !Narrow)
      return;
    for (Function &F : *Narrow)
      if (!F.isDeclaration())
        narrowWidenedIntegerOps(F);
    std::string Msg;
    raw_string_ostream OS(Msg);
    EXPECT_FALSE(verifyModule(*Narrow, &OS)) << OS.str();
    WideJit = std::make_unique<jit::JitModule>(*Wide);
    NarrowJit = std::make_unique<jit::JitModule>(*Narrow);
  }
  bool ok() const { return WideJit && NarrowJit && WideJit->ok() && NarrowJit->ok(); }
};

bool isNarrowed(Function &F) {
  for (Instruction &I : instructions(F))
    if (I.getName().startswith("castRevert"))
      return true;
  return false;
}

TEST(WidenedIntegerNarrowing, NarrowsOnlyWhereTheResultsCannotChange) {
  Modules R;
  ASSERT_TRUE(R.ok());
  for (unsigned Bits : {8u, 16u})
    for (const char *Op : Operations)
      for (const Extension &E : Extensions) {
        std::string Name = functionName(Op, E, Bits);
        EXPECT_EQ(isNarrowed(*R.Narrow->getFunction(Name)), narrowingAllowed(Op, E)) << Name;
      }
}

TEST(WidenedIntegerNarrowing, ResultsAreThoseOfTheWideOperation) {
  Modules R;
  ASSERT_TRUE(R.ok());
  for (unsigned Bits : {8u, 16u})
    for (const char *Op : Operations)
      for (const Extension &E : Extensions) {
        std::string Name = functionName(Op, E, Bits);
        for (int32_t A : operands(Bits))
          for (int32_t B : operands(Bits)) {
            int32_t Wide = 0, Narrow = 0;
            if (Bits == 8) {
              int8_t NA = int8_t(A), NB = int8_t(B);
              // The wide operation divides by the extended divisor: skip 0.
              if (int8_t(E.Guarded ? (NB & 0x7F) : NB) == 0)
                continue;
              Wide = R.WideJit->call<int32_t>(Name, NA, NB);
              Narrow = R.NarrowJit->call<int32_t>(Name, NA, NB);
            } else {
              int16_t NA = int16_t(A), NB = int16_t(B);
              if (int16_t(E.Guarded ? (NB & 0x7FFF) : NB) == 0)
                continue;
              Wide = R.WideJit->call<int32_t>(Name, NA, NB);
              Narrow = R.NarrowJit->call<int32_t>(Name, NA, NB);
            }
            EXPECT_EQ(Narrow, Wide) << Name << "(" << A << ", " << B << ")";
          }
      }
}

const char *const QueryModule = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @"_Z19::VEM:GetGlobalSizej"(i32)
declare i32 @other(i32)
define i64 @queries() {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %size = call i32 @"_Z19::VEM:GetGlobalSizej"(i32 0)
  %o = call i32 @other(i32 0)
  %wl = sext i32 %lid to i64
  %ws = sext i32 %size to i64
  %wo = sext i32 %o to i64
  %sum = add nsw i64 %wl, %ws
  %sum2 = add nsw i64 %sum, %wo
  ret i64 %sum2
}
define i16 @truncated(i16 %a, i16 %b) {
  %wa = sext i16 %a to i32
  %wb = zext i16 %b to i32
  %m = mul nsw i32 %wa, %wb
  %s = add nsw i32 %m, 3
  %t = trunc i32 %s to i16
  ret i16 %t
}
define i32 @nothing(i32 %a) {
  ret i32 %a
}
)";

TEST(WidenedIntegerNarrowing, SizeQueriesAreZeroExtendedAndTruncationsRebuilt) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = jit::parseModule(Ctx, QueryModule);
  ASSERT_TRUE(M);
  EXPECT_FALSE(narrowWidenedIntegerOps(*M->getFunction("nothing")));
  Function &F = *M->getFunction("queries");
  Function &T = *M->getFunction("truncated");
  EXPECT_TRUE(narrowWidenedIntegerOps(F));
  EXPECT_TRUE(narrowWidenedIntegerOps(T));
  std::string Msg;
  raw_string_ostream OS(Msg);
  ASSERT_FALSE(verifyModule(*M, &OS)) << OS.str();
  // The two queries are zero-extended right after the call; any other call
  // keeps its sign extension.
  unsigned ZExts = 0, SExts = 0;
  for (Instruction &I : instructions(F)) {
    if (auto *Z = dyn_cast<ZExtInst>(&I)) {
      ++ZExts;
      EXPECT_EQ(Z->getPrevNode(), Z->getOperand(0));
    }
    if (auto *S = dyn_cast<SExtInst>(&I)) {
      EXPECT_EQ(cast<CallInst>(S->getOperand(0))->getCalledFunction()->getName(), "other");
    }
    SExts += isa<SExtInst>(I);
  }
  EXPECT_EQ(ZExts, 2u);
  EXPECT_EQ(SExts, 1u);
  // The truncated sum is computed at 16 bits: the i16 result comes
  // straight from a 16-bit add.
  auto *Ret = cast<ReturnInst>(T.getEntryBlock().getTerminator());
  auto *Sum = dyn_cast<BinaryOperator>(Ret->getReturnValue());
  ASSERT_TRUE(Sum);
  EXPECT_EQ(Sum->getOpcode(), Instruction::Add);
  EXPECT_TRUE(Sum->getType()->isIntegerTy(16));
  for (Instruction &I : instructions(T))
    EXPECT_FALSE(isa<TruncInst>(I));
}

} // namespace
