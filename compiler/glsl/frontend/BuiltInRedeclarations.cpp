//===- BuiltInRedeclarations.cpp - Declaring a built-in again -------------===//
//
// A few built-ins may be declared again by a shader, to give them a
// precision, an interpolation, a layout or an array size; each under its
// own conditions. Every other built-in is refused.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/DeclarationSupport.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/VariableDeclarations.h"

#include <cstring>
#include <string>

namespace pxc {

namespace {

// Decides whether a shader may declare a built-in variable again, and updates the built-in's
// record when it may. RedeclareBuiltIn handles two names itself and hands the rest to a chooser
// that picks a rule set by name; a refusal comes back as symbol id 0. The rule sets share the
// field declaringShader: -1 means not redeclared yet, otherwise it holds the index of the unit
// that did it last. A first redeclaration must come before any use and may set qualifiers, while
// one from another unit has to agree with what was recorded. Checks run in order, so the first
// that fails picks the diagnostic.
bool varUsed(const FullySpecifiedType *BuiltIn) {
  return BuiltIn->usageFlags & (kUsageRead | kUsageReadMarked | kUsageWritten);
}

// Runs once the checks have passed. Storing the unit index is what lets the next redeclaration be
// recognised as a repeat in the same unit or as one from another unit, and the state flag records
// that the built-in table no longer matches its initial contents.
SymbolId varRedeclared(ParseContext *Context, const ScannerToken *Token,
                       FullySpecifiedType *BuiltIn, SymbolId Id) {
  BuiltIn->declaringShader = Token ? int32_t(Token->unitIndex) : -1;
  BuiltIn->usageFlags |= kUsageBuiltInRedeclared;
  Context->compilerData->state->builtInTableChanged = 1;
  return Id;
}

// gl_FragCoord, gl_FragDepth and gl_LastFragData.
SymbolId redeclareFragmentBuiltIn(ParseContext *Context, const ScannerToken *Token,
                                  const char *Name, QualifiedType Type,
                                  FullySpecifiedType *BuiltIn, SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool Coord = !std::strcmp(Name, "gl_FragCoord"), Depth = !std::strcmp(Name, "gl_FragDepth");
  // Last is whatever is neither of the other two names, so a further name sent here would be
  // treated as gl_LastFragData.
  bool Last = !Coord && !Depth;
  bool Desktop = ContextApi(Context) == 0;
  // Either io_blocks extension, or feature 230, lifts the narrower test below. gl_LastFragData
  // skips both.
  if (!Last && !ContextExtension(Context, EXT_EXT_shader_io_blocks) &&
      !ContextExtension(Context, EXT_OES_shader_io_blocks) && !ContextFeatureAvailable(Context, 230)) {
    bool Supported = Coord ? ContextFeatureAvailable(Context, 213) ||
                                 ContextExtension(Context, EXT_ARB_fragment_coord_conventions)
                           : ContextExtension(Context, EXT_EXT_conservative_depth);
    if (!Supported) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
      return 0;
    }
  }
  if (Context->stage != 1) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyInFragment, Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  // If unit 2 redeclared gl_FragDepth, a second attempt in unit 2 stops here, while one in unit 3
  // goes on to the matching checks. gl_FragCoord under API 0 may be repeated within a unit.
  if (BuiltIn->declaringShader == Shader && !(Coord && Desktop)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  // The expected storage depends on the name: none for gl_LastFragData, fragment output for
  // gl_FragDepth, and the built-in's own for gl_FragCoord.
  uint32_t Storage = Last ? uint32_t(kStorageNone)
                     : Depth ? uint32_t(kStorageFragmentOut)
                             : BuiltIn->type.storageQualifier;
  if (Type.storageQualifier != Storage) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorageQualifierBuiltIn, Name);
    return 0;
  }
  bool SameType = Type.typeSpecifier == BuiltIn->type.typeSpecifier &&
                  Type.arrayDimensionCount == BuiltIn->type.arrayDimensionCount;
  // The array size must equal the draw buffer limit exactly: with a limit of 8, a size of 8 passes
  // and 4 is refused. The dimension count is tested first so that arraySizes[0] is read only when
  // there is one.
  if (Last && SameType)
    SameType = Type.arrayDimensionCount == 1 && Type.arraySizes[0] ==
                   Context->compilerData->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS];
  if (!SameType) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidMemory, Name);
    return 0;
  }
  // Type is a by-value copy, so the caller's type stays as written. The replacement has to precede
  // the comparison below, which must see the forced precision.
  if (uint32_t Forced =
          Context->compilerData->driverWords[GLSL_DRIVER_REDECLARED_PRECISION_FRAGMENT])
    Type.precision = Forced;
  if (BuiltIn->declaringShader == -1) {
    if (varUsed(BuiltIn)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
      return 0;
    }
    // Zero means no precision was given; the built-in then keeps the one it has. A later
    // redeclaration may likewise leave it out, but a different nonzero one is refused.
    if (Type.precision)
      BuiltIn->type.precision = Type.precision;
  } else if (Type.precision && Type.precision != BuiltIn->type.precision) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
    return 0;
  }
  return varRedeclared(Context, Token, BuiltIn, Id);
}

