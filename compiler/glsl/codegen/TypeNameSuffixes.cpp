//===- TypeNameSuffixes.cpp - Short names of GLSL types inside type names -===//
#include "glsl/codegen/TypeNameSuffixes.h"

#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

namespace {

// Maps type specifiers to name suffixes and pairs samplers with images, through tables indexed by
// a specifier's distance from the first one the table covers. The tables do not store the
// specifiers themselves, so their entries must follow the numeric order of the types; the
// assertions check only the lengths. The lookups test the range first and subtract its start
// afterwards.
constexpr uint32_t FirstSuffixed = GTS_FirstMatrix;

// Type specifiers 22 to 122, in order.
constexpr const char *Suffixes[] = {
    "_dm2x2",      "_dm2x3",   "_dm2x4",   "_dm3x2",     "_dm3x3",      "_dm3x4",      "_dm4x2",
    "_dm4x3",      "_dm4x4",   "_m2x2",    "_m2x3",      "_m2x4",       "_m3x2",       "_m3x3",
    "_m3x4",       "_m4x2",    "_m4x3",    "_m4x4",      "_s1d",        "_s2d",        "_s3d",
    "_sc",         "_s1dS",    "_s2dS",    "_scS",       "_s2dRS",      "_s1dAS",      "_s2dAS",
    "_scAS",       "_s1dA",    "_s2dA",    "_is1dA",     "_is2dA",      "_us1dA",      "_us2dA",
    "_s2dMSA",     "_is2dMSA", "_us2dMSA", "_s2dMSA0es", "_is2dMSA0es", "_us2dMSA0es", "_scA",
    "_iscA",       "_uscA",    "_is1d",    "_is2d",      "_is3d",       "_isc",        "_us1d",
    "_us2d",       "_us3d",    "_usc",     "_s2dR",      "_is2dR",      "_us2dR",      "_sb",
    "_isb",        "_usb",     "_s2dMS",   "_is2dMS",    "_us2dMS",     "_sE",         "_sE2dYDE",
    "_sYUVcscSTE", "_I2d",     "_iI2d",    "_uI2d",      "_I3d",        "_iI3d",       "_uI3d",
    "_I1d",        "_iI1d",    "_uI1d",    "_I2dR",      "_iI2dR",      "_uI2dR",      "_Ib",
    "_iIb",        "_uIb",     "_Ic",      "_iIc",       "_uIc",        "_I1dA",       "_iI1dA",
    "_uI1dA",      "_IcA",     "_iIcA",    "_uIcA",      "_I2dA",       "_iI2dA",      "_uI2dA",
    "_I2dMSA",     "_iI2dMSA", "_uI2dMSA", "_I2dMS",     "_iI2dMS",     "_uI2dMS",     "_Aui",
    "_Tptr",       "_str",     "_sub",
};
// Both ends are included, hence the + 1: 122 - 22 + 1 gives 101 entries.
static_assert(sizeof(Suffixes) / sizeof(Suffixes[0]) == GTS_Subroutine - FirstSuffixed + 1,
              "one suffix per type specifier from the first double matrix on");

// The image partner of every sampler type specifier, in order. The shadow
// forms of the rectangle, 1D-array and cube-array samplers pair with the
// images their sampling reads through, not with their unshadowed twins'.
constexpr uint32_t ImageOfSampler[] = {
    ty::Image1D,         ty::Image2D,         ty::Image3D,         ty::ImageCube,
    ty::Image1D,         ty::Image2D,         ty::ImageCube,       ty::Image1D,
    ty::IImage1DArray,   ty::Image2DArray,    ty::Image1D,         ty::Image1DArray,
    ty::Image2DArray,    ty::IImage1DArray,   ty::IImage2DArray,   ty::UImage1DArray,
    ty::UImage2DArray,   ty::Image2DMSArray,  ty::IImage2DMSArray, ty::UImage2DMSArray,
    ty::Image2DMSArray,  ty::IImage2DMSArray, ty::UImage2DMSArray, ty::ImageCubeArray,
    ty::IImageCubeArray, ty::UImageCubeArray, ty::IImage1D,        ty::IImage2D,
    ty::IImage3D,        ty::IImageCube,      ty::UImage1D,        ty::UImage2D,
    ty::UImage3D,        ty::UImageCube,      ty::Image2DRect,     ty::IImage2DRect,
    ty::UImage2DRect,    ty::ImageBuffer,     ty::IImageBuffer,    ty::UImageBuffer,
    ty::Image2DMS,       ty::IImage2DMS,      ty::UImage2DMS,      ty::Image2D,
    ty::Image2D,
};
// Several samplers share one image, so pairing twice need not lead back to the start: entries 1
// and 5 both hold Image2D, whose own partner is Sampler2D.
static_assert(sizeof(ImageOfSampler) / sizeof(ImageOfSampler[0]) ==
                  GTS_LastSampler - GTS_FirstSampler + 1,
              "one image partner per sampler type");

// The sampler partner of every image type specifier, in order.
constexpr uint32_t SamplerOfImage[] = {
    ty::Sampler2D,         ty::ISampler2D,        ty::USampler2D,        ty::Sampler3D,
    ty::ISampler3D,        ty::USampler3D,        ty::Sampler1D,         ty::ISampler1D,
    ty::USampler1D,        ty::Sampler2DRect,     ty::ISampler2DRect,    ty::USampler2DRect,
    ty::SamplerBuffer,     ty::ISamplerBuffer,    ty::USamplerBuffer,    ty::SamplerCube,
    ty::ISamplerCube,      ty::USamplerCube,      ty::Sampler1DArray,    ty::ISampler1DArray,
    ty::USampler1DArray,   ty::SamplerCubeArray,  ty::ISamplerCubeArray, ty::USamplerCubeArray,
    ty::Sampler2DArray,    ty::ISampler2DArray,   ty::USampler2DArray,   ty::Sampler2DMSArray,
    ty::ISampler2DMSArray, ty::USampler2DMSArray, ty::Sampler2DMS,       ty::ISampler2DMS,
    ty::USampler2DMS,
};
// Image types are numbered in another order of shapes than samplers (2D, 3D, 1D against 1D, 2D,
// 3D), so the rows of the two tables do not line up.
static_assert(sizeof(SamplerOfImage) / sizeof(SamplerOfImage[0]) ==
                  GTS_LastImage - GTS_FirstImage + 1,
              "one sampler partner per image type");

} // namespace

