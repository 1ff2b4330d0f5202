//===- PXDebugVariableRecords.cpp - Where a kernel's variables live -------===//
//
// A variable's record names each operand that holds it (a location
// attribute per operand) and a type that, for pointers, says which memory
// the pointer really reaches in the kernel just written.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXDebugInfoBuilder.h"

#include "kld_polyvex.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandBlock.h"
#include "pxwriter/PXOperandFactory.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/IR/Instructions.h"

#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

// Works out which operands of the kernel just written hold a source variable and puts them into
// the variable's record. Values are first indexed by their variable's position in variableValues.
// Per kernel, aliasCandidates narrows the variables down, buildAliases lists their distinct
// operands, and buildVariableDie turns that list into location attributes and a type reference.
// For pointers, choosePointerVariant reads the same list to pick a type for the memory reached, so
// the aliases must be built before the record.
constexpr uint32_t LocationAttribute = 0x02;
constexpr uint32_t TypeAttribute = 0x49;
constexpr uint32_t PrivateKind = 14;
constexpr uint32_t LocalKind = 20;

// Compares what the operands describe rather than the objects, so two objects for one register
// count as the same. The value field is left out, which lets two IR values in one register match.
// indexOperand is compared by address: equal index operands in different objects keep the pair
// apart.
bool sameOperand(const PXOperand *A, const PXOperand *B) {
  if (A == B)
    return true;
  if (!A || !B)
    return false;
  return A->registerKind == B->registerKind && A->dataType == B->dataType &&
         A->componentCount == B->componentCount && A->registerNumber == B->registerNumber &&
         A->pointerClass == B->pointerClass && A->swizzle == B->swizzle && A->bank == B->bank &&
         A->indexOperand == B->indexOperand;
}

// The address space of V's pointer type, or -1 when V is no pointer.
int pointerSpace(const Value *V) {
  // A vector of pointers gives -1 as well, since isPointerTy holds for plain pointers alone.
  if (!V || !V->getType()->isPointerTy())
    return -1;
  return static_cast<int>(V->getType()->getPointerAddressSpace());
}

// Location blocks at an attribute's value bytes.
void fillOperandLocation(const PXOperand &Op, uint8_t *At) {
  fillLocationBlock(Op, *reinterpret_cast<PolyvexOperand *>(At));
}

void fillMemoryLocation(uint32_t Kind, uint32_t Bank, uint8_t *At) {
  fillMemoryBlock(Kind, Bank, *reinterpret_cast<PolyvexOperand *>(At));
}

// Copying bytes keeps the write valid whatever the alignment of At.
void putWord(uint8_t *At, uint32_t Word) { std::memcpy(At, &Word, sizeof(Word)); }

// Offsets in the attribute's value bytes (the value starts at +24).
constexpr size_t SecondBlock = sizeof(PolyvexOperand);       // +68
constexpr size_t CountAfterTwo = 2 * sizeof(PolyvexOperand); // +112

} // namespace

void PXDebugInfoBuilder::indexAliasCandidates() {
  APIKind Kind = apiInfo.getKind();
  // Positions from an earlier run could point at other variables once variableValues has changed,
  // so both indexes start empty.
  operandValuePositions.clear();
  samplerVariablePositions.clear();
  unsigned Position = 0;
  for (auto &[Variable, Values] : variableValues) {
    (void)Variable;
    for (const Value *X : Values) {
      // The same test in buildAliases decides where a value is looked up; the two must stay alike,
      // or a variable could be passed over. Positions only rise, so a look at the last one is
      // enough to list a sampler variable once: two samplers of the variable at position 3 add a
      // single 3.
      if (isImageValue(Kind, X) || !isSamplerValue(Kind, X))
        operandValuePositions[X].push_back(Position);
      else if (samplerVariablePositions.empty() || samplerVariablePositions.back() != Position)
        samplerVariablePositions.push_back(Position);
    }
    ++Position;
  }
}

