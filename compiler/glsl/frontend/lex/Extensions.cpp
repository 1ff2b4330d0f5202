//===- Extensions.cpp - Language features, extensions and version checks --===//
#include "glsl/frontend/lex/Extensions.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstring>

namespace pxc {

namespace {

// Decides whether a language feature or extension may be used at a given version and API, and
// updates the sets of enabled and used extensions. Constant tables hold packed version words; a
// getter picks the word for the API and GLSLCheckFeatureVersion grades it, while
// FormatVersionMessage walks the same tests to produce text. An extension line goes through name
// lookup with its version check, then the dependency check, then the enabling step, which tests
// nothing itself and so must come last. The sets belong to the callers; ApplyExtensionLineEarly
// works on copies of the compiler state's sets and writes them back.
struct FeatureRow {
  uint32_t Desktop;
  uint32_t Es;
};

// Lookups index this array by the enum value, so the rows of the .def file must stand in the order
// of their Number, from 0 without gaps. A missing row at the end would be zero-filled and read as
// a feature that is never available.
const FeatureRow FeatureRows[NumGLSLFeatures] = {
#define GLSL_FEATURE(Number, Name, DF, DD, DR, EF, ED, ER)                                         \
  {packVersionWord(DF, DD, DR), packVersionWord(EF, ED, ER)},
#include "glsl/frontend/lex/FeatureTable.def"
};

struct ExtensionRow {
  const char *Name;
  uint32_t Desktop;
  uint32_t Es;
};

// Indexed by extension number, so row order must match Number here too. The row count must equal
// NumGLSLExtensions: a zero-filled row would have a null Name, which the strcmp calls in the name
// searches cannot take.
const ExtensionRow ExtensionRows[NumGLSLExtensions] = {
#define GLSL_EXTENSION(Number, Id, Name, DF, DD, DR, EF, ED, ER)                                   \
  {Name, packVersionWord(DF, DD, DR), packVersionWord(EF, ED, ER)},
#include "glsl/frontend/lex/ExtensionTable.def"
};

// Extensions that enabling one also enables.
struct Implication {
  // The direction depends on the table: in Implications, setting From also sets To; in Dependents,
  // clearing From also clears To.
  GLSLExtension From;
  GLSLExtension To;
};

const Implication Implications[] = {
    {EXT_OES_geometry_shader, EXT_OES_shader_io_blocks},
    {EXT_OES_tessellation_shader, EXT_OES_shader_io_blocks},
    {EXT_EXT_geometry_shader, EXT_EXT_shader_io_blocks},
    {EXT_EXT_tessellation_shader, EXT_EXT_shader_io_blocks},
    {EXT_ANDROID_extension_pack_es31a, EXT_KHR_blend_equation_advanced},
    {EXT_ANDROID_extension_pack_es31a, EXT_OES_texture_storage_multisample_2d_array},
    {EXT_ANDROID_extension_pack_es31a, EXT_OES_shader_image_atomic},
    {EXT_ANDROID_extension_pack_es31a, EXT_OES_sample_variables},
    {EXT_ANDROID_extension_pack_es31a, EXT_OES_sample_shading},
    {EXT_ANDROID_extension_pack_es31a, EXT_OES_shader_multisample_interpolation},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_shader_io_blocks},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_texture_cube_map_array},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_geometry_shader},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_tessellation_shader},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_gpu_shader5},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_texture_buffer},
    {EXT_ANDROID_extension_pack_es31a, EXT_EXT_primitive_bounding_box},
};

// Extensions that disabling one also disables (those that depend on it).
const Implication Dependents[] = {
    {EXT_ARB_shader_image_load_store, EXT_ARB_shader_image_size},
    {EXT_KHR_blend_equation_advanced, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_texture_storage_multisample_2d_array, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_shader_image_atomic, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_sample_variables, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_sample_shading, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_shader_multisample_interpolation, EXT_ANDROID_extension_pack_es31a},
    {EXT_EXT_texture_cube_map_array, EXT_ANDROID_extension_pack_es31a},
    {EXT_EXT_geometry_shader, EXT_ANDROID_extension_pack_es31a},
    {EXT_EXT_tessellation_shader, EXT_ANDROID_extension_pack_es31a},
    {EXT_EXT_gpu_shader5, EXT_ANDROID_extension_pack_es31a},
    {EXT_EXT_texture_buffer, EXT_ANDROID_extension_pack_es31a},
    {EXT_OES_shader_io_blocks, EXT_OES_geometry_shader},
    {EXT_OES_shader_io_blocks, EXT_OES_tessellation_shader},
    {EXT_EXT_shader_io_blocks, EXT_EXT_geometry_shader},
    {EXT_EXT_shader_io_blocks, EXT_EXT_tessellation_shader},
    {EXT_EXT_shader_io_blocks, EXT_ANDROID_extension_pack_es31a},
};

} // namespace

