/*
 * Runs the pointer walks and IR rewrites of PointerUtils on small modules that IRFixture parses
 * from text, looking values up by function and name. The walks follow addresses back to their
 * objects or forward to their uses, and report through return values, sets and counters. The
 * rewrites (hoisting, retyping, offset splitting) insert or move instructions in the parsed
 * function, so later expectations in a test can depend on earlier calls, and several tests end by
 * verifying the module. Offset splitting also needs a MemOptState, built from a TypeSizeInfo and a
 * DominatorTree that must outlive it. Cyclic, overflowing and heavily shared inputs check that the
 * helpers end and fail cleanly.
 */
#include "target/Analysis/PointerUtils.h"

#include "target/Analysis/MemOptState.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"

#include "Support/IR.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

#include <algorithm>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// A walk back through GEPs, casts, selects and PHIs yields one object when its branches meet at
// the same one, and null when they do not. A load ends the walk and counts as its own object,
// because what it points to is unknown.
TEST(PointerUtils, UniqueUnderlyingObject) {
  IRFixture F(R"(
@g1 = global [4 x i32] zeroinitializer
@g2 = global [4 x i32] zeroinitializer
define void @f(i1 %c, i32 %n) {
entry:
  %a = alloca [4 x i32]
  %p1 = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 1
  %p2 = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 2
  %same = select i1 %c, i32* %p1, i32* %p2
  %diff = select i1 %c, i32* getelementptr ([4 x i32], [4 x i32]* @g1, i32 0, i32 1),
                        i32* getelementptr ([4 x i32], [4 x i32]* @g2, i32 0, i32 0)
  %cast = bitcast i32* %same to i8*
  %space = addrspacecast i8* %cast to i8 addrspace(4)*
  br label %loop
loop:
  %phi = phi i32* [ %p1, %entry ], [ %next, %loop ]
  %next = getelementptr i32, i32* %phi, i32 1
  br i1 %c, label %loop, label %exit
exit:
  %loaded = load i32*, i32** undef
  ret void
}
)");
  Value *A = F.value("f", "a");
  EXPECT_EQ(getUniqueUnderlyingObject(F.value("f", "same")), A);
  EXPECT_EQ(getUniqueUnderlyingObject(F.value("f", "diff")), nullptr);
  EXPECT_EQ(getUniqueUnderlyingObject(F.value("f", "space")), A);
  // %phi receives %p1 and %next, and %next is a GEP on %phi, so the walk returns to its start. The
  // back edge must add no second object, which leaves %a alone.
  EXPECT_EQ(getUniqueUnderlyingObject(F.value("f", "phi")), A) << "a PHI feeding itself";
  EXPECT_EQ(getUniqueUnderlyingObject(F.value("f", "loaded")), F.value("f", "loaded"));

  UnderlyingObjectSet Objects;
  SmallPtrSet<Value *, 16> Visited;
  // The objects are expected in operand order, the true arm's @g1 before the false arm's @g2, so
  // the results can be compared by index.
  collectUnderlyingObjects(F.value("f", "diff"), Objects, Visited);
  ASSERT_EQ(Objects.size(), 2u);
  EXPECT_EQ(Objects[0], F.M->getNamedGlobal("g1"));
  EXPECT_EQ(Objects[1], F.M->getNamedGlobal("g2"));
}

