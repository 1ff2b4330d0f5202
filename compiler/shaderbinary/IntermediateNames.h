//===- IntermediateNames.h - Which names a cached shader keeps --*- C++ -*-===//
//
// A shader binary stores a shader's tokens without the user's choice of
// names where the compile does not need it: every identifier and type name
// is either kept in a string table, replaced by an anonymous number, or
// stored as the index of the program's interface entry of that name; inside
// a layout-qualifier list a name is its layout-qualifier id.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"
#include "shader_binary.h"

#include <cstdint>

namespace pxc {
namespace qzmbs {

// The names of the program's interface entries, in entry order. Unknown:
// the table is not at hand, so no name reference can be resolved (their
// values count its entries).
struct InterfaceNames {
  const char *const *names;
  uint32_t count;
  bool unknown = false;
};

// The result of classifying the tokens of one intermediate.
struct NameClassification {
  // Per token: for constants and names the reference it is written with
  // (layout id inside a layout list; else below the interface count an
  // entry, then the string table, then anonymous numbers).
  uint32_t *references = nullptr;
  // The string table, in order of first use; the texts are the tokens'.
  const char **kept = nullptr;
  uint32_t keptCount = 0;
};

// Fills Out for Count tokens; 0, 2 when memory runs out, 3 for tokens whose
// names cannot all be numbered (Out is then empty).
uint32_t classifyNames(const GLSLIntermediateToken *Tokens, uint32_t Count,
                       const InterfaceNames &Interface, NameClassification &Out);
void freeClassification(NameClassification &Classification);

} // namespace qzmbs
} // namespace pxc
