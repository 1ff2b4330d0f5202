//===- UniformBlockBanks.cpp - GLSL uniform blocks read as banks ----------===//
#include "pxwriter/UniformBlockBanks.h"

#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/SpvDecorations.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"

using namespace llvm;

namespace pxc {

// Banks is written only when the answer is true; otherwise the caller's values stay as they were.
bool getUniformBlockArrayBanks(const GlobalVariable &G, const TypeSizeInfo &Sizes,
                               UniformBlockArrayBanks &Banks) {
  auto *Array = dyn_cast<ArrayType>(G.getValueType());
  unsigned Binding = 0;
  // The order of the tests matters: Array is checked before it is used, and getSpvDecoration fills
  // Binding before blockBindingsAreBanks judges the range of bindings. A block array without a
  // binding decoration is therefore turned down, as is an empty array.
  if (!Array || G.getAddressSpace() != addrspace::Resource || !Array->getNumElements() ||
      !Array->getElementType()->isStructTy() ||
      getSamplerImageKind(Array->getElementType()) != SIK_None ||
      !getSpvDecoration(&G, SpvBindingDecoration, &Binding) ||
      !blockBindingsAreBanks(Binding, Array->getNumElements()))
    return false;
  Banks.firstBank = Binding;
  Banks.elements = Array->getNumElements();
  Banks.elementWords = Sizes.getNumDwords(Array->getElementType());
  return true;
}

} // namespace pxc
