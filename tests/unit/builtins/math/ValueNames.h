// The names a generated body gives: its arguments, blocks and values.
#pragma once

#include "llvm/IR/Function.h"

#include <set>
#include <string>

namespace pxc::test {

inline std::set<std::string> valueNames(llvm::Function &F) {
  std::set<std::string> Names;
  for (llvm::Argument &A : F.args())
    Names.insert(A.getName().str());
  for (llvm::BasicBlock &BB : F) {
    Names.insert(BB.getName().str());
    for (llvm::Instruction &I : BB)
      Names.insert(I.getName().str());
  }
  return Names;
}

} // namespace pxc::test
