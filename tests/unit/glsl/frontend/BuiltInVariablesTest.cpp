//===- BuiltInVariablesTest.cpp -------------------------------------------===//
//
// The built-in variables, blocks and constants each configuration
// receives: ids, storage, precisions, array sizes from the limit words,
// guards, the source filter, marks and the state's tracked ids.
//
//===----------------------------------------------------------------------===//
#include "BuiltInFixture.h"

#include "glsl/frontend/sema/Declarations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pxc {
namespace {

// Builds one table row's configuration. The members not set here, such as compatibility, keep the
// values BuiltInConfig starts with, so a test that needs them sets them afterwards. A null source,
// the default, switches off the filter by name: gl_VertexID is expected at version 450 without a
// source, but is absent when the source is an empty main.
BuiltInConfig variablesConfig(uint32_t Stage, uint32_t Version, uint32_t Api,
                              std::vector<uint32_t> Extensions = {}, const char *Source = nullptr) {
  BuiltInConfig C;
  C.stage = Stage;
  C.version = Version;
  C.api = Api;
  C.extensions = std::move(Extensions);
  C.source = Source;
  return C;
}

// Text for the failure traces. A fragment row for GLSL ES 3.10 with one extension reads "stage N
// version 310 es +name", with the stage as its number. The source and the compatibility flag are
// not printed, so two configurations that differ just in those look the same in a trace.
std::string describeVariablesConfig(const BuiltInConfig &C) {
  std::string S = "stage " + std::to_string(C.stage) + " version " + std::to_string(C.version) +
                  (C.api == Es ? " es" : "");
  for (uint32_t E : C.extensions)
    S += std::string(" +") + getExtensionName(E);
  return S;
}

// Adds two readers on top of the fixture's lookups by name. The tests call declare many times in
// one body and rely on each call replacing the symbols of the one before: a name found after one
// call can be expected to be missing after the next. Limit words, precision words and state
// options that a test writes stay in force for its later calls until it writes them again.
class BuiltInVariablesTest : public BuiltInFixture {
protected:
  // The constant's value as int words (empty when it has none).
  std::vector<int32_t> constantWords(const std::string &Name) const {
    // Stays empty both for an unknown name and for a symbol without a value, so a comparison with
    // the expected words fails as an ordinary mismatch, with no null pointer read.
    std::vector<int32_t> Words;
    const FullySpecifiedType *V = variable(Name);
    if (!V || !V->constantValue)
      return Words;
    // constantSize counts bytes and a word has 4, so a uvec3 of 12 bytes gives 3 words. The copy
    // goes through memcpy because the value is raw storage, and unsigned components come back as
    // int32_t with the same bits.
    Words.resize(V->constantSize / 4);
    std::memcpy(Words.data(), V->constantValue, Words.size() * 4);
    return Words;
  }
  // Lists the members in declaration order. A missing row gives an empty list, which is how the
  // block tests express "no block" as {}. An unnamed member becomes "", since a std::string must
  // not be built from null and the later names have to keep their positions.
  std::vector<std::string> memberNames(const std::string &Symbol) const {
    std::vector<std::string> Names;
    if (const auto *S = record<StructDefinition>(row(Symbol)))
      for (uint32_t I = 0; I < S->memberCount; ++I)
        Names.push_back(S->members[I].name ? S->members[I].name : "");
    return Names;
  }
};

// An unsized array has the size -1 as well, as gl_ClipDistance and gl_TexCoord show in the first
// table. The size alone therefore cannot tell the two apart, and tests that care compare arrayKind
// with AK_Unsized.
constexpr int32_t kNotAnArray = -1; // the fixture's array size of a non-array

// One variable as a configuration declares it.
struct StageVariableCase {
  BuiltInConfig config;
  const char *name;
  // The expected id depends on the stage as well as on the name: gl_Position is Position in the
  // vertex stage and GeometryPosition in the geometry stage. Rows with bivar::None expect a symbol
  // without an id of its own, such as gl_Layer or the constant gl_VerticesIn.
  uint32_t id;
  // Given as a plain number, so renumbering the storage qualifiers means editing this table, while
  // the tests that use the GSQ_ names follow by themselves.
  uint32_t storage;
  // The spelling the fixture gives a type. Block instances such as gl_in read "struct" whatever
  // their definition is, so the link to the definition is tested elsewhere through structId.
  const char *type;
  // 0 means no precision, 1 is lowp and 3 is highp, with 2 between them. Booleans and structs
  // mostly stand at 0 here, even on desktop, because they take none.
  uint32_t precision;
  int32_t arraySize;
};

// Desktop built-ins that take a precision are highp (GLSL 4.30 section
// 4.7.2: precisions have no effect there); GLSL ES ones keep the words'
// precisions, 0 with the words all 0.
TEST_F(BuiltInVariablesTest, EachStageDeclaresItsVariables) {
  const uint32_t V = BIS_Vertex, F = BIS_Fragment, C = BIS_Compute, G = BIS_Geometry,
                 TC = BIS_TessControl, TE = BIS_TessEvaluation;
  // The braces fill StageVariableCase in the order of its fields. Array sizes that come from limit
  // words are the fixture's own values here, such as 32 for gl_FragData and 3 for the geometry
  // stage's gl_in, so changing the fixture's limits changes these rows too.
  const StageVariableCase Cases[] = {
      // Vertex.
      {variablesConfig(V, 450, Desktop), "gl_Position", bivar::Position, 10, "vec4", 3,
       kNotAnArray},
      {variablesConfig(V, 450, Desktop), "gl_PointSize", bivar::PointSize, 10, "float", 3,
       kNotAnArray},
      {variablesConfig(V, 450, Desktop), "gl_ClipDistance", bivar::ClipDistance, 10, "float", 3,
       -1},
      {variablesConfig(V, 450, Desktop), "gl_VertexID", bivar::VertexID, 9, "int", 3, kNotAnArray},
      {variablesConfig(V, 450, Desktop), "gl_InstanceID", bivar::InstanceID, 9, "int", 3,
       kNotAnArray},
      {variablesConfig(V, 450, Desktop), "gl_Color", bivar::Color, 9, "vec4", 3, kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_Vertex", bivar::Vertex, 9, "vec4", 3, kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_Normal", bivar::Normal, 9, "vec3", 3, kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_MultiTexCoord7", bivar::MultiTexCoord7, 9, "vec4", 3,
       kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_FogCoord", bivar::FogCoord, 9, "float", 3,
       kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_ClipVertex", bivar::ClipVertex, 1, "vec4", 3,
       kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_BackSecondaryColor", bivar::BackSecondaryColor, 10,
       "vec4", 3, kNotAnArray},
      {variablesConfig(V, 110, Desktop), "gl_TexCoord", bivar::TexCoord, 10, "vec4", 3, -1},
      {variablesConfig(V, 110, Desktop), "gl_FogFragCoord", bivar::FogFragCoord, 10, "float", 3,
       kNotAnArray},
      {variablesConfig(V, 300, Es, {EXT_OVR_multiview2}), "gl_ViewID_OVR", bivar::ViewID, 9, "uint",
       3, kNotAnArray},
      {variablesConfig(V, 310, Es, {EXT_EXT_fragment_shading_rate}), "gl_PrimitiveShadingRateEXT",
       bivar::PrimitiveShadingRate, 10, "int", 3, kNotAnArray},
      // Fragment.
      {variablesConfig(F, 450, Desktop), "gl_FragCoord", bivar::FragCoord, 11, "vec4", 3,
       kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_ClipDistance", bivar::ClipDistance, 11, "float", 3,
       -1},
      {variablesConfig(F, 450, Desktop), "gl_PrimitiveID", bivar::PrimitiveID, 11, "int", 3,
       kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_FrontFacing", bivar::FrontFacing, 1, "bool", 0,
       kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_FragDepth", bivar::FragDepth, 1, "float", 3,
       kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_SampleMask", bivar::SampleMask, 1, "int", 3, 1},
      {variablesConfig(F, 450, Desktop), "gl_SampleMaskIn", bivar::SampleMaskIn, 1, "int", 3, 1},
      {variablesConfig(F, 450, Desktop), "gl_NumSamples", bivar::NumSamples, 7, "int", 3,
       kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_Layer", bivar::None, 11, "int", 3, kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_QZMLayer", bivar::QZMLayer, 1, "int", 3, kNotAnArray},
      {variablesConfig(F, 450, Desktop), "gl_ViewportIndex", bivar::None, 11, "int", 3,
       kNotAnArray},
      {variablesConfig(F, 110, Desktop), "gl_FragData", bivar::FragData, 12, "vec4", 3, 32},
      {variablesConfig(F, 110, Desktop), "gl_TexCoord", bivar::TexCoord, 11, "vec4", 3, -1},
      {variablesConfig(F, 110, Desktop), "gl_Color", bivar::Color, 11, "vec4", 3, kNotAnArray},
      {variablesConfig(F, 100, Es), "gl_FragColor", bivar::FragColor, 12, "vec4", 2, kNotAnArray},
      {variablesConfig(F, 100, Es), "gl_LastFragData", bivar::LastFragData, 11, "vec4", 2, 32},
      {variablesConfig(F, 100, Es), "gl_PointCoord", bivar::PointCoord, 11, "vec2", 0, kNotAnArray},
      {variablesConfig(F, 300, Es), "gl_FragDepth", bivar::FragDepth, 1, "float", 3, kNotAnArray},
      {variablesConfig(F, 310, Es), "gl_HelperInvocation", bivar::HelperInvocation, 1, "bool", 0,
       kNotAnArray},
      {variablesConfig(F, 310, Es, {EXT_OES_sample_variables}), "gl_SamplePosition",
       bivar::SamplePosition, 1, "vec2", 0, kNotAnArray},
      {variablesConfig(F, 310, Es, {EXT_ARM_shader_framebuffer_fetch_depth_stencil}),
       "gl_LastFragStencilARM", bivar::LastFragStencil, 1, "int", 1, kNotAnArray},
      {variablesConfig(F, 310, Es, {EXT_ARM_shader_framebuffer_fetch_depth_stencil}),
       "gl_LastFragDepthARM", bivar::LastFragDepth, 1, "float", 3, kNotAnArray},
      {variablesConfig(F, 310, Es, {EXT_VEM_tile_region_protection}), "gl_PRGIsProtected",
       bivar::PRGIsProtected, 11, "bool", 1, kNotAnArray},
      {variablesConfig(F, 310, Es, {EXT_EXT_fragment_shading_rate}), "gl_ShadingRateEXT",
       bivar::ShadingRate, 11, "int", 3, kNotAnArray},
      // Compute.
      {variablesConfig(C, 430, Desktop), "gl_NumWorkGroups", bivar::NumWorkGroups, 7, "uvec3", 3,
       kNotAnArray},
      {variablesConfig(C, 430, Desktop), "gl_WorkGroupSize", bivar::None, 2, "uvec3", 3,
       kNotAnArray},
      {variablesConfig(C, 310, Es), "gl_WorkGroupID", bivar::WorkGroupID, 21, "uvec3", 3,
       kNotAnArray},
      {variablesConfig(C, 310, Es), "gl_LocalInvocationID", bivar::LocalInvocationID, 21, "uvec3",
       3, kNotAnArray},
      {variablesConfig(C, 310, Es), "gl_GlobalInvocationID", bivar::GlobalInvocationID, 21, "uvec3",
       3, kNotAnArray},
      {variablesConfig(C, 420, Desktop, {EXT_ARB_compute_shader}), "gl_LocalInvocationIndex",
       bivar::LocalInvocationIndex, 21, "uint", 3, kNotAnArray},
      // Geometry.
      {variablesConfig(G, 450, Desktop), "gl_Position", bivar::GeometryPosition, 10, "vec4", 3,
       kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_PrimitiveID", bivar::None, 10, "int", 3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_Layer", bivar::None, 10, "int", 3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_PrimitiveIDIn", bivar::PrimitiveIDIn, 14, "int", 3,
       kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, 14, "int",
       3, -1},
      {variablesConfig(G, 450, Desktop), "gl_InvocationID", bivar::GeometryInvocationID, 14, "int",
       3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_VerticesIn", bivar::None, 2, "int", 3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_QZMViewportIndex", bivar::QZMViewportIndex, 1, "int",
       3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_MaxViewports", bivar::None, 2, "int", 3, kNotAnArray},
      {variablesConfig(G, 450, Desktop), "gl_in", bivar::PerVertexIn, 14, "struct", 0, 3},
      {variablesConfig(G, 150, Desktop, {EXT_ARB_geometry_shader4}), "gl_PositionIn",
       bivar::PositionIn, 14, "vec4", 3, 3},
      {variablesConfig(G, 150, Desktop, {EXT_ARB_geometry_shader4}), "gl_PointSizeIn",
       bivar::PointSizeIn, 14, "float", 3, 3},
      // Tessellation control.
      {variablesConfig(TC, 400, Desktop), "gl_PatchVerticesIn", bivar::TessControlPatchVerticesIn,
       7, "int", 3, kNotAnArray},
      {variablesConfig(TC, 400, Desktop), "gl_InvocationID", bivar::TessControlInvocationID, 15,
       "int", 3, kNotAnArray},
      {variablesConfig(TC, 400, Desktop), "gl_TessLevelOuter", bivar::TessLevelOuter, 18, "float",
       3, 4},
      {variablesConfig(TC, 400, Desktop), "gl_TessLevelInner", bivar::TessLevelInner, 18, "float",
       3, 2},
      {variablesConfig(TC, 400, Desktop), "gl_PrimitiveID", bivar::PrimitiveID, 15, "int", 3,
       kNotAnArray},
      {variablesConfig(TC, 400, Desktop), "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, 15,
       "int", 3, -1},
      {variablesConfig(TC, 400, Desktop), "gl_in", bivar::PerVertexIn, 15, "struct", 0, 32},
      {variablesConfig(TC, 400, Desktop), "gl_out", bivar::PerVertexOut, 16, "struct", 0, 32},
      {variablesConfig(TC, 320, Es), "gl_BoundingBox", bivar::BoundingBox, 1, "vec4", 3, 2},
      {variablesConfig(TC, 310, Es, {EXT_EXT_primitive_bounding_box}), "gl_BoundingBoxEXT",
       bivar::BoundingBox, 1, "vec4", 3, 2},
      // Tessellation evaluation.
      {variablesConfig(TE, 400, Desktop), "gl_PatchVerticesIn", bivar::TessEvalPatchVerticesIn, 7,
       "int", 3, kNotAnArray},
      {variablesConfig(TE, 400, Desktop), "gl_TessCoord", bivar::TessCoord, 17, "vec3", 3,
       kNotAnArray},
      {variablesConfig(TE, 400, Desktop), "gl_TessLevelOuter", bivar::TessLevelOuter, 19, "float",
       3, 4},
      {variablesConfig(TE, 400, Desktop), "gl_PrimitiveID", bivar::PrimitiveID, 17, "int", 3,
       kNotAnArray},
      {variablesConfig(TE, 400, Desktop), "gl_QZMPrimID_TcOut", bivar::QZMPrimIDTcOut, 19, "int", 3,
       kNotAnArray},
      {variablesConfig(TE, 400, Desktop), "gl_in", bivar::PerVertexIn, 17, "struct", 0, 32},
      {variablesConfig(TE, 400, Desktop), "gl_Position", bivar::Position, 10, "vec4", 3,
       kNotAnArray},
      {variablesConfig(TE, 400, Desktop), "gl_PointSize", bivar::PointSize, 10, "float", 3,
       kNotAnArray},
  };
  for (const StageVariableCase &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    // A failed assertion leaves the whole test, so the rows after the first configuration that
    // cannot be declared are not tried. The checks further down use EXPECT and let the loop go on.
    ASSERT_TRUE(declare(Case.config));
    const BuiltInRow *R = row(Case.name);
    // Has to be an assertion because the lines below read through R. The dump shows which symbols
    // were declared instead.
    ASSERT_NE(R, nullptr) << dump();
    EXPECT_EQ(R->kind, uint32_t(SK_Variable));
    EXPECT_EQ(R->number, Case.id);
    EXPECT_EQ(R->storage, Case.storage);
    EXPECT_EQ(R->type, Case.type);
    EXPECT_EQ(R->precision, Case.precision);
    EXPECT_EQ(R->arraySize, Case.arraySize);
    EXPECT_EQ(messages(), "");
  }
}

// Names a configuration must not declare: another stage's variables,
// versions before or after a feature, a missing extension.
TEST_F(BuiltInVariablesTest, GuardsKeepVariablesOut) {
  const uint32_t V = BIS_Vertex, F = BIS_Fragment, C = BIS_Compute, G = BIS_Geometry,
                 TC = BIS_TessControl;
  // Several rows are the counterpart of one in the stage table. gl_ViewID_OVR is missing at GLSL
  // ES 3.00 here and present there once EXT_OVR_multiview2 is on; gl_WorkGroupSize is missing at
  // 420 and present at 430. When a guard changes, both tables usually need the edit.
  const struct {
    BuiltInConfig config;
    const char *name;
  } Cases[] = {
      {variablesConfig(V, 140, Desktop), "gl_Vertex"},
      {variablesConfig(V, 140, Desktop), "gl_TexCoord"},
      {variablesConfig(V, 120, Desktop), "gl_VertexID"},
      {variablesConfig(V, 120, Desktop), "gl_ClipDistance"},
      {variablesConfig(V, 300, Es), "gl_ViewID_OVR"},
      {variablesConfig(V, 450, Desktop), "gl_FragCoord"},
      {variablesConfig(V, 130, Desktop), "gl_InstanceID"},
      {variablesConfig(F, 300, Es), "gl_FragColor"},
      {variablesConfig(F, 300, Es), "gl_FragData"},
      {variablesConfig(F, 300, Es), "gl_LastFragData"},
      {variablesConfig(F, 100, Es), "gl_FragDepth"},
      {variablesConfig(F, 310, Es), "gl_PrimitiveID"},
      {variablesConfig(F, 310, Es), "gl_SampleID"},
      {variablesConfig(F, 450, Desktop), "gl_HelperInvocation"},
      {variablesConfig(F, 450, Desktop), "gl_Position"},
      {variablesConfig(F, 450, Desktop), "gl_LastFragDepthARM"},
      {variablesConfig(C, 420, Desktop), "gl_WorkGroupSize"},
      {variablesConfig(C, 300, Es), "gl_LocalInvocationID"},
      {variablesConfig(G, 310, Es), "gl_in"},
      {variablesConfig(G, 310, Es), "gl_InvocationID"},
      {variablesConfig(G, 320, Es), "gl_VerticesIn"},
      {variablesConfig(G, 450, Desktop), "gl_PositionIn"},
      {variablesConfig(G, 400, Desktop), "gl_ViewportIndex"},
      {variablesConfig(TC, 310, Es), "gl_BoundingBox"},
      {variablesConfig(TC, 400, Desktop), "gl_QZMPrimID_TcOut"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    // The run must succeed first, since a declaration that stopped early would leave the name out
    // as well and the check below would pass for the wrong reason. These configurations have no
    // source, so the filter by name cannot be the cause of an absence either.
    ASSERT_TRUE(declare(Case.config));
    EXPECT_FALSE(has(Case.name)) << dump();
  }
}

// Each symbol carries the word of the feature whose guard admitted it.
TEST_F(BuiltInVariablesTest, FeatureWordsOfTheGuards) {
  const struct {
    BuiltInConfig config;
    const char *name;
    // The feature expected to have let the symbol in. ExtensionOnly stands for symbols that an
    // extension alone brings, such as gl_LastFragDepthARM and gl_SubgroupSize.
    GLSLFeature feature;
  } Cases[] = {
      {variablesConfig(BIS_Vertex, 450, Desktop), "gl_VertexID", GLSLFeature::VertexIDVariable},
      {variablesConfig(BIS_Vertex, 300, Es), "gl_InstanceID", GLSLFeature::InstanceIDVariable},
      {variablesConfig(BIS_Vertex, 110, Desktop), "gl_MultiTexCoord3",
       GLSLFeature::MultiTexCoordAttributes},
      {variablesConfig(BIS_Vertex, 110, Desktop), "gl_ModelViewMatrix",
       GLSLFeature::ModelViewMatrixUniform},
      {variablesConfig(BIS_Vertex, 110, Desktop), "gl_LightSource",
       GLSLFeature::LightSourceUniform},
      {variablesConfig(BIS_Fragment, 300, Es), "gl_FragCoord", GLSLFeature::FragCoordVariable},
      {variablesConfig(BIS_Fragment, 320, Es), "gl_SampleID", GLSLFeature::SampleShadingVariables},
      {variablesConfig(BIS_Fragment, 320, Es), "gl_DepthRange", GLSLFeature::DepthRangeUniform},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_ARM_shader_framebuffer_fetch_depth_stencil}),
       "gl_LastFragDepthARM", GLSLFeature::ExtensionOnly},
      {variablesConfig(BIS_Compute, 310, Es), "gl_WorkGroupSize", GLSLFeature::ComputeShaders},
      {variablesConfig(BIS_Compute, 310, Es), "gl_MaxComputeWorkGroupCount",
       GLSLFeature::ComputeShaders},
      {variablesConfig(BIS_TessControl, 400, Desktop), "gl_MaxTessGenLevel",
       GLSLFeature::TessellationShaders},
      {variablesConfig(BIS_TessControl, 320, Es), "gl_BoundingBox",
       GLSLFeature::BoundingBoxVariable},
      {variablesConfig(BIS_Geometry, 400, Desktop), "gl_InvocationID",
       GLSLFeature::GeometryInvocations},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_KHR_shader_subgroup_basic}), "gl_SubgroupSize",
       GLSLFeature::ExtensionOnly},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    declare(Case.config);
    const BuiltInRow *R = row(Case.name);
    ASSERT_NE(R, nullptr);
    // The expected word is looked up for the API of the row, since one feature can have different
    // version ranges on desktop and in GLSL ES. As the lookup is the same table the guards are
    // built on, this checks which feature was attached and not the versions themselves.
    EXPECT_EQ(R->featureWord, getFeatureVersionWord(Case.config.api, Case.feature));
  }
}

