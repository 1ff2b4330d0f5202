/*
 * Tests four IR queries: splitting an index into base and constant offset, finding the source of
 * an extension, asking whether a global write may come earlier, and decoding cache-hint operands.
 * The tests parse small modules, look up values by function and name, and compare the answers.
 * Several inputs sit at the limits: constants wider than 32 bits, unreachable code and
 * non-constant operands.
 */
#include "target/Utils/IRQueries.h"

#include "Support/IR.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;
using pxc::test::IRFixture;

namespace {

// The block `dead` has no predecessors, which is what makes `%loop` legal: an instruction may use
// its own result only in unreachable code. A walk that kept following the operand would never
// finish.
const char *IndexIR = R"(
define void @f(i32 %x, i16 %y, i64 %w) {
entry:
  %plus4 = add i32 %x, 4
  %ext = sext i32 %plus4 to i64
  %plus8 = add i64 %ext, 8
  %zs = zext i16 %y to i32
  %zzs = sext i32 %zs to i64
  %or3 = or i16 %y, 3
  %mul = mul i32 %x, 2
  %addv = add i32 %x, %x
  %wide = add i64 %w, 4294967297
  %neg = add i32 %x, -5
  %c4 = add i32 4, 4
  ret void
dead:
  %loop = add i32 %loop, 1
  br label %dead
}
)";

struct IndexRow {
  const char *value;
  const char *base; // "" for none
  int32_t offset;
};

// For plus8 the walk collects 8, passes through the sext, collects 4 and stops at x, giving 12. A
// base is reported only once a constant has been split off, so zzs and mul give null and 0. For
// wide, 4294967297 is 2^32 + 1, whose low 32 bits are 1.
TEST(EvaluateIndex, SplitsBaseAndConstant) {
  IRFixture T(IndexIR);
  const IndexRow Rows[] = {
      {"plus8", "x", 12},                      // sext(x + 4) + 8
      {"zzs", "", 0},                          // extensions without addition
      {"or3", "y", 3},                         // or taken as add
      {"mul", "", 0},                          // anything else
      {"addv", "", 0},                         // non-constant addend
      {"wide", "w", 1},                        // constant cut to its low 32 bits
      {"neg", "x", -5},   {"loop", "loop", 1}, // self-feeding addition in dead code terminates
  };
  for (const IndexRow &Row : Rows) {
    pxc::IndexParts P = pxc::evaluateIndex(T.value("f", Row.value));
    Value *Expected = *Row.base ? T.value("f", Row.base) : nullptr;
    EXPECT_EQ(P.base, Expected) << Row.value;
    EXPECT_EQ(P.offset, Row.offset) << Row.value;
  }
  // A constant alone, and a constant beyond 32 bits after sign extension.
  EXPECT_EQ(pxc::evaluateIndex(ConstantInt::get(Type::getInt64Ty(T.Ctx), 0x1FFFFFFF0ull)).offset,
            -16);
  // Narrow constants are sign-extended, so an i8 of 0xFF counts as -1 and not 255.
  EXPECT_EQ(pxc::evaluateIndex(ConstantInt::get(Type::getInt8Ty(T.Ctx), 0xFF)).offset, -1);
}

TEST(GetExtendSource, InstructionsAndConstantExpressions) {
  IRFixture T(R"(
@g = global i32 0
define void @f(i16 %y) {
  %z = zext i16 %y to i32
  %s = sext i16 %y to i32
  %t = trunc i16 %y to i8
  ret void
}
)");
  bool IsZExt = true;
  EXPECT_EQ(pxc::getExtendSource(T.value("f", "z"), IsZExt), T.value("f", "y"));
  EXPECT_TRUE(IsZExt);
  EXPECT_EQ(pxc::getExtendSource(T.value("f", "s"), IsZExt), T.value("f", "y"));
  EXPECT_FALSE(IsZExt);
  // Set to true again so that the check after the trunc shows the flag is cleared even when there
  // is no source to return.
  IsZExt = true;
  EXPECT_EQ(pxc::getExtendSource(T.value("f", "t"), IsZExt), nullptr);
  EXPECT_FALSE(IsZExt);

  // The address of a global is not a known number, so these casts stay constant expressions
  // instead of folding to a literal.
  Constant *G = T.M->getNamedGlobal("g");
  Constant *Int = ConstantExpr::getPtrToInt(G, Type::getInt32Ty(T.Ctx));
  EXPECT_EQ(pxc::getExtendSource(ConstantExpr::getZExt(Int, Type::getInt64Ty(T.Ctx)), IsZExt), Int);
  EXPECT_TRUE(IsZExt);
  EXPECT_EQ(pxc::getExtendSource(ConstantExpr::getSExt(Int, Type::getInt64Ty(T.Ctx)), IsZExt), Int);
  EXPECT_FALSE(IsZExt);
}