// The element an address reaches into is the second index of the step
// taken from the array itself, however many steps and casts follow it.
TEST(PointerUtils, IndexPastObject) {
  // In %member the indices from @a are 0, %k, 1, and the second one, %k, is the answer; %deeper
  // and %cast build on it and keep that answer. %bytes has a single index and so no second one to
  // give.
  IRFixture F(R"(
%B = type { <4 x float>, [2 x float] }
@a = global [3 x %B] zeroinitializer
@other = global [3 x %B] zeroinitializer
define void @f(i32 %k, i1 %c) {
  %member = getelementptr [3 x %B], [3 x %B]* @a, i32 0, i32 %k, i32 1
  %deeper = getelementptr [2 x float], [2 x float]* %member, i32 0, i32 1
  %cast = bitcast float* %deeper to i32*
  %fromCast = getelementptr %B, %B* bitcast ([3 x %B]* @a to %B*), i32 0, i32 1
  %bytes = getelementptr i8, i8* bitcast ([3 x %B]* @a to i8*), i32 16
  %chosen = select i1 %c, %B* getelementptr ([3 x %B], [3 x %B]* @a, i32 0, i32 1),
                          %B* getelementptr ([3 x %B], [3 x %B]* @a, i32 0, i32 2)
  %elsewhere = getelementptr [3 x %B], [3 x %B]* @other, i32 0, i32 %k
  ret void
}
)");
  Value *A = F.M->getNamedGlobal("a");
  Value *K = F.value("f", "k");
  // Integer constants are uniqued per context, so this is the same object as the i32 1 in the
  // parsed GEP and comparing addresses is enough.
  Value *One = ConstantInt::get(Type::getInt32Ty(F.Ctx), 1);
  const struct {
    const char *Name;
    Value *Expected;
  } Rows[] = {
      {"member", K},          {"deeper", K},      {"cast", K},
      {"fromCast", One},      {"bytes", nullptr}, {"chosen", nullptr},
      {"elsewhere", nullptr},
  };
  // %chosen yields null although both arms index @a, since the arms give 1 and 2 and no single
  // index holds for both. %elsewhere starts from @other, so its index says nothing about @a.
  for (const auto &R : Rows)
    EXPECT_EQ(indexPastObject(F.value("f", R.Name), A), R.Expected) << R.Name;
  EXPECT_EQ(indexPastObject(A, A), nullptr) << "the array itself";
}

// Hoisting moves an instruction ahead of a given point together with the operands that are not yet
// available there. The checks on f run in sequence: the successful hoist of %g reorders the block,
// and the later check on %i relies on that new order.
TEST(PointerUtils, Hoisting) {
  IRFixture F(R"(
define void @f(i32* %p, i32 %x) {
entry:
  %at = add i32 %x, 0
  %l = load i32, i32* %p
  %i = add i32 %x, 3
  %g = getelementptr i32, i32* %p, i32 %i
  %phi.use = add i32 %x, 1
  ret void
}
define void @h(i1 %c, i32 %x) {
entry:
  br i1 %c, label %a, label %b
a:
  %y = add i32 %x, 1
  br label %b
b:
  %m = phi i32 [ 0, %entry ], [ %y, %a ]
  %z = add i32 %m, 1
  ret void
}
)");
  auto *At = cast<Instruction>(F.value("f", "at"));
  DominatorTree DT(*F.fn("f"));
  // The load's address %p is an argument and available at %at, so it is the load itself that makes
  // the hoist refuse.
  EXPECT_FALSE(hoistInstructionBefore(cast<Instruction>(F.value("f", "l")), At, &DT));

  bool Changed = false;
  auto *G = cast<Instruction>(F.value("f", "g"));
  auto *I = cast<Instruction>(F.value("f", "i"));
  // %g uses %i, which also lies behind %at, so both must move. The block then starts with %i, %g,
  // %at, %l.
  ASSERT_TRUE(hoistInstructionBefore(G, At, &DT, &Changed));
  EXPECT_TRUE(Changed);
  EXPECT_EQ(I->getNextNode(), G) << "the index moves first, the GEP after it";
  EXPECT_EQ(G->getNextNode(), At);
  EXPECT_FALSE(verifyModule(*F.M, &errs()));

  // Already in place: true without change, also without a dominator tree.
  Changed = false;
  // The hoist of %g already put %i ahead of %at. The flag was cleared first because that hoist had
  // set it.
  EXPECT_TRUE(hoistInstructionBefore(I, At, nullptr, &Changed));
  EXPECT_FALSE(Changed);

  // An operand that is a PHI not available at the point cannot move.
  auto *Z = cast<Instruction>(F.value("h", "z"));
  // A dominator tree describes one function, so h needs its own.
  DominatorTree DTH(*F.fn("h"));
  EXPECT_FALSE(hoistInstructionBefore(Z, F.fn("h")->getEntryBlock().getTerminator(), &DTH));
  // The insertion point's block must dominate the instruction's block.
  auto *Y = cast<Instruction>(F.value("h", "y"));
  // The entry can branch straight to b, so neither of the blocks a and b dominates the other. That
  // rules out both moving %y up to %z and, in the next check, reusing %y at %z, where it may not
  // have been computed.
  EXPECT_FALSE(hoistInstructionBefore(Y, Z, &DTH));
  EXPECT_EQ(getReusableValue(Y, Z, DTH), nullptr);
  // %m stands in the same block as %z and before it, so it is handed back as it is.
  EXPECT_EQ(getReusableValue(F.value("h", "m"), Z, DTH), F.value("h", "m"));
}

