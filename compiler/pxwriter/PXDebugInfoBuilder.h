//===- PXDebugInfoBuilder.h - Debug information of one writer run -*- C++ -*-===//
//
// The builder turns the module's LLVM debug metadata into the entry tree of
// PXDebugEntries.h before any kernel is written, learns from the kernel
// writer where each function's code went (markFunctionStart), and for each
// written kernel hands the back end its debug records, marking every
// instruction with the record of its scope (finishKernel). It lives for one
// run of the writer pass and owns every entry it makes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXDebugEntries.h"
#include "pxwriter/PXDebugHooks.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct PolyvexDebugAttribute;
struct PolyvexDebugDie;
struct PolyvexOperand;

namespace llvm {
class CallInst;
class DbgVariableIntrinsic;
class DICompositeType;
class DILocation;
class DIScope;
class DISubprogram;
class DIType;
class DIVariable;
class GlobalVariable;
class LLVMContext;
class MDNode;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class APIInfo;
class CallGraphInfo;
class ModuleMemoryInfo;
class PXKernelRecordWriter;
class PXOperandFactory;

// A NUL-terminated copy of Text from calloc (freed with free), or null
// when there is no memory for it.
char *copyToCString(const std::string &Text);

class PXDebugInfoBuilder final : public PXDebugHooks {
public:
  PXDebugInfoBuilder(llvm::Module &M, ModuleMemoryInfo &MemoryInfo, const APIInfo &Info,
                     const CallGraphInfo &CallGraph);
  ~PXDebugInfoBuilder() override;

  // Converts the module's debug metadata: compile units, global variables,
  // subprograms with the variables their code records, kernels; then
  // adjusts the types of global variables to the values holding them.
  void buildModuleEntries();
  // The writer maps finishKernel reads: operands of values, and the kernel
  // writer's memory and sampler bindings.
  void setWriterMaps(const PXOperandFactory *Operands, PXKernelRecordWriter *Records);

  void markFunctionStart(PXInstList &List, const llvm::Function &F) override;
  void finishKernel(ComputeKernel &K) override;
  // The records of the kernel written from F, into K's debugInfo.
  void finishKernel(const llvm::Function &F, ComputeKernel &K);

  // Entries: made, copied and numbered.
  PXDebugEntry *createEntry(uint32_t Kind, uint32_t Subkind = 0);
  PXDebugEntry *cloneEntry(const PXDebugEntry *E);
  uint32_t getEntryNumber(const PXDebugEntry *E) const;
  // Converts Node and hangs it, with the local variables it retains that
  // hang under the current scope, under the current scope.
  void adoptSubprogram(const llvm::DISubprogram *Node);
  void pushScope(PXDebugEntry *Scope) { scopeStack.push_back(Scope); }
  void popScope() { scopeStack.pop_back(); }

  // Types.
  PXDebugBaseType *getType(const llvm::DIType *T);
  PXDebugBaseType *getVoidType();
  PXDebugBaseType *getIntType();
  PXDebugBaseType *getOpaqueType(const std::string &Name);
  PXDebugEntry *mapOpenCLType(PXDebugEntry *T);

  // Type variants.
  PXDebugEntry *cloneWithSubranges(const PXDebugEntry *E);
  PXDebugEntry *cloneTypeTree(PXDebugEntry *T);
  PXDebugEntry *getAddressSpaceVariant(PXDebugDerivedType *P, uint32_t Bank);
  PXDebugEntry *getMemoryLayoutType(PXDebugEntry *T);
  PXDebugEntry *matchLLVMType(PXDebugEntry *E, llvm::Type *L);

  // Scopes, subprograms and variables.
  PXDebugEntry *getScope(const llvm::DIScope *S);
  PXDebugSubprogram *getSubprogram(const llvm::DISubprogram *P);
  PXDebugVariable *getVariable(const llvm::DIVariable *V);
  PXDebugEntry *cloneForInlinedAt(PXDebugEntry *E, const llvm::DILocation *L);
  void recordDeclare(const llvm::DbgVariableIntrinsic &Call);
  void recordValue(const llvm::DbgVariableIntrinsic &Call);
  // Appends to K the variables of the globals F's call tree uses, in
  // recording order.
  void collectUsedGlobals(PXDebugKernelInfo &K, const llvm::Function &F);

