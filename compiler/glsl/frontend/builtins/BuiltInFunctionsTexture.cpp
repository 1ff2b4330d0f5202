//===- BuiltInFunctionsTexture.cpp - Texture lookups, gathers and queries -===//
//
// The 1.30 lookups for every sampler group (with the cube-array, buffer,
// shadow-lod and external forms), then the gathers and queries, then the
// lookups of GLSL 1.10 and of the extensions that name one sampler each.
//
// One name often carries several function numbers: `texture` on a
// rectangle sampler is a rectangle lookup, on its shadow form a plain one;
// texelFetch is told apart by sampler kind. Every parameter list and every
// number is therefore a request of its own, and every guard is evaluated
// whether or not the source names the function, so that the admitted
// feature word does not depend on the source.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"

namespace pxc {
namespace {
namespace texdecl {

// Each guard stands for one admission test in guardAdmits. The rows of the .def file name a guard
// without its G_ prefix, which the table macros paste on, so an enumerator renamed here must be
// renamed in the rows that use it.
enum Guard : uint8_t {
  // The 1.30 family.
  G_Lookups,
  G_CubeArray,
  G_Buffer,
  G_ShadowLod,
  G_ArbLodRect,
  G_External,
  G_ExternalY2Y,
  // Legacy and extension lookups.
  G_Legacy,
  G_Legacy3D,
  G_LegacyLod,
  G_LegacyLod3D,
  G_LegacyShadowLod,
  G_ExtLodFragment,
  G_ExtLod,
  G_ArbLod,
  G_Gpu4,
  G_Rect,
  G_Array,
  G_ShadowSamplers,
  G_EsExternal,
};

// GLSL 1.10 section 8.7: the "Lod" lookups belong to the vertex shader;
// a desktop fragment shader has them from 1.30 on or with
// GL_ARB_shader_texture_lod, a GLSL ES one never under these names.
bool fragmentLegacyLod(BuiltInRun &Run) {
  // GLSL ES leaves before anything is asked of the run, and the legacy feature itself must be
  // admitted before the version or the extension counts. From version 130 on, the extension is not
  // asked about, because the || stops at the version test.
  if (Run.isES() || !Run.available(GLSLFeature::LegacyTextureLookups))
    return false;
  return Run.state->languageVersion >= 130 ||
         Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_shader_texture_lod});
}

// Answers whether the current version, extensions and stage admit a guard. G is a plain uint8_t,
// so the compiler does not warn about an enumerator without a case: it would reach the final
// return and its lookups would silently not be declared.
bool guardAdmits(BuiltInRun &Run, uint8_t G) {
  const bool Fragment = Run.stage == BIS_Fragment;
  switch (G) {
  case G_Lookups:
    return Run.available(GLSLFeature::TextureLookups);
  case G_CubeArray:
    return Run.available(GLSLFeature::CubeArraySamplers,
                         {EXT_ARB_texture_cube_map_array, EXT_EXT_texture_cube_map_array,
                          EXT_OES_texture_cube_map_array});
  case G_Buffer:
    return Run.available(GLSLFeature::BufferSamplers,
                         {EXT_EXT_texture_buffer, EXT_OES_texture_buffer});
  case G_ShadowLod:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_texture_shadow_lod});
  case G_External:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_OES_EGL_image_external_essl3});
  case G_ExternalY2Y:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_YUV_target});
  case G_Legacy:
    return Run.available(GLSLFeature::LegacyTextureLookups);
  case G_LegacyLod:
    // Only the fragment stage has the stricter rule. Any other stage, not just the vertex shader,
    // gets these names as soon as the legacy lookups are admitted.
    return Fragment ? fragmentLegacyLod(Run) : Run.available(GLSLFeature::LegacyTextureLookups);
  case G_Legacy3D:
    return Run.available(GLSLFeature::LegacyTextureLookups, {EXT_OES_texture_3D});
  case G_LegacyLod3D:
    // The OES_texture_3D alternative counts outside the fragment stage only, since
    // fragmentLegacyLod turns GLSL ES away.
    return Fragment ? fragmentLegacyLod(Run)
                    : Run.available(GLSLFeature::LegacyTextureLookups, {EXT_OES_texture_3D});
  case G_LegacyShadowLod:
    // Unlike G_LegacyLod, a fragment shader needs the extension here whatever its version;
    // reaching 130 is not enough.
    return Fragment ? Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_shader_texture_lod})
                    : Run.available(GLSLFeature::LegacyTextureLookups);
  case G_ExtLodFragment:
    // Outside the fragment stage the extension is not even looked up, because the && stops at the
    // stage test.
    return Fragment && Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_texture_lod});
  case G_ExtLod:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_texture_lod});
  case G_ArbLod:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_shader_texture_lod});
  case G_ArbLodRect:
    // Both conditions must hold, and the rectangle test runs only once the lod extension has been
    // admitted. As declareQueries notes for its own guards, the order of such tests bears on the
    // admitted feature word, so keep it.
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_shader_texture_lod}) &&
           Run.available(GLSLFeature::RectangleLookups, {EXT_ARB_texture_rectangle});
  case G_Gpu4:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_gpu_shader4});
  case G_Rect:
    return Run.available(GLSLFeature::RectangleLookups, {EXT_ARB_texture_rectangle});
  case G_Array:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_texture_array});
  case G_ShadowSamplers:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shadow_samplers});
  case G_EsExternal:
    return Run.available(GLSLFeature::ExtensionOnly, {EXT_OES_EGL_image_external});
  }
  return false;
}