// gl_Vertex goes away in core desktop GLSL at 140 and returns at 150 under the compatibility flag.
// The flag does not alter the feature word, which still gives 140 as the version of removal.
TEST_F(BuiltInVariablesTest, RemovedFixedFunctionAttributeNeedsCompatibility) {
  declare(variablesConfig(BIS_Vertex, 140, Desktop));
  EXPECT_FALSE(has("gl_Vertex"));
  BuiltInConfig C = variablesConfig(BIS_Vertex, 150, Desktop);
  // Set by hand because variablesConfig has no parameter for it. Without this line the run at 150
  // would be a core one, and gl_Vertex would be past its removal version of 140.
  C.compatibility = true;
  declare(C);
  const BuiltInRow *R = row("gl_Vertex");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->number, uint32_t(bivar::Vertex));
  // The symbol carries the word of the feature that admitted it.
  EXPECT_EQ(versionWordRemoved(R->featureWord), 140u);
}

// At 140 the language itself provides gl_InstanceID, and turning on the ARB extension adds no
// second spelling. At 130 the ARB extension brings both the plain and the ARB name, while the NV
// name appears just when NV is on without ARB. With neither extension no spelling exists.
TEST_F(BuiltInVariablesTest, InstanceIdFromTheDrawInstancedExtensions) {
  const struct {
    uint32_t version;
    std::vector<uint32_t> extensions;
    std::vector<const char *> declared;
    std::vector<const char *> absent;
  } Cases[] = {
      {140, {}, {"gl_InstanceID"}, {"gl_InstanceIDARB", "gl_InstanceIDNV"}},
      {140, {EXT_ARB_draw_instanced}, {"gl_InstanceID"}, {"gl_InstanceIDARB"}},
      {130, {EXT_ARB_draw_instanced}, {"gl_InstanceID", "gl_InstanceIDARB"}, {"gl_InstanceIDNV"}},
      {130,
       {EXT_ARB_draw_instanced, EXT_NV_draw_instanced},
       {"gl_InstanceID", "gl_InstanceIDARB"},
       {"gl_InstanceIDNV"}},
      {130, {EXT_NV_draw_instanced}, {"gl_InstanceIDNV"}, {"gl_InstanceID", "gl_InstanceIDARB"}},
      {130, {}, {}, {"gl_InstanceID", "gl_InstanceIDARB", "gl_InstanceIDNV"}},
  };
  // The traces name the configuration alone, so the inner checks print the variable's name
  // themselves.
  for (const auto &Case : Cases) {
    BuiltInConfig C = variablesConfig(BIS_Vertex, Case.version, Desktop, Case.extensions);
    SCOPED_TRACE(describeVariablesConfig(C));
    declare(C);
    for (const char *Name : Case.declared) {
      const BuiltInRow *R = row(Name);
      ASSERT_NE(R, nullptr) << Name;
      // The spellings are aliases: whichever of them the configuration declares, it carries the
      // one id InstanceID, so code that goes by the id need not know the extension.
      EXPECT_EQ(R->number, uint32_t(bivar::InstanceID));
    }
    for (const char *Name : Case.absent)
      EXPECT_FALSE(has(Name)) << Name;
  }
}

