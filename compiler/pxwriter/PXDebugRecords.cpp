//===- PXDebugRecords.cpp - A kernel's debug records for the back end -----===//
//
// For each written kernel the entries it needs become DWARF-like records,
// handed over in entry-number order through a heap head cell, and every
// instruction learns the record of its innermost scope. Records, attributes
// and string copies are zero-filled record blocks (recordCalloc), so that
// releaseKernelDebugRecords frees them and the back end reads no
// uninitialised bytes.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXDebugInfoBuilder.h"

#include "kld_polyvex.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXOperandBlock.h"
#include "pxwriter/RecordAllocation.h"

#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

// Works outwards from one kernel's summary: finishKernel starts with the compile unit, used
// globals, called subprograms and the kernel itself, and the build functions recurse through
// parents, types, children and inlined instances. Records refer to each other by entry number, not
// by pointer, so a reference can be written before its target has a record, and cycles end at an
// entry whose die is already set. newDie lists each record in pendingDies, which owns it until
// hand-over, and its entry in entriesWithDies, which fixes the output order. A failed allocation
// sets outOfMemory and the build goes on with null records; finishKernel then discards the whole
// set.
constexpr uint32_t EndOpcode = 140;
// Entry address written for a kernel whose label is 0, that is, one without a recorded start.
constexpr uint32_t NoEntryPc = 0xFFFFFFFFu;
// Memory kinds given to fillMemoryBlock for pointers without an operand of their own: this one for
// address space 0, the next for address space 3.
constexpr uint32_t PrivateMemoryKind = 14;
constexpr uint32_t LocalMemoryKind = 20;

namespace attr {
// The codes below 0x2000 are DWARF's own attribute numbers; the last two lie in the range DWARF
// leaves to vendors.
constexpr uint32_t Name = 0x03;
constexpr uint32_t ByteSize = 0x0b;
constexpr uint32_t BitOffset = 0x0c;
constexpr uint32_t BitSize = 0x0d;
constexpr uint32_t Language = 0x13;
constexpr uint32_t CompDir = 0x1b;
constexpr uint32_t ConstValue = 0x1c;
constexpr uint32_t Inline = 0x20;
constexpr uint32_t LowerBound = 0x22;
constexpr uint32_t Producer = 0x25;
constexpr uint32_t Prototyped = 0x27;
constexpr uint32_t BitStride = 0x2e;
constexpr uint32_t UpperBound = 0x2f;
constexpr uint32_t AbstractOrigin = 0x31;
constexpr uint32_t AddressClass = 0x33;
constexpr uint32_t MemberLocation = 0x38;
constexpr uint32_t DeclFile = 0x3a;
constexpr uint32_t DeclLine = 0x3b;
constexpr uint32_t Declaration = 0x3c;
constexpr uint32_t Encoding = 0x3e;
constexpr uint32_t External = 0x3f;
constexpr uint32_t Type = 0x49;
constexpr uint32_t EntryPc = 0x52;
constexpr uint32_t CallFile = 0x58;
constexpr uint32_t CallLine = 0x59;
constexpr uint32_t Explicit = 0x63;
constexpr uint32_t LinkageName = 0x6e;
constexpr uint32_t PointerLocation = 0x2663;
constexpr uint32_t ElementRegisters = 0x2664;
} // namespace attr

namespace tag {
constexpr uint32_t LexicalBlock = 0x0b;
constexpr uint32_t CompileUnit = 0x11;
constexpr uint32_t InlinedSubroutine = 0x1d;
constexpr uint32_t SubrangeType = 0x21;
constexpr uint32_t Enumerator = 0x28;
constexpr uint32_t FileType = 0x29;
constexpr uint32_t Subprogram = 0x2e;
constexpr uint32_t Namespace = 0x39;
} // namespace tag

// Tells which part of an attribute's value is in use. A string is owned by its attribute and freed
// with it, a reference holds an entry number, and a location holds an operand block followed by
// two words.
enum Form : uint32_t { FormString = 0, FormConstant = 1, FormReference = 2, FormLocation = 3 };

} // namespace

char *copyToCString(const std::string &Text) {
  // The extra byte is the terminator: the block comes zero-filled, so only the text itself has to
  // be copied.
  auto *Copy = static_cast<char *>(recordCalloc(Text.size() + 1, 1));
  if (Copy)
    std::memcpy(Copy, Text.data(), Text.size());
  return Copy;
}

