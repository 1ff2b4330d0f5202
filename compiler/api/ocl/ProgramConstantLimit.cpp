//===- ProgramConstantLimit.cpp - Program-scope constants that fit --------===//
#include "api/ocl/ProgramConstantLimit.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {
constexpr unsigned ConstantAddressSpace = 2;
} // namespace

bool programConstantsFit(const Module &M, std::string &Message) {
  const DataLayout &Layout = M.getDataLayout();
  for (const GlobalVariable &G : M.globals()) {
    if (G.getAddressSpace() != ConstantAddressSpace || !G.getValueType()->isSized())
      continue;
    // 64 bits throughout: the sizes in question do not fit in 32.
    const uint64_t Size = Layout.getTypeAllocSize(G.getValueType()).getFixedSize();
    if (Size <= MaxProgramConstantBytes)
      continue;
    Message = "Program-scope constant '" + G.getName().str() + "' takes " + std::to_string(Size) +
              " bytes, more than the " + std::to_string(MaxProgramConstantBytes) +
              " of the device's constant memory.";
    return false;
  }
  return true;
}

} // namespace ocl
} // namespace pxc
