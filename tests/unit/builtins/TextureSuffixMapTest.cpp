/*
 * Checks that the suffix table holds the 84 listed keys and no others, and that looking a key up
 * gives the right component type, shape, modifiers and coordinate count. The key list drives both
 * checks: as a set it bounds the table's contents, and each key is also parsed letter by letter
 * into an expected entry, compared field by field with the one looked up. Hand-written rows pin
 * the suffixes whose letters mislead, so a mistake shared by parser and table would still show.
 * Near-miss keys must find nothing and leave the table's size unchanged.
 */
#include "builtins/core/TextureSuffixMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Every suffix the compiler knows.
const char *const AllKeys[] = {
    "_s1d",        "_s2d",        "_s3d",     "_sc",      "_s1dS",    "_s2dS",    "_scS",
    "_s2dRS",      "_s1dAS",      "_s2dAS",   "_scAS",    "_s1dA",    "_s2dA",    "_is1dA",
    "_is2dA",      "_us1dA",      "_us2dA",   "_s2dMSA",  "_is2dMSA", "_us2dMSA", "_s2dMSA0es",
    "_is2dMSA0es", "_us2dMSA0es", "_scA",     "_iscA",    "_uscA",    "_is1d",    "_is2d",
    "_is3d",       "_isc",        "_us1d",    "_us2d",    "_us3d",    "_usc",     "_s2dR",
    "_is2dR",      "_us2dR",      "_sb",      "_isb",     "_usb",     "_sb2d",    "_isb2d",
    "_usb2d",      "_s2dMS",      "_is2dMS",  "_us2dMS",  "_sE",      "_sE2dYDE", "_I2d",
    "_iI2d",       "_uI2d",       "_I3d",     "_iI3d",    "_uI3d",    "_I1d",     "_iI1d",
    "_uI1d",       "_I2dR",       "_iI2dR",   "_uI2dR",   "_Ib",      "_iIb",     "_uIb",
    "_Ib2d",       "_iIb2d",      "_uIb2d",   "_Ic",      "_iIc",     "_uIc",     "_I1dA",
    "_iI1dA",      "_uI1dA",      "_IcA",     "_iIcA",    "_uIcA",    "_I2dA",    "_iI2dA",
    "_uI2dA",      "_I2dMSA",     "_iI2dMSA", "_uI2dMSA", "_I2dMS",   "_iI2dMS",  "_uI2dMS",
};

// The entry a suffix should have, read off its letters: a second, independent
// statement of the table to check the data against.
TextureSuffixEntry entryFromLetters(StringRef Key) {
  // Starts with every flag at zero; the parse below only sets what a letter names, so an absent
  // letter means 0.
  TextureSuffixEntry E{};
  if (Key == "_sE2dYDE") // external YUV sampler: shaped like "_sE"
    Key = "_sE";
  EXPECT_TRUE(Key.consume_front("_")) << Key.str();
  // Lower-case "i" is the component type and upper-case "I" the image marker: "_iI2d" is a signed
  // image, "_I2d" a float one. Each consume_front strips its prefix only on a match, so the calls
  // must follow the order of the letters.
  E.componentType = Key.consume_front("i")   ? TextureComponentType::SignedInt
                    : Key.consume_front("u") ? TextureComponentType::UnsignedInt
                                             : TextureComponentType::Float;
  const bool Image = Key.consume_front("I");
  if (!Image) {
    EXPECT_TRUE(Key.consume_front("s")) << Key.str();
  }
  bool Cube = false;
  if (Key.consume_front("1d")) {
    E.dimensionKind = TextureDimension::Dim1D;
  } else if (Key.consume_front("2d") || Key.consume_front("E")) {
    E.dimensionKind = TextureDimension::Dim2D;
  } else if (Key.consume_front("3d")) {
    E.dimensionKind = TextureDimension::Dim3D;
  } else if (Key.consume_front("c")) {
    E.dimensionKind = TextureDimension::Cube;
    Cube = true;
  } else if (Key.consume_front("b2d")) {
    // "b2d" has to be tried before "b": otherwise "_sb2d" would be taken for a 1D buffer and "2d"
    // left over as unknown letters.
    E.dimensionKind = TextureDimension::Dim2D;
    E.isBuffer = 1;
  } else if (Key.consume_front("b")) {
    E.dimensionKind = TextureDimension::Dim1D;
    E.isBuffer = 1;
  } else {
    ADD_FAILURE() << "no shape in " << Key.str();
  }
  bool Rect = false;
  while (!Key.empty()) {
    if (Key.consume_front("R"))
      Rect = true;
    else if (Key.consume_front("MS"))
      E.isMultisample = 1;
    else if (Key.consume_front("A"))
      E.isArray = 1;
    else if (Key.consume_front("S"))
      E.isShadow = 1;
    else if (!Key.consume_front("0es")) {
      ADD_FAILURE() << "unknown letters " << Key.str();
      // Nothing was consumed on this path, so without the break the loop would never end.
      break;
    }
  }
  // One coordinate per axis, plus one for an array layer: "_s1dA" gives 1 + 1 = 2. A cube falls
  // into the last case, so "_sc" gives 2 and "_scA" 3.
  E.coordinateCount = (E.dimensionKind == TextureDimension::Dim1D   ? 1
                       : E.dimensionKind == TextureDimension::Dim3D ? 3
                                                                    : 2) +
                      E.isArray;
  // The exceptions to the letters.
  if (Rect && E.isShadow)
    E.coordinateCount = 3;
  if (E.isBuffer)
    E.coordinateCount = 1;
  if (Image && Cube) {
    // Image cubes are addressed as arrays of 2D faces.
    E.dimensionKind = TextureDimension::Dim2D;
    // Must be read before isArray is forced to 1 below. "_IcA" arrives with isArray 1 and becomes
    // a cube array with 3 coordinates; "_Ic" arrives with 0 and gets 2, yet both end up with
    // isArray 1.
    E.isCubeArrayImage = E.isArray;
    E.coordinateCount = E.isArray ? 3 : 2;
    E.isArray = 1;
  }
  return E;
}

