/*
 * Gives loads and stores through merged pointers one copy per possible base. The run method walks
 * the users of each global in the chosen address spaces: calls to static element-pointer functions
 * go to rewriteElementAddress, which loads beside each call and merges the values, and phis and
 * selects go to rewriteMergedPointer, which branches to one copy per leaf. There collectTree lists
 * the leaves, the leaf maps are filled, and only then can buildLeafSelector turn the tree into a
 * number to switch on. A rewrite erases instructions, so run starts over with a fresh user list
 * after it.
 */
#include "passes/memory/DisambiguatePtrBasePass.h"

#include "target/Analysis/PointerUtils.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <functional>
#include <map>

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral StaticElementPointerPrefix("VEM::GetElementPtrStatic");

bool isCandidateSpace(unsigned AS) {
  return AS == 10 || (AS >= 13 && AS <= 15) || AS == 22 || AS == 38;
}

// A phi or select of pointers: a node of a merged-pointer tree.
bool isMergeNode(Value *V) {
  return (isa<PHINode>(V) || isa<SelectInst>(V)) && V->getType()->isPointerTy();
}

Value *accessPointer(Instruction *I) {
  if (auto *Load = dyn_cast<LoadInst>(I))
    return Load->getPointerOperand();
  if (auto *Store = dyn_cast<StoreInst>(I))
    return Store->getPointerOperand();
  return nullptr;
}

// A load or store that uses P as its address (a store of P itself is no
// access through P).
bool isAccessThrough(User *U, Value *P) {
  auto *I = dyn_cast<Instruction>(U);
  if (!I || accessPointer(I) != P)
    return false;
  auto *Store = dyn_cast<StoreInst>(I);
  return !Store || Store->getValueOperand() != P;
}

// Erases each listed instruction that has no use left, parents before the
// values they use, until nothing more dies.
void eraseDeadNodes(SmallVectorImpl<Instruction *> &Nodes) {
  // Erasing one node may free another listed before it, so rounds repeat until one erases nothing.
  // A node still used from outside the list stays, and erased slots become null so that later
  // rounds skip them.
  bool Erased = true;
  while (Erased) {
    Erased = false;
    for (Instruction *&Node : Nodes)
      if (Node && Node->use_empty()) {
        Node->eraseFromParent();
        Node = nullptr;
        Erased = true;
      }
  }
}

class PtrBaseDisambiguator {
public:
  bool rewriteElementAddress(CallInst *Call);
  bool rewriteMergedPointer(Instruction *D);

private:
  // The nodes under Top (preorder) and its leaves (first-seen order); false
  // on a cycle.
  bool collectTree(Instruction *Top, SmallVectorImpl<Instruction *> &Nodes,
                   SmallVectorImpl<Value *> &Leaves);
  Value *buildLeafSelector(Instruction *Node, DenseMap<Value *, Value *> &Built);
  Value *loadThroughElementPhi(PHINode *P, GetElementPtrInst *E, LoadInst *L,
                               DenseMap<PHINode *, Value *> &Built);

  // Leaf numbers continue across the rewrites of one run.
  unsigned NextLeaf = 0;
  // Ordered by number, so blocks, switch cases and phi entries come out in leaf order; LeafNumbers
  // is the reverse map. Both describe only the tree being rewritten.
  std::map<unsigned, Value *> Leaves;
  DenseMap<Value *, unsigned> LeafNumbers;
};

// Whether every incoming value of P, through nested phis, is a call or a
// phi, with no phi met twice on one path.
bool hasOnlyCallLeaves(PHINode *P, SmallPtrSetImpl<PHINode *> &OnPath) {
  // A phi already on the path closes a loop, which the recursive rewrite could not finish.
  if (!OnPath.insert(P).second)
    return false;
  for (Value *In : P->incoming_values()) {
    if (auto *Nested = dyn_cast<PHINode>(In)) {
      if (!hasOnlyCallLeaves(Nested, OnPath))
        return false;
    } else if (!isa<CallInst>(In)) {
      return false;
    }
  }
  // Leaving the path lets two branches share one nested phi without it counting as a loop.
  OnPath.erase(P);
  return true;
}

