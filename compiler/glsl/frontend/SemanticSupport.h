//===- SemanticSupport.h - Small routines shared by the semantic checks ---===//
//
// Routines the parser's actions and the semantic checks share: literal
// conversion, the parser's record chain and scopes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// A zero-filled record of Size bytes on the token stream's record chain,
// freed with the stream; null (out of memory counted) on failure.
void *AllocParserRecord(ParseContext *Context, size_t Size);

// A leaf whose symbol is the constant of the integer literal at Token (an
// int, or a uint for code 439), read with base 0: a uint must be at most
// 2^32 - 1, an int must lie between -2^31 and 2^32 - 1 and keeps its low 32
// bits (4294967295 is -1). Null with an internal error counted when the
// literal is out of range or the constant cannot be made.
ParseTreeNode *MakeIntegerConstantNode(ParseContext *Context, ScannerToken *Token);

// The value of a floating-point literal's text (digits, an optional
// fraction, an optional exponent; a suffix is ignored), computed digit by
// digit in double precision. 0 when every digit is zero, when an exponent
// marker has no digit, and when the text has neither a "." nor an
// exponent.
double ParseFloatLiteral(const char *Text);

} // namespace pxc
