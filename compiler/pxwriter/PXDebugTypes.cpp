//===- PXDebugTypes.cpp - Debug types with their register layout ----------===//
//
// Every type entry carries its declared size, its size in memory and its
// size in registers, where every value takes whole 32-bit slots: a
// structure lays its members out one register slot after the other.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXDebugInfoBuilder.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Keeps the low 32 bits, so sizes and offsets are expected to stay below 2^32 bits, which is 512
// MiB.
uint32_t bits32(uint64_t Bits) { return static_cast<uint32_t>(Bits); }

// Basic types: memory holds the declared size, registers whole slots.
void setBasicSizes(PXDebugBaseType &E, const DIType *T) {
  uint32_t Bits = bits32(T->getSizeInBits());
  E.size = E.declaredSize = E.memorySize = Bits;
  // A 16-bit short gets size 16 in memory and 32 in registers. getMemoryLayoutType reads such a
  // difference as a sign that its holders need a copy.
  E.registerSize = roundUpTo32(Bits);
  E.memberOffset = E.memoryMemberOffset = E.registerMemberOffset = bits32(T->getOffsetInBits());
}

// Derived, subroutine, array and enumeration types.
void setDerivedSizes(PXDebugBaseType &E, const DIType *T) {
  uint32_t Bits = bits32(T->getSizeInBits());
  // Unlike a basic type, a derived one starts with its register size as its size: a typedef of an
  // 8-bit char has size 32 and memory size 8.
  E.size = E.registerSize = roundUpTo32(Bits);
  E.declaredSize = E.memorySize = Bits;
  // All three offsets start as the source's. For structure members getCompositeType later replaces
  // two of them and leaves the memory offset.
  E.memberOffset = E.memoryMemberOffset = E.registerMemberOffset = bits32(T->getOffsetInBits());
}

// The register size of what a member or element holds.
uint32_t heldRegisterSize(PXDebugEntry *Held) {
  Held = stripTypeQualifiers(Held);
  auto *T = dyn_cast_or_null<PXDebugBaseType>(Held);
  // What is no type counts 0, so such a member takes no room in the structure.
  return T ? T->registerSize : 0;
}

} // namespace

void PXDebugInfoBuilder::setTypeSource(PXDebugBaseType &E, const DIType *T) {
  // A forward declaration is only flagged; it gets no line or file, since those belong to the
  // definition.
  if (T->isForwardDecl()) {
    E.isForwardDeclaration = true;
    return;
  }
  E.line = T->getLine();
  E.fileName = T->getFilename().str();
  E.directory = T->getDirectory().str();
}

// LLVM writes void as a null type, so this never returns null. Every kind is entered in nodeMap
// before the types it names are converted, which lets types that refer to each other meet their
// own entry.
PXDebugBaseType *PXDebugInfoBuilder::getType(const DIType *T) {
  if (!T)
    return getVoidType();
  if (PXDebugEntry *Known = nodeMap.lookup(T))
    return cast<PXDebugBaseType>(Known);

  PXDebugBaseType *Result = nullptr;
  if (auto *Basic = dyn_cast<DIBasicType>(T)) {
    Result = make<PXDebugBaseType>(PXDK_Type, PXTS_Base);
    Result->name = Basic->getName().str();
    Result->dwarfTag = Basic->getTag();
    Result->encoding = Basic->getEncoding();
    setBasicSizes(*Result, Basic);
    nodeMap[T] = Result;
  } else if (auto *Derived = dyn_cast<DIDerivedType>(T)) {
    Result = newDerivedType(Derived, Derived->getBaseType());
  } else if (auto *Subroutine = dyn_cast<DISubroutineType>(T)) {
    auto *S = make<PXDebugSubroutineType>(PXDK_Type, PXTS_Subroutine);
    Result = S;
    nodeMap[T] = S;
    DITypeRefArray Types = Subroutine->getTypeArray();
    // Element 0 is the return type and the parameters start at 1; an empty array counts as
    // returning void.
    S->returnType = getType(Types.size() ? Types[0] : nullptr);
    S->name = Subroutine->getName().str();
    S->dwarfTag = Subroutine->getTag();
    setDerivedSizes(*S, Subroutine);
    S->line = Subroutine->getLine();
    S->fileName = Subroutine->getFilename().str();
    S->directory = Subroutine->getDirectory().str();
    S->isPrototype = true;
    for (unsigned I = 1; I < Types.size(); ++I) {
      auto *Argument = make<PXDebugArgument>(PXDK_Argument);
      // LLVM writes "..." as a null element.
      if (!Types[I]) {
        Argument->dwarfTag = dwarf_tag::UnspecifiedParameters;
        S->isPrototype = false;
      } else {
        Argument->isSpecified = true;
        Argument->type = getType(Types[I]);
        Argument->dwarfTag = dwarf_tag::FormalParameter;
      }
      S->attach(Argument);
    }
  } else if (auto *Composite = dyn_cast<DICompositeType>(T)) {
    PXDebugBaseType *C = getCompositeType(Composite);
    // Structures hang themselves; "void" stands in for what is not handled.
    if (C->parent || C == nameMap["void"])
      return C;
    Result = C;
  } else {
    // Kinds the writer does not describe (string types and the like).
    return getVoidType();
  }

  attachToScopeOrUnit(Result, T->getScope());
  return Result;
}

