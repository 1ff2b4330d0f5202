//===- PXDebugScopes.cpp - Scopes, subprograms and variables --------------===//
//
// Scopes and subprograms become entries once per run; inlined code gets a
// copy of its subprogram's subtree per call site; the debug intrinsics of
// the code tell which LLVM values hold which variables.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXDebugInfoBuilder.h"
#include "pxwriter/TreeGlobalUses.h"

#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Entries are made on first demand and kept in nodeMap, so a scope met again gives the same entry.
// Null comes back for a null scope and for a compile unit that has no entry; getVariable then
// falls back to the current unit.
PXDebugEntry *PXDebugInfoBuilder::getScope(const DIScope *S) {
  if (!S)
    return nullptr;
  if (PXDebugEntry *Known = nodeMap.lookup(S))
    return Known;
  if (auto *T = dyn_cast<DIType>(S))
    return getType(T);
  if (auto *P = dyn_cast<DISubprogram>(S))
    return getSubprogram(P);
  // A compile unit met as a scope is the one its operand in "llvm.dbg.cu"
  // made; one not listed there is no scope of ours.
  if (isa<DICompileUnit>(S))
    return nullptr;

  if (auto *N = dyn_cast<DINamespace>(S)) {
    auto *E = make<PXDebugNamespace>(PXDK_Namespace);
    nodeMap[S] = E;
    E->name = N->getName().empty() ? "(anonymous namespace)" : N->getName().str();
    E->fileName = N->getFilename().str();
    E->directory = N->getDirectory().str();
    // The map already holds E at this point, so converting the enclosing scopes cannot make a
    // second entry for this namespace.
    attachToScopeOrUnit(E, N->getScope());
    return E;
  }
  if (auto *F = dyn_cast<DIFile>(S)) {
    auto *E = make<PXDebugFile>(PXDK_File);
    E->fileName = F->getFilename().str();
    E->directory = F->getDirectory().str();
    nodeMap[S] = E;
    attachToCurrentUnit(E);
    return E;
  }
  auto *E = make<PXDebugLexicalBlock>(PXDK_LexicalBlock);
  E->fileName = S->getFilename().str();
  E->directory = S->getDirectory().str();
  // A DILexicalBlockFile, which only switches the file, also ends up here. It has no line of its
  // own, so its entry keeps the line it was made with.
  if (auto *Block = dyn_cast<DILexicalBlock>(S))
    E->line = Block->getLine();
  // Entered first: a scope chain never leads back here, but a type in it
  // may.
  nodeMap[S] = E;
  attachToScopeOrUnit(E, S->getScope());
  return E;
}

PXDebugSubprogram *PXDebugInfoBuilder::getSubprogram(const DISubprogram *P) {
  if (PXDebugEntry *Known = nodeMap.lookup(P))
    return cast<PXDebugSubprogram>(Known);
  auto *R = make<PXDebugSubprogram>(PXDK_Subprogram);
  // Entered before anything else is converted: a method's scope is its structure, and converting
  // that structure calls getSubprogram for its methods. The inner call must find R here instead of
  // starting over.
  nodeMap[P] = R;
  if (DISubprogram *Declaration = P->getDeclaration())
    R->declaration = getSubprogram(Declaration);
  attachToScopeOrUnit(R, P->getScope());

  StringRef Linkage = P->getLinkageName();
  // A leading \x01 tells LLVM to emit a name without further mangling and is no part of the
  // symbol, so "\x01foo" is kept as "foo".
  if (!Linkage.empty() && Linkage.front() == '\x01')
    Linkage = Linkage.drop_front();
  R->linkageName = Linkage.str();
  R->name = P->getName().str();
  R->fileName = P->getFilename().str();
  R->directory = P->getDirectory().str();
  R->line = P->getLine();
  R->isPrototype = (P->getFlags() & DINode::FlagPrototyped) != 0;

  const DISubroutineType *U = P->getType();
  if (!U)
    return R;
  DITypeRefArray Types = U->getTypeArray();
  bool IsSubroutine = U->getTag() == dwarf_tag::SubroutineType;
  // Element 0 of a subroutine type is the return type, and a null element there turns into the
  // void type inside getType. An empty array has no element 0, so the subroutine type itself is
  // entered.
  R->returnType = Types.size() && IsSubroutine ? getType(Types[0]) : getType(U);
  R->isDefinition = P->isDefinition();
  // A declaration has no local variables to show its parameters, so they come from the type. The
  // types {int, float, char} give two arguments, float and char. A definition's parameters arrive
  // through getVariable instead.
  if (!R->isDefinition && IsSubroutine && Types.size() >= 2) {
    for (unsigned I = 1; I < Types.size(); ++I) {
      auto *Argument = make<PXDebugArgument>(PXDK_Argument);
      Argument->dwarfTag = dwarf_tag::FormalParameter;
      Argument->type = getType(Types[I]);
      R->attach(Argument);
    }
  }
  R->isNotStatic = !P->isLocalToUnit();
  // The module is walked once and indexed by subprogram, which spares a scan of all functions per
  // subprogram. A function that is given its subprogram after this walk does not reach
  // functionMap.
  if (!functionsIndexed) {
    for (const Function &F : module)
      if (const DISubprogram *Carried = F.getSubprogram())
        functionsOf[Carried].push_back(&F);
    functionsIndexed = true;
  }
  for (const Function *F : functionsOf.lookup(P))
    functionMap[F] = P;
  return R;
}

