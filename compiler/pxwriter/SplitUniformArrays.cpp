//===- SplitUniformArrays.cpp - GLSL uniform arrays a global an element ---===//
#include "pxwriter/SplitUniformArrays.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// A module without the node leaves the table empty, and an entry lacking a name or a readable
// count is skipped. One name may be listed several times, so its counts are collected.
SplitUniformArrays::SplitUniformArrays(const Module &M) {
  const NamedMDNode *Arrays = M.getNamedMetadata("GLSL.SplitUniformArrays");
  for (unsigned I = 0; Arrays && I < Arrays->getNumOperands(); ++I) {
    const MDNode *Array = Arrays->getOperand(I);
    const MDString *ArrayName = getStringOperand(Array, 0);
    const MDString *Elements = getStringOperand(Array, 1);
    unsigned Count = 0;
    if (ArrayName && Elements && parseDecimalU32(Elements->getString(), Count))
      counts[ArrayName->getString()].push_back(Count);
  }
}

bool SplitUniformArrays::find(StringRef Name, SplitUniformArrayElement &Element) const {
  if (counts.empty())
    return false;
  uint32_t Index = 0;
  const size_t Dot = Name.rfind('.');
  // The suffix needs four digits or more: "lights.0003" becomes index 3 of "lights", while
  // "lights.12" is looked up whole as an element 0.
  if (Dot != StringRef::npos && Name.size() - Dot > 4 &&
      llvm::all_of(Name.drop_front(Dot + 1), isDigit)) {
    // Element 0 carries the bare name, so a suffix of zero is no element, nor is a number too
    // large for 32 bits.
    if (Name.drop_front(Dot + 1).getAsInteger(10, Index) || !Index)
      return false;
    Name = Name.take_front(Dot);
  }
  auto Listed = counts.find(Name);
  if (Listed == counts.end())
    return false;
  // The first listing that holds the element names it.
  for (const uint32_t Count : Listed->second)
    if (Index < Count) {
      // With counts 2 and 8 listed, index 3 passes over the 2 and reports 8.
      Element.first = Name.str();
      Element.index = Index;
      Element.count = Count;
      return true;
    }
  return false;
}

} // namespace pxc
