//===- PXDebugTypeVariants.cpp - Types as the written code has them -------===//
//
// The source's types describe the program; the written code keeps values
// in memory at their source sizes, in registers in whole slots, behind
// pointers of an address space, and pipes as a control structure. The
// variants are always copies: type entries are shared.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXDebugInfoBuilder.h"

#include "target/Analysis/APIInfo.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

namespace {

// The sum of the control structure's fields: one of 64 bits and five of 32 give 224.
// makePipeMember also counts its bit offsets from this total, so a changed field table needs a
// changed constant.
constexpr uint32_t PipeStructBits = 224;
constexpr uint32_t PrivateSpace = 7;

bool isMember(const PXDebugEntry *E) {
  auto *T = dyn_cast<PXDebugBaseType>(E);
  return T && T->dwarfTag == dwarf_tag::Member;
}

PXDebugEntry *stripIfDerived(PXDebugEntry *E) {
  return isa_and_nonnull<PXDebugDerivedType>(E) ? stripTypeQualifiers(E) : E;
}

PXDebugEntry *derivedFromOf(PXDebugEntry *E) {
  auto *D = dyn_cast_or_null<PXDebugDerivedType>(E);
  return D ? D->derivedFrom : nullptr;
}

} // namespace

// Copies an entry with its array bounds and no other children. cloneEntry runs first, and its null
// result ends the method before E's children are read.
PXDebugEntry *PXDebugInfoBuilder::cloneWithSubranges(const PXDebugEntry *E) {
  PXDebugEntry *Copy = cloneEntry(E);
  if (!Copy)
    return nullptr;
  for (PXDebugEntry *Child : E->children)
    if (Child->kind == PXDK_Subrange)
      Copy->attach(cloneWithSubranges(Child));
  return Copy;
}

// Copies one level only: a derived type takes its subranges along, a structure its members, but
// the types those members name stay shared. Null and entries that are no types come back uncopied.
PXDebugEntry *PXDebugInfoBuilder::cloneTypeTree(PXDebugEntry *T) {
  auto *Type = dyn_cast_or_null<PXDebugBaseType>(T);
  if (!Type)
    return T;
  PXDebugEntry *Copy = cloneEntry(T);
  attachNextTo(Copy, T);
  for (PXDebugEntry *Child : T->children) {
    if (Type->subkind == PXTS_Derived && Child->kind == PXDK_Subrange)
      Copy->attach(cloneWithSubranges(Child));
    else if (Type->subkind == PXTS_Base && isMember(Child))
      Copy->attach(cloneEntry(Child));
  }
  return Copy;
}

// Each pointer type has at most one variant per bank, and asking again returns it. The pointee is
// copied too, so a change to what this variant points at leaves the types under P alone.
PXDebugEntry *PXDebugInfoBuilder::getAddressSpaceVariant(PXDebugDerivedType *P, uint32_t Bank) {
  auto &Variants = bankVariants[P];
  for (auto &[VariantBank, Variant] : Variants)
    if (VariantBank == Bank)
      return Variant;
  auto *V = cast<PXDebugDerivedType>(cloneEntry(P));
  V->derivedFrom = cloneTypeTree(V->derivedFrom);
  attachNextTo(V, P);
  Variants.push_back({Bank, V});
  V->memoryBank = Bank;
  return V;
}

// Looks up only and never builds a layout: T comes back both when its memory layout is the same
// and when getMemoryLayoutType has not yet been asked for it.
PXDebugEntry *PXDebugInfoBuilder::getMemoryLayoutOrSelf(PXDebugEntry *T) {
  auto It = memoryLayouts.find(T);
  return It == memoryLayouts.end() ? T : It->second;
}