// gl_TexCoord and gl_ClipDistance: arrays sized again.
SymbolId redeclareArrayBuiltIn(ParseContext *Context, const ScannerToken *Token,
                               const char *Name, const QualifiedType &Type,
                               FullySpecifiedType *BuiltIn, SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool TexCoord = !std::strcmp(Name, "gl_TexCoord");
  uint32_t Storage = Type.storageQualifier;
  // Of the two sides of the interface, a vertex output or a fragment input is accepted; the
  // storage qualifier decides this, not the stage.
  if (Storage != kStorageVertexOut && Storage != kStorageFragmentIn) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareForShaderType, Name);
    return 0;
  }
  // The feature number depends on the stage, 14 for stage 0 and 18 otherwise. gl_ClipDistance has
  // no such test here.
  if (TexCoord &&
      !ContextFeatureReported(Context, Token, Context->stage == 0 ? 14 : 18, "redeclare gl_TexCoord"))
    return 0;
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyAtGlobalScope, Name);
    return 0;
  }
  // Must stay ahead of the limit check, which reads arraySizes[0].
  if (!Type.arrayDimensionCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedefinitionNotArray, Name);
    return 0;
  }
  int32_t Limit = Context->compilerData->builtInLimits[TexCoord ? GLSL_LIMIT_MAX_TEXTURE_COORDS
                                                                     : GLSL_LIMIT_MAX_CLIP_DISTANCES];
  // The limit itself is allowed: with a limit of 8, a size of 8 passes and 9 is refused.
  if (Type.arraySizes[0] > Limit) {
    InfoLogAddDiagAt(Log, Token, TexCoord ? DiagId::TexCoordIndexTooLarge : DiagId::IndexTooLarge,
                     Name);
    return 0;
  }
  // The id handed back comes from this call and replaces the Id passed in. On 0 the built-in is
  // not marked as redeclared.
  SymbolId Result = CheckArrayRedeclaration(Context, Token, Name, Type, BuiltIn, Id);
  return Result ? varRedeclared(Context, Token, BuiltIn, Result) : 0;
}

// The colour built-ins of the compatibility profile.
SymbolId redeclareColourBuiltIn(ParseContext *Context, const ScannerToken *Token,
                                const char *Name, QualifiedType Type,
                                FullySpecifiedType *BuiltIn, SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool FragmentSide = !std::strcmp(Name, "gl_Color") || !std::strcmp(Name, "gl_SecondaryColor");
  std::string Feature = std::string("redeclare ") + Name;
  // The message text is thrown away; the formatter is called for its return code, where -1 means
  // the feature is not supported. If the buffer cannot be set up, Check stays 0 and the remaining
  // checks still run.
  StrBuf Ignored;
  int32_t Check = 0;
  if (StrBufInit(&Ignored, 128)) {
    const GLSLCompilerData *Data = Context->compilerData;
    Check = FormatVersionMessage(Context->languageVersion, Data->deprecationVersion,
                                 getFeatureVersionWord(ContextApi(Context), FragmentSide ? 16 : 20),
                                 Feature.c_str(), "", &Ignored);
    StrBufFree(&Ignored);
  }
  if (Check == -1) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
    return 0;
  }
  // gl_Color and gl_SecondaryColor belong to stage 1, the four front and back colours to stage 0.
  // The same split picks the feature number above and the storage expected below.
  if (Context->stage != (FragmentSide ? 1u : 0u)) {
    InfoLogAddDiagAt(Log, Token,
                     FragmentSide ? DiagId::RedeclareOnlyInFragment
                                  : DiagId::RedeclareOnlyInVertex,
                     Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  // Done before the comparison with the recorded precision, so units that wrote different
  // precisions still agree when the driver forces one.
  if (uint32_t Forced =
          Context->compilerData->driverWords[GLSL_DRIVER_REDECLARED_PRECISION_COLOURS])
    Type.precision = Forced;
  uint32_t Storage = FragmentSide ? kStorageFragmentIn : kStorageVertexOut;
  if (Type.storageQualifier != Storage) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorageQualifierBuiltIn, Name);
    return 0;
  }
  if (Type.typeSpecifier != BuiltIn->type.typeSpecifier ||
      Type.arrayDimensionCount != BuiltIn->type.arrayDimensionCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Type.layoutEntryCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithLayout, Name);
    return 0;
  }
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidMemory, Name);
    return 0;
  }
  if (BuiltIn->declaringShader == -1) {
    if (varUsed(BuiltIn)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
      return 0;
    }
    // Both values are taken over even when zero. A later unit must therefore repeat them exactly:
    // unlike in the fragment rules, leaving out the precision after another unit gave one is a
    // mismatch, unless a forced value replaces it.
    BuiltIn->type.precision = Type.precision;
    BuiltIn->type.auxiliaryQualifiers = Type.auxiliaryQualifiers;
  } else if (Type.precision != BuiltIn->type.precision ||
             Type.auxiliaryQualifiers != BuiltIn->type.auxiliaryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
    return 0;
  }
  return varRedeclared(Context, Token, BuiltIn, Id);
}