uint32_t getFeatureVersionWord(uint32_t Api, GLSLFeature Feature) {
  uint32_t Row = static_cast<uint32_t>(Feature);
  // An out-of-range feature or API gets word 0, whose first version is 0, so the version check
  // grades it as never available.
  if (Row >= NumGLSLFeatures || Api > GLA_ES)
    return 0;
  return Api == GLA_ES ? FeatureRows[Row].Es : FeatureRows[Row].Desktop;
}

uint32_t getExtensionVersionWord(uint32_t Api, uint32_t Extension) {
  if (Extension >= NumGLSLExtensions || Api > GLA_ES)
    return 0;
  return Api == GLA_ES ? ExtensionRows[Extension].Es : ExtensionRows[Extension].Desktop;
}

const char *getExtensionName(uint32_t Extension) {
  return Extension < NumGLSLExtensions ? ExtensionRows[Extension].Name : nullptr;
}

// Example with first 110, deprecated 130, removed 140: version 100 gives 2, 120 gives 5 and 140
// gives 1. Version 130 gives 4 when DeprecationVersion is 120, but 3 when it is 130.
// FormatVersionMessage repeats these tests in the same order, so change both together.
uint32_t GLSLCheckFeatureVersion(uint32_t Version, uint32_t DeprecationVersion, uint32_t Word) {
  uint32_t First = versionWordFirst(Word);
  uint32_t Deprecated = versionWordDeprecated(Word);
  uint32_t Removed = versionWordRemoved(Word);
  // Removal is tested before the first version, so a word with a removing version but no first
  // version gives 1 from that version on and 0 before it.
  if (Removed && Version >= Removed)
    return 1;
  if (!First)
    return 0;
  if (Version < First)
    return 2;
  if (Deprecated && Version >= Deprecated)
    return DeprecationVersion < Deprecated ? 4 : 3;
  return 5;
}

bool isFeatureAvailable(uint32_t Api, uint32_t Version, uint32_t DeprecationVersion,
                        GLSLFeature Feature) {
  return GLSLCheckFeatureVersion(Version, DeprecationVersion,
                                 getFeatureVersionWord(Api, Feature)) >= 4;
}

int32_t FormatVersionMessage(uint32_t Version, uint32_t DeprecationVersion, uint32_t Word,
                             const char *Name, const char *Extra, StrBuf *Out) {
  // The prefixes are written before any test, so they are in Out even when the result is 0.
  if (Name)
    StrBufPrintf(Out, "'%s' : ", Name);
  if (Extra)
    StrBufPrintf(Out, "%s ", Extra);
  uint32_t First = versionWordFirst(Word);
  uint32_t Deprecated = versionWordDeprecated(Word);
  uint32_t Removed = versionWordRemoved(Word);
  if (Removed && Version >= Removed) {
    // The diagnostic text serves as the format string here, so it must hold exactly one
    // conversion, fit for a uint32_t. The required and deprecated messages below follow the same
    // rule.
    StrBufPrintf(Out, getDiagText(DiagId::VersionDeleted), Removed);
    return -1;
  }
  if (!First) {
    StrBufPrintf(Out, "%s", getDiagText(DiagId::VersionNeverAvailable));
    return -1;
  }
  if (Version < First) {
    StrBufPrintf(Out, getDiagText(DiagId::VersionRequired), First);
    return -1;
  }
  if (Deprecated && Deprecated <= Version) {
    StrBufPrintf(Out, getDiagText(DiagId::VersionDeprecated), Deprecated);
    // Both outcomes carry the same text; only the severity differs. A result of 1 matches grade 4
    // of GLSLCheckFeatureVersion, and -1 matches grade 3.
    return Deprecated > DeprecationVersion ? 1 : -1;
  }
  return 0;
}

