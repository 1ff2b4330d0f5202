//===- InitialiserChecks.h - The rules of "=" and of initialisers ---------===//
//
// A plain assignment and a declaration's initialisation share one node
// kind ("=", kind 37). What its operands must be is decided here once the
// expression checker has collected and converted them; what an accepted
// initialiser settles about its variable (the initialiser itself, constant
// global values, the sizes of an unsized array) follows.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;

// One operand of "=" as the expression checker collected it (the value's
// type after its implicit conversion, its text before).
struct AssignOperand {
  const QualifiedType *type;
  uint32_t lvalue;    // LValueStatus
  uint32_t arrayKind; // ArrayKind
  bool missing;       // an error node or no operand: its rules are skipped
  // The type text of messages, written out only when one needs it.
  const char *(*textOf)(const void *Source);
  const void *textSource;
  const char *text() const { return textOf(textSource); }
};

// The operand rules of "=": array shapes (Arrays: arrays are acceptable
// as operands), assignability and what may be initialised with what, a
// readonly target, the types. A plain assignment is then shown to the
// position-transform recogniser. False when an error was reported.
bool ASTCheckAssignment(ParseContext *Context, ParseTreeNode *Assign, const AssignOperand &Target,
                        const AssignOperand &Value, bool Arrays, bool IsInitialisation);

// Before the initialisation is folded: records the initialiser (a
// different second one is an error) and, unless CheckGlobals is false,
// refuses non-constant global initialisers where the language has none.
// False when an error was reported.
bool ASTNoteInitialiser(ParseContext *Context, ParseTreeNode *Assign, bool CheckGlobals);

// After folding: an unsized array variable takes the initialiser's sizes;
// arrays of a positive first size record it as their declared size.
// Errors are reported at At. False when an error was reported.
bool ASTSizeFromInitialiser(ParseContext *Context, const ParseTreeNode *At, SymbolId Variable,
                            SymbolId Value);

// Both of the above for an "=" node that was not folded.
bool ASTRecordInitialiser(ParseContext *Context, ParseTreeNode *Assign);

} // namespace pxc