PXDebugVariable *PXDebugInfoBuilder::getVariable(const DIVariable *V) {
  if (!V)
    return nullptr;
  if (PXDebugEntry *Known = nodeMap.lookup(V))
    return cast<PXDebugVariable>(Known);
  auto *W = make<PXDebugVariable>(PXDK_Variable);
  W->name = V->getName().str();
  W->line = V->getLine();
  W->dwarfTag = V->getTag();
  // LLVM numbers parameters from 1; 0 marks an ordinary local, which keeps the tag of its node.
  if (auto *Local = dyn_cast<DILocalVariable>(V); Local && Local->getArg() != 0)
    W->dwarfTag = dwarf_tag::FormalParameter;
  // Entered before its type is converted: a structure's static member
  // names the structure.
  nodeMap[V] = W;
  W->type = mapOpenCLType(getType(V->getType()));
  const DIScope *Scope = V->getScope();
  // Scope is only read when getScope gave an entry, so a null scope takes the other branch and the
  // variable hangs under the current unit with that unit's file.
  if (PXDebugEntry *S = getScope(Scope)) {
    W->fileName = Scope->getFilename().str();
    W->directory = Scope->getDirectory().str();
    S->attach(W);
  } else {
    PXDebugCompileUnit *Unit = currentCompileUnit();
    W->fileName = Unit->fileName;
    W->directory = Unit->directory;
    Unit->attach(W);
  }
  return W;
}

// Copies E and the subprograms, blocks and variables below it for the call site L. Other kinds
// give null and are left out together with what hangs below them. The root copy is returned
// without being attached here; only the copies below it are hung by the recursion.
PXDebugEntry *PXDebugInfoBuilder::cloneForInlinedAt(PXDebugEntry *E, const DILocation *L) {
  if (!E)
    return nullptr;
  PXDebugEntry *Copy = nullptr;
  switch (E->kind) {
  case PXDK_Subprogram: {
    auto *Original = cast<PXDebugSubprogram>(E);
    auto *Instance = cast<PXDebugSubprogram>(cloneEntry(E));
    Original->isInlined = true;
    // The copy carries the place of the call, not that of the subprogram's text; origin leads back
    // to the shared entry.
    Instance->line = L->getLine();
    Instance->fileName = L->getScope()->getFilename().str();
    Instance->origin = Original;
    inlinedCopies[L][E] = Instance;
    Copy = Instance;
    break;
  }
  case PXDK_LexicalBlock:
    Copy = cloneEntry(E);
    inlinedCopies[L][E] = Copy;
    break;
  case PXDK_Variable: {
    // The parent's number keeps variables of one name in different blocks apart: "i" under entry
    // 12 gets the key "i12". The parent is the original one, not its copy, and record() builds the
    // same key, so both places must change together.
    std::string Key = cast<PXDebugVariable>(E)->name + std::to_string(getEntryNumber(E->parent));
    PXDebugEntry *&Known = inlinedVariables[L][Key];
    if (!Known) {
      auto *Variable = cast<PXDebugVariable>(cloneEntry(E));
      // A parameter of inlined code is no longer passed by a call, so its copy becomes a plain
      // variable.
      Variable->dwarfTag = dwarf_tag::Variable;
      Known = Variable;
    }
    Copy = Known;
    break;
  }
  default:
    return nullptr;
  }
  // A variable's copy is shared by every walk of its location; it hangs
  // once.
  std::vector<PXDebugEntry *> Children = E->children;
  for (PXDebugEntry *Child : Children)
    if (PXDebugEntry *ChildCopy = cloneForInlinedAt(Child, L))
      if (!llvm::is_contained(Copy->children, ChildCopy))
        Copy->attach(ChildCopy);
  return Copy;
}