// Returns T itself when memory and registers agree, otherwise a copy with memory sizes, remembered
// in memoryLayouts. Callers compare the result with what they passed in to learn whether a type
// that holds it needs a copy as well.
PXDebugEntry *PXDebugInfoBuilder::getMemoryLayoutType(PXDebugEntry *T) {
  auto *Type = dyn_cast_or_null<PXDebugBaseType>(T);
  if (!Type)
    return T;
  if (auto It = memoryLayouts.find(T); It != memoryLayouts.end())
    return It->second;

  switch (Type->dwarfTag) {
  case dwarf_tag::ArrayType: {
    auto *Array = dyn_cast<PXDebugDerivedType>(Type);
    if (!Array)
      return T;
    PXDebugEntry *Element = getMemoryLayoutType(Array->derivedFrom);
    auto *Stripped = dyn_cast_or_null<PXDebugBaseType>(stripIfDerived(Element));
    // An unchanged element is not enough, because small integers come back as themselves. Four
    // 8-bit chars take 128 bits in registers but 32 in memory: the char's size 8 is below its
    // register size 32, so the array is copied and gets size 32.
    if (Stripped == stripIfDerived(Array->derivedFrom) &&
        (!Stripped || Stripped->size >= Stripped->registerSize))
      return T;
    auto *Copy = cast<PXDebugDerivedType>(cloneEntry(T));
    Copy->size = Copy->memorySize;
    Copy->derivedFrom = Element;
    for (PXDebugEntry *Child : T->children)
      if (Child->kind == PXDK_Subrange)
        Copy->attach(cloneWithSubranges(Child));
    attachNextTo(Copy, T);
    memoryLayouts[T] = Copy;
    return Copy;
  }
  // Pointees are not followed. This also ends the recursion for a structure that holds a pointer
  // to itself.
  case dwarf_tag::Pointer:
    return T;
  case dwarf_tag::Structure:
  case dwarf_tag::Union: {
    bool Differs = false;
    for (PXDebugEntry *Child : T->children) {
      if (!isMember(Child))
        continue;
      PXDebugEntry *Held = derivedFromOf(Child);
      PXDebugEntry *Layout = getMemoryLayoutType(Held);
      auto *Stripped = dyn_cast_or_null<PXDebugBaseType>(stripIfDerived(Layout));
      // One member that is narrower in memory than in registers is enough to copy the whole
      // structure, since the members behind it move as well.
      if (Layout != Held || (Stripped && Stripped->size < Stripped->registerSize)) {
        Differs = true;
        break;
      }
    }
    if (!Differs)
      return T;
    auto *Copy = cast<PXDebugBaseType>(cloneEntry(T));
    Copy->size = Copy->memorySize;
    attachNextTo(Copy, T);
    // Entered before the members are converted, so that a type leading back to T finds the copy.
    memoryLayouts[T] = Copy;
    for (PXDebugEntry *Child : T->children) {
      if (!isMember(Child))
        continue;
      if (auto It = memoryLayouts.find(Child); It != memoryLayouts.end()) {
        Copy->attach(It->second);
        continue;
      }
      auto *Member = cast<PXDebugBaseType>(cloneEntry(Child));
      if (auto *DerivedMember = dyn_cast<PXDebugDerivedType>(Member))
        DerivedMember->derivedFrom = getMemoryLayoutType(DerivedMember->derivedFrom);
      // Two 8-bit chars in a structure lie at 0 and 32 in registers but at 0 and 8 in memory. The
      // member copies take the memory values, and the structure's size becomes 16 instead of 64.
      Member->size = Member->memorySize;
      Member->memberOffset = Member->memoryMemberOffset;
      memoryLayouts[Child] = Member;
      Copy->attach(Member);
    }
    return Copy;
  }
  case dwarf_tag::BaseType: {
    // Of the basic types only floats below 32 bits, such as a 16-bit half, get an entry of their
    // own. Small integers return T, and the array and structure cases notice them by their size.
    if (Type->encoding != dwarf_encoding::Float || Type->memorySize >= 32)
      return T;
    auto *Copy = cast<PXDebugBaseType>(cloneEntry(T));
    attachNextTo(Copy, T);
    Copy->size = Type->memorySize;
    memoryLayouts[T] = Copy;
    return Copy;
  }
  default: {
    auto *Derived = dyn_cast<PXDebugDerivedType>(Type);
    if (!Derived)
      return T;
    // Typedefs, qualifiers and the like have no layout of their own: they are copied only when the
    // type they lead to has changed. A null at the end of the chain comes back as null and so
    // counts as unchanged.
    PXDebugEntry *Layout = getMemoryLayoutType(Derived->derivedFrom);
    if (Layout == Derived->derivedFrom)
      return T;
    auto *Copy = cast<PXDebugDerivedType>(cloneEntry(T));
    Copy->derivedFrom = Layout;
    attachNextTo(Copy, T);
    memoryLayouts[T] = Copy;
    return Copy;
  }
  }
}

