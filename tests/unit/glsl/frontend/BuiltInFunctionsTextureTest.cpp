//===- BuiltInFunctionsTextureTest.cpp ------------------------------------===//
//
// The texture lookups, gathers and queries of each stage, version and
// extension set: overload counts per name, the function number of each
// form, and the guards of the legacy and extension lookups.
//
//===----------------------------------------------------------------------===//
#include "BuiltInFixture.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

// Short stage names keep a row of the case tables below on one line.
constexpr uint32_t Vert = BIS_Vertex, Frag = BIS_Fragment, Comp = BIS_Compute, Geom = BIS_Geometry;

// Every extension a texture guard names.
const std::vector<uint32_t> kAllTextureExtensions = {EXT_ARB_texture_cube_map_array,
                                                     EXT_EXT_texture_cube_map_array,
                                                     EXT_OES_texture_cube_map_array,
                                                     EXT_EXT_texture_buffer,
                                                     EXT_OES_texture_buffer,
                                                     EXT_EXT_texture_shadow_lod,
                                                     EXT_OES_EGL_image_external_essl3,
                                                     EXT_EXT_YUV_target,
                                                     EXT_ARB_texture_gather,
                                                     EXT_ARB_gpu_shader5,
                                                     EXT_EXT_gpu_shader5,
                                                     EXT_OES_gpu_shader5,
                                                     EXT_ARB_texture_query_lod,
                                                     EXT_ARB_texture_query_levels,
                                                     EXT_ARB_shader_texture_image_samples,
                                                     EXT_OES_texture_3D,
                                                     EXT_ARB_shader_texture_lod,
                                                     EXT_EXT_shader_texture_lod,
                                                     EXT_EXT_gpu_shader4,
                                                     EXT_ARB_texture_rectangle,
                                                     EXT_EXT_texture_array,
                                                     EXT_EXT_shadow_samplers,
                                                     EXT_OES_EGL_image_external};

// Runs the texture section by itself and reads the result back as rows, so the counts and numbers
// below don't depend on the other sections. The last two tests look further: one goes through the
// fixture's full declare() because it needs a source, the other follows a row to its function
// record.
class BuiltInTextureTest : public BuiltInFixture {
protected:
  // Only the texture section, without a source filter.
  void declareTextures(const BuiltInConfig &C) {
    // The order matters. The guards consult the stage, version, API and extensions set here, so
    // configure() has to come before the run is built and the section declared. Tests call this
    // helper many times in a loop and expect exact counts, which hold only when nothing of the
    // previous configuration remains.
    configure(C);
    BuiltInRun Run = run(C.stage);
    DeclareTextureFunctions(Run);
    // The rows are gathered from the finished table. Called any earlier, this would leave
    // function() and overloadCount() looking at a state without the new overloads.
    collectRows();
  }
  const BuiltInRow *function(const std::string &Signature) const {
    // A null result means either that no symbol has this signature or that the symbol is not a
    // function. Presence and absence checks can therefore both use this one call.
    const BuiltInRow *R = row(Signature);
    return R && R->kind == SK_Function ? R : nullptr;
  }
};

// One configuration and the exact number of overloads a name must have in it. The extensions are
// those enabled on top of the version, and a count of 0 means the name must not be declared at
// all.
struct CountCase {
  const char *name;
  uint32_t stage, version, api;
  std::vector<uint32_t> extensions;
  uint32_t count;
};