TEST(MayFollowGlobalWrite, OnlyEarlierGlobalWritesInTheEntryBlock) {
  IRFixture T(R"(
declare void @llvm.zyt.burststore.p1i32(i32 addrspace(1)*, i32)
define void @local(i32 addrspace(3)* %l, i32 addrspace(1)* %g) {
entry:
  store i32 0, i32 addrspace(3)* %l
  %a = add i32 1, 2
  store i32 0, i32 addrspace(1)* %g
  %b = add i32 1, 2
  br label %next
next:
  %c = add i32 1, 2
  ret void
}
define void @atomics(i32 addrspace(1)* %g, <2 x i32 addrspace(1)*> %v) {
entry:
  %r = atomicrmw add i32 addrspace(1)* %g, i32 1 seq_cst
  %a = add i32 1, 2
  ret void
}
define void @burst(i32 addrspace(1)* %g) {
entry:
  call void @llvm.zyt.burststore.p1i32(i32 addrspace(1)* %g, i32 1)
  %a = add i32 1, 2
  ret void
}
)");
  auto Ask = [](Value *V) { return pxc::mayFollowGlobalWrite(cast<Instruction>(V)); };
  EXPECT_FALSE(Ask(T.value("local", "a"))); // address space 3 before, 1 after
  EXPECT_TRUE(Ask(T.value("local", "b")));
  EXPECT_TRUE(Ask(T.value("local", "c"))); // outside the entry block
  EXPECT_TRUE(Ask(T.value("atomics", "a")));
  // The atomic is itself a global write, but only writes before the queried instruction count.
  EXPECT_FALSE(Ask(T.value("atomics", "r")));
  EXPECT_TRUE(Ask(T.value("burst", "a")));
}

TEST(DecodeCacheHintOperands, LevelsAndFlag) {
  IRFixture T(R"(
declare i32 @hint(i32*, i32, i32)
define void @f(i32* %p, i32 %v) {
  %l1 = call i32 @hint(i32* %p, i32 0, i32 1)
  %l2f = call i32 @hint(i32* %p, i32 1, i32 2)
  %l3 = call i32 @hint(i32* %p, i32 0, i32 3)
  %l4f = call i32 @hint(i32* %p, i32 7, i32 4)
  %l5f = call i32 @hint(i32* %p, i32 1, i32 5)
  %lneg = call i32 @hint(i32* %p, i32 0, i32 -1)
  %var = call i32 @hint(i32* %p, i32 1, i32 %v)
  ret void
}
)");
  // Levels 1 to 4 give 0x4000 shifted left by level - 1, so level 3 gives 0x10000. A nonzero flag
  // operand adds 0x2, whether it is 1 or 7. Levels outside that range, such as 5 and -1, still
  // decode but add no level bit. A non-constant level fails with flags 0, even though its flag
  // operand is a constant 1.
  struct Row {
    const char *call;
    bool ok;
    unsigned flags;
  } Rows[] = {{"l1", true, 0x4000},   {"l2f", true, 0x8002}, {"l3", true, 0x10000},
              {"l4f", true, 0x20002}, {"l5f", true, 0x2},    {"lneg", true, 0},
              {"var", false, 0}};
  for (const Row &R : Rows) {
    // The trailing 1 and 2 are operand numbers, for the flag and the level in that order; operand
    // 0 is the pointer.
    auto Hint = pxc::decodeCacheHintOperands(*cast<CallBase>(T.value("f", R.call)), 1, 2);
    EXPECT_EQ(Hint.ok, R.ok) << R.call;
    EXPECT_EQ(Hint.flags, R.flags) << R.call;
  }
  // Operand numbers past the call's operands.
  EXPECT_FALSE(pxc::decodeCacheHintOperands(*cast<CallBase>(T.value("f", "l1")), 1, 9).ok);
}

} // namespace
