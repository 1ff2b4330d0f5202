//===- PXMemoryState.cpp - Memory state of the function writer ------------===//

#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXFunctionWriter.h"

namespace pxc {

void PXFunctionWriter::MemoryStateDeleter::operator()(PXMemoryState *S) const { delete S; }

PXMemoryState &PXFunctionWriter::getMemoryState() {
  if (!memoryState)
    memoryState.reset(new PXMemoryState);
  return *memoryState;
}

void PXFunctionWriter::resetKernelMemoryState() {
  getMemoryState().resetKernel();
  // Private pointers that address whole words are register arrays.
  setPrivateRegisterTest([this](llvm::Value *P) { return isDwordAddressable(P); });
}

bool PXFunctionWriter::isKernelWritable() { return getMemoryState().kernelWritable; }

uint32_t PXFunctionWriter::getPrivateDwords() { return getMemoryState().privateDwords; }

void PXFunctionWriter::setModuleCallGraph(const CallGraphInfo *Graph) {
  getMemoryState().callGraph = Graph;
}

void PXFunctionWriter::setProgramGlobalOffsets(
    const std::map<const llvm::GlobalVariable *, uint32_t> &Offsets) {
  getMemoryState().globalOffsets = Offsets;
}

} // namespace pxc