// Pins the size of each overload set, so a sampler group put under the wrong guard shows up as a
// wrong number. The differences between rows are the groups themselves. On desktop 130 "texture"
// has 27 vertex forms, and the cube-map array extension adds 4 to make 31. For "textureSize" the
// buffer samplers add 3 to 36, giving 39, and together with the 4 cube-array forms that makes the
// 43 of version 450.
TEST_F(BuiltInTextureTest, OverloadCountsPerNameStageAndVersion) {
  // Rows that differ in one field isolate one guard. "texture" at 450 has 31 forms in the vertex
  // and compute stages and 56 in the fragment stage, so 25 of them are bias forms. When an
  // overload is added to the section, change the rows whose guards admit it and leave the others,
  // since an unexpected change elsewhere points to a misplaced guard.
  const CountCase Cases[] = {
      // The 1.30 family on desktop 450: every sampler group, bias forms in
      // the fragment stage only.
      {"texture", Vert, 450, Desktop, {}, 31},
      {"texture", Frag, 450, Desktop, {}, 56},
      {"texture", Comp, 450, Desktop, {}, 31},
      {"textureProj", Vert, 450, Desktop, {}, 24},
      {"textureProj", Frag, 450, Desktop, {}, 41},
      {"textureLod", Geom, 450, Desktop, {}, 24},
      {"textureOffset", Vert, 450, Desktop, {}, 22},
      {"textureOffset", Frag, 450, Desktop, {}, 40},
      {"textureProjOffset", Frag, 450, Desktop, {}, 41},
      {"textureLodOffset", Vert, 450, Desktop, {}, 18},
      {"textureProjLod", Vert, 450, Desktop, {}, 17},
      {"textureProjLodOffset", Vert, 450, Desktop, {}, 17},
      {"textureGrad", Vert, 450, Desktop, {}, 30},
      {"textureGradOffset", Vert, 450, Desktop, {}, 23},
      {"textureProjGrad", Vert, 450, Desktop, {}, 24},
      {"textureProjGradOffset", Vert, 450, Desktop, {}, 24},
      {"texelFetch", Vert, 450, Desktop, {}, 30},
      {"texelFetchOffset", Vert, 450, Desktop, {}, 18},
      {"textureSize", Vert, 450, Desktop, {}, 43},
      // Before 1.30 none of them; on desktop 130 without cube-map arrays and
      // buffer samplers.
      {"texture", Frag, 120, Desktop, {}, 0},
      {"texture", Vert, 130, Desktop, {}, 27},
      {"texture", Vert, 130, Desktop, {EXT_ARB_texture_cube_map_array}, 31},
      {"textureSize", Vert, 130, Desktop, {}, 36},
      {"textureSize", Vert, 130, Desktop, {EXT_EXT_texture_buffer}, 39},
      {"texelFetch", Vert, 130, Desktop, {}, 27},
      {"texelFetch", Vert, 130, Desktop, {EXT_OES_texture_buffer}, 30},
      // GLSL ES: cube-map arrays and buffer samplers arrive with 3.20.
      {"texture", Frag, 300, Es, {}, 49},
      {"texture", Frag, 320, Es, {}, 56},
      {"texture", Frag, 100, Es, {}, 0},
      {"textureSize", Vert, 310, Es, {}, 36},
      {"textureSize", Vert, 320, Es, {}, 43},
      // The shadow-lod forms come with their extension only.
      {"textureLod", Vert, 450, Desktop, {EXT_EXT_texture_shadow_lod}, 27},
      {"textureOffset", Vert, 450, Desktop, {EXT_EXT_texture_shadow_lod}, 23},
      {"textureOffset", Frag, 450, Desktop, {EXT_EXT_texture_shadow_lod}, 42},
      {"textureLodOffset", Vert, 450, Desktop, {EXT_EXT_texture_shadow_lod}, 19},
      // External images in GLSL ES 3.00.
      {"texture", Frag, 300, Es, {EXT_OES_EGL_image_external_essl3}, 51},
      {"textureProj", Vert, 300, Es, {EXT_EXT_YUV_target}, 26},
      {"texelFetch", Vert, 300, Es, {EXT_OES_EGL_image_external_essl3, EXT_EXT_YUV_target}, 29},
      // Gathers.
      {"textureGather", Frag, 450, Desktop, {}, 35},
      {"textureGather", Frag, 330, Desktop, {}, 0},
      {"textureGather", Frag, 330, Desktop, {EXT_ARB_texture_gather}, 16},
      {"textureGather", Frag, 330, Desktop, {EXT_ARB_gpu_shader5}, 28},
      {"textureGather", Frag, 310, Es, {}, 28},
      {"textureGatherOffset", Vert, 450, Desktop, {}, 21},
      {"textureGatherOffsets", Vert, 450, Desktop, {}, 21},
      {"textureGatherOffsets", Vert, 310, Es, {}, 7},
      {"textureGatherOffsets", Vert, 310, Es, {EXT_EXT_gpu_shader5}, 21},
      {"textureGatherOffsets", Vert, 320, Es, {}, 21},
      // Queries: level of detail in the fragment stage only, for the float,
      // integer and shadow samplers.
      {"textureQueryLod", Frag, 450, Desktop, {}, 27},
      {"textureQueryLod", Vert, 450, Desktop, {}, 0},
      {"textureQueryLod", Frag, 330, Desktop, {}, 0},
      {"textureQueryLOD", Frag, 330, Desktop, {EXT_ARB_texture_query_lod}, 23},
      {"textureQueryLOD",
       Frag,
       330,
       Desktop,
       {EXT_ARB_texture_query_lod, EXT_ARB_texture_cube_map_array},
       27},
      {"textureQueryLOD", Frag, 450, Desktop, {}, 0},
      {"textureQueryLevels", Vert, 430, Desktop, {}, 27},
      {"textureQueryLevels", Vert, 420, Desktop, {}, 0},
      {"textureQueryLevels", Vert, 420, Desktop, {EXT_ARB_texture_query_levels}, 27},
      {"textureSamples", Comp, 450, Desktop, {}, 6},
      {"textureSamples", Comp, 440, Desktop, {}, 0},
      {"textureSamples", Comp, 440, Desktop, {EXT_ARB_shader_texture_image_samples}, 6},
  };
  for (const CountCase &C : Cases) {
    // The table is rebuilt for each row, so rows may be reordered, added or removed without
    // touching their neighbours.
    declareTextures({C.stage, C.version, C.api, C.extensions});
    // A non-fatal check, so one wrong count does not hide the rows after it. Stage and API appear
    // in the message as plain numbers, and the extensions only as how many there were.
    EXPECT_EQ(overloadCount(C.name), C.count)
        << C.name << " stage " << C.stage << " version " << C.version << " api " << C.api
        << " with " << C.extensions.size() << " extensions";
  }
}