// Precision words of the driver replace the defaults; 0 keeps them.
TEST_F(BuiltInVariablesTest, PrecisionWordsAndDefaults) {
  // Each row sets one precision word and reads one variable. For gl_VertexID, the int word 2 gives
  // 2 on GLSL ES 3.00 but 3 on desktop 450, and the word 0 gives the language's own 3 on GLSL ES.
  // gl_PointSize shows a default that depends on the version: 2 at GLSL ES 1.00 and 3 at 3.00.
  const struct {
    BuiltInConfig config;
    BuiltInPrecisionWord word; // set to `set` before declaring
    uint32_t set;
    const char *name;
    uint32_t precision;
  } Cases[] = {
      {variablesConfig(BIS_Fragment, 100, Es), BIPW_FragmentOutput, 0, "gl_FragColor", 2},
      {variablesConfig(BIS_Fragment, 100, Es), BIPW_FragmentOutput, 3, "gl_FragColor", 3},
      {variablesConfig(BIS_Fragment, 120, Desktop), BIPW_FragmentOutput, 0, "gl_FragColor", 3},
      {variablesConfig(BIS_Fragment, 300, Es), BIPW_FragmentOutput, 0, "gl_FragDepth", 3},
      {variablesConfig(BIS_Fragment, 100, Es), BIPW_FragmentOutput, 1, "gl_FragData", 1},
      {variablesConfig(BIS_Vertex, 100, Es), BIPW_PointSize, 0, "gl_PointSize", 2},
      {variablesConfig(BIS_Vertex, 100, Es), BIPW_PointSize, 1, "gl_PointSize", 1},
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_PointSize, 0, "gl_PointSize", 3},
      // The per-vertex block (here from an extension) keeps gl_PointSize highp.
      {variablesConfig(BIS_Vertex, 100, Es, {EXT_EXT_shader_io_blocks}), BIPW_PointSize, 0,
       "gl_PointSize", 3},
      {variablesConfig(BIS_Vertex, 100, Es), BIPW_Position, 0, "gl_Position", 3},
      {variablesConfig(BIS_Vertex, 100, Es), BIPW_Position, 2, "gl_Position", 2},
      {variablesConfig(BIS_Vertex, 100, Es), BIPW_Attribute, 2, "gl_Color", 2},
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_Int, 2, "gl_VertexID", 2},
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_Int, 2, "gl_MaxDrawBuffers", 2},
      // Without an int word the integer variables take the precisions GLSL
      // ES declares them with (ES 3.00 and 3.20 section 7.1, 3.20 section
      // 7.4): highp but gl_SampleID and gl_NumSamples, lowp. Constants fold
      // and keep the word.
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_Int, 0, "gl_VertexID", 3},
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_Int, 0, "gl_InstanceID", 3},
      {variablesConfig(BIS_Vertex, 300, Es), BIPW_Int, 0, "gl_MaxDrawBuffers", 0},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_PrimitiveID", 3},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_Layer", 3},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_SampleMaskIn", 3},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_SampleMask", 3},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_SampleID", 1},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 0, "gl_NumSamples", 1},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_OES_sample_variables}), BIPW_Int, 0,
       "gl_SampleMaskIn", 3},
      {variablesConfig(BIS_Geometry, 320, Es), BIPW_Int, 0, "gl_PrimitiveIDIn", 3},
      {variablesConfig(BIS_Geometry, 320, Es), BIPW_Int, 0, "gl_Layer", 3},
      {variablesConfig(BIS_Geometry, 310, Es, {EXT_EXT_geometry_shader}), BIPW_Int, 0,
       "gl_PrimitiveIDIn", 3},
      // The driver's word is used as given, below or above the language's.
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 1, "gl_PrimitiveID", 1},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 2, "gl_SampleMaskIn", 2},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 3, "gl_SampleID", 3},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_Int, 2, "gl_NumSamples", 2},
      {variablesConfig(BIS_Fragment, 100, Es), BIPW_PointCoord, 0, "gl_PointCoord", 0},
      {variablesConfig(BIS_Fragment, 100, Es), BIPW_PointCoord, 2, "gl_PointCoord", 2},
      // Desktop GLSL gives precisions no effect (GLSL 4.30 section 4.7.2):
      // whatever the words say, every built-in that takes one is highp.
      {variablesConfig(BIS_Vertex, 110, Desktop), BIPW_Varying, 1, "gl_TexCoord", 3},
      {variablesConfig(BIS_Vertex, 450, Desktop), BIPW_Int, 2, "gl_VertexID", 3},
      {variablesConfig(BIS_Vertex, 450, Desktop), BIPW_Int, 2, "gl_MaxDrawBuffers", 3},
      {variablesConfig(BIS_Fragment, 400, Desktop), BIPW_Int, 0, "gl_SampleID", 3},
      {variablesConfig(BIS_Vertex, 110, Desktop), BIPW_FixedFunction, 1, "gl_ModelViewMatrix", 3},
      {variablesConfig(BIS_Fragment, 120, Desktop), BIPW_PointCoord, 0, "gl_PointCoord", 3},
      {variablesConfig(BIS_Fragment, 120, Desktop), BIPW_PointCoord, 2, "gl_PointCoord", 3},
      {variablesConfig(BIS_Fragment, 400, Desktop), BIPW_SamplePosition, 2, "gl_SamplePosition", 3},
      {variablesConfig(BIS_Fragment, 450, Desktop), BIPW_FragmentOutput, 0, "gl_FrontFacing", 0},
      {variablesConfig(BIS_Fragment, 320, Es), BIPW_SamplePosition, 3, "gl_SamplePosition", 3},
      {variablesConfig(BIS_Geometry, 320, Es), BIPW_Position, 2, "gl_Position", 2},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    // The words outlive a declaration, so they are cleared before each row. Without this, a word
    // set by an earlier row would still be in force, and a failure could come from a word other
    // than the one the row names.
    for (uint32_t &W : Data.builtInPrecisions)
      W = 0;
    // Must come before declare, which reads the words while it creates the symbols.
    Data.builtInPrecisions[Case.word] = Case.set;
    declare(Case.config);
    const BuiltInRow *R = row(Case.name);
    ASSERT_NE(R, nullptr) << dump();
    EXPECT_EQ(R->precision, Case.precision);
  }
}

