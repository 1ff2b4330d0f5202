//===- PXFunctionWriter.h - Writer state of one module write ----*- C++ -*-===//
//
// The function writer translates the functions of a kernel into instruction
// lists (PXInstList). It holds the operand factory (PXOperandFactory.h),
// which makes and owns every operand, by reference; here are the rules by which an LLVM
// value gets its operand, the dispatch over instruction kinds with their
// translations (the calls by the kind the call table, PXCallTable.def, gives
// each callee). The kernel-record writer (PXKernelRecordWriter.h) drives it
// kernel by kernel, owns what it keeps per kernel and places the kernel's
// memory; the translators ask about that memory through PXKernelMemory.h.
//
// Known elsewhere under other names: bindValueOperand is
// bindValueToOperand, appendMove(source, variant, flags) is
// emitMoveWithModifiers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXCallTable.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandFactory.h"
#include "pxwriter/PXOperandMap.h"
#include "target/Analysis/APIKind.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ComputeKernel;
struct ComputeProgram;
struct PolyvexInst;

namespace llvm {
class Constant;
class Function;
class GlobalVariable;
class Instruction;
class LLVMContext;
class Module;
class Twine;
class Value;
} // namespace llvm

// The instructions the translators take.
namespace llvm {
class BasicBlock;
class BitCastInst;
class BranchInst;
class CallInst;
class FPExtInst;
class Instruction;
class IntToPtrInst;
class ReturnInst;
class SelectInst;
class ShuffleVectorInst;
class SwitchInst;
class TruncInst;
} // namespace llvm

namespace pxc {

class AttributeLocationRuns;
class BlockMemberRuns;
class ModuleMemoryInfo;
class PXKernelMemory;
class PXKernelRecordWriter;
class SplitUniformArrays;
class TypeSizeInfo;
struct UniformBlockArrayBanks;

// How getOperand treats the signedness of an integer operand.
enum PXSignMode : unsigned {
  PXSign_Unsigned = 0,
  PXSign_Signed = 1,
  PXSign_Keep = 2, // the stored operand as it is
};

// What getPointerInfo says of a pointer operand.
struct PXPointerInfo {
  uint32_t pointerClass = PXPC_None;
  uint32_t componentCount = 0;
};

class PXFunctionWriter {
public:
  // Pointers32: pointers are one component (the high half of an address is
  // the immediate 0) instead of two.
  PXFunctionWriter(llvm::Module &M, ModuleMemoryInfo &MemoryInfo, PXOperandFactory &Operands,
                   bool Pointers32);
  ~PXFunctionWriter();
  PXFunctionWriter(const PXFunctionWriter &) = delete;
  PXFunctionWriter &operator=(const PXFunctionWriter &) = delete;

  //===--------------------------------------------------------------------===//
  // Writer state the operand services read
  //===--------------------------------------------------------------------===//

  llvm::Module &getModule() const { return module; }
  // The factory that makes every operand of this module write.
  PXOperandFactory &getOperandFactory() const { return operands; }
  llvm::LLVMContext &getContext() const;
  APIKind getAPIKind() const { return apiKind; }
  bool isGraphics() const { return apiKind == API_GLSL || apiKind == API_Vulkan; }
  bool usesPointers32() const { return pointers32; }
  const TypeSizeInfo &getTypeSizeInfo() const;
  ModuleMemoryInfo &getMemoryInfo() const { return memoryInfo; }

  // The function being written; its own operand is the label -1.
  void setCurrentFunction(llvm::Function *F) { currentFunction = F; }
  llvm::Function *getCurrentFunction() const { return currentFunction; }

  // The list instructions are appended to. Appends without a current list
  // fail the compile and go to a list that is never emitted.
  void setCurrentList(PXInstList *L) { currentList = L; }
  PXInstList *getCurrentList() const { return currentList; }
  PXInstList &list();