// Only a variable with a value in the kernel's operand map, or a sampler,
// can gain an alias; every kernel passes over every variable of the program,
// so the others are only reset, without asking about each of their values.
BitVector PXDebugInfoBuilder::aliasCandidates() const {
  // Bits follow the iteration order of variableValues, as the positions in both indexes do. The
  // map must therefore stay unchanged from indexing until buildAliases has tested the bits.
  BitVector Candidates(unsigned(variableValues.size()));
  for (unsigned Position : samplerVariablePositions)
    Candidates.set(Position);
  if (operands)
    for (const auto &[X, Op] : operands->getValueMap()) {
      if (!Op)
        continue;
      auto Found = operandValuePositions.find(X);
      if (Found != operandValuePositions.end())
        for (unsigned Position : Found->second)
          Candidates.set(Position);
    }
  return Candidates;
}

void PXDebugInfoBuilder::buildAliases() {
  APIKind Kind = apiInfo.getKind();
  const BitVector Candidates = aliasCandidates();
  unsigned Position = 0;
  for (auto &[Variable, Values] : variableValues) {
    // This happens before the candidate test because the record and aliases of the previous kernel
    // would otherwise pass for this kernel's.
    Variable->die = nullptr;
    Variable->aliases.clear();
    // The position is stepped inside the test, ahead of the continue, so it keeps pace with the
    // map for skipped variables too.
    if (!Candidates.test(Position++))
      continue;
    for (const Value *X : Values) {
      const PXOperand *Op = nullptr;
      // Images live in the value map too; samplers in the kernel's sampler
      // bindings.
      if (isImageValue(Kind, X) || !isSamplerValue(Kind, X))
        Op = operands ? operands->lookupValue(X) : nullptr;
      else if (records)
        Op = records->findSampler(X);
      if (!Op)
        continue;
      bool Known = llvm::any_of(Variable->aliases, [&](const PXDebugOperand *Alias) {
        return sameOperand(Alias->operand, Op);
      });
      auto *S = make<PXDebugOperand>(PXDK_Operand);
      S->operand = Op;
      S->name = X->getName().str();
      if (!Known) {
        Variable->aliases.push_back(S);
        continue;
      }
      // A second name of a register already listed is no entry at all.
      numbers.erase(S);
      // Takes S, made just above, back out of the entry list. That is right only while S is the
      // last entry, so nothing else may be made between the make call and this line.
      entries.pop_back();
    }
  }
}