PXDebugBaseType *PXDebugInfoBuilder::getCompositeType(const DICompositeType *T) {
  PXDebugBaseType *Result = nullptr;
  switch (T->getTag()) {
  case dwarf_tag::ArrayType: {
    PXDebugDerivedType *Outer = getDerivedCompositeType(T);
    uint32_t Align = T->getAlignInBits();
    PXDebugDerivedType *Current = Outer;
    // Each dimension becomes an entry of its own, linked from the outside in. For int[2][3] the
    // outer entry has the range of 2 and derives from one with the range of 3, which derives from
    // int.
    std::vector<PXDebugDerivedType *> Dimensions = {Outer};
    DINodeArray Elements = T->getElements();
    for (unsigned I = 0; I < Elements.size(); ++I) {
      const DINode *Element = Elements[I];
      const auto *Range = dyn_cast_or_null<DISubrange>(Element);
      const auto *Generic = dyn_cast_or_null<DIGenericSubrange>(Element);
      if (Range || Generic) {
        auto *Sub = make<PXDebugSubrange>(PXDK_Subrange);
        Sub->indexType = getIntType();
        uint32_t Lower = 0;
        // Stands for an unknown count. A constant count of -1, as for an array without bounds,
        // gives the same value: 0xFFFFFFFF - 1.
        uint32_t Upper = 0xFFFFFFFEu;
        if (Range) {
          if (auto *L = Range->getLowerBound().dyn_cast<ConstantInt *>())
            Lower = static_cast<uint32_t>(L->getSExtValue());
          if (auto *C = Range->getCount().dyn_cast<ConstantInt *>())
            Upper = static_cast<uint32_t>(C->getSExtValue()) - 1u;
        }
        Sub->lowerBound = Lower;
        // The count is turned into an inclusive bound: 10 elements from 1 give 9 + 1 = 10. A count
        // of 0 wraps to 0xFFFFFFFF here, and the size computation below wraps it back to 0.
        Sub->upperBound = Upper + Lower;
        Current->attach(Sub);
      }
      if (I + 1 == Elements.size())
        break;
      // The copy still derives from the element type. Current is then redirected to it, so the
      // innermost dimension is the one that keeps the element type.
      auto *Next = cast<PXDebugDerivedType>(cloneEntry(Current));
      Current->derivedFrom = Next;
      attachToCurrentUnit(Next);
      Current = Next;
      Dimensions.push_back(Next);
    }
    // Sizes are computed from the inside out, because each dimension multiplies the size of the
    // one below. For int[2][3] the inner gets 3 * 32 = 96 bits, then the outer 2 * 96 = 192.
    for (auto It = Dimensions.rbegin(); It != Dimensions.rend(); ++It) {
      PXDebugDerivedType *A = *It;
      auto Found = std::find_if(A->children.begin(), A->children.end(),
                                [](PXDebugEntry *C) { return C->kind == PXDK_Subrange; });
      if (Found == A->children.end())
        continue;
      auto *Sub = cast<PXDebugSubrange>(*Found);
      uint32_t Count = Sub->upperBound + 1u - Sub->lowerBound;
      PXDebugEntry *Element = A->derivedFrom;
      if (isa_and_nonnull<PXDebugDerivedType>(Element))
        Element = stripTypeQualifiers(Element);
      auto *F = dyn_cast_or_null<PXDebugBaseType>(Element);
      uint32_t ElementRegisters = F ? F->registerSize : 0;
      uint32_t ElementMemory = F ? F->memorySize : 0;
      // The alignment is a lower limit, not a rounding step. Three 8-bit chars take 96 bits in
      // registers and 24 in memory; an alignment of 32 raises only the latter, to 32.
      A->size = std::max(Count * ElementRegisters, Align);
      A->declaredSize = std::max(Count * ElementMemory, Align);
      A->memorySize = std::max(Count * ElementMemory, Align);
      A->registerSize = std::max(Count * ElementRegisters, Align);
    }
    nodeMap[T] = Outer;
    Result = Outer;
    break;
  }
  case dwarf_tag::Class:
  case dwarf_tag::Structure:
  case dwarf_tag::Union: {
    auto *S = make<PXDebugBaseType>(PXDK_Type, PXTS_Base);
    S->name = T->getName().str();
    S->dwarfTag = T->getTag();
    S->declaredSize = S->memorySize = bits32(T->getSizeInBits());
    S->memberOffset = S->memoryMemberOffset = S->registerMemberOffset =
        bits32(T->getOffsetInBits());
    // Entered before the elements: members and methods name the structure as their scope, and a
    // member may point to it. A pointer's size does not depend on the sizes still unset at that
    // time.
    nodeMap[T] = S;
    if (!T->isForwardDecl()) {
      S->line = T->getLine();
      S->fileName = T->getFilename().str();
      S->directory = T->getDirectory().str();
    }
    bool IsUnion = T->getTag() == dwarf_tag::Union;
    // The next free register offset in bits; for a union, the largest member so far. A char
    // followed by a short lie at 0 and 32 and take 64 bits in all, while memory has them at 0 and
    // 16.
    uint32_t Slot = 0;
    for (const DINode *Element : T->getElements()) {
      if (auto *Method = dyn_cast_or_null<DISubprogram>(Element)) {
        getSubprogram(Method);
      } else if (auto *Static = dyn_cast_or_null<DIVariable>(Element)) {
        if (PXDebugVariable *V = getVariable(Static)) {
          V->isExtern = true;
          V->isDeclared = true;
        }
      } else if (auto *Member = dyn_cast_or_null<DIDerivedType>(Element)) {
        auto *M = getType(Member);
        auto *MD = dyn_cast<PXDebugDerivedType>(M);
        // What the member holds decides its room, not its declared width, so a 3-bit field of type
        // int still takes a full 32-bit slot.
        uint32_t Registers = heldRegisterSize(MD ? MD->derivedFrom : nullptr);
        if (IsUnion) {
          Slot = std::max(Slot, Registers);
        } else {
          // The memory offset is left as the source gives it; getMemoryLayoutType needs it to
          // restore the layout in memory.
          M->memberOffset = M->registerMemberOffset = Slot;
          Slot += Registers;
        }
        M->registerSize = M->size = Registers;
      }
    }
    S->size = S->registerSize = Slot;
    attachToScopeOrUnit(S, T->getScope());
    Result = S;
    break;
  }
  case dwarf_tag::Enumeration: {
    PXDebugDerivedType *R = getDerivedCompositeType(T);
    for (const DINode *Element : T->getElements()) {
      auto *Enumerator = dyn_cast_or_null<DIEnumerator>(Element);
      if (!Enumerator)
        continue;
      auto *E = make<PXDebugEnumType>(PXDK_Enumerator);
      E->name = Enumerator->getName().str();
      // Values narrower than 64 bits widen by their signedness first: the
      // IR reader keeps -1 in a single bit.
      APInt Value = Enumerator->getValue();
      if (Value.getBitWidth() < 64)
        Value = Enumerator->isUnsigned() ? Value.zext(64) : Value.sext(64);
      E->value = static_cast<uint32_t>(Value.getLimitedValue());
      R->attach(E);
      nodeMap[Enumerator] = E;
    }
    setDerivedSizes(*R, T);
    nodeMap[T] = R;
    Result = R;
    break;
  }
  default:
    // The void entry has a parent or is found under "void", and getType uses that to return it
    // without attaching it to T's scope.
    return getVoidType();
  }
  Result->name = T->getName().str();
  setTypeSource(*Result, T);
  return Result;
}

