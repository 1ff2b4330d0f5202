// What the translator asks the model: the GLSL type of an image (checked
// against the front end's type table by keyword), LLVM float types and
// struct names, and the trivial opcode handlers.
#include "SpvModelFixture.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/translate/SpvTranslationSupport.h"

#include "bil_compiler.h"
#include "glsl_compiler.h"
#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"

#include <string>

using namespace pxc;
using namespace pxc::test;

namespace {

// Indexed by the image's Dim number, 0 to 6. The last entry repeats "2D" because subpass data (6)
// is expected to read as a 2D sampler.
const char *const DimNames[] = {"1D", "2D", "3D", "Cube", "2DRect", "Buffer", "2D"};

class SpvTranslationSupportTest : public SpvModelTest {
protected:
  // Builds the image type through the model's own getter, so equal arguments give the same type
  // object. A SampledMode of 1 asks for a sampled image and 2 for a storage image; the last two
  // getter arguments stay 0 here.
  SpvTypeImage *image(SpvType *Sampled, uint32_t Dim, bool Depth, bool Arrayed, bool MS,
                      uint32_t SampledMode) {
    return static_cast<SpvTypeImage *>(
        SpvType::getImageTypeFor(Sampled, Dim, Depth ? 1 : 0, Arrayed, MS, SampledMode, 0, 0));
  }
};

// Goes through the combinations of component type, dimension and flags, builds the GLSL keyword
// each should have, and compares it with the keyword the front end's table holds under the
// returned number.
TEST_F(SpvTranslationSupportTest, ImageNumbersNameTheMatchingGLSLType) {
  SpvType *Sampled[] = {Float32, Int32, Uint32};
  const char *Prefix[] = {"", "i", "u"};
  unsigned Checked = 0;
  for (uint32_t Row = 0; Row < 3; ++Row)
    for (uint32_t Dim = 0; Dim <= 6; ++Dim)
      for (bool Sampler : {true, false})
        for (bool Arrayed : {false, true})
          for (bool Depth : {false, true})
            for (bool MS : {false, true}) {
              if (MS && Dim != 1)
                continue; // only 2D images are multisampled
              if (Dim == 6 && !Sampler)
                continue; // subpass data is read through the sampler tables
              uint32_t Number = image(Sampled[Row], Dim, Depth, Arrayed, MS, Sampler ? 1 : 2)
                                    ->getGLSLTypeSpecifier();
              // Zero means that GLSL has no type for this combination. Such cases are passed over
              // here, and ImagesWithoutAGLSLTypeAreRejected checks some of them.
              if (Number == 0)
                continue;
              // Must stop the test on failure, because the number indexes the front end's table
              // below.
              ASSERT_LT(Number, uint32_t(GLSL_TYPE_SPECIFIER_COUNT));
              // Depth shows in the name of samplers only, and a shadow sampler has no component
              // prefix. The "i" for unsigned samplers holds only when they are not buffer,
              // multisampled or arrayed: Uint32 with Dim 1 gives "isampler2D", but arrayed it
              // gives "usampler2DArray".
              bool Shadow = Sampler && Depth;
              // Unsigned samplers other than buffers take the signed numbers.
              std::string Expected =
                  std::string(Shadow                                               ? ""
                              : Sampler && Row == 2 && Dim != 5 && !MS && !Arrayed ? "i"
                                                                                   : Prefix[Row]) +
                  (Sampler ? "sampler" : "image") + DimNames[Dim] + (MS ? "MS" : "") +
                  (Arrayed ? "Array" : "") + (Shadow ? "Shadow" : "");
              const char *Keyword = asGLSLTypeSpecifierInfoTable[Number].keyword;
              // The null test comes first, since an entry may have no keyword; letter case is
              // ignored in the match.
              EXPECT_TRUE(Keyword && llvm::StringRef(Keyword).equals_insensitive(Expected))
                  << Number << ": " << (Keyword ? Keyword : "(none)") << " for " << Expected;
              ++Checked;
            }
  // Keeps the test from passing with nothing compared, as would happen if the getter answered 0
  // throughout.
  EXPECT_GT(Checked, 60u);
}

// Fixes the numbers themselves, which the keyword comparison above would not notice changing as
// long as the table changed with them.
TEST_F(SpvTranslationSupportTest, ImageNumbersOfThePartsExamples) {
  EXPECT_EQ(image(Float32, 1, false, false, false, 1)->getGLSLTypeSpecifier(), 41u);
  EXPECT_EQ(image(Uint32, 1, false, false, false, 1)->getGLSLTypeSpecifier(), 67u);
  EXPECT_EQ(image(Uint32, 1, false, false, false, 2)->getGLSLTypeSpecifier(), 88u);
  EXPECT_EQ(image(Float32, 3, true, true, false, 1)->getGLSLTypeSpecifier(), 50u);
  EXPECT_EQ(image(Float32, 6, false, false, false, 2)->getGLSLTypeSpecifier(), 41u)
      << "subpass data reads as a 2D sampler";
  SpvTypeImage *Buffer = image(Float32, 5, false, false, false, 1);
  SpvTypeImage *StorageBuffer = image(Uint32, 5, false, false, false, 2);
  EXPECT_EQ(Buffer->getGLSLTypeSpecifier(), 77u);
  // The same two type objects are asked again after BILInit, and the buffer's number goes from 77
  // to 136, so the number has to be worked out from the current settings at each call and not
  // stored in the type.
  uint16_t TwoDimensional = 0x0001;
  BILInit(&TwoDimensional);
  EXPECT_EQ(Buffer->getGLSLTypeSpecifier(), 136u);
  EXPECT_EQ(StorageBuffer->getGLSLTypeSpecifier(), 141u);
  // BILInit takes no module, so the setting is not tied to this test's model; it is put back to
  // zero to keep it from reaching later tests.
  uint16_t Zero = 0;
  BILInit(&Zero);
}

TEST_F(SpvTranslationSupportTest, ImagesWithoutAGLSLTypeAreRejected) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  SpvCompileContext Context(nullptr, Ctx);
  // Gives the model a route to Ctx, and so to the error channel, for reporting the refused images.
  M.setCompileContext(&Context);
  EXPECT_EQ(image(Float32, 1, true, false, true, 1)->getGLSLTypeSpecifier(), 0u);
  EXPECT_EQ(image(Float32, 1, true, true, true, 2)->getGLSLTypeSpecifier(), 0u);
  EXPECT_EQ(image(Float32, 2, false, true, false, 1)->getGLSLTypeSpecifier(), 0u) << "3D array";
  // One error for each of the three refused images above.
  EXPECT_EQ(Errors.errors().size(), 3u);
  // M belongs to the fixture and outlives the local Context, so the pointer has to be cleared
  // before the test body ends.
  M.setCompileContext(nullptr);
}