// A pointer counts as only loaded through when its uses are harmless, and a comparison with null
// is one of those. Passing it to a call, storing to it, storing the pointer itself or comparing it
// with another pointer disqualifies it.
TEST(PointerUtils, ReadOnlyWalks) {
  IRFixture F(R"(
declare void @use(i32*)
define void @f(i32* %cmpnull, i32* %cmpother, i32* %called, i32* %stored, i32* %loaded,
               i32* %stored.into, i1 %c) {
entry:
  %e1 = icmp eq i32* %cmpnull, null
  %e2 = icmp eq i32* %cmpother, %loaded
  call void @use(i32* %called)
  store i32 0, i32* %stored
  %g = getelementptr i32, i32* %loaded, i32 1
  %v = load i32, i32* %g
  store i32* %stored.into, i32** undef
  ret void
}
)");
  struct Row {
    const char *Arg;
    bool OnlyLoaded;
  } Rows[] = {{"cmpnull", true}, {"cmpother", false}, {"called", false},
              {"stored", false}, {"loaded", false},   {"stored.into", false}};
  for (const Row &R : Rows) {
    // A new set for each argument keeps one walk's visited PHIs from influencing the next row.
    SmallPtrSet<PHINode *, 8> Visited;
    EXPECT_EQ(isOnlyLoadedThrough(F.value("f", R.Arg), Visited), R.OnlyLoaded) << R.Arg;
  }
  // "loaded" is compared with another pointer as the second operand.
  unsigned Counter = 0;
  EXPECT_TRUE(isOnlyLoadedThroughGEPs(F.value("f", "g"), Counter));
  // The single use of %g is the load %v, and the counter goes up by one per use looked at.
  EXPECT_EQ(Counter, 1u);
  Counter = 0;
  EXPECT_FALSE(isOnlyLoadedThroughGEPs(F.value("f", "loaded"), Counter));
}

// An i64 expression is rebuilt in i32 by dropping the zext and redoing the arithmetic: add(zext
// %x, 4) becomes add(%x, 4). The originals stay in place, and a null result means the expression
// could not be rebuilt.
TEST(PointerUtils, RetypeExpression) {
  IRFixture F(R"(
define void @f(i32 %x, i64 %w) {
  %z = zext i32 %x to i64
  %s = add nsw i64 %z, 4
  %plain = add i64 %z, 4
  %m = shl nuw i64 %s, 2
  %x2 = xor i64 %z, 4
  ret void
}
)");
  Type *I32 = Type::getInt32Ty(F.Ctx);
  Value *R = retypeExpression(F.value("f", "s"), I32);
  ASSERT_NE(R, nullptr);
  auto *Add = dyn_cast<BinaryOperator>(R);
  ASSERT_NE(Add, nullptr);
  EXPECT_EQ(Add->getOpcode(), Instruction::Add);
  EXPECT_EQ(Add->getOperand(0), F.value("f", "x"));
  EXPECT_EQ(cast<ConstantInt>(Add->getOperand(1))->getZExtValue(), 4u);
  // The flag holds for the 64-bit sum and need not hold for the narrow one. With %x = 0x7fffffff,
  // adding 4 stays far inside i64 but leaves the signed range of i32.
  EXPECT_FALSE(Add->hasNoSignedWrap());
  // The new add goes directly before the one it was made from, where the operands of the original
  // are available.
  EXPECT_EQ(Add->getNextNode(), F.value("f", "s"));
  // %plain differs from %s just in lacking nsw, and that is enough to refuse it. An xor is refused
  // too, and so is the argument %w, an i64 with no extension to strip.
  EXPECT_EQ(retypeExpression(F.value("f", "plain"), I32), nullptr);
  EXPECT_EQ(retypeExpression(F.value("f", "x2"), I32), nullptr);
  EXPECT_EQ(retypeExpression(F.value("f", "w"), I32), nullptr);
  // %m shifts %s, so two levels have to be rebuilt: first the add, then the shift on top of it.
  Value *Shl = retypeExpression(F.value("f", "m"), I32);
  ASSERT_NE(Shl, nullptr);
  EXPECT_EQ(cast<BinaryOperator>(Shl)->getOpcode(), Instruction::Shl);
  // Constants are converted, vectors as splats.
  Value *C = retypeExpression(ConstantInt::get(Type::getInt64Ty(F.Ctx), 0x100000005ull), I32);
  // 0x100000005 is 2^32 + 5, and the conversion to i32 keeps the low 32 bits, 5.
  EXPECT_EQ(cast<ConstantInt>(C)->getZExtValue(), 5u);
  Type *V4 = FixedVectorType::get(I32, 4);
  Value *Splat = retypeExpression(ConstantInt::get(Type::getInt16Ty(F.Ctx), 7), V4);
  EXPECT_EQ(Splat, ConstantInt::get(V4, 7));
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
}

