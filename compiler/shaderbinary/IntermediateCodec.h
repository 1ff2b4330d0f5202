//===- IntermediateCodec.h - A GLSL intermediate as bytes -------*- C++ -*-===//
//
// The token part of a GLSLIntermediate in the shader binary: the header
// words, the extension snapshots, the string table of kept names and
// constant texts, and the tokens with their payloads. The module part is
// never stored; a shader compiled again from a decoded record translates
// from its tokens.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"
#include "shaderbinary/IntermediateNames.h"

namespace pxc {
namespace qzmbs {

// Appends the serialised form of Intermediate. A raw record (one read from
// a binary and not decoded) is copied byte for byte. 0 or a status: 2 when
// memory runs out or the bytes do not fit, 3 for a reference that does not
// fit 16 bits or a name the form cannot carry.
uint32_t writeIntermediate(QZMBSStream &Stream, const GLSLIntermediate &Intermediate,
                           const InterfaceNames &Interface);

// Turns the raw bytes of Intermediate, read through Stream (positioned at
// their start), into tokens; the stream's allocate callback gives the items
// and the token array, the record's arena the texts. On success the raw
// bytes are released (free callback); on any failure the record stays raw
// and unchanged. 0, 2 for short bytes or no memory, 3 for a record that is
// not raw, 4 for references outside their tables.
uint32_t decodeIntermediate(QZMBSStream &Stream, const InterfaceNames &Interface,
                            GLSLIntermediate &Intermediate);

// The value of an integer literal's text (decimal, octal with a leading 0,
// hexadecimal with 0x), modulo 2^32; a suffix ends it.
uint32_t integerLiteralValue(const char *Text);

} // namespace qzmbs
} // namespace pxc