// Ties one signature to its function number. A signature is the name, "@fn@" and the parameter
// type keywords run together without separators: "texture@fn@sampler2Dvec2float" stands for
// texture(sampler2D, vec2, float). An array parameter adds its size after an empty pair of
// brackets, as in "ivec2[][4]".
struct NumberCase {
  const char *signature;
  uint32_t version, api;
  std::vector<uint32_t> extensions;
  uint32_t number;
};

// The number depends on the sampler kind as well as on the name, and the rectangle samplers do not
// follow one simple pattern. Plain "texture" on sampler2DRect gets TextureRect, while the shadow
// sampler gets TextureLookup. For "textureProj" it is the other way round: isampler2DRect with a
// vec4 gets TextureProjLookup and the shadow sampler gets TextureRectProj. The legacy shadow2DRect
// gets TextureRect again.
TEST_F(BuiltInTextureTest, EachFormCarriesTheNumberOfItsSamplerKind) {
  // Two details are easy to get wrong when adding rows. A bias form shares the number of the form
  // without bias, so the number alone does not tell them apart. The trailing float of a
  // samplerCubeArrayShadow lookup is a compare operand and has a number of its own,
  // TextureCompare, while the same float after samplerCubeArray is a bias and stays TextureLookup.
  // Keywords must also match the type table's spelling: sampler2DMSArrayOES and
  // isampler2DMSArrayOES, but usampler2DMSArray.
  const NumberCase Cases[] = {
      // Rectangle lookups against the plain and projective ones.
      {"texture@fn@sampler2DRectvec2", 450, Desktop, {}, bifn::TextureRect},
      {"texture@fn@usampler2DRectvec2", 450, Desktop, {}, bifn::TextureRect},
      {"texture@fn@sampler2DRectshadowvec3", 450, Desktop, {}, bifn::TextureLookup},
      {"textureProj@fn@isampler2DRectvec4", 450, Desktop, {}, bifn::TextureProjLookup},
      {"textureProj@fn@sampler2DRectshadowvec4", 450, Desktop, {}, bifn::TextureRectProj},
      {"texture@fn@sampler2Dvec2", 450, Desktop, {}, bifn::TextureLookup},
      {"texture@fn@sampler2Dvec2float", 450, Desktop, {}, bifn::TextureLookup},
      // texelFetch by sampler kind.
      {"texelFetch@fn@sampler2Divec2int", 450, Desktop, {}, bifn::TexelFetch},
      {"texelFetch@fn@isampler2DRectivec2", 450, Desktop, {}, bifn::TexelFetchRect},
      {"texelFetch@fn@usamplerBufferint", 450, Desktop, {}, bifn::TexelFetchBuffer},
      {"texelFetch@fn@sampler2DMSivec2int", 450, Desktop, {}, bifn::TexelFetchMultisample},
      {"texelFetch@fn@isampler2DMSArrayOESivec3int", 450, Desktop, {}, bifn::TexelFetchMultisample},
      {"texelFetchOffset@fn@sampler2DRectivec2ivec2", 450, Desktop, {}, bifn::TexelFetchRect},
      {"texelFetchOffset@fn@usampler2DArrayivec3intivec2", 450, Desktop, {}, bifn::TexelFetch},
      // The cube-array shadow lookup with its compare operand.
      {"texture@fn@samplerCubeArrayShadowvec4float", 450, Desktop, {}, bifn::TextureCompare},
      {"texture@fn@samplerCubeArrayvec4float", 450, Desktop, {}, bifn::TextureLookup},
      {"textureLod@fn@samplerCubeArrayShadowvec4floatfloat",
       450,
       Desktop,
       {EXT_EXT_texture_shadow_lod},
       bifn::TextureLod},
      {"textureLodOffset@fn@sampler2DArrayShadowvec4floativec2",
       450,
       Desktop,
       {EXT_EXT_texture_shadow_lod},
       bifn::TextureLodOffset},
      {"textureSize@fn@sampler2DRect", 450, Desktop, {}, bifn::TextureSize},
      {"textureSize@fn@samplerCubeArrayShadowint", 450, Desktop, {}, bifn::TextureSize},
      {"textureGrad@fn@samplerCubeShadowvec4vec3vec3", 450, Desktop, {}, bifn::TextureGrad},
      {"textureProjGradOffset@fn@sampler1Dshadowvec4floatfloatint",
       450,
       Desktop,
       {},
       bifn::TextureProjGradOffset},
      // Gathers and queries.
      {"textureGather@fn@usamplerCubevec3int", 450, Desktop, {}, bifn::TextureGather},
      {"textureGather@fn@samplerCubeArrayShadowvec4float", 450, Desktop, {}, bifn::TextureGather},
      {"textureGatherOffset@fn@sampler2DRectshadowvec2floativec2",
       450,
       Desktop,
       {},
       bifn::TextureGatherOffset},
      {"textureGatherOffsets@fn@isampler2DArrayvec3ivec2[][4]int",
       450,
       Desktop,
       {},
       bifn::TextureGatherOffsets},
      {"textureQueryLevels@fn@samplerCubeArrayShadow", 450, Desktop, {}, bifn::TextureQueryLevels},
      {"textureSamples@fn@usampler2DMSArray", 450, Desktop, {}, bifn::TextureSamples},
      {"textureQueryLOD@fn@sampler1DArrayShadowfloat",
       330,
       Desktop,
       {EXT_ARB_texture_query_lod},
       bifn::TextureQueryLod},
      // External images.
      {"texture@fn@samplerexternalvec2float",
       300,
       Es,
       {EXT_OES_EGL_image_external_essl3},
       bifn::TextureLookup},
      {"textureProj@fn@__samplerExternal2DY2YEXTvec3",
       300,
       Es,
       {EXT_EXT_YUV_target},
       bifn::TextureProjLookup},
      {"texelFetch@fn@__samplerExternal2DY2YEXTivec2int",
       300,
       Es,
       {EXT_EXT_YUV_target},
       bifn::TexelFetch},
      {"texture2D@fn@samplerexternalvec2",
       100,
       Es,
       {EXT_OES_EGL_image_external},
       bifn::TextureExternal},
      {"texture2DProj@fn@samplerexternalvec4",
       100,
       Es,
       {EXT_OES_EGL_image_external},
       bifn::TextureExternalProj},
      // Legacy lookups.
      {"texture2D@fn@sampler2Dvec2", 100, Es, {}, bifn::TextureLookup},
      {"texture2DProj@fn@sampler2Dvec3float", 110, Desktop, {}, bifn::TextureProjLookup},
      {"shadow2DProjLod@fn@sampler2Dshadowvec4float",
       110,
       Desktop,
       {EXT_ARB_shader_texture_lod},
       bifn::TextureProjLod},
      {"texture2DRect@fn@sampler2DRectvec2", 110, Desktop, {}, bifn::TextureRect},
      {"shadow2DRect@fn@sampler2DRectshadowvec3", 110, Desktop, {}, bifn::TextureRect},
      {"texture2DRectProj@fn@sampler2DRectvec4", 110, Desktop, {}, bifn::TextureRectProj},
      {"shadow2DRectProj@fn@sampler2DRectshadowvec4", 110, Desktop, {}, bifn::TextureRectProj},
      {"texture2DGradEXT@fn@sampler2Dvec2vec2vec2",
       100,
       Es,
       {EXT_EXT_shader_texture_lod},
       bifn::TextureGrad},
      {"shadow1DProjGradARB@fn@sampler1Dshadowvec4floatfloat",
       110,
       Desktop,
       {EXT_ARB_shader_texture_lod},
       bifn::TextureProjGrad},
      {"textureSize2D@fn@sampler2Dint", 120, Desktop, {EXT_EXT_gpu_shader4}, bifn::TextureSize},
      {"texture2DArrayLod@fn@sampler2DArrayvec3float",
       120,
       Desktop,
       {EXT_EXT_texture_array},
       bifn::TextureLod},
      {"shadow2DProjEXT@fn@sampler2Dshadowvec4",
       100,
       Es,
       {EXT_EXT_shadow_samplers},
       bifn::TextureProjLookup},
  };
  for (const NumberCase &C : Cases) {
    // The stage is fixed to fragment, because bias forms and level-of-detail queries are declared
    // in that stage alone. That is why a row has no stage field.
    declareTextures({Frag, C.version, C.api, C.extensions});
    const BuiltInRow *R = function(C.signature);
    // Fatal, because the row is dereferenced on the next line. A misspelt signature therefore
    // stops the test here, with the signature in the message.
    ASSERT_NE(R, nullptr) << C.signature << " missing; version " << C.version;
    EXPECT_EQ(R->number, C.number) << C.signature;
  }
}