// --- Building one request -----------------------------------------------

// One operand after the sampler: its parameter name and type.
struct Operand {
  const char *Name;
  ParamTypeCode Type;
};

// Counts the operands after the sampler, the coordinate included. The longest list built here is
// textureGradOffset's with P, dPdx, dPdy and offset, which makes four.
constexpr unsigned kMaxOperands = 5;

// The parameter names and one overload's parameter codes of a request
// whose parameter count is only known at run time.
struct Prototype {
  // Names and Codes run in parallel: slot 0 is the sampler, and slot 1 is the coordinate when the
  // request has one. The names hold for the whole request, while the codes change from overload to
  // overload.
  const char *Names[kMaxOperands + 1];
  ParamTypeCode Codes[kMaxOperands + 1];
  unsigned Count = 0;
  // Does no bounds check, so a caller must stay within kMaxOperands + 1 pushes.
  void push(const char *Name, ParamTypeCode Code) {
    Names[Count] = Name;
    Codes[Count++] = Code;
  }
};

// A request is opened with one name list and one count, so its overloads all have the same number
// of parameters. This is why a form with an extra bias or offset becomes a second request instead
// of another overload.
BuiltInOverloads openRequest(BuiltInRun &Run, uint32_t Number, const char *Name,
                             const Prototype &P) {
  return BuiltInOverloads(Run, Number, Name, P.Names, P.Count);
}

void addOverload(BuiltInOverloads &O, uint32_t Result, const Prototype &P) {
  O.add(Result, P.Codes, P.Count);
}

// One sampler of a request: its type, the coordinate (none for a query
// without one) and the result.
struct SamplerForm {
  // Zero in Coord means that there is no coordinate. It is read only when declareForms gets a
  // CoordName, so the two must agree.
  uint32_t Sampler;
  uint32_t Coord;
  uint32_t Result;
};

// Declares Name with (sampler, coord, Rest...) for every form, or
// (sampler, Rest...) when CoordName is null.
void declareForms(BuiltInRun &Run, uint32_t Number, const char *Name, const char *CoordName,
                  const SamplerForm *Forms, unsigned FormCount,
                  std::initializer_list<Operand> Rest) {
  // Slots 0 and 1 are pushed with a placeholder code of 0 to fix the names and the count. The loop
  // over the forms fills in their real codes, while the codes from Rest stay the same for every
  // overload.
  Prototype P;
  P.push("sampler", 0);
  if (CoordName)
    P.push(CoordName, 0);
  for (const Operand &R : Rest)
    P.push(R.Name, R.Type);
  BuiltInOverloads O = openRequest(Run, Number, Name, P);
  // The guards have already been evaluated by the callers at this point, so leaving early for a
  // name that is not wanted saves the overload work without skipping an availability test.
  if (!O.wanted())
    return;
  for (unsigned I = 0; I != FormCount; ++I) {
    P.Codes[0] = paramIn(Forms[I].Sampler);
    if (CoordName)
      P.Codes[1] = paramIn(Forms[I].Coord);
    addOverload(O, Forms[I].Result, P);
  }
  // The overloads take effect as one request, so this call has to come after the last add.
  O.declare();
}

// --- The 1.30 family, by sampler group ------------------------------------

enum GroupKind : uint8_t {
  // The kind picks the function number and the extra operands where sampler groups differ; which
  // functions a group has at all is decided by its Functions mask. A kind that a branch does not
  // name gets the general form.
  GK_Plain,
  GK_Rect,
  GK_RectShadow,
  GK_Multisample,
  GK_Buffer,
  GK_Compare
};

// One bit per function name, combined into SamplerGroup::Functions. Fifteen of the sixteen bits
// are in use.
enum : uint16_t {
  TexPlain = 1 << 0,
  TexProj = 1 << 1,
  TexLod = 1 << 2,
  TexOffset = 1 << 3,
  TexProjOffset = 1 << 4,
  TexLodOffset = 1 << 5,
  TexProjLod = 1 << 6,
  TexProjLodOffset = 1 << 7,
  TexGrad = 1 << 8,
  TexGradOffset = 1 << 9,
  TexProjGrad = 1 << 10,
  TexProjGradOffset = 1 << 11,
  TexFetch = 1 << 12,
  TexFetchOffset = 1 << 13,
  TexSize = 1 << 14,

