//===- PXDebugInfoBuilder.cpp - Entries and the module's conversion -------===//

#include "pxwriter/PXDebugInfoBuilder.h"

#include "pxwriter/PXInst.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXOperand.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Construction only stores references, so the module and the analyses must outlive the builder. No
// entry exists until buildModuleEntries or another method makes one.
PXDebugInfoBuilder::PXDebugInfoBuilder(Module &M, ModuleMemoryInfo &MemoryInfo, const APIInfo &Info,
                                       const CallGraphInfo &CallGraph)
    : module(M), context(M.getContext()), memoryInfo(MemoryInfo), apiInfo(Info),
      callGraph(CallGraph) {}

// Entries hold their die as a plain pointer and do not release it when destroyed. The call runs
// while the entries still exist, since members are destroyed after this body.
PXDebugInfoBuilder::~PXDebugInfoBuilder() { freePendingDies(); }

// Both pointers are kept as given and not owned here.
void PXDebugInfoBuilder::setWriterMaps(const PXOperandFactory *Operands,
                                       PXKernelRecordWriter *Records) {
  operands = Operands;
  records = Records;
}

//===----------------------------------------------------------------------===//
// Entries
//===----------------------------------------------------------------------===//

PXDebugEntry *PXDebugInfoBuilder::own(std::unique_ptr<PXDebugEntry> E) {
  // The plain pointer is taken before the move and stays valid as the vector grows, because only
  // the owning pointers are relocated. Numbers follow creation order, for clones as well as new
  // entries.
  PXDebugEntry *Entry = E.get();
  entries.push_back(std::move(E));
  numbers[Entry] = nextNumber++;
  return Entry;
}

// The new entry is owned and numbered but has no parent; attaching it is the caller's job. Subkind
// matters only for types, and an unknown one gives a base type whose subkind is PXTS_Base. Any
// kind without a case gives a compile unit, which the caller must add to compileUnits itself.
PXDebugEntry *PXDebugInfoBuilder::createEntry(uint32_t Kind, uint32_t Subkind) {
  std::unique_ptr<PXDebugEntry> E;
  switch (Kind) {
  case PXDK_Variable:
    E = std::make_unique<PXDebugVariable>();
    break;
  case PXDK_Type:
    if (Subkind == PXTS_Derived)
      E = std::make_unique<PXDebugDerivedType>();
    else if (Subkind == PXTS_Subroutine)
      E = std::make_unique<PXDebugSubroutineType>();
    else
      E = std::make_unique<PXDebugBaseType>();
    break;
  case PXDK_Subrange:
    E = std::make_unique<PXDebugSubrange>();
    break;
  case PXDK_Enumerator:
    E = std::make_unique<PXDebugEnumType>();
    break;
  case PXDK_Argument:
    E = std::make_unique<PXDebugArgument>();
    break;
  case PXDK_Subprogram:
    E = std::make_unique<PXDebugSubprogram>();
    break;
  case PXDK_Namespace:
    E = std::make_unique<PXDebugNamespace>();
    break;
  case PXDK_File:
    E = std::make_unique<PXDebugFile>();
    break;
  case PXDK_LexicalBlock:
    E = std::make_unique<PXDebugLexicalBlock>();
    break;
  case PXDK_Operand:
    E = std::make_unique<PXDebugOperand>();
    break;
  case PXDK_KernelInfo:
    E = std::make_unique<PXDebugKernelInfo>();
    break;
  default:
    E = std::make_unique<PXDebugCompileUnit>();
    break;
  }
  return own(std::move(E));
}

namespace {

// EntryT must be E's real class, as the cast is unchecked; cloneEntry picks it from kind and
// subkind. The copy keeps its plain pointers, such as parent and type, so it still names the
// original's parent without being in that parent's children. The cached text has to go because it
// contains the original's id.
template <class EntryT> std::unique_ptr<EntryT> copyOf(const PXDebugEntry *E) {
  auto Copy = std::make_unique<EntryT>(*static_cast<const EntryT *>(E));
  Copy->children.clear();
  Copy->die = nullptr;
  Copy->cachedText.clear();
  Copy->cachedIndent.clear();
  return Copy;
}

} // namespace

