// Constant constructor calls: scalars broadcast or on the diagonal,
// matrices from matrices, and every conversion between component types,
// including out-of-range and NaN values.
#include "glsl/frontend/sema/ConstructorFolding.h"

#include "HandTreeFixture.h"

#include <cmath>
#include <limits>

namespace pxc {
namespace {

// These codes give the matrix types their numbers directly. The component counts show in the
// expected results: kCtorMat2 yields 4 floats, kCtorMat3 9 floats and kCtorDmat2 4 doubles.
constexpr uint32_t kCtorMat2 = 31, kCtorMat3 = 35, kCtorDmat2 = 22;

// Each test makes argument constants with helpers inherited from HandTreeFixture, folds one call
// through construct() and compares the stored bytes, read as floats, doubles or raw 32-bit words.
class ConstructorFoldingTest : public HandTreeFixture {
protected:
  // Folds Type(Arguments); the constant's record or null.
  FullySpecifiedType *construct(uint32_t Type, std::vector<SymbolId> Arguments,
                                bool SingleScalar = false, int32_t ArraySize = 0) {
    FullySpecifiedType Constructed;
    ASTInitFullySpecifiedType(&Constructed);
    Constructed.type.typeSpecifier = Type;
    int32_t Sizes[1] = {ArraySize};
    // An ArraySize of 0 means a plain type. Sizes is a local, so the type's pointer to it holds
    // only until construct() returns.
    if (ArraySize) {
      Constructed.type.arrayDimensionCount = 1;
      Constructed.type.arraySizes = Sizes;
    }
    ParseTreeNode *Call = node(PNK_Call, Arguments);
    // SingleScalar is not derived from Arguments: the test has to pass true when one scalar is to
    // fill a vector or a diagonal.
    if (!FoldConstructor(&Context, Call, &Constructed, CK_Basic, 0, SingleScalar, GP_High))
      return nullptr;
    // A successful fold turns the call node itself into a leaf, which is why the constant is then
    // found through Call->symbolId.
    EXPECT_EQ(Call->kind, uint32_t(PNK_Leaf));
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Call->symbolId));
  }
  // The size must be a multiple of 8, because the vector is sized by the quotient and the copy
  // takes constantSize whole. A dmat2 of 32 bytes gives four doubles.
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
  EXPECT_EQ(R->type.storageQualifier, uint32_t(GSQ_Const));
  R = construct(kCtorDmat2, {floats({2.0f})}, true);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(doublesOf(R), (std::vector<double>{2, 0, 0, 2}));
  // Matrices are stored by column: (1, 2) and (3, 4) each gain a 0, and the new third column is
  // (0, 0, 1) from the identity.
  R = construct(kCtorMat3, {floats({1, 2, 3, 4}, kCtorMat2)});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 0, 3, 4, 0, 0, 0, 1}));
  R = construct(kCtorMat2, {floats({1, 2, 0, 3, 4, 0, 0, 0, 1}, kCtorMat3)});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3, 4}));
  R = construct(GTS_Vec4, {floats({1, 2}), floats({3.0f}), floats({4.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3, 4}));
  // vec3 from a vec4 and a float: the extra data is dropped.
  R = construct(GTS_Float + 2, {floats({1, 2, 3, 4}), floats({5.0f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3}));
  R = construct(GTS_Float, {floats({1, 2, 3})}, false, 0);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1}));
  R = construct(GTS_Float, {floats({1.0f}), floats({2.0f}), floats({3.0f})}, false, 3);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->arrayKind, uint32_t(AK_Sized));
  EXPECT_EQ(R->arraySize, 3);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Log->internalErrors, 0u);
}