void PXDebugInfoBuilder::buildVariableDie(PXDebugVariable *V) {
  PolyvexDebugDie *Die = newDie(V, V->dwarfTag);
  V->die = Die;
  if (!V->name.empty())
    addString(Die, 0x03, V->name);
  if (!V->directory.empty())
    addString(Die, 0x1b, V->directory);
  if (!V->fileName.empty())
    addString(Die, 0x3a, V->fileName);
  addConstant(Die, 0x3b, V->line);
  if (V->isDeclared)
    addConstant(Die, 0x3c, 1);

  PXDebugEntry *T = V->type;
  auto *Stripped = dyn_cast_or_null<PXDebugBaseType>(stripTypeQualifiers(T));
  bool IsPointer = Stripped && Stripped->dwarfTag == dwarf_tag::Pointer;
  // One register per 32 bits: a registerSize of 128 gives 4. A missing type, or one that is no
  // base type once its qualifiers are stripped, gives 0.
  uint32_t Registers = Stripped ? Stripped->registerSize / 32 : 0;

  for (PXDebugOperand *Alias : V->aliases) {
    const PXOperand &O = *Alias->operand;
    const Value *X = O.value;
    int Space = pointerSpace(X);
    // A memory address holding a variable that is no pointer takes form 4: one location block,
    // then the component count, then a 1.
    if (O.pointerClass == PXPC_MemoryAddress && !IsPointer) {
      PolyvexDebugAttribute *A = addAttribute(Die, LocationAttribute, 4);
      // addAttribute can return null; the alias then goes without a location and the loop moves
      // on.
      if (A) {
        fillOperandLocation(O, A->value.bytes);
        putWord(A->value.bytes + SecondBlock, O.componentCount);
        putWord(A->value.bytes + SecondBlock + 4, 1);
      }
      continue;
    }
    bool HeldInMemory = Space == addrspace::Private || Space == addrspace::Local;
    // A pointer variable comes here only when its value is an alloca or a load; other pointers in
    // operand storage fall through to the flagged form below. HeldInMemory must be tested first:
    // it is false for a null X, which isa does not accept.
    if (O.pointerClass == PXPC_OperandStorage && HeldInMemory &&
        (!IsPointer || isa<AllocaInst>(X) || isa<LoadInst>(X))) {
      Value *Base = memoryInfo.getBaseObject(const_cast<Value *>(X));
      uint32_t Bank = O.bank;
      // A local variable takes the bank of its buffer, or 0 when none is found. A private one
      // keeps the operand's own bank unless a non-zero private block is known for its base.
      if (Space == addrspace::Local) {
        const PXOperand *Buffer = records && Base ? records->findLocalBuffer(Base) : nullptr;
        Bank = Buffer ? Buffer->bank : 0;
      } else if (records && Base) {
        if (uint32_t Block = records->findPrivateBlock(Base))
          Bank = Block;
      }
      // Form 5 holds two blocks and a word: the operand with the address, the memory it points
      // into, and the register count behind both.
      PolyvexDebugAttribute *A = addAttribute(Die, LocationAttribute, 5);
      if (A) {
        fillOperandLocation(O, A->value.bytes);
        fillMemoryLocation(Space == addrspace::Local ? LocalKind : PrivateKind, Bank,
                           A->value.bytes + SecondBlock);
        putWord(A->value.bytes + CountAfterTwo, Registers);
      }
      continue;
    }
    const PXOperand *Described = &O;
    uint32_t Flag = 0;
    if (O.pointerClass == PXPC_OperandStorage && IsPointer) {
      Flag = 1;
    } else if (O.pointerClass == PXPC_OperandStorage && Space == addrspace::Constant) {
      // A constant-space value is described by the operand stored for its base global, when there
      // is one, instead of by the operand at hand.
      Value *Base = memoryInfo.getBaseObject(const_cast<Value *>(X));
      if (const PXOperand *Stored = records && Base ? records->findGlobalOperand(Base) : nullptr)
        Described = Stored;
    } else if (O.pointerClass == PXPC_None && O.indexOperand && !IsPointer &&
               pointerSpace(O.indexOperand->value) == addrspace::Local) {
      // An operand indexed by a local pointer also takes form 5, with the index operand in the
      // first block and the operand itself in the second.
      PolyvexDebugAttribute *A = addAttribute(Die, LocationAttribute, 5);
      if (A) {
        fillOperandLocation(*O.indexOperand, A->value.bytes);
        fillOperandLocation(O, A->value.bytes + SecondBlock);
        putWord(A->value.bytes + CountAfterTwo, Registers);
      }
      continue;
    }
    // The remaining cases take form 3: one block, the register count and a 1. The flag is 1 just
    // for pointers in operand storage.
    PolyvexDebugAttribute *A = addAttribute(Die, LocationAttribute, 3);
    if (A) {
      A->locationFlag = Flag;
      fillOperandLocation(*Described, A->value.bytes);
      putWord(A->value.bytes + SecondBlock, Registers);
      putWord(A->value.bytes + SecondBlock + 4, 1);
    }
  }

  PXDebugEntry *E = choosePointerVariant(V, T);
  addReference(Die, TypeAttribute, E);
  // Variants picked above can be new and have no record yet; a type shared with an earlier
  // variable keeps the one it has.
  if (E && !E->die)
    buildDie(E);
}

