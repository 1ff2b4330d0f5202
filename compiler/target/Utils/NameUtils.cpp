//===- NameUtils.cpp - Names of globals ------------------------------------===//
#include "target/Utils/NameUtils.h"

#include <cstdint>

using namespace llvm;

namespace pxc {

StringRef decodeLengthPrefixedName(StringRef Name) {
  if (!Name.startswith("_I") || Name.size() == 2)
    return Name;
  StringRef Rest = Name.drop_front(2);
  size_t Digits = 0;
  uint64_t Length = 0;
  while (Digits < Rest.size() && Rest[Digits] >= '0' && Rest[Digits] <= '9') {
    // Saturate: any length past the string's end cuts at the end anyway.
    if (Length <= Rest.size())
      Length = Length * 10 + static_cast<uint64_t>(Rest[Digits] - '0');
    ++Digits;
  }
  if (Digits == 0)
    return StringRef();
  if (Digits == Rest.size())
    return Name;
  StringRef Body = Rest.drop_front(Digits);
  return Body.take_front(static_cast<size_t>(std::min<uint64_t>(Length, Body.size())));
}

} // namespace pxc
