//===- GLSLShaderBinary.h - pxc's shader-binary cache options ----*- C++ -*-===//
//
// pxc plays the graphics driver's cache: it writes the shader binary of a
// compile to a file, and reads one back as the driver does on a later run
// (validation, the general information, every compiled shader and its
// decoded intermediate), without compiling.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

struct KLDPolyvexContext;

namespace pxc {
namespace tool {

// pxc's exit status for a shader binary that fails validation or whose
// parts cannot be read back.
constexpr int ExitDamagedBinary = 4;

// Writes the single-shader binary of Program (a successful compile, its
// intermediate attached) to Path; false after a message on standard error.
bool writeShaderBinary(const GLSLCompiledProgram &Program, llvm::StringRef Path);

// Prints one compiled program as a compile from the sources prints it.
using ProgramPrinter = llvm::function_ref<void(llvm::raw_ostream &, const GLSLCompiledProgram &)>;
// Compiles a shader of Kind again from Intermediate (decoded, still the
// caller's) and prints it; the exit status of a compile.
using IntermediateCompiler = llvm::function_ref<int(GLSLIntermediate *, uint32_t Kind)>;

// Reads the shader binary at Path: validates it, prints its general
// information, then per shader its compiled program (Print) and its
// decoded intermediate's tokens; with Recompile, each shader is compiled
// again from that intermediate (Compile) instead and only the new programs
// are printed. Context rebuilds the hardware code. With ReportTime the
// time the reading took (validation, unpacking and decoding, neither the
// printing nor a recompile) goes to standard error. The exit status: 0, 1
// for a file that cannot be read, ExitDamagedBinary with the validation
// message and status on standard error, or a failed recompile's status.
int readShaderBinary(llvm::StringRef Path, KLDPolyvexContext *Context, ProgramPrinter Print,
                     bool Recompile, IntermediateCompiler Compile, bool ReportTime,
                     llvm::raw_ostream &Out);

} // namespace tool
} // namespace pxc
