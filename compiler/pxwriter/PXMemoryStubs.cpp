//===- PXMemoryStubs.cpp - Memory translators not written yet --------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvm/ADT/Twine.h"

namespace pxc {

unsigned PXFunctionWriter::getAtomicOrderingCode(const llvm::Instruction *I) const {
  (void)I;
  reportInternalError("getAtomicOrderingCode is not written yet");
  return PXMO_NotAtomic;
}

unsigned PXFunctionWriter::getSyncScopeCode(const llvm::Instruction *I) const {
  (void)I;
  reportInternalError("getSyncScopeCode is not written yet");
  return PXMS_System;
}

bool PXFunctionWriter::isWideScopeAtomic(const llvm::Instruction *I) const {
  (void)I;
  reportInternalError("isWideScopeAtomic is not written yet");
  return false;
}

bool PXFunctionWriter::typeHasSubDwordScalar(llvm::Type *T) {
  (void)T;
  return false;
}

PXInst *PXFunctionWriter::appendGlobalLoad(const PXOperand *P, uint32_t Offset, uint32_t Count, unsigned AddressSpace, const PXOperand *ExtraA, const PXOperand *ExtraB, uint32_t Last) {
  (void)P;
  (void)Offset;
  (void)Count;
  (void)AddressSpace;
  (void)ExtraA;
  (void)ExtraB;
  (void)Last;
  reportInternalError("appendGlobalLoad is not written yet");
  return nullptr;
}

void PXFunctionWriter::applyCacheConfig(PXInst *Inst, const llvm::Instruction *I) {
  (void)Inst;
  (void)I;
  reportInternalError("applyCacheConfig is not written yet");
}

void PXFunctionWriter::translateAtomicLoad(llvm::LoadInst *L) {
  (void)L;
  reportInternalError("translateAtomicLoad is not written yet");
}

const PXOperand *PXFunctionWriter::getLocalMemoryOperand(const PXOperand *P, uint32_t Offset, uint32_t DataType, uint32_t Stride, llvm::Value *Pointer) {
  (void)P;
  (void)Offset;
  (void)DataType;
  (void)Stride;
  (void)Pointer;
  reportInternalError("getLocalMemoryOperand is not written yet");
  return P;
}

const PXOperand *PXFunctionWriter::getBufferElementOperand(const PXOperand *B, const PXOperand *I, uint32_t Offset, uint32_t DataType, uint32_t Stride, uint32_t Count) {
  (void)B;
  (void)I;
  (void)Offset;
  (void)DataType;
  (void)Stride;
  (void)Count;
  reportInternalError("getBufferElementOperand is not written yet");
  return B;
}

PXInst *PXFunctionWriter::emitOp327(const PXOperand *Buffer, const PXOperand *P, uint32_t Offset, uint32_t Count, unsigned Order, unsigned Scope) {
  (void)Buffer;
  (void)P;
  (void)Offset;
  (void)Count;
  (void)Order;
  (void)Scope;
  reportInternalError("emitOp327 is not written yet");
  return nullptr;
}

PXInst *PXFunctionWriter::emitAddressArithmetic(const PXOperand *Base, const PXOperand *Offset, const PXOperand *Scale) {
  (void)Base;
  (void)Offset;
  (void)Scale;
  reportInternalError("emitAddressArithmetic is not written yet");
  return nullptr;
}

PXInst *PXFunctionWriter::emitMemoryLoad(const PXOperand *Address, unsigned Kind, unsigned Order, unsigned Scope, bool Wide, const PXOperand *LocalBase, const PXOperand *ExtraA, const PXOperand *ExtraB, uint32_t Counter) {
  (void)Address;
  (void)Kind;
  (void)Order;
  (void)Scope;
  (void)Wide;
  (void)LocalBase;
  (void)ExtraA;
  (void)ExtraB;
  (void)Counter;
  reportInternalError("emitMemoryLoad is not written yet");
  return nullptr;
}

PXInst *PXFunctionWriter::emitMemoryStore(const PXOperand *Address, const PXOperand *Data, uint32_t Count, unsigned Order, unsigned Scope, bool Wide, const PXOperand *ExtraA, const PXOperand *ExtraB, uint32_t Counter) {
  (void)Address;
  (void)Data;
  (void)Count;
  (void)Order;
  (void)Scope;
  (void)Wide;
  (void)ExtraA;
  (void)ExtraB;
  (void)Counter;
  reportInternalError("emitMemoryStore is not written yet");
  return nullptr;
}

PXInst *PXFunctionWriter::emitBufferStore(const PXOperand *Address, const PXOperand *Data, uint32_t Count, unsigned AddressSpace, bool Volatile, const PXOperand *ExtraA, const PXOperand *ExtraB, uint32_t Counter) {
  (void)Address;
  (void)Data;
  (void)Count;
  (void)AddressSpace;
  (void)Volatile;
  (void)ExtraA;
  (void)ExtraB;
  (void)Counter;
  reportInternalError("emitBufferStore is not written yet");
  return nullptr;
}

const PXOperand *PXFunctionWriter::privateArrayElement(const PXOperand *Address, uint32_t DataType, uint32_t ByteOffset) {
  (void)Address;
  (void)DataType;
  (void)ByteOffset;
  reportInternalError("privateArrayElement is not written yet");
  return Address;
}

void PXFunctionWriter::emitStore(const PXOperand *Data, const PXOperand *Address, uint32_t Count, llvm::StoreInst *S, uint32_t ElementOffset) {
  (void)Data;
  (void)Address;
  (void)Count;
  (void)S;
  (void)ElementOffset;
  reportInternalError("emitStore is not written yet");
}

uint32_t PXFunctionWriter::packSubDwordElements(const PXOperand *X, const PXOperand *Y, llvm::Type *VecType) {
  (void)X;
  (void)Y;
  (void)VecType;
  reportInternalError("packSubDwordElements is not written yet");
  return 0;
}

uint32_t PXFunctionWriter::loadUnderAligned(const PXOperand *D, const PXOperand *Address, llvm::LoadInst *L) {
  (void)D;
  (void)Address;
  (void)L;
  reportInternalError("loadUnderAligned is not written yet");
  return 0;
}

uint64_t PXFunctionWriter::storeSizeOf(llvm::Type *T) const {
  (void)T;
  reportInternalError("storeSizeOf is not written yet");
  return 0;
}

uint32_t PXFunctionWriter::getAccessSize(llvm::Type *T, uint64_t Alignment) const {
  (void)T;
  (void)Alignment;
  reportInternalError("getAccessSize is not written yet");
  return 0;
}

bool PXFunctionWriter::hasSubDwordElements(llvm::Type *T) {
  (void)T;
  return false;
}

void PXFunctionWriter::translateLoad(llvm::LoadInst *L) {
  (void)L;
  reportInternalError("translateLoad is not written yet");
}

void PXFunctionWriter::translateStore(llvm::StoreInst *S) {
  (void)S;
  reportInternalError("translateStore is not written yet");
}

void PXFunctionWriter::translateAlloca(llvm::AllocaInst *A) {
  (void)A;
  reportInternalError("translateAlloca is not written yet");
}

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

void PXFunctionWriter::translateSpace37Access(llvm::Instruction *I) {
  (void)I;
  reportInternalError("translateSpace37Access is not written yet");
}

void PXFunctionWriter::translateControlPointAccess(llvm::Instruction *I) {
  (void)I;
  reportInternalError("translateControlPointAccess is not written yet");
}

void PXFunctionWriter::translateVulkanSpaceAccess(llvm::Instruction *I) {
  (void)I;
  reportInternalError("translateVulkanSpaceAccess is not written yet");
}

void PXFunctionWriter::loadWords(const PXOperand *D, const PXOperand *P, uint32_t Offset, uint32_t Count, llvm::LoadInst *L) {
  (void)D;
  (void)P;
  (void)Offset;
  (void)Count;
  (void)L;
  reportInternalError("loadWords is not written yet");
}

void PXFunctionWriter::loadThroughOperandPointer(const PXOperand *D, const PXOperand *P, llvm::LoadInst *L) {
  (void)D;
  (void)P;
  (void)L;
  reportInternalError("loadThroughOperandPointer is not written yet");
}

void PXFunctionWriter::unpackAggregate(const PXOperand *X, const PXOperand *Y, llvm::Type *T) {
  (void)X;
  (void)Y;
  (void)T;
  reportInternalError("unpackAggregate is not written yet");
}

bool PXFunctionWriter::isDwordAddressable(llvm::Value *P) {
  (void)P;
  reportInternalError("isDwordAddressable is not written yet");
  return false;
}

void PXFunctionWriter::placeLocalVariables() {
  reportInternalError("placeLocalVariables is not written yet");
}

void PXFunctionWriter::placeModuleGlobals(llvm::Function *F) {
  (void)F;
  reportInternalError("placeModuleGlobals is not written yet");
}

} // namespace pxc