  // Records.
  void buildDie(PXDebugEntry *E);
  PolyvexDebugDie *buildTypeDie(PXDebugBaseType *E);
  void buildSubprogramDie(PXDebugSubprogram *P);
  void buildAliases();
  // Indexes variableValues for aliasCandidates.
  void indexAliasCandidates();
  // Flags, in variableValues order, the variables buildAliases may find an
  // operand for.
  llvm::BitVector aliasCandidates() const;
  void buildVariableDie(PXDebugVariable *V);

  // What the tree and its state hold, for the developers' view and tests.
  const std::vector<PXDebugCompileUnit *> &getCompileUnits() const { return compileUnits; }
  const std::vector<PXDebugKernelInfo *> &getKernelInfos() const { return kernelInfos; }
  PXDebugEntry *lookupNode(const llvm::MDNode *N) const { return nodeMap.lookup(N); }
  const std::vector<const llvm::Value *> *getHoldingValues(const PXDebugVariable *V) const;
  // Every compile unit and kernel summary, dumped.
  std::string dumpTree();
  llvm::Module &getModule() const { return module; }

private:
  template <class EntryT> EntryT *make(uint32_t Kind, uint32_t Subkind = 0) {
    return static_cast<EntryT *>(createEntry(Kind, Subkind));
  }
  PXDebugEntry *own(std::unique_ptr<PXDebugEntry> E);
  PXDebugCompileUnit *currentCompileUnit();
  void attachToCurrentUnit(PXDebugEntry *E);
  void attachToScopeOrUnit(PXDebugEntry *E, const llvm::DIScope *Scope);
  void attachNextTo(PXDebugEntry *Copy, const PXDebugEntry *E);

  PXDebugBaseType *getCompositeType(const llvm::DICompositeType *T);
  PXDebugDerivedType *getDerivedCompositeType(const llvm::DICompositeType *T);
  PXDebugDerivedType *newDerivedType(const llvm::DIType *T, const llvm::DIType *Base);
  // The 32-bit base type the builder makes up under Key, made at the first
  // need.
  PXDebugBaseType *getMadeUpType(const std::string &Key, const std::string &Name,
                                 uint32_t Encoding);
  void setTypeSource(PXDebugBaseType &E, const llvm::DIType *T);
  PXDebugEntry *makePipeType(const std::string &StructName, PXDebugEntry *E);
  PXDebugEntry *makePipeMember(const std::string &Name, uint32_t Bits, uint32_t End);
  PXDebugEntry *getMemoryLayoutOrSelf(PXDebugEntry *T);

  void record(const llvm::DbgVariableIntrinsic &Call, bool IsDeclare);
  std::vector<PXDebugEntry *> gatherTreeGlobalVariables(const llvm::Function &F);
  void convertFunction(llvm::Function &F);
  void convertInlinedCopies(const llvm::DILocation *Loc);
  void convertKernels();
  void matchGlobalVariableTypes();

  // Records.
  PolyvexDebugDie *newDie(PXDebugEntry *E, uint32_t Tag);
  PolyvexDebugAttribute *addAttribute(PolyvexDebugDie *Die, uint32_t Code, uint32_t Form);
  void addString(PolyvexDebugDie *Die, uint32_t Code, const std::string &Text);
  void addConstant(PolyvexDebugDie *Die, uint32_t Code, uint32_t Value);
  void addReference(PolyvexDebugDie *Die, uint32_t Code, const PXDebugEntry *E);
  void buildChildDies(PXDebugEntry *E);
  PXDebugEntry *choosePointerVariant(PXDebugVariable *V, PXDebugEntry *T);
  void markInstructionScopes(ComputeKernel &K);
  void freePendingDies();
  // Clears the record of every entry given one since the last call.
  void takeDiesOffEntries();
  void reportOutOfMemory();