// The result type comes from the sampler's prefix and kind: "i" samplers give ivec4, "u" samplers
// uvec4, and shadow lookups a single float. Gathers on shadow samplers still return a vec4, since
// they deliver four comparison results.
TEST_F(BuiltInTextureTest, ResultsFollowTheSamplerType) {
  // Several rows exist only with this extension, among them textureLod on samplerCubeShadow and
  // the bias form of texture on samplerCubeArrayShadow.
  declareTextures({Frag, 450, Desktop, {EXT_EXT_texture_shadow_lod}});
  // Sizes have one component per dimension plus one for the layers. A usampler1DArray gives ivec2
  // (width and layers), a sampler2DMSArrayOES gives ivec3, and a buffer sampler a single int. The
  // multisample, rectangle and buffer forms take no lod argument, so their signatures end with the
  // sampler. A level-of-detail query returns vec2 whatever the sampler's component type.
  const std::pair<const char *, const char *> Cases[] = {
      {"texture@fn@isampler3Dvec3", "ivec4"},
      {"textureLod@fn@usamplerCubeArrayvec4float", "uvec4"},
      {"texture@fn@sampler1Dshadowvec3", "float"},
      {"textureLod@fn@samplerCubeShadowvec4float", "float"},
      {"textureSize@fn@usampler1DArrayint", "ivec2"},
      {"textureSize@fn@samplerCubeShadowint", "ivec2"},
      {"textureSize@fn@isamplerBuffer", "int"},
      {"textureSize@fn@sampler2DMSArrayOES", "ivec3"},
      {"textureGather@fn@sampler2Dshadowvec2float", "vec4"},
      {"textureGather@fn@isampler2DRectvec2", "ivec4"},
      {"textureQueryLod@fn@samplerCubeArrayShadowvec3", "vec2"},
      {"textureQueryLod@fn@isampler2Dvec2", "vec2"},
      // The bias forms of GL_EXT_texture_shadow_lod.
      {"texture@fn@sampler2DArrayShadowvec4float", "float"},
      {"texture@fn@samplerCubeArrayShadowvec4floatfloat", "float"},
      {"textureQueryLod@fn@usamplerCubeArrayvec3", "vec2"},
      {"textureQueryLevels@fn@usampler3D", "int"},
  };
  for (const auto &C : Cases) {
    const BuiltInRow *R = function(C.first);
    ASSERT_NE(R, nullptr) << C.first;
    EXPECT_EQ(R->type, C.second) << C.first;
  }
  // No lod or integer forms where the language has none.
  for (const char *Absent :
       {"textureLod@fn@sampler2DRectvec2float", "texelFetch@fn@sampler2Dshadowivec2int",
        "textureOffset@fn@samplerCubevec3ivec3", "texture@fn@sampler2DRectvec2float",
        "textureQueryLod@fn@isampler2DRectvec2", "textureGatherOffset@fn@samplerCubevec3ivec2"})
    EXPECT_EQ(function(Absent), nullptr) << Absent;
}

