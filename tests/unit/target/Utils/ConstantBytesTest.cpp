// Constants rebuilt from recorded bytes, the metadata tail and the
// local-id call matcher.
#include "target/Utils/ConstantBytes.h"
#include "target/Utils/IntrinsicMatchers.h"
#include "target/Utils/MetadataUtils.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// Comparing the printed form checks type and value at once, and "<null>" lets a table row expect a
// failed read.
std::string printedConstant(const Constant *K) {
  if (!K)
    return "<null>";
  std::string S;
  raw_string_ostream OS(S);
  K->print(OS);
  return OS.str();
}

// Copies the value in host byte order; the expected values below assume the low byte comes first.
template <typename T> void appendBytes(std::vector<uint8_t> &Bytes, T Value) {
  uint8_t Raw[sizeof(T)];
  std::memcpy(Raw, &Value, sizeof(T));
  Bytes.insert(Bytes.end(), Raw, Raw + sizeof(T));
}

TEST(ConstantBytes, TypesAndTheBytesTheyRead) {
  LLVMContext C;
  // The one leading byte pushes the floats to offsets 1, 5, 9 and 13, so reads from them are
  // unaligned. The buffer ends at 17.
  std::vector<uint8_t> Bytes = {0xAA};
  for (float F : {1.0f, 2.0f, 3.0f, 4.0f})
    appendBytes(Bytes, F);
  // The expected values follow from the little-endian bytes. 1.0f is 0x3F800000, stored as 00 00
  // 80 3F from offset 1: as i32 that is 1065353216, as i16 elements 0 then 0x3F80 = 16256, and a
  // half at offset 3 sees just 80 3F. The double takes 1.0f as its low word and 2.0f as its high
  // word.
  struct Row {
    Type *type;
    uint64_t start;
    const char *expected;
    uint64_t end; // offset after the read
  } Rows[] = {
      {FixedVectorType::get(Type::getFloatTy(C), 4), 1,
       "<4 x float> <float 1.000000e+00, float 2.000000e+00, float 3.000000e+00, float "
       "4.000000e+00>",
       17},
      // An i32 at an odd offset reads the four bytes there.
      {Type::getInt32Ty(C), 1, "i32 1065353216", 5},
      {ArrayType::get(Type::getInt16Ty(C), 3), 1, "[3 x i16] [i16 0, i16 16256, i16 0]", 7},
      {Type::getInt8Ty(C), 0, "i8 -86", 1},
      {Type::getHalfTy(C), 3, "half 0xH3F80", 5},
      {Type::getBFloatTy(C), 3, "bfloat 0xR3F80", 5},
      {Type::getDoubleTy(C), 1, "double 0x400000003F800000", 9},
      // Not representable: nothing is read.
      {StructType::get(C, ArrayRef<Type *>(Type::getInt32Ty(C))), 1, "<null>", 1},
      {ArrayType::get(StructType::get(C, ArrayRef<Type *>(Type::getInt32Ty(C))), 2), 1, "<null>",
       1},
      {Type::getInt32PtrTy(C), 1, "<null>", 1},
      {Type::getFP128Ty(C), 1, "<null>", 1},
      {IntegerType::get(C, 24), 1, "<null>", 1},
      {ScalableVectorType::get(Type::getInt32Ty(C), 2), 1, "<null>", 1},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.expected);
    ByteCursor Cursor = {Bytes.data(), R.start, Bytes.size()};
    EXPECT_EQ(printedConstant(buildValueForType(R.type, Cursor)), R.expected);
    // A rejected type must leave the offset at its start, which is why the "<null>" rows end where
    // they began.
    EXPECT_EQ(Cursor.offset, R.end);
  }
}

// Bytes that end before the value does: no read past them.
TEST(ConstantBytes, ACursorThatEndsEarlyGivesNull) {
  LLVMContext C;
  std::vector<uint8_t> Bytes(10, 1);
  // The limit is the cursor's own end, not the buffer size: the i64 row stops at 7 although ten
  // bytes exist. The vector and the array both need 12 bytes, so their first elements fit and a
  // later one fails. The last row starts beyond its end, where an unsigned end minus start would
  // wrap to a huge remainder.
  struct Row {
    Type *type;
    uint64_t start, end;
  } Rows[] = {
      {Type::getInt32Ty(C), 8, 10},
      {Type::getInt64Ty(C), 0, 7},
      {FixedVectorType::get(Type::getInt32Ty(C), 3), 0, 10},
      {ArrayType::get(Type::getInt16Ty(C), 6), 0, 10},
      {Type::getInt8Ty(C), 11, 10},
  };
  for (const Row &R : Rows) {
    ByteCursor Cursor = {Bytes.data(), R.start, R.end};
    EXPECT_EQ(buildValueForType(R.type, Cursor), nullptr);
    // A failure partway through an aggregate must also put the offset back, not leave it after the
    // elements already read.
    EXPECT_EQ(Cursor.offset, R.start);
  }
  // A read may finish exactly at the end: 6 + 4 = 10, giving 0x01010101 = 16843009. The next read,
  // even of one byte, then fails and does not move the cursor.
  ByteCursor Cursor = {Bytes.data(), 6, 10};
  EXPECT_EQ(printedConstant(readScalarConstant(Type::getInt32Ty(C), Cursor)), "i32 16843009");
  EXPECT_EQ(readScalarConstant(Type::getInt8Ty(C), Cursor), nullptr);
  EXPECT_EQ(Cursor.offset, 10u);
}

