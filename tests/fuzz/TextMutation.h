//===- TextMutation.h - Deterministic mutations of text fuzz inputs -------===//
//
// The replay tests' stand-in for libFuzzer's mutator on source-text inputs:
// byte changes, bit flips, cuts, lines of other seeds and repeated stretches.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pxc {
namespace fuzzreplay {

inline std::string mutateText(std::string Input, const std::vector<std::string> &Seeds,
                              std::mt19937 &Random) {
  unsigned Count = 1 + Random() % 4;
  for (unsigned M = 0; M < Count; ++M) {
    size_t Size = Input.size();
    size_t At = Size ? Random() % (Size + 1) : 0;
    switch (Random() % 5) {
    case 0:
      if (Size)
        Input[At % Size] = char(Random());
      break;
    case 1:
      if (Size)
        Input[At % Size] ^= char(1u << (Random() % 8));
      break;
    case 2:
      Input.erase(At, Random() % 32);
      break;
    case 3: {
      const std::string &Other = Seeds[Random() % Seeds.size()];
      size_t From = Random() % (Other.size() + 1);
      size_t Line = Other.find('\n', From);
      Input.insert(At, Other.substr(From, Line == std::string::npos ? 80 : Line - From + 1));
      break;
    }
    default: {
      size_t Length = Size ? 1 + Random() % std::min<size_t>(Size, 16) : 0;
      std::string Stretch = Input.substr(At % (Size + 1), Length);
      for (unsigned R = Random() % 8; R > 0; --R)
        Input.insert(At, Stretch);
      break;
    }
    }
  }
  return Input;
}

} // namespace fuzzreplay
} // namespace pxc
