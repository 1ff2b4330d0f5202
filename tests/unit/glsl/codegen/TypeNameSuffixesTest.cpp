// Suffixes of every type specifier that has one, the sampler-image
// pairing, and the padding and matrix-column queries.
#include "glsl/codegen/TypeNameSuffixes.h"
#include "glsl/codegen/LayoutTypes.h"

#include "builtins/core/TextureSuffixMap.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"

#include "llvm/ADT/Triple.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// The table spot-checks exact spellings; the loop after it needs no list of its own and covers the
// whole sampler and image range, so a specifier added there without a suffix fails here.
TEST(TypeNameSuffixes, EveryTypeFromTheFirstDoubleMatrixHasOne) {
  struct Row {
    uint32_t type;
    const char *suffix;
  } Rows[] = {
      {ty::DMat2x2, "_dm2x2"},
      {ty::DMat4x4, "_dm4x4"},
      {ty::Mat2x2, "_m2x2"},
      {ty::Mat4x3, "_m4x3"},
      {ty::Sampler2D, "_s2d"},
      {ty::SamplerCube, "_sc"},
      {ty::Sampler2DRectShadow, "_s2dRS"},
      {ty::Sampler2DMSArrayOES, "_s2dMSA0es"},
      {ty::USampler2DMSArrayOES, "_us2dMSA0es"},
      {ty::USamplerCubeArray, "_uscA"},
      {ty::USamplerCube, "_usc"},
      {ty::SamplerExternalOES, "_sE"},
      {ty::SamplerExternal2DY2YEXT, "_sE2dYDE"},
      {ty::YuvCscStandardEXT, "_sYUVcscSTE"},
      {ty::Image2D, "_I2d"},
      {ty::ImageCube, "_Ic"},
      {ty::UImage2DMS, "_uI2dMS"},
      {ty::AtomicUint, "_Aui"},
      {ty::This, "_Tptr"},
      {GTS_Struct, "_str"},
      {GTS_Subroutine, "_sub"},
  };
  for (const Row &R : Rows)
    EXPECT_STREQ(getTypeNameSuffix(R.type), R.suffix) << R.type;
  // A specifier without a suffix gives null, not an empty string, and so does the count just past
  // the last specifier.
  EXPECT_EQ(getTypeNameSuffix(ty::BVec4), nullptr);
  EXPECT_EQ(getTypeNameSuffix(GTS_SpecifierCount), nullptr);

  // Every sampler and image suffix is a key the texture queries read back,
  // each type with its own.
  std::set<std::string> Seen;
  for (uint32_t T = GTS_FirstSampler; T <= GTS_LastImage; ++T) {
    // This specifier is left out of the texture key check, which is why the total below is one
    // short of the inclusive range.
    if (T == GTS_YuvCscStandard)
      continue;
    const char *Suffix = getTypeNameSuffix(T);
    // Stops the test on null, since building a std::string from a null pointer below would be
    // undefined.
    ASSERT_NE(Suffix, nullptr) << T;
    EXPECT_NE(lookupTextureSuffix(Suffix), nullptr) << Suffix;
    // insert reports false for a suffix already in the set, so two types sharing one fail here.
    EXPECT_TRUE(Seen.insert(Suffix).second) << Suffix;
  }
  // The inclusive range holds last - first + 1 specifiers; less the skipped one, that leaves last
  // - first.
  EXPECT_EQ(Seen.size(), size_t(GTS_LastImage - GTS_FirstSampler));
}