void PXDebugInfoBuilder::reportOutOfMemory() {
  // One error is reported however many allocations fail. finishKernel tests the flag without
  // clearing it, so kernels finished later get no records either.
  if (!outOfMemory)
    reportCompileError(context, msg::OutOfMemory);
  outOfMemory = true;
}

// Makes the record and lists it for clean-up and ordering, but leaves E->die alone: the caller
// must store the result, at once if building the rest can lead back to E.
PolyvexDebugDie *PXDebugInfoBuilder::newDie(PXDebugEntry *E, uint32_t Tag) {
  auto *Die = static_cast<PolyvexDebugDie *>(recordCalloc(1, sizeof(PolyvexDebugDie)));
  if (!Die) {
    reportOutOfMemory();
    return nullptr;
  }
  Die->number = getEntryNumber(E);
  // Only the parent's number is needed, so the parent may still be without a record here.
  Die->parentNumber = getEntryNumber(E->parent);
  Die->tag = Tag;
  pendingDies.push_back(Die);
  entriesWithDies.emplace_back(Die->number, E);
  return Die;
}

PolyvexDebugAttribute *PXDebugInfoBuilder::addAttribute(PolyvexDebugDie *Die, uint32_t Code,
                                                        uint32_t Form) {
  // Accepting a null record lets the builders carry on after a failed newDie without a check at
  // every attribute.
  if (!Die)
    return nullptr;
  auto *A = static_cast<PolyvexDebugAttribute *>(recordCalloc(1, sizeof(PolyvexDebugAttribute)));
  if (!A) {
    reportOutOfMemory();
    return nullptr;
  }
  A->code = Code;
  A->form = Form;
  // Appends at the tail, so the attributes stay in the order in which the builders add them.
  PolyvexDebugAttribute **Tail = &Die->attributes;
  while (*Tail)
    Tail = &(*Tail)->next;
  *Tail = A;
  return A;
}

void PXDebugInfoBuilder::addString(PolyvexDebugDie *Die, uint32_t Code, const std::string &Text) {
  if (!Die)
    return;
  // The text is copied before the attribute is made, so no string attribute is ever linked without
  // its text. If the attribute then fails, the copy hangs on no record and has to be freed here.
  char *Copy = copyToCString(Text);
  if (!Copy) {
    reportOutOfMemory();
    return;
  }
  PolyvexDebugAttribute *A = addAttribute(Die, Code, FormString);
  if (!A) {
    std::free(Copy);
    return;
  }
  A->value.string = Copy;
}

void PXDebugInfoBuilder::addConstant(PolyvexDebugDie *Die, uint32_t Code, uint32_t Value) {
  if (PolyvexDebugAttribute *A = addAttribute(Die, Code, FormConstant))
    A->value.word = Value;
}

void PXDebugInfoBuilder::addReference(PolyvexDebugDie *Die, uint32_t Code, const PXDebugEntry *E) {
  if (PolyvexDebugAttribute *A = addAttribute(Die, Code, FormReference))
    A->value.word = getEntryNumber(E);
}

//===----------------------------------------------------------------------===//
// Records of entries
//===----------------------------------------------------------------------===//

PolyvexDebugDie *PXDebugInfoBuilder::buildTypeDie(PXDebugBaseType *E) {
  PolyvexDebugDie *Die = newDie(E, E->dwarfTag);
  // Stored at once: a type's references may lead back to it.
  E->die = Die;
  if (!E->name.empty())
    addString(Die, attr::Name, E->name);
  // A forward declaration gets no source position; other types get a line even when it is 0.
  if (!E->isForwardDeclaration) {
    if (!E->directory.empty())
      addString(Die, attr::CompDir, E->directory);
    if (!E->fileName.empty())
      addString(Die, attr::DeclFile, E->fileName);
    addConstant(Die, attr::DeclLine, E->line);
  }
  // Sizes and member offsets are kept in bits and written in bytes, so a size of 64 becomes 8 and
  // an offset of 40 becomes 5. The bit-field values stay in bits. Zero values are left out, so a
  // member at offset 0 has no location attribute.
  if (E->size)
    addConstant(Die, attr::ByteSize, E->size / 8);
  if (E->bitFieldSize)
    addConstant(Die, attr::BitSize, E->bitFieldSize);
  if (E->bitFieldOffset)
    addConstant(Die, attr::BitOffset, E->bitFieldOffset);
  if (E->encoding)
    addConstant(Die, attr::Encoding, E->encoding);
  if (E->memberOffset)
    addConstant(Die, attr::MemberLocation, E->memberOffset / 8);
  return Die;
}