// Mirrors the phi tree with a tree of loaded values: each call leaf gets its own copy of E and a
// new load right after the call, and each phi a value phi with the same incoming blocks. The
// caller must have checked hasOnlyCallLeaves, since a leaf is cast to a call unconditionally and a
// cycle would recurse without end.
Value *PtrBaseDisambiguator::loadThroughElementPhi(PHINode *P, GetElementPtrInst *E, LoadInst *L,
                                                   DenseMap<PHINode *, Value *> &Built) {
  if (Value *Known = Built.lookup(P))
    return Known;
  SmallVector<Value *, 4> Values;
  for (Value *In : P->incoming_values()) {
    if (auto *Nested = dyn_cast<PHINode>(In)) {
      Values.push_back(loadThroughElementPhi(Nested, E, L, Built));
      continue;
    }
    auto *Call = cast<CallInst>(In);
    auto *Element = cast<GetElementPtrInst>(E->clone());
    Element->setOperand(GetElementPtrInst::getPointerOperandIndex(), Call);
    Element->insertAfter(Call);
    auto *Load = new LoadInst(L->getType(), Element, "deref_load", L->isVolatile(), L->getAlign());
    Load->insertAfter(Element);
    Values.push_back(Load);
  }
  PHINode *Merged = PHINode::Create(Values.front()->getType(), Values.size(), "drefPhi");
  Merged->insertAfter(P);
  for (unsigned I = 0; I < Values.size(); ++I)
    Merged->addIncoming(Values[I], P->getIncomingBlock(I));
  Built[P] = Merged;
  return Merged;
}

bool PtrBaseDisambiguator::rewriteElementAddress(CallInst *Call) {
  SmallVector<PHINode *, 4> Phis;
  for (User *U : Call->users())
    if (auto *P = dyn_cast<PHINode>(U))
      Phis.push_back(P);
  bool Rewritten = false;
  for (PHINode *P : Phis) {
    // The phi goes with the load, so the element pointer must be its only
    // user.
    if (getUniqueUnderlyingObject(P) || !P->hasOneUse())
      continue;
    auto *E = dyn_cast<GetElementPtrInst>(P->user_back());
    if (!E || E->getPointerOperand() != P || !E->hasOneUse())
      continue;
    auto *L = dyn_cast<LoadInst>(E->user_back());
    SmallPtrSet<PHINode *, 8> OnPath;
    if (!L || L->getPointerOperand() != E || !hasOnlyCallLeaves(P, OnPath))
      continue;
    DenseMap<PHINode *, Value *> Built;
    Value *Merged = loadThroughElementPhi(P, E, L, Built);
    L->replaceAllUsesWith(Merged);
    // Users go before what they use: the load, then the element pointer, which leaves P without
    // uses.
    L->eraseFromParent();
    E->eraseFromParent();
    // Built has each phi visited, in no useful order; nested phis that other code still uses
    // survive.
    SmallVector<Instruction *, 8> Dead;
    for (auto &Entry : Built)
      Dead.push_back(Entry.first);
    eraseDeadNodes(Dead);
    Rewritten = true;
  }
  return Rewritten;
}

bool PtrBaseDisambiguator::collectTree(Instruction *Top, SmallVectorImpl<Instruction *> &Nodes,
                                       SmallVectorImpl<Value *> &TreeLeaves) {
  SmallPtrSet<Value *, 8> Done, OnPath;
  std::function<bool(Instruction *)> Walk = [&](Instruction *Node) {
    // Done means fully walked, OnPath still being walked. Meeting a Done node again is sharing and
    // is fine; meeting an OnPath node again is a cycle. For select(phi(a, b), a), Nodes becomes
    // select, phi and the leaves a, b.
    if (Done.count(Node))
      return true;
    if (!OnPath.insert(Node).second)
      return false;
    Nodes.push_back(Node);
    SmallVector<Value *, 4> Operands;
    if (auto *Phi = dyn_cast<PHINode>(Node))
      Operands.append(Phi->incoming_values().begin(), Phi->incoming_values().end());
    else
      Operands = {cast<SelectInst>(Node)->getTrueValue(), cast<SelectInst>(Node)->getFalseValue()};
    for (Value *Op : Operands) {
      if (isMergeNode(Op)) {
        if (!Walk(cast<Instruction>(Op)))
          return false;
      } else if (std::find(TreeLeaves.begin(), TreeLeaves.end(), Op) == TreeLeaves.end()) {
        TreeLeaves.push_back(Op);
      }
    }
    OnPath.erase(Node);
    Done.insert(Node);
    return true;
  };
  return Walk(Top);
}

