//===- GLSLCompileLog.h - The log of a compiled GLSL program -*- C++ -*----===//
//
// Turns a compile's info log into the compiled program's log text and
// diagnostic entries.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

namespace pxc {

struct GLSLInfoLog;

// The result's log text: "Compile failed.\n" when Success is false, every
// stored error message, then every stored warning message, then the
// summary lines (warnings first). The text is null when it cannot be
// allocated; infoLogLength is its length plus one.
void BuildCompileLogText(const GLSLInfoLog *Log, bool Success, GLSLCompiledProgram *Result);

// Appends the stored errors (kind 0) and warnings (kind 1), in storage
// order, after the entries present, up to GLSL_MAX_DIAGNOSTICS; stops at a
// text that cannot be copied.
void AppendDiagnosticEntries(const GLSLInfoLog *Log, GLSLCompiledProgram *Result);

// Adds the performance-estimate entry (kind 2, both figures 0.0), or, when
// its text cannot be made or no entry is left, the warning "Failed to log
// performance estimate" to the log.
void AddPerformanceEstimate(GLSLInfoLog *Log, GLSLCompiledProgram *Result);

} // namespace pxc