PXDebugEntry *PXDebugInfoBuilder::makePipeMember(const std::string &Name, uint32_t Bits,
                                                 uint32_t End) {
  PXDebugBaseType *Unsigned = getMadeUpType("unsigned", "unsigned int", dwarf_encoding::Unsigned);
  auto *M = make<PXDebugDerivedType>(PXDK_Type, PXTS_Derived);
  M->derivedFrom = Unsigned;
  M->name = Name;
  M->dwarfTag = dwarf_tag::Member;
  M->size = PipeStructBits;
  M->declaredSize = M->memorySize = M->registerSize = 32;
  M->bitFieldSize = Bits;
  // The offset runs from the end of the field to the end of the structure. "headIdx" ends at bit
  // 96 and gets 224 - 96 = 128; the last field, ending at 224, gets 0.
  M->bitFieldOffset = PipeStructBits - End;
  return M;
}

PXDebugEntry *PXDebugInfoBuilder::makePipeType(const std::string &StructName, PXDebugEntry *E) {
  auto *Named = dyn_cast<PXDebugBaseType>(E);
  // The name is also the key in nameMap, so each pair of pipe structure and packet type name is
  // built once. A packet type named "int" gives a key ending in "<int>".
  std::string Name = StructName + "<" + (Named ? Named->name : std::string()) + ">";
  if (PXDebugEntry *Known = nameMap[Name])
    return Known;
  auto *Control = make<PXDebugBaseType>(PXDK_Type, PXTS_Base);
  Control->name = Name;
  Control->dwarfTag = dwarf_tag::Structure;
  Control->size = Control->memorySize = Control->registerSize = PipeStructBits;
  static const struct {
    const char *name;
    uint32_t bits, end;
  } Members[] = {{"baseAddr", 64, 64},  {"headIdx", 32, 96},   {"tailIdx", 32, 128},
                 {"freeElem", 32, 160}, {"pipeSize", 32, 192}, {"packetSize", 32, 224}};
  for (const auto &Member : Members)
    Control->attach(makePipeMember(Member.name, Member.bits, Member.end));
  attachToCurrentUnit(Control);
  auto *Pointer = make<PXDebugDerivedType>(PXDK_Type, PXTS_Derived);
  Pointer->name = Name;
  Pointer->dwarfTag = dwarf_tag::Pointer;
  Pointer->size = Pointer->declaredSize = Pointer->memorySize = Pointer->registerSize = 64;
  Pointer->derivedFrom = Control;
  Pointer->addressSpace = 1;
  attachToCurrentUnit(Pointer);
  nameMap[Name] = Pointer;
  // Callers get the pointer, not the control structure, and nameMap keeps the pointer as well, so
  // a repeated request has the same result.
  return Pointer;
}

