//===- ExtensionDirective.h - The #extension directive --------------------===//
#pragma once

#include "glsl/frontend/GLSLFrontendTypes.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct PPToken;
struct PreprocessedUnit;
struct TokenPool;

// "#extension name : behaviour" over the unit's sets, with its messages; on
// success a snapshot of the enabled set is taken and an extension marker
// and a number token pointing at the snapshot follow the behaviour token.
bool ProcessExtensionDirective(GLSLCompilerState *State, PreprocessedUnit *Unit, TokenPool *Pool,
                               PPToken *DirectiveStart, PPToken *DirectiveEnd, bool Dump);

// The scanner's early pass over an extension line (tokens First to Last of
// a ScannerToken array): applied to the state's enabled set without
// messages. Returns whether the line was applied.
bool ApplyExtensionLineEarly(GLSLCompilerState *State, const ScannerToken *First,
                             const ScannerToken *Last, uint32_t Api, uint32_t Version);

} // namespace pxc