TEST(SpvTranslationSupport, LlvmTypesAndHandlers) {
  llvm::LLVMContext Ctx;
  EXPECT_TRUE(getLlvmFloatType(Ctx, 16)->isHalfTy());
  EXPECT_TRUE(getLlvmFloatType(Ctx, 32)->isFloatTy());
  EXPECT_TRUE(getLlvmFloatType(Ctx, 64)->isDoubleTy());
  // A width without an LLVM type gives null, not an error, so callers have to check.
  EXPECT_EQ(getLlvmFloatType(Ctx, 8), nullptr);

  auto *Named = llvm::StructType::create(Ctx, {llvm::Type::getInt32Ty(Ctx)}, "spirv.Image.x");
  // An unnamed struct around a single named one is looked through to the inner name; with two
  // elements, as in Pair, it is not.
  auto *Wrapper = llvm::StructType::get(Ctx, llvm::ArrayRef<llvm::Type *>{Named});
  auto *Pair = llvm::StructType::get(Ctx, llvm::ArrayRef<llvm::Type *>{Named, Named});
  EXPECT_TRUE(hasStructNamePrefix(Named, "spirv.Image"));
  EXPECT_TRUE(hasStructNamePrefix(Wrapper, "spirv.Image")) << "one named element";
  EXPECT_FALSE(hasStructNamePrefix(Pair, "spirv.Image"));
  EXPECT_FALSE(hasStructNamePrefix(Named, "spirv.Sampler"));
  EXPECT_FALSE(hasStructNamePrefix(llvm::Type::getInt32Ty(Ctx), ""));

  // Starts with one bit set to show that the handlers keep what is there: the first two leave 0x1
  // alone, and translateLoopMerge adds 0x10, giving 0x11.
  uint32_t Features = 0x1;
  translateNop(Features);
  translateSelectionMerge(Features);
  EXPECT_EQ(Features, 0x1u);
  translateLoopMerge(Features);
  EXPECT_EQ(Features, 0x11u);

  CompileErrorChannel Errors(Ctx);
  EXPECT_FALSE(rejectUntranslatedOpcode(Ctx, 4444));
  EXPECT_TRUE(Errors.hasErrors());
}

} // namespace
