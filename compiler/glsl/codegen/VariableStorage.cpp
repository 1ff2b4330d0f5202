//===- VariableStorage.cpp - Storage of variables and the entry region ----===//
//
// Local scalars and vectors start as registers: a constant inttoptr of the
// symbol id stands for their address, and their current value is kept
// beside it for as long as the code stays in the block where it was set.
// Only when a read or a write happens in another block does the variable
// get an alloca, which then holds it for good. Every alloca goes to the
// entry block of its function, into the region of allocas and "prologue"
// instructions in front of the body.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/DataConstants.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Decides where a variable's value lives and routes reads and writes to it. declareVariable
// chooses the storage and enters it in symbolValues; storeValue and loadRegister decode the
// address they are given, and materializeRegister turns a register into an alloca once another
// block touches it. They share pendingRegisters, the current value and block of a register, and
// registerAllocas, the slot that replaces it; materializeRegister moves an id from the first map
// to the second. New allocas go to entryRegionEnd, which relies on the test here: an alloca or
// "prologue" metadata makes an instruction part of the region.
bool isEntryRegionInstruction(const Instruction &I) {
  return isa<AllocaInst>(I) || I.getMetadata("prologue");
}

// The precedence is kept as decimal text in the node's first operand. A missing node, an empty
// one, an operand that is no string and text that does not parse all read as 0.
uint32_t prologuePrecedence(const Instruction &I) {
  const MDNode *Node = I.getMetadata("precedence");
  const auto *Text =
      Node && Node->getNumOperands() ? dyn_cast<MDString>(Node->getOperand(0)) : nullptr;
  uint32_t Value = 0;
  // getAsInteger returns true on failure, so this branch also catches malformed or overflowing
  // text.
  if (!Text || Text->getString().getAsInteger(10, Value))
    return 0;
  return Value;
}

// Walks the entry block and stops before the first instruction that is neither an alloca nor a
// prologue instruction of precedence up to Threshold. With Threshold 1 and the sequence alloca,
// prologue 0, prologue 2, the builder is placed in front of the prologue 2 instruction.
PrologueInsertPoint::PrologueInsertPoint(AST_Translator &T, bool InCurrentFunction,
                                         uint32_t Threshold)
    : Guard(T.builder) {
  Function *F =
      InCurrentFunction && T.currentFunction ? T.currentFunction : T.moduleFlags->mainFunction;
  BasicBlock &Entry = F->getEntryBlock();
  auto It = Entry.begin();
  for (; It != Entry.end(); ++It) {
    if (isa<AllocaInst>(*It))
      continue;
    if (!It->getMetadata("prologue") || prologuePrecedence(*It) > Threshold)
      break;
  }
  T.builder.SetInsertPoint(&Entry, It);
}

// Returns the position behind the last region instruction of F, which is where the next alloca
// belongs. Tail is a reference into entryRegionTails, so advancing it in the loop also updates the
// cache. If the cached instruction has moved to another block, the scan starts again at the top.
BasicBlock::iterator AST_Translator::entryRegionEnd(Function *F) {
  BasicBlock &Entry = F->getEntryBlock();
  Instruction *&Tail = entryRegionTails[F];
  // Everything up to the tail is region already; only what was added
  // behind it is looked at, so placing n allocas costs O(n) in all.
  auto It = Tail && Tail->getParent() == &Entry ? std::next(Tail->getIterator()) : Entry.begin();
  for (; It != Entry.end() && isEntryRegionInstruction(*It); ++It)
    Tail = &*It;
  return It;
}

// Precedence 0 is not written, because prologuePrecedence already reads a missing node as 0.
void AST_Translator::markPrologue(Instruction *I, uint32_t Precedence) {
  I->setMetadata("prologue", MDNode::get(*context, {}));
  if (Precedence)
    I->setMetadata("precedence",
                   MDNode::get(*context, {MDString::get(*context, std::to_string(Precedence))}));
}