// Expected holds raw words, so signs and float bits compare exactly. Floats truncate towards zero
// (-1.9 gives -1, 0xffffffff) and clamp at the target's range (3e9 gives 0x7fffffff, -1.5 as uint
// gives 0). NaN becomes 0 as an integer but true as a bool. An int of -1 keeps its bits as a uint,
// and 0xffffffff rounds up to 4294967296.0 as a float.
TEST_F(ConstructorFoldingTest, Conversions) {
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *Name;
    uint32_t Type;
    SymbolId Argument;
    std::vector<uint32_t> Expected;
  } Cases[] = {
      {"ivec2(vec2(1.9, -1.9))", GTS_Int + 1, floats({1.9f, -1.9f}), {1, 0xffffffffu}},
      {"uvec2(vec2(-1.5, 1.5))", GTS_Uint + 1, floats({-1.5f, 1.5f}), {0, 1}},
      {"ivec2(NaN, 3e9)", GTS_Int + 1, floats({Nan, 3e9f}), {0, 0x7fffffffu}},
      {"ivec2(-3e9, -inf)", GTS_Int + 1, floats({-3e9f, -INFINITY}), {0x80000000u, 0x80000000u}},
      {"uvec2(5e9, NaN)", GTS_Uint + 1, floats({5e9f, Nan}), {0xffffffffu, 0}},
      {"bvec2(ivec2(5, 0))", GTS_Bool + 1, ints({5, 0}), {1, 0}},
      {"bvec2(uvec2(0x80000000, 0))", GTS_Bool + 1, uints({0x80000000u, 0}), {1, 0}},
      {"bvec2(vec2(-0.0, NaN))", GTS_Bool + 1, floats({-0.0f, Nan}), {0, 1}},
      {"ivec2(bvec2)", GTS_Int + 1, constant(GTS_Bool + 1, {1, 0}), {1, 0}},
      {"uvec2(ivec2(-1, 2))", GTS_Uint + 1, ints({-1, 2}), {0xffffffffu, 2}},
      {"vec2(ivec2(-1, 2))", GTS_Float + 1, ints({-1, 2}), {f(-1.0f), f(2.0f)}},
      {"vec2(uvec2(0xffffffff, 2))",
       GTS_Float + 1,
       uints({0xffffffffu, 2}),
       {f(4294967296.0f), f(2.0f)}},
  };
  for (const Case &C : Cases) {
    FullySpecifiedType *R = construct(C.Type, {C.Argument});
    ASSERT_NE(R, nullptr) << C.Name;
    EXPECT_EQ(words(R), C.Expected) << C.Name;
  }
  // Arguments of different component types are converted one by one: true gives 1.0 and the int 0
  // gives 0.0.
  FullySpecifiedType *R = construct(GTS_Float + 1, {constant(GTS_Bool, {1}), ints({0})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(floatsOf(R), (std::vector<float>{1, 0}));
  // bool to double is 1.0 or 0.0.
  R = construct(GTS_Double + 1, {constant(GTS_Bool, {1})}, true);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(doublesOf(R), (std::vector<double>{1, 1}));
  // A scalar result is the literal constant of its value.
  R = construct(GTS_Int, {floats({7.9f})});
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(words(R), (std::vector<uint32_t>{7}));
  EXPECT_EQ(Log->internalErrors, 0u);
}

TEST_F(ConstructorFoldingTest, ArgumentsWithoutValues) {
  // An argument whose initialisation failed ends the fold quietly.
  SymbolId Failed = floats({1.0f});
  // The flag is set on the stored record, so the constant still has its value and the fold must
  // stop because of the flag alone.
  static_cast<FullySpecifiedType *>(SymTabGetData(Program, Failed))->usageFlags |= UF_InitError;
  EXPECT_EQ(construct(GTS_Float + 1, {Failed}, true), nullptr);
  EXPECT_EQ(Log->internalErrors, 0u);
  // A constant without any words, and without the error flag, is an internal error. The count was
  // checked to be 0 just before, so the 1 comes from this call.
  EXPECT_EQ(construct(GTS_Float + 1, {constant(GTS_Float, {})}, true), nullptr);
  EXPECT_EQ(Log->internalErrors, 1u);
}

} // namespace
} // namespace pxc