  // Covers bits 0 to 14, which is 32767. A new function bit has to be placed below the limit in
  // this expression, and it then also enters TexShadow, which is derived from TexAll by removal.
  TexAll = (1 << 15) - 1,
  TexCube = TexPlain | TexLod | TexGrad | TexSize,
  TexArray = TexPlain | TexLod | TexOffset | TexLodOffset | TexGrad | TexGradOffset | TexFetch |
             TexFetchOffset | TexSize,
  TexRectShadow = TexPlain | TexProj | TexOffset | TexProjOffset | TexGrad | TexGradOffset |
                  TexProjGrad | TexProjGradOffset | TexSize,
  // Rectangle samplers have no mip levels, so neither this set nor TexRectShadow holds a Lod
  // function. The shadow form differs only in lacking the two fetches.
  TexRect = TexRectShadow | TexFetch | TexFetchOffset,
  TexShadow = TexAll & ~(TexFetch | TexFetchOffset),
  TexCubeShadow = TexPlain | TexGrad | TexSize,
  TexArrayShadow = TexPlain | TexLod | TexOffset | TexLodOffset | TexGrad | TexGradOffset | TexSize,
  Tex2DArrayShadow = TexPlain | TexGrad | TexGradOffset | TexSize,
  TexFetchOnly = TexFetch | TexSize,
  TexExternal = TexPlain | TexProj | TexFetch | TexSize,
};

struct SamplerGroup {
  uint8_t Guard, Kind;
  // Float, integer and unsigned sampler, in that order, because lookup picks the texel type by
  // position. A zero ends the list, so a group with a single sampler must put it first.
  uint8_t Samplers[3];
  // Texel is only compared with ty::Float; any other value means the vec4, ivec4 or uvec4 that
  // matches the sampler's position. Proj holds up to two coordinate types for projective lookups,
  // with zero for an unused one. Fetch replaces Coord for texelFetch, and Size is the result of
  // textureSize.
  uint8_t Texel, Coord, Proj[2], Grad, Offset, Fetch, Size;
  bool Bias;
  uint16_t Functions;
};

// The rows come from the .def file, which is included again below under another macro to fill
// kLegacyLookups. The macro adds the G_, GK_ and ty:: prefixes, so the rows hold bare names.
constexpr SamplerGroup kSamplerGroups[] = {
#define TEXTURE_SAMPLER_GROUP(G, K, F, I, U, Texel, Coord, P1, P2, Grad, Offset, Fetch, Size,      \
                              Bias, Fns)                                                           \
  {G_##G,     GK_##K,     {ty::F, ty::I, ty::U},                                                   \
   ty::Texel, ty::Coord,  {ty::P1, ty::P2},                                                        \
   ty::Grad,  ty::Offset, ty::Fetch,                                                               \
   ty::Size,  Bias != 0,  Fns},
#include "glsl/frontend/builtins/BuiltInTextureLookups.def"
#undef TEXTURE_SAMPLER_GROUP
};

// Declares one name of a group over the group's samplers (and, for a
// projective lookup, both coordinate shapes). The result is the group's
// texel type unless FixedResult is given (textureSize).
class GroupDeclarer {
public:
  // Keeps references only, so both the run and the group must outlive the declarer. This matters
  // for the local copy made for texelFetch.
  GroupDeclarer(BuiltInRun &Run, const SamplerGroup &G) : Run(Run), G(G) {}

  // Expands the group into sampler forms and hands them to declareForms as one request. A null
  // CoordName leaves the coordinate out, and a FixedResult of 0 means that the result follows the
  // sampler.
  void lookup(uint32_t Number, const char *Name, const char *CoordName, bool Projective,
              std::initializer_list<Operand> Rest, uint32_t FixedResult = 0) {
    // Room for the largest case, three samplers times two projective coordinate shapes.
    SamplerForm Forms[6];
    unsigned Count = 0;
    static const uint8_t Texels[3] = {ty::Vec4, ty::IVec4, ty::UVec4};
    for (unsigned S = 0; S != 3 && G.Samplers[S]; ++S) {
      // A float texel type applies to every sampler of the group, as a depth comparison needs.
      // Otherwise the position decides: the second sampler, S = 1, gives ivec4.
      uint32_t Result = G.Texel == ty::Float ? uint32_t(ty::Float) : Texels[S];
      if (FixedResult)
        Result = FixedResult;
      if (!Projective) {
        Forms[Count++] = {G.Samplers[S], CoordName ? G.Coord : 0u, Result};
        continue;
      }
      // With three samplers and both Proj entries set this yields six overloads; with one sampler
      // and one entry it yields one.
      for (uint8_t Coord : G.Proj)
        if (Coord)
          Forms[Count++] = {G.Samplers[S], Coord, Result};
    }
    declareForms(Run, Number, Name, CoordName, Forms, Count, Rest);
  }

  // The form without a bias (with an offset when given), then in the
  // fragment stage the one with a trailing bias.
  void lookupWithBias(uint32_t Number, const char *Name, bool Projective,
                      const Operand *Offset = nullptr) {
    // The bias adjusts the level of detail computed from implicit derivatives, which the fragment
    // stage provides, so both the group and the stage must allow it.
    const bool Bias = G.Bias && Run.stage == BIS_Fragment;
    const Operand BiasOperand = {"bias", ty::Float};
    if (Offset) {
      // The two calls differ in parameter count and are therefore separate requests under the same
      // name and number. With an offset the order is sampler, P, offset, bias: the bias stays
      // last.
      lookup(Number, Name, "P", Projective, {*Offset});
      if (Bias)
        lookup(Number, Name, "P", Projective, {*Offset, BiasOperand});
      return;
    }
    lookup(Number, Name, "P", Projective, {});
    if (Bias)
      lookup(Number, Name, "P", Projective, {BiasOperand});
  }

private:
  BuiltInRun &Run;
  const SamplerGroup &G;
};

