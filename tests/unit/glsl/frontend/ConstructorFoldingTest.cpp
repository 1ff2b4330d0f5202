// Constant constructor calls: scalars broadcast or on the diagonal,
// matrices from matrices, and every conversion between component types,
// including out-of-range and NaN values.
#include "glsl/frontend/sema/ConstructorFolding.h"

#include "HandTreeFixture.h"

#include <cmath>
#include <limits>

namespace pxc {
namespace {

constexpr uint32_t kCtorMat2 = 31, kCtorMat3 = 35, kCtorDmat2 = 22;

class ConstructorFoldingTest : public HandTreeFixture {
protected:
  // Folds Type(Arguments); the constant's record or null.
  FullySpecifiedType *construct(uint32_t Type, std::vector<SymbolId> Arguments,
                                bool SingleScalar = false, int32_t ArraySize = 0) {
    FullySpecifiedType Constructed;
    ASTInitFullySpecifiedType(&Constructed);
    Constructed.type.typeSpecifier = Type;
    int32_t Sizes[1] = {ArraySize};
    if (ArraySize) {
      Constructed.type.arrayDimensionCount = 1;
      Constructed.type.arraySizes = Sizes;
    }
    ParseTreeNode *Call = node(kNodeCall, Arguments);
    if (!FoldConstructor(&Context, Call, &Constructed, kConstructBasic, 0, SingleScalar,
                         kPrecisionHigh))
      return nullptr;
    EXPECT_EQ(Call->kind, uint32_t(kNodeLeaf));
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Call->symbolId));
  }
  static std::vector<double> doublesOf(const FullySpecifiedType *R) {
    std::vector<double> V(R->constantSize / 8);
    std::memcpy(V.data(), R->constantValue, R->constantSize);
    return V;
  }
};

TEST_F(ConstructorFoldingTest, ShapesOfTheResult) {
  FullySpecifiedType *R = construct(kCtorMat2, {floats({2.0f})}, true);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{2, 0, 0, 2}));
  EXPECT_EQ(R->type.storageQualifier, uint32_t(kStorageConst));
  R = construct(kCtorDmat2, {floats({2.0f})}, true);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(doublesOf(R), (std::vector<double>{2, 0, 0, 2}));
  R = construct(kCtorMat3, {floats({1, 2, 3, 4}, kCtorMat2)});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 0, 3, 4, 0, 0, 0, 1}));
  R = construct(kCtorMat2, {floats({1, 2, 0, 3, 4, 0, 0, 0, 1}, kCtorMat3)});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3, 4}));
  R = construct(kTypeVec4, {floats({1, 2}), floats({3.0f}), floats({4.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3, 4}));
  // vec3 from a vec4 and a float: the extra data is dropped.
  R = construct(kTypeFloat + 2, {floats({1, 2, 3, 4}), floats({5.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3}));
  R = construct(kTypeFloat, {floats({1, 2, 3})}, false, 0);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1}));
  R = construct(kTypeFloat, {floats({1.0f}), floats({2.0f}), floats({3.0f})}, false, 3);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->arrayKind, uint32_t(kArraySized));
  EXPECT_EQ(R->arraySize, 3);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(ConstructorFoldingTest, Conversions) {
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *Name;
    uint32_t Type;
    SymbolId Argument;
    std::vector<uint32_t> Expected;
  } Cases[] = {
      {"ivec2(vec2(1.9, -1.9))", kTypeInt + 1, floats({1.9f, -1.9f}), {1, 0xffffffffu}},
      {"uvec2(vec2(-1.5, 1.5))", kTypeUint + 1, floats({-1.5f, 1.5f}), {0, 1}},
      {"ivec2(NaN, 3e9)", kTypeInt + 1, floats({Nan, 3e9f}), {0, 0x7fffffffu}},
      {"ivec2(-3e9, -inf)", kTypeInt + 1, floats({-3e9f, -INFINITY}), {0x80000000u, 0x80000000u}},
      {"uvec2(5e9, NaN)", kTypeUint + 1, floats({5e9f, Nan}), {0xffffffffu, 0}},
      {"bvec2(ivec2(5, 0))", kTypeBool + 1, ints({5, 0}), {1, 0}},
      {"bvec2(uvec2(0x80000000, 0))", kTypeBool + 1, uints({0x80000000u, 0}), {1, 0}},
      {"bvec2(vec2(-0.0, NaN))", kTypeBool + 1, floats({-0.0f, Nan}), {0, 1}},
      {"ivec2(bvec2)", kTypeInt + 1, constant(kTypeBool + 1, {1, 0}), {1, 0}},
      {"uvec2(ivec2(-1, 2))", kTypeUint + 1, ints({-1, 2}), {0xffffffffu, 2}},
      {"vec2(ivec2(-1, 2))", kTypeFloat + 1, ints({-1, 2}), {f(-1.0f), f(2.0f)}},
      {"vec2(uvec2(0xffffffff, 2))",
       kTypeFloat + 1,
       uints({0xffffffffu, 2}),
       {f(4294967296.0f), f(2.0f)}},
  };
  for (const Case &C : Cases) {
    FullySpecifiedType *R = construct(C.Type, {C.Argument});
    ASSERT_NE(R, nullptr) << C.Name;
    EXPECT_EQ(words(R), C.Expected) << C.Name;
  }
  FullySpecifiedType *R = construct(kTypeFloat + 1, {constant(kTypeBool, {1}), ints({0})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 0}));
  // bool to double is 1.0 or 0.0.
  R = construct(kTypeDouble + 1, {constant(kTypeBool, {1})}, true);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(doublesOf(R), (std::vector<double>{1, 1}));
  // A scalar result is the literal constant of its value.
  R = construct(kTypeInt, {floats({7.9f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{7}));
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(ConstructorFoldingTest, ArgumentsWithoutValues) {
  // An argument whose initialisation failed ends the fold quietly.
  SymbolId Failed = floats({1.0f});
  static_cast<FullySpecifiedType *>(SymTabGetData(Program, Failed))->usageFlags |= kUsageInitError;
  EXPECT_EQ(construct(kTypeFloat + 1, {Failed}, true), nullptr);
  EXPECT_EQ(Log->internalErrors, 0u);
  EXPECT_EQ(construct(kTypeFloat + 1, {constant(kTypeFloat, {})}, true), nullptr);
  EXPECT_EQ(Log->internalErrors, 1u);
}

} // namespace
} // namespace pxc