// Builds an i32 twin of the tree, each twin just before its node, choosing by the same blocks or
// condition. With a numbered 4 and b numbered 5, phi [a, X], [b, Y] gets phi [4, X], [5, Y]. Every
// leaf must already be in LeafNumbers, because lookup gives 0 for an unknown one.
Value *PtrBaseDisambiguator::buildLeafSelector(Instruction *Node,
                                               DenseMap<Value *, Value *> &Built) {
  if (Value *Known = Built.lookup(Node))
    return Known;
  Type *I32 = Type::getInt32Ty(Node->getContext());
  auto SelectorOf = [&](Value *Op) -> Value * {
    if (isMergeNode(Op))
      return buildLeafSelector(cast<Instruction>(Op), Built);
    return ConstantInt::get(I32, LeafNumbers.lookup(Op));
  };
  Value *Selector;
  if (auto *Phi = dyn_cast<PHINode>(Node)) {
    PHINode *Sel = PHINode::Create(I32, Phi->getNumIncomingValues(), "sel_dref", Phi);
    Built[Node] = Sel;
    for (unsigned I = 0, E = Phi->getNumIncomingValues(); I < E; ++I)
      Sel->addIncoming(SelectorOf(Phi->getIncomingValue(I)), Phi->getIncomingBlock(I));
    Selector = Sel;
  } else {
    auto *Select = cast<SelectInst>(Node);
    Value *True = SelectorOf(Select->getTrueValue());
    Value *False = SelectorOf(Select->getFalseValue());
    Selector = SelectInst::Create(Select->getCondition(), True, False, "sel_dref", Select);
  }
  Built[Node] = Selector;
  return Selector;
}