// Brings the builder, its inserter and mediumPrecision into step with a precision word. GP_None
// enables all fast-math flags, low and medium keep the builder's flags and set the medium mark,
// and other words only clear that mark, leaving flags and FastMathWord as they were.
void AST_Translator::setPrecision(uint32_t PrecisionWord) {
  PrecisionInserter &Inserter = builder.getInserter();
  if (PrecisionWord == GP_None) {
    builder.setFastMathFlags(PrecisionInserter::fastMathFlags(~0u));
    Inserter.FastMathWord = ~0u;
    Inserter.MediumPrecision = false;
    mediumPrecision = 0;
  } else if (PrecisionWord == GP_Low || PrecisionWord == GP_Medium) {
    FastMathFlags Flags = builder.getFastMathFlags();
    // Packs the builder's flags into the inserter's bit layout. With only noNaNs and noInfs set,
    // the word is 0x02 | 0x04 = 0x06.
    uint32_t Word = (Flags.allowReassoc() ? 0x01 : 0) | (Flags.noNaNs() ? 0x02 : 0) |
                    (Flags.noInfs() ? 0x04 : 0) | (Flags.noSignedZeros() ? 0x08 : 0) |
                    (Flags.allowReciprocal() ? 0x10 : 0) | (Flags.allowContract() ? 0x20 : 0) |
                    (Flags.approxFunc() ? 0x40 : 0);
    Inserter.FastMathWord = Word;
    Inserter.MediumPrecision = true;
    mediumPrecision = 1;
  } else {
    Inserter.MediumPrecision = false;
    mediumPrecision = 0;
  }
}

// Falls back to main when no function is current, even if InCurrentFunction is set. The guard puts
// the builder back where the caller had it.
AllocaInst *AST_Translator::createEntryAlloca(Type *T, bool InCurrentFunction, const Twine &Name,
                                              Value *Init) {
  moduleFlags->pipelineFlags |= PipelineFeature::PromoteReadOnlyAllocas;
  Function *F = InCurrentFunction && currentFunction ? currentFunction : moduleFlags->mainFunction;
  IRBuilderBase::InsertPointGuard Guard(builder);
  builder.SetInsertPoint(&F->getEntryBlock(), entryRegionEnd(F));
  AllocaInst *Slot = builder.CreateAlloca(T, nullptr, Name);
  pointerPrecision[Slot] =
      PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
  if (Init) {
    // The builder still stands right behind Slot, so the store follows its alloca. The prologue
    // mark keeps the region unbroken; without it entryRegionEnd would stop at this store and later
    // allocas would go in front of it.
    if (StoreInst *Store = storeValue(Init, Slot, false))
      markPrologue(Store, 0);
    // An initial value that is itself an instruction is marked too, so that the region scan can
    // pass it. Constants and arguments are not part of a block and need no mark.
    if (auto *I = dyn_cast<Instruction>(Init))
      markPrologue(I, 0);
  }
  return Slot;
}

// Returns true only while the address stands for a register without an alloca. On false, a
// non-null *Materialised is the slot to use instead, and null means that Ptr is no register
// address.
bool AST_Translator::decodeRegisterPointer(Value *Ptr, uint32_t &Id, AllocaInst **Materialised) {
  if (Materialised)
    *Materialised = nullptr;
  auto *Cast = dyn_cast<ConstantExpr>(Ptr);
  if (!Cast || Cast->getOpcode() != Instruction::IntToPtr ||
      Ptr->getType()->getPointerAddressSpace() != 0)
    return false;
  auto *Number = dyn_cast<ConstantInt>(Cast->getOperand(0));
  if (!Number)
    return false;
  // getZExtValue may only be called on values that fit 64 bits; wider numbers become ~0u instead.
  Id = Number->getValue().getActiveBits() <= 64 ? uint32_t(Number->getZExtValue()) : ~0u;
  auto Known = registerAllocas.find(Id);
  if (Known != registerAllocas.end()) {
    if (Materialised)
      *Materialised = Known->second;
    return false;
  }
  return true;
}

// A returned slot means the caller must still load from it or store to it. Null means either that
// NewValue was recorded without any instruction or that the id is unknown, which is reported as an
// internal error.
AllocaInst *AST_Translator::materializeRegister(uint32_t Id, Value *NewValue) {
  auto Pending = pendingRegisters.find(Id);
  if (Pending == pendingRegisters.end()) {
    failWithInternalError();
    return nullptr;
  }
  // Within one block, instructions run in order, so replacing the recorded value is enough and no
  // store is needed.
  if (NewValue && builder.GetInsertBlock() == Pending->second.block) {
    Pending->second.value = NewValue;
    return nullptr;
  }
  Function *F = currentFunction ? currentFunction : moduleFlags->mainFunction;
  IRBuilderBase::InsertPointGuard Guard(builder);
  builder.SetInsertPoint(&F->getEntryBlock(), entryRegionEnd(F));
  Value *Old = Pending->second.value;
  AllocaInst *Slot = builder.CreateAlloca(Old->getType(), nullptr);
  pointerPrecision[Slot] =
      PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
  // The value the variable had so far is stored where it became current.
  auto *Defining = dyn_cast<Instruction>(Old);
  // The old value is stored directly behind its definition. Phis must stay together at the top of
  // their block, so for them the store goes behind the whole group. A constant or argument has no
  // defining instruction and is stored at the start of the block where it became current.
  if (Defining && !isa<PHINode>(Defining))
    builder.SetInsertPoint(Defining->getParent(), std::next(Defining->getIterator()));
  else if (Defining)
    builder.SetInsertPoint(Defining->getParent(), Defining->getParent()->getFirstInsertionPt());
  else
    builder.SetInsertPoint(Pending->second.block, Pending->second.block->getFirstInsertionPt());
  StoreInst *Store = builder.CreateStore(Old, Slot);
  // Both may land in the entry block with the store in front of the slot. For example, the undef
  // value of a variable declared there is stored at the block's first insertion point, ahead of
  // the new alloca, and has to move behind it.
  if (Store->getParent() == Slot->getParent() && Store->comesBefore(Slot))
    Store->moveAfter(Slot);
  registerAllocas[Id] = Slot;
  // Old and the block had to be read before this, since erasing invalidates Pending. From here on
  // decodeRegisterPointer returns false for the id and hands out Slot.
  pendingRegisters.erase(Pending);
  return Slot;
}

