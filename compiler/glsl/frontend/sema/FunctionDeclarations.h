//===- FunctionDeclarations.h - Function prototypes and definitions -------===//
//
// Declaring the functions of a shader: prototypes, definitions and
// subroutine types, with the rules for main, for overloading and for
// redeclaring user and built-in functions; and the parser's steps around a
// definition's body.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

namespace pxc {

struct FunctionHeader;
struct ParseContext;
struct ParseTreeNode;

// Declares the function of Header, a prototype or (Prototype false) a
// definition. A definition, and a subroutine type, which has no prototype,
// gets a function-definition node (kNodeFunctionDefinition) carrying the function's id in
// *DefinitionOut, with a new scope holding its parameters; the caller
// closes that scope. A header the rules refuse is reported at its name and
// leaves *DefinitionOut null with no scope opened. False only when the
// parse must stop (an internal error was counted).
bool DeclareFunction(ParseContext *Context, FunctionHeader *Header, bool Prototype,
                     ParseTreeNode **DefinitionOut);

// A prototype followed by ";". False when the parse must stop.
bool DeclareFunctionPrototype(ParseContext *Context, FunctionHeader *Header);

// The header of a definition, before its body: a function that implements
// subroutine types must match each of them (a mismatch is reported and
// stops the parse); then the function is declared and becomes the
// context's current function. *DefinitionOut is null when the declaration
// was refused: the body is then parsed in a scope of its own, outside any
// function. False when the parse must stop.
bool BeginFunctionDefinition(ParseContext *Context, FunctionHeader *Header,
                             ParseTreeNode **DefinitionOut);

// The end of a definition: the body joins the definition node, every
// return of the body is checked against the complete function, a non-void
// function without a return of a value is reported, and the function's
// scope is closed. False when the parse must stop.
bool EndFunctionDefinition(ParseContext *Context, ParseTreeNode *Definition, ParseTreeNode *Body);

// Records the positions of the braces of the body being parsed in the
// current function's record, when the compile produces source
// information. A missing brace is recorded as line all ones, column 0.
void RecordFunctionBodyPositions(ParseContext *Context, const ScannerToken *Open,
                                 const ScannerToken *Close);

// A function name that built-ins have too, as one shader of the stage
// declared it. In desktop GLSL 1.20 to 4.20 such a name hides the built-ins
// of that name from that shader's calls, and from no other shader's: the
// hiding is a rule of the shader's own global scope.
struct DeclaredFunctionName {
  DeclaredFunctionName *next;
  const char *name; // a copy, kept with the stream
  uint32_t unit;    // the declaring shader's source unit
};

// Whether the shader of source unit Unit declared a function of Name that
// built-ins have too.
bool ShaderDeclaresBuiltInName(const ParseContext *Context, const char *Name, uint32_t Unit);

} // namespace pxc