// Code in an unreachable block may use its own result; no walk may follow
// such a cycle forever.
TEST(PointerUtils, SelfReferencingDeadCodeEnds) {
  // LLVM does not enforce dominance in unreachable blocks, so these cycles parse: %g and %a use
  // themselves, while %g1 with %g2 and %b with %c form cycles of two.
  IRFixture F(R"(
define void @f(i32* %p) {
entry:
  ret void
dead:
  %g = getelementptr i32, i32* %g, i32 1
  %v = load i32, i32* %g
  %g1 = getelementptr i32, i32* %g2, i32 1
  %g2 = getelementptr i32, i32* %g1, i32 1
  %a = add nsw i32 %a, 1
  %b = mul nuw i32 %c, 2
  %c = add nsw i32 %b, 1
  br label %dead
}
)",
              DataLayout64);
  SmallPtrSet<PHINode *, 8> Visited;
  // Visited holds PHI nodes, and the cycle through %g contains none, so the walk needs another way
  // to notice that it has come back.
  EXPECT_TRUE(isOnlyLoadedThrough(F.value("f", "g"), Visited));
  unsigned Counter = 0;
  EXPECT_TRUE(isOnlyLoadedThroughGEPs(F.value("f", "g"), Counter));
  EXPECT_EQ(Counter, 2u) << "the GEP's own use, then the load";

  Type *I16 = Type::getInt16Ty(F.Ctx);
  // The instructions in both cycles carry nsw or nuw, so a missing flag is not what stops the
  // rewrite. A cycle has no extension or constant at its end to rebuild from.
  EXPECT_EQ(retypeExpression(F.value("f", "a"), I16), nullptr);
  EXPECT_EQ(retypeExpression(F.value("f", "c"), I16), nullptr);

  TypeSizeInfo TSI(*F.M);
  DominatorTree DT(*F.fn("f"));
  MemOptState State(TSI, DT);
  // Following %g to its pointer operand gives %g again, one i32 further each time, so there is no
  // base to find and the split reports null.
  EXPECT_EQ(splitConstantGEPOffset(State, F.value("f", "g")).base, nullptr);
  EXPECT_EQ(splitConstantGEPOffset(State, F.value("f", "g1")).base, nullptr);
}

// Offsets whose byte count leaves 64 bits cannot be split.
TEST(PointerUtils, SplitOffsetOverflowFails) {
  // One step of the first index covers 2^50 elements of 16 bytes, 2^54 bytes. Two billion steps
  // come to about 2^85 bytes, far beyond 64 bits.
  IRFixture F(R"(
define void @f([1125899906842624 x [16 x i8]]* %p) {
  %g = getelementptr [1125899906842624 x [16 x i8]], [1125899906842624 x [16 x i8]]* %p, i32 2000000000, i32 0, i32 0
  ret void
}
)",
              DataLayout64);
  TypeSizeInfo TSI(*F.M);
  DominatorTree DT(*F.fn("f"));
  MemOptState State(TSI, DT);
  SlotOffsetSplit S = splitConstantGEPOffset(State, F.value("f", "g"));
  EXPECT_EQ(S.base, nullptr);
  EXPECT_EQ(S.offset, 0);
}

