/*
 * Checks the helpers that treat memory as an array of registers 1, 2 or 4 bytes wide: choosing the
 * element type, regrouping values of one width into another, splitting and rebuilding aggregates,
 * and forming pointers into arrays and structs. Each test makes its own RegisterFixture, whose
 * function supplies a run-time argument and the return before which new instructions go. Constant
 * inputs serve where a number is checked, since they fold and can be read back; the run-time
 * argument serves where the instructions, their names or operands matter.
 */
#include "passes/memory/RegisterAccess.h"

#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"

#include "../../Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// A module of the 64-bit layout with one function @f(i32 %k) whose entry
// block ends in "ret void": the operations insert before that return.
struct RegisterFixture : test::IRFixture {
  TypeSizeInfo Sizes;
  Instruction *Ret = nullptr;

  explicit RegisterFixture(const std::string &Globals = "")
      : IRFixture(Globals + "\ndefine void @f(i32 %k) {\nentry:\n  ret void\n}\n", DataLayout64) {
    Sizes.init(*M);
    Ret = fn("f")->getEntryBlock().getTerminator();
  }
  Value *k() { return fn("f")->getArg(0); }
  // The cast demands a ConstantInt, so reading a value this way also checks that it was folded.
  // The result is zero-extended: an i32 -6 reads as 0xfffffffa.
  uint64_t folded(Value *V) { return cast<ConstantInt>(V)->getZExtValue(); }
};

struct WidthCase {
  const char *type;
  const char *registerElement; // the register element type's text
  unsigned width;
};

TEST(RegisterModel, RegisterElementsAndWidths) {
  const WidthCase Cases[] = {
      {"i8", "i8", 1},
      {"[4 x i16]", "i16", 2},
      {"half", "half", 2},
      {"<4 x float>", "float", 4},
      {"i32", "i32", 4},
      {"[2 x i64]", "i64", 4},
      {"double", "double", 4},
      {"[3 x i32]", "[3 x i32]", 4}, // a 12-byte element
      {"i8 addrspace(1)*", "i8 addrspace(1)*", 4},
  };
  RegisterFixture T;
  for (const WidthCase &C : Cases) {
    bool Mixed = false;
    Type *Element = getRegisterElementType(T.type(C.type), T.Sizes, Mixed);
    // An array's register element is its element's: ask the 12-byte one
    // directly.
    if (std::string(C.type) == "[3 x i32]")
      Element = T.type(C.type);
    EXPECT_EQ(Element, T.type(C.registerElement)) << C.type;
    EXPECT_FALSE(Mixed) << C.type;
    EXPECT_EQ(getRegisterWidth(Element, T.Sizes), C.width) << C.type;
    // The integer type follows the register width and not the type's own size: double has width 4
    // and gives i32.
    EXPECT_EQ(getRegisterIntegerType(Element, T.Sizes)->getBitWidth(), C.width * 8) << C.type;
  }
}

// mixed is expected when the members, nested ones included, differ in width class. In { float,
// half } the classes are 4 and 2, so the common element is i32. In an unmixed struct it is the
// first leaf's type: { { i16 }, [2 x i16] } gives i16.
struct StructCase {
  const char *type;
  bool mixed;
  const char *registerElement; // null: none (empty struct)
};

TEST(RegisterModel, MixedStructs) {
  const StructCase Cases[] = {
      {"{ float, half }", true, "i32"},
      {"{ float, float, double }", false, "float"}, // 4 and 8 are both of class 4
      {"{ i8, i8 }", false, "i8"},
      {"{ { i16 }, [2 x i16] }", false, "i16"},
      {"{ [2 x i8], i32 }", true, "i32"},
      {"{ i32, i8 addrspace(1)* }", false, "i32"},
      {"{ { float, i8 }, float }", true, "i32"},
      {"{}", false, nullptr},
  };
  RegisterFixture T;
  for (const StructCase &C : Cases) {
    bool Mixed = false;
    Type *Element = getRegisterElementType(T.type(C.type), T.Sizes, Mixed);
    EXPECT_EQ(Mixed, C.mixed) << C.type;
    EXPECT_EQ(Element, C.registerElement ? T.type(C.registerElement) : nullptr) << C.type;
  }
}

struct CompatibilityCase {
  const char *a, *b;
  bool compatible;
};

