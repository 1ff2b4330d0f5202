//===- PXAliasAnalysis.cpp - Alias analysis of the shader core's memories -===//
#include "target/Analysis/PXAliasAnalysis.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Analysis/PointerUtils.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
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

bool isUsedInside(const Value *Ptr, const Function &F) {
  for (const User *U : Ptr->users())
    if (const auto *I = dyn_cast<Instruction>(U))
      if (I->getFunction() == &F)
        return true;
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
                                     AAQueryInfo &) {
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
    if (hasPointerParamIn(*Callee, AS) || isUsedInside(Loc.Ptr, *Callee))
      return ModRefInfo::ModRef;
    return ModRefInfo::NoModRef;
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
