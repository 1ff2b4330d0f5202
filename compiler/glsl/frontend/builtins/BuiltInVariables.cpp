//===- BuiltInVariables.cpp - Variables, blocks and constants -------------===//
//
// The built-in variables of each stage, the gl_PerVertex blocks, the gl_Max
// constants, the fixed-function uniforms and their structs, and the
// subgroup variables. Each stage's rows keep the order in which the
// sequence declares them; a row names its guard, whether the source must
// name it (used) or it is always declared, and its marks.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstdint>

namespace pxc {

namespace {

enum VariableFilter : uint8_t {
  kFilterUsed,   // declared only when the source names it
  kFilterAlways, // declared whatever the source names
};

// The six extensions that, like the feature, bring in-out blocks.
#define IO_BLOCK_EXTENSIONS                                                                        \
  EXT_EXT_shader_io_blocks, EXT_OES_shader_io_blocks, EXT_EXT_geometry_shader,                     \
      EXT_OES_geometry_shader, EXT_EXT_tessellation_shader, EXT_OES_tessellation_shader

// Declaring the rows of one run: the filter, the precisions with their
// defaults, arrays sized by limit words, and the marks.
class VariableRows {
public:
  explicit VariableRows(BuiltInRun &R) : Run(R) {}

  FullySpecifiedType *row(VariableFilter Filter, const char *Name, uint32_t Id, uint32_t Storage,
                          uint32_t Type, uint32_t Precision, int32_t ArraySize = 0,
                          SymbolId StructId = 0) {
    return Filter == kFilterAlways ? DeclareBuiltInVariable(Run, Name, Id, Storage, Type, Precision,
                                                            StructId, ArraySize)
                                   : DeclareBuiltInVariableIfUsed(Run, Name, Id, Storage, Type,
                                                                  Precision, StructId, ArraySize);
  }

  // An array sized by limit word Word; nothing when the word is invalid
  // (the error names the limit).
  FullySpecifiedType *sizedRow(VariableFilter Filter, const char *Name, uint32_t Id,
                               uint32_t Storage, uint32_t Type, uint32_t Precision, uint32_t Word,
                               SymbolId StructId = 0) {
    if (Filter == kFilterUsed && !Run.named(Name))
      return nullptr;
    int32_t Size = 0;
    if (!Run.arraySizeFromLimit(Word, &Size))
      return nullptr;
    return row(Filter, Name, Id, Storage, Type, Precision, Size, StructId);
  }

  // A constant whose Components words are copied from limit word Word on.
  FullySpecifiedType *limitConstant(const char *Name, uint32_t Type, uint32_t Precision,
                                    uint32_t Word, uint32_t Components = 1) {
    return DeclareBuiltInVariableIfUsed(Run, Name, 0, kStorageConst, Type, Precision, 0, 0,
                                        Components * 4, Run.limitWord(Word));
  }

  uint32_t word(BuiltInPrecisionWord W) const { return Run.precisionWord(W); }
  uint32_t intPrecision() const { return word(kPrecisionWordInt); }
  uint32_t wordOr(BuiltInPrecisionWord W, uint32_t Default) const {
    uint32_t P = word(W);
    return P ? P : Default;
  }
  bool es100() const { return Run.isES() && Run.state->languageVersion == 100; }
  uint32_t positionPrecision() const { return wordOr(kPrecisionWordPosition, kPrecisionHigh); }
  // gl_PointSize: mediump only on GLSL ES 100 without the per-vertex block.
  uint32_t pointSizePrecision() const {
    uint32_t Default = es100() && !PerVertexBlock ? kPrecisionMedium : kPrecisionHigh;
    return wordOr(kPrecisionWordPointSize, Default);
  }
  uint32_t fragmentOutputPrecision() const {
    return wordOr(kPrecisionWordFragmentOutput, es100() ? kPrecisionMedium : kPrecisionHigh);
  }

  static void flat(FullySpecifiedType *V) {
    if (V)
      V->type.auxiliaryQualifiers |= kAuxFlat;
  }
  static void readOnly(FullySpecifiedType *V) {
    if (V)
      V->lvalueStatus = kLValueNotAssignable;
  }

