/*
 * Rewrites loads and stores whose address is a global variable plus a constant byte offset into
 * calls that take the global and the offset as separate arguments. Both passes gather candidates
 * function by function and hand them to an OffsetFolder, which takes each address apart and places
 * the call before the access; a ValueReplacer then swaps the queued accesses together. One
 * OffsetFolder serves the whole module run, so its declarations are shared between functions,
 * while its address cache must be cleared for each. The declarations stay outside the module until
 * finish, which therefore has to come last.
 */
#include "passes/memory/FoldStaticOffsetsPass.h"

#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral LoadWithOffsetName("VEM::LoadWithOffset");
constexpr StringLiteral StoreWithOffsetName("VEM::StoreWithOffset");

struct StaticAddress {
  GlobalVariable *global = nullptr; // null when the pointer does not fold
  // In bytes from the start of global; it means nothing while global is null.
  uint32_t offset = 0;
};

// Makes the offset-call declarations and the calls of one run; the
// declarations join the module when the run ends.
class OffsetFolder {
public:
  explicit OffsetFolder(Module &M) : M(M), DL(M.getDataLayout()) {}

  // Queues the replacement of L (or S) by an offset call when its address
  // is a global plus a foldable constant; false otherwise.
  bool foldLoad(LoadInst *L, ValueReplacer &Replacer);
  bool foldStore(StoreInst *S, ValueReplacer &Replacer);
  // Forgets the decomposed pointers of the last function.
  void startFunction() { Addresses.clear(); }
  // Appends the declarations made; true when there were any.
  bool finish();

private:
  StaticAddress decompose(Value *Pointer);
  Function *declaration(FunctionType *Type, StringRef Name,
                        DenseMap<FunctionType *, Function *> &Made,
                        std::vector<Function *> &InOrder);

  Module &M;
  const DataLayout &DL;
  // Keyed by raw Value addresses, so an entry must not outlive the instruction it names;
  // startFunction empties the map before the next function's pointers are looked up.
  DenseMap<Value *, StaticAddress> Addresses;
  DenseMap<FunctionType *, Function *> LoadDecls, StoreDecls;
  std::vector<Function *> LoadOrder, StoreOrder;
};

// Walks back through casts and constant indices to the base while adding up the byte offset:
// element 2 of a global [4 x i32] gives that global and offset 8. Failures are cached too, as an
// address with a null global.
StaticAddress OffsetFolder::decompose(Value *Pointer) {
  auto Known = Addresses.find(Pointer);
  if (Known != Addresses.end())
    return Known->second;
  APInt Offset(DL.getIndexTypeSizeInBits(Pointer->getType()), 0);
  Value *Base = Pointer->stripAndAccumulateConstantOffsets(DL, Offset,
                                                           /*AllowNonInbounds=*/true);
  StaticAddress Address;
  // A negative offset reads as a huge unsigned one and never folds.
  uint64_t Unsigned = Offset.sextOrTrunc(64).getZExtValue();
  // A pointer that is the global itself is left alone, as there is no address computation to take
  // apart. Offsets 0 to 4294967294 fold; -4 becomes 18446744073709551612 after sign extension and
  // fails the test.
  if (Base != Pointer && isa<GlobalVariable>(Base) && Unsigned < 4294967295u)
    Address = {cast<GlobalVariable>(Base), static_cast<uint32_t>(Unsigned)};
  Addresses[Pointer] = Address;
  return Address;
}

Function *OffsetFolder::declaration(FunctionType *Type, StringRef Name,
                                    DenseMap<FunctionType *, Function *> &Made,
                                    std::vector<Function *> &InOrder) {
  // Decl refers to the map slot, so the assignment below also records the new function for later
  // accesses of the same type.
  Function *&Decl = Made[Type];
  if (!Decl) {
    Decl = Function::Create(Type, GlobalValue::ExternalLinkage, Name);
    InOrder.push_back(Decl);
  }
  return Decl;
}

bool OffsetFolder::foldLoad(LoadInst *L, ValueReplacer &Replacer) {
  if (L->isVolatile() || L->isAtomic())
    return false;
  StaticAddress Address = decompose(L->getPointerOperand());
  if (!Address.global)
    return false;
  Type *I32 = Type::getInt32Ty(M.getContext());
  // The parameter has the global's own pointer type, which can differ from the type the access
  // used because decompose strips casts.
  auto *Type = FunctionType::get(L->getType(), {Address.global->getType(), I32}, false);
  Function *Decl = declaration(Type, LoadWithOffsetName, LoadDecls, LoadOrder);
  // Placed right before L so that it keeps L's position among the other memory accesses; L itself
  // remains until the replacer is applied.
  CallInst *Call =
      CallInst::Create(Type, Decl, {Address.global, ConstantInt::get(I32, Address.offset)}, "", L);
  Call->setDebugLoc(L->getDebugLoc());
  Replacer.add(L, Call);
  return true;
}

