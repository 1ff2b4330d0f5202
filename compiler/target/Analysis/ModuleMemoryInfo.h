//===- ModuleMemoryInfo.h - Memoised memory facts of one module -----------===//
//
// The writer and the memory passes ask the same questions about pointers
// again and again: what object a pointer is based on, whether its address
// escapes, into which address spaces it may point, whether a value only
// feeds printf, how much private memory a function and its callees need.
// This object answers them and remembers every answer. It is built on the
// stack for one run over one module and is valid only while the values it
// was asked about are neither changed nor deleted.
//
// Known to the writer under other names: queryFunctionPair is
// isUsedInCallTree; classifyValue is getPointerSpaces (same bits: 1 global,
// 2 local, 4 private); getPointerInfo is getPointerRoot, whose answer the
// writer uses only as the key of its local-buffer and private-bank maps (a
// pointer without a root names no buffer).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <map>
#include <utility>

namespace llvm {
class CallBase;
class Function;
class Module;
class Use;
class Value;
class raw_ostream;
} // namespace llvm

namespace pxc {

class APIInfo;

// The address spaces a pointer may point into.
enum PointerSpaceFlags : unsigned {
  PSF_Global = 1u << 0,  // address space 1
  PSF_Local = 1u << 1,   // address space 3
  PSF_Private = 1u << 2, // address space 0
};
using PointerSpaces = unsigned;

class ModuleMemoryInfo {
public:
  // Info must outlive this object.
  ModuleMemoryInfo(llvm::Module &M, const APIInfo &Info);
  ModuleMemoryInfo(const ModuleMemoryInfo &) = delete;
  ModuleMemoryInfo &operator=(const ModuleMemoryInfo &) = delete;

  // The single object P is derived from; for GLSL and Vulkan also looking
  // once through a load or a VEM::LoadWithOffset / VEM::StoreWithOffset
  // call. Null when there is none or several.
  llvm::Value *getBaseObject(llvm::Value *P);
  // True when P's base is an argument, global or alloca and P's address is
  // used only to access memory (also through calls whose parameters pass the
  // same test).
  bool isNonEscapingPointer(llvm::Value *P);
  // The global, alloca or entry-point argument P ultimately refers to,
  // following parameters to the argument of a call site; null when there is
  // none or the walk meets a function again.
  llvm::Value *getPointerRoot(llvm::Value *P);
  // True when nothing writes through P or through anything derived from it
  // (GEPs, casts, selects, PHIs), calls of defined functions followed into
  // the parameter. A store, atomic or memset/memcpy/memmove destination, and
  // any use the walk cannot follow (ptrtoint, P stored or returned as a
  // value, a declared or indirect callee, inline assembly) give false; false
  // is always safe.
  bool isReadOnlyPointer(llvm::Value *P);
  // The address spaces P may point into (PointerSpaceFlags).
  PointerSpaces getPointerSpaces(llvm::Value *P);
  // False when V is used only by printf (or __rsDebug), reads and stores
  // outside private memory.
  bool isUsedBeyondPrintf(llvm::Value *V);
  // Whether some user of V lies in F's call tree.
  bool isUsedInCallTree(llvm::Value *V, const llvm::Function *F, const CallGraphInfo &CallGraph);
  // The same with F's call tree (getCallTree of F) at hand, for asking about
  // many values of one function; shares the answers of the other form.
  bool isUsedInCallTree(llvm::Value *V, const llvm::Function *F, const CallTree &Tree);
  // Private memory in 32-bit slots that F needs at its deepest point,
  // callees included. Recursion fails the compile ("Function recursion is
  // not allowed in OpenCL"); the recursive call then counts nothing.
  unsigned getPrivateMemorySize(llvm::Function *F);
  // Whether kernel K may run work groups of more than 128 invocations and
  // reaches a work-group collective or barrier.
  bool checkLargeWorkGroupCallTree(llvm::Function *K, const CallGraphInfo &CallGraph);

  // Drops the memoised answers about F's call tree. A writer that is done
  // with kernel F calls it: nothing asks about F again, and the answers for
  // every other kernel would otherwise pile up until the module goes.
  void forgetCallTreeUses(const llvm::Function *F);
  // Drops every memoised fact about V, whether V was asked about or given
  // as an answer, so that a value deleted after the query is never handed
  // out again and a new value at its address starts afresh.
  void forgetValue(const llvm::Value *V);

  APIKind getAPIKind() const { return apiKind; }
  const TypeSizeInfo &getTypeSizeInfo() const { return typeSizes; }
  bool isEntryPoint(const llvm::Function *F) const;
  bool isEnqueuedKernel(const llvm::Function *F) const;
  llvm::ArrayRef<llvm::Function *> getEntryPoints() const;
  llvm::ArrayRef<llvm::Function *> getEnqueuedKernels() const;

private:
  void getSpaceInputs(llvm::Value *P, PointerSpaces &Own,
                      llvm::SmallVectorImpl<llvm::Value *> &Inputs);
  bool usesStayInMemory(llvm::Value *V, llvm::Value *Base,
                        llvm::SmallPtrSetImpl<llvm::Value *> &Visited);
  bool callKeepsPointer(llvm::CallBase &Call, llvm::Value *Base,
                        llvm::SmallPtrSetImpl<llvm::Value *> &Visited);
  bool usedBeyondPrintf(llvm::Value *V);
  uint64_t privateMemorySize(llvm::Function *F);
  bool useOnlyReads(llvm::Use &U, llvm::SmallVectorImpl<llvm::Value *> &Derived);
  void noteAnswer(const llvm::Value *Answer, const llvm::Value *Key);
  // getBaseObject for a value that is no element pointer or pointer cast.
  llvm::Value *findBaseObject(llvm::Value *P);

  // Memo tables, ordered by the value asked about (looked up, never
  // iterated).
  std::map<std::pair<const llvm::Value *, const llvm::Function *>, bool> callTreeUseMap;
  std::map<const llvm::Value *, bool> printfUseMap;
  std::map<const llvm::Value *, llvm::Value *> baseObjectMap;
  std::map<const llvm::Value *, llvm::Value *> pointerRootMap;
  std::map<const llvm::Value *, PointerSpaces> pointerSpacesMap;
  std::map<const llvm::Value *, bool> readOnlyMap;
  std::map<const llvm::Function *, unsigned> privateSizeMap;
  // For each object given as an answer by the base-object or pointer-root
  // tables, the values asked about (some entries may be stale).
  std::map<const llvm::Value *, llvm::SmallVector<const llvm::Value *, 2>> answerKeys;

  // The module's kernel lists, shared rather than copied: the function
  // passes build one of these objects per function.
  const APIInfo &apiInfo;
  APIKind apiKind = API_None;
  TypeSizeInfo typeSizes;

  // Functions whose private size is being computed further up the current
  // query.
  llvm::SmallPtrSet<const llvm::Function *, 16> sizeInProgress;
};

// The on-erase callback of the erasers of a pass that holds Owner while it
// deletes values: forgets V (any type) in every memo table of Owner.
void forgetErasedPointer(ModuleMemoryInfo &Owner, llvm::Value *V);

// Prints, per defined function, its private memory size and the memory
// facts of its pointers, and per global its printf and call-tree facts.
class ModuleMemoryInfoPrinterPass : public llvm::PassInfoMixin<ModuleMemoryInfoPrinterPass> {
public:
  explicit ModuleMemoryInfoPrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  llvm::raw_ostream &OS;
};

} // namespace pxc