  BuiltInRun &Run;
  bool PerVertexBlock = false; // OutputBlocks or one of its extensions
};

// Sum of the members' sizes, as a parsed struct has them.
void describeMembers(const PerVertexMemberList &List, StructDefinition &Definition) {
  uint64_t Size = 0, Elements = 0;
  for (uint32_t I = 0; I < List.count; ++I) {
    const QualifiedType &T = List.members[I].type.type;
    uint64_t Copies = 1;
    for (uint32_t D = 0; D < T.arrayDimensionCount; ++D)
      if (T.arraySizes && T.arraySizes[D] > 0)
        Copies *= uint64_t(T.arraySizes[D]);
    if (T.arrayDimensionCount)
      Definition.flags |= kStructHasArrayMember;
    Size += TypeInfo(T.typeSpecifier).sizeInBytes * Copies;
    Elements += Copies;
  }
  // A limit word may be as large as the driver likes.
  Definition.sizeInBytes = uint32_t(std::min<uint64_t>(Size, UINT32_MAX));
  Definition.elementCount = uint32_t(std::min<uint64_t>(Elements, UINT32_MAX));
}

// Declares the struct or block of the run's member list (which keeps its
// members: the table stores a copy). Storage 0 declares a plain struct.
SymbolId declareMemberListType(BuiltInRun &Run, const char *Name, uint32_t Storage) {
  StructDefinition Definition = {};
  Definition.kind = kSymbolStructDefinition;
  Definition.memberCount = Run.members.count;
  Definition.members = Run.members.members;
  Definition.nestingDepth = 1;
  Definition.blockQualifiers.typeSpecifier = kTypeStruct;
  Definition.blockQualifiers.memberPrecision = kPrecisionNotRecorded;
  if (Storage) {
    Definition.blockQualifiers.storageQualifier = Storage;
    Definition.blockQualifiers.blockFlags = 1;
  }
  describeMembers(Run.members, Definition);
  SymbolId Id = 0;
  if (!DeclareStructOrBlock(Run.state, Run.table, nullptr, Name, &Definition, &Id))
    return 0;
  return Id;
}

// The gl_ClipDistance member, unless its limit word is invalid.
bool appendClipDistance(BuiltInRun &Run) {
  int32_t Size = 0;
  if (!Run.arraySizeFromLimit(limit::MaxClipDistances, &Size))
    return false;
  AppendClipDistanceMember(Run.members, Run.limitWord(limit::MaxClipDistances));
  return true;
}

// gl_Position, gl_PointSize and gl_ClipDistance of the vertex, tessellation
// evaluation and geometry stages, as plain variables or as the members of
// the output gl_PerVertex block.
void declarePerVertexOutputs(VariableRows &Rows, uint32_t PositionId, bool PositionGuarded) {
  BuiltInRun &Run = Rows.Run;
  bool Block = Rows.PerVertexBlock;
  ClearMemberList(Run.members);
  SymbolId Declared[3] = {};
  uint32_t DeclaredCount = 0;
  auto Collect = [&](FullySpecifiedType *V) {
    if (V)
      Declared[DeclaredCount++] = LastBuiltInVariableId(Run);
    return V;
  };

  uint32_t Position = Rows.positionPrecision();
  if (!PositionGuarded || Run.available(GLSLFeature::PositionVariable)) {
    if (Block)
      AppendPerVertexMember(Run.members, "gl_Position", ty::Vec4, Position);
    if (Collect(Rows.row(kFilterAlways, "gl_Position", PositionId, kStorageVertexOut, ty::Vec4,
                         Position)) &&
        Run.stage == kStageVertex)
      Run.state->positionSymbolId = LastBuiltInVariableId(Run);
  }
  uint32_t PointSize = Rows.pointSizePrecision();
  if (Run.available(GLSLFeature::PointSizeVariable)) {
    if (Block)
      AppendPerVertexMember(Run.members, "gl_PointSize", ty::Float, PointSize);
    Collect(Rows.row(kFilterAlways, "gl_PointSize", bivar::PointSize, kStorageVertexOut, ty::Float,
                     PointSize));
    if (Run.state->transformFeedbackPointSize)
      Rows.row(kFilterAlways, "gl_QZMTransformFeedbackPointSize",
               bivar::QZMTransformFeedbackPointSize, kStorageVertexOut, ty::Float, PointSize);
  }
  if (Run.available(GLSLFeature::ClipDistanceVariable)) {
    uint32_t Varying = Rows.word(kPrecisionWordVarying);
    if (!Block)
      Rows.row(kFilterUsed, "gl_ClipDistance", bivar::ClipDistance, kStorageVertexOut, ty::Float,
               Varying, -1);
    else if (appendClipDistance(Run))
      Collect(Rows.row(kFilterAlways, "gl_ClipDistance", bivar::ClipDistance, kStorageVertexOut,
                       ty::Float, Varying, -1));
  }

  if (Block) {
    SymbolId BlockId = 0;
    if (DeclaredCount == Run.members.count)
      BlockId = declareMemberListType(Run, "gl_PerVertex", kStorageVertexOut);
    if (BlockId) {
      BindBlockMembers(Run, BlockId, kStorageVertexOut, nullptr);
    } else if (DeclaredCount != Run.members.count) {
      for (uint32_t I = 0; I < DeclaredCount; ++I) {
        if (Declared[I] == Run.state->positionSymbolId)
          Run.state->positionSymbolId = 0;
        SymTabRemove(Run.table, Declared[I]);
      }
    }
  }
  ClearMemberList(Run.members);
}

// gl_in or gl_out: an array of gl_PerVertex blocks.
void declarePerVertexArray(VariableRows &Rows, const char *Instance, uint32_t Id, uint32_t Storage,
                           int32_t ArraySize) {
  BuiltInRun &Run = Rows.Run;
  ClearMemberList(Run.members);
  AppendPerVertexMember(Run.members, "gl_Position", ty::Vec4, Rows.positionPrecision());
  if (Run.available(GLSLFeature::PointSizeVariable))
    AppendPerVertexMember(Run.members, "gl_PointSize", ty::Float, Rows.pointSizePrecision());
  bool Complete = !Run.available(GLSLFeature::ClipDistanceVariable) || appendClipDistance(Run);
  if (Complete) {
    if (SymbolId BlockId = declareMemberListType(Run, "gl_PerVertex", Storage)) {
      FullySpecifiedType *V = Rows.row(kFilterAlways, Instance, Id, Storage, kTypeStruct,
                                       kPrecisionNone, ArraySize, BlockId);
      if (V)
        BindBlockMembers(Run, BlockId, Storage, V);
      else
        SymTabRemove(Run.table, BlockId);
    }
  }
  ClearMemberList(Run.members);
}

void declareViewId(VariableRows &Rows, uint32_t Storage) {
  BuiltInRun &Run = Rows.Run;
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_OVR_multiview}) ||
      Run.available(GLSLFeature::ExtensionOnly, {EXT_OVR_multiview2}))
    Rows.row(kFilterUsed, "gl_ViewID_OVR", bivar::ViewID, Storage, ty::Uint, Rows.intPrecision());
}

void declarePrimitiveShadingRate(VariableRows &Rows) {
  if (Rows.Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_fragment_shading_rate}))
    Rows.row(kFilterUsed, "gl_PrimitiveShadingRateEXT", bivar::PrimitiveShadingRate,
             kStorageVertexOut, ty::Int, Rows.intPrecision());
}

void declareVertexStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  uint32_t Attribute = Rows.word(kPrecisionWordAttribute);
  uint32_t Varying = Rows.word(kPrecisionWordVarying);
  declarePerVertexOutputs(Rows, bivar::Position, true);
  if (Run.available(GLSLFeature::ClipVertexVariable))
    Rows.row(kFilterUsed, "gl_ClipVertex", bivar::ClipVertex, kStorageNone, ty::Vec4, Varying);
  if (Run.available(GLSLFeature::VertexIDVariable))
    Rows.row(kFilterUsed, "gl_VertexID", bivar::VertexID, kStorageVertexIn, ty::Int, Int);
  if (Run.available(GLSLFeature::InstanceIDVariable)) {
    Rows.row(kFilterUsed, "gl_InstanceID", bivar::InstanceID, kStorageVertexIn, ty::Int, Int);
  } else if (Run.isExtensionEnabled(EXT_ARB_draw_instanced)) {
    Rows.row(kFilterUsed, "gl_InstanceID", bivar::InstanceID, kStorageVertexIn, ty::Int, Int);
    Rows.row(kFilterUsed, "gl_InstanceIDARB", bivar::InstanceID, kStorageVertexIn, ty::Int, Int);
  } else if (Run.isExtensionEnabled(EXT_NV_draw_instanced)) {
    Rows.row(kFilterUsed, "gl_InstanceIDNV", bivar::InstanceID, kStorageVertexIn, ty::Int, Int);
  }
  Rows.row(kFilterAlways, "gl_Color", bivar::Color, kStorageVertexIn, ty::Vec4, Attribute);
  if (Run.available(GLSLFeature::SecondaryColorAttribute))
    Rows.row(kFilterUsed, "gl_SecondaryColor", bivar::SecondaryColor, kStorageVertexIn, ty::Vec4,
             Attribute);
  if (Run.available(GLSLFeature::NormalAttribute))
    Rows.row(kFilterUsed, "gl_Normal", bivar::Normal, kStorageVertexIn, ty::Vec3, Attribute);
  if (Run.available(GLSLFeature::VertexAttribute))
    Rows.row(kFilterAlways, "gl_Vertex", bivar::Vertex, kStorageVertexIn, ty::Vec4, Attribute);
  if (Run.available(GLSLFeature::MultiTexCoordAttributes)) {
    static const char *const MultiTexCoords[8] = {
        "gl_MultiTexCoord0", "gl_MultiTexCoord1", "gl_MultiTexCoord2", "gl_MultiTexCoord3",
        "gl_MultiTexCoord4", "gl_MultiTexCoord5", "gl_MultiTexCoord6", "gl_MultiTexCoord7"};
    for (uint32_t I = 0; I < 8; ++I)
      Rows.row(kFilterUsed, MultiTexCoords[I], bivar::MultiTexCoord0 + I, kStorageVertexIn,
               ty::Vec4, Attribute);
  }
  if (Run.available(GLSLFeature::FogCoordAttribute))
    Rows.row(kFilterUsed, "gl_FogCoord", bivar::FogCoord, kStorageVertexIn, ty::Float, Attribute);
  declareViewId(Rows, kStorageVertexIn);
  declarePrimitiveShadingRate(Rows);
  if (Run.available(GLSLFeature::FrontBackColorOutputs)) {
    Rows.row(kFilterUsed, "gl_FrontColor", bivar::FrontColor, kStorageVertexOut, ty::Vec4, Varying);
    Rows.row(kFilterUsed, "gl_BackColor", bivar::BackColor, kStorageVertexOut, ty::Vec4, Varying);
  }
  if (Run.available(GLSLFeature::FrontBackSecondaryColorOutputs)) {
    Rows.row(kFilterUsed, "gl_FrontSecondaryColor", bivar::FrontSecondaryColor, kStorageVertexOut,
             ty::Vec4, Varying);
    Rows.row(kFilterUsed, "gl_BackSecondaryColor", bivar::BackSecondaryColor, kStorageVertexOut,
             ty::Vec4, Varying);
  }
  if (Run.available(GLSLFeature::TexCoordOutput))
    Rows.row(kFilterUsed, "gl_TexCoord", bivar::TexCoord, kStorageVertexOut, ty::Vec4, Varying, -1);
  if (Run.available(GLSLFeature::FogFragCoordOutput))
    Rows.row(kFilterAlways, "gl_FogFragCoord", bivar::FogFragCoord, kStorageVertexOut, ty::Float,
             Varying);
}

void declareFragmentStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  uint32_t Varying = Rows.word(kPrecisionWordVarying);
  uint32_t Output = Rows.fragmentOutputPrecision();
  if (Run.available(GLSLFeature::ClipDistanceVariable))
    Rows.row(kFilterUsed, "gl_ClipDistance", bivar::ClipDistance, kStorageFragmentIn, ty::Float,
             Varying, -1);
  if (Run.available(GLSLFeature::FragCoordVariable))
    Rows.row(kFilterUsed, "gl_FragCoord", bivar::FragCoord, kStorageFragmentIn, ty::Vec4,
             kPrecisionHigh);
  if (Run.available(GLSLFeature::FragmentPrimitiveID,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader, EXT_EXT_tessellation_shader,
                     EXT_OES_tessellation_shader}))
    VariableRows::flat(Rows.row(kFilterAlways, "gl_PrimitiveID", bivar::PrimitiveID,
                                kStorageFragmentIn, ty::Int, Int));
  if (Run.available(GLSLFeature::FrontFacingVariable))
    VariableRows::readOnly(Rows.row(kFilterAlways, "gl_FrontFacing", bivar::FrontFacing,
                                    kStorageNone, ty::Bool, kPrecisionNone));
  if (Run.available(GLSLFeature::FragColorVariable))
    Rows.row(kFilterUsed, "gl_FragColor", bivar::FragColor, kStorageFragmentOut, ty::Vec4, Output);
  if (Run.available(GLSLFeature::FragDataVariable))
    Rows.sizedRow(kFilterUsed, "gl_FragData", bivar::FragData, kStorageFragmentOut, ty::Vec4,
                  Output, limit::MaxDrawBuffers);
  if (Run.available(GLSLFeature::FragDepthVariable))
    Rows.row(kFilterUsed, "gl_FragDepth", bivar::FragDepth, kStorageNone, ty::Float, Output);
  if (Run.available(GLSLFeature::LastFragDataVariable))
    Rows.sizedRow(kFilterUsed, "gl_LastFragData", bivar::LastFragData, kStorageFragmentIn, ty::Vec4,
                  Output, limit::MaxDrawBuffers);
  if (Run.available(GLSLFeature::SampleShadingVariables,
                    {EXT_ARB_sample_shading, EXT_OES_sample_variables})) {
    Rows.row(kFilterAlways, "gl_SampleID", bivar::SampleID, kStorageNone, ty::Int, Int);
    Rows.row(kFilterAlways, "gl_SamplePosition", bivar::SamplePosition, kStorageNone, ty::Vec2,
             Rows.word(kPrecisionWordSamplePosition));
    Rows.row(kFilterAlways, "gl_SampleMask", bivar::SampleMask, kStorageNone, ty::Int, Int, 1);
    Rows.row(kFilterAlways, "gl_NumSamples", bivar::NumSamples, kStorageUniform, ty::Int, Int);
  }
  if (Run.available(GLSLFeature::SampleMaskInVariable,
                    {EXT_ARB_gpu_shader5, EXT_OES_sample_variables}))
    Rows.row(kFilterAlways, "gl_SampleMaskIn", bivar::SampleMaskIn, kStorageNone, ty::Int, Int, 1);
  if (Run.available(GLSLFeature::HelperInvocationVariable))
    VariableRows::readOnly(Rows.row(kFilterAlways, "gl_HelperInvocation", bivar::HelperInvocation,
                                    kStorageNone, ty::Bool, kPrecisionNone));
  if (Run.available(GLSLFeature::GeometryShaders,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader})) {
    VariableRows::flat(
        Rows.row(kFilterAlways, "gl_Layer", bivar::None, kStorageFragmentIn, ty::Int, Int));
    Rows.row(kFilterAlways, "gl_QZMLayer", bivar::QZMLayer, kStorageNone, ty::Int, Int);
  }
  declareViewId(Rows, kStorageFragmentIn);
  if (Run.available(GLSLFeature::ViewportIndexVariable,
                    {EXT_ARB_viewport_array, EXT_OES_viewport_array}))
    VariableRows::flat(
        Rows.row(kFilterUsed, "gl_ViewportIndex", bivar::None, kStorageFragmentIn, ty::Int, Int));
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARM_shader_framebuffer_fetch_depth_stencil})) {
    VariableRows::readOnly(Rows.row(kFilterUsed, "gl_LastFragStencilARM", bivar::LastFragStencil,
                                    kStorageNone, ty::Int, kPrecisionLow));
    VariableRows::readOnly(Rows.row(kFilterUsed, "gl_LastFragDepthARM", bivar::LastFragDepth,
                                    kStorageNone, ty::Float, kPrecisionHigh));
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_VEM_tile_region_protection}))
    VariableRows::readOnly(Rows.row(kFilterUsed, "gl_PRGIsProtected", bivar::PRGIsProtected,
                                    kStorageFragmentIn, ty::Bool, kPrecisionLow));
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_fragment_shading_rate}))
    Rows.row(kFilterUsed, "gl_ShadingRateEXT", bivar::ShadingRate, kStorageFragmentIn, ty::Int,
             Int);
  if (Run.available(GLSLFeature::ColorInput))
    Rows.row(kFilterUsed, "gl_Color", bivar::Color, kStorageFragmentIn, ty::Vec4, Varying);
  if (Run.available(GLSLFeature::SecondaryColorInput))
    Rows.row(kFilterUsed, "gl_SecondaryColor", bivar::SecondaryColor, kStorageFragmentIn, ty::Vec4,
             Varying);
  if (Run.available(GLSLFeature::TexCoordInput))
    Rows.row(kFilterUsed, "gl_TexCoord", bivar::TexCoord, kStorageFragmentIn, ty::Vec4, Varying,
             -1);
  if (Run.available(GLSLFeature::FogFragCoordInput))
    Rows.row(kFilterUsed, "gl_FogFragCoord", bivar::FogFragCoord, kStorageFragmentIn, ty::Float,
             Varying);
  if (Run.available(GLSLFeature::PointCoordVariable))
    Rows.row(kFilterUsed, "gl_PointCoord", bivar::PointCoord, kStorageFragmentIn, ty::Vec2,
             Rows.word(kPrecisionWordPointCoord));
}

void declareComputeStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  if (!Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader}))
    return;
  Rows.row(kFilterUsed, "gl_NumWorkGroups", bivar::NumWorkGroups, kStorageUniform, ty::UVec3,
           kPrecisionHigh);
  // The default local size; a local-size layout rewrites the value later.
  if (DeclareBuiltInVariable(Run, "gl_WorkGroupSize", bivar::None, kStorageConst, ty::UVec3,
                             kPrecisionHigh, 0, 0, 12, Run.limitWord(limit::DefaultLocalSizeX)))
    Run.state->workGroupSizeSymbolId = LastBuiltInVariableId(Run);
  Rows.row(kFilterAlways, "gl_WorkGroupID", bivar::WorkGroupID, kStorageComputeIn, ty::UVec3,
           kPrecisionHigh);
  Rows.row(kFilterAlways, "gl_LocalInvocationID", bivar::LocalInvocationID, kStorageComputeIn,
           ty::UVec3, kPrecisionHigh);
  Rows.row(kFilterUsed, "gl_GlobalInvocationID", bivar::GlobalInvocationID, kStorageComputeIn,
           ty::UVec3, kPrecisionHigh);
  Rows.row(kFilterUsed, "gl_LocalInvocationIndex", bivar::LocalInvocationIndex, kStorageComputeIn,
           ty::Uint, kPrecisionHigh);
}

void declareGeometryStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  declarePerVertexOutputs(Rows, bivar::GeometryPosition, false);
  VariableRows::flat(Rows.row(kFilterAlways, "gl_PrimitiveID", bivar::None, kStorageVertexOut,
                              ty::Int, kPrecisionHigh));
  VariableRows::flat(
      Rows.row(kFilterAlways, "gl_Layer", bivar::None, kStorageVertexOut, ty::Int, Int));
  Rows.row(kFilterAlways, "gl_QZMLayer", bivar::QZMLayer, kStorageNone, ty::Int, Int);
  if (Rows.row(kFilterUsed, "gl_PrimitiveIDIn", bivar::PrimitiveIDIn, kStorageGeometryIn, ty::Int,
               Int))
    Rows.row(kFilterAlways, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, kStorageGeometryIn,
             ty::Int, Int, -1);
  if (Run.available(GLSLFeature::GeometryInvocations,
                    {EXT_ARB_gpu_shader5, EXT_EXT_geometry_shader, EXT_OES_geometry_shader}))
    Rows.row(kFilterUsed, "gl_InvocationID", bivar::GeometryInvocationID, kStorageGeometryIn,
             ty::Int, kPrecisionHigh);
  if (!Run.isES())
    Rows.limitConstant("gl_VerticesIn", ty::Int, Int, limit::GeometryInputVertexCount);
  if (Run.available(GLSLFeature::ViewportIndexVariable,
                    {EXT_ARB_viewport_array, EXT_OES_viewport_array})) {
    VariableRows::flat(
        Rows.row(kFilterUsed, "gl_ViewportIndex", bivar::None, kStorageVertexOut, ty::Int, Int));
    VariableRows::flat(Rows.row(kFilterAlways, "gl_QZMViewportIndex", bivar::QZMViewportIndex,
                                kStorageNone, ty::Int, Int));
    Rows.limitConstant("gl_MaxViewports", ty::Int, Int, limit::MaxViewports);
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_geometry_shader4})) {
    Rows.sizedRow(kFilterUsed, "gl_PositionIn", bivar::PositionIn, kStorageGeometryIn, ty::Vec4,
                  Rows.positionPrecision(), limit::GeometryInputVertexCount);
    Rows.sizedRow(kFilterUsed, "gl_PointSizeIn", bivar::PointSizeIn, kStorageGeometryIn, ty::Float,
                  Rows.pointSizePrecision(), limit::GeometryInputVertexCount);
  }
  declarePrimitiveShadingRate(Rows);
  int32_t Vertices = 0;
  if (Run.available(GLSLFeature::InputBlocks, {IO_BLOCK_EXTENSIONS}) &&
      Run.arraySizeFromLimit(limit::GeometryInputVertexCount, &Vertices))
    declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, kStorageGeometryIn, Vertices);
}

// gl_PrimitiveID of the tessellation stages: always declared when the
// primitive id is handed on, else only when named.
FullySpecifiedType *declareTessPrimitiveId(VariableRows &Rows, uint32_t Storage) {
  VariableFilter Filter = Rows.Run.state->passPrimitiveId ? kFilterAlways : kFilterUsed;
  return Rows.row(Filter, "gl_PrimitiveID", bivar::PrimitiveID, Storage, ty::Int, kPrecisionHigh);
}

void declareTessControlStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  Rows.row(kFilterUsed, "gl_PatchVerticesIn", bivar::TessControlPatchVerticesIn, kStorageUniform,
           ty::Int, kPrecisionHigh);
  Rows.row(kFilterAlways, "gl_InvocationID", bivar::TessControlInvocationID, kStorageTessCtrlIn,
           ty::Int, kPrecisionHigh);
  Rows.row(kFilterAlways, "gl_TessLevelOuter", bivar::TessLevelOuter, kStorageTessConstData,
           ty::Float, kPrecisionHigh, 4);
  Rows.row(kFilterAlways, "gl_TessLevelInner", bivar::TessLevelInner, kStorageTessConstData,
           ty::Float, kPrecisionHigh, 2);
  if (declareTessPrimitiveId(Rows, kStorageTessCtrlIn))
    Rows.row(kFilterAlways, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, kStorageTessCtrlIn,
             ty::Int, Int, -1);
  if (Run.state->passPrimitiveId)
    Rows.row(kFilterAlways, "gl_QZMPrimID_TcOut", bivar::QZMPrimIDTcOut, kStorageTessConstData,
             ty::Int, Int);
  if (Run.available(GLSLFeature::BoundingBoxVariable))
    Rows.row(kFilterAlways, "gl_BoundingBox", bivar::BoundingBox, kStorageNone, ty::Vec4,
             kPrecisionHigh, 2);
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_primitive_bounding_box}))
    Rows.row(kFilterAlways, "gl_BoundingBoxEXT", bivar::BoundingBox, kStorageNone, ty::Vec4,
             kPrecisionHigh, 2);
  int32_t Vertices = 0;
  if (Run.arraySizeFromLimit(limit::MaxPatchVertices, &Vertices)) {
    declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, kStorageTessCtrlIn, Vertices);
    declarePerVertexArray(Rows, "gl_out", bivar::PerVertexOut, kStorageTessCtrlOut, Vertices);
  }
}

void declareTessEvaluationStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  Rows.row(kFilterUsed, "gl_PatchVerticesIn", bivar::TessEvalPatchVerticesIn, kStorageUniform,
           ty::Int, kPrecisionHigh);
  Rows.row(kFilterAlways, "gl_TessCoord", bivar::TessCoord, kStorageTessEvalIn, ty::Vec3,
           kPrecisionHigh);
  Rows.row(kFilterUsed, "gl_TessLevelOuter", bivar::TessLevelOuter, kStorageTessEvalConst,
           ty::Float, kPrecisionHigh, 4);
  Rows.row(kFilterUsed, "gl_TessLevelInner", bivar::TessLevelInner, kStorageTessEvalConst,
           ty::Float, kPrecisionHigh, 2);
  if (declareTessPrimitiveId(Rows, kStorageTessEvalIn))
    Rows.row(kFilterAlways, "gl_QZMPrimID_TcOut", bivar::QZMPrimIDTcOut, kStorageTessEvalConst,
             ty::Int, Int);
  if (Run.state->passPrimitiveId)
    VariableRows::flat(Rows.row(kFilterAlways, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut,
                                kStorageVertexOut, ty::Int, Int));
  // The evaluation stage reads at most 32 control points, whatever the
  // patch limit says.
  declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, kStorageTessEvalIn, 32);
  declarePerVertexOutputs(Rows, bivar::Position, false);
}

} // namespace

void DeclareStageBuiltIns(BuiltInRun &Run) {
  VariableRows Rows(Run);
  Run.state->positionSymbolId = 0;
  ClearMemberList(Run.members);
  Rows.PerVertexBlock = Run.available(GLSLFeature::OutputBlocks, {IO_BLOCK_EXTENSIONS});
  switch (Run.stage) {
  case kStageVertex:
    declareVertexStage(Rows);
    break;
  case kStageFragment:
    declareFragmentStage(Rows);
    break;
  case kStageCompute:
    declareComputeStage(Rows);
    break;
  case kStageGeometry:
    declareGeometryStage(Rows);
    break;
  case kStageTessControl:
    declareTessControlStage(Rows);
    break;
  case kStageTessEvaluation:
    declareTessEvaluationStage(Rows);
    break;
  default:
    break;
  }
  DeclareStageFunctions(Run);
}