// Pairing is not one to one: Sampler2D, SamplerExternalOES and SamplerExternal2DY2YEXT all give
// Image2D. So only image to sampler and back is checked as a round trip, and 0 means no partner.
TEST(TypeNameSuffixes, SamplersAndImagesPair) {
  struct Row {
    uint32_t from, to;
  } Rows[] = {
      {ty::Sampler2D, ty::Image2D},
      {ty::Image2D, ty::Sampler2D},
      {ty::Sampler2DRectShadow, ty::Image1D},
      {ty::Sampler1DArrayShadow, ty::IImage1DArray},
      {ty::SamplerCubeArrayShadow, ty::Image1D},
      {ty::SamplerExternalOES, ty::Image2D},
      {ty::SamplerExternal2DY2YEXT, ty::Image2D},
      {ty::USamplerCube, ty::UImageCube},
      {ty::UImageCubeArray, ty::USamplerCubeArray},
      {ty::IImage2DMS, ty::ISampler2DMS},
      {ty::YuvCscStandardEXT, 0},
      {ty::Float, 0},
  };
  for (Row R : Rows)
    EXPECT_EQ(getPairedTypeSpecifier(R.from), R.to) << R.from;
  // Every image's sampler pairs back with that image.
  for (uint32_t T = GTS_FirstImage; T <= GTS_LastImage; ++T)
    EXPECT_EQ(getPairedTypeSpecifier(getPairedTypeSpecifier(T)), T) << T;
  // Going from a sampler, the result need only be some image, because several samplers share one.
  for (uint32_t T = GTS_FirstSampler; T <= GTS_LastSampler; ++T)
    EXPECT_TRUE(IsImageType(getPairedTypeSpecifier(T))) << T;
}

TEST(LayoutTypes, PaddingIsRecognisedByName) {
  LLVMContext C;
  Type *I32 = Type::getInt32Ty(C);
  struct Row {
    // Rows are built in order, and the literal struct row looks up "pd" by name, so the row
    // creating "pd" has to stay ahead of it.
    Type *type;
    bool padding, anyPadding;
  } Rows[] = {
      {StructType::create(C, {I32}, "pd", true), true, true},
      {StructType::create(C, {I32}, "pd2", true), true, true},
      {StructType::create(C, {Type::getDoubleTy(C)}, "dpd", true), false, true},
      {StructType::create(C, {I32}, "p"), false, false},
      {StructType::create(C, {I32}, "dp"), false, false},
      {StructType::get(C, ArrayRef<Type *>(StructType::getTypeByName(C, "pd"))), false, false},
      {I32, false, false},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(isPaddingType(R.type), R.padding);
    EXPECT_EQ(isAnyPaddingType(R.type), R.anyPadding);
  }
  EXPECT_TRUE(isDoublePaddingStruct(StructType::getTypeByName(C, "dpd")));
  // A null type is accepted and is not padding.
  EXPECT_FALSE(isPaddingStruct(nullptr));
}

TEST(LayoutTypes, MatrixColumnWords) {
  LLVMContext C;
  Module M("glsl", C);
  // Set before Sizes is built from the module, because the word counts below depend on this
  // layout, such as three words for <3 x float>.
  M.setDataLayout(selectZYTDataLayout(Triple("zyt64"), "VK"));
  TypeSizeInfo Sizes(M);
  Type *F = Type::getFloatTy(C), *D = Type::getDoubleTy(C);
  Type *Pd = StructType::create(C, {Type::getInt32Ty(C)}, "pd", true);
  Type *Dpd = StructType::create(C, {D}, "dpd", true);
  // Wraps an array of column structs in a struct. LLVM renames a repeated "m" to keep names unique
  // within the context, so the result cannot hang on that exact name.
  auto Matrix = [&](Type *Column, unsigned Columns) {
    return StructType::create(C, {ArrayType::get(Column, Columns)}, "m");
  };
  struct Row {
    Type *matrix;
    // Counts are 32-bit words: words includes the column's padding and vectorWords does not. Three
    // doubles and one dpd give 6 + 2 = 8 against 6.
    uint32_t words, vectorWords;
  } Rows[] = {
      {Matrix(StructType::get(C, {FixedVectorType::get(F, 3), Pd}), 3), 4, 3},
      {Matrix(StructType::get(C, {FixedVectorType::get(F, 2), Pd, Pd}), 2), 4, 2},
      {Matrix(StructType::get(C, ArrayRef<Type *>(FixedVectorType::get(F, 3))), 3), 3, 3},
      {Matrix(StructType::get(C, {FixedVectorType::get(D, 3), Dpd}), 2), 8, 6},
      {F, 0, 0},
      {StructType::get(C, ArrayRef<Type *>(F)), 0, 0},
  };
  for (const Row &R : Rows) {
    // Starts at a value no row expects, so the rows that are no matrix prove the query writes 0
    // here as well as returning 0.
    uint32_t VectorWords = 99;
    EXPECT_EQ(getMatrixColumnWords(R.matrix, VectorWords, Sizes), R.words);
    EXPECT_EQ(VectorWords, R.vectorWords);
  }
}

} // namespace