void declareSamplerGroup(BuiltInRun &Run, const SamplerGroup &G) {
  // One test covers the whole group, so functions that need different guards must sit in different
  // rows.
  if (!guardAdmits(Run, G.Guard))
    return;
  GroupDeclarer D(Run, G);
  const uint16_t Fns = G.Functions;
  const Operand Lod = {"lod", ty::Float};
  const Operand Offset = {"offset", G.Offset};
  const Operand DPdx = {"dPdx", G.Grad}, DPdy = {"dPdy", G.Grad};

  // A rectangle lookup has its own number and no bias form. A compare group passes the reference
  // value as a separate float after P instead of inside the coordinate, and gets no bias form here
  // either. The remaining kinds, the rectangle shadow one included, take the general path.
  if (Fns & TexPlain) {
    if (G.Kind == GK_Rect)
      D.lookup(bifn::TextureRect, "texture", "coord", false, {});
    else if (G.Kind == GK_Compare)
      D.lookup(bifn::TextureCompare, "texture", "P", false, {{"compare", ty::Float}});
    else
      D.lookupWithBias(bifn::TextureLookup, "texture", false);
  }
  // The choice is the reverse of the one for texture: here the shadow rectangle has the rectangle
  // number, and the plain rectangle shares the general one.
  if (Fns & TexProj)
    D.lookupWithBias(G.Kind == GK_RectShadow ? bifn::TextureRectProj : bifn::TextureProjLookup,
                     "textureProj", true);
  if (Fns & TexLod) {
    // The compare value goes before the lod, so the order is sampler, P, compare, lod.
    if (G.Kind == GK_Compare)
      D.lookup(bifn::TextureLod, "textureLod", "P", false, {{"compare", ty::Float}, Lod});
    else
      D.lookup(bifn::TextureLod, "textureLod", "P", false, {Lod});
  }
  if (Fns & TexOffset)
    D.lookupWithBias(bifn::TextureOffset, "textureOffset", false, &Offset);
  if (Fns & TexProjOffset)
    D.lookupWithBias(bifn::TextureProjOffset, "textureProjOffset", true, &Offset);
  // Explicit lod and gradient lookups go through lookup directly, since a bias has no meaning once
  // the level is given. The offset follows the lod or the gradients.
  if (Fns & TexLodOffset)
    D.lookup(bifn::TextureLodOffset, "textureLodOffset", "P", false, {Lod, Offset});
  if (Fns & TexProjLod)
    D.lookup(bifn::TextureProjLod, "textureProjLod", "P", true, {Lod});
  if (Fns & TexProjLodOffset)
    D.lookup(bifn::TextureProjLodOffset, "textureProjLodOffset", "P", true, {Lod, Offset});
  if (Fns & TexGrad)
    D.lookup(bifn::TextureGrad, "textureGrad", "P", false, {DPdx, DPdy});
  if (Fns & TexGradOffset)
    D.lookup(bifn::TextureGradOffset, "textureGradOffset", "P", false, {DPdx, DPdy, Offset});
  if (Fns & TexProjGrad)
    D.lookup(bifn::TextureProjGrad, "textureProjGrad", "P", true, {DPdx, DPdy});
  if (Fns & TexProjGradOffset)
    D.lookup(bifn::TextureProjGradOffset, "textureProjGradOffset", "P", true, {DPdx, DPdy, Offset});

  // texelFetch takes integer coordinates: swap them in for the lookup's.
  SamplerGroup Fetch = G;
  Fetch.Coord = G.Fetch;
  // F refers to the local copy, so Fetch must stay declared before it. D keeps the original group
  // with its floating-point coordinate, and the samplers and texel types are the same in both.
  GroupDeclarer F(Run, Fetch);
  const Operand IntLod = {"lod", ty::Int};
  if (Fns & TexFetch) {
    // Rectangle, buffer and multisample textures have no mip levels, so they take no lod; a
    // multisample fetch names a sample instead. Any other kind gets the integer lod.
    switch (G.Kind) {
    case GK_Rect:
      F.lookup(bifn::TexelFetchRect, "texelFetch", "P", false, {});
      break;
    case GK_Buffer:
      F.lookup(bifn::TexelFetchBuffer, "texelFetch", "P", false, {});
      break;
    case GK_Multisample:
      F.lookup(bifn::TexelFetchMultisample, "texelFetch", "P", false, {{"sampleIdx", ty::Int}});
      break;
    default:
      F.lookup(bifn::TexelFetch, "texelFetch", "P", false, {IntLod});
      break;
    }
  }
  // The offset forms reuse the numbers of the plain fetches, unlike textureOffset, which has a
  // number of its own. The name and the extra operand are what tells them apart.
  if (Fns & TexFetchOffset) {
    if (G.Kind == GK_Rect)
      F.lookup(bifn::TexelFetchRect, "texelFetchOffset", "P", false, {Offset});
    else
      F.lookup(bifn::TexelFetch, "texelFetchOffset", "P", false, {IntLod, Offset});
  }
  if (Fns & TexSize) {
    // The kinds without mip levels have textureSize(sampler), the others textureSize(sampler,
    // lod). G.Size overrides the texel type as the result, and the null CoordName keeps the
    // coordinate out.
    if (G.Kind == GK_Rect || G.Kind == GK_RectShadow || G.Kind == GK_Multisample ||
        G.Kind == GK_Buffer)
      D.lookup(bifn::TextureSize, "textureSize", nullptr, false, {}, G.Size);
    else
      D.lookup(bifn::TextureSize, "textureSize", nullptr, false, {IntLod}, G.Size);
  }
}

