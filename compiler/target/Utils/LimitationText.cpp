//===- LimitationText.cpp - How a limitation of the compiler reads --------===//

#include "target/Utils/LimitationText.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instruction.h"

#include <cstdlib>

using namespace llvm;

namespace pxc {

namespace {

// "float vector[4]" as OpenCL C spells it, "float4".
std::string openCLVectorSpelling(StringRef Text) {
  std::string Out;
  constexpr StringRef Vector = " vector[";
  while (!Text.empty()) {
    const size_t At = Text.find(Vector);
    if (At == StringRef::npos) {
      Out += Text.str();
      break;
    }
    const size_t Close = Text.find(']', At);
    StringRef Count =
        Close == StringRef::npos ? StringRef() : Text.slice(At + Vector.size(), Close);
    if (Count.empty() || !all_of(Count, isDigit)) {
      Out += Text.take_front(At + Vector.size()).str();
      Text = Text.drop_front(At + Vector.size());
      continue;
    }
    Out += (Text.take_front(At) + Count).str();
    Text = Text.drop_front(Close + 1);
  }
  return Out;
}

} // namespace

// "sin (float)" for "_Z3sinf"; a name that does not demangle as a function
// comes back as it is.
std::string readableBuiltinName(StringRef Mangled) {
  char *Demangled = itaniumDemangle(Mangled.str().c_str(), nullptr, nullptr, nullptr);
  if (!Demangled)
    return Mangled.str();
  std::string Text = openCLVectorSpelling(Demangled);
  std::free(Demangled);
  const size_t Open = Text.find('(');
  if (Open == std::string::npos || Open == 0)
    return Text;
  return Text.substr(0, Open) + " " + Text.substr(Open);
}

// "<file>:<line>: " of I's debug location; empty without one.
std::string sourcePositionOf(const Instruction &I) {
  const DILocation *Loc = I.getDebugLoc().get();
  if (!Loc || !Loc->getLine())
    return {};
  StringRef File = Loc->getFilename();
  return ((File.empty() ? StringRef("<source>") : File) + ":" + Twine(Loc->getLine()) + ": ").str();
}

} // namespace pxc