// Inputs are never assignable; the read-only mark matters for variables
// without storage, which otherwise are.
TEST_F(BuiltInVariablesTest, FlatAndReadOnlyMarks) {
  // The same name can differ by stage: gl_PrimitiveID is flat in both the fragment and the
  // geometry stage, but read-only just in the fragment stage, where it is an input. In the
  // geometry stage the shader writes it. gl_QZMViewportIndex is flat while gl_QZMLayer is not.
  const struct {
    BuiltInConfig config;
    const char *name;
    bool flat;
    bool readOnly;
  } Cases[] = {
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_PrimitiveID", true, true},
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_Layer", true, true},
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_ViewportIndex", true, true},
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_FrontFacing", false, true},
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_FragDepth", false, false},
      {variablesConfig(BIS_Fragment, 450, Desktop), "gl_SampleMask", false, false},
      {variablesConfig(BIS_Fragment, 310, Es), "gl_HelperInvocation", false, true},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_ARM_shader_framebuffer_fetch_depth_stencil}),
       "gl_LastFragDepthARM", false, true},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_ARM_shader_framebuffer_fetch_depth_stencil}),
       "gl_LastFragStencilARM", false, true},
      {variablesConfig(BIS_Geometry, 450, Desktop), "gl_PrimitiveID", true, false},
      {variablesConfig(BIS_Geometry, 450, Desktop), "gl_Layer", true, false},
      {variablesConfig(BIS_Geometry, 450, Desktop), "gl_QZMViewportIndex", true, false},
      {variablesConfig(BIS_Geometry, 450, Desktop), "gl_QZMLayer", false, false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    declare(Case.config);
    const FullySpecifiedType *V = variable(Case.name);
    ASSERT_NE(V, nullptr);
    // AB_Flat is one bit among the auxiliary qualifiers, so it is masked out and turned into a
    // bool before the comparison; other qualifier bits on the variable do not matter here.
    EXPECT_EQ((V->type.auxiliaryQualifiers & AB_Flat) != 0, Case.flat);
    EXPECT_EQ(V->lvalueStatus == LVS_NotAssignable, Case.readOnly);
  }
}

