//===- PXLimitations.cpp - Constructs not supported yet -------------------===//
//
// A construct the writer has no translation for yet is a limitation of the
// compiler, not a fault in it nor in the source: the kernel gets no record
// and the build log says what is missing and where, in the source's terms
// (a built-in's name and parameter types rather than its mangled name,
// the file and line of the construct when the module carries them).
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <cstdlib>
#include <string>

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

} // namespace

void PXFunctionWriter::reportLimitation(const Twine &Construct, const Instruction &I) {
  const Function *F = I.getFunction();
  const Function *K = getCurrentKernel();
  std::string Where = "kernel " + (K ? K->getName() : F ? F->getName() : "?").str();
  if (F && K && K != F)
    Where = (F->getName() + " of " + Where).str();
  records().markKernelUnwritable(sourcePositionOf(I) + Construct + " is not supported yet (in " +
                                     Where + ")",
                                 /*Limitation=*/true);
}

void PXFunctionWriter::rejectBuiltinCall(CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  reportLimitation(Callee ? readableBuiltinName(Callee->getName()) : "an indirect call", CI);
}

} // namespace pxc
