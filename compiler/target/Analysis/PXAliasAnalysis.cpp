//===- PXAliasAnalysis.cpp - Alias analysis of the shader core's memories -===//
#include "target/Analysis/PXAliasAnalysis.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/PointerUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

AnalysisKey PXAliasAnalysis::Key;

PXAAResult PXAliasAnalysis::run(Module &M, ModuleAnalysisManager &) {
  return PXAAResult(M.getDataLayout());
}

PXAAResult PXAliasAnalysis::run(Function &F, FunctionAnalysisManager &) {
  return PXAAResult(F.getParent()->getDataLayout());
}

namespace {

constexpr unsigned GenericAddressSpace = 4;
constexpr unsigned ConstantAddressSpace = 2;

// The address space of a pointer, or of the elements of a vector of
// pointers.
unsigned addressSpaceOf(const Value *Ptr) {
  Type *T = Ptr->getType()->getScalarType();
  if (auto *PT = dyn_cast<PointerType>(T))
    return PT->getAddressSpace();
  return 0;
}

bool isSeparateSpacePair(unsigned A, unsigned B) {
  if (A == B || A == GenericAddressSpace || B == GenericAddressSpace)
    return false;
  // Spaces 1 and 33 are views of the same memory.
  return !((A == 1 && B == 33) || (A == 33 && B == 1));
}

bool isKernelArgument(const Value *V) {
  const auto *A = dyn_cast<Argument>(V);
  return A && A->getParent()->getCallingConv() == CallingConv::SPIR_KERNEL;
}

bool hasPointerParamIn(const Function &F, unsigned AS) {
  for (const Argument &A : F.args())
    if (auto *PT = dyn_cast<PointerType>(A.getType()))
      if (PT->getAddressSpace() == AS)
        return true;
  return false;
}

// Adds the functions whose instructions use V, directly or through
// constant expressions. False when V hides in a global's initial value,
// where any code may load it from.
bool collectUsingFunctions(const Value *V, SmallPtrSetImpl<const Function *> &Functions) {
  SmallVector<const Value *, 8> Worklist{V};
  SmallPtrSet<const Value *, 8> Seen{V};
  while (!Worklist.empty()) {
    for (const User *U : Worklist.pop_back_val()->users()) {
      if (const auto *I = dyn_cast<Instruction>(U))
        Functions.insert(I->getFunction());
      else if (isa<GlobalValue>(U))
        return false;
      else if (isa<Constant>(U) && Seen.insert(U).second)
        Worklist.push_back(U);
    }
  }
  return true;
}

// The functions that may name Loc's memory in their code: those using
// its pointer or the objects it comes from. When an object is no global or
// stack slot (an argument, a loaded pointer), the memory may be any global
// of the location's space, so the users of all of those count. False when
// the memory may be reached through a global's initial value.
bool collectFunctionsNaming(const MemoryLocation &Loc, unsigned AS, const Module &M,
                            SmallPtrSetImpl<const Function *> &Functions) {
  if (!collectUsingFunctions(Loc.Ptr, Functions))
    return false;
  SmallVector<const Value *, 4> Objects;
  getUnderlyingObjects(Loc.Ptr, Objects);
  bool AnyGlobalOfSpace = false;
  for (const Value *Object : Objects) {
    if (isa<GlobalVariable>(Object) || isa<AllocaInst>(Object)) {
      if (!collectUsingFunctions(Object, Functions))
        return false;
    } else {
      AnyGlobalOfSpace = true;
    }
  }
  if (AnyGlobalOfSpace)
    for (const GlobalVariable &G : M.globals())
      if (G.getAddressSpace() == AS && !collectUsingFunctions(&G, Functions))
        return false;
  return true;
}

// Whether Callee, or any function it reaches through calls, names Loc's
// memory or calls something that may touch it (DeclarationTouches answers
// for declarations).
bool callTreeMayTouch(const Function &Callee, const MemoryLocation &Loc, unsigned AS,
                      function_ref<bool(const CallBase &)> DeclarationTouches) {
  SmallPtrSet<const Function *, 8> Naming;
  if (!collectFunctionsNaming(Loc, AS, *Callee.getParent(), Naming))
    return true;
  SmallVector<const Function *, 8> Worklist{&Callee};
  SmallPtrSet<const Function *, 8> Reached{&Callee};
  while (!Worklist.empty()) {
    const Function *F = Worklist.pop_back_val();
    if (Naming.count(F))
      return true;
    for (const Instruction &I : instructions(*F)) {
      const auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || Call->doesNotAccessMemory())
        continue;
      const auto *Inner =
          dyn_cast<Function>(Call->getCalledOperand()->stripPointerCastsAndAliases());
      if (!Inner)
        return true;
      if (Inner->isDeclaration()) {
        if (DeclarationTouches(*Call))
          return true;
      } else if (Reached.insert(Inner).second) {
        Worklist.push_back(Inner);
      }
    }
  }
  return false;
}

} // namespace