// Makes the record of E and of what hangs below it, unless it has one. Kinds without a case get
// none here: compile units get theirs in finishKernel and subprograms in buildSubprogramDie.
void PXDebugInfoBuilder::buildDie(PXDebugEntry *E) {
  if (!E || E->die)
    return;
  // Parents come first. Building a type or a block also builds its children, E among them, and
  // going on would then make a second record. A namespace or file does not build its children, so
  // E is still built below.
  if (E->parent && !E->parent->die) {
    buildDie(E->parent);
    // The parent's record builds its children's.
    if (E->die)
      return;
  }
  PolyvexDebugDie *Die = nullptr;
  switch (E->kind) {
  case PXDK_Variable:
    buildVariableDie(cast<PXDebugVariable>(E));
    // buildVariableDie returns nothing, so the record is read back from the entry; otherwise the
    // shared tail would overwrite E->die with null.
    Die = E->die;
    break;
  case PXDK_Type: {
    auto *T = cast<PXDebugBaseType>(E);
    Die = buildTypeDie(T);
    if (auto *D = dyn_cast<PXDebugDerivedType>(T)) {
      if (PXDebugEntry *From = D->derivedFrom) {
        // The reference needs only the number. Building the target afterwards is what brings it
        // into the kernel's list, and for a structure holding a pointer to itself it stops at the
        // die already stored.
        addReference(Die, attr::Type, From);
        buildDie(From);
        if (D->dwarfTag == dwarf_tag::ArrayType) {
          auto *F = dyn_cast_or_null<PXDebugBaseType>(stripTypeQualifiers(From));
          // Each of these sizes is a divisor here or gives a quotient that is tested below, so a
          // zero in any of them means no stride.
          if (F && D->size && F->size && D->declaredSize && F->declaredSize) {
            uint32_t Registers = D->size / F->size;
            uint32_t Memory = D->declaredSize / F->declaredSize;
            // A stride is written when an element takes a different share of the array's size than
            // of its declared size. With size 512 over elements of 32 and declared size 128 over
            // elements of 32, the counts are 16 and 4, so the stride is 4 * 32 = 128 bits. Equal
            // counts give 32, the element size itself, and nothing is written.
            if (Registers && Memory && (Registers / Memory) * F->size != F->size)
              addConstant(Die, attr::BitStride, (Registers / Memory) * F->size);
          }
        }
      }
      if (D->dwarfTag == dwarf_tag::Pointer) {
        // A pointer gets a location if it has its own operand or points into space 0 or 3. One
        // into space 1 without an operand gets only the address class, while one into space 3 gets
        // both.
        bool Located = D->locationOperand || D->addressSpace == 0 || D->addressSpace == 3;
        if (PolyvexDebugAttribute *A =
                Located ? addAttribute(Die, attr::PointerLocation, FormLocation) : nullptr) {
          // The value's bytes are filled in place: first the operand block, then the two words
          // directly behind it.
          auto &Block = *reinterpret_cast<PolyvexOperand *>(A->value.bytes);
          if (D->locationOperand)
            fillLocationBlock(*D->locationOperand, Block);
          else
            fillMemoryBlock(D->addressSpace == 0 ? PrivateMemoryKind : LocalMemoryKind,
                            D->memoryBank, Block);
          // Register count 1, then the word 1.
          uint32_t Words[2] = {1, 1};
          std::memcpy(A->value.bytes + sizeof(PolyvexOperand), Words, sizeof(Words));
        }
        if (Located && D->elementRegisterCount > 1)
          addConstant(Die, attr::ElementRegisters, D->elementRegisterCount);
        if (D->addressSpace != 0 && D->addressSpace != 7)
          addConstant(Die, attr::AddressClass, D->addressSpace);
      }
    } else if (auto *S = dyn_cast<PXDebugSubroutineType>(T)) {
      if (S->returnType) {
        addReference(Die, attr::Type, S->returnType);
        buildDie(S->returnType);
      }
      if (S->isExplicit)
        addConstant(Die, attr::Explicit, 1);
      if (S->isPrototype)
        addConstant(Die, attr::Prototyped, 1);
    }
    break;
  }
  case PXDK_Subrange: {
    auto *S = cast<PXDebugSubrange>(E);
    Die = newDie(E, tag::SubrangeType);
    addConstant(Die, attr::LowerBound, S->lowerBound);
    addConstant(Die, attr::UpperBound, S->upperBound);
    break;
  }
  case PXDK_Enumerator: {
    auto *N = cast<PXDebugEnumType>(E);
    Die = newDie(E, tag::Enumerator);
    addString(Die, attr::Name, N->name);
    addConstant(Die, attr::ConstValue, N->value);
    break;
  }
  case PXDK_Argument: {
    auto *A = cast<PXDebugArgument>(E);
    Die = newDie(E, A->dwarfTag);
    // Stored before the type is built, as the type may lead back to this argument.
    E->die = Die;
    if (A->type) {
      addReference(Die, attr::Type, A->type);
      buildDie(A->type);
    }
    break;
  }
  case PXDK_Namespace: {
    auto *N = cast<PXDebugNamespace>(E);
    Die = newDie(E, tag::Namespace);
    if (!N->name.empty())
      addString(Die, attr::Name, N->name);
    if (!N->directory.empty())
      addString(Die, attr::CompDir, N->directory);
    if (!N->fileName.empty())
      addString(Die, attr::DeclFile, N->fileName);
    addConstant(Die, attr::DeclLine, N->line);
    // Returns without building the children, so naming one member of a namespace does not pull all
    // the others into the kernel's records. The file case does the same.
    E->die = Die;
    return;
  }
  case PXDK_File: {
    auto *F = cast<PXDebugFile>(E);
    Die = newDie(E, tag::FileType);
    if (!F->fileName.empty())
      addString(Die, attr::Name, F->fileName);
    if (!F->directory.empty())
      addString(Die, attr::CompDir, F->directory);
    E->die = Die;
    return;
  }
  case PXDK_LexicalBlock: {
    auto *B = cast<PXDebugLexicalBlock>(E);
    Die = newDie(E, tag::LexicalBlock);
    if (!B->directory.empty())
      addString(Die, attr::CompDir, B->directory);
    if (!B->fileName.empty())
      addString(Die, attr::DeclFile, B->fileName);
    addConstant(Die, attr::DeclLine, B->line);
    break;
  }
  default:
    return;
  }
  E->die = Die;
  buildChildDies(E);
}

