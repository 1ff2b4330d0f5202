//===- CompileDriver.h - The GLSL compile driver --------------------------===//
//
// GLSLCompileSource runs one GLSL compile: sources to tokens, keywords,
// the stage check, symbol tables, the parse, the whole-program checks and
// the hand-off to the IR generation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/CompileRequest.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;
struct ParseContext;
struct ParseTreeNode;
struct SymbolTable;

// What the hand-off to the IR generation gives back.
struct GLSLTranslationResult {
  void *module;              // the IR module (none until the IR generation exists)
  SymbolTable *programTable; // owned; destroyed with the result
};

// Result flag bits the driver sets before the hand-off.
enum GLSLProgramFlag : uint32_t {
  GPF_UsesDiscard = 1u << 3,
  GPF_WritesFragDepth = 1u << 4,
  GPF_WritesPointSize = 1u << 5,
  GPF_PerSample = 1u << 6,
  GPF_SampleShading = 1u << 20,
};

// The hand-off. Until the IR generation lands it returns an empty result
// that owns the program table.
GLSLTranslationResult *compileGLSLProgramToModule(GLSLCompilerState *State, ParseContext *Context,
                                                  SymbolTable *ProgramTable);

// Frees a result and the program table it owns (null is ignored).
void FreeGLSLTranslationResult(GLSLTranslationResult *Result);

// Compiles the request. True when the log counts no error and no internal
// error at the end; ResultOut (when given) receives the hand-off's result,
// null for a failed or check-only compile. ProgramFlags (when given)
// gains the result flag bits; the driver never clears one.
bool GLSLCompileSource(GLSLShaderRequest *Request, GLSLTranslationResult **ResultOut,
                       uint32_t *ProgramFlags, GLSLInfoLog *Log, uint32_t DebugInformation);

// The whole-program checks of a parsed program, on the facts the parse
// context holds (Parser.h): the position write, the work-group size, main,
// early fragment tests, geometry layouts, the call depth, the order of the
// top-level nodes, functions without a body and overloaded subroutines.
// False when a check failed (every check still runs).
bool RunWholeProgramChecks(const GLSLShaderRequest *Request, ParseContext *Context,
                           GLSLInfoLog *Log);

// The result flag bits of a parsed program (GLSLProgramFlag).
uint32_t WholeProgramResultFlags(const GLSLShaderRequest *Request, ParseContext *Context);

// The tessellation-evaluation output-name list into the request: the
// names of the program's outputs, block names and "gl_out" for gl_in, in
// table order, at most GLSL_MAX_OUTPUT_NAMES. False when out of memory
// (the entries made so far stay listed).
bool BuildOutputNameList(GLSLShaderRequest *Request, GLSLCompilerState *State, SymbolTable *Program,
                         GLSLInfoLog *Log);
// Frees the list and its names and clears the request's two fields.
void FreeOutputNameList(GLSLShaderRequest *Request);

// Orders the translation unit's top-level nodes for the IR generation:
// declarations (and the member lists of nameless blocks) first, in their
// order, then the function definitions by descending call-order word, with
// main last. One stable sort: it ends whatever the words are.
struct TopLevelOrderKey {
  uint32_t callOrder;
  bool isMain;
};
using TopLevelKeyFn = TopLevelOrderKey (*)(const ParseTreeNode *Definition, void *User);
void OrderTopLevelNodes(ParseTreeNode *Root, TopLevelKeyFn KeyOf, void *User);

// Whether the work-group size exceeds the limit; the product is computed
// in 64 bits, so that no declared size can wrap it.
bool WorkGroupSizeExceeds(const uint32_t Size[3], int32_t MaxInvocations, uint64_t *ProductOut);

} // namespace pxc
