//===- GLSLDiagnostics.h - Messages of the GLSL front end -----------------===//
//
// The front end's one message table (GLSLDiagnostics.def): each message has
// an id, a kind and a printf format. InfoLogAddDiag and InfoLogAddDiagAt
// (InfoLog.h) add a message by its id.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

enum class DiagKind : uint8_t {
  Error,    // a compile error in the log
  Warning,  // a warning in the log
  Internal, // a text for the debug channel, never in the log
};

enum class DiagId : uint32_t {
#define GLSL_DIAG(Id, Kind, Text) Id,
#include "glsl/frontend/support/GLSLDiagnostics.def"
};

constexpr uint32_t NumGLSLDiags = 0
#define GLSL_DIAG(Id, Kind, Text) +1
#include "glsl/frontend/support/GLSLDiagnostics.def"
    ;

// The row's printf format; "" for an id outside the table.
const char *getDiagText(DiagId Id);
// The row's kind; Internal for an id outside the table.
DiagKind getDiagKind(DiagId Id);
// The id's name as written in the table ("PPTooManyArgs"), or null.
const char *getDiagName(DiagId Id);

} // namespace pxc