void PXDebugInfoBuilder::buildChildDies(PXDebugEntry *E) {
  // Walks a copy of the list, so a build that adds children to E cannot invalidate the loop.
  for (PXDebugEntry *Child : std::vector<PXDebugEntry *>(E->children)) {
    // A child may have been built already through a reference from one of its siblings.
    if (Child->die)
      continue;
    // A subprogram below a scope is code inlined there: instructions name
    // its record, so it has one even when its origin is no called function.
    if (auto *Inlined = dyn_cast<PXDebugSubprogram>(Child))
      buildSubprogramDie(Inlined);
    else
      buildDie(Child);
  }
}

// Unlike buildDie, this does not stop at an existing record: a second call makes a new one and
// points the entry at it, and finishKernel frees the one replaced. Callers that must not repeat
// the work test die first.
void PXDebugInfoBuilder::buildSubprogramDie(PXDebugSubprogram *P) {
  auto *Origin = dyn_cast_or_null<PXDebugSubprogram>(P->origin);
  PolyvexDebugDie *Die = newDie(P, Origin ? tag::InlinedSubroutine : tag::Subprogram);
  // Stored at once: the subprograms it names may lead back to it.
  P->die = Die;
  if (Origin) {
    addReference(Die, attr::AbstractOrigin, Origin);
    if (!Origin->die)
      buildSubprogramDie(Origin);
    // For an inlined copy, the entry's file and line are written as the place of the call; for
    // other subprograms they are the place of the declaration.
    if (!P->fileName.empty())
      addString(Die, attr::CallFile, P->fileName);
    addConstant(Die, attr::CallLine, P->line);
  } else {
    if (!P->name.empty())
      addString(Die, attr::Name, P->name);
    if (!P->linkageName.empty())
      addString(Die, attr::LinkageName, P->linkageName);
    if (!P->directory.empty())
      addString(Die, attr::CompDir, P->directory);
    if (!P->fileName.empty())
      addString(Die, attr::DeclFile, P->fileName);
    addConstant(Die, attr::DeclLine, P->line);
    if (P->isExplicit)
      addConstant(Die, attr::Explicit, 1);
    if (P->isPrototype)
      addConstant(Die, attr::Prototyped, 1);
    if (!P->isDefinition)
      addConstant(Die, attr::Declaration, 1);
    if (P->isNotStatic)
      addConstant(Die, attr::External, 1);
    if (P->isInlined)
      addConstant(Die, attr::Inline, 1);
  }
  // P already has its record, so when the parent builds its children it passes over P.
  if (PXDebugEntry *Parent = P->parent; Parent && !Parent->die) {
    if (auto *ParentSubprogram = dyn_cast<PXDebugSubprogram>(Parent))
      buildSubprogramDie(ParentSubprogram);
    else
      buildDie(Parent);
  }
  if (P->returnType) {
    addReference(Die, attr::Type, P->returnType);
    buildDie(P->returnType);
  }
  // A label of 0 means the start is not known. finishKernel adds a substitute for the kernel
  // itself; other subprograms go without an entry address.
  if (!Origin && P->label != 0)
    addConstant(Die, attr::EntryPc, P->label);
  for (PXDebugSubprogram *Instance : std::vector<PXDebugSubprogram *>(P->inlinedInstances))
    buildSubprogramDie(Instance);
  buildChildDies(P);
}

