//===- ParserPlaceholders.h - Semantic routines still to come -------------===//
//
// The list of the parser actions' semantic routines that still stand in
// for their real versions (ParserPlaceholders.def).
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

// The names of the routines still standing in, in ParserPlaceholders.def
// order; CountOut receives how many (none are left).
const char *const *GetParserPlaceholders(unsigned *CountOut);

} // namespace pxc