// --- Gathers and queries --------------------------------------------------

// The samplers a gather takes, as bits of a request's sampler set.
enum GatherSampler : uint8_t {
  // Each value is both the bit position in a sampler set and the row index in kGatherSamplers, so
  // the two lists must keep the same order. GS_GatherShadow2D, for example, is 5 and selects the
  // sixth row.
  GS_Gather2D,
  GS_Gather2DArray,
  GS_GatherCube,
  GS_Gather2DRect,
  GS_GatherCubeArray,
  GS_GatherShadow2D,
  GS_GatherShadow2DArray,
  GS_GatherShadowCube,
  GS_GatherShadow2DRect,
  GS_GatherShadowCubeArray,
};

struct GatherSamplerRow {
  // Same layout as in SamplerGroup: float, integer, unsigned, ended by a zero. The shadow rows
  // have one sampler only, and the samplers of a row share its coordinate type.
  uint8_t Samplers[3];
  uint8_t Coord;
};

constexpr GatherSamplerRow kGatherSamplers[] = {
    {{ty::Sampler2D, ty::ISampler2D, ty::USampler2D}, ty::Vec2},
    {{ty::Sampler2DArray, ty::ISampler2DArray, ty::USampler2DArray}, ty::Vec3},
    {{ty::SamplerCube, ty::ISamplerCube, ty::USamplerCube}, ty::Vec3},
    {{ty::Sampler2DRect, ty::ISampler2DRect, ty::USampler2DRect}, ty::Vec2},
    {{ty::SamplerCubeArray, ty::ISamplerCubeArray, ty::USamplerCubeArray}, ty::Vec4},
    {{ty::Sampler2DShadow, 0, 0}, ty::Vec2},
    {{ty::Sampler2DArrayShadow, 0, 0}, ty::Vec3},
    {{ty::SamplerCubeShadow, 0, 0}, ty::Vec3},
    {{ty::Sampler2DRectShadow, 0, 0}, ty::Vec2},
    {{ty::SamplerCubeArrayShadow, 0, 0}, ty::Vec4},
};

enum GatherGuard : uint8_t {
  GG_Core,       // F 130 with the gather extensions
  GG_Component,  // F 130, by extension only through the fifth shader model
  GG_Offsets,    // F 231
  GG_CubeArrays, // the cube-array samplers
};

enum GatherOffset : uint8_t { GO_NoOffset, GO_OneOffset, GO_FourOffsets };

struct GatherRequest {
  const char *Name;
  uint32_t Number;
  uint8_t Guard;
  uint16_t SamplerSet;
  // RefZ, Offset and Component say which operands follow the coordinate. No row of the table sets
  // both RefZ and Component, since a depth comparison has no component to choose, so a request has
  // at most two such operands.
  bool RefZ;
  uint8_t Offset;
  bool Component;
};

// Turns row indices into a mask at compile time: {GS_Gather2D, GS_Gather2DArray} gives 1 | 2 = 3,
// and kGatherAll gives 1 | 2 | 4 | 8 = 15.
constexpr uint16_t gatherSet(std::initializer_list<GatherSampler> Samplers) {
  uint16_t Set = 0;
  for (GatherSampler S : Samplers)
    Set |= uint16_t(1u << S);
  return Set;
}

constexpr uint16_t kGatherAll =
    gatherSet({GS_Gather2D, GS_Gather2DArray, GS_GatherCube, GS_Gather2DRect});
constexpr uint16_t kGatherAllShadow = gatherSet(
    {GS_GatherShadow2D, GS_GatherShadow2DArray, GS_GatherShadowCube, GS_GatherShadow2DRect});
constexpr uint16_t kGatherArrays = gatherSet({GS_Gather2D, GS_Gather2DArray});
constexpr uint16_t kGatherShadowArrays = gatherSet({GS_GatherShadow2D, GS_GatherShadow2DArray});
constexpr uint16_t kGatherRect = gatherSet({GS_Gather2DRect});
constexpr uint16_t kGatherShadowRect = gatherSet({GS_GatherShadow2DRect});
// The offset forms leave the cube samplers out, because a texel offset is two-dimensional and does
// not apply to cube faces. The set is 3 | 8 = 11.
constexpr uint16_t kGatherOffsetSet = kGatherArrays | kGatherRect;
constexpr uint16_t kGatherShadowOffsetSet = kGatherShadowArrays | kGatherShadowRect;