AliasResult PXAAResult::alias(const MemoryLocation &LocA, const MemoryLocation &LocB,
                              AAQueryInfo &) {
  if (isSeparateSpacePair(addressSpaceOf(LocA.Ptr), addressSpaceOf(LocB.Ptr)))
    return AliasResult::NoAlias;

  Value *ObjA = pxc::getUniqueUnderlyingObject(const_cast<Value *>(LocA.Ptr));
  Value *ObjB = pxc::getUniqueUnderlyingObject(const_cast<Value *>(LocB.Ptr));
  if (!ObjA || !ObjB || ObjA == ObjB)
    return AliasResult::MayAlias;
  bool GlobalA = isa<GlobalVariable>(ObjA), GlobalB = isa<GlobalVariable>(ObjB);
  if (GlobalA && GlobalB)
    return AliasResult::NoAlias;
  // A kernel's arguments come from the host and never point to the
  // program's own globals; an argument of any other function may.
  if ((GlobalA && isKernelArgument(ObjB)) || (GlobalB && isKernelArgument(ObjA)))
    return AliasResult::NoAlias;
  return AliasResult::MayAlias;
}

bool PXAAResult::pointsToConstantMemory(const MemoryLocation &Loc, AAQueryInfo &, bool) {
  const Value *Obj = getUnderlyingObject(Loc.Ptr, 6);
  if (addressSpaceOf(Obj) == ConstantAddressSpace && Obj->getType()->isPtrOrPtrVectorTy())
    return true;
  if (const auto *GV = dyn_cast<GlobalVariable>(Obj))
    return GV->isConstant();
  if (const auto *A = dyn_cast<Argument>(Obj)) {
    if (A->getParent()->getCallingConv() != CallingConv::SPIR_KERNEL)
      return false;
    return A->hasNoAliasAttr() && A->onlyReadsMemory();
  }
  return false;
}

ModRefInfo PXAAResult::getModRefInfo(const CallBase *Call, const MemoryLocation &Loc,
                                     AAQueryInfo &AAQI) {
  // A callee we cannot see (indirect, or a cast of something that is no
  // function) may touch anything.
  const auto *Callee = dyn_cast<Function>(Call->getCalledOperand()->stripPointerCastsAndAliases());
  if (!Callee)
    return ModRefInfo::ModRef;
  if (Callee->getMetadata(LLVMContext::MD_unpredictable))
    return ModRefInfo::ModRef;

  const unsigned AS = addressSpaceOf(Loc.Ptr);
  StringRef Name = pxc::demangleBuiltinName(Callee->getName());

  if ((Name == "barrier" || Name == "mem_fence") && Call->arg_size() > 0) {
    if (const auto *Flags = dyn_cast<ConstantInt>(Call->getArgOperand(0))) {
      if (Flags->getValue().ule(15)) {
        uint64_t Fence = Flags->getZExtValue();
        // A local fence orders nothing in private or global memory, a global
        // fence nothing in private or local memory.
        if (Fence == 1 && (AS == 0 || AS == 1))
          return ModRefInfo::NoModRef;
        if (Fence == 2 && (AS == 0 || AS == 3))
          return ModRefInfo::NoModRef;
      }
    }
  }

  if (!Callee->isDeclaration()) {
    const Module *M = Callee->getParent();
    if (!M->getNamedMetadata("ModRef.NoAddressSpaceCast") ||
        !M->getNamedMetadata("ModRef.NoFunctionRetruningPtr"))
      return ModRefInfo::ModRef;
    if (hasPointerParamIn(*Callee, AS))
      return ModRefInfo::ModRef;
    // The memory may be named through a constant expression, or by any
    // function the callee calls.
    auto DeclarationTouches = [&](const CallBase &Inner) {
      return isModOrRefSet(getModRefInfo(&Inner, Loc, AAQI));
    };
    return callTreeMayTouch(*Callee, Loc, AS, DeclarationTouches) ? ModRefInfo::ModRef
                                                                  : ModRefInfo::NoModRef;
  }

  if (Callee->isIntrinsic())
    return ModRefInfo::ModRef;

  size_t Cut = Name.find("_.", 5);
  if (Cut != StringRef::npos)
    Name = Name.take_front(Cut);
  Optional<pxc::BuiltinMemoryClass> Class = pxc::lookupBuiltinMemoryClass(Name);
  if (!Class)
    return ModRefInfo::ModRef;
  switch (*Class) {
  case pxc::BuiltinMemoryClass::NoMemory:
    return ModRefInfo::NoModRef;
  case pxc::BuiltinMemoryClass::PointerParams:
    return hasPointerParamIn(*Callee, AS) ? ModRefInfo::ModRef : ModRefInfo::NoModRef;
  case pxc::BuiltinMemoryClass::ObjectArguments:
    if (!isa<GlobalVariable>(Loc.Ptr) && !isa<AllocaInst>(Loc.Ptr))
      return ModRefInfo::ModRef;
    for (const Use &Arg : Call->args())
      if (Arg.get() == Loc.Ptr)
        return ModRefInfo::ModRef;
    return ModRefInfo::NoModRef;
  case pxc::BuiltinMemoryClass::AnyMemory:
    return ModRefInfo::ModRef;
  }
  return ModRefInfo::ModRef;
}