PXDebugDerivedType *PXDebugInfoBuilder::getDerivedCompositeType(const DICompositeType *T) {
  // The base type is the element type of an array and the underlying type of an enumeration. An
  // enumeration without one derives from void.
  return newDerivedType(T, T->getBaseType());
}

PXDebugDerivedType *PXDebugInfoBuilder::newDerivedType(const DIType *T, const DIType *Base) {
  auto *D = make<PXDebugDerivedType>(PXDK_Type, PXTS_Derived);
  D->name = T->getName().str();
  D->dwarfTag = T->getTag();
  setDerivedSizes(*D, T);
  // Entered first: a member may point back at its structure.
  nodeMap[T] = D;
  // May convert a long chain of types and come back to D, whose sizes are set by then although
  // derivedFrom is not. The entry is left without a parent here; getType attaches it.
  D->derivedFrom = getType(Base);
  if (!T->isForwardDecl()) {
    D->line = T->getLine();
    D->fileName = T->getFilename().str();
    D->directory = T->getDirectory().str();
  }
  return D;
}

// There is one void entry for the whole run, kept by name because no node stands for it. It counts
// as one 32-bit slot.
PXDebugBaseType *PXDebugInfoBuilder::getVoidType() {
  if (PXDebugEntry *Known = nameMap["void"])
    return cast<PXDebugBaseType>(Known);
  auto *V = make<PXDebugBaseType>(PXDK_Type, PXTS_Base);
  V->dwarfTag = dwarf_tag::Unspecified;
  V->size = V->memorySize = V->registerSize = 32;
  V->memberOffset = 32;
  attachToCurrentUnit(V);
  nameMap["void"] = V;
  return V;
}

