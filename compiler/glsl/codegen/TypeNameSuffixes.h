//===- TypeNameSuffixes.h - Short names of GLSL types inside type names ---===//
//
// The named LLVM types of matrices, samplers, images and their pairs carry
// a short suffix of the GLSL type they stand for ("_s2d" for sampler2D,
// "_I2d" for image2D). The later passes read the kind of an opaque value back
// out of that suffix (TextureSuffixMap), so the spellings are fixed.
//
// Every sampler type has an image partner and every image a sampler
// partner; a sampler-image pair is named after its sampler side.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// Samplers and images: the types that have no storage of their own.
bool isSamplerOrImageType(uint32_t TypeSpecifier);

// The suffix of a type specifier from the first double matrix to
// subroutine; null for any other type specifier.
const char *getTypeNameSuffix(uint32_t TypeSpecifier);

// The image partner of a sampler type specifier, or the sampler partner of
// an image type specifier; 0 for every other type specifier.
uint32_t getPairedTypeSpecifier(uint32_t TypeSpecifier);

} // namespace pxc
