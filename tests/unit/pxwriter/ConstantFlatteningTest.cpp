//===- ConstantFlatteningTest.cpp - Constants as register words ----------===//

#include "pxwriter/ConstantFlattening.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"

#include "ConstantFixture.h"

#include "llvm/IR/Constants.h"

#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::ConstantFixture;

namespace {

// Checks that flattenConstantToWords lays a constant out as 32-bit words, one slot after another.
// Rows of layout, constant text and expected words go through checkFlattening, which parses the
// text under the row's layout, flattens it into a prefilled buffer and compares the words and the
// returned end with the row and with the count TypeSizeInfo gives. The tests after the tables call
// the flattening functions directly, for a buffer that is too short, for aggregate members without
// padding and for very deep nesting.
struct FlattenRow {
  StringRef Layout;
  const char *Constant;
  std::vector<uint32_t> Words;
};

void checkFlattening(ArrayRef<FlattenRow> Rows) {
  for (const FlattenRow &R : Rows) {
    ConstantFixture F(R.Layout);
    Constant *C = F.constant(R.Constant);
    ASSERT_NE(C, nullptr) << R.Constant;
    // Sizes must come from the module just parsed, since it carries the row's data layout: a null
    // i32* takes two words under DataLayout64 and one under DataLayout32.
    TypeSizeInfo TSI(*F.Modules.back());
    // Four spare words filled with a pattern let the check below read Image[R.Words.size()] in
    // bounds and notice a write past the constant's slots.
    std::vector<uint32_t> Image(R.Words.size() + 4, 0xAAAAAAAA);
    uint32_t *End = flattenConstantToWords(Image.data(), Image.data() + Image.size(), C, TSI);
    EXPECT_EQ(End - Image.data(), ptrdiff_t(R.Words.size())) << R.Constant;
    EXPECT_EQ(std::vector<uint32_t>(Image.begin(), Image.begin() + R.Words.size()), R.Words)
        << R.Constant;
    EXPECT_EQ(R.Words.size(), TSI.getNumDwords(C->getType()))
        << R.Constant << ": the constant takes its type's slots";
    EXPECT_EQ(Image[R.Words.size()], 0xAAAAAAAA) << R.Constant << ": nothing past its slots";
    EXPECT_FALSE(F.Errors.hasErrors()) << F.firstError();
  }
}

TEST(ConstantFlattening, ScalarsPointersAndPlainAggregates) {
  // Wide values put their low word first: 4294967298 is 2^32 + 2, so the i64 row expects {2, 1}.
  // Narrow ones are zero-extended into a full word, and no slot is left for alignment, so { i32,
  // i64 } takes three words.
  const FlattenRow Rows[] = {
      {DataLayout64, "i64 4294967298", {2, 1}},
      {DataLayout64, "i32 -1", {0xFFFFFFFF}},
      {DataLayout64, "i16 -1", {0xFFFF}},
      {DataLayout64, "i1 true", {1}},
      {DataLayout64, "float 1.0", {0x3F800000}},
      {DataLayout64, "half 0xH3C00", {0x3C00}},
      {DataLayout64, "double 1.0", {0, 0x3FF00000}},
      {DataLayout64, "i32* null", {0xFFFFFFFF, 0xFFFFFFFF}},
      {DataLayout64, "i32 addrspace(3)* null", {0xFFFFFFFF, 0xFFFFFFFF}},
      {DataLayout64, "i32 addrspace(1)* null", {0, 0}},
      {DataLayout32, "i32* null", {0xFFFFFFFF}},
      {DataLayout64, "<2 x i16> <i16 1, i16 2>", {1, 2}},
      {DataLayout64, "{ i32, i64 } { i32 1, i64 2 }", {1, 2, 0}},
      {DataLayout64, "[2 x double] [double 1.0, double 2.0]", {0, 0x3FF00000, 0, 0x40000000}},
      {DataLayout64, "{ i32, [2 x i8] } { i32 3, [2 x i8] c\"\\01\\FF\" }", {3, 1, 0xFF}},
      {DataLayout64, "float undef", {0}},
      {DataLayout64, "<4 x i32> zeroinitializer", {0, 0, 0, 0}},
      {DataLayout64, "{ float, <2 x i64> } zeroinitializer", {0, 0, 0, 0, 0}},
      {DataLayout64, "i32 bitcast (float 1.0 to i32)", {0x3F800000}},
      {DataLayout64, "i128 1", {1, 0, 0, 0}}, // the lowest 32 bits only
  };
  checkFlattening(Rows);
}

// Every element takes the slots TypeSizeInfo gives its type, so that the
// slot offsets of members find their data: a three-element vector takes
// four slots in OpenCL layouts and three in the graphics layout, whether it
// is written out or zero. A null private or local pointer is all ones also
// inside a zero aggregate, as LLVM folds { i32* null } to zeroinitializer.
TEST(ConstantFlattening, ElementsTakeTheirTypesSlots) {
  // Where the padding slot goes shows in [2 x <3 x i8>]: the first vector fills slots 0 to 2, slot
  // 3 is zero and the second vector starts at slot 4.
  const FlattenRow Rows[] = {
      {DataLayout64, "<3 x i32> <i32 1, i32 2, i32 3>", {1, 2, 3, 0}},
      {GraphicsDataLayout, "<3 x i32> <i32 1, i32 2, i32 3>", {1, 2, 3}},
      {DataLayout64,
       "{ <3 x float>, i32 } { <3 x float> <float 1.0, float 2.0, float 3.0>, i32 9 }",
       {0x3F800000, 0x40000000, 0x40400000, 0, 9}},
      {DataLayout64,
       "{ <3 x float>, i32 } { <3 x float> zeroinitializer, i32 9 }",
       {0, 0, 0, 0, 9}},
      {DataLayout64,
       "[2 x <3 x i8>] [<3 x i8> <i8 1, i8 2, i8 3>, <3 x i8> <i8 4, i8 5, i8 6>]",
       {1, 2, 3, 0, 4, 5, 6, 0}},
      {DataLayout64, "{ i32*, i32 } { i32* null, i32 4 }", {0xFFFFFFFF, 0xFFFFFFFF, 4}},
      {DataLayout64, "{ i32*, i32 } zeroinitializer", {0xFFFFFFFF, 0xFFFFFFFF, 0}},
      {DataLayout64,
       "[2 x i32 addrspace(3)*] zeroinitializer",
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {DataLayout64, "{ i32 addrspace(1)*, i32 } zeroinitializer", {0, 0, 0}},
  };
  checkFlattening(Rows);
}

TEST(ConstantFlattening, NothingIsWrittenAtOrPastTheEnd) {
  ConstantFixture F;
  Constant *C = F.constant("[4 x i64] [i64 1, i64 2, i64 3, i64 4]");
  ASSERT_NE(C, nullptr);
  TypeSizeInfo TSI(*F.Modules.back());
  uint32_t Image[8];
  std::memset(Image, 0xAA, sizeof(Image));
  // The limit falls inside the third i64: its low word 3 goes to slot 4, while its high word and
  // the whole fourth element are dropped, so the end returned is the limit itself.
  uint32_t *End = flattenConstantToWords(Image, Image + 5, C, TSI);
  EXPECT_EQ(End, Image + 5);
  const uint32_t Expected[8] = {1, 0, 2, 0, 3, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
  EXPECT_EQ(std::vector<uint32_t>(Image, Image + 8), std::vector<uint32_t>(Expected, Expected + 8));
  EXPECT_EQ(flattenConstantToWords(Image, Image, C, TSI), Image);
}

TEST(ConstantFlattening, AggregateMembersBackToBack) {
  ConstantFixture F;
  Constant *C = F.constant("<3 x i32> <i32 1, i32 2, i32 3>");
  Constant *S = F.constant("{ i64, float } { i64 8589934593, float 2.0 }");
  ASSERT_TRUE(C && S);
  TypeSizeInfo TSI(*F.Modules.back());
  uint32_t Image[8] = {};
  // Under the default DataLayout64 this vector takes four slots through flattenConstantToWords;
  // here the end is Image + 3.
  EXPECT_EQ(flattenConstantAggregate(Image, Image + 8, C, TSI), Image + 3)
      << "the members, without the slot a three-element vector pads";
  EXPECT_EQ(std::vector<uint32_t>(Image, Image + 3), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(flattenConstantAggregate(Image, Image + 8, S, TSI), Image + 3);
  EXPECT_EQ(std::vector<uint32_t>(Image, Image + 3), (std::vector<uint32_t>{1, 2, 0x40000000}));
}

TEST(ConstantFlattening, DeeplyNestedConstantsNeedNoDeepStack) {
  ConstantFixture F;
  LLVMContext &Ctx = F.Ctx;
  Constant *C = ConstantInt::get(Type::getInt32Ty(Ctx), 5);
  // Each round wraps C in another one-member struct, so the type is nested 5000 deep yet still
  // holds a single word; a flattening that recursed once per level would need 5000 stack frames.
  for (unsigned Depth = 0; Depth < 5000; ++Depth)
    C = ConstantStruct::getAnon(Ctx, {C});
  // Nothing was parsed here, so Modules is empty and the layout comes from the fixture's own
  // module.
  TypeSizeInfo TSI(*F.M);
  uint32_t Word = 0;
  EXPECT_EQ(flattenConstantToWords(&Word, &Word + 1, C, TSI), &Word + 1);
  EXPECT_EQ(Word, 5u);
}

} // namespace