// A row has one guard and one operand list, so a name is repeated wherever either differs.
// textureGatherOffsets, for instance, has separate rows for rectangle samplers because they are
// admitted by a different guard than the 2D and array ones.
constexpr GatherRequest kGatherRequests[] = {
    {"textureGather", bifn::TextureGather, GG_Core, kGatherAll, false, GO_NoOffset, false},
    {"textureGather", bifn::TextureGather, GG_CubeArrays, gatherSet({GS_GatherCubeArray}), false,
     GO_NoOffset, false},
    {"textureGather", bifn::TextureGather, GG_Component, kGatherAll, false, GO_NoOffset, true},
    {"textureGather", bifn::TextureGather, GG_CubeArrays, gatherSet({GS_GatherCubeArray}), false,
     GO_NoOffset, true},
    {"textureGather", bifn::TextureGather, GG_Core, kGatherAllShadow, true, GO_NoOffset, false},
    {"textureGather", bifn::TextureGather, GG_CubeArrays, gatherSet({GS_GatherShadowCubeArray}),
     true, GO_NoOffset, false},
    {"textureGatherOffset", bifn::TextureGatherOffset, GG_Core, kGatherOffsetSet, false,
     GO_OneOffset, false},
    {"textureGatherOffset", bifn::TextureGatherOffset, GG_Component, kGatherOffsetSet, false,
     GO_OneOffset, true},
    {"textureGatherOffset", bifn::TextureGatherOffset, GG_Core, kGatherShadowOffsetSet, true,
     GO_OneOffset, false},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Offsets, kGatherArrays, false,
     GO_FourOffsets, false},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Core, kGatherRect, false,
     GO_FourOffsets, false},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Offsets, kGatherArrays, false,
     GO_FourOffsets, true},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Component, kGatherRect, false,
     GO_FourOffsets, true},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Offsets, kGatherShadowArrays, true,
     GO_FourOffsets, false},
    {"textureGatherOffsets", bifn::TextureGatherOffsets, GG_Core, kGatherShadowRect, true,
     GO_FourOffsets, false},
};

bool gatherGuardAdmits(BuiltInRun &Run, uint8_t G) {
  switch (G) {
  case GG_Core:
    return Run.available(GLSLFeature::TextureGather, {EXT_ARB_texture_gather, EXT_ARB_gpu_shader5});
  case GG_Component:
    // ARB_texture_gather is left out on purpose of the list that GG_Core has: it does not bring
    // the forms with a comp operand.
    return Run.available(GLSLFeature::TextureGather, {EXT_ARB_gpu_shader5});
  case GG_Offsets:
    return Run.available(GLSLFeature::GatherOffsets,
                         {EXT_EXT_gpu_shader5, EXT_OES_gpu_shader5, EXT_ARB_gpu_shader5});
  case GG_CubeArrays:
    return guardAdmits(Run, G_CubeArray);
  }
  return false;
}

void declareGather(BuiltInRun &Run, const GatherRequest &R) {
  if (!gatherGuardAdmits(Run, R.Guard))
    return;
  // Twelve entries fit the largest set in the table, kGatherAll, with four rows of three samplers.
  // A request with a larger set needs a larger array.
  SamplerForm Forms[12];
  unsigned Count = 0;
  static const uint8_t Texels[3] = {ty::Vec4, ty::IVec4, ty::UVec4};
  for (unsigned Row = 0; Row != sizeof(kGatherSamplers) / sizeof(kGatherSamplers[0]); ++Row) {
    // The shift binds tighter than the &, so this tests bit Row of the set. For kGatherOffsetSet,
    // 11, rows 0, 1 and 3 pass.
    if (!(R.SamplerSet & 1u << Row))
      continue;
    const GatherSamplerRow &S = kGatherSamplers[Row];
    for (unsigned I = 0; I != 3 && S.Samplers[I]; ++I)
      Forms[Count++] = {S.Samplers[I], S.Coord, Texels[I]}; // a shadow gather gives vec4
  }
  const Operand RefZ = {"refZ", ty::Float};
  const Operand Offset = {"offset", ty::IVec2};
  // A single parameter of array type, four ivec2 values, one for each gathered texel.
  const Operand Offsets = {"offsets", paramArray4(ty::IVec2)};
  const Operand Comp = {"comp", ty::Int};
  Operand Rest[3];
  unsigned N = 0;
  // The order of these tests is the parameter order of the declaration: refZ, then the offset or
  // offsets, then comp.
  if (R.RefZ)
    Rest[N++] = RefZ;
  if (R.Offset == GO_OneOffset)
    Rest[N++] = Offset;
  else if (R.Offset == GO_FourOffsets)
    Rest[N++] = Offsets;
  if (R.Component)
    Rest[N++] = Comp;
  // An initializer list cannot be built with a length known only at run time, so each count has
  // its own call. The default case passes exactly two operands and relies on the table never
  // asking for three.
  switch (N) {
  case 0:
    return declareForms(Run, R.Number, R.Name, "P", Forms, Count, {});
  case 1:
    return declareForms(Run, R.Number, R.Name, "P", Forms, Count, {Rest[0]});
  default:
    return declareForms(Run, R.Number, R.Name, "P", Forms, Count, {Rest[0], Rest[1]});
  }
}