TEST(RegisterModel, Compatibility) {
  // The relation is not transitive: a pointer in address space 1 fits i64, and i64 fits i32, yet
  // the pointer does not fit i32 because it needs two slots. A mixed struct does not even fit
  // itself.
  const CompatibilityCase Cases[] = {
      {"float", "<4 x float>", true},
      {"float", "i32", true},
      {"i8", "i32", false},
      {"[4 x i16]", "i16", true},
      {"i16", "half", true},
      {"i64", "i32", true}, // both a multiple of 4 bytes
      {"double", "<2 x i32>", true},
      {"i8", "<4 x i8>", true},
      {"i16", "i8", false},
      {"i32 addrspace(1)*", "i64", true}, // two slots each
      {"i32 addrspace(1)*", "i32", false},
      {"i32 addrspace(4)*", "double", true}, // generic pointers take two slots
      {"i32 addrspace(1)*", "float addrspace(3)*", true},
      {"{ float, half }", "{ float, half }", false}, // mixed
      {"{}", "i32", false},
  };
  RegisterFixture T;
  for (const CompatibilityCase &C : Cases) {
    EXPECT_EQ(isRegisterCompatible(T.type(C.a), T.type(C.b), T.Sizes), C.compatible)
        << C.a << " / " << C.b;
    // The swapped call checks that the answer does not depend on the order of the two types.
    EXPECT_EQ(isRegisterCompatible(T.type(C.b), T.type(C.a), T.Sizes), C.compatible)
        << C.b << " / " << C.a;
  }
  EXPECT_FALSE(T.Errors.hasErrors()) << T.firstError();
}

// Both lists hold bit patterns, and their total widths agree: four i8 against one i32, or two i64
// against sixteen i8.
struct RepackCase {
  const char *name;
  const char *sourceType;
  std::vector<uint64_t> source;
  const char *targetType;
  std::vector<uint64_t> expected;
};

// Bit placement in both directions: the first element takes the lowest bits.
TEST(RepackElements, BitPlacement) {
  // In the first row 0x11 stays at bit 0 while 0x22, 0x33 and 0x44 move up by 8, 16 and 24 bits,
  // which gives 0x44332211.
  const RepackCase Cases[] = {
      {"four bytes into a word", "i8", {0x11, 0x22, 0x33, 0x44}, "i32", {0x44332211}},
      {"a word into halves", "i32", {0x44332211}, "i16", {0x2211, 0x4433}},
      {"halves into a long", "i16", {0x1, 0x2, 0x3, 0x4}, "i64", {0x0004000300020001}},
      {"a long into words", "i64", {0x8877665544332211}, "i32", {0x44332211, 0x88776655}},
      {"two longs into bytes",
       "i64",
       {0x0807060504030201, 0x100f0e0d0c0b0a09},
       "i8",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"same width", "i16", {0xabcd, 0x1234}, "i16", {0xabcd, 0x1234}},
  };
  RegisterFixture T;
  for (const RepackCase &C : Cases) {
    Type *Source = T.type(C.sourceType), *Target = T.type(C.targetType);
    SmallVector<Value *, 16> In, Out;
    for (uint64_t V : C.source)
      In.push_back(ConstantInt::get(Source, V));
    repackElements(In, Source, Out, Target, T.Ret, {}, false, T.Sizes);
    // A wrong count has to stop the test here, because the loop indexes expected by positions in
    // Out.
    ASSERT_EQ(Out.size(), C.expected.size()) << C.name;
    for (size_t I = 0; I != Out.size(); ++I) {
      EXPECT_EQ(Out[I]->getType(), Target) << C.name;
      EXPECT_EQ(T.folded(Out[I]), C.expected[I]) << C.name << ", element " << I;
    }
  }
}