  // The instruction lists of the kernel being written, one per function, in
  // the order they were made; the writer owns them until clearKernelLists.
  PXInstList &addKernelList(const llvm::Function *F);
  llvm::ArrayRef<const PXInstList *> getKernelLists() const { return kernelListOrder; }
  void clearKernelLists();
  // Converts the kernel's lists into its back-end records
  // (PolyvexEmission.h); false when the array cannot be allocated.
  bool emitPolyvexInsts(PolyvexInst *&Records, uint32_t *EntryReturnIndex);

  // The writer body's test whether a private pointer (addrspace::Private)
  // addresses memory held in an indexable register array. Without one, no
  // private pointer does.
  void setPrivateRegisterTest(std::function<bool(llvm::Value *)> Test) {
    privateRegisterTest = std::move(Test);
  }

  //===--------------------------------------------------------------------===//
  // Operands of LLVM values
  //===--------------------------------------------------------------------===//

  // The operand of V, made at the first request. DataType PXDT_None (8)
  // asks for V's own type; Sign picks the signed or unsigned member of an
  // integer pair, or keeps the stored one.
  const PXOperand *getOperand(llvm::Value *V, uint32_t DataType = 8, unsigned Sign = PXSign_Keep);
  // Makes V share Op's register: when V has no operand yet it gets a copy of
  // Op standing for V; when it has one, Op is moved into it. Returns V's
  // operand.
  const PXOperand *bindValueToOperand(llvm::Value *V, const PXOperand *Op);
  // A two-component temporary of type 5 loaded with the two halves of Bits.
  const PXOperand *makeDoubleConstant(uint64_t Bits);
  // Pointer class and component count of a pointer operand, starting from
  // Count. IsArgument: P is an argument of the function being written.
  PXPointerInfo getPointerInfo(llvm::Value *P, bool IsArgument, uint32_t Count);

  // A move of Source (opcode 190, or 191 for Variant 1) with destination
  // modifiers; the caller sets the destination.
  PXInst *emitMoveWithModifiers(const PXOperand *Source, unsigned Variant, uint32_t Modifiers);

  //===--------------------------------------------------------------------===//
  // Function and instruction translation
  //===--------------------------------------------------------------------===//

  // Translates F's blocks, in order, into the current list.
  void translateFunction(llvm::Function &F);
  // The kernel being written (its required work-group size shapes barriers).
  void setCurrentKernel(llvm::Function *K) { currentKernel = K; }
  llvm::Function *getCurrentKernel() const { return currentKernel; }
  // F's list for the kernel being written, made at the first request with
  // its opening (opcode 145), frame operand and return operand.
  PXInstList &getInstList(llvm::Function *F);
  // F's list when one was made for this kernel, else null.
  PXInstList *findInstList(const llvm::Function *F) const;
  // The kernel-record writer whose kernel is being translated: the
  // translators read its work-item values and tell it what the kernel uses.
  void setRecordWriter(PXKernelRecordWriter *W) { recordWriter = W; }
  // Forgets W when it is the record writer.
  void dropRecordWriter(const PXKernelRecordWriter *W) {
    if (recordWriter == W)
      recordWriter = nullptr;
  }
  PXKernelRecordWriter &records();
  // The declared callees the writer translates, classified once each.
  PXCallTable &getCallTable() { return callTable; }
  // The defined functions called so far in this kernel, in first-call order.
  llvm::ArrayRef<llvm::Function *> getCalledFunctions() const { return calledFunctions; }
  // Forgets the kernel's lists and called functions.
  void resetKernelTranslation();
  // V's operand in its own type with the signed or unsigned integer code.
  const PXOperand *getValueOperand(llvm::Value *V, bool IsSigned);
  // Fails the compile naming the construct and the function it is in.
  void reportUnsupported(const llvm::Twine &Construct, const llvm::Instruction &I) const;
  // Leaves the kernel without a record for a construct the writer does not
  // translate yet, a limitation rather than a fault of the compiler:
  // "<file>:<line>: <Construct> is not supported yet (in kernel k)", the
  // position taken from I's debug location when it has one.
  void reportLimitation(const llvm::Twine &Construct, const llvm::Instruction &I);

