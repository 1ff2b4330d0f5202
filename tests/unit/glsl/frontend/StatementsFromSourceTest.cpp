// The statement rules as a compile from source reaches them: discard and
// the conditions of if, while and do.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

class StatementsFromSourceTest : public SourceCompileTest {};

TEST_F(StatementsFromSourceTest, DiscardAndConditions) {
  check({
      {Vertex, std::string(Es310) + "void main() { discard; }\n",
       "ERROR: 0:3: 'discard' : only supported in fragment programs\n"},
      {Fragment, std::string(Es310) + "void main() { discard; }\n", ""},
      {Fragment, std::string(Es310) + "void main() { int i = 1; if (i) {} }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "void main() { float f = 1.0; while (f) {} }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment, std::string(Es310) + "void main() { bvec2 b; do {} while (b); }\n",
       "ERROR: 0:3: '' : boolean expression expected.\n"},
      {Fragment,
       std::string(Es310) + "void main() { int i = 1; bool b = i > 0;\n"
                            "if (b) {} else if (i == 2) {} while (b && i < 3) { i++; } }\n",
       ""},
  });
}

} // namespace
} // namespace pxc