// The type a variable's record names: for a pointer, the variant that says
// which memory it reaches in the kernel being finished.
PXDebugEntry *PXDebugInfoBuilder::choosePointerVariant(PXDebugVariable *V, PXDebugEntry *T) {
  // T comes back unchanged unless it is a derived type that is a pointer beneath its qualifiers.
  auto *Pointer = dyn_cast_or_null<PXDebugDerivedType>(stripTypeQualifiers(T));
  if (!isa_and_nonnull<PXDebugDerivedType>(T) || !Pointer ||
      Pointer->dwarfTag != dwarf_tag::Pointer)
    return T;

  // A constant-space pointer that reaches more than printf's strings reads
  // memory of the global layout.
  if (currentKernel && T == Pointer && Pointer->addressSpace == addrspace::Constant) {
    bool ReachesMemory = false;
    for (PXDebugOperand *Alias : V->aliases) {
      Value *Base = memoryInfo.getBaseObject(Alias->operand->value);
      if (auto *Slot = dyn_cast_or_null<AllocaInst>(Base)) {
        StoreInst *FirstStore = nullptr;
        // The slot of a pointer variable says nothing about the memory reached, so the value
        // stored into it is followed instead. The store taken is the first in the slot's use list,
        // which need not be program order.
        for (User *U : Slot->users())
          if (auto *S = dyn_cast<StoreInst>(U); S && S->getPointerOperand() == Slot) {
            FirstStore = S;
            break;
          }
        Base = FirstStore ? memoryInfo.getBaseObject(FirstStore->getValueOperand()) : nullptr;
      }
      // An unknown base, such as a slot without a store, counts as memory. One such alias settles
      // it for the variable.
      if (!Base || memoryInfo.isUsedBeyondPrintf(Base)) {
        ReachesMemory = true;
        break;
      }
    }
    if (ReachesMemory) {
      PXDebugEntry *&Variant = pointerVariants[Pointer];
      if (!Variant) {
        // The pointer is cloned, not changed, since other variables may name the original; the
        // copy is kept per pointer type and reused.
        auto *Copy = cast<PXDebugDerivedType>(cloneEntry(Pointer));
        Copy->addressSpace = addrspace::Global;
        PXDebugEntry *Pointee = Pointer->derivedFrom;
        // When the pointee is a copy whose origin already has a memory layout, the origin is used,
        // so both share that layout.
        if (auto Origin = spaceCopyOrigin.find(Pointee); Origin != spaceCopyOrigin.end())
          if (memoryLayouts.count(Origin->second))
            Pointee = const_cast<PXDebugEntry *>(Origin->second);
        Copy->derivedFrom = getMemoryLayoutType(Pointee);
        if (Pointer->parent)
          Pointer->parent->attach(Copy);
        Variant = Copy;
      }
      return Variant;
    }
  }

  for (PXDebugOperand *Alias : V->aliases) {
    const PXOperand *O = Alias->operand;
    if (Pointer->addressSpace == addrspace::Local) {
      Value *Base = memoryInfo.getBaseObject(O->value);
      const PXOperand *Buffer = records && Base ? records->findLocalBuffer(Base) : nullptr;
      uint32_t Bank = Buffer ? Buffer->bank : 0;
      // For a local pointer the first alias decides, whatever the others hold; bank 0 means no
      // buffer was found and leaves the plain pointer type.
      return Bank ? getAddressSpaceVariant(Pointer, Bank) : Pointer;
    }
    if (O->pointerClass != PXPC_OperandStorage)
      return T;
    int Space = pointerSpace(O->value);
    Value *Base = memoryInfo.getBaseObject(O->value);
    const PXOperand *Q = nullptr;
    if (Base && Space == addrspace::Constant)
      Q = records ? records->findGlobalOperand(Base) : nullptr;
    else if (Base && Space == addrspace::Private)
      Q = operands ? operands->lookupValue(Base) : nullptr;
    if (!Q)
      return T;
    if (Pointer->addressSpace == addrspace::Constant) {
      auto &Variants = operandVariants[Pointer];
      // One copy per distinct stored operand: two variables whose constants lie in equal operands
      // share a type.
      for (auto &[Held, Variant] : Variants)
        if (sameOperand(Held, Q))
          return Variant;
      auto *Copy = cast<PXDebugDerivedType>(cloneEntry(Pointer));
      Copy->derivedFrom = cloneTypeTree(Copy->derivedFrom);
      attachNextTo(Copy, Pointer);
      Copy->locationOperand = Q;
      Variants.push_back({Q, Copy});
      return Copy;
    }
    if (Pointer->addressSpace == addrspace::Private && records && Q->value) {
      if (uint32_t Bank = records->findPrivateBlock(memoryInfo.getBaseObject(Q->value)))
        return getAddressSpaceVariant(Pointer, Bank);
      // Without a private block for this alias, the next one may still supply it; T is the answer
      // when none does.
      continue;
    }
  }
  return T;
}

} // namespace pxc
