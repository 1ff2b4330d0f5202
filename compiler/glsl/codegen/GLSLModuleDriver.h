//===- GLSLModuleDriver.h - The one entry of the GLSL IR generation -------===//
//
// compileGLSLProgramToModule turns a checked program into the module
// "glsl", runs the GLSL road's two pipelines on it and returns the records
// the compile entry points read. The module, its context and the target
// machine live only as long as the call.
//
//===----------------------------------------------------------------------===//
#pragma once

struct GLSLCompilerState;

namespace pxc {

struct GLSLModuleResult;
struct ParseContext;
struct SymbolTable;

// The result (the caller frees it with releaseGLSLModuleResult), which then
// owns Table; or null, with an internal error counted in the state's log,
// and Table left with the caller.
GLSLModuleResult *compileGLSLProgramToModule(GLSLCompilerState *State, ParseContext *Context,
                                             SymbolTable *Table);

// Whether the symbol pre-scan runs: always for vertex and tessellation
// evaluation shaders, for the others when a token but the last three is
// "invariant" or "precise".
bool wantsSymbolPrescan(const ParseContext *Context);

// Makes compileGLSLProgramToModule the front end's code generator (once per
// process; later calls do nothing). The library's start-up calls it; tools
// and tests that link the archives call it before compiling.
void registerGLSLCodeGenerator();

} // namespace pxc
