//===- SplitUniformArrays.cpp - GLSL uniform arrays a global an element ---===//
#include "pxwriter/SplitUniformArrays.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

bool getSplitUniformArrayElement(const Module &M, StringRef Name,
                                 SplitUniformArrayElement &Element) {
  const NamedMDNode *Arrays = M.getNamedMetadata("GLSL.SplitUniformArrays");
  if (!Arrays)
    return false;
  uint32_t Index = 0;
  const size_t Dot = Name.rfind('.');
  if (Dot != StringRef::npos && Name.size() - Dot > 4 &&
      llvm::all_of(Name.drop_front(Dot + 1), isDigit)) {
    if (Name.drop_front(Dot + 1).getAsInteger(10, Index) || !Index)
      return false;
    Name = Name.take_front(Dot);
  }
  for (const MDNode *Array : Arrays->operands()) {
    const MDString *ArrayName = getStringOperand(Array, 0);
    const MDString *Elements = getStringOperand(Array, 1);
    unsigned Count = 0;
    if (ArrayName && Elements && ArrayName->getString() == Name &&
        parseDecimalU32(Elements->getString(), Count) && Index < Count) {
      Element.first = Name.str();
      Element.index = Index;
      Element.count = Count;
      return true;
    }
  }
  return false;
}

} // namespace pxc