// Copies one entry without its children; a caller that wants a subtree must clone those itself.
// Null, and kinds without a case such as files, namespaces and operands, give null, so callers
// have to test the result.
PXDebugEntry *PXDebugInfoBuilder::cloneEntry(const PXDebugEntry *E) {
  if (!E)
    return nullptr;
  switch (E->kind) {
  case PXDK_Variable: {
    auto Copy = copyOf<PXDebugVariable>(E);
    // The alias operands stay with the original variable, as the inlined instances of a subprogram
    // do below.
    Copy->aliases.clear();
    return own(std::move(Copy));
  }
  case PXDK_Type:
    switch (cast<PXDebugBaseType>(E)->subkind) {
    case PXTS_Derived:
      return own(copyOf<PXDebugDerivedType>(E));
    case PXTS_Subroutine:
      return own(copyOf<PXDebugSubroutineType>(E));
    default:
      return own(copyOf<PXDebugBaseType>(E));
    }
  case PXDK_Subrange:
    return own(copyOf<PXDebugSubrange>(E));
  case PXDK_Subprogram: {
    auto Copy = copyOf<PXDebugSubprogram>(E);
    Copy->inlinedInstances.clear();
    return own(std::move(Copy));
  }
  case PXDK_LexicalBlock:
    return own(copyOf<PXDebugLexicalBlock>(E));
  default:
    return nullptr;
  }
}

uint32_t PXDebugInfoBuilder::getEntryNumber(const PXDebugEntry *E) const {
  // An entry that was never registered gives 0, the map's default value.
  return numbers.lookup(E);
}

PXDebugCompileUnit *PXDebugInfoBuilder::currentCompileUnit() {
  // Types made up before any compile unit still need a home.
  if (compileUnits.empty())
    compileUnits.push_back(make<PXDebugCompileUnit>(PXDK_CompileUnit));
  // The current unit is the one added last, so it changes while buildModuleEntries goes through
  // the units.
  return compileUnits.back();
}

void PXDebugInfoBuilder::attachToCurrentUnit(PXDebugEntry *E) { currentCompileUnit()->attach(E); }

void PXDebugInfoBuilder::attachToScopeOrUnit(PXDebugEntry *E, const DIScope *Scope) {
  if (PXDebugEntry *S = getScope(Scope))
    S->attach(E);
  else
    attachToCurrentUnit(E);
}

// In the second case Copy gets a parent but joins no children list, so a dump of the parent does
// not show it. If E has no parent, neither does Copy.
void PXDebugInfoBuilder::attachNextTo(PXDebugEntry *Copy, const PXDebugEntry *E) {
  // Copies of members hang beside the member's structure; a copy made of
  // an entry inside a type only points at that type.
  if (E->parent && E->parent->kind != PXDK_Type)
    E->parent->attach(Copy);
  else
    Copy->parent = E->parent;
}

// Moves Node's entry under the innermost scope on scopeStack, or under the current unit when the
// stack is empty.
void PXDebugInfoBuilder::adoptSubprogram(const DISubprogram *Node) {
  PXDebugSubprogram *E = getSubprogram(Node);
  PXDebugEntry *Scope = scopeStack.empty() ? currentCompileUnit() : scopeStack.back();
  // Attaching a subprogram to itself would make a cycle that dump() could never finish.
  if (E == Scope)
    return;
  // Retained locals that were hung directly on the surrounding scope move into the subprogram. The
  // lookup creates nothing, so locals without an entry are passed over, and those already under
  // another parent stay there.
  for (const DINode *Retained : Node->getRetainedNodes()) {
    auto *Local = dyn_cast<DILocalVariable>(Retained);
    PXDebugEntry *V = Local ? nodeMap.lookup(Local) : nullptr;
    if (!V || V->parent != Scope)
      continue;
    // The variable leaves the old list first because attach() only appends; otherwise it would be
    // printed under both parents.
    llvm::erase_value(Scope->children, V);
    E->attach(V);
  }
  // An entry sits in one children list only.
  if (E->parent)
    llvm::erase_value(E->parent->children, E);
  Scope->attach(E);
}

// Kernel summaries are in no unit's children, so they are dumped as roots of their own after the
// units.
std::string PXDebugInfoBuilder::dumpTree() {
  std::string Text;
  for (PXDebugCompileUnit *Unit : compileUnits)
    Text += Unit->dump("") + "\n";
  for (PXDebugKernelInfo *Kernel : kernelInfos)
    Text += Kernel->dump("") + "\n";
  return Text;
}

// A variable without recorded values gives null, not an empty list. The result points into
// variableValues and is not a copy; the const_cast serves only to form the key.
const std::vector<const Value *> *
PXDebugInfoBuilder::getHoldingValues(const PXDebugVariable *V) const {
  auto It = variableValues.find(const_cast<PXDebugVariable *>(V));
  return It == variableValues.end() ? nullptr : &It->second;
}