// Each sum uses the one before twice: rebuilt once per sum, shared.
TEST(PointerUtils, RetypeSharedOperandsOnce) {
  // Expanded as a tree, %d64 would hold 2^64 uses of %d0, so finishing at all depends on
  // remembering the values already rebuilt.
  std::string IR = "define void @f(i32 %x) {\n  %d0 = zext i32 %x to i64\n";
  for (int I = 1; I <= 64; ++I)
    IR += "  %d" + std::to_string(I) + " = add nsw i64 %d" + std::to_string(I - 1) + ", %d" +
          std::to_string(I - 1) + "\n";
  IR += "  ret void\n}\n";
  IRFixture F(IR);
  size_t Before = F.fn("f")->getEntryBlock().size();
  auto *R = dyn_cast_or_null<BinaryOperator>(
      retypeExpression(F.value("f", "d64"), Type::getInt32Ty(F.Ctx)));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->getOperand(0), R->getOperand(1));
  // The 64 sums give 64 new adds and nothing more, because %d0 is replaced by %x itself and needs
  // no new instruction.
  EXPECT_EQ(F.fn("f")->getEntryBlock().size(), Before + 64);
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
}

// A type has only scalar leaves when no pointer sits anywhere inside its structs, arrays and
// vectors; an empty struct passes because it has no leaf at all. The second half sorts globals by
// the scalar type their value type comes down to.
TEST(PointerUtils, ScalarLeavesAndOrdering) {
  IRFixture F(R"(
%s = type { i32, [2 x <2 x float>] }
@a = global i32 0
@b = global [2 x float] zeroinitializer
@c = global <4 x i32> zeroinitializer
@d = global %s zeroinitializer
@e = global float 0.0
@f = global i64 0
)");
  EXPECT_TRUE(hasOnlyScalarLeaves(F.type("%s")));
  EXPECT_TRUE(hasOnlyScalarLeaves(F.type("{}")));
  EXPECT_FALSE(hasOnlyScalarLeaves(F.type("{ i32, i8* }")));
  EXPECT_FALSE(hasOnlyScalarLeaves(F.type("[2 x <2 x i8*>]")));
  {
    // Each level holds the one below twice: looked at once per level.
    std::string IR = "%d0 = type { float }\n";
    for (int I = 1; I <= 64; ++I)
      IR += "%d" + std::to_string(I) + " = type { %d" + std::to_string(I - 1) + ", [2 x %d" +
            std::to_string(I - 1) + "] }\n";
    IR += "%bad = type { %d64, i8* }\n";
    IRFixture Deep(IR);
    EXPECT_TRUE(hasOnlyScalarLeaves(Deep.type("%d64")));
    // Skipping struct types already seen must not hide the pointer that stands beside the 64
    // shared levels.
    EXPECT_FALSE(hasOnlyScalarLeaves(Deep.type("%bad")));
  }

  std::vector<GlobalVariable *> Globals;
  for (GlobalVariable &G : F.M->globals())
    Globals.push_back(&G);
  // The sort has to be stable for an exact expectation: @b and @e both come down to float, @a and
  // @c to i32, and such ties keep their module order. @d is a struct, which is its own base type.
  std::stable_sort(Globals.begin(), Globals.end(), compareByBaseScalarType);
  std::vector<std::string> Names;
  for (GlobalVariable *G : Globals)
    Names.push_back(G->getName().str());
  // Same base scalar types come together, in a run-independent order.
  EXPECT_EQ(Names, (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));
}

