/*
 * Picks one of three constant data layouts, testing the feature string before the triple, so "VK"
 * wins over a 32-bit architecture.
 */
#include "target/ZYTDataLayouts.h"

#include "llvmcompat/ZYTTriple.h"

namespace pxc {

llvm::StringRef selectZYTDataLayout(const llvm::Triple &TT, llvm::StringRef Features) {
  if (Features == "VK")
    return GraphicsDataLayout;
  if (isZYT32(TT) || TT.getArch() == llvm::Triple::spir)
    return DataLayout32;
  return DataLayout64;
}

} // namespace pxc
