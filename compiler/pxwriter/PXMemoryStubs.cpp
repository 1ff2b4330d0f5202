//===- PXMemoryStubs.cpp - Memory translators not written yet --------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvm/ADT/Twine.h"

namespace pxc {

// Emits no instruction and sets no result operand for I; the internal error is the only effect.
// The same holds for the other translators below.
void PXFunctionWriter::translateAtomicRMW(llvm::AtomicRMWInst *I) {
  (void)I;
  reportInternalError("translateAtomicRMW is not written yet");
}

void PXFunctionWriter::translateCmpXchg(llvm::AtomicCmpXchgInst *I) {
  (void)I;
  reportInternalError("translateCmpXchg is not written yet");
}

void PXFunctionWriter::translateGEP(llvm::GetElementPtrInst *I) {
  (void)I;
  reportInternalError("translateGEP is not written yet");
}

void PXFunctionWriter::translateAddrSpaceCast(llvm::AddrSpaceCastInst *I) {
  (void)I;
  reportInternalError("translateAddrSpaceCast is not written yet");
}

void PXFunctionWriter::translatePtrToInt(llvm::PtrToIntInst *I) {
  (void)I;
  reportInternalError("translatePtrToInt is not written yet");
}

// Takes no argument and leaves localVariables and localBuffers of the memory state as they were.
void PXFunctionWriter::placeLocalVariables() {
  reportInternalError("placeLocalVariables is not written yet");
}

// Reports before any global gets an operand, so globalOperandMap gains no entry from this call.
void PXFunctionWriter::placeModuleGlobals(llvm::Function *F) {
  (void)F;
  reportInternalError("placeModuleGlobals is not written yet");
}

} // namespace pxc