TEST(RepackElements, FloatsAndMixedMembers) {
  RegisterFixture T;
  IRBuilder<> B(T.Ret);
  // Two halves of 1.0 (0x3c00) give the word 0x3c003c00, then a float.
  SmallVector<Value *, 4> In{ConstantFP::get(B.getHalfTy(), 1.0),
                             ConstantFP::get(B.getHalfTy(), 1.0)},
      Out;
  repackElements(In, B.getHalfTy(), Out, B.getFloatTy(), T.Ret, {}, false, T.Sizes);
  ASSERT_EQ(Out.size(), 1u);
  // The float is compared by its bits, since it merely carries the two packed halves.
  EXPECT_EQ(cast<ConstantFP>(Out[0])->getValueAPF().bitcastToAPInt().getZExtValue(), 0x3c003c00u);

  // A mixed struct's members { i16, i16, i32 } from two words and back.
  SmallVector<Value *, 4> Words{B.getInt32(0x56781234), B.getInt32(0xaabbccdd)}, Members;
  Type *MemberTypes[] = {B.getInt16Ty(), B.getInt16Ty(), B.getInt32Ty()};
  // With the mixed flag set, the target type is null and the outputs take their types from
  // MemberTypes. The first word splits into 0x1234 and 0x5678, low half first; the second goes
  // whole to the i32 member.
  repackElements(Words, B.getInt32Ty(), Members, nullptr, T.Ret, MemberTypes, true, T.Sizes);
  ASSERT_EQ(Members.size(), 3u);
  EXPECT_EQ(T.folded(Members[0]), 0x1234u);
  EXPECT_EQ(T.folded(Members[1]), 0x5678u);
  EXPECT_EQ(T.folded(Members[2]), 0xaabbccddu);
  SmallVector<Value *, 4> Again;
  // The source type says i16 although the third value is an i32, and the expected result needs all
  // 32 bits of it: 0x1234 and 0x5678 << 16 fill the first word, 0xaabbccdd the second.
  repackElements(Members, B.getInt16Ty(), Again, B.getInt32Ty(), T.Ret, {}, false, T.Sizes);
  ASSERT_EQ(Again.size(), 2u);
  EXPECT_EQ(T.folded(Again[0]), 0x56781234u);
  EXPECT_EQ(T.folded(Again[1]), 0xaabbccddu);
}

// Run-time values get the names the listing shows.
TEST(RepackElements, NamesOfTheSteps) {
  RegisterFixture T;
  IRBuilder<> B(T.Ret);
  // A byte cut from the argument cannot fold, so the steps stay as named instructions.
  Value *Byte = B.CreateTrunc(T.k(), B.getInt8Ty());
  SmallVector<Value *, 4> In{Byte, Byte}, Out;
  repackElements(In, B.getInt8Ty(), Out, B.getInt16Ty(), T.Ret, {}, false, T.Sizes);
  ASSERT_EQ(Out.size(), 1u);
  // The first byte belongs at bit 0 and is just extended; the second is also shifted up, and the
  // or joins them.
  auto *Or = cast<BinaryOperator>(Out[0]);
  EXPECT_EQ(Or->getOperand(0)->getName(), "SrcElemExtended");
  EXPECT_EQ(Or->getOperand(1)->getName(), "SrcElemShl");
  SmallVector<Value *, 4> Halves;
  repackElements({T.k()}, B.getInt32Ty(), Halves, B.getHalfTy(), T.Ret, {}, false, T.Sizes);
  ASSERT_EQ(Halves.size(), 2u);
  EXPECT_EQ(Halves[0]->getName(), "SrcElemBitcastBack");
  EXPECT_EQ(cast<Instruction>(Halves[0])->getOperand(0)->getName(), "SrcElemTrunc");
  // The high half is shifted down before it is truncated and cast to half. Its own name is not
  // compared, because LLVM adds a suffix to a name already taken in the function.
  auto *HighTrunc = cast<Instruction>(cast<Instruction>(Halves[1])->getOperand(0));
  EXPECT_EQ(HighTrunc->getOperand(0)->getName(), "SrcLShr");
  EXPECT_TRUE(T.Errors.errors().empty());
}

TEST(FlattenAndBuild, ThreeElementVectors) {
  RegisterFixture T;
  Type *V3 = T.type("<3 x float>");
  // Constants are unique in their context, so comparing Rebuilt with V by address works as long as
  // the rebuilding folds back to a constant.
  Constant *V = ConstantVector::get({ConstantFP::get(T.type("float"), 1.0),
                                     ConstantFP::get(T.type("float"), 2.0),
                                     ConstantFP::get(T.type("float"), 3.0)});
  for (bool KeepThree : {false, true}) {
    SmallVector<Value *, 8> Elements;
    // With KeepThree false the vector takes four places, the last one undef. buildFromElements
    // needs the same flag, or it would take the wrong number of values from the list.
    flattenToElements(V, Elements, KeepThree, T.Ret);
    ASSERT_EQ(Elements.size(), KeepThree ? 3u : 4u);
    if (!KeepThree) {
      EXPECT_TRUE(isa<UndefValue>(Elements[3]));
    }
    // Followed by one more value: rebuilding consumes exactly the vector.
    Elements.push_back(ConstantFP::get(T.type("float"), 9.0));
    Value *Rebuilt = buildFromElements(V3, Elements, KeepThree, T.Ret);
    EXPECT_EQ(Rebuilt, V);
    ASSERT_EQ(Elements.size(), 1u);
  }
  // Structs and arrays nest.
  Type *S = T.type("{ i32, [2 x <3 x float>] }");
  Constant *Zero = Constant::getNullValue(S);
  SmallVector<Value *, 16> Elements;
  flattenToElements(Zero, Elements, false, T.Ret);
  // One i32 and two vectors padded to four places: 1 + 2 * 4 = 9.
  EXPECT_EQ(Elements.size(), 9u);
  EXPECT_EQ(buildFromElements(S, Elements, false, T.Ret), Zero);
  EXPECT_TRUE(Elements.empty());
}