// Every built-in but gl_Position and gl_PointSize.
SymbolId redeclareOtherBuiltIn(ParseContext *Context, const ScannerToken *Token,
                               const char *Name, const QualifiedType &Type,
                               FullySpecifiedType *BuiltIn, SymbolId Id) {
  static const char *const Fragment[] = {"gl_FragCoord", "gl_FragDepth", "gl_LastFragData"};
  static const char *const Colours[] = {"gl_Color",       "gl_SecondaryColor",
                                        "gl_FrontColor",  "gl_BackColor",
                                        "gl_FrontSecondaryColor", "gl_BackSecondaryColor"};
  // The names in each group share one rule set. A name found in no group falls through to the
  // refusal at the end.
  for (const char *F : Fragment)
    if (!std::strcmp(Name, F))
      return redeclareFragmentBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  if (!std::strcmp(Name, "gl_TexCoord") || !std::strcmp(Name, "gl_ClipDistance"))
    return redeclareArrayBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  for (const char *C : Colours)
    if (!std::strcmp(Name, C))
      return redeclareColourBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  InfoLogAddDiagAt(Context->log, Token, DiagId::CannotRedeclareBuiltIn, Name);
  return 0;
}

} // namespace

// gl_Position and gl_PointSize here, the others by their rules above.
SymbolId RedeclareBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                          const QualifiedType &WrittenType, FullySpecifiedType *BuiltIn,
                          SymbolId BuiltInId) {
  GLSLInfoLog *Log = Context->log;
  bool PositionLike = !std::strcmp(Name, "gl_Position") || !std::strcmp(Name, "gl_PointSize");
  if (!PositionLike)
    return redeclareOtherBuiltIn(Context, Token, Name, WrittenType, BuiltIn, BuiltInId);
  // Needed for both names whatever the API or language version, since no version test can stand in
  // for the extension.
  if (!CheckAndMarkExtension(EXT_EXT_separate_shader_objects, Context->enabledExtensions,
                             Context->usedExtensions)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  // Bits in this mask are left out of the comparisons below. If the record holds 0 and a later
  // unit writes flat, 4 & ~Kept is 0 and the two still match.
  constexpr uint32_t Kept = kAuxInvariant | 4u; // invariant and flat
  // A precision the driver forces on the redeclaration replaces the
  // written one.
  QualifiedType Type = WrittenType;
  if (uint32_t Forced = Context->compilerData->driverWords[
          !std::strcmp(Name, "gl_Position") ? GLSL_DRIVER_REDECLARED_PRECISION_POSITION
                                            : GLSL_DRIVER_REDECLARED_PRECISION_POINT_SIZE])
    Type.precision = Forced;
  // Three cases follow: a repeat from another unit must match, a first redeclaration after use is
  // refused, and a first one in time may bring only the kept qualifiers. A missing precision
  // counts as a match.
  if (BuiltIn->declaringShader != -1) {
    if ((Type.precision && Type.precision != BuiltIn->type.precision) ||
        (Type.auxiliaryQualifiers & ~Kept) != (BuiltIn->type.auxiliaryQualifiers & ~Kept)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
      return 0;
    }
  } else if (BuiltIn->usageFlags & (kUsageRead | kUsageReadMarked | kUsageWritten)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
    return 0;
  } else if (Type.auxiliaryQualifiers & ~Kept) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidQualifier, Name);
    return 0;
  } else {
    if (Type.precision)
      BuiltIn->type.precision = Type.precision;
    BuiltIn->type.auxiliaryQualifiers = Type.auxiliaryQualifiers;
    Context->compilerData->state->builtInTableChanged = 1;
  }
  // From here on the checks apply to first and later redeclarations alike, against the storage and
  // type the built-in was declared with.
  if (Type.storageQualifier != BuiltIn->type.storageQualifier) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorage, Name);
    return 0;
  }
  if (Type.typeSpecifier != BuiltIn->type.typeSpecifier) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithMemory, Name);
    return 0;
  }
  if (Type.layoutEntryCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithLayout, Name);
    return 0;
  }
  // Reached only after all checks pass, so a refused attempt does not block another one in the
  // same unit.
  BuiltIn->declaringShader = Shader;
  BuiltIn->usageFlags |= kUsageBuiltInRedeclared;
  if (GLSLCompilerState *State = Context->compilerData->state)
    State->builtInTableChanged = 1;
  return BuiltInId;
}

} // namespace pxc