//===----------------------------------------------------------------------===//
// The kernel
//===----------------------------------------------------------------------===//

void PXDebugInfoBuilder::freePendingDies() {
  for (PolyvexDebugDie *Die : pendingDies) {
    for (PolyvexDebugAttribute *A = Die->attributes; A;) {
      PolyvexDebugAttribute *Next = A->next;
      // Only the string form owns memory; in the other forms the value holds plain data that must
      // not be freed.
      if (A->form == FormString)
        std::free(A->value.string);
      std::free(A);
      A = Next;
    }
    std::free(Die);
  }
  pendingDies.clear();
}

// Drops the pointers without freeing anything: records handed over belong to their kernel's list,
// and the rest are freed through pendingDies.
void PXDebugInfoBuilder::takeDiesOffEntries() {
  for (auto &[Number, Entry] : entriesWithDies) {
    (void)Number;
    Entry->die = nullptr;
  }
  entriesWithDies.clear();
}

void PXDebugInfoBuilder::finishKernel(const Function &F, ComputeKernel &K) {
  // A function without a subprogram in the map, or without a kernel summary below, leaves K
  // untouched.
  if (!functionMap.count(&F))
    return;
  buildAliases();
  PXDebugEntry *KernelEntry = nodeMap.lookup(functionMap.lookup(&F));
  PXDebugKernelInfo *Info = nullptr;
  for (PXDebugKernelInfo *Candidate : kernelInfos)
    if (Candidate->kernelSubprogram == KernelEntry) {
      Info = Candidate;
      break;
    }
  if (!Info)
    return;
  currentKernel = &F;
  // The entries still point at the records of the kernel finished before. Left in place, they
  // would make buildDie skip those entries, and this kernel would lack their records.
  takeDiesOffEntries();

  PXDebugEntry *Unit = Info->parent;
  while (Unit && Unit->kind != PXDK_CompileUnit)
    Unit = Unit->parent;
  if (auto *U = cast_or_null<PXDebugCompileUnit>(Unit)) {
    // The unit's record is made here and its children are not walked, so an entry directly below
    // the unit gets a record only when something in this kernel needs it.
    PolyvexDebugDie *Die = newDie(U, tag::CompileUnit);
    // The unit is the root of the records, whatever its entry hangs under.
    if (Die)
      Die->parentNumber = 0;
    U->die = Die;
    addString(Die, attr::Name, U->fileName);
    if (!U->directory.empty())
      addString(Die, attr::CompDir, U->directory);
    if (!U->producer.empty())
      addString(Die, attr::Producer, U->producer);
    addConstant(Die, attr::Language, U->sourceLanguage);
  }
  for (PXDebugEntry *Global : Info->usedGlobals)
    if (!Global->die)
      buildDie(Global);
  for (PXDebugEntry *Called : Info->calledSubprograms)
    if (auto *P = dyn_cast<PXDebugSubprogram>(Called))
      buildSubprogramDie(P);
  auto *KernelSubprogram = cast<PXDebugSubprogram>(Info->kernelSubprogram);
  buildSubprogramDie(KernelSubprogram);
  // buildSubprogramDie writes no entry address for label 0, so this does not add a second one.
  if (KernelSubprogram->label == 0)
    addConstant(KernelSubprogram->die, attr::EntryPc, NoEntryPc);

  // Hand over the records of numbered entries, in number order.
  PolyvexDebugDie *First = nullptr;
  PolyvexDebugDie **Link = &First;
  std::vector<PolyvexDebugDie *> Linked;
  // An entry built twice is listed twice, and sorting puts the equal pairs side by side for
  // unique. Linking the same record twice would make its next pointer lead back to itself and the
  // list endless.
  llvm::sort(entriesWithDies);
  entriesWithDies.erase(std::unique(entriesWithDies.begin(), entriesWithDies.end()),
                        entriesWithDies.end());
  for (auto &[Number, Entry] : entriesWithDies) {
    (void)Number;
    // A rebuild that ran out of memory leaves its entry listed without a record.
    if (!Entry->die)
      continue;
    Entry->die->next = nullptr;
    *Link = Entry->die;
    Link = &Entry->die->next;
    Linked.push_back(Entry->die);
  }
  // Records replaced by a later build of the same entry are no one's.
  std::vector<PolyvexDebugDie *> Unlinked;
  // Sorted by address for the binary search only; the hand-over order is already fixed by the next
  // pointers.
  std::sort(Linked.begin(), Linked.end());
  for (PolyvexDebugDie *Die : pendingDies)
    if (!std::binary_search(Linked.begin(), Linked.end(), Die))
      Unlinked.push_back(Die);
  // From here pendingDies holds only the replaced records, so freeing it spares those about to be
  // handed over.
  pendingDies = std::move(Unlinked);
  freePendingDies();

  // An earlier failure anywhere in the build takes the same path as a failed cell: K gets all its
  // records or none.
  void *Cell = outOfMemory ? nullptr : recordCalloc(1, sizeof(PolyvexDebugDie *));
  if (!Cell) {
    reportOutOfMemory();
    // The linked records were taken out of pendingDies above and go back in to be freed. The
    // entries must then lose their pointers to them.
    pendingDies.assign(Linked.begin(), Linked.end());
    for (PolyvexDebugDie *Die : pendingDies)
      Die->next = nullptr;
    freePendingDies();
    takeDiesOffEntries();
    currentKernel = nullptr;
    return;
  }
  *static_cast<PolyvexDebugDie **>(Cell) = First;
  K.debugInfo = Cell;
  markInstructionScopes(K);
  currentKernel = nullptr;
}

