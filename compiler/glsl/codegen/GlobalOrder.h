//===- GlobalOrder.h - The order of a module's global variables -----------===//
//
// When translation ends, the globals of each address space are sorted, and
// their order becomes the order of the program's interface variables. The
// relation decides by each global's translation record, its front-end
// symbol and its address space:
//   - records marked internal (TSF_Internal) come first, those marked as
//     containers (TSF_InternalContainer) last;
//   - of the others, the gl_Position kinds and the blend constant come
//     first and gl_QZMGSInputMap last;
//   - then variables with an explicit location, in location order;
//   - then program variables before built-ins, built-ins by id; among
//     geometry inputs the built-ins other than gl_PointSize, then
//     gl_PointSize, then program inputs;
//   - then, for stage outputs and immediates (address spaces 13 and 14),
//     by type class (globalOrderRank) and more array dimensions first;
//   - and every tie by the position before sorting.
// Each global gets a key once and keys compare lexicographically, so the
// relation is a strict weak ordering that any sort may use.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace llvm {
class GlobalVariable;
} // namespace llvm

namespace pxc {

class TranslatedSymbolInfo;
struct PlacedVariable;

struct GlobalOrderElement {
  uint32_t position; // index in the module's global list before sorting
  llvm::GlobalVariable *variable;
};

struct GlobalOrderKey {
  uint8_t group;        // 0 placed first, 1 ordinary, 2 placed last
  uint8_t builtinClass; // of ordinary globals: 0 first, 1 others, 2 last
  uint8_t unlocated;    // 0: an explicit location
  int32_t location;
  uint32_t builtinRank;
  int32_t builtinId;
  uint32_t typeRank;
  uint32_t fewerDimensions; // the complement of the dimension count
  uint32_t position;
};

// The key of one global. Its record is found under the key its name holds
// ("_I9" + key), else under its full name among the internal records; a
// global without a record is an ordinary program variable.
GlobalOrderKey makeGlobalOrderKey(const TranslatedSymbolInfo &Info,
                                  const GlobalOrderElement &Element);

// The program's vertex inputs among Keyed (the globals of one address
// space with their keys) are ordered by the locations of Inputs (those the
// interface table gives them, placeVertexInputs), so that the code reads
// each attribute from its location's rank.
void locateVertexInputs(const TranslatedSymbolInfo &Info, const std::vector<PlacedVariable> &Inputs,
                        std::vector<std::pair<GlobalOrderKey, GlobalOrderElement>> &Keyed);

bool precedesGlobal(const GlobalOrderKey &A, const GlobalOrderKey &B);
// True when A is to be placed before B.
bool precedesGlobal(const TranslatedSymbolInfo &Info, const GlobalOrderElement &A,
                    const GlobalOrderElement &B);

} // namespace pxc
