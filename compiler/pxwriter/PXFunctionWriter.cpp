//===- PXFunctionWriter.cpp - The writer's context and current list -------===//

#include "pxwriter/PXFunctionWriter.h"

#include "llvmcompat/CompileErrors.h"
#include "pxwriter/AttributeLocationRuns.h"
#include "pxwriter/BlockMemberRuns.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/SplitUniformArrays.h"
#include "pxwriter/UniformBlockBanks.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// MemoryInfo, Operands and M are kept as references, so they must outlive the writer. The API kind
// is read once here and not asked for again.
PXFunctionWriter::PXFunctionWriter(Module &M, ModuleMemoryInfo &MemoryInfo,
                                   PXOperandFactory &Operands, bool Pointers32)
    : module(M), memoryInfo(MemoryInfo), operands(Operands), apiKind(MemoryInfo.getAPIKind()),
      pointers32(Pointers32) {}

// Defaulted here because the header only forward-declares several types held by unique_ptr, and
// deleting them needs their full definitions.
PXFunctionWriter::~PXFunctionWriter() = default;

LLVMContext &PXFunctionWriter::getContext() const { return module.getContext(); }

StringRef PXFunctionWriter::getSyncScopeName(unsigned ID) {
  // A scope registered after the first read lies past the names read.
  if (ID >= syncScopeNames.size()) {
    // The whole table is read anew, since names are indexed by ID: with two names held, asking for
    // ID 2 triggers a second read.
    syncScopeNames.clear();
    getContext().getSyncScopeNames(syncScopeNames);
  }
  // An ID still past the end is unknown to the context and yields an empty name.
  return ID < syncScopeNames.size() ? syncScopeNames[ID] : StringRef();
}

const BlockMemberRuns &PXFunctionWriter::getBlockMemberRuns() {
  // Built at the first request and kept, so later changes to the module's globals are not seen.
  if (!blockMemberRuns)
    blockMemberRuns = std::make_unique<BlockMemberRuns>(module);
  return *blockMemberRuns;
}

const SplitUniformArrays &PXFunctionWriter::getSplitUniformArrays() {
  if (!splitUniformArrays)
    splitUniformArrays = std::make_unique<SplitUniformArrays>(module);
  return *splitUniformArrays;
}

const AttributeLocationRuns &PXFunctionWriter::getAttributeLocationRuns() {
  if (!attributeLocationRuns)
    attributeLocationRuns = std::make_unique<AttributeLocationRuns>(module);
  return *attributeLocationRuns;
}

const GlobalVariable *
PXFunctionWriter::getUniformBlockBankArray(const Value *V, UniformBlockArrayBanks &Banks) const {
  // Banks has a meaning only when the result is not null; callers must test the result first.
  const auto *G = dyn_cast<GlobalVariable>(V->stripPointerCasts());
  if (!G || apiKind != API_GLSL || !getUniformBlockArrayBanks(*G, getTypeSizeInfo(), Banks))
    return nullptr;
  return G;
}

const TypeSizeInfo &PXFunctionWriter::getTypeSizeInfo() const {
  return memoryInfo.getTypeSizeInfo();
}

void PXFunctionWriter::reportInternalError(const Twine &What) const {
  reportCompileError(getContext(), "Internal error: " + What + ".");
}

void PXFunctionWriter::reportMemoryError(const Twine &Construct, const Instruction *I) const {
  // The instruction's own function takes precedence over the one being written, and with neither
  // the message names the construct alone.
  const Function *F = I ? I->getFunction() : currentFunction;
  if (F)
    reportInternalError(Construct + " in function \"" + F->getName() + "\"");
  else
    reportInternalError(Construct);
}

PXKernelRecordWriter &PXFunctionWriter::records() {
  if (recordWriter)
    return *recordWriter;
  ownRecordWriter = std::make_unique<PXKernelRecordWriter>(*this, PXKernelWriterInputs());
  return *ownRecordWriter;
}

// The record writer is itself the PXKernelMemory, so memory questions and records share one
// object.
PXKernelMemory &PXFunctionWriter::kernelMemory() { return records(); }

PXInstList &PXFunctionWriter::list() {
  if (currentList)
    return *currentList;
  // Reported at each such request, but the caller still gets a usable list, so translation can go
  // on without null checks.
  reportInternalError("an instruction was written outside any function");
  if (!discardList)
    discardList = std::make_unique<PXInstList>(getContext());
  return *discardList;
}

} // namespace pxc