// The struct layout moves members of these types to the end and gives them no element, and the
// search for a member's element skips them when counting. Both rely on the same answer from here.
bool isSamplerOrImageType(uint32_t TypeSpecifier) {
  return IsSamplerType(TypeSpecifier) || IsImageType(TypeSpecifier);
}

const char *getTypeNameSuffix(uint32_t TypeSpecifier) {
  // Both bounds matter: the subtraction below is unsigned, so 21 would wrap to a huge index, and
  // 123 would read one past the last entry.
  if (TypeSpecifier < FirstSuffixed || TypeSpecifier > GTS_Subroutine)
    return nullptr;
  // Type specifier 31 gives index 9, "_m2x2". The result points to a string literal, so callers
  // never free it.
  return Suffixes[TypeSpecifier - FirstSuffixed];
}

uint32_t getPairedTypeSpecifier(uint32_t TypeSpecifier) {
  // The index stays inside the table only while this test accepts nothing outside GTS_FirstSampler
  // to GTS_LastSampler; the image branch depends on its own range likewise.
  if (IsSamplerType(TypeSpecifier))
    return ImageOfSampler[TypeSpecifier - GTS_FirstSampler];
  if (IsImageType(TypeSpecifier))
    return SamplerOfImage[TypeSpecifier - GTS_FirstImage];
  return 0;
}

} // namespace pxc
