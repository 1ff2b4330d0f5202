//===- IdentifierLookup.h - The variable a name stands for ----------------===//
//
// Every identifier of a declarator or an expression becomes a leaf that
// carries the symbol of its variable.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// The leaf of the name at Token. With Declare the name is declared as a
// variable of Type (DeclareVariable, reported at Token); without it the
// name is looked up from the current scope outwards, and a name that is
// neither declared nor a function is reported as undeclared. A refused
// declaration or an undeclared name gives an error leaf (kind 64); a
// function's name gives a leaf without a symbol, which a call resolves.
// A found or declared variable raises the context's largest referenced
// precision. Null only when no node could be made. LastBufferMember as
// DeclareVariable takes it.
ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token, bool Declare,
                                 const QualifiedType *Type, bool LastBufferMember = false);

// A name's leaf used as a value: a function's name that is not called
// names no value, and is reported as undeclared and made an error leaf.
void CheckNameIsValue(ParseContext *Context, ParseTreeNode *Node);

// GLSL ES 3.20 section 7.1: gl_PointSize of the geometry and tessellation
// stages is there only with the stage's point size extension enabled.
// Reports a use of Name, a variable or a member, that needs it missing;
// false then.
bool CheckPointSizeUse(ParseContext *Context, const ScannerToken *Token, const char *Name);

} // namespace pxc