PXDebugEntry *PXDebugInfoBuilder::matchLLVMType(PXDebugEntry *E, Type *L) {
  if (!E || !L)
    return E;
  PXDebugEntry *Q = stripIfDerived(E);
  PXDebugEntry *Innermost = Q;
  // Walks through pointers, arrays and qualifiers to what they finally hold, so that a pointer to
  // void at any depth is recognised below and left as it is.
  while (auto *D = dyn_cast_or_null<PXDebugDerivedType>(Innermost)) {
    if (!D->derivedFrom)
      break;
    Innermost = D->derivedFrom;
  }
  auto *QType = dyn_cast_or_null<PXDebugBaseType>(Q);
  auto *IType = dyn_cast_or_null<PXDebugBaseType>(Innermost);
  if (!QType || (IType && IType->dwarfTag == dwarf_tag::Unspecified) ||
      QType->name == "opencl_sampler_t" || QType->name == "sampledimage" ||
      isOpenCLImageTypeName(QType->name))
    return E;

  // A value the source holds directly may be reached through a pointer in LLVM's type. That extra
  // level is dropped so that both sides describe the same thing.
  if (L->isPointerTy() && QType->dwarfTag != dwarf_tag::Pointer)
    L = L->getPointerElementType();
  if (auto *Struct = dyn_cast<StructType>(L);
      Struct && !Struct->isLiteral() && Struct->getName().startswith("opencl.pipe_")) {
    PXDebugEntry *Pipe = makePipeType(Struct->getName().str(), E);
    llvmTypeMap[L] = Pipe;
    return Pipe;
  }
  // A null value marks an LLVM type whose matching is still under way. A list node that points to
  // its own type comes back here through its member and gets Q, which ends the recursion.
  if (auto It = llvmTypeMap.find(L); It != llvmTypeMap.end())
    return It->second ? It->second : Q;
  llvmTypeMap[L] = nullptr;

  auto *QDerived = dyn_cast<PXDebugDerivedType>(Q);
  Type *ElementType = nullptr;
  if (L->isPointerTy())
    ElementType = L->getPointerElementType();
  else if (L->isArrayTy())
    ElementType = L->getArrayElementType();
  else if (QDerived && isa<FixedVectorType>(L))
    ElementType = cast<FixedVectorType>(L)->getElementType();

  if (ElementType && QDerived) {
    PXDebugEntry *X = matchLLVMType(QDerived->derivedFrom, ElementType);
    bool Changed = X != QDerived->derivedFrom;
    // A private pointer needs a copy only if its pointee changed. A pointer into another space
    // always needs one, because the shared source type cannot carry an address space for each use.
    bool SpacedPointer = L->isPointerTy() && L->getPointerAddressSpace() != PrivateSpace;
    if (SpacedPointer || Changed) {
      auto *O = cast<PXDebugDerivedType>(cloneEntry(Q));
      O->derivedFrom = X;
      O->addressSpace = SpacedPointer ? L->getPointerAddressSpace() : PrivateSpace;
      if (Q->parent)
        Q->parent->attach(O);
      if (SpacedPointer) {
        Type *Element = ElementType;
        while (Element->isArrayTy())
          Element = Element->getArrayElementType();
        if (isa<FixedVectorType>(Element))
          if (auto *XType = dyn_cast_or_null<PXDebugBaseType>(X))
            O->elementRegisterCount = XType->registerSize / 32;
      }
      for (PXDebugEntry *Child : Q->children)
        if (Child->kind == PXDK_Subrange)
          O->attach(cloneWithSubranges(Child));
      // Arrays pass through this branch too, but only pointers are collected.
      if (O->dwarfTag == dwarf_tag::Pointer)
        matchedPointers.push_back(O);
      llvmTypeMap[L] = O;
      return O;
    }
  } else if (auto *Struct = dyn_cast<StructType>(L)) {
    APIKind Kind = apiInfo.getKind();
    // A union's members overlap and do not pair up with LLVM's elements one by one, so its members
    // are left alone. The same holds for basic and array types that LLVM wraps in a structure
    // under OpenCL and Vulkan.
    bool KeepsLayout =
        ((QType->dwarfTag == dwarf_tag::BaseType || QType->dwarfTag == dwarf_tag::ArrayType) &&
         (Kind == API_OpenCL || Kind == API_Vulkan)) ||
        QType->dwarfTag == dwarf_tag::Union;
    if (!KeepsLayout) {
      unsigned Index = 0;
      // Members pair with LLVM's elements by position. Children of other kinds are skipped without
      // using up an index, and the walk ends when LLVM's structure has no more elements. The
      // member entries themselves are changed here, not copies.
      for (PXDebugEntry *Child : Q->children) {
        auto *Member = dyn_cast<PXDebugDerivedType>(Child);
        if (!Member || Member->dwarfTag != dwarf_tag::Member)
          continue;
        if (Index >= Struct->getNumElements())
          break;
        Member->derivedFrom = matchLLVMType(Member->derivedFrom, Struct->getElementType(Index++));
      }
    }
  }
  llvmTypeMap[L] = Q;
  return Q;
}

} // namespace pxc
