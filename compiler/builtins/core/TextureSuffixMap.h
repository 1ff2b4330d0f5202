//===- TextureSuffixMap.h - Shapes of sampler and image suffixes ----------===//
//
// Sampler and image types are named with a suffix that encodes their shape
// ("_s2dA" a 2D array sampler, "_uI3d" an unsigned 3D image). This table maps
// each of the 84 suffixes to the facts the texture queries need. It is built
// on first use and never changes afterwards, so it is shared without locks.
//
// Suffixes come from type names in user modules (a user struct may be named
// like an image type), so a lookup of an unknown suffix must be expected.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace pxc {

enum class TextureComponentType : uint32_t { UnsignedInt = 0, SignedInt = 1, Float = 2 };

enum class TextureDimension : uint32_t { Dim1D = 0, Dim2D = 1, Dim3D = 2, Cube = 3 };

// Field order and widths are fixed: the record is laid out like the one the
// rest of the driver stack reads.
struct TextureSuffixEntry {
  TextureComponentType componentType;
  uint8_t isArray;
  uint8_t isMultisample;
  uint8_t isShadow;
  uint8_t isBuffer;
  uint8_t isCubeArrayImage;
  TextureDimension dimensionKind;
  uint32_t coordinateCount;
};
static_assert(sizeof(TextureSuffixEntry) == 20, "layout of TextureSuffixEntry changed");
static_assert(offsetof(TextureSuffixEntry, dimensionKind) == 12,
              "layout of TextureSuffixEntry changed");

// Ordered by key; std::less<> allows lookups with a StringRef.
using TextureSuffixMap = std::map<std::string, TextureSuffixEntry, std::less<>>;

// The whole table, built on the first call (thread-safe).
const TextureSuffixMap &getTextureSuffixMap();

// The entry of Suffix, or null when the table has none.
const TextureSuffixEntry *lookupTextureSuffix(llvm::StringRef Suffix);

} // namespace pxc
