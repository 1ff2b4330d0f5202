//===- KindWords.cpp - The words that depend on a shader's kind -----------===//
#include "shaderbinary/ProgramRecords.h"

namespace pxc {
namespace qzmbs {

namespace {

const KindWord VertexWords[] = {{756, false}, {0, false}};
// The bytes at 160, 161 and 162 lie side by side, so loading one as a 32-bit word would take in
// its neighbours; the flag marks them as single bytes. Offsets are not sorted (16 follows 772), so
// only the zero offset ends a walk.
const KindWord FragmentWords[] = {
    {160, true},  {168, false}, {161, true}, {162, true}, {164, false}, {764, false}, {768, false},
    {772, false}, {16, false},  {746, true}, {747, true}, {776, false}, {0, false}};
const KindWord ComputeWords[] = {{176, false}, {180, false}, {184, false}, {745, true},
                                 {749, true},  {752, false}, {0, false}};
const KindWord GeometryWords[] = {
    {188, false}, {192, false}, {196, false}, {200, false}, {0, false}};
const KindWord TessControlWords[] = {{720, false}, {724, false}, {728, false}, {0, false}};
const KindWord TessEvaluationWords[] = {{732, false}, {736, false}, {740, false},
                                        {744, true},  {172, false}, {0, false}};
const KindWord NoWords[] = {{0, false}};

} // namespace

// Never gives null: kind 6 and above get NoWords, which holds just the end mark, so a loop over
// the result needs no extra check. Kind 0 gives offset 756 and then stops.
const KindWord *kindWordsOf(uint32_t Kind) {
  switch (Kind) {
  case 0:
    return VertexWords;
  case 1:
    return FragmentWords;
  case 2:
    return ComputeWords;
  case 3:
    return GeometryWords;
  case 4:
    return TessControlWords;
  case 5:
    return TessEvaluationWords;
  default:
    return NoWords;
  }
}

} // namespace qzmbs
} // namespace pxc
