//===- CallResolution.h - Choosing the function a call names --------------===//
#pragma once

namespace pxc {

struct ParseContext;
struct ParserCallRecord;

// Chooses the callee of a finished call (constructors, exact signatures,
// struct constructors by name, overloads by conversion rank) and gives the
// call node its result symbol. A call that resolves to nothing is
// reported and becomes an error node (kNodeError, no symbol). False when the
// parse must stop.
bool ASTResolveFunctionCall(ParseContext *Context, ParserCallRecord *Call);

} // namespace pxc