// With a token stream, "used" rows need their name in the source and
// "always" rows do not.
TEST_F(BuiltInVariablesTest, SourceFilterFollowsEachRow) {
  // A source that names no built-in is not the same as no source: the null default turns the
  // filter off, while this text turns it on and leaves just the rows that are declared regardless.
  const char *const Empty = "void main() { }\n";
  // Names six of the built-ins that the table marks as filtered. gl_PrimitiveID is filtered too
  // but does not occur here, so the second check below says nothing about it.
  const char *const Named = "void main() { gl_VertexID; gl_ClipDistance; gl_FragCoord; "
                            "gl_MaxDrawBuffers; gl_NumWorkGroups; gl_TessLevelOuter; }\n";
  const struct {
    uint32_t stage;
    uint32_t version;
    const char *name;
    // Whether the name is expected when the source does not mention it. This goes by stage and
    // version, not by name: gl_TessLevelOuter is always there in the control stage and filtered in
    // the evaluation stage, and gl_ClipDistance is filtered at 140 but not at 450.
    bool withoutName;
  } Cases[] = {
      {BIS_Vertex, 450, "gl_Position", true},
      {BIS_Vertex, 450, "gl_PointSize", true},
      {BIS_Vertex, 450, "gl_ClipDistance", true}, // a member of gl_PerVertex
      {BIS_Vertex, 140, "gl_ClipDistance", false},
      {BIS_Vertex, 450, "gl_Color", true},
      {BIS_Vertex, 450, "gl_VertexID", false},
      {BIS_Vertex, 450, "gl_MaxDrawBuffers", false},
      {BIS_Fragment, 450, "gl_FragCoord", false},
      {BIS_Fragment, 450, "gl_FrontFacing", true},
      {BIS_Fragment, 450, "gl_SampleMask", true},
      {BIS_Compute, 430, "gl_NumWorkGroups", false},
      {BIS_Compute, 430, "gl_WorkGroupSize", true},
      {BIS_Compute, 430, "gl_LocalInvocationID", true},
      {BIS_TessEvaluation, 400, "gl_TessLevelOuter", false},
      {BIS_TessEvaluation, 400, "gl_TessCoord", true},
      {BIS_TessEvaluation, 400, "gl_PrimitiveID", false},
      {BIS_TessControl, 400, "gl_TessLevelOuter", true},
      {BIS_TessControl, 400, "gl_out", true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(std::string(Case.name) + " in stage " + std::to_string(Case.stage));
    declare(variablesConfig(Case.stage, Case.version, Desktop, {}, Empty));
    EXPECT_EQ(has(Case.name), Case.withoutName);
    declare(variablesConfig(Case.stage, Case.version, Desktop, {}, Named));
    // Demands the symbol just for names that occur in the text. A name that strstr does not find
    // passes either way, because its behaviour without a mention was settled by the first run.
    EXPECT_TRUE(has(Case.name) || std::strstr(Named, Case.name) == nullptr);
  }
}

// From version 150 on, the vertex outputs exist twice: as variables the shader uses by name and as
// members of the block gl_PerVertex. The test walks the members and checks that the two views
// point at each other.
TEST_F(BuiltInVariablesTest, VertexOutputsFormTheOutputBlock) {
  // Differs on purpose from -1, the size of the variable itself, so the last checks can tell the
  // sized member from the unsized variable.
  Data.builtInLimits[limit::MaxClipDistances] = 6;
  declare(variablesConfig(BIS_Vertex, 450, Desktop, {}, "void main() { }\n"));
  // The key has the direction in it because gl_PerVertex can be defined once for input and once
  // for output; the input definition is found under "gl_PerVertex@in@struct_def".
  EXPECT_EQ(memberNames("gl_PerVertex@out@struct_def"),
            (std::vector<std::string>{"gl_Position", "gl_PointSize", "gl_ClipDistance"}));
  const BuiltInRow *Block = row("gl_PerVertex@out@struct_def");
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(Block->storage, uint32_t(GSQ_VertexOut));
  const auto *S = record<StructDefinition>(Block);
  // Without an instance name the members are reached as plain names, gl_Position and not
  // something.gl_Position. The arrays gl_in and gl_out are the opposite case and must have this
  // flag.
  EXPECT_EQ(S->flags & SF_HasInstanceName, 0u);
  for (uint32_t I = 0; I < S->memberCount; ++I) {
    const StructMember &M = S->members[I];
    SCOPED_TRACE(M.name);
    const BuiltInRow *Variable = row(M.name);
    ASSERT_NE(Variable, nullptr);
    // The link is kept in both directions: the member holds the id of its variable's symbol, and
    // the variable's type holds the id of the block. Code that removes or renames one side has to
    // keep the other in step.
    EXPECT_EQ(M.memberSymbolId, Variable->id);
    EXPECT_EQ(variable(M.name)->type.blockMember, Block->id);
    // A member always ends up with a precision: it takes the variable's, and 3 where the variable
    // has 0.
    EXPECT_EQ(M.type.type.precision, Variable->precision ? Variable->precision : 3u);
  }
  // The clip-distance member is sized by its limit word; the variable
  // itself stays unsized.
  EXPECT_EQ(S->members[2].type.arraySize, 6);
  // The variable stays unsized so that the shader's own use or redeclaration is not tied to the
  // limit of 6; only the block layout needs a number.
  EXPECT_EQ(row("gl_ClipDistance")->arraySize, -1);
  // The state follows gl_Position.
  EXPECT_EQ(State->positionSymbolId, row("gl_Position")->id);
}

// The block appears from desktop 150 and GLSL ES 3.20 on. At GLSL ES 3.10 it takes one of the
// extensions for interface blocks, geometry shaders or tessellation, and the fragment stage gets
// none even at 450.
TEST_F(BuiltInVariablesTest, OutputBlockOnlyWithTheFeatureOrAnExtension) {
  const struct {
    BuiltInConfig config;
    std::vector<std::string> members; // empty: no block
  } Cases[] = {
      {variablesConfig(BIS_Vertex, 140, Desktop), {}},
      {variablesConfig(BIS_Vertex, 150, Desktop),
       {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      // No clip distances on GLSL ES: a block of two members.
      {variablesConfig(BIS_Vertex, 320, Es), {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Vertex, 310, Es), {}},
      {variablesConfig(BIS_Vertex, 310, Es, {EXT_OES_shader_io_blocks}),
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Vertex, 310, Es, {EXT_EXT_geometry_shader}),
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Vertex, 310, Es, {EXT_OES_tessellation_shader}),
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_TessEvaluation, 320, Es), {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Geometry, 400, Desktop),
       {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      {variablesConfig(BIS_Fragment, 450, Desktop), {}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config));
    declare(Case.config);
    // A configuration without the block gives an empty list from memberNames, so one comparison
    // covers both the absence of the block and the order of its members.
    EXPECT_EQ(memberNames("gl_PerVertex@out@struct_def"), Case.members);
    EXPECT_EQ(messages(), "");
  }
}

// Without the block feature gl_ClipDistance is an unsized plain variable
// that the source must name.
TEST_F(BuiltInVariablesTest, PlainClipDistanceIsUnsizedAndFiltered) {
  declare(
      variablesConfig(BIS_Vertex, 140, Desktop, {}, "void main() { gl_ClipDistance[0] = 1.0; }\n"));
  EXPECT_FALSE(has("gl_PerVertex"));
  const BuiltInRow *R = row("gl_ClipDistance");
  ASSERT_NE(R, nullptr);
  // The kind is checked because the size -1 would look the same for a variable that is no array.
  EXPECT_EQ(R->arrayKind, uint32_t(AK_Unsized));
  // blockMember holds the id of the enclosing block's symbol, and 0 means the variable belongs to
  // none. Compare the vertex outputs at 450, which carry the id of gl_PerVertex.
  EXPECT_EQ(variable("gl_ClipDistance")->type.blockMember, 0u);
  // The same configuration with the name taken out of the source. gl_Position stays, which shows
  // that the filter works on single rows and has not emptied the stage.
  declare(variablesConfig(BIS_Vertex, 140, Desktop, {}, "void main() { }\n"));
  EXPECT_FALSE(has("gl_ClipDistance"));
  EXPECT_TRUE(has("gl_Position"));
}

TEST_F(BuiltInVariablesTest, PerVertexArraysAndTheirSizes) {
  // 6 and 16 differ from the fixture's sizes of 3 and 32 seen in the stage table, so a size that
  // ignores its limit word would show. For the evaluation stage the reverse holds: it must stay at
  // 32 although the patch limit is now 16.
  Data.builtInLimits[limit::GeometryInputVertexCount] = 6;
  Data.builtInLimits[limit::MaxPatchVertices] = 16;
  // The geometry rows cover the ways GLSL ES reaches gl_in: version 3.20, or 3.10 with any one of
  // the block, geometry or tessellation extensions. GLSL ES has no clip distances, so its blocks
  // have two members where the desktop ones have three.
  const struct {
    BuiltInConfig config;
    const char *instance;
    const char *block;
    int32_t size;
    std::vector<std::string> members;
  } Cases[] = {
      {variablesConfig(BIS_Geometry, 320, Es),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       6,
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Geometry, 310, Es, {EXT_EXT_shader_io_blocks}),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       6,
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Geometry, 310, Es, {EXT_OES_geometry_shader}),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       6,
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Geometry, 310, Es, {EXT_EXT_tessellation_shader}),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       6,
       {"gl_Position", "gl_PointSize"}},
      {variablesConfig(BIS_Geometry, 150, Desktop),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       6,
       {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      {variablesConfig(BIS_TessControl, 400, Desktop),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       16,
       {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      {variablesConfig(BIS_TessControl, 400, Desktop),
       "gl_out",
       "gl_PerVertex@out@struct_def",
       16,
       {"gl_Position", "gl_PointSize", "gl_ClipDistance"}},
      // The evaluation stage's input is 32 control points, whatever the limit.
      {variablesConfig(BIS_TessEvaluation, 320, Es),
       "gl_in",
       "gl_PerVertex@in@struct_def",
       32,
       {"gl_Position", "gl_PointSize"}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.instance);
    declare(Case.config);
    const BuiltInRow *Instance = row(Case.instance);
    const BuiltInRow *Block = row(Case.block);
    ASSERT_NE(Instance, nullptr) << dump();
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(Instance->arraySize, Case.size);
    EXPECT_EQ(Instance->type, "struct");
    // The instance does not contain its definition; structId is the id of the block's symbol. Both
    // must also agree in storage, since input and output definitions of gl_PerVertex exist side by
    // side.
    EXPECT_EQ(variable(Case.instance)->type.structId, Block->id);
    EXPECT_EQ(Block->storage, Instance->storage);
    EXPECT_NE(record<StructDefinition>(Block)->flags & SF_HasInstanceName, 0u);
    EXPECT_EQ(memberNames(Case.block), Case.members);
  }
}

// gl_WorkGroupSize is a constant and not an input, and its value starts as the default local size
// from three limit words. The source does not name it, as it is declared regardless.
TEST_F(BuiltInVariablesTest, WorkGroupSizeHoldsTheDefaultLocalSize) {
  // Three different values, so that swapped components would show up in the comparison.
  Data.builtInLimits[limit::DefaultLocalSizeX] = 8;
  Data.builtInLimits[limit::DefaultLocalSizeY] = 4;
  Data.builtInLimits[limit::DefaultLocalSizeZ] = 2;
  declare(variablesConfig(BIS_Compute, 310, Es, {}, "void main() { }\n"));
  EXPECT_EQ(constantWords("gl_WorkGroupSize"), (std::vector<int32_t>{8, 4, 2}));
  ASSERT_TRUE(has("gl_WorkGroupSize"));
  // The state remembers the symbol's id so that later code can find it without a lookup by name.
  // The id has to belong to the symbol of this very run.
  EXPECT_EQ(State->workGroupSizeSymbolId, row("gl_WorkGroupSize")->id);
  // A copy: a later change of the limits does not reach the symbol.
  Data.builtInLimits[limit::DefaultLocalSizeX] = 64;
  EXPECT_EQ(constantWords("gl_WorkGroupSize")[0], 8);
}

// The evaluation stage declares gl_Position as well, but the state follows it just for vertex
// shaders.
TEST_F(BuiltInVariablesTest, TrackedPositionOnlyInTheVertexStage) {
  declare(variablesConfig(BIS_Vertex, 100, Es));
  ASSERT_TRUE(has("gl_Position"));
  EXPECT_EQ(State->positionSymbolId, row("gl_Position")->id);
  declare(variablesConfig(BIS_TessEvaluation, 400, Desktop));
  // The id was nonzero after the vertex run above, so this also shows that a run resets it. An id
  // left over would point at a symbol of the earlier run.
  EXPECT_EQ(State->positionSymbolId, 0u);
}

// Two options in the state add variables that the shader does not mention. The source is an empty
// main, so the filter would otherwise drop gl_PrimitiveID; with passPrimitiveId set it is declared
// all the same, in both tessellation stages.
TEST_F(BuiltInVariablesTest, DriverOptionsAddTheirVariables) {
  const struct {
    uint32_t stage;
    bool pointSize, primitiveId;
    const char *name;
    bool declared;
  } Cases[] = {
      {BIS_Vertex, false, false, "gl_QZMTransformFeedbackPointSize", false},
      {BIS_Vertex, true, false, "gl_QZMTransformFeedbackPointSize", true},
      {BIS_Geometry, true, false, "gl_QZMTransformFeedbackPointSize", true},
      {BIS_TessEvaluation, true, false, "gl_QZMTransformFeedbackPointSize", true},
      {BIS_Fragment, true, false, "gl_QZMTransformFeedbackPointSize", false},
      {BIS_TessControl, false, false, "gl_PrimitiveID", false},
      {BIS_TessControl, false, true, "gl_PrimitiveID", true},
      {BIS_TessControl, false, true, "gl_QZMPrimID_VsTeOut", true},
      {BIS_TessControl, false, true, "gl_QZMPrimID_TcOut", true},
      {BIS_TessControl, false, false, "gl_QZMPrimID_TcOut", false},
      {BIS_TessEvaluation, false, false, "gl_QZMPrimID_VsTeOut", false},
      {BIS_TessEvaluation, false, true, "gl_PrimitiveID", true},
      {BIS_TessEvaluation, false, true, "gl_QZMPrimID_TcOut", true},
      {BIS_TessEvaluation, false, true, "gl_QZMPrimID_VsTeOut", true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(std::string(Case.name) + " in stage " + std::to_string(Case.stage));
    // Both options are written for each row, since they live in the state and not in the
    // configuration. They have to be in place before declare runs and must survive it.
    State->transformFeedbackPointSize = Case.pointSize;
    State->passPrimitiveId = Case.primitiveId;
    declare(variablesConfig(Case.stage, 400, Desktop, {}, "void main() { }\n"));
    EXPECT_EQ(has(Case.name), Case.declared) << dump();
  }
  // The evaluation stage hands the primitive id on as a flat output.
  const FullySpecifiedType *Out = variable("gl_QZMPrimID_VsTeOut");
  // The variable read here belongs to the run of the table's last row, which is the evaluation
  // stage with the primitive id passed on. A row added after that one would change what these
  // checks look at.
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Out->type.storageQualifier, uint32_t(GSQ_VertexOut));
  EXPECT_NE(Out->type.auxiliaryQualifiers & AB_Flat, 0u);
  // Puts both options back to 0, so that no run after this one gets the extra variables.
  State->transformFeedbackPointSize = 0;
  State->passPrimitiveId = 0;
}

// A limit word below -1 cannot size an array: the array is left out and
// the error names the limit. -1 declares an unsized array.
TEST_F(BuiltInVariablesTest, LimitWordsThatSizeArrays) {
  // Covers limits that size plain arrays, block instances and fixed-function uniforms.
  // MaxDrawBuffers at -2 must drop gl_FragData with an error, while at -1 the same array is
  // declared without a size and without a message.
  const struct {
    BuiltInConfig config;
    uint32_t word;
    int32_t value;
    const char *name;
    const char *limitName; // null: no error expected
    int32_t arraySize;     // when declared
  } Cases[] = {
      {variablesConfig(BIS_Fragment, 100, Es), limit::MaxDrawBuffers, -2, "gl_FragData",
       "MaxDrawBuffers", 0},
      {variablesConfig(BIS_Fragment, 100, Es), limit::MaxDrawBuffers, -1, "gl_FragData", nullptr,
       -1},
      {variablesConfig(BIS_Fragment, 100, Es), limit::MaxDrawBuffers, -7, "gl_LastFragData",
       "MaxDrawBuffers", 0},
      {variablesConfig(BIS_Geometry, 320, Es), limit::GeometryInputVertexCount, -3, "gl_in",
       "GeometryInputVertexCount", 0},
      {variablesConfig(BIS_TessControl, 400, Desktop), limit::MaxPatchVertices, -2, "gl_out",
       "MaxPatchVertices", 0},
      {variablesConfig(BIS_Vertex, 110, Desktop), limit::MaxTextureCoords, -5, "gl_TextureMatrix",
       "MaxTextureCoords", 0},
      {variablesConfig(BIS_Vertex, 110, Desktop), limit::MaxLights, -9, "gl_LightSource",
       "MaxLights", 0},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    // Kept so that the bad value lasts for one declaration. The next row must meet just its own
    // bad limit, or the error it looks for could come from another array.
    int32_t Saved = Data.builtInLimits[Case.word];
    Data.builtInLimits[Case.word] = Case.value;
    // Starts each row with an empty log, because the checks below read the whole text. Otherwise
    // the row for -1, which expects no message, could still see the MaxDrawBuffers error of the
    // row for -2 before it.
    InfoLogFree(&Log);
    InfoLogInit(&Log);
    declare(Case.config);
    // Restored before the checks, not after them: the assertion further down can leave the
    // function early, and the checks need just the symbols and the log.
    Data.builtInLimits[Case.word] = Saved;
    if (Case.limitName) {
      EXPECT_FALSE(has(Case.name));
      // The message has to contain both the limit's name and the value, -2 for the first row, so
      // that whoever set the word can find it.
      EXPECT_NE(messages().find(Case.limitName), std::string::npos) << messages();
      EXPECT_NE(messages().find(std::to_string(Case.value)), std::string::npos);
    } else {
      ASSERT_TRUE(has(Case.name));
      EXPECT_EQ(messages(), "");
      EXPECT_EQ(row(Case.name)->arrayKind, uint32_t(AK_Unsized));
    }
  }
}

// An invalid clip-distance limit leaves out gl_ClipDistance but keeps the
// rest of the output block.
TEST_F(BuiltInVariablesTest, InvalidClipDistanceLimitKeepsTheBlock) {
  // Any value below -1 is refused. The member list shrinks from three to two, and the tracking of
  // gl_Position below must not suffer from the failed member.
  Data.builtInLimits[limit::MaxClipDistances] = -4;
  declare(variablesConfig(BIS_Vertex, 450, Desktop));
  EXPECT_NE(messages().find("MaxClipDistances"), std::string::npos);
  EXPECT_FALSE(has("gl_ClipDistance"));
  EXPECT_EQ(memberNames("gl_PerVertex@out@struct_def"),
            (std::vector<std::string>{"gl_Position", "gl_PointSize"}));
  EXPECT_EQ(State->positionSymbolId, row("gl_Position")->id);
  // -1 leaves the member unsized.
  Data.builtInLimits[limit::MaxClipDistances] = -1;
  declare(variablesConfig(BIS_Vertex, 450, Desktop));
  const auto *Block = record<StructDefinition>(row("gl_PerVertex@out@struct_def"));
  ASSERT_NE(Block, nullptr);
  // Guards the index 2 below: with the clip distances left out, as in the run above, the block has
  // just two members.
  ASSERT_EQ(Block->memberCount, 3u);
  EXPECT_EQ(Block->members[2].type.arrayKind, uint32_t(AK_Unsized));
  // The largest limit does not wrap the block's size round to a small one.
  Data.builtInLimits[limit::MaxClipDistances] = INT32_MAX;
  // At 4 bytes a float, 2147483647 elements take 8589934588 bytes, just short of twice the range
  // of a 32-bit size. Adding gl_Position and gl_PointSize would wrap this round to a few bytes, so
  // the size is expected to stop at UINT32_MAX instead.
  declare(variablesConfig(BIS_Vertex, 450, Desktop));
  const auto *Large = record<StructDefinition>(row("gl_PerVertex@out@struct_def"));
  ASSERT_NE(Large, nullptr);
  EXPECT_EQ(Large->sizeInBytes, UINT32_MAX);
}

TEST_F(BuiltInVariablesTest, ConstantsCopyTheirLimitWords) {
  // The ten values set here are all different, so a constant that reads one of the other words
  // gives a visibly wrong number.
  Data.builtInLimits[limit::MaxDrawBuffers] = 7;
  Data.builtInLimits[limit::MaxClipDistances] = 5;
  Data.builtInLimits[limit::MaxVaryingComponents] = 44;
  Data.builtInLimits[limit::MaxComputeWorkGroupSizeX] = 256;
  Data.builtInLimits[limit::MaxComputeWorkGroupSizeY] = 128;
  Data.builtInLimits[limit::MaxComputeWorkGroupSizeZ] = 32;
  Data.builtInLimits[limit::MaxTessGenLevel] = 48;
  Data.builtInLimits[limit::GeometryInputVertexCount] = 4;
  Data.builtInLimits[limit::MaxCombinedImageUnitsAndFragmentOutputs] = 12;
  Data.builtInLimits[limit::SubgroupSize] = 16;
  // Some words feed more than one name: MaxClipDistances gives both gl_MaxClipDistances and
  // gl_MaxClipPlanes, and the word 12 appears as gl_MaxCombinedShaderOutputResources in GLSL ES
  // and as gl_MaxCombinedImageUnitsAndFragmentOutputs on desktop. gl_MaxComputeWorkGroupSize
  // gathers three words into one uvec3.
  const struct {
    BuiltInConfig config;
    const char *name;
    std::vector<int32_t> value;
    uint32_t precision;
  } Cases[] = {
      // GLSL ES 1.00 has one draw buffer unless GL_EXT_draw_buffers is on.
      {variablesConfig(BIS_Fragment, 100, Es, {EXT_EXT_draw_buffers}), "gl_MaxDrawBuffers", {7}, 0},
      {variablesConfig(BIS_Fragment, 100, Es), "gl_MaxDrawBuffers", {1}, 0},
      {variablesConfig(BIS_Fragment, 300, Es), "gl_MaxDrawBuffers", {7}, 0},
      {variablesConfig(BIS_Vertex, 130, Desktop), "gl_MaxClipDistances", {5}, 3},
      {variablesConfig(BIS_Vertex, 130, Desktop), "gl_MaxClipPlanes", {5}, 3},
      {variablesConfig(BIS_Vertex, 130, Desktop), "gl_MaxVaryingFloats", {44}, 3},
      {variablesConfig(BIS_Compute, 430, Desktop), "gl_MaxComputeWorkGroupSize", {256, 128, 32}, 3},
      {variablesConfig(BIS_TessControl, 320, Es), "gl_MaxTessGenLevel", {48}, 0},
      {variablesConfig(BIS_Vertex, 310, Es, {EXT_OES_tessellation_shader}),
       "gl_MaxTessGenLevel",
       {48},
       0},
      {variablesConfig(BIS_Geometry, 150, Desktop), "gl_VerticesIn", {4}, 3},
      {variablesConfig(BIS_Fragment, 310, Es), "gl_MaxCombinedShaderOutputResources", {12}, 0},
      {variablesConfig(BIS_Fragment, 420, Desktop),
       "gl_MaxCombinedImageUnitsAndFragmentOutputs",
       {12},
       3},
      {variablesConfig(BIS_Fragment, 310, Es), "gl_MaxAtomicCounterBindings", {1}, 2},
      {variablesConfig(BIS_Fragment, 300, Es, {EXT_EXT_shader_pixel_local_storage}),
       "gl_MaxShaderPixelLocalStorageSizeEXT",
       {16},
       2},
      {variablesConfig(BIS_Fragment, 100, Es), "gl_ShadingRateFlag4VerticalPixelsEXT", {2}, 0},
      {variablesConfig(BIS_Fragment, 100, Es), "gl_ShadingRateFlag4HorizontalPixelsEXT", {8}, 0},
      {variablesConfig(BIS_Compute, 310, Es, {EXT_KHR_shader_subgroup_basic}),
       "gl_SubgroupSize",
       {16},
       2},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    declare(Case.config);
    // Separates a missing constant from one without a value, since constantWords returns an empty
    // list for both.
    ASSERT_TRUE(has(Case.name)) << dump();
    EXPECT_EQ(constantWords(Case.name), Case.value);
    // With no int word set, most GLSL ES constants here have precision 0 and a few have a fixed 2,
    // while the desktop ones are highp like the other desktop built-ins.
    EXPECT_EQ(row(Case.name)->precision, Case.precision);
  }
}

// The rows go mostly in pairs that differ in one thing, either the API or one extension.
// gl_MaxSamples, for instance, is missing at GLSL ES 3.00 and appears once
// EXT_OES_sample_variables is on, which pins the cause to that extension.
TEST_F(BuiltInVariablesTest, ConstantsOfOneApiOrExtension) {
  const struct {
    BuiltInConfig config;
    const char *name;
    bool declared;
  } Cases[] = {
      {variablesConfig(BIS_Geometry, 150, Desktop), "gl_MaxGeometryVaryingComponents", true},
      {variablesConfig(BIS_Geometry, 320, Es), "gl_MaxGeometryVaryingComponents", false},
      {variablesConfig(BIS_Geometry, 320, Es), "gl_MaxGeometryUniformComponents", true},
      {variablesConfig(BIS_Fragment, 310, Es), "gl_MaxCombinedImageUnitsAndFragmentOutputs", false},
      {variablesConfig(BIS_Fragment, 420, Desktop), "gl_MaxCombinedShaderOutputResources", false},
      {variablesConfig(BIS_Fragment, 310, Es), "gl_MaxGeometryAtomicCounters", false},
      {variablesConfig(BIS_Fragment, 310, Es, {EXT_OES_geometry_shader}),
       "gl_MaxGeometryAtomicCounters", true},
      {variablesConfig(BIS_Fragment, 400, Desktop), "gl_MaxTessControlAtomicCounters", false},
      {variablesConfig(BIS_Fragment, 400, Desktop, {EXT_ARB_shader_atomic_counters}),
       "gl_MaxTessControlAtomicCounters", true},
      {variablesConfig(BIS_Fragment, 300, Es), "gl_MaxSamples", false},
      {variablesConfig(BIS_Fragment, 300, Es, {EXT_OES_sample_variables}), "gl_MaxSamples", true},
      {variablesConfig(BIS_Fragment, 300, Es), "gl_MaxShaderCombinedLocalStorageSizeEXT", false},
      {variablesConfig(BIS_Fragment, 300, Es, {EXT_EXT_shader_pixel_local_storage2}),
       "gl_MaxShaderCombinedLocalStorageSizeEXT", true},
      {variablesConfig(BIS_Fragment, 410, Desktop, {EXT_ARB_shading_language_420pack}),
       "gl_MinProgramTexelOffset", true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(describeVariablesConfig(Case.config) + ": " + Case.name);
    declare(Case.config);
    EXPECT_EQ(has(Case.name), Case.declared);
  }
}

// The source names two uniforms, gl_LightSource and gl_TextureMatrix. A named uniform of struct
// type pulls in its struct definition, and the uniforms not named bring neither variable nor
// struct.
TEST_F(BuiltInVariablesTest, FixedFunctionUniformsAndTheirStructs) {
  Data.builtInLimits[limit::MaxLights] = 6;
  Data.builtInLimits[limit::MaxTextureCoords] = 4;
  // The text is there just for the names it contains; the expression itself is not checked for its
  // types in this test.
  declare(variablesConfig(BIS_Vertex, 120, Desktop, {},
                          "void main() { gl_Position = gl_LightSource[0].position * "
                          "gl_TextureMatrix[1][0]; }\n"));
  // The matrices are declared whether named or not; other uniforms only
  // when named.
  EXPECT_TRUE(has("gl_ModelViewProjectionMatrix"));
  // gl_NormalMatrix is not among the matrices that are declared regardless, so it follows the
  // filter like the other uniforms.
  EXPECT_FALSE(has("gl_NormalMatrix"));
  ASSERT_TRUE(has("gl_TextureMatrix"));
  EXPECT_EQ(row("gl_TextureMatrix")->arraySize, 4);
  EXPECT_EQ(row("gl_TextureMatrix")->storage, uint32_t(GSQ_Uniform));
  // Only the struct of a named uniform.
  const BuiltInRow *Light = row("gl_LightSource");
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Light->number, uint32_t(bivar::LightSource));
  EXPECT_EQ(Light->arraySize, 6);
  EXPECT_EQ(Light->type, "struct");
  const BuiltInRow *Struct = row("gl_LightSourceParameters");
  ASSERT_NE(Struct, nullptr);
  // As with the blocks, the uniform refers to its struct by symbol id. gl_LightSource is an array
  // of 6 such structs, and the size belongs to the variable and not to the definition.
  EXPECT_EQ(variable("gl_LightSource")->type.structId, Struct->id);
  std::vector<std::string> Members = memberNames(Struct->symbol);
  // An assertion, because the two lines below index up to 11. Those two names are samples from the
  // middle and the end that would shift if a member were added, dropped or moved.
  ASSERT_EQ(Members.size(), 12u);
  EXPECT_EQ(Members[5], "spotDirection");
  EXPECT_EQ(Members[11], "quadraticAttenuation");
  // A plain struct, not a block.
  EXPECT_EQ(record<StructDefinition>(Struct)->blockQualifiers.blockFlags & 1, 0u);
  // gl_DepthRangeParameters is missing although gl_DepthRange exists in all versions: the filter
  // applies to it too, and the source does not name it.
  EXPECT_FALSE(has("gl_MaterialParameters"));
  EXPECT_FALSE(has("gl_FrontMaterial"));
  EXPECT_FALSE(has("gl_DepthRangeParameters"));
}

TEST_F(BuiltInVariablesTest, FixedFunctionStateByVersion) {
  // One or more names from each group of fixed-function state, with gl_FogParameters standing for
  // the struct definitions. No source is given in this test, so nothing but the version decides.
  const char *const Names[] = {"gl_ModelViewMatrix",  "gl_TextureMatrixInverseTranspose",
                               "gl_NormalScale",      "gl_ClipPlane",
                               "gl_EyePlaneQ",        "gl_ObjectPlaneS",
                               "gl_TextureEnvColor",  "gl_Fog",
                               "gl_FogParameters",    "gl_Point",
                               "gl_BackLightProduct", "gl_FrontLightModelProduct",
                               "gl_LightModel",       "gl_BackMaterial"};
  declare(variablesConfig(BIS_Fragment, 110, Desktop));
  for (const char *Name : Names)
    EXPECT_TRUE(has(Name)) << Name;
  // Compatibility is not set, so at 140 the whole group has to be gone, the struct definition
  // included.
  declare(variablesConfig(BIS_Fragment, 140, Desktop));
  for (const char *Name : Names)
    EXPECT_FALSE(has(Name)) << Name;
  // gl_DepthRange exists in every version and API.
  declare(variablesConfig(BIS_Fragment, 300, Es));
  const BuiltInRow *DepthRange = row("gl_DepthRange");
  ASSERT_NE(DepthRange, nullptr);
  EXPECT_EQ(DepthRange->number, uint32_t(bivar::DepthRange));
  // The struct's row is read without a check of its own. It comes with gl_DepthRange, which was
  // asserted just above.
  EXPECT_EQ(memberNames(row("gl_DepthRangeParameters")->symbol),
            (std::vector<std::string>{"near", "far", "diff"}));
}

// In GLSL ES; desktop members are highp whatever the words say.
TEST_F(BuiltInVariablesTest, DepthRangeMembersTakeTheirPrecisionWord) {
  // Two different words, so a depth-range member that took the general fixed-function word would
  // read 1 and not 2.
  Data.builtInPrecisions[BIPW_DepthRange] = 2;
  Data.builtInPrecisions[BIPW_FixedFunction] = 1;
  declare(variablesConfig(BIS_Fragment, 100, Es));
  const auto *Depth = record<StructDefinition>(row("gl_DepthRangeParameters"));
  ASSERT_NE(Depth, nullptr);
  EXPECT_EQ(Depth->members[0].type.type.precision, 2u);
  // The precision sits on the members. The variable has struct type and itself keeps 0, on desktop
  // as well, as gl_Fog shows below.
  EXPECT_EQ(row("gl_DepthRange")->precision, 0u);

  declare(variablesConfig(BIS_Fragment, 110, Desktop));
  Depth = record<StructDefinition>(row("gl_DepthRangeParameters"));
  const auto *Fog = record<StructDefinition>(row("gl_FogParameters"));
  ASSERT_NE(Depth, nullptr);
  ASSERT_NE(Fog, nullptr);
  // The words 2 and 1 are still set from the first half, so 3 for both structs shows that desktop
  // GLSL ignores them.
  EXPECT_EQ(Depth->members[0].type.type.precision, 3u);
  EXPECT_EQ(Fog->members[0].type.type.precision, 3u);
  EXPECT_EQ(row("gl_Fog")->precision, 0u);
}

// Any of the subgroup extensions brings the basic variables: gl_SubgroupID arrives with the vote
// extension and gl_SubgroupSize with quad. The masks need ballot, so gl_SubgroupEqMask is missing
// with basic alone. gl_NumSubgroups is declared for compute and missing in the vertex stage.
TEST_F(BuiltInVariablesTest, SubgroupVariablesOfEachStage) {
  const struct {
    uint32_t stage;
    uint32_t extension;
    const char *name;
    uint32_t storage; // 0: absent
  } Cases[] = {
      {BIS_Compute, EXT_KHR_shader_subgroup_basic, "gl_NumSubgroups", GSQ_ComputeIn},
      {BIS_Compute, EXT_KHR_shader_subgroup_vote, "gl_SubgroupID", GSQ_ComputeIn},
      {BIS_Vertex, EXT_KHR_shader_subgroup_basic, "gl_NumSubgroups", 0},
      {BIS_Vertex, EXT_KHR_shader_subgroup_quad, "gl_SubgroupSize", GSQ_VertexIn},
      {BIS_Fragment, EXT_KHR_shader_subgroup_basic, "gl_SubgroupInvocationID", GSQ_FragmentIn},
      {BIS_Geometry, EXT_KHR_shader_subgroup_basic, "gl_SubgroupSize", GSQ_GeometryIn},
      {BIS_TessControl, EXT_KHR_shader_subgroup_basic, "gl_SubgroupSize", GSQ_TessCtrlIn},
      {BIS_TessEvaluation, EXT_KHR_shader_subgroup_basic, "gl_SubgroupSize", GSQ_TessEvalIn},
      {BIS_Fragment, EXT_KHR_shader_subgroup_basic, "gl_QZMInstanceNum", GSQ_None},
      {BIS_Fragment, EXT_KHR_shader_subgroup_basic, "gl_SubgroupEqMask", 0},
      {BIS_Fragment, EXT_KHR_shader_subgroup_ballot, "gl_SubgroupEqMask", GSQ_FragmentIn},
      {BIS_TessEvaluation, EXT_KHR_shader_subgroup_ballot, "gl_SubgroupLtMask", GSQ_TessEvalIn},
      // The masks of a compute shader take the vertex input storage.
      {BIS_Compute, EXT_KHR_shader_subgroup_ballot, "gl_SubgroupGeMask", GSQ_VertexIn},
  };
  for (const auto &Case : Cases) {
    BuiltInConfig C = variablesConfig(Case.stage, 310, Es, {Case.extension});
    SCOPED_TRACE(describeVariablesConfig(C) + ": " + Case.name);
    ASSERT_TRUE(declare(C));
    // 0 is used as "absent", which works as long as no storage value listed in the table is itself
    // 0. That includes GSQ_None, the storage expected of gl_QZMInstanceNum, which must be
    // declared.
    if (!Case.storage) {
      EXPECT_FALSE(has(Case.name));
      continue;
    }
    ASSERT_TRUE(has(Case.name)) << dump();
    EXPECT_EQ(row(Case.name)->storage, Case.storage);
  }
}

// The marks need both the compute stage and a subgroup extension. The first two runs each lack one
// of these and must leave the mark at 0; the third has both.
TEST_F(BuiltInVariablesTest, SubgroupsSetTheComputeMarks) {
  declare(variablesConfig(BIS_Compute, 310, Es));
  EXPECT_EQ(State->computeSubgroupMarks[0], 0);
  declare(variablesConfig(BIS_Vertex, 310, Es, {EXT_KHR_shader_subgroup_basic}));
  EXPECT_EQ(State->computeSubgroupMarks[0], 0);
  // The source names nothing, so what is found after this run is declared regardless of the
  // filter, and gl_SubgroupSize falls out.
  declare(variablesConfig(BIS_Compute, 310, Es, {EXT_KHR_shader_subgroup_arithmetic},
                          "void main() { }\n"));
  EXPECT_EQ(State->computeSubgroupMarks[0], 1);
  EXPECT_EQ(State->computeSubgroupMarks[1], 1);
  // Declared whether named or not: the instance number and two masks.
  EXPECT_TRUE(has("gl_QZMInstanceNum"));
  EXPECT_FALSE(has("gl_SubgroupSize"));
  declare(
      variablesConfig(BIS_Compute, 310, Es, {EXT_KHR_shader_subgroup_ballot}, "void main() { }\n"));
  EXPECT_TRUE(has("gl_SubgroupLeMask"));
  EXPECT_TRUE(has("gl_SubgroupLtMask"));
  EXPECT_FALSE(has("gl_SubgroupEqMask"));
}

// Calls DeclareSubgroupVariables directly, with the stage numbers 6 and 7, just past the six
// stages 0 to 5. Each configuration is set up for the vertex stage and the bad number goes in
// through the run.
TEST_F(BuiltInVariablesTest, SubgroupsRefuseAnUnknownStage) {
  configure(variablesConfig(BIS_Vertex, 310, Es));
  BuiltInRun Plain = run(6);
  // Without a subgroup extension there is nothing to declare, so the stage is of no concern and
  // the call succeeds. With basic or ballot on, the storage depends on the stage, and an unknown
  // one makes the call fail.
  EXPECT_TRUE(DeclareSubgroupVariables(Plain));
  configure(variablesConfig(BIS_Vertex, 310, Es, {EXT_KHR_shader_subgroup_basic}));
  BuiltInRun Basic = run(6);
  EXPECT_FALSE(DeclareSubgroupVariables(Basic));
  configure(variablesConfig(BIS_Vertex, 310, Es, {EXT_KHR_shader_subgroup_ballot}));
  BuiltInRun Ballot = run(7);
  EXPECT_FALSE(DeclareSubgroupVariables(Ballot));
  // This test handles the run itself and does not go through declare, so it also clears the run's
  // member list by hand.
  ClearMemberList(Ballot.members);
}

// Every stage of every API and version declares without an internal
// error or a message.
TEST_F(BuiltInVariablesTest, EveryConfigurationDeclaresCleanly) {
  const struct {
    uint32_t api, version;
  } Versions[] = {{Desktop, 110}, {Desktop, 150}, {Desktop, 330}, {Desktop, 430},
                  {Es, 100},      {Es, 300},      {Es, 310},      {Es, 320}};
  // Turned on all together and for both APIs, so desktop extensions meet GLSL ES versions and the
  // other way round. Such a mismatch must pass without a message. Extensions with overlapping
  // variables also meet here, as with the two ways to geometry input.
  const std::vector<uint32_t> Extensions = {
      EXT_EXT_geometry_shader,        EXT_OES_tessellation_shader,
      EXT_ARB_compute_shader,         EXT_OVR_multiview,
      EXT_KHR_shader_subgroup_ballot, EXT_ARB_geometry_shader4,
      EXT_ARB_shader_atomic_counters, EXT_EXT_fragment_shading_rate};
  // Eight versions, six stages and extensions off or on make 96 runs. They include stages that a
  // version does not have, such as a compute shader at 110, which must also declare without
  // complaint. No source is given, so the filter hides no row.
  for (const auto &V : Versions)
    for (uint32_t Stage = 0; Stage < 6; ++Stage)
      for (bool WithExtensions : {false, true}) {
        BuiltInConfig C = variablesConfig(Stage, V.version, V.api,
                                          WithExtensions ? Extensions : std::vector<uint32_t>{});
        // True for desktop 150 alone in this list, so that run brings back the removed
        // fixed-function variables beside the newer blocks.
        C.compatibility = V.version == 150;
        SCOPED_TRACE(describeVariablesConfig(C));
        EXPECT_TRUE(declare(C));
        EXPECT_EQ(messages(), "");
        EXPECT_EQ(Log.internalErrors, 0u);
      }
}

} // namespace
} // namespace pxc
