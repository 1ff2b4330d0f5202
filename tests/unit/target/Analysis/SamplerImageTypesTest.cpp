/*
 * Checks how sampler, image and matrix types are recognised from the names of LLVM structs, and
 * what is derived from them. The part of the name before the suffix, whether the struct has a
 * body, and the suffix's entry in the texture map together decide the kind, and the descriptors
 * and element types build on that. The later tests map plain LLVM types to data type codes, where
 * an unsupported type must report a compile error besides returning a code. Most rows use a
 * fixture of their own, so type names and reported errors stay separate.
 */
#include "target/Analysis/SamplerImageTypes.h"

#include "builtins/core/TextureSuffixMap.h"

#include "Support/IR.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;
using namespace pxc;
using pxc::test::IRFixture;

namespace {

// Types is parsed as a module of its own, and Type is then looked up in that module.
struct KindRow {
  const char *Types; // named type definitions
  const char *Type;  // the type asked about
  unsigned Kind;
};

TEST(SamplerImageTypes, KindOfNamedTypes) {
  // The same name can give two kinds depending on the body: an opaque %image_I2d is SIK_Image, one
  // with a member is SIK_ImageStruct. Pointers are looked through, even two deep as in the [4 x
  // %sampler_s2d]** row.
  const KindRow Rows[] = {
      {"%sampler_s2d = type opaque", "%sampler_s2d*", SIK_Sampler},
      {"%sampler_s2d = type { i32 }", "%sampler_s2d*", SIK_SamplerStruct},
      {"%sampledImage_s2dA = type opaque", "%sampledImage_s2dA*", SIK_Sampler},
      {"%sampledImage_s2dA = type { i32 }", "%sampledImage_s2dA", SIK_SampledImageStruct},
      {"%image_I2d = type opaque", "%image_I2d*", SIK_Image},
      {"%image_I2d = type { i32 }", "%image_I2d*", SIK_ImageStruct},
      {"%samplerImagePair_s2d = type { i32, i32 }", "%samplerImagePair_s2d*", SIK_SamplerImagePair},
      {"%samplerLocal_s2d = type opaque", "%samplerLocal_s2d*", SIK_SamplerLocal},
      {"%imageLocal_I2d = type opaque", "%imageLocal_I2d*", SIK_ImageLocal},
      {"%samplerImagePairLocal_s2d = type { i32 }", "%samplerImagePairLocal_s2d*",
       SIK_SamplerImagePairLocal},
      {"%samplerX_s2d = type opaque", "%samplerX_s2d*", SIK_None},
      // Two cuts: the base name of sampler_s2d_x is "sampler", but its
      // suffix _x has no entry, so it is no sampler.
      {"%sampler_s2d_x = type opaque", "%sampler_s2d_x*", SIK_None},
      {"%sampler_s2d_2d = type opaque", "%sampler_s2d_2d*", SIK_None},
      {"%sampler_s2d_s3d = type opaque", "%sampler_s2d_s3d*", SIK_Sampler},
      {"%sampler = type opaque", "%sampler*", SIK_Sampler},
      // Names without a known suffix: no resource where the suffix entry
      // would be read, kind by name where it never is.
      {"%image = type opaque", "%image*", SIK_None},
      {"%imageLocal_q = type { i32 }", "%imageLocal_q*", SIK_None},
      {"%samplerImagePairLocal = type { i32 }", "%samplerImagePairLocal*", SIK_None},
      {"%sampledImage_zz = type opaque", "%sampledImage_zz*", SIK_None},
      {"%samplerLocal = type { i32 }", "%samplerLocal*", SIK_SamplerLocal},
      {"%samplerImagePair_container = type { i32 }", "%samplerImagePair_container*",
       SIK_SamplerImagePair},
      {"%image_zz = type { i32 }", "%image_zz*", SIK_ImageStruct},
      {"%_image = type opaque", "%_image*", SIK_None},
      // Arrays are walked; literal structs in them through their first member.
      {"%sampler_s2d = type opaque", "[4 x %sampler_s2d]*", SIK_Sampler},
      {"%sampler_s2d = type opaque", "[2 x { %sampler_s2d*, i32 }]*", SIK_Sampler},
      {"%sampler_s2d = type opaque", "[2 x {}]*", SIK_None},
      {"%sampler_s2d = type opaque", "[4 x %sampler_s2d]**", SIK_Sampler},
      {"", "i32", SIK_None},
      {"", "{ i32 }*", SIK_None},
  };
  for (const KindRow &Row : Rows) {
    // Several rows define the same struct name differently. In a shared context LLVM would rename
    // the second one by appending to its name, and that would change the suffix under test.
    IRFixture F(Row.Types);
    EXPECT_EQ(getSamplerImageKind(F.type(Row.Type)), Row.Kind) << Row.Types << " / " << Row.Type;
  }
}

// The lookup returns a pointer to the map's entry for the suffix in the type's name, or null when
// the map has none.
TEST(SamplerImageTypes, SuffixLookup) {
  IRFixture F("%sampler = type opaque\n"
              "%sampler_s2d_x = type opaque\n"
              "%image_I2dA = type opaque\n"
              "%imageLocal_q = type opaque\n"
              "%image = type opaque\n");
  const TextureSuffixEntry *E = lookupTextureSuffix(F.type("%sampler*"));
  ASSERT_NE(E, nullptr) << "a bare sampler uses the key _sE";
  EXPECT_EQ(E->dimensionKind, TextureDimension::Dim2D);
  EXPECT_EQ(E->componentType, TextureComponentType::Float);
  EXPECT_EQ(E->coordinateCount, 2u);

  // Keys that the map lacks come back as not found rather than failing.
  EXPECT_EQ(lookupTextureSuffix(F.type("%sampler_s2d_x*")), nullptr);
  EXPECT_EQ(lookupTextureSuffix(F.type("%imageLocal_q*")), nullptr);
  EXPECT_EQ(lookupTextureSuffix(F.type("%image*")), nullptr);
  // Where the lookup gives null, the dimension query answers with its own marker value, so callers
  // can tell a missing entry from a real dimension.
  EXPECT_EQ(getTextureDimensionKind(F.type("%imageLocal_q*")), NoTextureDimension);
  EXPECT_EQ(getTextureDimensionKind(F.type("%image_I2dA*")), 1u);
}

TEST(SamplerImageTypes, UnknownSuffixIsNoResource) {
  // A user struct named like a local image: kind 8 by name, but without a
  // suffix entry it is no sampler or image, for every query.
  IRFixture F("%imageLocal_q = type opaque\n");
  Type *T = F.type("%imageLocal_q*");
  EXPECT_EQ(getSamplerImageKind(T), SIK_None);
  SamplerDescriptor SD;
  // Set before the call so that a query which cleared its output before refusing would be noticed.
  SD.shadow = true;
  EXPECT_FALSE(getSamplerDescriptor(T, SD));
  EXPECT_TRUE(SD.shadow) << "a refused query leaves its outputs alone";
  ImageDescriptor ID;
  EXPECT_FALSE(getImageDescriptor(T, ID));
  EXPECT_EQ(getSamplerImageElementType(T, true, false), nullptr);
  // An application may name its own struct this way, so the refusals must not fail the compile.
  EXPECT_FALSE(F.Errors.hasErrors());
}

// The element type follows from the suffix and two switches. _s2dS gives a single float until
// Force asks for the four-component vector. Relaxed gives 16-bit integers for _us2d, while _I3d
// keeps 32-bit floats.
TEST(SamplerImageTypes, ElementType) {
  IRFixture F("%sampler_s2dS = type opaque\n%sampler_us2d = type opaque\n"
              "%sampler_is2d = type opaque\n%image_I3d = type opaque\n");
  struct Row {
    const char *Type;
    bool Force, Relaxed;
    const char *Expected;
  } Rows[] = {
      {"%sampler_s2dS*", false, false, "float"},    {"%sampler_s2dS*", true, false, "<4 x float>"},
      {"%sampler_us2d*", false, true, "<4 x i16>"}, {"%sampler_is2d*", false, false, "<4 x i32>"},
      {"%image_I3d*", false, true, "<4 x float>"},
  };
  for (const Row &R : Rows) {
    Type *T = getSamplerImageElementType(F.type(R.Type), R.Force, R.Relaxed);
    ASSERT_NE(T, nullptr) << R.Type;
    // Types are uniqued per context, so the expected type parsed in the same fixture is the same
    // pointer.
    EXPECT_EQ(T, F.type(R.Expected)) << R.Type;
  }
}

// Descriptors are filled through an output parameter and are valid only if the call returned true,
// hence the ASSERT before the fields are read.
TEST(SamplerImageTypes, Descriptors) {
  IRFixture F("%image_I2dA = type opaque\n%image_iI2dMS = type opaque\n"
              "%sampler_is2dMSA = type opaque\n%sampler_s2dS = type { i32 }\n"
              "%samplerImagePairLocal_sb = type { i32 }\n");
  ImageDescriptor ID;
  ASSERT_TRUE(getImageDescriptor(F.type("%image_I2dA*"), ID));
  // A 2D array image needs two coordinates in the plane and one for the layer.
  EXPECT_EQ(ID.coordinates, 3u);
  EXPECT_FALSE(ID.signedInteger);
  EXPECT_TRUE(ID.array);
  ASSERT_TRUE(getImageDescriptor(F.type("%image_iI2dMS*"), ID));
  // ID still holds the previous image's false here, so true shows that the field was written
  // again.
  EXPECT_TRUE(ID.signedInteger);
  // The suffix describes a texture well enough, but the type is a sampler, and the image query
  // accepts images alone.
  EXPECT_FALSE(getImageDescriptor(F.type("%sampler_is2dMSA*"), ID));

  SamplerDescriptor SD;
  ASSERT_TRUE(getSamplerDescriptorIfSampler(F.type("%sampler_is2dMSA*"), SD));
  EXPECT_TRUE(SD.multisample);
  EXPECT_TRUE(SD.array);
  EXPECT_TRUE(SD.signedInteger);
  EXPECT_TRUE(SD.integer);
  EXPECT_FALSE(SD.shadow);
  // An image has a sampler descriptor but is no sampler.
  EXPECT_TRUE(getSamplerDescriptor(F.type("%image_I2dA*"), SD));
  EXPECT_FALSE(getSamplerDescriptorIfSampler(F.type("%image_I2dA*"), SD));
  // A sampler struct with a body (kind 3) has none.
  EXPECT_FALSE(getSamplerDescriptor(F.type("%sampler_s2dS*"), SD));
  // A separate object, so that the buffer flag cannot be left over from the queries on SD.
  SamplerDescriptor Pair;
  ASSERT_TRUE(getSamplerDescriptorIfSampler(F.type("%samplerImagePairLocal_sb*"), Pair));
  EXPECT_TRUE(Pair.buffer);
}

// %dmat2x3 passes with a lone i32 as its body, so the shape of the body is not what makes a
// matrix. The literal struct has no name to go by.
TEST(SamplerImageTypes, MatrixAndBaseScalar) {
  IRFixture F("%mat4 = type { [4 x <4 x float>] }\n%dmat2x3 = type { i32 }\n"
              "%m = type {}\n%vec4 = type { i32 }\n%mopaque = type opaque\n");
  EXPECT_TRUE(isMatrixStructType(F.type("%mat4")));
  EXPECT_TRUE(isMatrixStructType(F.type("%dmat2x3")));
  EXPECT_FALSE(isMatrixStructType(F.type("%m")));
  EXPECT_FALSE(isMatrixStructType(F.type("%mopaque")));
  EXPECT_FALSE(isMatrixStructType(F.type("%vec4")));
  EXPECT_FALSE(isMatrixStructType(F.type("{ i32 }")));
  EXPECT_EQ(getBaseScalarType(F.type("[2 x <4 x half>]*")), F.type("half"));
  // The search goes through pointers, arrays and vectors but stops at a struct, so the result is
  // %mat4 and not the float inside it.
  EXPECT_EQ(getBaseScalarType(F.type("%mat4*")), F.type("%mat4"));
}

// Signed picks between two codes for widths such as i8 and i16, but i33 and double give
// PXDT_UInt32 even with it set. Arrays and vectors are judged by their element, a function pointer
// by its return type, and a struct gives PXDT_Float32 without regard to its i8 member.
TEST(SamplerImageTypes, DataTypeCodes) {
  struct Row {
    const char *Type;
    bool Signed;
    unsigned Code;
  } Rows[] = {
      {"i8", false, PXDT_UInt8},
      {"i8", true, PXDT_Int8},
      {"i16", true, PXDT_Int16},
      {"i16", false, PXDT_UInt16},
      {"i1", true, PXDT_Int32},
      {"i24", false, PXDT_UInt32},
      {"i33", true, PXDT_UInt32},
      {"i64", true, PXDT_Int32},
      {"i128", false, PXDT_UInt32},
      {"half", false, PXDT_Float16},
      {"<4 x half>", false, PXDT_Float16},
      {"float", true, PXDT_Float32},
      {"double", true, PXDT_UInt32},
      {"void", false, PXDT_None},
      {"{ i8 }", false, PXDT_Float32},
      {"i8 addrspace(3)*", false, PXDT_Int32},
      {"half (i32)*", false, PXDT_Float16},
      {"[3 x <2 x i8>]", true, PXDT_Int8},
  };
  for (const Row &R : Rows) {
    IRFixture F("");
    EXPECT_EQ(getPXDataType(F.type(R.Type), R.Signed), R.Code) << R.Type;
    // PXDT_None alone is ambiguous: void has it legitimately, and so do the failing types of the
    // next test. The absence of an error tells them apart.
    EXPECT_FALSE(F.Errors.hasErrors()) << R.Type;
  }
}

// A type without a code yields PXDT_None and also reports an error, so the compile cannot go on
// with a wrong format.
TEST(SamplerImageTypes, TypesWithoutCodeFailTheCompile) {
  // Stock SROA and InstCombine make i48 and i96; other float formats too.
  for (const char *Type :
       {"i48", "i96", "<2 x i48>", "bfloat", "x86_fp80", "fp128", "i256", "<vscale x 4 x i32>"}) {
    IRFixture F("");
    EXPECT_EQ(getPXDataType(F.type(Type), true), PXDT_None) << Type;
    ASSERT_TRUE(F.Errors.hasErrors()) << Type;
    // The message has to contain the type as written in IR, which is what leads a reader back to
    // the cause.
    EXPECT_NE(F.firstError().find(Type), std::string::npos) << F.firstError();
  }
}

// Codes are given as plain numbers and not by their PXDT names, so a renumbering would show up
// here. Codes 8 and 2 have size 0.
TEST(SamplerImageTypes, DataTypeSizes) {
  const unsigned Expected[][2] = {{0, 4}, {1, 2}, {4, 4}, {5, 4},  {6, 2},
                                  {7, 2}, {8, 0}, {9, 1}, {10, 1}, {2, 0}};
  for (const auto &Row : Expected)
    EXPECT_EQ(getPXDataTypeSize(Row[0]), Row[1]) << Row[0];
}

} // namespace