TEST(MetadataUtils, DropFirstMDOperand) {
  LLVMContext C;
  // Strings and non-distinct tuples are uniqued within a context, so the pointer comparisons below
  // amount to comparisons of content.
  auto Tuple = [&](std::vector<const char *> Strings) {
    std::vector<Metadata *> Ops;
    for (const char *S : Strings)
      Ops.push_back(MDString::get(C, S));
    return MDTuple::get(C, Ops);
  };
  MDNode *Abc = Tuple({"a", "b", "c"});
  EXPECT_EQ(dropFirstMDOperand(Abc), Tuple({"b", "c"}));
  // The source node keeps its three operands; the shorter tuple is a separate node.
  EXPECT_EQ(Abc->getNumOperands(), 3u);
  EXPECT_EQ(dropFirstMDOperand(Tuple({"a"})), MDTuple::get(C, {}));
  // With no first operand to drop, the result is the empty tuple rather than an error or null.
  EXPECT_EQ(dropFirstMDOperand(MDTuple::get(C, {})), MDTuple::get(C, {}));
  // Equal nodes, distinct or not, give the one uniqued tuple.
  MDNode *Distinct = MDTuple::getDistinct(
      C, {MDString::get(C, "a"), MDString::get(C, "b"), MDString::get(C, "c")});
  EXPECT_EQ(dropFirstMDOperand(Distinct), dropFirstMDOperand(Abc));
}

TEST(IntrinsicMatchers, LocalIdComponentByValue) {
  LLVMContext C;
  Module M("m", C);
  Type *I32 = Type::getInt32Ty(C), *I64 = Type::getInt64Ty(C);
  FunctionCallee LocalId = M.getOrInsertFunction(getZYTIntrinsicName(ZYTIntrinsic::ugetlocalid),
                                                 FunctionType::get(I32, {I32}, false));
  // Same intrinsic name with an overload suffix and an i64 operand, so the matcher has to
  // recognise both the suffixed name and a different operand width.
  FunctionCallee LocalId64 =
      M.getOrInsertFunction(getZYTIntrinsicName(ZYTIntrinsic::ugetlocalid).str() + ".i64",
                            FunctionType::get(I32, {I64}, false));
  FunctionCallee GroupId = M.getOrInsertFunction(getZYTIntrinsicName(ZYTIntrinsic::ugetgroupid),
                                                 FunctionType::get(I32, {I32}, false));
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(C), {I32}, false),
                                 GlobalValue::ExternalLinkage, "f", M);
  IRBuilder<> B(BasicBlock::Create(C, "", F));
  Value *Zero = B.CreateCall(LocalId, {B.getInt32(0)});
  Value *One = B.CreateCall(LocalId, {B.getInt32(1)});
  Value *WideZero = B.CreateCall(LocalId64, {B.getInt64(0)});
  Value *Group = B.CreateCall(GroupId, {B.getInt32(0)});
  // The function's argument serves as an operand whose value is not known, which must not match
  // any constant.
  Value *Variable = B.CreateCall(LocalId, {F->getArg(0)});

  // The wanted value is 32 bits wide, yet it must also match the i64 zero. APInt's own == requires
  // equal widths, so the comparison has to allow for differing ones.
  TaggedAPInt Matcher = makeTaggedAPInt(APInt(32, 0));
  EXPECT_EQ(Matcher.intrinsicId, uint32_t(ZYTIntrinsic::ugetlocalid));
  EXPECT_EQ(Matcher.operandIndex, 0u);
  EXPECT_TRUE(Matcher.match(Zero));
  EXPECT_TRUE(Matcher.match(WideZero));
  EXPECT_FALSE(Matcher.match(One));
  EXPECT_FALSE(Matcher.match(Group));
  EXPECT_FALSE(Matcher.match(Variable));
  // A bare constant zero is not a call, so an equal value alone is not enough.
  EXPECT_FALSE(Matcher.match(B.getInt32(0)));
  EXPECT_FALSE(Matcher.match(nullptr));
  // A value wider than 64 bits keeps its own words.
  TaggedAPInt Wide = makeTaggedAPInt(APInt(128, 1));
  // The i32 operand 1 equals the 128-bit 1 by value, despite the width gap.
  EXPECT_TRUE(Wide.match(One));
  EXPECT_FALSE(Wide.match(Zero));
}

} // namespace
