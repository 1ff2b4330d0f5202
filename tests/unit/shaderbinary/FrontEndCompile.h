//===- FrontEndCompile.h - GLSL front-end compiles for the tests -*- C++ -*-===//
//
// Intermediates from real compiles: a bare compiler context runs the front
// end (no back end, no IR generation), which leaves the compile's token
// intermediate behind; the same context compiles again from a supplied one.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <string>

namespace pxc {
namespace testing {

class FrontEndCompiler {
public:
  FrontEndCompiler();
  ~FrontEndCompiler();
  FrontEndCompiler(const FrontEndCompiler &) = delete;
  FrontEndCompiler &operator=(const FrontEndCompiler &) = delete;

  // Compiles Source as a shader of Kind (0 vertex, 1 fragment, ...); the
  // intermediate it made, now the caller's, or null when it failed.
  GLSLIntermediate *compile(const std::string &Source, uint32_t Kind);
  // Compiles from Intermediate, which the compile takes; true on success.
  bool compileFrom(GLSLIntermediate *Intermediate, uint32_t Kind);
  // The messages of the last failed compile.
  const std::string &lastLog() const { return LastLog; }

private:
  bool run(GLSLShaderRequest &Request);
  GLSLCompilerData Data = {};
  std::string LastLog;
};

} // namespace testing
} // namespace pxc