PXDebugBaseType *PXDebugInfoBuilder::getMadeUpType(const std::string &Key, const std::string &Name,
                                                   uint32_t Encoding) {
  // The key alone decides: a later call with the same key gets the first entry, whatever name or
  // encoding it passes. Known refers into nameMap until the new entry is stored, so nothing in
  // between should add names.
  PXDebugEntry *&Known = nameMap[Key];
  if (!Known) {
    auto *T = make<PXDebugBaseType>(PXDK_Type, PXTS_Base);
    T->name = Name;
    T->dwarfTag = dwarf_tag::BaseType;
    T->encoding = Encoding;
    T->size = T->declaredSize = T->memorySize = T->registerSize = 32;
    attachToCurrentUnit(T);
    Known = T;
  }
  return cast<PXDebugBaseType>(Known);
}

PXDebugBaseType *PXDebugInfoBuilder::getIntType() {
  // Used as the index type of array ranges. It is separate from an "int" of the source, which
  // getType keeps in nodeMap by its node.
  return getMadeUpType("int", "int", dwarf_encoding::Signed);
}

PXDebugBaseType *PXDebugInfoBuilder::getOpaqueType(const std::string &Name) {
  // Sampler and image types become a 32-bit unsigned value under their own name, since the
  // source's structure behind them has no layout to show.
  return getMadeUpType(Name, Name, dwarf_encoding::Unsigned);
}

PXDebugEntry *PXDebugInfoBuilder::mapOpenCLType(PXDebugEntry *T) {
  // The stripped type is also what is returned, so a variable's type loses its outer qualifiers
  // here even when nothing is mapped. Null passes through.
  if (isa_and_nonnull<PXDebugDerivedType>(T))
    T = stripTypeQualifiers(T);
  if (auto *D = dyn_cast_or_null<PXDebugDerivedType>(T)) {
    auto *From = dyn_cast_or_null<PXDebugBaseType>(D->derivedFrom);
    std::string Name = From ? From->name : std::string();
    if (Name == "opencl_sampler_t" || isOpenCLImageTypeName(Name))
      return getOpaqueType(Name);
    if (Name == "opencl_event_t")
      return getVoidType();
    return T;
  }
  if (auto *B = dyn_cast_or_null<PXDebugBaseType>(T); B && B->name == "sampledimage")
    return getOpaqueType("sampledimage");
  return T;
}

} // namespace pxc