// Returns null without an error when Ptr is not a register address; an unknown register id is an
// internal error.
Value *AST_Translator::loadRegister(Value *Ptr) {
  uint32_t Id = 0;
  AllocaInst *Slot = nullptr;
  if (decodeRegisterPointer(Ptr, Id, &Slot)) {
    auto Pending = pendingRegisters.find(Id);
    if (Pending == pendingRegisters.end()) {
      failWithInternalError();
      return nullptr;
    }
    if (Pending->second.block == builder.GetInsertBlock())
      return Pending->second.value;
    // The null value bypasses the same-block shortcut, so a known id gets a slot here.
    Slot = materializeRegister(Id, nullptr);
  }
  if (!Slot)
    return nullptr;
  return loadWithPrecisionState(Slot->getAllocatedType(), Slot, false);
}

// A null result is not necessarily a failure: it is also returned when the value was merely
// recorded for a register in the current block.
StoreInst *AST_Translator::storeValue(Value *V, Value *Ptr, bool Volatile) {
  uint32_t Id = 0;
  AllocaInst *Slot = nullptr;
  if (decodeRegisterPointer(Ptr, Id, &Slot)) {
    Slot = materializeRegister(Id, V);
    if (!Slot)
      return nullptr;
  }
  if (Slot)
    Ptr = Slot;
  // A store of another type than the storage's would be invalid IR: the
  // conversions failed to make the value fit.
  if (!Ptr->getType()->isPointerTy() || getPointerElementType(Ptr->getType()) != V->getType()) {
    failWithInternalError();
    return nullptr;
  }
  return builder.CreateStore(V, Ptr, Volatile);
}

// The element pointer takes over the precision state of its base, so accesses through it keep the
// variable's precision.
Value *AST_Translator::emitRecordedInstruction(Value *Ptr, ArrayRef<Value *> Indices,
                                               const Twine &Name) {
  Value *Element = builder.CreateGEP(getPointerElementType(Ptr->getType()), Ptr, Indices, Name);
  return copyPrecisionState(Ptr, Element);
}

// The storage cases are tested in order: no current function, private global, global scope,
// register, and finally an alloca in the current function.
Value *AST_Translator::declareVariable(uint32_t SymbolId, FullySpecifiedType *Record,
                                       uint32_t ForceGlobal, bool Private) {
  Type *T = translateTypeRecord(*Record, Record->arraySize, nullptr);
  if (!T)
    return nullptr;
  Constant *Initial = nullptr;
  if (Record->kind == SK_Variable && Record->type.storageQualifier == GSQ_Const &&
      Record->constantValue) {
    uint32_t Type = Record->type.typeSpecifier;
    Initial = constantFromData(T, Record->constantValue, 0, Type >= ty::Bool && Type <= ty::BVec4,
                               typeTranslator, Record->type.structId);
    if (!Initial) {
      failWithInternalError();
      return nullptr;
    }
  }
  uint32_t Level = 0;
  bool GlobalScope =
      (ForceGlobal && featureFlag) ||
      (SymTabGetScopeLevel(symbolTable, SymbolId, &Level) && Level == symbolTable->baseScope);
  std::string Name = internalVariableName(SymbolId);
  uint32_t Options = state && state->owner ? state->owner->optionFlags : 0;

  Value *Storage = nullptr;
  if (!currentFunction) {
    Storage = createEntryAlloca(T, false, Name, Initial);
    globalScopeValues[SymbolId] = Storage;
  } else if (Private) {
    auto *G = new GlobalVariable(*module, T, false, GlobalValue::InternalLinkage, nullptr, Name,
                                 nullptr, GlobalValue::NotThreadLocal, 0);
    pointerPrecision[G] = symbolPrecisionState(*Record);
    // A global without an initializer would be a mere declaration, which internal linkage does not
    // allow, hence undef when there is no constant.
    G->setInitializer(Initial ? Initial : UndefValue::get(T));
    Storage = G;
  } else if (GlobalScope) {
    // An argument of this name or an earlier global-scope value is reused; only when neither
    // exists is a slot made in main.
    Storage = findNamedValue(Name);
    if (!Storage) {
      Storage = createEntryAlloca(T, false, Name, Initial);
      globalScopeValues[SymbolId] = Storage;
    }
  } else if (!ForceGlobal && !(Options & GLSL_OPTION_PRIVATE_ALLOCAS) && shaderType != 4 &&
             !T->isStructTy() && !T->isArrayTy()) {
    // Undef stands in for a missing initial value, so materializeRegister can take the slot's type
    // from the recorded value.
    pendingRegisters[SymbolId] =
        PendingRegister{builder.GetInsertBlock(), Initial ? Initial : UndefValue::get(T)};
    // Symbol 0x2a gets the address inttoptr (i32 42), from which decodeRegisterPointer reads the
    // id back. No memory exists at that address.
    Storage = ConstantExpr::getIntToPtr(builder.getInt32(SymbolId), T->getPointerTo(0));
    pointerPrecision[Storage] =
        PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
  } else {
    Storage = createEntryAlloca(T, true, Name, Initial);
  }
  symbolValues[SymbolId] = Storage;
  return Storage;
}

