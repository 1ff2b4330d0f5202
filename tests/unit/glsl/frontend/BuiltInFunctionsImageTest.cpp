//===- BuiltInFunctionsImageTest.cpp --------------------------------------===//
//
// The image, sparse-residency and lod-clamp built-in functions each
// configuration receives: overload counts and numbers per name, chosen
// signatures, the kinds and stages that bring them in, and the feature
// word their guards leave on them.
//
//===----------------------------------------------------------------------===//
#include "BuiltInFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxc {
namespace {
namespace imagetest {

// Drives the fixture's built-in declaration with many stage, version, API and extension
// combinations and compares the resulting rows with expected tables. A test hands a BuiltInConfig
// to declareClean, then reads back what was declared, either by plain name for overload counts or
// by a symbol that spells out the parameter types. The rows and the log live in the fixture and
// are shared by these lookups, so a lookup speaks for the latest declaration and has to follow it.
// The expected counts, 33 in one case and 0 in the next for the same name, hold only if a new
// declaration replaces the previous rows.
constexpr uint32_t V = BIS_Vertex, F = BIS_Fragment, C = BIS_Compute;
const uint32_t kSparse = EXT_ARB_sparse_texture2, kClamp = EXT_ARB_sparse_texture_clamp;

// Builds the label that failure messages carry, since one table loop covers many configurations.
// Extensions are appended in list order, each after " +". The config's source text is left out, so
// two configs that differ only in source get the same label.
std::string describe(const BuiltInConfig &Config) {
  // Only ES gets a suffix: compute 310 on ES ends in "version 310 es", while a desktop config
  // stops after the number.
  std::string S = "stage " + std::to_string(Config.stage) + " version " +
                  std::to_string(Config.version) + (Config.api == Es ? " es" : "");
  for (uint32_t E : Config.extensions)
    S += std::string(" +") + getExtensionName(E);
  return S;
}

class BuiltInFunctionsImageTest : public BuiltInFixture {
protected:
  // Common first step of the tests. It has to return void, because a failing gtest ASSERT macro
  // expands to a plain return. That return leaves this helper and not the calling test, so code
  // after the call still runs and does its own null checks before using a row.
  void declareClean(const BuiltInConfig &Config) {
    ASSERT_TRUE(declare(Config)) << describe(Config);
    // A successful declare is not enough: a table entry that logged an internal error fails here
    // too, with the logged messages printed beside the config.
    EXPECT_EQ(Log.internalErrors, 0u) << describe(Config) << "\n" << messages();
  }
  // Gives null both for an unknown symbol and for a symbol of another kind. The kind is tested
  // before the record is read as a FunctionRecord, and the null test comes first so that a missing
  // row is never dereferenced.
  const FunctionRecord *function(const std::string &Symbol) const {
    const BuiltInRow *R = row(Symbol);
    return R && R->kind == SK_Function ? record<FunctionRecord>(R) : nullptr;
  }
};

struct CountCase {
  BuiltInConfig config;
  const char *name;
  // Zero means the name must not be declared at all in this config.
  uint32_t count;
  // Expected on every overload found. With a count of 0 there is no row to compare, so the 0
  // written in those entries is a filler.
  uint32_t number;
};

TEST_F(BuiltInFunctionsImageTest, OverloadCountsAndNumbersPerConfiguration) {
  // Three desktop versions bracket the version guards: imageSamples has 6 overloads at 450 (two
  // multisample kinds times three image types) and none at 430, while imageSize has 33 at 430 and
  // none at 420, where imageLoad already has its 33.
  const BuiltInConfig D450C(C, 450, Desktop), D430C(C, 430, Desktop), D420C(C, 420, Desktop);
  // Ten of the eleven kinds remain here, as cube arrays drop out: 10 x 3 = 30 loads, and 10 x 2 =
  // 20 for imageAtomicAdd, which has no float image form.
  const BuiltInConfig D150Images(F, 150, Desktop, {EXT_ARB_shader_image_load_store});
  // Separates imageSize from the load and store section: this extension alone brings 33 sizes,
  // cube arrays included, and no imageLoad.
  const BuiltInConfig D150Size(F, 150, Desktop, {EXT_ARB_shader_image_size});
  const BuiltInConfig E310(C, 310, Es), E320(C, 320, Es), E300(F, 300, Es);
  // The four basic ES kinds give 4 x 2 = 8 integer atomics and 4 x 3 = 12 exchanges, the exchange
  // being the one atomic that float images have.
  const BuiltInConfig E310Atomic(C, 310, Es, {EXT_OES_shader_image_atomic});
  // Two extensions add one kind each, so 4 + 2 = 6 kinds times three image types make 18, the same
  // total that ES 320 reaches without extensions.
  const BuiltInConfig E310Kinds(C, 310, Es,
                                {EXT_OES_texture_cube_map_array, EXT_EXT_texture_buffer});
  // The same extension in two stages isolates the bias forms: sparseTextureARB goes from 23
  // overloads in the vertex stage to 40 in the fragment stage, so 17 of them take a bias. For
  // sparseTextureOffsetARB the step is 15 to 25.
  const BuiltInConfig SparseV(V, 450, Desktop, {kSparse}), SparseF(F, 450, Desktop, {kSparse});
  // The vertex config enables the same extension as the fragment one and still expects zero
  // clamped lookups, which shows that the stage guard works apart from the extension guard.
  const BuiltInConfig ClampF(F, 450, Desktop, {kClamp}), ClampV(V, 450, Desktop, {kClamp});
  const BuiltInConfig BothF(F, 450, Desktop, {kSparse, kClamp});
  // With both extensions on, nothing but the stage can keep the clamped forms out of this config.
  const BuiltInConfig BothC(C, 450, Desktop, {kSparse, kClamp});
  // Counts are products of image kinds and image types (float, signed, unsigned). On desktop, 11 x
  // 3 = 33 for loads and 11 x 2 = 22 for the integer-only atomics. Sparse image loads skip buffer,
  // 1D and 1D array images, leaving 8 x 3 = 24. A change to the kinds a guard admits therefore
  // moves several entries together.
  const CountCase Cases[] = {
      // Desktop: eleven kinds, three image types each; multisample kinds
      // take a sample index.
      {D450C, "imageSize", 33, bifn::ImageSize},
      {D450C, "imageLoad", 33, bifn::ImageLoad},
      {D450C, "imageStore", 33, bifn::ImageStore},
      {D450C, "imageAtomicAdd", 22, bifn::ImageAtomicAdd},
      {D450C, "imageAtomicMin", 22, bifn::ImageAtomicMin},
      {D450C, "imageAtomicMax", 22, bifn::ImageAtomicMax},
      {D450C, "imageAtomicAnd", 22, bifn::ImageAtomicAnd},
      {D450C, "imageAtomicOr", 22, bifn::ImageAtomicOr},
      {D450C, "imageAtomicXor", 22, bifn::ImageAtomicXor},
      {D450C, "imageAtomicExchange", 33, bifn::ImageAtomicExchange},
      {D450C, "imageAtomicCompSwap", 22, bifn::ImageAtomicCompSwap},
      {D450C, "imageSamples", 6, bifn::ImageSamples},
      {D450C, "sparseImageLoadARB", 0, 0},
      {D430C, "imageSize", 33, bifn::ImageSize},
      {D430C, "imageSamples", 0, 0},
      {D420C, "imageSize", 0, 0},
      {D420C, "imageLoad", 33, bifn::ImageLoad},
      // Below 400 the cube-array images need their own extension.
      {D150Images, "imageLoad", 30, bifn::ImageLoad},
      {D150Images, "imageAtomicAdd", 20, bifn::ImageAtomicAdd},
      {D150Images, "imageAtomicExchange", 30, bifn::ImageAtomicExchange},
      {D150Images, "imageSize", 0, 0},
      // The desktop imageSize stands on its own guard, for all kinds.
      {D150Size, "imageSize", 33, bifn::ImageSize},
      {D150Size, "imageLoad", 0, 0},
      // ES: 2D, 3D, Cube and 2DArray, then cube-array and buffer images by
      // feature or extension; imageSize inside the section.
      {E300, "imageLoad", 0, 0},
      {E300, "imageSize", 0, 0},
      {E310, "imageLoad", 12, bifn::ImageLoad},
      {E310, "imageStore", 12, bifn::ImageStore},
      {E310, "imageSize", 12, bifn::ImageSize},
      {E310, "imageAtomicAdd", 0, 0},
      {E310, "imageSamples", 0, 0},
      {E310Atomic, "imageAtomicAdd", 8, bifn::ImageAtomicAdd},
      {E310Atomic, "imageAtomicExchange", 12, bifn::ImageAtomicExchange},
      {E310Kinds, "imageLoad", 18, bifn::ImageLoad},
      {E310Kinds, "imageSize", 18, bifn::ImageSize},
      {E320, "imageLoad", 18, bifn::ImageLoad},
      {E320, "imageAtomicCompSwap", 12, bifn::ImageAtomicCompSwap},
      {E320, "imageAtomicExchange", 18, bifn::ImageAtomicExchange},
      // Sparse residency: every stage, bias forms in the fragment stage.
      {D450C, "sparseTextureARB", 0, 0},
      {SparseV, "sparseImageLoadARB", 24, bifn::ImageLoad},
      {SparseV, "sparseTextureARB", 23, bifn::SparseTexture},
      {SparseF, "sparseTextureARB", 40, bifn::SparseTexture},
      {SparseV, "sparseTextureLodARB", 16, bifn::SparseTexture},
      {SparseV, "sparseTextureOffsetARB", 15, bifn::SparseTexture},
      {SparseF, "sparseTextureOffsetARB", 25, bifn::SparseTexture},
      {SparseV, "sparseTextureGradOffsetARB", 15, bifn::SparseTexture},
      {SparseV, "sparseTextureGradARB", 22, bifn::SparseTexture},
      {SparseV, "sparseTexelFetchARB", 18, bifn::SparseTexelFetch},
      {SparseV, "sparseTexelFetchOffsetARB", 12, bifn::SparseTexelFetch},
      {SparseV, "sparseTextureLodOffsetARB", 10, bifn::SparseTexture},
      {SparseV, "sparseTextureGatherARB", 35, bifn::SparseTexture},
      {SparseV, "sparseTextureGatherOffsetARB", 21, bifn::SparseTexture},
      {SparseV, "sparseTextureGatherOffsetsARB", 21, bifn::SparseTexture},
      {SparseV, "sparseTexelsResidentARB", 1, bifn::SparseTexelsResident},
      // Clamped lookups: fragment stage only; the sparse forms need both
      // extensions.
      {ClampF, "textureClampARB", 52, bifn::TextureLookup},
      {ClampF, "textureGradClampARB", 26, bifn::TextureLookup},
      {ClampF, "textureOffsetClampARB", 37, bifn::TextureLookup},
      {ClampF, "textureGradOffsetClampARB", 19, bifn::TextureLookup},
      {ClampF, "sparseTextureClampARB", 0, 0},
      {ClampV, "textureClampARB", 0, 0},
      {ClampV, "textureGradClampARB", 0, 0},
      {SparseF, "textureClampARB", 0, 0},
      {SparseF, "sparseTextureClampARB", 0, 0},
      {BothF, "sparseTextureClampARB", 36, bifn::SparseTexture},
      {BothF, "sparseTextureGradClampARB", 18, bifn::SparseTexture},
      {BothF, "sparseTextureOffsetClampARB", 21, bifn::SparseTexture},
      {BothF, "sparseTextureGradOffsetClampARB", 11, bifn::SparseTexture},
      {BothF, "textureClampARB", 52, bifn::TextureLookup},
      {BothC, "sparseTextureClampARB", 0, 0},
      {BothC, "sparseTextureGradClampARB", 0, 0},
      {BothC, "textureGradClampARB", 0, 0},
  };
  // Declares afresh for each entry, even when neighbours share a config, so entries can be added
  // or reordered freely.
  for (const CountCase &Case : Cases) {
    declareClean(Case.config);
    auto Found = overloads(Case.name);
    // A non-fatal check, so one run reports all the counts that differ.
    EXPECT_EQ(Found.size(), Case.count) << Case.name << " in " << describe(Case.config);
    // Numbers belong to a family and not to a name: sparseImageLoadARB carries ImageLoad, and the
    // gather, gradient and offset forms all carry SparseTexture. This check alone can't tell such
    // names apart.
    for (const BuiltInRow *R : Found)
      EXPECT_EQ(R->number, Case.number) << R->symbol;
  }
}

// One overload by its table name (the name and the parameter keywords).
struct SignatureCase {
  BuiltInConfig config;
  // The name, "@fn@", then the parameter type keywords run together without separators or
  // qualifiers. For example, "imageStore@fn@uimage2DMSArrayivec3intuvec4" is the image, an ivec3
  // coordinate, an int sample index and the uvec4 data. An out texel appears like any other
  // parameter, and an array shows as "ivec2[][4]".
  const char *symbol;
  const char *returnType; // null: the overload must be absent
  // Not read when returnType is null.
  uint32_t number;
};

// Complements the counts: a wrong parameter order or a swapped overload can leave a total
// unchanged but changes the symbol. Absent entries pin down combinations that must not be
// generated.
TEST_F(BuiltInFunctionsImageTest, SignaturesOfChosenOverloads) {
  // The fragment stage with both extensions admits the sparse, bias and clamped forms together, so
  // one desktop config serves nearly the whole table.
  const BuiltInConfig D450(F, 450, Desktop, {kSparse, kClamp});
  const BuiltInConfig E320(F, 320, Es);
  // Parameter roles can't be read from the keywords alone. In
  // "samplerCubeArrayShadowvec4floatfloat" for sparseTextureARB the floats are the compare value
  // and the texel, while the same tail on sampler2DArrayShadow would mean a texel and a bias, and
  // is expected to be absent. A bias comes after the texel, as in "sampler2DArrayvec3vec4float".
  const SignatureCase Cases[] = {
      // Sizes and coordinates by kind.
      {D450, "imageSize@fn@imageCube", "ivec2", bifn::ImageSize},
      {D450, "imageSize@fn@uimageCubeArray", "ivec3", bifn::ImageSize},
      {D450, "imageSize@fn@iimage1DArray", "ivec2", bifn::ImageSize},
      {D450, "imageSize@fn@imageBuffer", "int", bifn::ImageSize},
      {E320, "imageSize@fn@imageCube", "ivec2", bifn::ImageSize},
      {E320, "imageSize@fn@iimageBuffer", "int", bifn::ImageSize},
      {D450, "imageLoad@fn@imageCubeivec3", "vec4", bifn::ImageLoad},
      {D450, "imageLoad@fn@iimage2DRectivec2", "ivec4", bifn::ImageLoad},
      {D450, "imageLoad@fn@uimage1Dint", "uvec4", bifn::ImageLoad},
      // Multisample images only with a sample index.
      {D450, "imageLoad@fn@image2DMSivec2int", "vec4", bifn::ImageLoad},
      {D450, "imageLoad@fn@image2DMSivec2", nullptr, 0},
      {D450, "imageStore@fn@uimage2DMSArrayivec3intuvec4", "void", bifn::ImageStore},
      {D450, "imageStore@fn@uimage2DMSArrayivec3uvec4", nullptr, 0},
      {D450, "imageAtomicAdd@fn@iimage2DMSivec2intint", "int", bifn::ImageAtomicAdd},
      {D450, "imageAtomicCompSwap@fn@uimageBufferintuintuint", "uint", bifn::ImageAtomicCompSwap},
      {D450, "imageAtomicCompSwap@fn@iimage2DMSArrayivec3intintint", "int",
       bifn::ImageAtomicCompSwap},
      // Float images have only the exchange.
      {D450, "imageAtomicExchange@fn@image2Divec2float", "float", bifn::ImageAtomicExchange},
      {D450, "imageAtomicAdd@fn@image2Divec2float", nullptr, 0},
      {D450, "imageAtomicCompSwap@fn@image2Divec2floatfloat", nullptr, 0},
      {D450, "imageSamples@fn@iimage2DMSArray", "int", bifn::ImageSamples},
      // Sparse image loads: no buffer, 1D or 1D array images.
      {D450, "sparseImageLoadARB@fn@uimage2DMSArrayivec3intuvec4", "int", bifn::ImageLoad},
      {D450, "sparseImageLoadARB@fn@image2DRectivec2vec4", "int", bifn::ImageLoad},
      {D450, "sparseImageLoadARB@fn@imageBufferintvec4", nullptr, 0},
      {D450, "sparseImageLoadARB@fn@image1Dintvec4", nullptr, 0},
      {D450, "sparseImageLoadARB@fn@image1DArrayivec2vec4", nullptr, 0},
      // Gradients by dimension.
      {D450, "sparseTextureGradARB@fn@sampler3Dvec3vec3vec3vec4", "int", bifn::SparseTexture},
      {D450, "sparseTextureGradARB@fn@usamplerCubevec3vec3vec3uvec4", "int", bifn::SparseTexture},
      {D450, "sparseTextureGradARB@fn@samplerCubeArrayvec4vec3vec3vec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradARB@fn@samplerCubeShadowvec4vec3vec3float", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradARB@fn@isampler2DArrayvec3vec2vec2ivec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradARB@fn@sampler2DRectshadowvec3vec2vec2float", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradOffsetARB@fn@sampler3Dvec3vec3vec3ivec3vec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradClampARB@fn@sampler3Dvec3vec3vec3floatvec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradClampARB@fn@samplerCubevec3vec3vec3floatvec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradClampARB@fn@samplerCubeArrayvec4vec3vec3floatvec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGradClampARB@fn@sampler2DArrayvec3vec2vec2floatvec4", "int",
       bifn::SparseTexture},
      // Forms some groups lack.
      {D450, "sparseTextureLodARB@fn@samplerCubeShadowvec4floatfloat", nullptr, 0},
      {D450, "sparseTextureOffsetARB@fn@samplerCubevec3ivec3vec4", nullptr, 0},
      {D450, "sparseTextureARB@fn@sampler2DArrayShadowvec4floatfloat", nullptr, 0},
      {D450, "sparseTextureARB@fn@sampler2DArrayvec3vec4float", "int", bifn::SparseTexture},
      {D450, "sparseTextureARB@fn@samplerCubeArrayShadowvec4floatfloat", "int",
       bifn::SparseTexture},
      // Fetches: rectangles without lod, multisample with a sample.
      {D450, "sparseTexelFetchARB@fn@sampler2DRectivec2vec4", "int", bifn::SparseTexelFetch},
      {D450, "sparseTexelFetchARB@fn@usampler2DMSArrayivec3intuvec4", "int",
       bifn::SparseTexelFetch},
      {D450, "sparseTexelFetchOffsetARB@fn@sampler2DArrayivec3intivec2vec4", "int",
       bifn::SparseTexelFetch},
      {D450, "sparseTexelFetchOffsetARB@fn@isampler2DRectivec2ivec2ivec4", "int",
       bifn::SparseTexelFetch},
      {D450, "sparseTextureLodOffsetARB@fn@sampler2Dshadowvec3floativec2float", "int",
       bifn::SparseTexture},
      // Gathers: four texels, shadow gathers too.
      {D450, "sparseTextureGatherARB@fn@isamplerCubeArrayvec4ivec4int", "int", bifn::SparseTexture},
      {D450, "sparseTextureGatherARB@fn@samplerCubeArrayShadowvec4floatvec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGatherOffsetsARB@fn@usampler2DRectvec2ivec2[][4]uvec4int", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGatherOffsetsARB@fn@sampler2DArrayShadowvec3floativec2[][4]vec4", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureGatherOffsetARB@fn@samplerCubevec3ivec2vec4", nullptr, 0},
      {D450, "sparseTexelsResidentARB@fn@int", "bool", bifn::SparseTexelsResident},
      // Clamped lookups.
      {D450, "textureGradClampARB@fn@sampler1Dfloatfloatfloatfloat", "vec4", bifn::TextureLookup},
      {D450, "textureOffsetClampARB@fn@isampler1DArrayvec2intfloatfloat", "ivec4",
       bifn::TextureLookup},
      {D450, "textureOffsetClampARB@fn@samplerCubeShadowvec4ivec2float", nullptr, 0},
      {D450, "textureClampARB@fn@sampler2DArrayShadowvec4floatfloat", nullptr, 0},
      {D450, "textureClampARB@fn@sampler2DArrayShadowvec4float", "float", bifn::TextureLookup},
      {D450, "textureClampARB@fn@samplerCubeArrayShadowvec4floatfloat", "float",
       bifn::TextureLookup},
      {D450, "sparseTextureClampARB@fn@samplerCubeArrayShadowvec4floatfloatfloat", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureOffsetClampARB@fn@sampler2DArrayShadowvec4ivec2floatfloat", "int",
       bifn::SparseTexture},
      {D450, "sparseTextureClampARB@fn@sampler2DRectvec2floatvec4", nullptr, 0},
      // A 1D shadow coordinate carries the reference in its third component.
      {D450, "textureClampARB@fn@sampler1Dshadowvec3float", "float", bifn::TextureLookup},
      {D450, "textureClampARB@fn@sampler1Dshadowvec2float", nullptr, 0},
      {D450, "textureGradOffsetClampARB@fn@sampler1Dshadowvec3floatfloatintfloat", "float",
       bifn::TextureLookup},
  };
  // Version 0 matches no entry, so the first pass through the loop is sure to declare.
  BuiltInConfig Last(BIS_Compute, 0);
  for (const SignatureCase &Case : Cases) {
    // Reuses the rows while the config stays the same; the table as ordered needs three
    // declarations: desktop, ES, desktop again. Extensions and source are not compared, so entries
    // that share stage, version and API must also share those, or they would be checked against
    // the rows of an earlier config.
    if (Case.config.stage != Last.stage || Case.config.version != Last.version ||
        Case.config.api != Last.api) {
      declareClean(Case.config);
      Last = Case.config;
    }
    const BuiltInRow *R = row(Case.symbol);
    // Absent overloads end here, before the row is dereferenced below.
    if (!Case.returnType) {
      EXPECT_EQ(R, nullptr) << Case.symbol << " in " << describe(Case.config);
      continue;
    }
    // Fatal, because the next two checks read through the row. It ends the whole test, so later
    // entries are not reported.
    ASSERT_NE(R, nullptr) << Case.symbol << " in " << describe(Case.config);
    EXPECT_EQ(R->type, Case.returnType) << Case.symbol;
    EXPECT_EQ(R->number, Case.number) << Case.symbol;
  }
}

// On ES 310 the cube-array images come with any of the three extensions.
TEST_F(BuiltInFunctionsImageTest, CubeArrayImagesNeedTheirFeature) {
  const struct {
    BuiltInConfig config;
    // Whether the cube-array overloads are expected. The plain 310 entry is the negative case, and
    // 320 needs no extension.
    bool cubeArray;
  } Cases[] = {
      {{C, 310, Es}, false},
      {{C, 310, Es, {EXT_OES_texture_cube_map_array}}, true},
      {{C, 310, Es, {EXT_EXT_texture_cube_map_array}}, true},
      {{C, 310, Es, {EXT_ARB_texture_cube_map_array}}, true},
      {{C, 320, Es}, true},
  };
  for (const auto &Case : Cases) {
    declareClean(Case.config);
    for (const char *Name : {"imageLoad", "imageStore", "imageSize"}) {
      // Without this, the negative case would also pass if the name had not been declared at all.
      ASSERT_GT(overloadCount(Name), 0u) << Name;
      // The three names take different parameters, so each has its own symbol: imageSize just the
      // image, imageLoad a coordinate as well, imageStore a coordinate and the data. Trying all
      // three spellings lets one expression serve the loop. The float image stands for its integer
      // siblings.
      bool Found = has(std::string(Name) + "@fn@imageCubeArray") ||
                   has(std::string(Name) + "@fn@imageCubeArrayivec3") ||
                   has(std::string(Name) + "@fn@imageCubeArrayivec3vec4");
      EXPECT_EQ(Found, Case.cubeArray) << Name << " in " << describe(Case.config);
    }
  }
}

// Every residency lookup returns int and writes its texel through exactly
// one out parameter; every other parameter is in.
TEST_F(BuiltInFunctionsImageTest, ResidencyLookupsWriteOneTexel) {
  // Both extensions and the fragment stage bring in the clamped and bias forms, so the walk over
  // the rows covers those as well.
  declareClean({F, 450, Desktop, {kSparse, kClamp}});
  uint32_t Checked = 0;
  for (const BuiltInRow &R : Rows) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    // sparseTexelsResidentARB shares the prefix but is skipped: it takes the int residency code
    // and returns bool, and has no texel to write.
    if (R.kind != SK_Function || (R.name.rfind("sparse", 0) != 0) ||
        R.name == "sparseTexelsResidentARB")
      continue;
    const FunctionRecord *Fn = function(R.symbol);
    ASSERT_NE(Fn, nullptr) << R.symbol;
    EXPECT_EQ(R.type, "int") << R.symbol;
    uint32_t Outs = 0;
    for (uint32_t P = 0; P < Fn->parameterCount; ++P) {
      const QualifiedType &T = Fn->parameterTypes[P];
      // As this test reads the qualifier, 2 marks an out parameter and 1 an in parameter. Any
      // other value falls to the else branch and fails there.
      if (T.parameterQualifier == 2) {
        ++Outs;
        const std::string Texel = TypeKeyword(T.typeSpecifier);
        // Shadow lookups write a single float, the others four components. The substring search
        // accepts vec4, ivec4 and uvec4 alike, and also covers shadow gathers, which write a vec4.
        EXPECT_TRUE(Texel == "float" || Texel.find("vec4") != std::string::npos) << R.symbol;
      } else {
        EXPECT_EQ(T.parameterQualifier, 1u) << R.symbol << " parameter " << P;
      }
    }
    // Catches both a lookup with no texel output and one with two.
    EXPECT_EQ(Outs, 1u) << R.symbol;
    ++Checked;
  }
  // Keeps the loop from passing on few or no rows. The sparse counts of the first test, with the
  // fragment figures where bias matters, add up to 345, of which 86 are clamped forms. Losing all
  // of those would leave 259 and fail here.
  EXPECT_GT(Checked, 300u);
}

// The section's symbols keep the word of the guard that admitted them,
// not that of the kind guards evaluated before it.
TEST_F(BuiltInFunctionsImageTest, FeatureWordsOfTheImageGuards) {
  const struct {
    BuiltInConfig config;
    const char *symbol;
    // The guard expected to leave its word on the symbol. The same function can differ by API:
    // imageSize carries ImageSize on desktop, but ImageLoadStore on ES, where it sits inside the
    // load and store section. Cube-array and buffer entries are listed because their kinds have
    // guards of their own.
    GLSLFeature feature;
  } Cases[] = {
      {{C, 450, Desktop}, "imageSize@fn@image2D", GLSLFeature::ImageSize},
      {{C, 450, Desktop}, "imageLoad@fn@imageCubeArrayivec3", GLSLFeature::ImageLoadStore},
      {{C, 450, Desktop}, "imageLoad@fn@imageBufferint", GLSLFeature::ImageLoadStore},
      {{C, 450, Desktop}, "imageAtomicAdd@fn@iimage2Divec2int", GLSLFeature::ImageAtomics},
      {{C, 450, Desktop}, "imageSamples@fn@image2DMS", GLSLFeature::TextureSamples},
      {{C, 320, Es}, "imageSize@fn@imageCubeArray", GLSLFeature::ImageLoadStore},
      {{C, 320, Es}, "imageAtomicExchange@fn@imageBufferintfloat", GLSLFeature::ImageAtomics},
      {{C, 450, Desktop, {kSparse}},
       "sparseImageLoadARB@fn@image2Divec2vec4",
       GLSLFeature::ExtensionOnly},
  };
  for (const auto &Case : Cases) {
    declareClean(Case.config);
    const BuiltInRow *R = row(Case.symbol);
    ASSERT_NE(R, nullptr) << Case.symbol;
    // The expected word is worked out from the API and the feature, without the config's version,
    // so it describes the guard and not the version being compiled.
    EXPECT_EQ(R->featureWord, getFeatureVersionWord(Case.config.api, Case.feature))
        << Case.symbol << " in " << describe(Case.config);
  }
}

// With a source, only the names it holds are declared, with all their
// overloads.
TEST_F(BuiltInFunctionsImageTest, SourceNamesChooseTheRequests) {
  // The names stand as bare statements, with no calls or arguments, since it is their presence in
  // the source that selects them. The last initializer is that source; the other tests leave it
  // out and get the full set.
  declareClean({F,
                450,
                Desktop,
                {kSparse, kClamp},
                "void main() { imageStore; sparseTextureGatherARB; textureClampARB; }"});
  // These totals equal the ones expected without a source, so filtering by name must not thin out
  // a name's overloads.
  EXPECT_EQ(overloadCount("imageStore"), 33u);
  EXPECT_EQ(overloadCount("sparseTextureGatherARB"), 35u);
  EXPECT_EQ(overloadCount("textureClampARB"), 52u);
  // Each of these is available in this config when no source is given. Several share a number with
  // a requested name, such as sparseTextureARB with sparseTextureGatherARB, or textureGradClampARB
  // with textureClampARB, so selecting by number or by family would fail here.
  for (const char *Absent : {"imageLoad", "imageSize", "sparseImageLoadARB", "sparseTextureARB",
                             "sparseTextureClampARB", "textureGradClampARB"})
    EXPECT_EQ(overloadCount(Absent), 0u) << Absent;
}

} // namespace imagetest
} // namespace
} // namespace pxc