Optional<BuiltinMemoryClass> lookupBuiltinMemoryClass(StringRef Name) {
  static const StringMap<BuiltinMemoryClass> Table = [] {
    struct Row {
      const char *Name;
      BuiltinMemoryClass Class;
    };
    using C = BuiltinMemoryClass;
    static const Row Rows[] = {
        {"VEM::AnchorPtr", C::NoMemory},
        {"VEM::GenerateZOutput", C::NoMemory},
        {"VEM::GetImageTexelAddress", C::NoMemory},
        {"VEM::GetViewIndexFragment", C::NoMemory},
        {"VEM::GetViewIndexVertex", C::NoMemory},
        {"VEM::ImageLevels", C::NoMemory},
        {"VEM::ImageFmt", C::NoMemory},
        {"VEM::ImageSamples", C::NoMemory},
        {"VEM::InterPolate", C::NoMemory},
        {"VEM::PatchConst", C::NoMemory},
        {"VEM::PixelPack", C::NoMemory},
        {"VEM::PixelUnpack", C::NoMemory},
        {"VEM::Sample", C::NoMemory},
        {"VEM::SampleLOD", C::NoMemory},
        {"VEM::SamplerMinMaxEn", C::NoMemory},
        {"VEM::SaveFragDepth", C::NoMemory},
        {"VEM::SaveLinkOutFragDepth", C::NoMemory},
        {"VEM::SaveLinkOutSampleMask", C::NoMemory},
        {"VEM::Atomic", C::PointerParams},
        {"VEM::ConstantBufferIndex", C::PointerParams},
        {"VEM::LoadWithOffset", C::PointerParams},
        {"VEM::SaveSampleMask", C::PointerParams},
        {"VEM::StoreWithOffset", C::PointerParams},
        {"VEM::AnchorVal", C::ObjectArguments},
        {"VEM::EmitVertex", C::AnyMemory},
        {"VEM::EndPrimitive", C::AnyMemory},
        {"VEM::EmitStreamVertex", C::AnyMemory},
        {"VEM::EndStreamPrimitive", C::AnyMemory},
        {"VEM::GetMiscTimer", C::AnyMemory},
        {"VEM::GetPRGIsProtected", C::AnyMemory},
        {"VEM::GetTrueHalf", C::AnyMemory},
        {"VEM::MOVVI", C::AnyMemory},
        {"VEM::SPVBarrier", C::AnyMemory},
        {"VEM::SPVtargetRead", C::AnyMemory},
        {"VEM::subgroupBallot", C::AnyMemory},
        {"VEM::subgroupElect", C::AnyMemory},
        {"VEM::subgroupEqual", C::AnyMemory},
        {"VEM::subgroupShuffle", C::AnyMemory},
        {"VEM::TexelAtomic", C::AnyMemory},
        {"VEM::TexelStore", C::AnyMemory},
        {"VEM::TexWrite", C::AnyMemory},
        {"VEM::UpdateSamplePosition", C::AnyMemory},
    };
    StringMap<BuiltinMemoryClass> Map;
    for (const Row &R : Rows)
      Map[R.Name] = R.Class;
    return Map;
  }();
  auto It = Table.find(Name);
  if (It == Table.end())
    return None;
  return It->second;
}

} // namespace pxc