// A count case that can also switch on the compatibility profile. That field comes last and
// defaults to false, so the rows that don't need it can leave it out.
struct GuardCase {
  const char *name;
  uint32_t stage, version, api;
  std::vector<uint32_t> extensions;
  uint32_t count;
  bool compatibility = false;
};

// Legacy names depend on the stage and on whether the version still has the legacy lookups, and
// the compatibility profile brings them back. shadow2DLod in a vertex shader has one form at 110,
// none at 430, and one again at 430 with compatibility. In a fragment shader the lod extension
// alone is enough, even at 450.
TEST_F(BuiltInTextureTest, LegacyLookupsFollowTheirStageAndExtensionGuards) {
  // The larger counts are products of small choices. texture1DProj in a fragment shader has two
  // coordinate types, each with and without bias, which makes 4. texture2DProj on GLSL ES 100 has
  // the same 4 and gains 2 external-image forms, which have no bias, for 6. shadow2DArray stays at
  // 1 even in the fragment stage, where texture1DArray has 2.
  const GuardCase Cases[] = {
      // Lod lookups on shadow and cube samplers: any vertex shader with the
      // legacy lookups, a fragment shader only with the lod extension.
      {"shadow2DLod", Vert, 110, Desktop, {}, 1},
      {"shadow2DLod", Geom, 150, Desktop, {}, 1},
      {"shadow2DLod", Frag, 110, Desktop, {}, 0},
      {"shadow2DLod", Frag, 110, Desktop, {EXT_ARB_shader_texture_lod}, 1},
      {"shadow2DLod", Frag, 450, Desktop, {EXT_ARB_shader_texture_lod}, 1},
      {"shadow2DLod", Vert, 430, Desktop, {}, 0},
      {"shadow2DLod", Vert, 430, Desktop, {}, 1, true},
      {"shadow2DLod", Vert, 100, Es, {}, 1},
      {"shadow2DLod", Vert, 300, Es, {}, 0},
      {"textureCubeLod", Frag, 100, Es, {}, 0},
      {"textureCubeLod", Vert, 100, Es, {}, 1},
      {"shadow1DProjLod", Frag, 120, Desktop, {EXT_ARB_shader_texture_lod}, 1},
      // Plain lod lookups: the vertex stage's; a fragment shader has them
      // from 1.30 on or with GL_ARB_shader_texture_lod, GLSL ES never.
      {"texture2DLod", Vert, 110, Desktop, {}, 1},
      {"texture2DLod", Frag, 110, Desktop, {}, 0},
      {"texture2DLod", Frag, 110, Desktop, {EXT_ARB_shader_texture_lod}, 1},
      {"texture2DLod", Frag, 130, Desktop, {}, 1},
      {"texture2DLod", Frag, 100, Es, {}, 0},
      {"texture2DProjLod", Vert, 100, Es, {}, 2},
      {"texture2DLod", Frag, 300, Es, {}, 0},
      // 3D lookups: the legacy lookups or the 3D extension; for the lod
      // forms the extension counts outside the fragment stage only.
      {"texture3D", Frag, 100, Es, {}, 2},
      {"texture3D", Frag, 300, Es, {}, 0},
      {"texture3D", Frag, 300, Es, {EXT_OES_texture_3D}, 2},
      {"texture3D", Vert, 300, Es, {EXT_OES_texture_3D}, 1},
      {"texture3D", Vert, 110, Desktop, {}, 1},
      {"texture3DLod", Vert, 100, Es, {}, 1},
      {"texture3DLod", Vert, 300, Es, {}, 0},
      {"texture3DLod", Vert, 300, Es, {EXT_OES_texture_3D}, 1},
      {"texture3DProjLod", Frag, 300, Es, {EXT_OES_texture_3D}, 0},
      // Bias forms only in the fragment stage.
      {"texture2D", Vert, 110, Desktop, {}, 1},
      {"texture2D", Frag, 110, Desktop, {}, 2},
      {"texture1DProj", Frag, 110, Desktop, {}, 4},
      {"shadow2D", Frag, 120, Desktop, {}, 2},
      {"texture2D", Frag, 100, Es, {EXT_OES_EGL_image_external}, 3},
      {"texture2D", Frag, 450, Desktop, {}, 0},
      // The GLSL ES lod extension: lod forms in the fragment stage,
      // gradients everywhere.
      {"texture2DLodEXT", Frag, 100, Es, {EXT_EXT_shader_texture_lod}, 1},
      {"texture2DLodEXT", Vert, 100, Es, {EXT_EXT_shader_texture_lod}, 0},
      {"texture2DLodEXT", Frag, 100, Es, {}, 0},
      {"texture2DProjLodEXT", Frag, 100, Es, {EXT_EXT_shader_texture_lod}, 2},
      {"textureCubeLodEXT", Frag, 100, Es, {EXT_EXT_shader_texture_lod}, 1},
      {"texture2DGradEXT", Vert, 100, Es, {EXT_EXT_shader_texture_lod}, 1},
      {"texture2DProjGradEXT", Frag, 100, Es, {EXT_EXT_shader_texture_lod}, 2},
      // Extension-only lookups.
      {"texture2DProjGradARB", Vert, 110, Desktop, {EXT_ARB_shader_texture_lod}, 2},
      {"textureCubeGradARB", Vert, 110, Desktop, {}, 0},
      {"textureCubeGrad", Vert, 120, Desktop, {EXT_EXT_gpu_shader4}, 1},
      {"textureSize2D", Vert, 120, Desktop, {}, 0},
      {"texture2DRectProj", Frag, 110, Desktop, {}, 2},
      {"texture2DRect", Frag, 100, Es, {}, 0},
      {"texture1DArray", Frag, 120, Desktop, {EXT_EXT_texture_array}, 2},
      {"texture1DArray", Vert, 120, Desktop, {EXT_EXT_texture_array}, 1},
      {"shadow2DArray", Frag, 120, Desktop, {EXT_EXT_texture_array}, 1},
      {"texture2DArrayLod", Frag, 120, Desktop, {}, 0},
      {"shadow2DEXT", Frag, 100, Es, {EXT_EXT_shadow_samplers}, 1},
      {"shadow2DEXT", Frag, 100, Es, {}, 0},
      {"texture2DProj", Frag, 100, Es, {EXT_OES_EGL_image_external}, 6},
  };
  for (const GuardCase &C : Cases) {
    // The profile flag is set by name because the configuration has the source pointer between the
    // extensions and the flag. Left out of the braces, the source keeps its default and no name
    // filter comes into play.
    BuiltInConfig Config{C.stage, C.version, C.api, C.extensions};
    Config.compatibility = C.compatibility;
    declareTextures(Config);
    EXPECT_EQ(overloadCount(C.name), C.count)
        << C.name << " stage " << C.stage << " version " << C.version << " api " << C.api
        << (C.compatibility ? " compatibility" : "") << " with " << C.extensions.size()
        << " extensions";
  }
}

