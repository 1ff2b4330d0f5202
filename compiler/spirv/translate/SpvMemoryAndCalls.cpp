//===- SpvMemoryAndCalls.cpp - Loads, stores, scopes and built-in calls ---===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {
// Storage buffers of bounded (160-bit) pointers; memory is reached through
// address space 1.
constexpr unsigned BoundedStorageBufferSpace = 33;
constexpr unsigned GlobalSpace = 1;
} // namespace

// Splits the memory operands so that a copy can treat its two sides differently: the source
// operands and the scope made visible go to the load, the target operands and the scope made
// available go to the store. Sequential consistency is not set here and keeps its default.
SpvAccessRecord SpvAccessRecord::fromInstruction(const SpvInstruction &Inst) {
  const SpvMemoryAccess Operands(Inst);
  SpvAccessRecord Record;
  auto fill = [](SpvAccessHalf &Half, const SpvMemoryOperands &From, SpvObject *Scope) {
    Half.Volatile = From.Volatile;
    Half.Alignment = From.Alignment;
    Half.Nontemporal = From.Nontemporal;
    Half.Scope = Scope;
  };
  fill(Record.Load, Operands.Source, Operands.Source.VisibleScope);
  fill(Record.Store, Operands.Target, Operands.Target.AvailableScope);
  return Record;
}

LoadInst *SpvToLlvmTranslator::loadWithAccess(Type *Type, Value *Pointer,
                                              const SpvAccessRecord &Access,
                                              SpvObject *SpvPointer) {
  // Works on a copy, because the alignment may be filled in below and the caller's record has to
  // stay as it is.
  SpvAccessHalf Half = Access.Load;
  if (Pointer->getType()->getPointerAddressSpace() == BoundedStorageBufferSpace &&
      !Module.usesBoundedStorageBufferPointers()) {
    Pointer = Builder.CreateAddrSpaceCast(Pointer, PointerType::get(Type, GlobalSpace));
    // An alignment on the instruction wins; otherwise the one known for the SPIR-V pointer is
    // used. With neither, the load keeps the builder's default.
    if (!Half.Alignment && SpvPointer)
      Half.Alignment = getPointerAlignment(SpvPointer);
  }
  LoadInst *Load = Builder.CreateLoad(Type, Pointer);
  applyMemoryAccess(Load, Half);
  annotateAliasing(Load, SpvPointer);
  return Load;
}

StoreInst *SpvToLlvmTranslator::storeWithAccess(Value *Value, llvm::Value *Pointer,
                                                const SpvAccessRecord &Access,
                                                SpvObject *SpvPointer) {
  SpvAccessHalf Half = Access.Store;
  if (Pointer->getType()->getPointerAddressSpace() == BoundedStorageBufferSpace &&
      !(CompileContext && CompileContext->isStorageBufferOption())) {
    // The pointee type comes from the stored value, as there is no separate type parameter like
    // the one loadWithAccess has.
    Pointer = Builder.CreateAddrSpaceCast(Pointer, PointerType::get(Value->getType(), GlobalSpace));
    if (!Half.Alignment && SpvPointer)
      Half.Alignment = getPointerAlignment(SpvPointer);
  }
  StoreInst *Store = Builder.CreateStore(Value, Pointer);
  applyMemoryAccess(Store, Half);
  annotateAliasing(Store, SpvPointer);
  return Store;
}

// Shared by loads and stores; any other instruction is left untouched.
void SpvToLlvmTranslator::applyMemoryAccess(Instruction *Access, const SpvAccessHalf &Half) {
  auto *Load = dyn_cast<LoadInst>(Access);
  auto *Store = dyn_cast<StoreInst>(Access);
  if (!Load && !Store)
    return;
  if (Half.Volatile)
    Load ? Load->setVolatile(true) : Store->setVolatile(true);
  // LLVM expects this metadata to be a node holding the single i32 value 1.
  if (Half.Nontemporal)
    Access->setMetadata(LLVMContext::MD_nontemporal,
                        MDNode::get(Ctx, ConstantAsMetadata::get(Builder.getInt32(1))));
  if (Half.Alignment) {
    // Zero means that no alignment was given and is skipped above. Align accepts powers of two
    // only, hence the conversion first.
    const Align Alignment(getPowerOfTwoAlignment(Half.Alignment));
    Load ? Load->setAlignment(Alignment) : Store->setAlignment(Alignment);
  }
  // A scope alone is enough to make the access atomic: a load with a visible scope becomes an
  // acquire and a store with an available scope a release, unless sequential consistency is asked
  // for. Without a scope the ordering applies system-wide.
  if (Half.Scope || Half.SequentiallyConsistent) {
    AtomicOrdering Ordering = Half.SequentiallyConsistent ? AtomicOrdering::SequentiallyConsistent
                              : Load                      ? AtomicOrdering::Acquire
                                                          : AtomicOrdering::Release;
    const SyncScope::ID Scope = Half.Scope
                                    ? getSyncScope(Ctx, SpvOperand(Half.Scope).getUintValue())
                                    : SyncScope::ID(SyncScope::System);
    if (Load) {
      Load->setAtomic(Ordering, Scope);
    } else {
      Store->setAtomic(Ordering, Scope);
    }
  }
}

