/*
 * Expands the rows of TextureSuffixes.def into a map from suffix to texture shape. Each row gives
 * a float entry and, where IntegerForms is set, a signed and an unsigned one that differ only in
 * component type. The map is built once, on the first request, and lookups then search it without
 * changing it.
 */
#include "builtins/core/TextureSuffixMap.h"

#include "llvm/ADT/Twine.h"

using namespace llvm;

namespace pxc {
namespace {

struct SuffixRow {
  const char *Key;
  bool IntegerForms;
  TextureSuffixEntry Entry; // with the float component type
};

constexpr TextureSuffixEntry makeEntry(uint8_t Array, uint8_t Multisample, uint8_t Shadow,
                                       uint8_t Buffer, uint8_t CubeArrayImage, uint32_t Dimension,
                                       uint32_t Coordinates) {
  return {TextureComponentType::Float,
          Array,
          Multisample,
          Shadow,
          Buffer,
          CubeArrayImage,
          static_cast<TextureDimension>(Dimension),
          Coordinates};
}

constexpr SuffixRow Rows[] = {
#define TEXTURE_SUFFIX(Key, IntegerForms, Array, Multisample, Shadow, Buffer, CubeArrayImage,      \
                       Dimension, Coordinates)                                                     \
  {Key, IntegerForms != 0,                                                                         \
   makeEntry(Array, Multisample, Shadow, Buffer, CubeArrayImage, Dimension, Coordinates)},
#include "builtins/core/TextureSuffixes.def"
};

// Must count as buildTextureSuffixMap inserts: three entries for a row with integer forms, one for
// any other.
constexpr size_t countEntries() {
  size_t N = 0;
  for (const SuffixRow &Row : Rows)
    N += Row.IntegerForms ? 3 : 1;
  return N;
}
static_assert(countEntries() == 84, "texture suffix table out of step");

TextureSuffixMap buildTextureSuffixMap() {
  TextureSuffixMap Map;
  for (const SuffixRow &Row : Rows) {
    const StringRef Key(Row.Key);
    // emplace keeps the first entry of a repeated key, and countEntries counts rows rather than
    // distinct keys, so the keys have to differ.
    Map.emplace(Key.str(), Row.Entry);
    if (!Row.IntegerForms)
      continue;
    // "_s2d" -> "_is2d" / "_us2d": the sign letter goes after the underscore.
    TextureSuffixEntry Signed = Row.Entry;
    Signed.componentType = TextureComponentType::SignedInt;
    Map.emplace(("_i" + Key.drop_front()).str(), Signed);
    TextureSuffixEntry Unsigned = Row.Entry;
    Unsigned.componentType = TextureComponentType::UnsignedInt;
    Map.emplace(("_u" + Key.drop_front()).str(), Unsigned);
  }
  return Map;
}

} // namespace

const TextureSuffixMap &getTextureSuffixMap() {
  static const TextureSuffixMap Map = buildTextureSuffixMap();
  return Map;
}

const TextureSuffixEntry *lookupTextureSuffix(StringRef Suffix) {
  const TextureSuffixMap &Map = getTextureSuffixMap();
  auto It = Map.find(Suffix);
  // The pointer leads into the static map, which is not modified after it is built, so callers may
  // keep it.
  return It == Map.end() ? nullptr : &It->second;
}

} // namespace pxc