  // Phi copies: the copies of Successor's phis on the edge from
  // Predecessor.
  void emitPhiCopies(llvm::BasicBlock *Successor, llvm::BasicBlock *Predecessor);

  // Fixed shapes and short sequences; the callers of the appenders set the
  // destination.
  static uint16_t maskToSwizzle(unsigned Mask);
  PXInst *emitBarrier(const PXOperand *FenceFlags);
  PXInst *appendProgPack(const PXOperand *A, const PXOperand *B);
  PXInst *appendSampleLOD(const PXOperand *P, const PXOperand *Q, const PXOperand *R,
                          const PXOperand *S);
  PXInst *emitHalfToFloat(const PXOperand *Source);
  void emitFloatToHalf(const PXOperand *Source, const PXOperand *Destination, uint32_t Rounding);

  // Graphics pseudo-calls: sampling, images, fragment values, buffers and
  // ray tracing (false when the name is none of theirs), then the stage
  // inputs and outputs, which fail the compile for a name they do not know.
  bool translateGraphicsCall(llvm::CallInst &CI);
  void translateGraphicsIOCall(llvm::CallInst &CI);

  // For API kinds 1 to 3, the record at P.kernelCount, counted; null, with
  // an internal error on Ctx's channel, when the array holds no further
  // record. For any other kind null, and nothing changes. The member form
  // takes the module's kind and context.
  static ComputeKernel *nextKernelRecord(ComputeProgram &P, APIKind Kind, llvm::LLVMContext &Ctx);
  ComputeKernel *nextKernelRecord(ComputeProgram &P);

  // The context's name of sync scope ID (empty for an ID it does not
  // know). The names are read once per writer, again only when an ID lies
  // past those read.
  llvm::StringRef getSyncScopeName(unsigned ID);

  // The local pointers that Kernel and the functions it calls store into
  // memory, where a local pointer loaded back from memory may come from.
  // Complete is false when a local pointer may reach memory some other way
  // (as an integer, inside a vector or aggregate value, or through a
  // function without a body). Gathered at the first question of each
  // kernel written.
  struct StoredLocalPointers {
    bool Complete = false;
    std::vector<llvm::Value *> Values;
  };
  const StoredLocalPointers &getStoredLocalPointers(llvm::Function &Kernel);

  // The members of blocks without an instance name that the code
  // generator lays in one run of words, read at the first question.
  const BlockMemberRuns &getBlockMemberRuns();
  // The GLSL split uniform arrays and the locations the vertex inputs
  // take, likewise.
  const SplitUniformArrays &getSplitUniformArrays();
  const AttributeLocationRuns &getAttributeLocationRuns();

  // The global of a GLSL array of uniform blocks read from a bank per
  // element (UniformBlockBanks.h) that V is, casts looked through, with
  // Banks saying which banks; null for any other value.
  const llvm::GlobalVariable *getUniformBlockBankArray(const llvm::Value *V,
                                                       UniformBlockArrayBanks &Banks) const;

  // Fails the compile with an internal error.
  void reportInternalError(const llvm::Twine &What) const;
  // The same, naming Construct and the function of I (or, without I, the
  // function being written).
  void reportMemoryError(const llvm::Twine &Construct, const llvm::Instruction *I) const;

  // The memory of the kernel being written, which the record writer places
  // and keeps (PXKernelMemory.h).
  PXKernelMemory &kernelMemory();

  // What the kernel-record writer asks of the translation while it prepares
  // a kernel: the barrier counter of large work-groups (in a local buffer
  // of its own), a graphics output global packed into its registers, and
  // the sampler-bank operand of a sampler value (made and bound in the
  // record's sampler table at its first request).
  const PXOperand *barrierCounterOperand();
  const PXOperand *packOutputs(llvm::GlobalVariable &G);
  const PXOperand *getSamplerOperand(llvm::Value *SamplerValue);

  // ---- Compute and enqueue calls ----