// A guard that admits a feature stores that feature's word in the compiler state, and a
// declaration copies the word standing there. Where two guards must both pass, the order in which
// they are asked therefore decides which word the overload carries.
TEST_F(BuiltInTextureTest, FormsCarryTheWordOfTheirOwnGuard) {
  // The query's cube-array forms are admitted by two guards; they carry the
  // query's word (extension only: 0), not the cube-array feature's.
  declareTextures(
      {Frag,
       330,
       Desktop,
       {EXT_ARB_texture_query_lod, EXT_ARB_texture_cube_map_array, EXT_EXT_texture_shadow_lod}});
  // At 330 the cube-array samplers are admitted by their extension, yet textureSize on them
  // carries the word of the CubeArraySamplers feature. The word belongs to the feature that was
  // asked for and does not say how it was admitted. Forms that have no version of their own, such
  // as the shadow-lod ones, carry 0.
  const std::pair<const char *, uint32_t> Cases[] = {
      {"textureQueryLOD@fn@samplerCubeArrayvec3", 0},
      {"textureQueryLOD@fn@sampler2Dvec2", 0},
      {"textureLod@fn@samplerCubeShadowvec4float", 0},
      {"texture@fn@sampler2Dvec2", getFeatureVersionWord(Desktop, GLSLFeature::TextureLookups)},
      {"textureSize@fn@isamplerCubeArrayint",
       getFeatureVersionWord(Desktop, GLSLFeature::CubeArraySamplers)},
      {"texture2D@fn@sampler2Dvec2",
       getFeatureVersionWord(Desktop, GLSLFeature::LegacyTextureLookups)},
  };
  for (const auto &C : Cases) {
    const BuiltInRow *R = function(C.first);
    ASSERT_NE(R, nullptr) << C.first;
    EXPECT_EQ(R->featureWord, C.second) << C.first;
  }
  // Without this the first row would prove nothing: if the cube-array word were 0 too, the query's
  // word and the wrong one would look the same.
  EXPECT_NE(getFeatureVersionWord(Desktop, GLSLFeature::CubeArraySamplers), 0u);
}

