// The coordinate of an image access: narrow integers widened to 32 bits,
// and a chain of values that never reaches the sampler-image pair of a
// slice image counted as an internal error instead of followed for ever.
#include "TranslatorFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {
namespace {

class TextureCallCoordinates : public TranslatorFixture {
protected:
  // A value of the opaque image struct Name (the shape the coordinate
  // adjustment looks at only by name).
  Value *imageOfType(const char *Name) {
    auto *Image = StructType::create(Ctx, {Type::getInt32Ty(Ctx)}, Name, true);
    return UndefValue::get(Image);
  }
};

TEST_F(TextureCallCoordinates, NarrowIntegersAreWidened) {
  AST_Translator &T = translatorFor(2);
  Value *Image = imageOfType("image_I2d");
  Type *I16 = Type::getInt16Ty(Ctx);
  auto *Vector = FixedVectorType::get(I16, 2);
  Value *Wide = T.adjustImageCoordinate(Image, UndefValue::get(Vector), true);
  ASSERT_NE(Wide, nullptr);
  EXPECT_EQ(Wide->getType(), FixedVectorType::get(Type::getInt32Ty(Ctx), 2));
  EXPECT_TRUE(isa<SExtInst>(Wide) || isa<Constant>(Wide));
  // A scalar coordinate is widened the same way.
  Value *Scalar = T.adjustImageCoordinate(Image, UndefValue::get(I16), true);
  ASSERT_NE(Scalar, nullptr);
  EXPECT_TRUE(Scalar->getType()->isIntegerTy(32));
  // 32-bit and floating coordinates stay as they are.
  Value *Same = UndefValue::get(FixedVectorType::get(Type::getInt32Ty(Ctx), 2));
  EXPECT_EQ(T.adjustImageCoordinate(Image, Same, true), Same);
  Value *Float = UndefValue::get(FixedVectorType::get(Type::getFloatTy(Ctx), 2));
  EXPECT_EQ(T.adjustImageCoordinate(Image, Float, false), Float);
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_FALSE(T.hasError);
}

TEST_F(TextureCallCoordinates, SliceImageWithoutItsPairFails) {
  AST_Translator &T = translatorFor(1);
  Value *Coordinate = UndefValue::get(FixedVectorType::get(Type::getInt32Ty(Ctx), 2));
  // A slice image (its name carries the 3D suffix) that comes from no pair.
  Value *Alone = imageOfType("imageLocal_I2d_I3d");
  EXPECT_EQ(T.adjustImageCoordinate(Alone, Coordinate, true), nullptr);
  EXPECT_EQ(Log.internalErrors, 1u);
  EXPECT_TRUE(T.hasError);

  // A chain of values longer than any the translation makes.
  T.hasError = 0;
  Value *Chain = Alone;
  for (int I = 0; I < 100; ++I)
    Chain = T.builder.CreateFreeze(Chain);
  EXPECT_EQ(T.adjustImageCoordinate(Chain, Coordinate, true), nullptr);
  EXPECT_EQ(Log.internalErrors, 2u);
}

} // namespace
} // namespace pxc