// Gives each instruction the number of its scope's record. Instructions without a scope take that
// of the next one that has it: scopes 0, 0, 7, 0, 9 become 7, 7, 7, 9, 9. Those after the last
// scoped instruction keep 0.
void PXDebugInfoBuilder::markInstructionScopes(ComputeKernel &K) {
  for (PolyvexInst *I = K.insts; I; I = I->next) {
    PXDebugEntry *Scope = nodeMap.lookup(static_cast<const MDNode *>(I->scope));
    // Code inlined at a location belongs to the copy of the scope made for that location; if there
    // is no such copy, the original scope is used.
    if (Scope && I->inlinedAt) {
      auto Copies = inlinedCopies.find(static_cast<const DILocation *>(I->inlinedAt));
      if (Copies != inlinedCopies.end())
        if (auto Copy = Copies->second.find(Scope); Copy != Copies->second.end())
          Scope = Copy->second;
    }
    uint32_t Number = getEntryNumber(Scope);
    I->scopeNumber = Number;
    if (!Number)
      continue;
    // The walk back ends at the first instruction already numbered, so each gap is filled once. It
    // also ends at EndOpcode, so a scope is not carried back across an end of the code.
    for (PolyvexInst *Before = I->prev;
         Before && Before->scopeNumber == 0 && Before->opcode != EndOpcode; Before = Before->prev)
      Before->scopeNumber = Number;
  }
}

} // namespace pxc
