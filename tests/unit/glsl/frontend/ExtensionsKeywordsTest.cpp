// Version checks, the feature and extension tables, and keyword
// classification by version, API and extension.
#include "PPTestFixture.h"

#include "glsl/frontend/lex/Extensions.h"

#include <cstring>

namespace pxc {
namespace {

// Pins the result codes that the rest of the version logic reads: 5 available, 2 too early, 4
// deprecated, 1 removed, 0 for a zero word, which carries no version data. The word packs the
// first, deprecating and removing versions in that order.
TEST(FeatureVersionTest, CheckResults) {
  uint32_t From130 = packVersionWord(130, 0, 0);
  EXPECT_EQ(GLSLCheckFeatureVersion(120, 0, From130), 2u);
  // Bounds are inclusive: 130 already counts as available for a feature introduced in 130, just as
  // 140 below counts as removed for one removed in 140.
  EXPECT_EQ(GLSLCheckFeatureVersion(130, 0, From130), 5u);
  uint32_t Deprecated = packVersionWord(100, 130, 0);
  EXPECT_EQ(GLSLCheckFeatureVersion(140, 0, Deprecated), 4u);
  // Same deprecated word and version as the line above, but a second argument of 150 turns the
  // result from 4 into 3.
  EXPECT_EQ(GLSLCheckFeatureVersion(140, 150, Deprecated), 3u);
  EXPECT_EQ(GLSLCheckFeatureVersion(140, 0, packVersionWord(100, 130, 140)), 1u);
  EXPECT_EQ(GLSLCheckFeatureVersion(140, 0, 0), 0u);

  char Text[128];
  StrBuf Buf;
  StrBufInitFixed(&Buf, Text, sizeof(Text));
  // Returns 1 for a deprecation and -1 for a missing feature. The name given fourth is printed in
  // quotes before a colon, while the one given fifth is printed bare.
  EXPECT_EQ(FormatVersionMessage(140, 0, Deprecated, "gl_X", nullptr, &Buf), 1);
  EXPECT_STREQ(Text, "'gl_X' : deprecated as of language version 130\n");
  // Starts the buffer again, so the second comparison sees only its own message.
  StrBufInitFixed(&Buf, Text, sizeof(Text));
  EXPECT_EQ(FormatVersionMessage(120, 0, From130, nullptr, "x", &Buf), -1);
  EXPECT_STREQ(Text, "x requires language version 130\n");
}

TEST(FeatureVersionTest, TableRows) {
  struct {
    GLSLFeature Feature;
    // Api 0 is desktop GLSL and 1 is GLSL ES. Expected uses the codes of CheckResults: DoubleTypes
    // gives 2 at desktop 330, 5 at 400, and 0 in ES, where it has no version data.
    uint32_t Api, Version, Expected;
  } Rows[] = {
      {GLSLFeature::ClipVertexVariable, 0, 130, 4}, {GLSLFeature::ClipVertexVariable, 0, 140, 1},
      {GLSLFeature::FragColorVariable, 1, 300, 1},  {GLSLFeature::FragColorVariable, 0, 420, 1},
      {GLSLFeature::DoubleTypes, 0, 330, 2},        {GLSLFeature::DoubleTypes, 0, 400, 5},
      {GLSLFeature::DoubleTypes, 1, 320, 0},        {GLSLFeature::TokenPasting, 0, 130, 5},
      {GLSLFeature::ProfileInVersion, 0, 140, 2},   {GLSLFeature::ProfileInVersion, 1, 300, 5},
      {GLSLFeature::LineContinuation, 0, 330, 5},   {GLSLFeature::LineContinuation, 1, 100, 2},
      {GLSLFeature::LineNumbersOwnLine, 0, 120, 5}, {GLSLFeature::LineNumbersOwnLine, 0, 330, 1},
      {GLSLFeature::ExtensionOnly, 0, 460, 0},      {GLSLFeature::PositionVariable, 1, 100, 5},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(GLSLCheckFeatureVersion(R.Version, 0, getFeatureVersionWord(R.Api, R.Feature)),
              R.Expected)
        << "feature " << static_cast<uint32_t>(R.Feature);
  // The feature count, used as an index, must yield the zero word.
  EXPECT_EQ(getFeatureVersionWord(0, static_cast<GLSLFeature>(NumGLSLFeatures)), 0u);
}

TEST(ExtensionTableTest, RowsAndSupport) {
  EXPECT_STREQ(getExtensionName(0), "GL_ARB_texture_rectangle");
  EXPECT_STREQ(getExtensionName(80), "??_invariantall");
  EXPECT_STREQ(getExtensionName(97), "GL_ARB_enhanced_layouts");
  // Index 97 is the last row, and the next one gives null, so adding a row means updating these
  // indices.
  EXPECT_EQ(getExtensionName(98), nullptr);
  GLSLExtensionSet None = {{0, 0}};
  uint32_t N = 0;
  EXPECT_TRUE(FindSupportedExtension(1, 310, 0, None, "GL_EXT_geometry_shader", &N));
  EXPECT_EQ(N, uint32_t(EXT_EXT_geometry_shader));
  // Support depends on both version and API: the same name passes at ES 310 but fails at ES 300
  // and at desktop 460.
  EXPECT_FALSE(FindSupportedExtension(1, 300, 0, None, "GL_EXT_geometry_shader", &N));
  EXPECT_FALSE(FindSupportedExtension(0, 460, 0, None, "GL_EXT_geometry_shader", &N));
  // Support can also end: this extension is found at ES 100 but no longer at 320.
  EXPECT_FALSE(FindSupportedExtension(1, 320, 0, None, "GL_EXT_shader_texture_lod", &N));
  EXPECT_TRUE(FindSupportedExtension(1, 100, 0, None, "GL_EXT_shader_texture_lod", &N));
  EXPECT_FALSE(FindSupportedExtension(0, 330, 0, None, "", &N));
  GLSLExtensionSet Off = {{0, 0}};
  // An extension in the set passed fourth is reported as unsupported.
  ExtensionSetAdd(Off, EXT_ARB_texture_rectangle);
  EXPECT_FALSE(FindSupportedExtension(0, 330, 0, Off, "GL_ARB_texture_rectangle", &N));

  GLSLExtensionSet Set = {{0, 0}};
  enableExtensionWithImplied(Set, EXT_ANDROID_extension_pack_es31a);
  EXPECT_TRUE(ExtensionSetHas(Set, EXT_EXT_primitive_bounding_box));
  EXPECT_TRUE(ExtensionSetHas(Set, EXT_EXT_shader_io_blocks));
  // Disabling works in the opposite direction to enabling: whatever depends on shader_io_blocks
  // must go too, including the pack that switched it on.
  disableExtensionWithDependents(Set, EXT_EXT_shader_io_blocks);
  EXPECT_FALSE(ExtensionSetHas(Set, EXT_ANDROID_extension_pack_es31a));
  EXPECT_FALSE(ExtensionSetHas(Set, EXT_EXT_geometry_shader));

  GLSLExtensionSets Sets = {};
  // Only the second version is enabled, and the used set starts empty, so the bit tested below can
  // come only from the dependency check.
  ExtensionSetAdd(Sets.enabled, EXT_EXT_shader_pixel_local_storage2);
  EXPECT_FALSE(checkExtensionDependencies(EXT_EXT_shader_pixel_local_storage, Sets, nullptr));
  EXPECT_TRUE(ExtensionSetHas(Sets.used, EXT_EXT_shader_pixel_local_storage2));
}

class KeywordTest : public PPTest {
protected:
  // Code of the first token of Source after classification, and whether
  // classification passed.
  std::pair<uint32_t, bool> classify(const std::string &Source, uint32_t Api) {
    // Must come first, because the profile, version and enabled extensions read below are the
    // state this run leaves behind.
    PPResult R = run(Source, Api);
    GLSLExtensionSets Sets = {Data.state->enabledExtensions, {}, {}};
    std::vector<ScannerToken> Tokens = R.Tokens;
    bool Ok = ClassifyKeywords(Log, Tokens.data(), uint32_t(Tokens.size()), Data.languageProfile,
                               Data.state->languageVersion, Sets);
    // Saved before the log is freed. The log is then set up afresh, so errors from one case do not
    // add to the next.
    LastErrors = Log->errors;
    InfoLogFree(Log);
    InfoLogInit(Log);
    // The code is that of the last token, or 0 when there are none, so a source may put qualifiers
    // in front of the word under test.
    return {Tokens.empty() ? 0u : Tokens.back().code, Ok};
  }
  uint32_t LastErrors = 0;
};

TEST_F(KeywordTest, ClassificationByVersionApiAndExtension) {
  struct {
    const char *Source;
    uint32_t Api;
    uint32_t Code; // of the last token
    // Independent of Code: flat at ES 100 stays an identifier and fails, while itu_601 at desktop
    // 330 is an ordinary identifier and passes. For row_major outside a layout, the last token is
    // just the semicolon, so Ok carries the result.
    bool Ok;
  } Cases[] = {
      {"#version 100\nflat", 1, TK_Identifier, false},
      {"#version 100\nsampler3D", 1, TK_Identifier, false},
      {"#version 100\n#extension GL_OES_texture_3D : enable\nsampler3D", 1, TK_KW_Sampler3D, true},
      {"#version 400\ndouble", 0, TK_KW_Double, true},
      {"#version 330\ndouble", 0, TK_Identifier, false},
      {"#version 330\n#extension GL_ARB_gpu_shader_fp64 : enable\ndouble", 0, TK_KW_Double, true},
      {"#version 110\nswitch", 0, TK_Identifier, false},
      {"#version 130\nswitch", 0, TK_KW_Switch, true},
      {"#version 330\nitu_601", 0, TK_Identifier, true},
      {"#version 300 es\n#extension GL_EXT_YUV_target : enable\nitu_601", 1, TK_KW_Itu_601, true},
      {"#version 330\nmat2x2", 0, TK_KW_Mat2, true},
      {"#version 330\ntrue", 0, TK_BoolLiteral, true},
      {"#version 150\nlayout(row_major) uniform", 0, TK_KW_Uniform, true},
      {"#version 150\nfloat row_major;", 0, TK_Semicolon, false},
  };
  for (const auto &C : Cases) {
    auto [Code, Ok] = classify(C.Source, C.Api);
    EXPECT_EQ(Code, C.Code) << C.Source;
    EXPECT_EQ(Ok, C.Ok) << C.Source;
  }
  // Both words are reported, so classification must carry on after its first error.
  classify("#version 110\nasm goto", 0);
  EXPECT_EQ(LastErrors, 2u);
}

TEST(KeywordTableTest, LookupIsExact) {
  EXPECT_NE(lookupKeyword("sampler2D", 9), nullptr);
  // A prefix of a keyword, or a keyword with a trailing character, must not match. Reserved words
  // are looked up separately, under the same rule.
  EXPECT_EQ(lookupKeyword("sampler2", 8), nullptr);
  EXPECT_EQ(lookupKeyword("sampler2DX", 10), nullptr);
  EXPECT_NE(lookupReservedWord("superp", 6), nullptr);
  EXPECT_EQ(lookupReservedWord("super", 5), nullptr);
}

} // namespace
} // namespace pxc