//===----------------------------------------------------------------------===//
// The module's conversion, before any kernel is written
//===----------------------------------------------------------------------===//

void PXDebugInfoBuilder::buildModuleEntries() {
  // Units come first so that later entries without a scope land in a real unit; otherwise
  // currentCompileUnit would make up an empty one.
  if (NamedMDNode *Units = module.getNamedMetadata("llvm.dbg.cu")) {
    for (MDNode *Node : Units->operands()) {
      auto *CU = dyn_cast<DICompileUnit>(Node);
      if (!CU || nodeMap.count(CU))
        continue;
      auto *Unit = make<PXDebugCompileUnit>(PXDK_CompileUnit);
      Unit->fileName = CU->getFilename().str();
      Unit->directory = CU->getDirectory().str();
      Unit->producer = CU->getProducer().str();
      Unit->sourceLanguage = CU->getSourceLanguage();
      // The unit is registered before its enum types are converted, which makes it the current
      // unit for them.
      compileUnits.push_back(Unit);
      nodeMap[CU] = Unit;
      for (DICompositeType *Enum : CU->getEnumTypes())
        getType(Enum);
    }
  }

  // One global can carry several variables, and one variable can be spread over several globals,
  // so the link is recorded in both directions as lists.
  for (GlobalVariable &G : module.globals()) {
    SmallVector<DIGlobalVariableExpression *, 1> Expressions;
    G.getDebugInfo(Expressions);
    for (DIGlobalVariableExpression *Expression : Expressions) {
      PXDebugVariable *V = getVariable(Expression->getVariable());
      if (!V)
        continue;
      valueVariables[&G].push_back(V);
      variableValues[V].push_back(&G);
    }
  }

  // A declaration with a subprogram gets its entry too, but has no instructions to walk.
  for (Function &F : module)
    if (F.getSubprogram())
      convertFunction(F);
  convertKernels();
  // This has to follow the loops above, which fill the variableValues it goes through.
  matchGlobalVariableTypes();
  indexAliasCandidates();
}

void PXDebugInfoBuilder::convertFunction(Function &F) {
  getSubprogram(F.getSubprogram());
  // Scopes and variables first, so that the inlined copies carry them.
  for (Instruction &I : instructions(F)) {
    if (const DILocation *Loc = I.getDebugLoc().get())
      getScope(Loc->getScope());
    if (auto *Call = dyn_cast<DbgVariableIntrinsic>(&I))
      getVariable(Call->getVariable());
  }
  // Each location is followed outwards through its inlining chain. For code of C inlined into B
  // and B inlined into this function, the walk handles C's location, then B's, and stops at the
  // location that has no inlinedAt.
  for (Instruction &I : instructions(F))
    if (const DILocation *Loc = I.getDebugLoc().get())
      for (const DILocation *At = Loc; At && At->getInlinedAt(); At = At->getInlinedAt())
        convertInlinedCopies(At);
  // Declares and values are recorded in a last pass, when the entries of the function's scopes,
  // variables and inlined copies have been made.
  for (Instruction &I : instructions(F)) {
    if (auto *Declare = dyn_cast<DbgDeclareInst>(&I))
      recordDeclare(*Declare);
    else if (auto *Value = dyn_cast<DbgValueInst>(&I))
      recordValue(*Value);
  }
}

// The code of Loc's subprogram inlined at Loc's inlining location: one copy
// of the subprogram's subtree per location, under the call site's scope.
void PXDebugInfoBuilder::convertInlinedCopies(const DILocation *Loc) {
  const DILocation *At = Loc->getInlinedAt();
  // The scope may be a lexical block; getSubprogram climbs to the function that encloses it.
  DISubprogram *Inlined = Loc->getScope()->getSubprogram();
  if (!Inlined)
    return;
  PXDebugSubprogram *Original = getSubprogram(Inlined);
  // Copies are kept by inlining location and then by original entry. Many instructions share one
  // inlined call, and all after the first stop at the test below.
  auto &Copies = inlinedCopies[At];
  if (Copies.count(Original))
    return;
  auto *Copy = cast_or_null<PXDebugSubprogram>(cloneForInlinedAt(Original, At));
  if (!Copy)
    return;
  PXDebugEntry *CallScope = getScope(At->getScope());
  // A call site that is itself inlined code sits in that code's copy.
  if (const DILocation *Outer = At->getInlinedAt()) {
    auto Found = inlinedCopies.find(Outer);
    if (Found != inlinedCopies.end())
      if (PXDebugEntry *OuterCopy = Found->second[CallScope])
        CallScope = OuterCopy;
  }
  if (CallScope)
    CallScope->attach(Copy);
  else
    attachToCurrentUnit(Copy);
  // The original keeps a list of its copies, which its printer shows as inlined_inst; the copies'
  // place in the tree is under the call scope.
  Original->inlinedInstances.push_back(Copy);
}