// textureQueryLod and textureQueryLOD: float, integer and shadow samplers
// (GLSL 4.00 section 8.9.1 gives them for every gsampler), the cube-array
// ones only where cube-map arrays are admitted too.
void declareQueryLod(BuiltInRun &Run, const char *Name, bool Admitted, bool CubeArrays) {
  // The coordinate leaves out the array layer, which does not affect the level of detail: a 2D
  // array takes a vec2 here but a vec3 in a gather, and a cube array a vec3 instead of a vec4.
  static const SamplerForm Forms[] = {
      {ty::Sampler1D, ty::Float, ty::Vec2},
      {ty::Sampler2D, ty::Vec2, ty::Vec2},
      {ty::Sampler3D, ty::Vec3, ty::Vec2},
      {ty::SamplerCube, ty::Vec3, ty::Vec2},
      {ty::Sampler1DArray, ty::Float, ty::Vec2},
      {ty::Sampler2DArray, ty::Vec2, ty::Vec2},
      {ty::Sampler1DShadow, ty::Float, ty::Vec2},
      {ty::Sampler2DShadow, ty::Vec2, ty::Vec2},
      {ty::SamplerCubeShadow, ty::Vec3, ty::Vec2},
      {ty::Sampler1DArrayShadow, ty::Float, ty::Vec2},
      {ty::Sampler2DArrayShadow, ty::Vec2, ty::Vec2},
      {ty::ISampler1D, ty::Float, ty::Vec2},
      {ty::ISampler2D, ty::Vec2, ty::Vec2},
      {ty::ISampler3D, ty::Vec3, ty::Vec2},
      {ty::ISamplerCube, ty::Vec3, ty::Vec2},
      {ty::ISampler1DArray, ty::Float, ty::Vec2},
      {ty::ISampler2DArray, ty::Vec2, ty::Vec2},
      {ty::USampler1D, ty::Float, ty::Vec2},
      {ty::USampler2D, ty::Vec2, ty::Vec2},
      {ty::USampler3D, ty::Vec3, ty::Vec2},
      {ty::USamplerCube, ty::Vec3, ty::Vec2},
      {ty::USampler1DArray, ty::Float, ty::Vec2},
      {ty::USampler2DArray, ty::Vec2, ty::Vec2},
      // The cube-array forms last.
      {ty::SamplerCubeArray, ty::Vec3, ty::Vec2},
      {ty::SamplerCubeArrayShadow, ty::Vec3, ty::Vec2},
      {ty::ISamplerCubeArray, ty::Vec3, ty::Vec2},
      {ty::USamplerCubeArray, ty::Vec3, ty::Vec2},
  };
  const unsigned Count = sizeof(Forms) / sizeof(Forms[0]);
  // Must equal the number of cube-array entries at the end of the table, since they are dropped by
  // shortening the count: 27 forms with them, 23 without.
  const unsigned CubeArrayForms = 4;
  if (Admitted)
    declareForms(Run, bifn::TextureQueryLod, Name, "P", Forms,
                 CubeArrays ? Count : Count - CubeArrayForms, {});
}

void declareQueries(BuiltInRun &Run) {
  // The level of detail of such a query comes from implicit derivatives, so the functions are
  // declared for the fragment stage alone.
  if (Run.stage == BIS_Fragment) {
    // The cube-array guard first, so that the query's own guard gives the
    // admitted feature word.
    bool CubeArrays = guardAdmits(Run, G_CubeArray);
    declareQueryLod(Run, "textureQueryLod", Run.available(GLSLFeature::TextureQueryLod),
                    CubeArrays);
    // Evaluated again although the answer is the same, because the guard of textureQueryLod has
    // run in between. Calling both guards inside one argument list would leave their order
    // unspecified.
    CubeArrays = guardAdmits(Run, G_CubeArray);
    declareQueryLod(Run, "textureQueryLOD",
                    Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_texture_query_lod}),
                    CubeArrays);
  }

  // Has no stage test, unlike the lod queries, because it needs no derivatives. Only sampler kinds
  // that can have mip levels are listed, so rectangle, buffer and multisample samplers do not
  // appear.
  if (Run.available(GLSLFeature::TextureQueryLevels, {EXT_ARB_texture_query_levels})) {
    static const SamplerForm Forms[] = {
        {ty::Sampler1D, 0, ty::Int},
        {ty::ISampler1D, 0, ty::Int},
        {ty::USampler1D, 0, ty::Int},
        {ty::Sampler2D, 0, ty::Int},
        {ty::ISampler2D, 0, ty::Int},
        {ty::USampler2D, 0, ty::Int},
        {ty::Sampler3D, 0, ty::Int},
        {ty::ISampler3D, 0, ty::Int},
        {ty::USampler3D, 0, ty::Int},
        {ty::SamplerCube, 0, ty::Int},
        {ty::ISamplerCube, 0, ty::Int},
        {ty::USamplerCube, 0, ty::Int},
        {ty::Sampler1DArray, 0, ty::Int},
        {ty::ISampler1DArray, 0, ty::Int},
        {ty::USampler1DArray, 0, ty::Int},
        {ty::Sampler2DArray, 0, ty::Int},
        {ty::ISampler2DArray, 0, ty::Int},
        {ty::USampler2DArray, 0, ty::Int},
        {ty::SamplerCubeArray, 0, ty::Int},
        {ty::ISamplerCubeArray, 0, ty::Int},
        {ty::USamplerCubeArray, 0, ty::Int},
        {ty::Sampler1DShadow, 0, ty::Int},
        {ty::Sampler2DShadow, 0, ty::Int},
        {ty::SamplerCubeShadow, 0, ty::Int},
        {ty::Sampler1DArrayShadow, 0, ty::Int},
        {ty::Sampler2DArrayShadow, 0, ty::Int},
        {ty::SamplerCubeArrayShadow, 0, ty::Int},
    };
    declareForms(Run, bifn::TextureQueryLevels, "textureQueryLevels", nullptr, Forms,
                 sizeof(Forms) / sizeof(Forms[0]), {});
  }

  // Applies to multisample samplers only. The null coordinate name makes the sampler the sole
  // parameter.
  if (Run.available(GLSLFeature::TextureSamples, {EXT_ARB_shader_texture_image_samples})) {
    static const SamplerForm Forms[] = {
        {ty::Sampler2DMS, 0, ty::Int},       {ty::ISampler2DMS, 0, ty::Int},
        {ty::USampler2DMS, 0, ty::Int},      {ty::Sampler2DMSArray, 0, ty::Int},
        {ty::ISampler2DMSArray, 0, ty::Int}, {ty::USampler2DMSArray, 0, ty::Int},
    };
    declareForms(Run, bifn::TextureSamples, "textureSamples", nullptr, Forms,
                 sizeof(Forms) / sizeof(Forms[0]), {});
  }
}