// External-image samplers belong to no GLSL ES version, so 3.20 alone declares none of their
// lookups. Two extensions admit two different sampler types, and each must leave the other's type
// undeclared.
TEST_F(BuiltInTextureTest, ExternalLookupsOnlyWithTheirExtensions) {
  declareTextures({Frag, 320, Es, {}});
  EXPECT_EQ(function("texture@fn@samplerexternalvec2"), nullptr);
  EXPECT_EQ(function("texture@fn@__samplerExternal2DY2YEXTvec2"), nullptr);
  // The old texture2D name on an external sampler has an extension of its own,
  // EXT_OES_EGL_image_external, which is not enabled in this test.
  EXPECT_EQ(function("texture2D@fn@samplerexternalvec2"), nullptr);

  // This run and the next are mirror images: the type of the enabled extension is present and the
  // type of the other one is absent. A guard that accepted either extension for both types would
  // fail one of them.
  declareTextures({Frag, 320, Es, {EXT_OES_EGL_image_external_essl3}});
  EXPECT_NE(function("textureSize@fn@samplerexternalint"), nullptr);
  EXPECT_EQ(function("textureSize@fn@__samplerExternal2DY2YEXTint"), nullptr);

  declareTextures({Frag, 320, Es, {EXT_EXT_YUV_target}});
  EXPECT_EQ(function("texture@fn@samplerexternalvec2"), nullptr);
  EXPECT_NE(function("texture@fn@__samplerExternal2DY2YEXTvec2float"), nullptr);
}