bool CheckFeatureVersionAndReport(GLSLInfoLog *Log, const ScannerToken *Token, uint32_t Version,
                                  uint32_t DeprecationVersion, uint32_t Word, const char *Name,
                                  const char *Extra) {
  char Text[1024];
  StrBuf Buf;
  StrBufInitFixed(&Buf, Text, sizeof(Text));
  int32_t Result = FormatVersionMessage(Version, DeprecationVersion, Word, Name, Extra, &Buf);
  // Called even when Result is 0, in which case Text holds no more than the name and extra
  // prefixes.
  InfoLogAddVersionMessage(Result, Log, Token, getDiagText(DiagId::FeatureVersion), Text);
  return Result != -1;
}

bool CheckAndMarkExtension(uint32_t Extension, const GLSLExtensionSet &Enabled,
                           GLSLExtensionSet &Used) {
  if (!ExtensionSetHas(Enabled, Extension))
    return false;
  ExtensionSetAdd(Used, Extension);
  return true;
}

bool FindSupportedExtension(uint32_t Api, uint32_t Version, uint32_t DeprecationVersion,
                            const GLSLExtensionSet &SwitchedOff, const char *Name,
                            uint32_t *OutNumber) {
  if (!Name || !*Name)
    return false;
  for (uint32_t N = 0; N < NumGLSLExtensions; ++N) {
    // A switched-off row is passed over as if it had another name, so the search goes on to later
    // rows.
    if (std::strcmp(ExtensionRows[N].Name, Name) != 0 || ExtensionSetHas(SwitchedOff, N))
      continue;
    // The first matching row that is not switched off settles the answer: if its version grade is
    // below 4, the search ends without trying further rows. OutNumber is left untouched on
    // failure.
    if (GLSLCheckFeatureVersion(Version, DeprecationVersion, getExtensionVersionWord(Api, N)) < 4)
      return false;
    if (OutNumber)
      *OutNumber = N;
    return true;
  }
  return false;
}

// Ignores version, API and switched-off extensions. Unlike in FindSupportedExtension, OutNumber
// must not be null; it is written only on a match.
bool lookupExtensionByName(const char *Name, uint32_t *OutNumber) {
  if (!Name)
    return false;
  for (uint32_t N = 0; N < NumGLSLExtensions; ++N)
    if (std::strcmp(ExtensionRows[N].Name, Name) == 0) {
      *OutNumber = N;
      return true;
    }
  return false;
}

void enableExtensionWithImplied(GLSLExtensionSet &Set, uint32_t Extension) {
  ExtensionSetAdd(Set, Extension);
  // One level: no implied extension implies further ones that are not
  // already listed with the first.
  for (const Implication &I : Implications)
    if (I.From == Extension)
      ExtensionSetAdd(Set, I.To);
}

// Makes a single pass, so Dependents must list indirect dependents too: clearing
// EXT_EXT_shader_io_blocks reaches EXT_ANDROID_extension_pack_es31a through its own row, not
// through the geometry shader row. Implied extensions stay set: clearing EXT_EXT_geometry_shader
// leaves EXT_EXT_shader_io_blocks enabled.
void disableExtensionWithDependents(GLSLExtensionSet &Set, uint32_t Extension) {
  ExtensionSetRemove(Set, Extension);
  for (const Implication &D : Dependents)
    if (D.From == Extension)
      ExtensionSetRemove(Set, D.To);
}

bool checkExtensionDependencies(uint32_t Extension, GLSLExtensionSets &Sets, StrBuf *Message) {
  // Returns true when there is no conflict, that is, when Other is not enabled, so the cases below
  // can return its result directly. On a conflict it marks Other as used, even if Message is null.
  auto Conflicts = [&](uint32_t Other) {
    if (!ExtensionSetHas(Sets.enabled, Other))
      return true;
    ExtensionSetAdd(Sets.used, Other);
    if (Message)
      StrBufPrintf(Message, getDiagText(DiagId::ExtensionConflict), getExtensionName(Extension),
                   getExtensionName(Other));
    return false;
  };
  switch (Extension) {
  case EXT_EXT_shader_pixel_local_storage:
    return Conflicts(EXT_EXT_shader_pixel_local_storage2);
  case EXT_EXT_shader_pixel_local_storage2:
    return Conflicts(EXT_EXT_shader_pixel_local_storage);
  case EXT_ARB_shader_image_size:
    if (ExtensionSetHas(Sets.enabled, EXT_ARB_shader_image_load_store)) {
      // The required extension counts as used because the dependent one relies on it, although the
      // program may never name it elsewhere.
      ExtensionSetAdd(Sets.used, EXT_ARB_shader_image_load_store);
      return true;
    }
    if (Message)
      StrBufPrintf(Message, getDiagText(DiagId::ExtensionRequires), getExtensionName(Extension),
                   getExtensionName(EXT_ARB_shader_image_load_store));
    return false;
  default:
    return true;
  }
}