// --- Legacy and extension lookups -----------------------------------------

enum LegacyShape : uint8_t {
  LS_Plain,
  // Gives the plain form in every stage and the bias form on top of it in the fragment stage,
  // while LS_OnlyBias leaves the plain form out.
  LS_Bias,
  LS_Lod,
  LS_Grad,
  LS_Size,
  LS_OnlyBias,        // the fragment-stage bias form alone
  LS_OnlyCompareBias, // the same after a compare operand
};

struct LegacyLookup {
  const char *Name;
  uint32_t Number;
  // One row covers one sampler type. Coords holds up to two coordinate types, with zero for an
  // unused one, and Grad is read for LS_Grad alone.
  uint8_t Guard, Shape, Sampler, Result, Coords[2], Grad;
};

// The macro turns the bare function name into a string and adds the bifn::, G_, LS_ and ty::
// prefixes to the other columns.
constexpr LegacyLookup kLegacyLookups[] = {
#define LEGACY_TEXTURE_LOOKUP(Name, Number, G, S, Sampler, Result, C1, C2, Grad)                   \
  {#Name, bifn::Number, G_##G, LS_##S, ty::Sampler, ty::Result, {ty::C1, ty::C2}, ty::Grad},
#include "glsl/frontend/builtins/BuiltInTextureLookups.def"
#undef LEGACY_TEXTURE_LOOKUP
};

void declareLegacyLookup(BuiltInRun &Run, const LegacyLookup &L) {
  if (!guardAdmits(Run, L.Guard))
    return;
  // Handled before the coordinates are collected, since a size query has none. It takes an integer
  // lod, while LS_Lod takes a float one.
  if (L.Shape == LS_Size) {
    const SamplerForm Form = {L.Sampler, 0, L.Result};
    return declareForms(Run, L.Number, L.Name, nullptr, &Form, 1, {{"lod", ty::Int}});
  }
  SamplerForm Forms[2];
  unsigned Count = 0;
  // A row with two coordinate types becomes two overloads of one request.
  for (uint8_t Coord : L.Coords)
    if (Coord)
      Forms[Count++] = {L.Sampler, Coord, L.Result};
  switch (L.Shape) {
  case LS_Lod:
    return declareForms(Run, L.Number, L.Name, "coord", Forms, Count, {{"lod", ty::Float}});
  case LS_Grad:
    return declareForms(Run, L.Number, L.Name, "coord", Forms, Count,
                        {{"dPdx", L.Grad}, {"dPdy", L.Grad}});
  // The guard has been evaluated by now in any stage; outside the fragment stage the row simply
  // declares nothing.
  case LS_OnlyBias:
    if (Run.stage == BIS_Fragment)
      declareForms(Run, L.Number, L.Name, "P", Forms, Count, {{"bias", ty::Float}});
    return;
  case LS_OnlyCompareBias:
    if (Run.stage == BIS_Fragment)
      declareForms(Run, L.Number, L.Name, "P", Forms, Count,
                   {{"compare", ty::Float}, {"bias", ty::Float}});
    return;
  // Reached by LS_Plain and LS_Bias. The bias form has one parameter more, so it is a second
  // request under the same number.
  default:
    declareForms(Run, L.Number, L.Name, "coord", Forms, Count, {});
    if (L.Shape == LS_Bias && Run.stage == BIS_Fragment)
      declareForms(Run, L.Number, L.Name, "coord", Forms, Count, {{"bias", ty::Float}});
    return;
  }
}

} // namespace texdecl
} // namespace

// Walks the tables in a fixed order and does no filtering itself: guards and stage tests sit in
// the functions it calls. A further lookup or gather that fits an existing guard, kind or shape
// therefore needs only a new table row.
void DeclareTextureFunctions(BuiltInRun &Run) {
  for (const texdecl::SamplerGroup &G : texdecl::kSamplerGroups)
    texdecl::declareSamplerGroup(Run, G);
  for (const texdecl::GatherRequest &R : texdecl::kGatherRequests)
    texdecl::declareGather(Run, R);
  texdecl::declareQueries(Run);
  for (const texdecl::LegacyLookup &L : texdecl::kLegacyLookups)
    texdecl::declareLegacyLookup(Run, L);
}

} // namespace pxc