TEST_F(BuiltInTextureTest, EverySignatureDeclaredOnce) {
  // A signature declared twice would fail to enter the table and count an
  // internal error; with every guard open, nothing may collide.
  const BuiltInConfig Configs[] = {
      {Frag, 450, Desktop, kAllTextureExtensions},
      {Vert, 450, Desktop, kAllTextureExtensions},
      {Frag, 430, Desktop, kAllTextureExtensions, nullptr, true},
      {Frag, 120, Desktop, kAllTextureExtensions},
      {Frag, 320, Es, kAllTextureExtensions},
      {Frag, 100, Es, kAllTextureExtensions},
  };
  for (const BuiltInConfig &C : Configs) {
    declareTextures(C);
    EXPECT_EQ(Log.internalErrors, 0u) << "version " << C.version << " api " << C.api;
    // An empty table would have no collisions either, so this makes sure that something was
    // declared.
    EXPECT_FALSE(Rows.empty());
  }
}

// Uses the full declaration with a source, because the name filter is built from the source's
// identifiers. The filter works on names alone: it does not look at which sampler a call uses.
TEST_F(BuiltInTextureTest, OnlyTheNamedLookupsAreDeclaredForASource) {
  ASSERT_TRUE(declare({Frag, 450, Desktop, {}, nullptr}));
  // Taken without a source, where nothing is filtered. It shows that textureGradOffset exists in
  // this configuration, so the zero expected further down can only come from the filter.
  const uint32_t All = overloadCount("textureGradOffset");
  ASSERT_GT(All, 0u);
  ASSERT_TRUE(declare({Frag,
                       450,
                       Desktop,
                       {},
                       "#version 450\nuniform sampler2DRect s; out vec4 o;\n"
                       "void main() { o = texture(s, vec2(0.0)); }\n"}));
  // The shader calls texture once, with a rectangle sampler, and still gets all 56 fragment forms.
  // Picking one overload is left to a later step, which needs the full set.
  EXPECT_EQ(overloadCount("texture"), 56u);
  EXPECT_EQ(overloadCount("textureGradOffset"), 0u);
  EXPECT_EQ(overloadCount("texelFetch"), 0u);
  const BuiltInRow *Rect = function("texture@fn@sampler2DRectvec2");
  ASSERT_NE(Rect, nullptr);
  EXPECT_EQ(Rect->number, bifn::TextureRect);
}

// Checks the parameter as a declared variable, since the signature text alone would not show that
// the variable's record carries the array size as well.
TEST_F(BuiltInTextureTest, GatherOffsetsTakeAnArrayOfFourOffsets) {
  declareTextures({Vert, 450, Desktop, {}});
  const BuiltInRow *R = function("textureGatherOffsets@fn@sampler2Dshadowvec2floativec2[][4]");
  ASSERT_NE(R, nullptr) << dump();
  auto *F = record<FunctionRecord>(R);
  ASSERT_NE(F, nullptr);
  // Must hold before index 3 is used. The four parameters are the sampler, the coordinate, the
  // compare value and the offsets, and the ids are stored in that order.
  ASSERT_EQ(F->parameterCount, 4u);
  auto *Offsets = static_cast<const FullySpecifiedType *>(SymTabGetData(Table, F->parameterIds[3]));
  ASSERT_NE(Offsets, nullptr);
  // The type word holds the element type, ivec2. That it is an array of four is recorded apart
  // from it, in the size field.
  EXPECT_EQ(Offsets->type.typeSpecifier, ty::IVec2);
  EXPECT_EQ(Offsets->arraySize, 4);
}

} // namespace
} // namespace pxc