// Matching is exact and case-sensitive, so "Enable" gives Unknown, as does null.
ExtensionBehaviour parseExtensionBehaviour(const char *Text) {
  if (!Text)
    return ExtensionBehaviour::Unknown;
  if (!std::strcmp(Text, "require"))
    return ExtensionBehaviour::Require;
  if (!std::strcmp(Text, "enable"))
    return ExtensionBehaviour::Enable;
  if (!std::strcmp(Text, "warn"))
    return ExtensionBehaviour::Warn;
  if (!std::strcmp(Text, "disable"))
    return ExtensionBehaviour::Disable;
  return ExtensionBehaviour::Unknown;
}

bool ApplyExtensionLineEarly(GLSLCompilerState *State, const ScannerToken *First,
                             const ScannerToken *Last, uint32_t Api, uint32_t Version) {
  if (!State || !First || !Last || First->code != TK_Hash)
    return false;
  const ScannerToken *Word = FindNextSignificantToken(First, Last);
  if (!Word || Word->code != TK_Identifier || !Word->text ||
      std::strcmp(Word->text, "extension") != 0)
    return false;
  const ScannerToken *Name = FindNextSignificantToken(Word, Last);
  const ScannerToken *Colon = FindNextSignificantToken(Name, Last);
  const ScannerToken *How = FindNextSignificantToken(Colon, Last);
  // The line must be exactly hash, "extension", name, colon and behaviour; one more significant
  // token rejects it. Up to this point the state has not been touched.
  if (!Name || !Colon || Colon->code != TK_Colon || !How || FindNextSignificantToken(How, Last))
    return false;
  const char *NameText = Name->text ? Name->text : "";
  bool IsAll = !std::strcmp(NameText, "all");
  uint32_t Number = 0;
  bool Supported = FindSupportedExtension(Api, Version, StateDeprecationVersion(State),
                                          StateSwitchedOffExtensions(State), NameText, &Number);
  // The enabled and used sets are copies, and the warn set starts empty and is dropped at the end.
  // An extension enabled with "warn" therefore ends up in the state's enabled set like any other.
  GLSLExtensionSets Sets = {State->enabledExtensions, State->usedExtensions, {{0, 0}}};
  ExtensionBehaviour B = parseExtensionBehaviour(How->text);
  bool Applied = true;
  switch (B) {
  case ExtensionBehaviour::Require:
  case ExtensionBehaviour::Enable:
  case ExtensionBehaviour::Warn:
    if (IsAll) {
      // With "all", "warn" is accepted but enables nothing, while "require" and "enable" make the
      // line fail.
      Applied = B == ExtensionBehaviour::Warn;
      break;
    }
    if (!Supported) {
      // An unsupported name fails the line only for "require"; for "enable" and "warn" the line
      // counts as applied with no change to the sets.
      Applied = B != ExtensionBehaviour::Require;
      break;
    }
    // Must run before enabling, since it judges the new extension against those already enabled.
    // The null message keeps this pass silent.
    if (!checkExtensionDependencies(Number, Sets, nullptr)) {
      Applied = false;
      break;
    }
    enableExtensionWithImplied(Sets.enabled, Number);
    break;
  case ExtensionBehaviour::Disable:
    if (IsAll) {
      // "disable" for "all" also forgets which extensions were used, whereas disabling a single
      // extension leaves the used set alone.
      ExtensionSetClear(Sets.enabled);
      ExtensionSetClear(Sets.used);
    } else if (Supported) {
      // An unsupported name is skipped here, and the line still counts as applied.
      disableExtensionWithDependents(Sets.enabled, Number);
    }
    break;
  case ExtensionBehaviour::Unknown:
    Applied = false;
    break;
  }
  // Reached on failure as well: the enabled set is then unchanged, but the used set may have
  // gained the extension that caused a conflict.
  State->enabledExtensions = Sets.enabled;
  State->usedExtensions = Sets.used;
  return Applied;
}

} // namespace pxc
