//===- LayoutQualifierChecks.h - Where each layout qualifier may stand ----===//
//
// Every written layout qualifier is checked against the kind of
// declaration, its storage, the stage, the language version, extensions
// and the driver's limits. Interface-wide qualifiers (layout(...) in; and
// the like) record their values for the whole shader.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

namespace pxc {

struct LayoutListElement;
struct ParseContext;

// Checks the qualifiers of *List written on a declaration of Kind
// (LayoutDeclarationKind) and Storage; Type, when given, is the declared
// type and Name the variable's name token. Rejected qualifiers are
// reported at their token and unlinked from *List, the others keep their
// order. False when any was rejected or a rule after the list failed.
bool CheckLayoutQualifiers(ParseContext *Context, const ScannerToken *Token, uint32_t Kind,
                           uint32_t Storage, LayoutListElement **List, const QualifiedType *Type,
                           const ScannerToken *Name);

} // namespace pxc