// An address is split into a base pointer and a constant offset counted in 32-bit slots. The
// splits share one State and run in order, since %v must be split before %v2 can reuse its base.
TEST(PointerUtils, SplitConstantGEPOffset) {
  IRFixture F(R"(
%s = type { i32, i32, [4 x float] }
define void @f(%s* %p, [8 x i8]* %bytes, [16 x float]* %arr, i32 %x, i64 %y) {
  %g = getelementptr %s, %s* %p, i32 0, i32 2, i32 3
  %odd = getelementptr [8 x i8], [8 x i8]* %bytes, i32 0, i32 1
  %i = add i32 %x, 4
  %v = getelementptr [16 x float], [16 x float]* %arr, i32 0, i32 %i
  %v2 = getelementptr [16 x float], [16 x float]* %arr, i32 0, i32 %i
  %plain = getelementptr [16 x float], [16 x float]* %arr, i32 0, i32 %x
  %inner = getelementptr [16 x float], [16 x float]* %arr, i32 1
  %outer = getelementptr [16 x float], [16 x float]* %inner, i32 0, i32 2
  %cast = bitcast float* %outer to i32*
  %mid = getelementptr [16 x float], [16 x float]* %arr, i64 %y, i32 3
  ret void
}
)",
              DataLayout64);
  TypeSizeInfo TSI(*F.M);
  DominatorTree DT(*F.fn("f"));
  MemOptState State(TSI, DT);

  SlotOffsetSplit S = splitConstantGEPOffset(State, F.value("f", "g"));
  EXPECT_EQ(S.base, F.value("f", "p"));
  // The two i32 members take 2 slots and three floats into the array add 3, so the offset is 5.
  EXPECT_EQ(S.offset, 5);

  S = splitConstantGEPOffset(State, F.value("f", "odd"));
  // One byte into the array is not a whole number of 32-bit slots, so the split fails with a null
  // base.
  EXPECT_EQ(S.base, nullptr);
  EXPECT_EQ(S.offset, 0);

  // A variable part: the base keeps it, the constant goes to the offset.
  S = splitConstantGEPOffset(State, F.value("f", "v"));
  auto *Base = dyn_cast_or_null<GetElementPtrInst>(S.base);
  ASSERT_NE(Base, nullptr);
  EXPECT_EQ(Base->getPointerOperand(), F.value("f", "arr"));
  // %i is %x + 4, so the new GEP indexes by %x and the 4 floats become 4 slots.
  EXPECT_EQ(Base->getOperand(2), F.value("f", "x"));
  EXPECT_EQ(S.offset, 4);
  // An equal GEP is reused, not made again.
  SlotOffsetSplit S2 = splitConstantGEPOffset(State, F.value("f", "v2"));
  EXPECT_EQ(S2.base, S.base);

  S = splitConstantGEPOffset(State, F.value("f", "plain"));
  // Without a constant part to take out, the GEP is its own base and no new one is needed.
  EXPECT_EQ(S.base, F.value("f", "plain"));
  EXPECT_EQ(S.offset, 0);

  // Through casts and chains of GEPs: 16 + 2 slots.
  S = splitConstantGEPOffset(State, F.value("f", "cast"));
  EXPECT_EQ(S.base, F.value("f", "arr"));
  EXPECT_EQ(S.offset, 18);

  // A plain index before a constant one: the base keeps the indices up to
  // it, cast to the type of the pointer split.
  S = splitConstantGEPOffset(State, F.value("f", "mid"));
  // %mid has the indices %y and 3. The kept GEP on %y alone gives a [16 x float]*, so a bitcast to
  // float* is needed before the base matches the type of %mid.
  auto *Cast = dyn_cast_or_null<BitCastInst>(S.base);
  ASSERT_NE(Cast, nullptr);
  EXPECT_EQ(Cast->getName(), "BitCastBurstGep");
  EXPECT_EQ(Cast->getType(), F.value("f", "mid")->getType());
  Base = dyn_cast<GetElementPtrInst>(Cast->getOperand(0));
  ASSERT_NE(Base, nullptr);
  EXPECT_EQ(Base->getName(), "ExtractedOffsets");
  EXPECT_EQ(Base->getNumIndices(), 1u);
  EXPECT_EQ(S.offset, 3);
  EXPECT_FALSE(verifyModule(*F.M, &errs()));
}

} // namespace