// Starts from any node D of a tree, finds the single access at its top, and replaces that access
// by a switch over one copy per leaf. All checks come before the first change, so a false return
// leaves the function as it was.
bool PtrBaseDisambiguator::rewriteMergedPointer(Instruction *D) {
  if (getUniqueUnderlyingObject(D))
    return false;
  // Climb to the top of the tree through single users.
  Instruction *Top = D;
  Instruction *Final = nullptr;
  SmallPtrSet<Instruction *, 8> Climbed;
  while (!Final) {
    // With a second use the merged pointer would serve more than this one access, and a node
    // climbed twice is a phi loop.
    if (!Top->hasOneUse() || !Climbed.insert(Top).second)
      return false;
    auto *User = dyn_cast<Instruction>(Top->user_back());
    if (!User)
      return false;
    if (isMergeNode(User))
      Top = User;
    else
      Final = User;
  }

  Instruction *Access = nullptr;
  GetElementPtrInst *Element = nullptr;
  if (isAccessThrough(Final, Top)) {
    Access = Final;
  } else if (auto *GEP = dyn_cast<GetElementPtrInst>(Final);
             GEP && GEP->getPointerOperand() == Top && GEP->hasOneUse() &&
             isAccessThrough(GEP->user_back(), GEP)) {
    Element = GEP;
    Access = cast<Instruction>(GEP->user_back());
  } else {
    return false;
  }

  SmallVector<Instruction *, 8> Nodes;
  SmallVector<Value *, 8> TreeLeaves;
  if (!collectTree(Top, Nodes, TreeLeaves))
    return false;
  // Each copy of the access names its leaf directly, so every leaf must be
  // available where the access is.
  Function &F = *Access->getFunction();
  // Computed afresh, since earlier rewrites add blocks. Globals, arguments and other
  // non-instructions need no test.
  DominatorTree DT(F);
  for (Value *Leaf : TreeLeaves)
    if (auto *I = dyn_cast<Instruction>(Leaf); I && !DT.dominates(I, Access))
      return false;

  // NextLeaf is not reset: if one rewrite used 0 and 1, the next starts at 2, which also keeps the
  // block names distinct.
  Leaves.clear();
  LeafNumbers.clear();
  for (Value *Leaf : TreeLeaves) {
    LeafNumbers[Leaf] = NextLeaf;
    Leaves[NextLeaf++] = Leaf;
  }

  LLVMContext &Ctx = F.getContext();
  BasicBlock *Block = Access->getParent();
  // The access and what follows it move to Join, while Block ends in a plain branch that the
  // switch replaces later.
  BasicBlock *Join = Block->splitBasicBlock(Access, "deref_join");
  std::map<unsigned, std::pair<BasicBlock *, Instruction *>> Branches;
  for (auto &[Number, Leaf] : Leaves) {
    BasicBlock *Deref = BasicBlock::Create(Ctx, "deref" + Twine(Number), &F, Join);
    Instruction *Term = BranchInst::Create(Join, Deref);
    Value *Pointer = Leaf;
    if (Element) {
      Instruction *ElementCopy = Element->clone();
      ElementCopy->setOperand(GetElementPtrInst::getPointerOperandIndex(), Leaf);
      ElementCopy->insertBefore(Term);
      Pointer = ElementCopy;
    }
    Instruction *Copy = Access->clone();
    if (auto *Load = dyn_cast<LoadInst>(Copy))
      Load->setOperand(LoadInst::getPointerOperandIndex(), Pointer);
    else
      Copy->setOperand(StoreInst::getPointerOperandIndex(), Pointer);
    Copy->insertBefore(Term);
    Branches[Number] = {Deref, Copy};
  }

  DenseMap<Value *, Value *> Built;
  Value *Selector = buildLeafSelector(Top, Built);
  Instruction *OldBranch = Block->getTerminator();
  // The selector can only hold a leaf number, so the lowest one needs no case and serves as the
  // default: with leaves 4, 5 and 6, 4 is the default and 5 and 6 are cases.
  auto *Switch =
      SwitchInst::Create(Selector, Branches.begin()->second.first, Branches.size() - 1, OldBranch);
  for (auto It = std::next(Branches.begin()); It != Branches.end(); ++It)
    Switch->addCase(ConstantInt::get(Type::getInt32Ty(Ctx), It->first), It->second.first);
  OldBranch->eraseFromParent();

  if (isa<LoadInst>(Access)) {
    PHINode *Merged =
        PHINode::Create(Access->getType(), Branches.size(), "disambiguate.ptr", &Join->front());
    for (auto &Entry : Branches)
      Merged->addIncoming(Entry.second.second, Entry.second.first);
    Access->replaceAllUsesWith(Merged);
  }
  // The access goes first, then the element pointer, which it was the last to use; only then can
  // the tree nodes become unused.
  Access->eraseFromParent();
  if (Element)
    Element->eraseFromParent();
  eraseDeadNodes(Nodes);
  return true;
}

} // namespace

PreservedAnalyses DisambiguatePtrBasePass::run(Module &M, ModuleAnalysisManager &) {
  PtrBaseDisambiguator Disambiguator;
  bool Changed = false;
  for (GlobalVariable &G : M.globals()) {
    if (!isCandidateSpace(G.getAddressSpace()))
      continue;
    bool Rewritten = true;
    while (Rewritten) {
      Rewritten = false;
      // A copy, because rewriting edits the list of users of G.
      SmallVector<User *, 8> Users(G.users());
      for (User *U : Users) {
        if (auto *Call = dyn_cast<CallInst>(U)) {
          Function *Callee = Call->getCalledFunction();
          if (Callee && Callee->getName().startswith(StaticElementPointerPrefix))
            Rewritten = Disambiguator.rewriteElementAddress(Call);
        } else if (isMergeNode(U)) {
          Rewritten = Disambiguator.rewriteMergedPointer(cast<Instruction>(U));
        }
        // The rest of the copied list may now name erased instructions, so it is dropped and read
        // again.
        if (Rewritten)
          break;
      }
      // The final round changes nothing, so the result is accumulated rather than assigned.
      Changed |= Rewritten;
    }
  }
  return preservedAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