void expectSameEntry(const TextureSuffixEntry &Actual, const TextureSuffixEntry &Expected,
                     StringRef Key) {
  EXPECT_EQ(Actual.componentType, Expected.componentType) << Key.str();
  EXPECT_EQ(Actual.isArray, Expected.isArray) << Key.str();
  EXPECT_EQ(Actual.isMultisample, Expected.isMultisample) << Key.str();
  EXPECT_EQ(Actual.isShadow, Expected.isShadow) << Key.str();
  EXPECT_EQ(Actual.isBuffer, Expected.isBuffer) << Key.str();
  EXPECT_EQ(Actual.isCubeArrayImage, Expected.isCubeArrayImage) << Key.str();
  EXPECT_EQ(Actual.dimensionKind, Expected.dimensionKind) << Key.str();
  EXPECT_EQ(Actual.coordinateCount, Expected.coordinateCount) << Key.str();
}

TEST(TextureSuffixMap, HoldsExactlyTheKnownSuffixes) {
  const std::set<std::string> Expected(std::begin(AllKeys), std::end(AllKeys));
  // A duplicate in AllKeys would shrink the set and is caught here. With both sizes at 84, finding
  // each table key in the set is enough to show that no listed suffix is absent.
  ASSERT_EQ(Expected.size(), 84u);
  const TextureSuffixMap &Map = getTextureSuffixMap();
  EXPECT_EQ(Map.size(), 84u);
  for (const auto &KV : Map)
    EXPECT_TRUE(Expected.count(KV.first)) << "unexpected suffix " << KV.first;
}

TEST(TextureSuffixMap, EveryEntryMatchesItsLetters) {
  for (const char *Key : AllKeys) {
    const TextureSuffixEntry *E = lookupTextureSuffix(Key);
    ASSERT_NE(E, nullptr) << Key;
    expectSameEntry(*E, entryFromLetters(Key), Key);
  }
}

TEST(TextureSuffixMap, Exceptions) {
  using C = TextureComponentType;
  using D = TextureDimension;
  struct Case {
    const char *Key;
    TextureSuffixEntry Expected; // type, arr, ms, shadow, buf, cube-array, dim, coords
  };
  const Case Cases[] = {
      {"_s2dRS", {C::Float, 0, 0, 1, 0, 0, D::Dim2D, 3}},
      {"_s2dR", {C::Float, 0, 0, 0, 0, 0, D::Dim2D, 2}},
      {"_sc", {C::Float, 0, 0, 0, 0, 0, D::Cube, 2}},
      {"_scAS", {C::Float, 1, 0, 1, 0, 0, D::Cube, 3}},
      {"_sb", {C::Float, 0, 0, 0, 1, 0, D::Dim1D, 1}},
      {"_usb2d", {C::UnsignedInt, 0, 0, 0, 1, 0, D::Dim2D, 1}},
      {"_iIb2d", {C::SignedInt, 0, 0, 0, 1, 0, D::Dim2D, 1}},
      {"_Ic", {C::Float, 1, 0, 0, 0, 0, D::Dim2D, 2}},
      {"_uIc", {C::UnsignedInt, 1, 0, 0, 0, 0, D::Dim2D, 2}},
      {"_IcA", {C::Float, 1, 0, 0, 0, 1, D::Dim2D, 3}},
      {"_iIcA", {C::SignedInt, 1, 0, 0, 0, 1, D::Dim2D, 3}},
      {"_sE", {C::Float, 0, 0, 0, 0, 0, D::Dim2D, 2}},
      {"_sE2dYDE", {C::Float, 0, 0, 0, 0, 0, D::Dim2D, 2}},
      {"_us2dMSA0es", {C::UnsignedInt, 1, 1, 0, 0, 0, D::Dim2D, 3}},
  };
  for (const Case &Case : Cases) {
    const TextureSuffixEntry *E = lookupTextureSuffix(Case.Key);
    ASSERT_NE(E, nullptr) << Case.Key;
    expectSameEntry(*E, Case.Expected, Case.Key);
  }
}

TEST(TextureSuffixMap, AbsentSuffixesAreNotFound) {
  // Several of these, such as "_is2dS" and "_isE", would parse cleanly in entryFromLetters, so
  // only a direct lookup can show that the table leaves them out. Others differ from a real key by
  // a space, a capital or the underscore.
  for (const char *Key : {"", "_", "_s", "_s4d", "_is2dS", "_us1dAS", "_isE", "_uE", "_iI2dMSA0es",
                          "_s2d ", "_S2d", "s2d", "_image2d_t"})
    EXPECT_EQ(lookupTextureSuffix(Key), nullptr) << Key;
  // A key with an embedded NUL must not match its prefix.
  EXPECT_EQ(lookupTextureSuffix(StringRef("_s2d\0x", 6)), nullptr);
  // Lookups never insert.
  EXPECT_EQ(getTextureSuffixMap().size(), 84u);
}

} // namespace