  // Rejects the call: the kernel gets no record, for Reason.
  void rejectCall(llvm::CallInst &CI, const llvm::Twine &Reason);
  // Rejects a call of a built-in that has no translation yet, as a
  // limitation naming it as its source does ("sin (float)").
  void rejectBuiltinCall(llvm::CallInst &CI);
  // Switches on a run-time dimension and moves Case(D) into R for D of 0..2,
  // Case(3) for any other; Case runs inside its case, so it may emit code.
  void appendDimensionSwitch(llvm::Value *Dim, const PXOperand *R,
                             llvm::function_ref<const PXOperand *(uint32_t)> Case);
  // ---- end of compute and enqueue calls ----

private:
  const PXOperand *requestedView(const PXOperand *Op, uint32_t DataType, unsigned Sign);
  const PXOperand *getConstantOperand(llvm::Constant *C, uint32_t DataType, unsigned Sign);
  uint32_t valueDataType(llvm::Value *V, unsigned Sign);
  llvm::Module &module;
  ModuleMemoryInfo &memoryInfo;
  PXOperandFactory &operands;
  APIKind apiKind;
  bool pointers32;
  llvm::Function *currentFunction = nullptr;
  PXInstList *currentList = nullptr;
  std::unique_ptr<PXInstList> discardList;
  std::vector<std::unique_ptr<PXInstList>> kernelLists;
  std::vector<const PXInstList *> kernelListOrder;
  std::function<bool(llvm::Value *)> privateRegisterTest;
  // The context's sync-scope names by ID; they live as long as the context.
  llvm::SmallVector<llvm::StringRef, 8> syncScopeNames;
  // getStoredLocalPointers' answer for the kernel it was last asked about.
  const llvm::Function *storedLocalPointersKernel = nullptr;
  std::unique_ptr<StoredLocalPointers> storedLocalPointers;
  std::unique_ptr<BlockMemberRuns> blockMemberRuns;
  std::unique_ptr<SplitUniformArrays> splitUniformArrays;
  std::unique_ptr<AttributeLocationRuns> attributeLocationRuns;

  // Function translation.
  void translateInstruction(llvm::Instruction &I);
  void translateReturn(llvm::ReturnInst &I);
  void translateBranch(llvm::BranchInst &I);
  void translateSwitch(llvm::SwitchInst &I);
  void translateCall(llvm::CallInst &CI);
  void translateDefinedCall(llvm::CallInst &CI, llvm::Function &Callee);
  void translateSelect(llvm::SelectInst &I);
  void translateShuffle(llvm::ShuffleVectorInst &I);
  void translateElementAccess(llvm::Instruction &I);
  void translateTrunc(llvm::TruncInst &I);
  void translateFPExt(llvm::FPExtInst &I);
  void translateFPTrunc(llvm::Instruction &I);
  void translateIntToPtr(llvm::IntToPtrInst &I);
  void translateBitCast(llvm::BitCastInst &I);
  const PXOperand *branchCondition(llvm::BranchInst &I, llvm::BasicBlock *&Taken,
                                   llvm::BasicBlock *&NotTaken);

  llvm::Function *currentKernel = nullptr;
  PXCallTable callTable;
  PXKernelRecordWriter *recordWriter = nullptr;
  // The record writer of a writer used without one (tests of single
  // translations); made at the first need, after recordWriter so that it
  // goes first.
  std::unique_ptr<PXKernelRecordWriter> ownRecordWriter;
  std::vector<llvm::Function *> calledFunctions;
  llvm::DenseMap<const llvm::Function *, PXInstList *> instLists;
  llvm::DenseSet<const llvm::Function *> calledSet;
};

// Sets the destinations of an instruction from one operand: component 0,
// and component 1 as the second destination when the back end says the
// opcode writes two and the operand has more than one component.
class PXDestinationSetter {
public:
  PXDestinationSetter(PXInst *I, PXFunctionWriter &Writer) : inst(I), writer(Writer) {}
  void set(const PXOperand *Op);

private:
  PXInst *inst;
  PXFunctionWriter &writer;
};

} // namespace pxc