void DeclareMaxConstants(BuiltInRun &Run) {
  VariableRows Rows(Run);
  uint32_t Int = Rows.intPrecision();
  auto Constant = [&](GLSLFeature Feature, const char *Name, uint32_t Word) {
    if (Run.available(Feature))
      Rows.limitConstant(Name, ty::Int, Int, Word);
  };
  Constant(GLSLFeature::MaxVertexAttribsConstant, "gl_MaxVertexAttribs", limit::MaxVertexAttribs);
  Constant(GLSLFeature::MaxTextureImageUnitsConstant, "gl_MaxTextureImageUnits",
           limit::MaxTextureImageUnits);
  Constant(GLSLFeature::MaxDrawBuffersConstant, "gl_MaxDrawBuffers", limit::MaxDrawBuffers);
  Constant(GLSLFeature::MaxVertexTextureImageUnitsConstant, "gl_MaxVertexTextureImageUnits",
           limit::MaxVertexTextureImageUnits);
  Constant(GLSLFeature::MaxCombinedTextureImageUnitsConstant, "gl_MaxCombinedTextureImageUnits",
           limit::MaxCombinedTextureImageUnits);
  Constant(GLSLFeature::MaxVertexUniformVectorsConstant, "gl_MaxVertexUniformVectors",
           limit::MaxVertexUniformVectors);
  Constant(GLSLFeature::MaxVaryingVectorsConstant, "gl_MaxVaryingVectors",
           limit::MaxVaryingVectors);
  Constant(GLSLFeature::MaxFragmentUniformVectorsConstant, "gl_MaxFragmentUniformVectors",
           limit::MaxFragmentUniformVectors);
  Constant(GLSLFeature::MaxTextureUnitsConstant, "gl_MaxTextureUnits", limit::MaxTextureUnits);
  Constant(GLSLFeature::MaxVertexUniformComponentsConstant, "gl_MaxVertexUniformComponents",
           limit::MaxVertexUniformComponents);
  Constant(GLSLFeature::MaxFragmentUniformComponentsConstant, "gl_MaxFragmentUniformComponents",
           limit::MaxFragmentUniformComponents);
  Constant(GLSLFeature::MaxClipDistancesConstant, "gl_MaxClipDistances", limit::MaxClipDistances);
  Constant(GLSLFeature::MaxVaryingComponentsConstant, "gl_MaxVaryingComponents",
           limit::MaxVaryingComponents);
  Constant(GLSLFeature::MaxLightsConstant, "gl_MaxLights", limit::MaxLights);
  Constant(GLSLFeature::MaxVaryingFloatsConstant, "gl_MaxVaryingFloats",
           limit::MaxVaryingComponents);
  Constant(GLSLFeature::MaxClipPlanesConstant, "gl_MaxClipPlanes", limit::MaxClipDistances);
  Constant(GLSLFeature::MaxTextureCoordsConstant, "gl_MaxTextureCoords", limit::MaxTextureCoords);
  Constant(GLSLFeature::MaxVertexOutputVectorsConstant, "gl_MaxVertexOutputVectors",
           limit::MaxVertexOutputVectors);
  Constant(GLSLFeature::MaxFragmentInputVectorsConstant, "gl_MaxFragmentInputVectors",
           limit::MaxFragmentInputVectors);
  if (Run.available(GLSLFeature::MaxSamplesConstant, {EXT_OES_sample_variables}))
    Rows.limitConstant("gl_MaxSamples", ty::Int, Int, limit::MaxSamples);
  if (Run.available(GLSLFeature::TexelOffsetConstants, {EXT_ARB_shading_language_420pack})) {
    Rows.limitConstant("gl_MinProgramTexelOffset", ty::Int, Int, limit::MinProgramTexelOffset);
    Rows.limitConstant("gl_MaxProgramTexelOffset", ty::Int, Int, limit::MaxProgramTexelOffset);
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_pixel_local_storage})) {
    Rows.limitConstant("gl_MaxShaderPixelLocalStorageFastSizeEXT", ty::Int, kPrecisionMedium,
                       limit::MaxShaderPixelLocalStorageFastSize);
    Rows.limitConstant("gl_MaxShaderPixelLocalStorageSizeEXT", ty::Int, kPrecisionMedium,
                       limit::MaxShaderPixelLocalStorageSize);
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_pixel_local_storage2})) {
    Rows.limitConstant("gl_MaxShaderCombinedLocalStorageFastSizeEXT", ty::Int, kPrecisionMedium,
                       limit::MaxShaderCombinedLocalStorageFastSize);
    Rows.limitConstant("gl_MaxShaderCombinedLocalStorageSizeEXT", ty::Int, kPrecisionMedium,
                       limit::MaxShaderCombinedLocalStorageSize);
  }
  if (Run.available(GLSLFeature::GeometryShaders,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader})) {
    static const char *const Names[] = {
        "gl_MaxGeometryInputComponents",       "gl_MaxGeometryOutputComponents",
        "gl_MaxGeometryTextureImageUnits",     "gl_MaxGeometryOutputVertices",
        "gl_MaxGeometryTotalOutputComponents", "gl_MaxGeometryUniformComponents",
        "gl_MaxGeometryVaryingComponents"};
    // The last one exists on the desktop API only.
    uint32_t Count = Run.isES() ? 6 : 7;
    for (uint32_t I = 0; I < Count; ++I)
      Rows.limitConstant(Names[I], ty::Int, Int, limit::MaxGeometryInputComponents + I);
  }
  if (Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader})) {
    Rows.limitConstant("gl_MaxComputeWorkGroupCount", ty::IVec3, Int,
                       limit::MaxComputeWorkGroupCountX, 3);
    Rows.limitConstant("gl_MaxComputeWorkGroupSize", ty::IVec3, Int,
                       limit::MaxComputeWorkGroupSizeX, 3);
    Rows.limitConstant("gl_MaxComputeUniformComponents", ty::Int, Int,
                       limit::MaxComputeUniformComponents);
    Rows.limitConstant("gl_MaxComputeTextureImageUnits", ty::Int, Int,
                       limit::MaxComputeTextureImageUnits);
  }
  if (Run.available(GLSLFeature::TessellationShaders,
                    {EXT_ARB_tessellation_shader, EXT_EXT_tessellation_shader,
                     EXT_OES_tessellation_shader})) {
    // Words 70 to 81, in this order.
    static const char *const Names[] = {"gl_MaxTessControlInputComponents",
                                        "gl_MaxTessControlOutputComponents",
                                        "gl_MaxTessControlTextureImageUnits",
                                        "gl_MaxTessControlUniformComponents",
                                        "gl_MaxTessControlTotalOutputComponents",
                                        "gl_MaxTessEvaluationInputComponents",
                                        "gl_MaxTessEvaluationOutputComponents",
                                        "gl_MaxTessEvaluationTextureImageUnits",
                                        "gl_MaxTessEvaluationUniformComponents",
                                        "gl_MaxTessPatchComponents",
                                        "gl_MaxPatchVertices",
                                        "gl_MaxTessGenLevel"};
    static_assert(limit::MaxTessGenLevel - limit::MaxTessControlInputComponents + 1 ==
                      sizeof(Names) / sizeof(Names[0]),
                  "one name per tessellation limit word");
    for (uint32_t I = 0; I < sizeof(Names) / sizeof(Names[0]); ++I)
      Rows.limitConstant(Names[I], ty::Int, Int, limit::MaxTessControlInputComponents + I);
  }
  if (Run.available(GLSLFeature::PointSizeVariable)) {
    static const int32_t Flags[4] = {1, 2, 4, 8};
    static const char *const Names[4] = {
        "gl_ShadingRateFlag2VerticalPixelsEXT", "gl_ShadingRateFlag4VerticalPixelsEXT",
        "gl_ShadingRateFlag2HorizontalPixelsEXT", "gl_ShadingRateFlag4HorizontalPixelsEXT"};
    for (uint32_t I = 0; I < 4; ++I)
      DeclareBuiltInVariableIfUsed(Run, Names[I], 0, kStorageConst, ty::Int, Int, 0, 0, 4,
                                   &Flags[I]);
  }
  if (Run.available(GLSLFeature::AtomicCounters, {EXT_ARB_shader_atomic_counters})) {
    struct AtomicLimit {
      const char *name;
      uint32_t word;
    };
    static const AtomicLimit Counters[] = {
        {"gl_MaxVertexAtomicCounters", limit::MaxVertexAtomicCounters},
        {"gl_MaxFragmentAtomicCounters", limit::MaxFragmentAtomicCounters},
        {"gl_MaxComputeAtomicCounters", limit::MaxComputeAtomicCounters},
        {"gl_MaxCombinedAtomicCounters", limit::MaxCombinedAtomicCounters},
        {"gl_MaxVertexAtomicCounterBuffers", limit::MaxVertexAtomicCounterBuffers},
        {"gl_MaxFragmentAtomicCounterBuffers", limit::MaxFragmentAtomicCounterBuffers},
        {"gl_MaxComputeAtomicCounterBuffers", limit::MaxComputeAtomicCounterBuffers},
        {"gl_MaxCombinedAtomicCounterBuffers", limit::MaxCombinedAtomicCounterBuffers},
        {"gl_MaxAtomicCounterBindings", limit::MaxAtomicCounterBindings},
        {"gl_MaxAtomicCounterBufferSize", limit::MaxAtomicCounterBufferSize}};
    for (const AtomicLimit &C : Counters)
      Rows.limitConstant(C.name, ty::Int, kPrecisionMedium, C.word);
    if (Run.available(GLSLFeature::TessellationShaders,
                      {EXT_ARB_tessellation_shader, EXT_EXT_tessellation_shader,
                       EXT_OES_tessellation_shader})) {
      static const AtomicLimit Tess[] = {
          {"gl_MaxTessControlAtomicCounters", limit::MaxTessControlAtomicCounters},
          {"gl_MaxTessEvaluationAtomicCounters", limit::MaxTessEvaluationAtomicCounters},
          {"gl_MaxTessControlAtomicCounterBuffers", limit::MaxTessControlAtomicCounterBuffers},
          {"gl_MaxTessEvaluationAtomicCounterBuffers",
           limit::MaxTessEvaluationAtomicCounterBuffers}};
      for (const AtomicLimit &C : Tess)
        Rows.limitConstant(C.name, ty::Int, kPrecisionMedium, C.word);
    }
    if (Run.available(
            GLSLFeature::GeometryShaders,
            {EXT_ARB_geometry_shader4, EXT_EXT_geometry_shader, EXT_OES_geometry_shader})) {
      Rows.limitConstant("gl_MaxGeometryAtomicCounters", ty::Int, kPrecisionMedium,
                         limit::MaxGeometryAtomicCounters);
      Rows.limitConstant("gl_MaxGeometryAtomicCounterBuffers", ty::Int, kPrecisionMedium,
                         limit::MaxGeometryAtomicCounterBuffers);
    }
  }
  if (Run.available(GLSLFeature::ImageLoadStore, {EXT_ARB_shader_image_load_store})) {
    struct ImageLimit {
      const char *name;
      uint32_t word;
    };
    static const ImageLimit Images[] = {
        {"gl_MaxImageUnits", limit::MaxImageUnits},
        {"gl_MaxImageSamples", limit::MaxImageSamples},
        {"gl_MaxVertexImageUniforms", limit::MaxVertexImageUniforms},
        {"gl_MaxFragmentImageUniforms", limit::MaxFragmentImageUniforms},
        {"gl_MaxComputeImageUniforms", limit::MaxComputeImageUniforms},
        {"gl_MaxGeometryImageUniforms", limit::MaxGeometryImageUniforms},
        {"gl_MaxTessControlImageUniforms", limit::MaxTessControlImageUniforms},
        {"gl_MaxTessEvaluationImageUniforms", limit::MaxTessEvaluationImageUniforms},
        {"gl_MaxCombinedImageUniforms", limit::MaxCombinedImageUniforms}};
    for (const ImageLimit &C : Images)
      Rows.limitConstant(C.name, ty::Int, Int, C.word);
    Rows.limitConstant(Run.isES() ? "gl_MaxCombinedShaderOutputResources"
                                  : "gl_MaxCombinedImageUnitsAndFragmentOutputs",
                       ty::Int, Int, limit::MaxCombinedImageUnitsAndFragmentOutputs);
  }
}

