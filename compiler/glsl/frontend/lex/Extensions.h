//===- Extensions.h - Language features, extensions and version checks ----===//
//
// Whether a construct is allowed depends on the language version, the API
// (desktop GLSL or GLSL ES) and the enabled extensions. The two tables here
// (features and extensions) answer it through packed version words.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct StrBuf;
struct GLSLInfoLog;

// Language API words: 0 desktop GLSL, 1 GLSL ES.
enum GLSLLanguageAPI : uint32_t { GLA_Desktop = 0, GLA_ES = 1 };

// Packed version word: bits 0-9 first version (0 = never), bits 10-19 the
// deprecating version, bits 20-29 the removing version (0 = never).
constexpr uint32_t packVersionWord(uint32_t First, uint32_t Deprecated, uint32_t Removed) {
  return (First & 0x3ff) | (Deprecated & 0x3ff) << 10 | (Removed & 0x3ff) << 20;
}
constexpr uint32_t versionWordFirst(uint32_t W) { return W & 0x3ff; }
constexpr uint32_t versionWordDeprecated(uint32_t W) { return W >> 10 & 0x3ff; }
constexpr uint32_t versionWordRemoved(uint32_t W) { return W >> 20 & 0x3ff; }

constexpr unsigned NumGLSLFeatures = 242;
constexpr unsigned NumGLSLExtensions = 98;

enum GLSLExtension : uint32_t {
#define GLSL_EXTENSION(Number, Id, Name, DF, DD, DR, EF, ED, ER) EXT_##Id = Number,
#include "glsl/frontend/lex/ExtensionTable.def"
};

// The rows of FeatureTable.def; the value is the row's number.
enum class GLSLFeature : uint32_t {
#define GLSL_FEATURE(Number, Name, DF, DD, DR, EF, ED, ER) Name = Number,
#include "glsl/frontend/lex/FeatureTable.def"
};

// The feature Offset rows after First, for runs of rows in a fixed order
// (the matrix constructors by shape).
constexpr GLSLFeature featureAfter(GLSLFeature First, uint32_t Offset) {
  return static_cast<GLSLFeature>(static_cast<uint32_t>(First) + Offset);
}

// The three sets a compile keeps: enabled, used (an enabled extension the
// program relied on) and "warn" (enabled with the behaviour "warn").
struct GLSLExtensionSets {
  GLSLExtensionSet enabled;
  GLSLExtensionSet used;
  GLSLExtensionSet warn;
};

// The packed word of a feature for an API; 0 for an unknown feature or API.
uint32_t getFeatureVersionWord(uint32_t Api, GLSLFeature Feature);
// The packed word of an extension for an API; 0 when unknown.
uint32_t getExtensionVersionWord(uint32_t Api, uint32_t Extension);
// The extension's name ("GL_ARB_texture_rectangle"), or null.
const char *getExtensionName(uint32_t Extension);

// 1 removed at this version; 0 never available; 2 below the first version;
// 3 deprecated and an error (DeprecationVersion at or above the deprecating
// version); 4 deprecated but only a warning; 5 available. At least 4 means
// available.
uint32_t GLSLCheckFeatureVersion(uint32_t Version, uint32_t DeprecationVersion, uint32_t Word);

// GLSLCheckFeatureVersion of a feature's word for the API gives 4 or more.
bool isFeatureAvailable(uint32_t Api, uint32_t Version, uint32_t DeprecationVersion,
                        GLSLFeature Feature);

// Writes the version message of a check into Out: -1 error, 1 warning,
// 0 nothing to say (then only the name and extra prefixes are written).
int32_t FormatVersionMessage(uint32_t Version, uint32_t DeprecationVersion, uint32_t Word,
                             const char *Name, const char *Extra, StrBuf *Out);

// FormatVersionMessage into a fixed 1,024-byte buffer, then the message at
// the token; false only for an error.
bool CheckFeatureVersionAndReport(GLSLInfoLog *Log, const ScannerToken *Token, uint32_t Version,
                                  uint32_t DeprecationVersion, uint32_t Word, const char *Name,
                                  const char *Extra);

// Whether the extension is enabled; when it is, it is marked used.
bool CheckAndMarkExtension(uint32_t Extension, const GLSLExtensionSet &Enabled,
                           GLSLExtensionSet &Used);
inline bool CheckAndMarkExtension(uint32_t Extension, GLSLExtensionSets &Sets) {
  return CheckAndMarkExtension(Extension, Sets.enabled, Sets.used);
}

// The first row named Name that is not switched off and whose word for the
// API is available at Version. An empty or null name is never supported.
bool FindSupportedExtension(uint32_t Api, uint32_t Version, uint32_t DeprecationVersion,
                            const GLSLExtensionSet &SwitchedOff, const char *Name,
                            uint32_t *OutNumber);

// Finds an extension number by exact name (any API), or returns false.
bool lookupExtensionByName(const char *Name, uint32_t *OutNumber);

// Sets the extension's bit and the bits of the extensions it implies.
void enableExtensionWithImplied(GLSLExtensionSet &Set, uint32_t Extension);
// Clears the extension's bit and the bits of the extensions that imply it.
void disableExtensionWithDependents(GLSLExtensionSet &Set, uint32_t Extension);

// Dependency check before an extension is enabled. On failure returns false
// and, when Message is given, appends the complete message text to it; a
// conflicting or a required extension that is enabled is marked used.
bool checkExtensionDependencies(uint32_t Extension, GLSLExtensionSets &Sets, StrBuf *Message);

// The behaviour word of an #extension line.
enum class ExtensionBehaviour { Require, Enable, Warn, Disable, Unknown };
ExtensionBehaviour parseExtensionBehaviour(const char *Text);

// The scanner's early pass over an extension line (tokens First to Last of
// a ScannerToken array): applied to the state's enabled set without
// messages. Returns whether the line was applied.
bool ApplyExtensionLineEarly(GLSLCompilerState *State, const ScannerToken *First,
                             const ScannerToken *Last, uint32_t Api, uint32_t Version);

} // namespace pxc