TEST(RegisterAddress, ArraysOfRegistersCastsAndShifts) {
  RegisterFixture T("@words = global [4 x i32] zeroinitializer\n"
                    "@bytes = addrspace(1) global [8 x i8] zeroinitializer\n"
                    "@halves = global [4 x half] zeroinitializer\n");
  Value *Words = T.M->getNamedGlobal("words");
  IRBuilder<> B(T.Ret);

  // With false the offset already counts registers, so k() becomes the last index unchanged; with
  // true, as below, it counts bytes. The leading zero index steps through the pointer to the
  // array.
  auto *AtK = cast<GetElementPtrInst>(getRegisterAddress(Words, T.k(), false, 0, T.Ret, T.Sizes));
  EXPECT_EQ(AtK->getName(), "pointer_in_regs");
  EXPECT_EQ(AtK->getPointerOperand(), Words);
  ASSERT_EQ(AtK->getNumIndices(), 2u);
  EXPECT_TRUE(cast<ConstantInt>(AtK->getOperand(1))->isZero());
  EXPECT_EQ(AtK->getOperand(2), T.k());

  // Offset zero needs no GEP: a cast from [4 x i32]* to i32* already points at the first register.
  Value *AtZero = getRegisterAddress(Words, B.getInt32(0), true, 0, T.Ret, T.Sizes);
  EXPECT_EQ(AtZero->getName(), "BufferPrimitiveCast");
  EXPECT_EQ(AtZero->getType(), T.type("i32*"));

  // A run-time byte offset into words: shifted by two.
  auto *Bytes = cast<GetElementPtrInst>(getRegisterAddress(Words, T.k(), true, 0, T.Ret, T.Sizes));
  EXPECT_EQ(Bytes->getOperand(2)->getName(), "offset_for_reg");
  // A constant byte offset is folded; another address space is cast to.
  auto *Folded =
      cast<GetElementPtrInst>(getRegisterAddress(Words, B.getInt32(12), true, 4, T.Ret, T.Sizes));
  // Byte 12 lies in register 12 / 4 = 3.
  EXPECT_EQ(cast<ConstantInt>(Folded->getOperand(2))->getZExtValue(), 3u);
  EXPECT_EQ(Folded->getPointerOperand()->getName(), "BufferAddrSpcCast");
  EXPECT_EQ(Folded->getType(), T.type("i32 addrspace(4)*"));

  // Bytes need no shift; halves are reached through a cast to i16.
  auto *ByteReg = cast<GetElementPtrInst>(
      getRegisterAddress(T.M->getNamedGlobal("bytes"), T.k(), true, 1, T.Ret, T.Sizes));
  EXPECT_EQ(ByteReg->getOperand(ByteReg->getNumOperands() - 1), T.k());
  auto *HalfReg = cast<GetElementPtrInst>(
      getRegisterAddress(T.M->getNamedGlobal("halves"), T.k(), true, 0, T.Ret, T.Sizes));
  // Only the prefix is compared, because AtZero already holds the plain name in this function.
  EXPECT_TRUE(HalfReg->getPointerOperand()->getName().startswith("BufferPrimitiveCast"));
  EXPECT_EQ(HalfReg->getType(), T.type("i16*"));
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

TEST(StructLayoutWalk, IndicesAndElementPointers) {
  RegisterFixture T("%S = type { i32, [2 x i16], <2 x float>, half, half }\n"
                    "@s = global %S zeroinitializer\n");
  // Byte offsets in %S: the i32 at 0, the two i16 at 4 and 6, the floats at 8 and 12, the halves
  // at 16 and 18.
  auto *S = cast<StructType>(T.type("%S"));
  struct {
    uint64_t offset;
    std::vector<uint64_t> indices;
    const char *type;
  } Cases[] = {
      {0, {0}, "i32"},      {4, {1, 0}, "i16"},    {6, {1, 1}, "i16"},
      {8, {2, 0}, "float"}, {12, {2, 1}, "float"}, {18, {4}, "half"},
  };
  for (const auto &C : Cases) {
    SmallVector<Value *, 4> Indices;
    // The indices leave out the leading zero that a GEP on the struct pointer would need. Offset 6
    // lies in member 1, which starts at 4, and (6 - 4) / 2 gives element 1. Offset 18 stops at
    // member 4, which has no elements to enter.
    Type *Member = structIndicesForOffset(S, C.offset, Indices, T.Sizes);
    EXPECT_EQ(Member, T.type(C.type)) << C.offset;
    std::vector<uint64_t> Got;
    for (Value *I : Indices)
      Got.push_back(T.folded(I));
    EXPECT_EQ(Got, C.indices) << C.offset;
  }

  Value *Base = T.M->getNamedGlobal("s");
  // A word over the two halves at 16: one pointer per member.
  StructElementPointers Word = buildStructElementPointers(Base, T.type("i32"), 16, T.Ret, T.Sizes);
  // The i32 covers bytes 16 to 19, hence both halves, and starts exactly at the first, so position
  // is 0.
  ASSERT_EQ(Word.pointers.size(), 2u);
  EXPECT_EQ(Word.position, 0u);
  EXPECT_EQ(Word.pointers[0]->getName(), "pointer_in_regs");
  EXPECT_EQ(Word.pointers[1]->getType(), T.type("half*"));
  // Eight bytes over the vector: one pointer per element.
  StructElementPointers Vec = buildStructElementPointers(Base, T.type("i64"), 8, T.Ret, T.Sizes);
  ASSERT_EQ(Vec.pointers.size(), 2u);
  EXPECT_EQ(Vec.pointers[0]->getName(), "seq_pointer_in_regs");
  // A byte inside the second i16: position 1 of that element.
  StructElementPointers Byte = buildStructElementPointers(Base, T.type("i8"), 7, T.Ret, T.Sizes);
  ASSERT_EQ(Byte.pointers.size(), 1u);
  EXPECT_EQ(Byte.position, 1u);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

TEST(Offsets, CombineAndCast) {
  RegisterFixture T("@g = global i32 0\n");
  IRBuilder<> B(T.Ret);
  Value *K = T.k();
  // Adding 0 or multiplying by 1 hands back the other operand itself, so no instruction is made.
  EXPECT_EQ(combineOffsets(Instruction::Add, B.getInt32(0), K, T.Ret), K);
  EXPECT_EQ(combineOffsets(Instruction::Mul, B.getInt32(1), K, T.Ret), K);
  EXPECT_TRUE(
      cast<ConstantInt>(combineOffsets(Instruction::Mul, K, B.getInt32(0), T.Ret))->isZero());
  EXPECT_EQ(T.folded(combineOffsets(Instruction::Add, B.getInt32(2), B.getInt64(3), T.Ret)), 5u);
  // Operands of different widths meet at the wider one by sign extension: i16 -2 becomes i32 -2,
  // and times 3 that is -6. Zero extension would give 65534 * 3 = 196602.
  EXPECT_EQ(T.folded(combineOffsets(Instruction::Mul, B.getInt16(-2), B.getInt32(3), T.Ret)),
            uint64_t(uint32_t(-6)));
  auto *Add = cast<BinaryOperator>(combineOffsets(Instruction::Add, B.getInt64(8), K, T.Ret));
  EXPECT_EQ(Add->getType(), B.getInt64Ty());
  EXPECT_TRUE(isa<SExtInst>(Add->getOperand(0)));
  EXPECT_EQ(T.folded(Add->getOperand(1)), 8u); // the constant second

  Value *G = T.M->getNamedGlobal("g");
  BasicBlock *Entry = T.Ret->getParent();
  Value *Cast = new BitCastInst(G, B.getInt8PtrTy(), "", T.Ret);
  // Casting back to the type of G looks through the existing cast and returns G, for the
  // instruction here and for the constant expression below.
  EXPECT_EQ(castToPointerType(Cast, G->getType(), Entry), G);
  EXPECT_EQ(castToPointerType(ConstantExpr::getBitCast(cast<Constant>(G), B.getInt8PtrTy()),
                              G->getType(), Entry),
            G);
  auto *New = cast<Instruction>(castToPointerType(Cast, T.type("i16 addrspace(4)*"), Entry));
  EXPECT_TRUE(isa<AddrSpaceCastInst>(New));
  // The block passed in is the place to insert: the new cast lands right before its terminator.
  EXPECT_EQ(New->getNextNode(), T.Ret);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

} // namespace
