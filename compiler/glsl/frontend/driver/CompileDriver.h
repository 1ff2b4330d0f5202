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

// What the hand-off to the IR generation gives back. The IR generation
// defines the record; the front end only hands it on and frees it.
struct GLSLModuleResult;

// The IR generation, registered once by its own layer, which the front end
// never links. Compile takes the program table when it returns a result
// (the result owns it) and leaves it with the caller when it returns null;
// Release frees a result and everything it owns.
struct GLSLCodeGenerator {
  GLSLModuleResult *(*compile)(GLSLCompilerState *State, ParseContext *Context,
                               SymbolTable *ProgramTable);
  void (*release)(GLSLModuleResult *Result);
};

// Registers the IR generation; the first registration holds. Without one,
// a compile's result holds only the program table (FrontEndResultProgramTable).
void SetGLSLCodeGenerator(const GLSLCodeGenerator *Generator);
// The registered generator, or null.
const GLSLCodeGenerator *GetGLSLCodeGenerator();

// Result flag bits the driver sets before the hand-off.
enum GLSLProgramFlag : uint32_t {
  GPF_UsesDiscard = 1u << 3,
  GPF_WritesFragDepth = 1u << 4,
  GPF_WritesPointSize = 1u << 5,
  GPF_PerSample = 1u << 6,
  GPF_SampleShading = 1u << 20,
};

// Frees a result through the generator that made it (null is ignored).
void FreeGLSLModuleResult(GLSLModuleResult *Result);

// The program table of a result made without a registered generator; null
// for a result of the IR generation, whose records the front end cannot read.
SymbolTable *FrontEndResultProgramTable(const GLSLModuleResult *Result);

// Compiles the request. True when the log counts no error and no internal
// error at the end; ResultOut (when given) receives the hand-off's result,
// null for a failed or check-only compile. ProgramFlags (when given)
// gains the result flag bits; the driver never clears one.
bool GLSLCompileSource(GLSLShaderRequest *Request, GLSLModuleResult **ResultOut,
                       uint32_t *ProgramFlags, GLSLInfoLog *Log, uint32_t DebugInformation);

// The whole-program checks of a parsed program, on the facts the parse
// context holds (Parser.h): the position write, the work-group size, main,
// early fragment tests, geometry layouts, the call depth, the order of the
// top-level nodes, functions without a body and overloaded subroutines.
// False when a check failed (every check still runs).
bool RunWholeProgramChecks(const GLSLShaderRequest *Request, ParseContext *Context,
                           GLSLInfoLog *Log);

// The two steps of those checks that the IR generation relies on, for a
// compile that skipped them: the call-depth walk from main (the reach
// counts) and the order of the top-level nodes (main last). False when
// either failed or there is no main (the log says why).
bool PrepareProgramForCodeGeneration(ParseContext *Context, GLSLInfoLog *Log);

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
