//===- SamplerImageTypes.h - Sampler/image type facts and data-type codes -===//
//
// GLSL and Vulkan modules represent samplers, images and combined
// image-samplers as named struct types: a base name ("sampler", "image",
// "sampledImage", "samplerImagePair", "samplerLocal", "imageLocal",
// "samplerImagePairLocal") followed by a texture suffix ("_s2d", "_is2dA",
// "_I3d", ...). These queries say what kind of resource a type is and what
// its suffix encodes; they also map LLVM types to the back end's data-type
// codes. All of them are pure functions of the type.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Type;
class StructType;
} // namespace llvm

namespace pxc {

struct TextureSuffixEntry;

// What getSamplerImageKind says of a type.
enum SamplerImageKind : unsigned {
  SIK_None = 0,
  SIK_Sampler = 1,       // opaque "sampler" or opaque "sampledImage"
  SIK_Image = 2,         // opaque "image"
  SIK_SamplerStruct = 3, // "sampler" with a body
  SIK_ImageStruct = 4,   // "image" with a body
  SIK_SampledImageStruct = 5,
  SIK_SamplerImagePair = 6,
  SIK_SamplerLocal = 7,
  SIK_ImageLocal = 8,
  SIK_SamplerImagePairLocal = 9,
};

// The back end's data-type codes.
enum PXDataType : unsigned {
  PXDT_Float32 = 0,
  PXDT_Float16 = 1,
  PXDT_Int32 = 4,
  PXDT_UInt32 = 5,
  PXDT_Int16 = 6,
  PXDT_UInt16 = 7,
  PXDT_None = 8,
  PXDT_Int8 = 9,
  PXDT_UInt8 = 10,
};

// The struct type that carries a sampler or image name: the pointee of a
// pointer, looked through arrays (and through the first member of unnamed or
// otherwise named structs inside arrays). A struct reached directly is
// returned whatever its name. Null when an array holds an empty struct.
llvm::Type *getSamplerImageStructType(llvm::Type *T);

// The name of getSamplerImageStructType(T); empty when that is no named
// struct.
llvm::StringRef getSamplerImageTypeName(llvm::Type *T);

// By the struct's name; a sampler or image kind whose queries read the
// suffix entry (1, 2, 8, 9) is 0 when the suffix map has no entry for it.
SamplerImageKind getSamplerImageKind(llvm::Type *T);

// The suffix entry of T's sampler or image name; null when the name carries
// no suffix the suffix map knows (a user struct that merely looks like a
// sampler name): callers then treat T as no sampler or image.
const TextureSuffixEntry *lookupTextureSuffix(llvm::Type *T);

// dimensionKind of T's suffix entry; NoTextureDimension without an entry.
constexpr unsigned NoTextureDimension = ~0u;
unsigned getTextureDimensionKind(llvm::Type *T);

// The type of one texel sampled or loaded through T: float, or i32 (i16 at
// relaxed precision) for integer components; a 4-element vector unless the
// suffix is a shadow one and ForceVector is false. Null without a suffix
// entry.
llvm::Type *getSamplerImageElementType(llvm::Type *T, bool ForceVector, bool RelaxedPrecision);

struct SamplerDescriptor {
  bool multisample = false;
  bool array = false;
  bool signedInteger = false;
  bool integer = false;
  bool shadow = false;
  bool buffer = false;
};

struct ImageDescriptor {
  unsigned coordinates = 0;
  bool signedInteger = false;
  bool array = false;
};

// Fills Out for samplers and images (kinds 1, 2, 8 and 9) and returns true;
// returns false and leaves Out alone otherwise.
bool getSamplerDescriptor(llvm::Type *T, SamplerDescriptor &Out);
// The same for kinds 1 and 9 only.
bool getSamplerDescriptorIfSampler(llvm::Type *T, SamplerDescriptor &Out);
// Fills Out for images (kinds 2 and 8) and returns true; false otherwise.
bool getImageDescriptor(llvm::Type *T, ImageDescriptor &Out);

// The struct types standing for GLSL matrices ("mat4", "dmat2x3").
bool isMatrixStructType(llvm::Type *T);

// T with every pointer, array and vector layer stripped.
llvm::Type *getBaseScalarType(llvm::Type *T);

// The data-type code of T. A type without a code (integers of widths other
// than up to 32, 33, 64 and 128 bits, other floating formats, tokens,
// labels, scalable vectors) fails the compile through the error channel of
// T's context and gives PXDT_None.
PXDataType getPXDataType(llvm::Type *T, bool IsSigned);

// Size in bytes of a data-type code; 0 for PXDT_None and unknown codes.
unsigned getPXDataTypeSize(unsigned Code);

} // namespace pxc