namespace {

// The uniforms of the fixed-function state (mat4 unless stated).
struct FixedFunctionUniform {
  const char *name;
  uint32_t id;
  GLSLFeature feature;
  uint32_t type;
  int32_t sizeWord; // -1: not an array
  VariableFilter filter;
};

constexpr int32_t kNoArray = -1;

const FixedFunctionUniform FixedFunctionUniforms[] = {
    {"gl_ModelViewMatrix", bivar::ModelViewMatrix, GLSLFeature::ModelViewMatrixUniform, ty::Mat4,
     kNoArray, kFilterAlways},
    {"gl_ProjectionMatrix", bivar::ProjectionMatrix, GLSLFeature::ProjectionMatrixUniform, ty::Mat4,
     kNoArray, kFilterAlways},
    {"gl_ModelViewProjectionMatrix", bivar::ModelViewProjectionMatrix,
     GLSLFeature::ModelViewProjectionMatrixUniform, ty::Mat4, kNoArray, kFilterAlways},
    {"gl_TextureMatrix", bivar::TextureMatrix, GLSLFeature::TextureMatrixUniform, ty::Mat4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_NormalMatrix", bivar::NormalMatrix, GLSLFeature::NormalMatrixUniform, ty::Mat3, kNoArray,
     kFilterUsed},
    {"gl_ModelViewMatrixInverse", bivar::ModelViewMatrixInverse,
     GLSLFeature::ModelViewMatrixInverseUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ProjectionMatrixInverse", bivar::ProjectionMatrixInverse,
     GLSLFeature::ProjectionMatrixInverseUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ModelViewProjectionMatrixInverse", bivar::ModelViewProjectionMatrixInverse,
     GLSLFeature::ModelViewProjectionMatrixInverseUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_TextureMatrixInverse", bivar::TextureMatrixInverse,
     GLSLFeature::TextureMatrixInverseUniform, ty::Mat4, limit::MaxTextureCoords, kFilterUsed},
    {"gl_ModelViewMatrixTranspose", bivar::ModelViewMatrixTranspose,
     GLSLFeature::ModelViewMatrixTransposeUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ProjectionMatrixTranspose", bivar::ProjectionMatrixTranspose,
     GLSLFeature::ProjectionMatrixTransposeUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ModelViewProjectionMatrixTranspose", bivar::ModelViewProjectionMatrixTranspose,
     GLSLFeature::ModelViewProjectionMatrixTransposeUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_TextureMatrixTranspose", bivar::TextureMatrixTranspose,
     GLSLFeature::TextureMatrixTransposeUniform, ty::Mat4, limit::MaxTextureCoords, kFilterUsed},
    {"gl_ModelViewMatrixInverseTranspose", bivar::ModelViewMatrixInverseTranspose,
     GLSLFeature::ModelViewMatrixInverseTransposeUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ProjectionMatrixInverseTranspose", bivar::ProjectionMatrixInverseTranspose,
     GLSLFeature::ProjectionMatrixInverseTransposeUniform, ty::Mat4, kNoArray, kFilterUsed},
    {"gl_ModelViewProjectionMatrixInverseTranspose",
     bivar::ModelViewProjectionMatrixInverseTranspose,
     GLSLFeature::ModelViewProjectionMatrixInverseTransposeUniform, ty::Mat4, kNoArray,
     kFilterUsed},
    {"gl_TextureMatrixInverseTranspose", bivar::TextureMatrixInverseTranspose,
     GLSLFeature::TextureMatrixInverseTransposeUniform, ty::Mat4, limit::MaxTextureCoords,
     kFilterUsed},
    {"gl_NormalScale", bivar::NormalScale, GLSLFeature::NormalScaleUniform, ty::Float, kNoArray,
     kFilterUsed},
    {"gl_ClipPlane", bivar::ClipPlane, GLSLFeature::ClipPlaneUniform, ty::Vec4,
     limit::MaxClipDistances, kFilterUsed},
    {"gl_TextureEnvColor", bivar::TextureEnvColor, GLSLFeature::TextureEnvColorUniform, ty::Vec4,
     limit::MaxTextureImageUnits, kFilterUsed},
    {"gl_EyePlaneS", bivar::EyePlaneS, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_EyePlaneT", bivar::EyePlaneT, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_EyePlaneR", bivar::EyePlaneR, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_EyePlaneQ", bivar::EyePlaneQ, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_ObjectPlaneS", bivar::ObjectPlaneS, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_ObjectPlaneT", bivar::ObjectPlaneT, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_ObjectPlaneR", bivar::ObjectPlaneR, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
    {"gl_ObjectPlaneQ", bivar::ObjectPlaneQ, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, kFilterUsed},
};

// The structs of the fixed-function state and their uniforms.
struct FixedFunctionStruct {
  const char *name;
  GLSLFeature feature;
  BuiltInPrecisionWord precision; // of every member
  struct {
    const char *name;
    uint32_t type;
  } members[12]; // up to the first null name
  struct {
    const char *name;
    uint32_t id;
    int32_t sizeWord; // -1: not an array
  } uniforms[2];      // up to the first null name
};

const FixedFunctionStruct FixedFunctionStructs[] = {
    {"gl_DepthRangeParameters",
     GLSLFeature::DepthRangeUniform,
     kPrecisionWordDepthRange,
     {{"near", ty::Float}, {"far", ty::Float}, {"diff", ty::Float}},
     {{"gl_DepthRange", bivar::DepthRange, kNoArray}}},
    {"gl_PointParameters",
     GLSLFeature::PointUniform,
     kPrecisionWordFixedFunction,
     {{"size", ty::Float},
      {"sizeMin", ty::Float},
      {"sizeMax", ty::Float},
      {"fadeThresholdSize", ty::Float},
      {"distanceConstantAttenuation", ty::Float},
      {"distanceLinearAttenuation", ty::Float},
      {"distanceQuadraticAttenuation", ty::Float}},
     {{"gl_Point", bivar::Point, kNoArray}}},
    {"gl_MaterialParameters",
     GLSLFeature::MaterialUniforms,
     kPrecisionWordFixedFunction,
     {{"emission", ty::Vec4},
      {"ambient", ty::Vec4},
      {"diffuse", ty::Vec4},
      {"specular", ty::Vec4},
      {"shininess", ty::Float}},
     {{"gl_FrontMaterial", bivar::FrontMaterial, kNoArray},
      {"gl_BackMaterial", bivar::BackMaterial, kNoArray}}},
    {"gl_LightSourceParameters",
     GLSLFeature::LightSourceUniform,
     kPrecisionWordFixedFunction,
     {{"ambient", ty::Vec4},
      {"diffuse", ty::Vec4},
      {"specular", ty::Vec4},
      {"position", ty::Vec4},
      {"halfVector", ty::Vec4},
      {"spotDirection", ty::Vec3},
      {"spotExponent", ty::Float},
      {"spotCutoff", ty::Float},
      {"spotCosCutoff", ty::Float},
      {"constantAttenuation", ty::Float},
      {"linearAttenuation", ty::Float},
      {"quadraticAttenuation", ty::Float}},
     {{"gl_LightSource", bivar::LightSource, limit::MaxLights}}},
    {"gl_LightModelParameters",
     GLSLFeature::LightModelUniform,
     kPrecisionWordFixedFunction,
     {{"ambient", ty::Vec4}},
     {{"gl_LightModel", bivar::LightModel, kNoArray}}},
    {"gl_LightModelProducts",
     GLSLFeature::LightModelProductUniforms,
     kPrecisionWordFixedFunction,
     {{"sceneColor", ty::Vec4}},
     {{"gl_FrontLightModelProduct", bivar::FrontLightModelProduct, kNoArray},
      {"gl_BackLightModelProduct", bivar::BackLightModelProduct, kNoArray}}},
    {"gl_LightProducts",
     GLSLFeature::LightProductUniforms,
     kPrecisionWordFixedFunction,
     {{"ambient", ty::Vec4}, {"diffuse", ty::Vec4}, {"specular", ty::Vec4}},
     {{"gl_FrontLightProduct", bivar::FrontLightProduct, limit::MaxLights},
      {"gl_BackLightProduct", bivar::BackLightProduct, limit::MaxLights}}},
    {"gl_FogParameters",
     GLSLFeature::FogUniform,
     kPrecisionWordFixedFunction,
     {{"color", ty::Vec4},
      {"density", ty::Float},
      {"start", ty::Float},
      {"end", ty::Float},
      {"scale", ty::Float}},
     {{"gl_Fog", bivar::Fog, kNoArray}}},
};

void declareFixedFunctionStruct(VariableRows &Rows, const FixedFunctionStruct &S) {
  BuiltInRun &Run = Rows.Run;
  if (!Run.available(S.feature))
    return;
  bool Named = false;
  for (const auto &U : S.uniforms)
    Named = Named || (U.name && Run.named(U.name));
  if (!Named)
    return;
  ClearMemberList(Run.members);
  uint32_t Precision = Rows.word(S.precision);
  uint32_t Appended = 0, Listed = 0;
  for (const auto &M : S.members) {
    if (!M.name)
      break;
    ++Listed;
    Appended += AppendPerVertexMember(Run.members, M.name, M.type, Precision);
  }
  SymbolId StructId = Appended == Listed ? declareMemberListType(Run, S.name, 0) : 0;
  ClearMemberList(Run.members);
  if (!StructId)
    return;
  for (const auto &U : S.uniforms) {
    if (!U.name)
      break;
    if (U.sizeWord == kNoArray)
      Rows.row(kFilterUsed, U.name, U.id, kStorageUniform, kTypeStruct, kPrecisionNone, 0,
               StructId);
    else
      Rows.sizedRow(kFilterUsed, U.name, U.id, kStorageUniform, kTypeStruct, kPrecisionNone,
                    uint32_t(U.sizeWord), StructId);
  }
}

} // namespace

void DeclareFixedFunctionUniforms(BuiltInRun &Run) {
  VariableRows Rows(Run);
  uint32_t Precision = Rows.word(kPrecisionWordFixedFunction);
  for (const FixedFunctionUniform &U : FixedFunctionUniforms) {
    if (!Run.available(U.feature))
      continue;
    if (U.sizeWord == kNoArray)
      Rows.row(U.filter, U.name, U.id, kStorageUniform, U.type, Precision);
    else
      Rows.sizedRow(U.filter, U.name, U.id, kStorageUniform, U.type, Precision,
                    uint32_t(U.sizeWord));
  }
  for (const FixedFunctionStruct &S : FixedFunctionStructs)
    declareFixedFunctionStruct(Rows, S);
}

bool DeclareSubgroupVariables(BuiltInRun &Run) {
  // The stage's input storage.
  static const uint32_t InputStorage[6] = {kStorageVertexIn,   kStorageFragmentIn,
                                           kStorageComputeIn,  kStorageGeometryIn,
                                           kStorageTessCtrlIn, kStorageTessEvalIn};
  VariableRows Rows(Run);
  bool Compute = Run.stage == kStageCompute;
  if (Run.available(GLSLFeature::ExtensionOnly,
                    {EXT_KHR_shader_subgroup_basic, EXT_KHR_shader_subgroup_vote,
                     EXT_KHR_shader_subgroup_arithmetic, EXT_KHR_shader_subgroup_ballot,
                     EXT_KHR_shader_subgroup_shuffle, EXT_KHR_shader_subgroup_shuffle_relative,
                     EXT_KHR_shader_subgroup_clustered, EXT_KHR_shader_subgroup_quad})) {
    if (Run.stage > kStageTessEvaluation)
      return false;
    if (Compute) {
      Run.state->computeSubgroupMarks[0] = 1;
      Run.state->computeSubgroupMarks[1] = 1;
      Rows.row(kFilterUsed, "gl_NumSubgroups", bivar::NumSubgroups, kStorageComputeIn, ty::Uint,
               kPrecisionHigh);
      Rows.row(kFilterUsed, "gl_SubgroupID", bivar::SubgroupID, kStorageComputeIn, ty::Uint,
               kPrecisionHigh);
    }
    Rows.row(kFilterAlways, "gl_QZMInstanceNum", bivar::QZMInstanceNum, kStorageNone, ty::Uint,
             kPrecisionHigh);
    uint32_t Input = InputStorage[Run.stage];
    DeclareBuiltInVariableIfUsed(Run, "gl_SubgroupSize", bivar::SubgroupSize, Input, ty::Uint,
                                 kPrecisionMedium, 0, 0, 4, Run.limitWord(limit::SubgroupSize));
    Rows.row(kFilterUsed, "gl_SubgroupInvocationID", bivar::SubgroupInvocationID, Input, ty::Uint,
             kPrecisionMedium);
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_ballot})) {
    if (Run.stage > kStageTessEvaluation)
      return false;
    // The masks of a compute shader are vertex inputs.
    uint32_t Input = Compute ? uint32_t(kStorageVertexIn) : InputStorage[Run.stage];
    static const struct {
      const char *name;
      uint32_t id;
      VariableFilter filter;
    } Masks[] = {{"gl_SubgroupEqMask", bivar::SubgroupEqMask, kFilterUsed},
                 {"gl_SubgroupGeMask", bivar::SubgroupGeMask, kFilterUsed},
                 {"gl_SubgroupGtMask", bivar::SubgroupGtMask, kFilterUsed},
                 {"gl_SubgroupLeMask", bivar::SubgroupLeMask, kFilterAlways},
                 {"gl_SubgroupLtMask", bivar::SubgroupLtMask, kFilterAlways}};
    for (const auto &M : Masks)
      Rows.row(M.filter, M.name, M.id, Input, ty::UVec4, kPrecisionHigh);
  }
  return true;
}

} // namespace pxc

#undef IO_BLOCK_EXTENSIONS