void PXDebugInfoBuilder::recordDeclare(const DbgVariableIntrinsic &Call) { record(Call, true); }

void PXDebugInfoBuilder::recordValue(const DbgVariableIntrinsic &Call) { record(Call, false); }

void PXDebugInfoBuilder::record(const DbgVariableIntrinsic &Call, bool IsDeclare) {
  // Fragments, dereferences and variadic locations describe a variable the
  // records cannot.
  if (Call.getExpression()->getNumElements() != 0)
    return;
  const DILocalVariable *Node = Call.getVariable();
  PXDebugVariable *W = nullptr;
  std::string KeyName;
  uint32_t KeyNumber = 0;
  // Even without an entry for the variable, an inlined copy may exist under its name and the
  // number of its scope. W then stays null until the lookup below, and the call is dropped if that
  // finds nothing.
  if (PXDebugEntry *Known = nodeMap.lookup(Node)) {
    W = cast<PXDebugVariable>(Known);
    KeyName = W->name;
    KeyNumber = getEntryNumber(W->parent);
  } else if (Node) {
    KeyName = Node->getName().str();
    KeyNumber = getEntryNumber(nodeMap.lookup(Node->getScope()));
  } else {
    return;
  }
  // LLVM gives null here when the location has been dropped and the metadata is empty.
  Value *X = Call.getVariableLocationOp(0);
  if (!X)
    return;
  // The variable is filed under the base object when the analysis knows one, so different pointers
  // into one object lead to the same key of valueVariables.
  if (Value *Base = memoryInfo.getBaseObject(X))
    X = Base;
  if (const DILocation *Loc = Call.getDebugLoc().get())
    if (const DILocation *At = Loc->getInlinedAt()) {
      // Only the innermost call site is looked up, matching the L under which cloneForInlinedAt
      // files its copies. With no copy for it, the variable's own entry stays in use.
      auto Found = inlinedVariables.find(At);
      if (Found != inlinedVariables.end()) {
        auto Copy = Found->second.find(KeyName + std::to_string(KeyNumber));
        if (Copy != Found->second.end())
          W = cast<PXDebugVariable>(Copy->second);
      }
    }
  if (!W)
    return;
  valueVariables[X].push_back(W);
  // A constant or a global named by llvm.dbg.value holds no register of
  // the variable.
  if (IsDeclare || !isa<Constant>(X))
    variableValues[W].push_back(X);
}

void PXDebugInfoBuilder::collectUsedGlobals(PXDebugKernelInfo &K, const Function &F) {
  // Every kernel reaching F takes the same list: gathered once.
  auto Known = treeGlobalVariables.find(&F);
  if (Known == treeGlobalVariables.end())
    Known = treeGlobalVariables.try_emplace(&F, gatherTreeGlobalVariables(F)).first;
  // Appended, so what the kernel's list already holds stays in front.
  K.usedGlobals.insert(K.usedGlobals.end(), Known->second.begin(), Known->second.end());
}

std::vector<PXDebugEntry *> PXDebugInfoBuilder::gatherTreeGlobalVariables(const Function &F) {
  // The list is built on the first call and holds pointers into valueVariables. Recording
  // therefore has to be finished by then: a global that first gets a variable later is missed, and
  // the pointed-to lists must stay in place.
  if (!heldGlobalsListed) {
    for (auto &[V, Held] : valueVariables)
      if (auto *G = dyn_cast<GlobalVariable>(V))
        heldGlobals.emplace_back(G, &Held);
    heldGlobalsListed = true;
  }
  // The globals F's call tree uses, gathered only when some global holds a
  // variable.
  std::vector<PXDebugEntry *> Variables;
  if (heldGlobals.empty())
    return Variables;
  TreeGlobals Used = collectTreeGlobals(getCallTree(callGraph, &F));
  // Walking heldGlobals instead of the set of used globals makes the result follow the order of
  // that list.
  for (const auto &[G, Held] : heldGlobals)
    if (Used.count(G))
      Variables.insert(Variables.end(), Held->begin(), Held->end());
  return Variables;
}

} // namespace pxc