// Gives an argument a slot in memory and turns its existing uses into loads. A symbol that already
// has an alloca returns it unchanged, so repeated calls do not add slots.
AllocaInst *AST_Translator::demoteArgument(uint32_t ArgumentIndex, uint32_t SymbolId) {
  auto Known = symbolValues.find(SymbolId);
  if (Known != symbolValues.end())
    if (auto *Slot = dyn_cast_or_null<AllocaInst>(Known->second))
      return Slot;
  if (!currentFunction || ArgumentIndex >= currentFunction->arg_size()) {
    failWithInternalError();
    return nullptr;
  }
  Argument *Arg = currentFunction->getArg(ArgumentIndex);
  // The users are copied before the slot is made, because its initial store also uses Arg and must
  // keep doing so. The copy also allows uses to be replaced during the walk.
  SmallVector<User *, 8> EarlierUsers(Arg->users());
  AllocaInst *Slot = createEntryAlloca(Arg->getType(), true, Arg->getName(), Arg);
  IRBuilderBase::InsertPointGuard Guard(builder);
  Type *T = Arg->getType();
  for (User *U : EarlierUsers) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      continue;
    if (auto *Phi = dyn_cast<PHINode>(I)) {
      for (unsigned K = 0; K < Phi->getNumIncomingValues(); ++K) {
        if (Phi->getIncomingValue(K) != Arg)
          continue;
        // Nothing but phis may precede a phi, so the load goes to the end of the incoming block,
        // where the value is needed.
        builder.SetInsertPoint(Phi->getIncomingBlock(K)->getTerminator());
        Phi->setIncomingValue(K, loadWithPrecisionState(T, Slot, false));
      }
      continue;
    }
    builder.SetInsertPoint(I);
    builder.SetCurrentDebugLocation(I->getDebugLoc());
    I->replaceUsesOfWith(Arg, loadWithPrecisionState(T, Slot, false));
  }
  symbolValues[SymbolId] = Slot;
  return Slot;
}

// Outside main, arguments take priority over global-scope values of the same name, whose allocas
// belong to main and cannot be used from another function.
Value *AST_Translator::findNamedValue(StringRef Name) {
  if (currentFunction && currentFunction != moduleFlags->mainFunction)
    for (Argument &A : currentFunction->args())
      if (A.getName() == Name)
        return &A;
  for (const auto &Entry : globalScopeValues)
    if (Entry.second && Entry.second->getName() == Name)
      return Entry.second;
  return nullptr;
}

// *Record is left untouched for an unknown built-in, but is filled for a known one even if the
// value returned is null.
Value *AST_Translator::findBuiltinValue(uint32_t BuiltinId, FullySpecifiedType **Record) {
  auto Known = builtinValues.find(BuiltinId);
  if (Known == builtinValues.end())
    return nullptr;
  if (Record)
    *Record = Known->second.record;
  Value *V = Known->second.value;
  // Outside main the built-in's storage arrives as a hidden argument of
  // the same name.
  if (V && isa<AllocaInst>(V) && !inMainFunction)
    return findNamedValue(V->getName());
  return V;
}

} // namespace pxc