bool OffsetFolder::foldStore(StoreInst *S, ValueReplacer &Replacer) {
  if (S->isVolatile() || S->isAtomic())
    return false;
  StaticAddress Address = decompose(S->getPointerOperand());
  if (!Address.global)
    return false;
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  Value *Stored = S->getValueOperand();
  auto *Type = FunctionType::get(Type::getVoidTy(Ctx),
                                 {Stored->getType(), Address.global->getType(), I32}, false);
  Function *Decl = declaration(Type, StoreWithOffsetName, StoreDecls, StoreOrder);
  // The stored value comes first, ahead of the global and the offset, so the global is argument 1
  // here but argument 0 in a load call.
  CallInst *Call = CallInst::Create(
      Type, Decl, {Stored, Address.global, ConstantInt::get(I32, Address.offset)}, "", S);
  Call->setDebugLoc(S->getDebugLoc());
  Replacer.add(S, Call);
  return true;
}

bool OffsetFolder::finish() {
  // The vectors give the order because iterating the DenseMaps would follow pointer values and
  // could differ between runs. Declarations of different types share one name; the module's symbol
  // table adds a suffix to the later ones.
  for (Function *Decl : LoadOrder)
    M.getFunctionList().push_back(Decl);
  for (Function *Decl : StoreOrder)
    M.getFunctionList().push_back(Decl);
  // Every fold needs a declaration, so two empty lists mean that no access was rewritten.
  return !LoadOrder.empty() || !StoreOrder.empty();
}

bool foldsLoadsIn(unsigned AS) {
  return !(AS == 0 || AS == 1 || AS == 3 || AS == 11 || AS == 19 || AS == 21);
}

// Unlike loads, stores to spaces 19 and 21 are folded.
bool foldsStoresIn(unsigned AS) { return !(AS == 0 || AS == 1 || AS == 3 || AS == 11); }

// Adds to Loads every load that reaches Phi through phis alone, unless it
// reads a space the writer addresses itself: an offset call reads
// registers, so a buffer or local load folded into one would read the
// buffer's descriptor registers instead of its memory.
void collectPhiLoads(PHINode *Phi, SetVector<LoadInst *> &Loads,
                     SmallPtrSetImpl<PHINode *> &Visited) {
  // Phis in a loop can feed each other, so a phi already seen ends the recursion.
  if (!Visited.insert(Phi).second)
    return;
  for (Value *In : Phi->incoming_values()) {
    if (auto *Load = dyn_cast<LoadInst>(In)) {
      if (foldsLoadsIn(Load->getPointerAddressSpace()))
        Loads.insert(Load);
    } else if (auto *Nested = dyn_cast<PHINode>(In)) {
      collectPhiLoads(Nested, Loads, Visited);
    }
  }
}

} // namespace

PreservedAnalyses FoldStaticOffsetsPass::run(Module &M, ModuleAnalysisManager &) {
  OffsetFolder Folder(M);
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    std::vector<LoadInst *> Loads;
    std::vector<StoreInst *> Stores;
    // The accesses are collected before any is folded, because folding inserts calls into the
    // blocks walked here.
    for (Instruction &I : instructions(F)) {
      if (auto *Load = dyn_cast<LoadInst>(&I); Load && foldsLoadsIn(Load->getPointerAddressSpace()))
        Loads.push_back(Load);
      else if (auto *Store = dyn_cast<StoreInst>(&I);
               Store && foldsStoresIn(Store->getPointerAddressSpace()))
        Stores.push_back(Store);
    }
    if (Loads.empty() && Stores.empty())
      continue;
    Folder.startFunction();
    ValueReplacer Replacer(/*EraseAll=*/true);
    Replacer.reserve(Loads.size() + Stores.size());
    for (LoadInst *Load : Loads)
      Folder.foldLoad(Load, Replacer);
    for (StoreInst *Store : Stores)
      Folder.foldStore(Store, Replacer);
    Replacer.apply();
  }
  return preservedCFGAndAPIInfoUnlessChanged(Folder.finish());
}

PreservedAnalyses FoldLoadUniformStaticOffsetsInPhiPass::run(Module &M, ModuleAnalysisManager &) {
  OffsetFolder Folder(M);
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    // A load can feed several phis; the set queues it once and keeps the order of discovery, so
    // the calls are made in a repeatable order.
    SetVector<LoadInst *> Loads;
    SmallPtrSet<PHINode *, 16> Visited;
    for (BasicBlock &BB : F)
      for (PHINode &Phi : BB.phis())
        collectPhiLoads(&Phi, Loads, Visited);
    if (Loads.empty())
      continue;
    Folder.startFunction();
    ValueReplacer Replacer(/*EraseAll=*/true);
    Replacer.reserve(Loads.size());
    for (LoadInst *Load : Loads)
      Folder.foldLoad(Load, Replacer);
    Replacer.apply();
  }
  return preservedCFGAndAPIInfoUnlessChanged(Folder.finish());
}

} // namespace pxc