// Makes one summary for each kernel that has a subprogram. The globals used by the kernel and by
// its reachable callees are gathered into the same summary.
void PXDebugInfoBuilder::convertKernels() {
  for (Function *F : apiInfo.kernels) {
    DISubprogram *SP = F->getSubprogram();
    if (!SP)
      continue;
    auto *Kernel = make<PXDebugKernelInfo>(PXDK_KernelInfo);
    Kernel->kernelSubprogram = getSubprogram(SP);
    // The summary names the kernel's scope without being one of its
    // children.
    Kernel->parent = Kernel->kernelSubprogram->parent;
    collectUsedGlobals(*Kernel, *F);
    for (Function *Callee : callGraph.getReachableFunctions(F)) {
      DISubprogram *CalleeSP = Callee->getSubprogram();
      // A callee without debug information or without a body is skipped together with its globals.
      if (!CalleeSP || Callee->isDeclaration())
        continue;
      Kernel->calledSubprograms.push_back(getSubprogram(CalleeSP));
      collectUsedGlobals(*Kernel, *Callee);
    }
    kernelInfos.push_back(Kernel);
  }
}

void PXDebugInfoBuilder::matchGlobalVariableTypes() {
  // A global's LLVM type is the pointer to its storage, so the variable's type is matched against
  // an address, not against the contents. With several globals, each match starts from the result
  // of the one before.
  for (auto &[Variable, Values] : variableValues)
    for (const Value *V : Values)
      if (const auto *G = dyn_cast<GlobalValue>(V); G && Variable->type)
        Variable->type = matchLLVMType(Variable->type, G->getType());
  // The pointers made for lowered values reach memory the way the address
  // space lays it out.
  for (PXDebugDerivedType *Pointer : matchedPointers) {
    if (!Pointer->derivedFrom)
      continue;
    // Space 1 takes the memory layout of the pointee; spaces 0, 2 and 3 take a copy of the type
    // tree; pointers in any other space keep their pointee.
    uint32_t Space = Pointer->addressSpace;
    if (Space == 1) {
      Pointer->derivedFrom = getMemoryLayoutType(Pointer->derivedFrom);
    } else if (Space == 0 || Space == 2 || Space == 3) {
      // The copy is shared per pointee and space: two pointers to one structure in space 3 get the
      // same copy, while one in space 2 gets another. The pointers are redirected in place, so a
      // second run would take these copies as pointees and clone them again.
      PXDebugEntry *&Copy = spaceCopies[{Pointer->derivedFrom, Space}];
      if (!Copy) {
        Copy = cloneTypeTree(Pointer->derivedFrom);
        // Remembers the type a copy was made from, since the pointer itself no longer leads there.
        spaceCopyOrigin[Copy] = Pointer->derivedFrom;
      }
      Pointer->derivedFrom = Copy;
    }
  }
}

void PXDebugInfoBuilder::markFunctionStart(PXInstList &List, const Function &F) {
  // Functions missing from functionMap are ignored, and an empty list has no first instruction to
  // read.
  auto It = functionMap.find(&F);
  if (It == functionMap.end() || List.empty())
    return;
  auto *Entry = dyn_cast_or_null<PXDebugSubprogram>(nodeMap.lookup(It->second));
  if (!Entry)
    return;
  // A new list opens with the function's label.
  PXInst *First = List.instructions().front();
  // The entry keeps a plain pointer to the list, which must live as long as the entry's instList
  // is used.
  Entry->instList = &List;
  // The label operand's register number is the label's number, printed as label= in the dump.
  // Without a label operand the entry keeps its earlier value.
  if (const PXOperand *Label = First->sources[0])
    Entry->label = Label->registerNumber;
  // The label instruction takes the subprogram's own line and scope, so the list opens with a
  // source position.
  First->line = Entry->line;
  First->scope = It->second;
}

void PXDebugInfoBuilder::finishKernel(ComputeKernel &K) {
  // The record carries the kernel's link name, which is its function's.
  if (!K.linkName)
    return;
  // getFunction gives null when the module has no function of that name, and the record is then
  // left unchanged. The overload called here does the actual work.
  if (const Function *F = module.getFunction(K.linkName))
    finishKernel(*F, K);
}

} // namespace pxc