  llvm::Module &module;
  llvm::LLVMContext &context;
  ModuleMemoryInfo &memoryInfo;
  const APIInfo &apiInfo;
  const CallGraphInfo &callGraph;
  const PXOperandFactory *operands = nullptr;
  PXKernelRecordWriter *records = nullptr;

  std::vector<std::unique_ptr<PXDebugEntry>> entries;
  uint32_t nextNumber = 1;
  llvm::DenseMap<const PXDebugEntry *, uint32_t> numbers;
  std::vector<PXDebugEntry *> scopeStack;

  llvm::DenseMap<const llvm::MDNode *, PXDebugEntry *> nodeMap;
  std::map<std::string, PXDebugEntry *> nameMap;
  std::vector<PXDebugCompileUnit *> compileUnits;
  std::vector<PXDebugKernelInfo *> kernelInfos;
  // Function -> the subprogram it carries; and the functions carrying each
  // subprogram, in module order, indexed at the first need.
  llvm::MapVector<const llvm::Function *, const llvm::DISubprogram *> functionMap;
  llvm::DenseMap<const llvm::DISubprogram *, std::vector<const llvm::Function *>> functionsOf;
  bool functionsIndexed = false;
  // Inlining location -> copied entry -> its copy for that location.
  std::map<const llvm::DILocation *, std::map<const PXDebugEntry *, PXDebugEntry *>> inlinedCopies;
  // Inlining location -> variable name and parent number -> the copy.
  std::map<const llvm::DILocation *, std::map<std::string, PXDebugEntry *>> inlinedVariables;
  // In recording order, so that the walks over them are the same each run.
  llvm::MapVector<const llvm::Value *, std::vector<PXDebugVariable *>> valueVariables;
  llvm::MapVector<PXDebugVariable *, std::vector<const llvm::Value *>> variableValues;
  // Function -> what collectUsedGlobals appends for it, gathered at the
  // first kernel reaching it: every variable is recorded by then, as the
  // kernels are converted after the functions.
  llvm::DenseMap<const llvm::Function *, std::vector<PXDebugEntry *>> treeGlobalVariables;
  // The global variables among valueVariables' values with what they hold,
  // in its order, listed at the first kernel for the same reason.
  std::vector<std::pair<const llvm::GlobalVariable *, const std::vector<PXDebugVariable *> *>>
      heldGlobals;
  bool heldGlobalsListed = false;
  // Built from variableValues once the module is converted: the positions
  // of the variables each value held through the operand map may hold, and
  // those of the variables with a sampler.
  llvm::DenseMap<const llvm::Value *, llvm::SmallVector<unsigned, 1>> operandValuePositions;
  std::vector<unsigned> samplerVariablePositions;
  // Type variants.
  std::map<const PXDebugEntry *, PXDebugEntry *> memoryLayouts;
  std::map<const PXDebugEntry *, std::vector<std::pair<uint32_t, PXDebugEntry *>>> bankVariants;
  std::map<const llvm::Type *, PXDebugEntry *> llvmTypeMap;
  // The pointer copies matchLLVMType made, in the order it made them.
  std::vector<PXDebugDerivedType *> matchedPointers;
  // Pointer variants of variable records.
  std::map<const PXDebugEntry *, PXDebugEntry *> pointerVariants;
  std::map<const PXDebugEntry *, std::vector<std::pair<const PXOperand *, PXDebugEntry *>>>
      operandVariants;
  // The address-space copies of pointees made when the global types were
  // matched.
  std::map<std::pair<const PXDebugEntry *, uint32_t>, PXDebugEntry *> spaceCopies;
  std::map<const PXDebugEntry *, const PXDebugEntry *> spaceCopyOrigin;
  const llvm::Function *currentKernel = nullptr;
  // Records built for the kernel being finished, not yet handed over.
  std::vector<PolyvexDebugDie *> pendingDies;
  // The entries given a record (by newDie, which makes every record) since
  // the records were last taken off the entries, with their numbers: the
  // only entries whose record a kernel's list or a reset has to visit.
  std::vector<std::pair<uint32_t, PXDebugEntry *>> entriesWithDies;
  bool outOfMemory = false;
};

} // namespace pxc
