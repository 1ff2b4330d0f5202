#include "target/Analysis/ModuleMemoryInfo.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <limits>

using namespace llvm;

namespace pxc {

namespace {

constexpr const char PrivateSizeOverflowMessage[] = "Private memory size overflows.";

// The function a call calls directly, or null (calls through pointers).
Function *getDirectCallee(const CallBase &Call) {
  return dyn_cast<Function>(Call.getCalledOperand());
}

bool isCallOf(const User *U, const Function *F) {
  auto *Call = dyn_cast<CallBase>(U);
  return Call && Call->getCalledOperand() == F;
}

StringRef demangledCalleeName(const CallBase &Call) {
  Function *Callee = getDirectCallee(Call);
  return Callee ? demangleBuiltinName(Callee->getName()) : StringRef();
}

PointerSpaces spacesOfAddressSpace(unsigned AS) {
  switch (AS) {
  case 1:
    return PSF_Global;
  case 3:
    return PSF_Local;
  case 0:
    return PSF_Private;
  default:
    return 0;
  }
}

} // namespace

ModuleMemoryInfo::ModuleMemoryInfo(Module &M, const APIInfo &Info)
    : apiInfo(Info), apiKind(Info.getKind()), typeSizes(M) {}

bool ModuleMemoryInfo::isEntryPoint(const Function *F) const { return apiInfo.isEntryPoint(F); }

bool ModuleMemoryInfo::isEnqueuedKernel(const Function *F) const {
  return apiInfo.isEnqueuedKernel(F);
}

ArrayRef<Function *> ModuleMemoryInfo::getEntryPoints() const {
  return apiInfo.entryPoints.getArrayRef();
}

ArrayRef<Function *> ModuleMemoryInfo::getEnqueuedKernels() const {
  return apiInfo.enqueuedKernels.getArrayRef();
}

// An element pointer or cast has the base object of the pointer it is
// computed from: the walk down such a chain stops at the first pointer
// whose answer is known, so asking along a chain from its start stays
// linear. Only P is filed.
Value *ModuleMemoryInfo::getBaseObject(Value *P) {
  if (!P)
    return nullptr;
  auto Known = baseObjectMap.find(P);
  if (Known != baseObjectMap.end())
    return Known->second;
  Value *B = nullptr;
  SmallPtrSet<Value *, 8> OnChain;
  for (Value *V = P; OnChain.insert(V).second;) {
    if (V != P) {
      auto It = baseObjectMap.find(V);
      if (It != baseObjectMap.end()) {
        B = It->second;
        break;
      }
    }
    if (Value *Next = derivedPointerSource(V)) {
      V = Next;
      continue;
    }
    B = findBaseObject(V);
    break;
  }
  // (A chain that leads back to itself, only possible in unreachable code,
  // reaches no object.)
  baseObjectMap[P] = B;
  noteAnswer(B, P);
  return B;
}

Value *ModuleMemoryInfo::findBaseObject(Value *P) {
  Value *B = getUniqueUnderlyingObject(P);
  if (B && (apiKind == API_GLSL || apiKind == API_Vulkan)) {
    if (auto *Load = dyn_cast<LoadInst>(B)) {
      B = getUniqueUnderlyingObject(Load->getPointerOperand());
    } else if (auto *Call = dyn_cast<CallBase>(B)) {
      StringRef Name = demangledCalleeName(*Call);
      if (Name.startswith("VEM::LoadWithOffset"))
        B = Call->arg_size() > 0 ? getUniqueUnderlyingObject(Call->getArgOperand(0)) : nullptr;
      else if (Name.startswith("VEM::StoreWithOffset"))
        B = Call->arg_size() > 1 ? getUniqueUnderlyingObject(Call->getArgOperand(1)) : nullptr;
    }
  }
  return B;
}

void ModuleMemoryInfo::noteAnswer(const Value *Answer, const Value *Key) {
  if (Answer && Answer != Key)
    answerKeys[Answer].push_back(Key);
}

void ModuleMemoryInfo::forgetValue(const Value *V) {
  if (!V)
    return;
  baseObjectMap.erase(V);
  pointerRootMap.erase(V);
  pointerSpacesMap.erase(V);
  readOnlyMap.erase(V);
  printfUseMap.erase(V);
  auto First = callTreeUseMap.lower_bound({V, nullptr});
  auto Last = First;
  while (Last != callTreeUseMap.end() && Last->first.first == V)
    ++Last;
  callTreeUseMap.erase(First, Last);
  if (auto *F = dyn_cast<Function>(V)) {
    privateSizeMap.erase(F);
    forgetCallTreeUses(F);
  }

  // Entries that name V as their answer. A key listed here may itself have
  // been forgotten (or refiled) since; only an entry still answering V goes.
  auto Answered = answerKeys.find(V);
  if (Answered == answerKeys.end())
    return;
  for (const Value *Key : Answered->second) {
    auto Base = baseObjectMap.find(Key);
    if (Base != baseObjectMap.end() && Base->second == V)
      baseObjectMap.erase(Base);
    auto Root = pointerRootMap.find(Key);
    if (Root != pointerRootMap.end() && Root->second == V)
      pointerRootMap.erase(Root);
  }
  answerKeys.erase(Answered);
}

void ModuleMemoryInfo::forgetCallTreeUses(const Function *F) {
  for (auto It = callTreeUseMap.begin(); It != callTreeUseMap.end();)
    It = It->first.second == F ? callTreeUseMap.erase(It) : std::next(It);
}

void forgetErasedPointer(ModuleMemoryInfo &Owner, Value *V) { Owner.forgetValue(V); }

bool ModuleMemoryInfo::isNonEscapingPointer(Value *P) {
  Value *B = getBaseObject(P);
  if (!B || !(isa<Argument>(B) || isa<GlobalVariable>(B) || isa<AllocaInst>(B)))
    return false;
  SmallPtrSet<Value *, 16> Visited;
  return usesStayInMemory(P, B, Visited);
}

bool ModuleMemoryInfo::usesStayInMemory(Value *V, Value *Base, SmallPtrSetImpl<Value *> &Visited) {
  for (Use &U : V->uses()) {
    User *Usr = U.getUser();
    auto *CE = dyn_cast<ConstantExpr>(Usr);
    bool PassesThrough = (CE && CE->getType()->isPointerTy()) || isa<GetElementPtrInst>(Usr) ||
                         isa<BitCastInst>(Usr) || isa<SelectInst>(Usr) || isa<PHINode>(Usr);
    if (PassesThrough) {
      if (Visited.insert(Usr).second && !usesStayInMemory(Usr, Base, Visited))
        return false;
      continue;
    }
    if (!isa<Instruction>(Usr))
      return false;
    if (isa<LoadInst>(Usr))
      continue;
    if (auto *Store = dyn_cast<StoreInst>(Usr)) {
      if (U.getOperandNo() != Store->getPointerOperandIndex())
        return false;
      continue;
    }
    if (auto *RMW = dyn_cast<AtomicRMWInst>(Usr)) {
      if (U.getOperandNo() != RMW->getPointerOperandIndex())
        return false;
      continue;
    }
    if (auto *CmpXchg = dyn_cast<AtomicCmpXchgInst>(Usr)) {
      if (U.getOperandNo() != CmpXchg->getPointerOperandIndex())
        return false;
      continue;
    }
    if (auto *Call = dyn_cast<CallBase>(Usr)) {
      Function *Callee = getDirectCallee(*Call);
      if (Callee && Callee->getName().startswith("llvm."))
        continue;
      if (!Visited.insert(Call).second)
        continue;
      if (!callKeepsPointer(*Call, Base, Visited))
        return false;
      continue;
    }
    return false;
  }
  return true;
}

// The pointer (based on Base) passed to Call must be passed at the same
// positions at every call site of the callee, and the callee's parameters
// there must not let it escape either.
bool ModuleMemoryInfo::callKeepsPointer(CallBase &Call, Value *Base,
                                        SmallPtrSetImpl<Value *> &Visited) {
  Function *Callee = getDirectCallee(Call);
  if (!Callee)
    return false;
  SmallVector<unsigned, 4> Positions;
  bool First = true;
  for (User *U : Callee->users()) {
    // A function whose address is taken may be called with anything.
    if (!isCallOf(U, Callee))
      return false;
    auto *Site = cast<CallBase>(U);
    if (First) {
      for (unsigned I = 0, E = Site->arg_size(); I < E; ++I)
        if (getBaseObject(Site->getArgOperand(I)) == Base)
          Positions.push_back(I);
      First = false;
      continue;
    }
    for (unsigned I = 0, E = Site->arg_size(); I < E; ++I) {
      bool Recorded = llvm::is_contained(Positions, I);
      bool HasBase = getBaseObject(Site->getArgOperand(I)) == Base;
      if (Recorded != HasBase)
        return false;
    }
  }
  for (unsigned I : Positions) {
    if (I >= Callee->arg_size())
      return false; // passed through the variable part of the arguments
    Argument *Param = Callee->getArg(I);
    if (!Visited.insert(Param).second)
      continue;
    if (!usesStayInMemory(Param, Param, Visited))
      return false;
  }
  return true;
}

Value *ModuleMemoryInfo::getPointerRoot(Value *P) {
  if (!P || !P->getType()->isPointerTy())
    return nullptr;
  auto It = pointerRootMap.find(P);
  if (It != pointerRootMap.end())
    return It->second;

  // Every value of the chain is filed as "none" first, so that a query
  // meeting it again (a parameter cycle) ends there.
  SmallVector<Value *, 8> Chain{P};
  pointerRootMap[P] = nullptr;
  SmallPtrSet<const Function *, 8> VisitedFunctions;
  Value *Answer = nullptr;

  Value *R = getBaseObject(P);
  while (R) {
    // P's own entry is the provisional one of this query; any other known
    // value has an answer (or is on a cycle through this query: none).
    auto Known = R == P ? pointerRootMap.end() : pointerRootMap.find(R);
    if (Known != pointerRootMap.end()) {
      Answer = Known->second;
      break;
    }
    Chain.push_back(R);
    pointerRootMap[R] = nullptr;
    if (!isNonEscapingPointer(R))
      break;
    if (isa<GlobalVariable>(R) || isa<AllocaInst>(R)) {
      Answer = R;
      break;
    }
    auto *Param = dyn_cast<Argument>(R);
    if (!Param)
      break;
    Function *F = Param->getParent();
    if (isEntryPoint(F) || isEnqueuedKernel(F)) {
      Answer = R;
      break;
    }
    VisitedFunctions.insert(F);
    // Follow the first call site in a function not walked yet; a call site
    // only in walked functions is a cycle and gives no root.
    CallBase *Site = nullptr;
    for (User *U : F->users()) {
      if (isCallOf(U, F) && !VisitedFunctions.count(cast<CallBase>(U)->getFunction())) {
        Site = cast<CallBase>(U);
        break;
      }
    }
    if (!Site || Param->getArgNo() >= Site->arg_size())
      break;
    R = getBaseObject(Site->getArgOperand(Param->getArgNo()));
  }

  for (Value *V : Chain) {
    pointerRootMap[V] = Answer;
    noteAnswer(Answer, V);
  }
  return Answer;
}

bool ModuleMemoryInfo::isReadOnlyPointer(Value *P) {
  if (!P || !P->getType()->isPointerTy())
    return false;
  auto It = readOnlyMap.find(P);
  if (It != readOnlyMap.end())
    return It->second;

  // Every pointer derived from P (parameters of callees included) is walked
  // once; the first use that writes or that cannot be followed decides.
  SmallVector<Value *, 16> Work{P};
  SmallPtrSet<Value *, 16> Walked{P};
  SmallVector<Value *, 4> Derived;
  bool Answer = true;
  while (Answer && !Work.empty()) {
    Value *V = Work.pop_back_val();
    for (Use &U : V->uses()) {
      Derived.clear();
      if (!useOnlyReads(U, Derived)) {
        Answer = false;
        break;
      }
      for (Value *D : Derived)
        if (Walked.insert(D).second)
          Work.push_back(D);
    }
  }
  readOnlyMap[P] = Answer;
  return Answer;
}

// Whether the use U of a pointer only reads through it; pointers derived
// from it that must be walked too go to Derived.
bool ModuleMemoryInfo::useOnlyReads(Use &U, SmallVectorImpl<Value *> &Derived) {
  User *Usr = U.getUser();
  if (auto *CE = dyn_cast<ConstantExpr>(Usr)) {
    unsigned Op = CE->getOpcode();
    bool Derives = Op == Instruction::GetElementPtr || Op == Instruction::BitCast ||
                   Op == Instruction::AddrSpaceCast;
    if (Derives && CE->getType()->isPointerTy())
      Derived.push_back(CE);
    return Derives;
  }
  if (isa<LoadInst>(Usr) || isa<ICmpInst>(Usr))
    return true;
  if (isa<GetElementPtrInst>(Usr) || isa<BitCastInst>(Usr) || isa<AddrSpaceCastInst>(Usr) ||
      isa<SelectInst>(Usr) || isa<PHINode>(Usr)) {
    if (!Usr->getType()->isPointerTy())
      return false;
    Derived.push_back(Usr);
    return true;
  }
  auto *Call = dyn_cast<CallBase>(Usr);
  if (!Call || !Call->isArgOperand(&U) || Call->isInlineAsm())
    return false;
  unsigned ArgNo = Call->getArgOperandNo(&U);
  // memcpy and memmove read their source (argument 1) only.
  if (isa<MemTransferInst>(Call))
    return ArgNo == 1;
  if (isa<DbgInfoIntrinsic>(Call) || Call->isLifetimeStartOrEnd())
    return true;
  Function *Callee = Call->getCalledFunction();
  if (!Callee || Callee->isDeclaration() || ArgNo >= Callee->arg_size())
    return false;
  Derived.push_back(Callee->getArg(ArgNo));
  return true;
}

// What P points into by itself (a load or address-space cast from a known
// space), and the values whose spaces P takes on.
void ModuleMemoryInfo::getSpaceInputs(Value *P, PointerSpaces &Own,
                                      SmallVectorImpl<Value *> &Inputs) {
  Own = 0;
  if (isa<LoadInst>(P) || isa<AddrSpaceCastInst>(P)) {
    Value *Ptr = cast<Instruction>(P)->getOperand(0);
    Own = spacesOfAddressSpace(getPointerAddressSpace(Ptr->getType()));
    if (!Own)
      Inputs.push_back(Ptr);
  } else if (auto *GEP = dyn_cast<GetElementPtrInst>(P)) {
    Inputs.push_back(GEP->getPointerOperand());
  } else if (auto *Sel = dyn_cast<SelectInst>(P)) {
    Inputs.push_back(Sel->getTrueValue());
    Inputs.push_back(Sel->getFalseValue());
  } else if (auto *Phi = dyn_cast<PHINode>(P)) {
    Inputs.append(Phi->value_op_begin(), Phi->value_op_end());
  } else if (auto *I = dyn_cast<Instruction>(P)) {
    if (I->getNumOperands() > 0)
      Inputs.push_back(I->getOperand(I->getNumOperands() - 1));
  } else if (auto *Param = dyn_cast<Argument>(P)) {
    Function *F = Param->getParent();
    for (User *U : F->users())
      if (isCallOf(U, F) && Param->getArgNo() < cast<CallBase>(U)->arg_size())
        Inputs.push_back(cast<CallBase>(U)->getArgOperand(Param->getArgNo()));
  }
}

// P's spaces are the union over everything P reaches through its inputs.
// Values that reach each other (PHI cycles, parameters passed round in
// calls) share one answer, so the inputs are walked once, with Tarjan's
// strongly connected components, and every value met is filed with the
// answer of its component. The walk keeps its own stack: input chains can
// be long.
PointerSpaces ModuleMemoryInfo::getPointerSpaces(Value *P) {
  if (!P)
    return 0;
  auto Known = pointerSpacesMap.find(P);
  if (Known != pointerSpacesMap.end())
    return Known->second;

  struct Node {
    Value *value;
    PointerSpaces spaces;
    unsigned index, low;
    unsigned nextInput;
    SmallVector<Value *, 4> inputs;
  };
  std::vector<Node> Nodes;
  DenseMap<Value *, unsigned> NodeOf;
  SmallVector<unsigned, 32> Component, Path;

  auto Enter = [&](Value *V) {
    unsigned N = static_cast<unsigned>(Nodes.size());
    Nodes.push_back({V, 0, N, N, 0, {}});
    getSpaceInputs(V, Nodes[N].spaces, Nodes[N].inputs);
    NodeOf[V] = N;
    Component.push_back(N);
    Path.push_back(N);
  };

  Enter(P);
  while (!Path.empty()) {
    unsigned N = Path.back();
    if (Nodes[N].nextInput < Nodes[N].inputs.size()) {
      Value *In = Nodes[N].inputs[Nodes[N].nextInput++];
      auto Filed = pointerSpacesMap.find(In);
      if (Filed != pointerSpacesMap.end()) {
        Nodes[N].spaces |= Filed->second;
        continue;
      }
      auto It = NodeOf.find(In);
      if (It == NodeOf.end()) {
        Enter(In);
        continue;
      }
      // Not filed yet, so still on the component stack: part of N's cycle.
      Nodes[N].low = std::min(Nodes[N].low, Nodes[It->second].index);
      continue;
    }
    Path.pop_back();
    if (Nodes[N].low == Nodes[N].index) {
      // N heads a component: everything above it on the stack.
      PointerSpaces Spaces = 0;
      for (auto It = Component.rbegin(); *It != N; ++It)
        Spaces |= Nodes[*It].spaces;
      Spaces |= Nodes[N].spaces;
      while (true) {
        unsigned Member = Component.pop_back_val();
        Nodes[Member].spaces = Spaces;
        pointerSpacesMap[Nodes[Member].value] = Spaces;
        if (Member == N)
          break;
      }
    }
    if (!Path.empty()) {
      Node &Parent = Nodes[Path.back()];
      Parent.low = std::min(Parent.low, Nodes[N].low);
      Parent.spaces |= Nodes[N].spaces;
    }
  }
  return pointerSpacesMap[P];
}

bool ModuleMemoryInfo::isUsedBeyondPrintf(Value *V) {
  if (!V)
    return false;
  auto It = printfUseMap.find(V);
  if (It != printfUseMap.end())
    return It->second;
  bool Answer = isa<Argument>(V) || isa<CallBase>(V) || usedBeyondPrintf(V);
  printfUseMap[V] = Answer;
  return Answer;
}

// Users are followed through a work list: element-pointer and cast chains
// can be far deeper than the stack.
bool ModuleMemoryInfo::usedBeyondPrintf(Value *V) {
  SmallVector<Value *, 16> Work{V};
  SmallPtrSet<Value *, 16> Visited;
  while (!Work.empty()) {
    Value *Current = Work.pop_back_val();
    for (User *U : Current->users()) {
      if (!Visited.insert(U).second)
        continue;
      auto *I = dyn_cast<Instruction>(U);
      if (!I) {
        Work.push_back(U);
        continue;
      }
      if (auto *Cast = dyn_cast<CastInst>(I)) {
        Type *From = Cast->getSrcTy(), *To = Cast->getDestTy();
        bool SameSizedPointees = From->isPointerTy() && To->isPointerTy() &&
                                 getBaseScalarType(From)->getPrimitiveSizeInBits() ==
                                     getBaseScalarType(To)->getPrimitiveSizeInBits();
        if (!SameSizedPointees)
          return true;
        Work.push_back(I);
        continue;
      }
      if (auto *Call = dyn_cast<CallBase>(I)) {
        StringRef Name = demangledCalleeName(*Call);
        if (Name == "printf" || Name == "__rsDebug")
          continue;
        return true;
      }
      if (isa<LoadInst>(I) || isa<ExtractElementInst>(I) || isa<ExtractValueInst>(I))
        continue;
      if (auto *Store = dyn_cast<StoreInst>(I)) {
        if (Store->getPointerAddressSpace() == 0)
          return true;
        continue;
      }
      if (isa<ReturnInst>(I))
        return true;
      if (isa<PHINode>(I) || isa<SelectInst>(I)) {
        if (!getUniqueUnderlyingObject(I))
          return true;
        continue;
      }
      Work.push_back(I);
    }
  }
  return false;
}

bool ModuleMemoryInfo::isUsedInCallTree(Value *V, const Function *F,
                                        const CallGraphInfo &CallGraph) {
  auto Key = std::make_pair(static_cast<const Value *>(V), F);
  auto It = callTreeUseMap.find(Key);
  if (It != callTreeUseMap.end())
    return It->second;
  if (V->use_empty())
    return callTreeUseMap[Key] = false;
  return isUsedInCallTree(V, F, getCallTree(CallGraph, F));
}

bool ModuleMemoryInfo::isUsedInCallTree(Value *V, const Function *F, const CallTree &Tree) {
  auto [It, New] = callTreeUseMap.try_emplace({V, F}, false);
  if (New)
    It->second = any_of(V->users(), [&](User *U) { return isUsedWithinTree(Tree, U); });
  return It->second;
}

unsigned ModuleMemoryInfo::getPrivateMemorySize(Function *F) {
  if (!F)
    return 0;
  auto It = privateSizeMap.find(F);
  if (It != privateSizeMap.end())
    return It->second;
  uint64_t Size = privateMemorySize(F);
  unsigned Answer;
  if (Size > std::numeric_limits<unsigned>::max()) {
    reportCompileError(F->getContext(), PrivateSizeOverflowMessage);
    Answer = 0;
  } else {
    Answer = static_cast<unsigned>(Size);
  }
  privateSizeMap[F] = Answer;
  return Answer;
}

uint64_t ModuleMemoryInfo::privateMemorySize(Function *F) {
  bool Overflow = false;
  auto Add = [&](uint64_t A, uint64_t B) {
    bool Sat = false;
    uint64_t R = SaturatingAdd(A, B, &Sat);
    Overflow |= Sat;
    return R;
  };

  uint64_t Floor = 0;
  if (apiKind == API_GLSL) {
    for (Argument &Param : F->args())
      if (Type *Pointee = getPointerElementType(Param.getType()))
        Floor = Add(Floor, typeSizes.getNumDwords(Pointee));
  }

  sizeInProgress.insert(F);
  uint64_t Running = 0, Peak = Floor;
  for (Instruction &I : instructions(*F)) {
    if (auto *Alloca = dyn_cast<AllocaInst>(&I)) {
      // Allocas whose address does not escape live in registers.
      if (isNonEscapingPointer(Alloca))
        continue;
      uint64_t Slots = typeSizes.getNumDwords(Alloca->getAllocatedType());
      if (auto *Count = dyn_cast<ConstantInt>(Alloca->getArraySize())) {
        bool Sat = false;
        Slots = SaturatingMultiply(Slots, Count->getZExtValue(), &Sat);
        Overflow |= Sat;
      }
      Running = Add(Running, Slots);
      Peak = std::max(Peak, Running);
      continue;
    }
    auto *Call = dyn_cast<CallBase>(&I);
    if (!Call)
      continue;
    Function *G = getDirectCallee(*Call);
    if (!G)
      continue;
    if (G == F || sizeInProgress.count(G)) {
      reportCompileError(F->getContext(), msg::OpenCLRecursion);
      continue;
    }
    if (G->getName().startswith("VEM::Anchor"))
      continue;
    Peak = std::max(Peak, Add(Running, getPrivateMemorySize(G)));
  }
  sizeInProgress.erase(F);
  return Overflow ? std::numeric_limits<uint64_t>::max() : Peak;
}

bool ModuleMemoryInfo::checkLargeWorkGroupCallTree(Function *K, const CallGraphInfo &CallGraph) {
  if (!K || isCoefficientUpdateTask(K))
    return false;
  unsigned X = 0, Y = 0, Z = 0;
  getRequiredWorkGroupSize(apiKind, K, X, Y, Z);
  uint64_t Invocations = uint64_t(X) * Y * Z; // 64 bits: a large size must not wrap small
  if (Invocations >= 1 && Invocations <= 128)
    return false;

  static constexpr StringLiteral CollectivePrefixes[] = {
      "work_group_all",     "work_group_any",   "work_group_broadcast",
      "work_group_reduce_", "work_group_scan_", "barrier"};
  for (Function *G : CallGraph.getReachableFunctions(K)) {
    if (!G->isDeclaration())
      continue;
    StringRef Name = demangleBuiltinName(G->getName());
    for (StringRef Prefix : CollectivePrefixes)
      if (Name.startswith(Prefix))
        return true;
    if (!Name.startswith("VEM::SPVBarrier"))
      continue;
    // Execution scopes CrossDevice, Device, Workgroup and QueueFamily; a
    // scope that does not fit 32 bits reads as all ones, which the writer
    // also takes for an execution barrier.
    for (User *U : G->users()) {
      if (!isCallOf(U, G) || cast<CallBase>(U)->arg_size() == 0)
        continue;
      auto *Scope = dyn_cast<ConstantInt>(cast<CallBase>(U)->getArgOperand(0));
      if (!Scope)
        continue;
      auto S = static_cast<int64_t>(Scope->getValue().sextOrTrunc(64).getZExtValue());
      bool FitsWord = S >= INT32_MIN && S <= int64_t(UINT32_MAX);
      uint32_t Word = FitsWord ? static_cast<uint32_t>(S) : 0xFFFFFFFFu;
      if (Word <= 2 || Word == 5 || Word == 0xFFFFFFFFu)
        return true;
    }
  }
  return false;
}

namespace {

void printValueName(raw_ostream &OS, const Value *V) {
  if (!V) {
    OS << "none";
    return;
  }
  V->printAsOperand(OS, /*PrintType=*/false);
}

void printSpaces(raw_ostream &OS, PointerSpaces S) {
  if (!S) {
    OS << "none";
    return;
  }
  const char *Sep = "";
  if (S & PSF_Global) {
    OS << Sep << "global";
    Sep = "|";
  }
  if (S & PSF_Local) {
    OS << Sep << "local";
    Sep = "|";
  }
  if (S & PSF_Private)
    OS << Sep << "private";
}

} // namespace

PreservedAnalyses ModuleMemoryInfoPrinterPass::run(Module &M, ModuleAnalysisManager &) {
  APIInfo Info(M);
  CallGraphInfo CallGraph(M);
  ModuleMemoryInfo MMI(M, Info);
  for (GlobalVariable &G : M.globals()) {
    OS << "global ";
    printValueName(OS, &G);
    OS << ": beyond-printf=" << (MMI.isUsedBeyondPrintf(&G) ? "yes" : "no")
       << " non-escaping=" << (MMI.isNonEscapingPointer(&G) ? "yes" : "no");
    bool First = true;
    for (Function *K : MMI.getEntryPoints()) {
      if (!MMI.isUsedInCallTree(&G, K, CallGraph))
        continue;
      OS << (First ? " used-by=" : ",") << K->getName();
      First = false;
    }
    OS << "\n";
  }
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    OS << "function " << F.getName() << ": private=" << MMI.getPrivateMemorySize(&F);
    if (MMI.isEntryPoint(&F))
      OS << " large-work-group-collective="
         << (MMI.checkLargeWorkGroupCallTree(&F, CallGraph) ? "yes" : "no");
    OS << "\n";
    auto PrintPointer = [&](Value &V) {
      if (!V.getType()->isPointerTy())
        return;
      OS << "  ";
      printValueName(OS, &V);
      OS << ": base=";
      printValueName(OS, MMI.getBaseObject(&V));
      OS << " root=";
      printValueName(OS, MMI.getPointerRoot(&V));
      OS << " spaces=";
      printSpaces(OS, MMI.getPointerSpaces(&V));
      OS << " non-escaping=" << (MMI.isNonEscapingPointer(&V) ? "yes" : "no") << "\n";
    };
    for (Argument &A : F.args())
      PrintPointer(A);
    for (Instruction &I : instructions(F))
      if (I.hasName())
        PrintPointer(I);
  }
  return PreservedAnalyses::all();
}

} // namespace pxc