// Sub-group scope has no name of its own in the writer: it takes the
// work-group scope, which orders at least as much.
SyncScope::ID SpvToLlvmTranslator::getSyncScope(LLVMContext &Ctx, uint32_t Scope) {
  switch (Scope) {
  case 0: // CrossDevice
    return Ctx.getOrInsertSyncScopeID("all_svm_devices");
  case 1: // Device
  case 5: // QueueFamily
    return SyncScope::System;
  case 2: // Workgroup
  case 3: // Subgroup
    return Ctx.getOrInsertSyncScopeID("work_group");
  // Invocation scope (4) and any unlisted value order nothing beyond the current thread.
  default:
    return SyncScope::SingleThread;
  }
}

// Splits a 32-bit linear index into column and row of rows 8192 wide: 20000 gives <3616, 2>, since
// 2 * 8192 + 3616 = 20000. The shift is logical, so an index with its top bit set counts as a
// large unsigned one.
Value *SpvToLlvmTranslator::splitLow13(Value *Value) {
  Type *I32 = Builder.getInt32Ty();
  llvm::Value *Pair = UndefValue::get(FixedVectorType::get(I32, 2));
  Pair = Builder.CreateInsertElement(Pair, Builder.CreateAnd(Value, Builder.getInt32(8191)),
                                     uint64_t(0));
  return Builder.CreateInsertElement(Pair, Builder.CreateLShr(Value, Builder.getInt32(13)),
                                     uint64_t(1));
}

// Keeps the largest need seen so far, not a sum: calls of both kinds reserve 8. Names are compared
// after demangling, so the parameter codes do not matter, and other callees leave the count
// unchanged.
void SpvToLlvmTranslator::noteReservedTemporaries(Function *Callee) {
  StringRef Name = demangleBuiltinName(Callee->getName());
  uint32_t Needed = 0;
  if (Name.size() >= 11 && (Name.startswith("VEM::GETOCP") || Name.startswith("VEM::GETICP")))
    Needed = 8;
  else if (Name.size() >= 15 && Name.startswith("VEM::PatchConst"))
    Needed = 4;
  ReservedTemporaries = std::max(ReservedTemporaries, Needed);
}

// Declares the built-in on first use and calls it. The function type comes from the LLVM values,
// the mangled name from the SPIR-V types, which also tell signed from unsigned integers; without
// Mangle the types are not looked at.
CallInst *SpvToLlvmTranslator::callBuiltin(StringRef Name, ArrayRef<Value *> Arguments,
                                           ArrayRef<SpvType *> ArgumentTypes, Type *ReturnType,
                                           unsigned AttributeSet, bool Mangle, bool Relaxed) {
  PipelineFlags |= PipelineFeature::LowerBuiltins | PipelineFeature::InterproceduralInline |
                   PipelineFeature::OptimiseLoops;
  std::vector<Type *> Parameters;
  for (Value *Argument : Arguments)
    Parameters.push_back(Argument->getType());
  FunctionType *Type = FunctionType::get(ReturnType, Parameters, false);
  std::string Callee = Name.str();
  if (Mangle) {
    std::string Base = Relaxed ? "l:" + Name.str() : Name.str();
    std::vector<BuiltinParam> Params;
    for (SpvType *ArgumentType : ArgumentTypes) {
      llvm::Type *Translated = translateType(ArgumentType);
      // Gives up before anything has been declared or inserted.
      if (!Translated)
        return nullptr;
      Params.push_back({Translated, hasSignedIntegerElement(ArgumentType)});
    }
    Callee = mangleBuiltinName(Base, Params);
    // Two reads of one image type with equal parameters can differ in what they return. Without
    // the return type in the name they would ask for the same function under two different types.
    if (!ArgumentTypes.empty() && ArgumentTypes.front() &&
        ArgumentTypes.front()->getKind() == SpvObjectKind::TypeImage && !ReturnType->isVoidTy()) {
      raw_string_ostream OS(Callee);
      OS << ".";
      mangleBuiltinParam(OS, {ReturnType, false});
    }
  }
  FunctionCallee Declared =
      LlvmModule->getOrInsertFunction(Callee, Type, getBuiltinAttributes(AttributeSet));
  // A name already taken under another type can come back as something other than a Function, so
  // the cast is checked.
  if (auto *Function = dyn_cast<llvm::Function>(Declared.getCallee()))
    noteReservedTemporaries(Function);
  return Builder.CreateCall(Declared, Arguments);
}

} // namespace pxc
