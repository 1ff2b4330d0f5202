//===- BlockMemberOffsets.cpp - Byte offsets of uniform and buffer members -===//
//
// Sizes are counted in 64 bits and stop growing at 2^40 bytes, far beyond
// any buffer: no product of array sizes can wrap an offset back into the
// block.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/BlockMemberOffsets.h"

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>

namespace pxc {

namespace {

constexpr uint64_t kCountedBytes = uint64_t(1) << 40;
// std140 rounds the alignment of arrays and structures up to a vec4's.
constexpr uint64_t kVec4Bytes = 16;

uint64_t byteProduct(uint64_t A, uint64_t B) {
  return A && B > kCountedBytes / A ? kCountedBytes : std::min(A * B, kCountedBytes);
}

uint64_t roundUpBytes(uint64_t Value, uint64_t Alignment) {
  return Alignment ? std::min((Value + Alignment - 1) / Alignment * Alignment, kCountedBytes)
                   : Value;
}

// A scalar or vector of Components components of Scalar bytes each.
StandardLayoutSize vectorLayout(uint32_t Components, uint64_t Scalar) {
  return {Scalar * (Components == 1 ? 1 : Components == 2 ? 2 : 4), Scalar * Components};
}

// Count elements of Element laid as an array: std140 rounds the element's
// alignment up to a vec4's; the stride is the element's size rounded up to
// that alignment.
StandardLayoutSize arrayLayout(StandardLayoutSize Element, uint64_t Count, bool Std430) {
  const uint64_t Alignment = Std430 ? Element.alignment : std::max(Element.alignment, kVec4Bytes);
  return {Alignment, byteProduct(roundUpBytes(Element.size, Alignment), Count)};
}

bool layoutOf(SymbolTable *Table, const QualifiedType &Type, bool Std430, bool RowMajor,
              uint32_t Depth, StandardLayoutSize &Out, uint64_t *Opaque);

// A structure's members one after another, each at its alignment; the
// structure ends at its largest alignment (at least a vec4's in std140).
// While opaque elements are counted, a member of no bytes takes no place.
bool structLayout(SymbolTable *Table, SymbolId Id, bool Std430, bool RowMajor, uint32_t Depth,
                  StandardLayoutSize &Out, uint64_t *Opaque) {
  auto *Definition =
      Table && Id ? static_cast<const StructDefinition *>(SymTabGetData(Table, Id)) : nullptr;
  if (!Definition || Definition->kind != SK_StructDefinition || Depth > kMaxStructNesting ||
      (Definition->memberCount && !Definition->members))
    return false;
  uint64_t Alignment = Std430 ? 1 : kVec4Bytes, End = 0;
  for (uint32_t M = 0; M < Definition->memberCount; ++M) {
    StandardLayoutSize Member;
    if (!layoutOf(Table, Definition->members[M].type.type, Std430, RowMajor, Depth + 1, Member,
                  Opaque))
      return false;
    if (Opaque && !Member.size)
      continue;
    Alignment = std::max(Alignment, Member.alignment);
    End = std::min(roundUpBytes(End, Member.alignment) + Member.size, kCountedBytes);
  }
  Out = {Alignment, roundUpBytes(End, Alignment)};
  return true;
}

bool layoutOf(SymbolTable *Table, const QualifiedType &Type, bool Std430, bool RowMajor,
              uint32_t Depth, StandardLayoutSize &Out, uint64_t *Opaque) {
  const uint32_t T = Type.typeSpecifier;
  uint64_t Elements = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount; ++D)
    Elements = byteProduct(
        Elements, Type.arraySizes && Type.arraySizes[D] > 0 ? uint64_t(Type.arraySizes[D]) : 0);
  uint64_t OpaqueInOne = 0;
  StandardLayoutSize One;
  if (Opaque && (IsSamplerType(T) || IsImageType(T) || T == GTS_AtomicUint)) {
    OpaqueInOne = 1;
    One = {1, 0};
  } else if (T == GTS_Struct) {
    if (!structLayout(Table, Type.structId, Std430, RowMajor, Depth, One,
                      Opaque ? &OpaqueInOne : nullptr))
      return false;
  } else if (T >= GTS_Double && T <= GTS_LastMatrix) {
    const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
    const uint64_t Scalar = Info.baseType == GTS_Double ? 8 : 4;
    if (IsMatrixType(T)) {
      // A matrix is an array of its columns, or of its rows when row-major.
      const uint32_t Vectors = RowMajor ? Info.rows : Info.columns;
      const uint32_t Components = RowMajor ? Info.columns : Info.rows;
      One = arrayLayout(vectorLayout(Components, Scalar), Vectors, Std430);
    } else {
      One = vectorLayout(Info.components, Scalar);
    }
  } else {
    return false;
  }
  if (Opaque)
    *Opaque = std::min(*Opaque + byteProduct(OpaqueInOne, Elements), kCountedBytes);
  // Opaque elements alone stay without bytes and place, in arrays too.
  Out =
      Type.arrayDimensionCount && (One.size || !Opaque) ? arrayLayout(One, Elements, Std430) : One;
  return true;
}

bool alignIsPowerOfTwo(int32_t Value) { return Value > 0 && !(Value & (Value - 1)); }

// The layout entries a block member carries that say where it lies.
struct MemberEntries {
  const LayoutEntry *offset = nullptr;
  const LayoutEntry *align = nullptr;
  bool std430 = false;
  bool standard = false; // std140 or std430
  bool rowMajor = false;
};

MemberEntries entriesOf(const QualifiedType &Member) {
  auto Find = [&](uint32_t Key) {
    return FindEntryByKey(Key, Member.layoutEntryCount, Member.layoutEntries, true);
  };
  MemberEntries E;
  E.offset = Find(LQ_Offset);
  E.align = Find(LQ_Align);
  E.std430 = Find(LQ_Std430) != nullptr;
  E.standard = E.std430 || Find(LQ_Std140) != nullptr;
  E.rowMajor = Find(LQ_RowMajor) != nullptr;
  return E;
}

// A member's alignment: its base one, raised by an align beside it.
uint64_t raisedAlignment(const StandardLayoutSize &Layout, const LayoutEntry *Align) {
  const int32_t Value = Align ? Align->value : 0;
  return alignIsPowerOfTwo(Value) ? std::max(Layout.alignment, uint64_t(Value)) : Layout.alignment;
}

// What placing a member at its offset found.
enum class OffsetFit { Fits, Misaligned, Overlaps };

// Places a member of Layout at its offset (E), or else after the members
// before, which end at Next; Next moves past the Bytes it takes. A member
// at a refused offset still starts there (a misaligned one no earlier
// than the members before): one refusal does not make the next member's
// offset wrong too.
OffsetFit placeMember(uint64_t &Next, const StandardLayoutSize &Layout, const MemberEntries &E,
                      uint64_t Bytes) {
  OffsetFit Fit = OffsetFit::Fits;
  if (E.offset) {
    const int64_t At = E.offset->value;
    if (At < 0 || uint64_t(At) % Layout.alignment) {
      Fit = OffsetFit::Misaligned;
      if (At > 0)
        Next = std::max(Next, uint64_t(At));
    } else {
      if (uint64_t(At) < Next)
        Fit = OffsetFit::Overlaps;
      Next = uint64_t(At);
    }
  }
  Next = std::min(roundUpBytes(Next, raisedAlignment(Layout, E.align)) + Bytes, kCountedBytes);
  return Fit;
}

void checkMemberAlign(GLSLInfoLog *Log, const ScannerToken *Token, const char *Name,
                      const StructDefinition &Block, const LayoutEntry *Align, bool Standard) {
  QualifiedType BlockType = Block.blockQualifiers;
  const LayoutEntry *Copied =
      FindEntryByKey(LQ_Align, BlockType.layoutEntryCount, BlockType.layoutEntries, true);
  if (!Align || (Copied && Copied->value == Align->value))
    return;
  if (!Standard)
    InfoLogAddDiagAt(Log, Token, DiagId::AlignNeedsStd140, Name);
  else if (!alignIsPowerOfTwo(Align->value))
    InfoLogAddDiagAt(Log, Token, DiagId::AlignNotPowerOfTwo, static_cast<int>(Align->value));
}

} // namespace

bool StandardLayoutOf(SymbolTable *Table, const QualifiedType &Type, bool Std430, bool RowMajor,
                      StandardLayoutSize &Out, uint64_t *OpaqueElements) {
  return layoutOf(Table, Type, Std430, RowMajor, 0, Out, OpaqueElements);
}

void CheckBlockMemberOffsets(ParseContext *Context, const StructDefinition &Block,
                             const StructMemberGroupList &Groups, bool HasInstanceName) {
  const uint32_t Storage = Block.blockQualifiers.storageQualifier;
  if ((Storage != GSQ_Uniform && Storage != GSQ_Buffer) || !Block.members)
    return;
  GLSLInfoLog *Log = Context->log;
  // The next free byte after the members so far.
  uint64_t Next = 0;
  uint32_t Index = 0;
  for (const StructMemberGroup *G = Groups.first; G; G = G->next)
    for (const StructDeclaratorValue *D = G->first; D && Index < Block.memberCount;
         D = D->next, ++Index) {
      QualifiedType &Member = Block.members[Index].type.type;
      const MemberEntries E = entriesOf(Member);
      const LayoutEntry *Offset = E.offset;
      const char *Name = D->name && D->name->text ? D->name->text : "";
      // A nameless block's members are checked as the variables they
      // become, a named block's align (which its members copy) as its
      // instance's; here the named block members' own.
      if (HasInstanceName)
        checkMemberAlign(Log, D->name, Name, Block, E.align, E.standard);
      if (!E.standard) {
        // Shared and packed blocks leave their members' places to the
        // implementation.
        if (Offset)
          InfoLogAddDiagAt(Log, D->name, DiagId::BlockMemberOffsetNeedsStd140, Name);
        continue;
      }
      StandardLayoutSize Layout;
      if (!StandardLayoutOf(Context->programTable, Member, E.std430, E.rowMajor, Layout))
        continue; // an opaque member, refused as such
      switch (placeMember(Next, Layout, E, Layout.size)) {
      case OffsetFit::Misaligned:
        InfoLogAddDiagAt(Log, D->name, DiagId::BlockMemberOffsetMisaligned,
                         static_cast<int>(Offset->value));
        break;
      case OffsetFit::Overlaps:
        InfoLogAddDiagAt(Log, D->name, DiagId::BlockMemberOffsetOverlaps,
                         static_cast<int>(Offset->value));
        break;
      case OffsetFit::Fits:
        break;
      }
    }
}

void CheckSizedBlockMemberOffsets(ParseContext *Context, const StructDefinition &Block,
                                  ScannerToken *const *MemberNames, const uint8_t *WasUnsized) {
  const uint32_t Storage = Block.blockQualifiers.storageQualifier;
  if ((Storage != GSQ_Uniform && Storage != GSQ_Buffer) || !Block.members)
    return;
  // The next free byte after the members so far, with the sized members
  // at their sizes and, as declared, at none.
  uint64_t Next = 0, DeclaredNext = 0;
  for (uint32_t Index = 0; Index < Block.memberCount; ++Index) {
    const QualifiedType &Member = Block.members[Index].type.type;
    const MemberEntries E = entriesOf(Member);
    if (!E.standard)
      continue;
    StandardLayoutSize Layout;
    if (!StandardLayoutOf(Context->programTable, Member, E.std430, E.rowMajor, Layout))
      continue;
    const OffsetFit Sized = placeMember(Next, Layout, E, Layout.size);
    const OffsetFit Declared =
        placeMember(DeclaredNext, Layout, E, WasUnsized[Index] ? 0 : Layout.size);
    if (Sized == OffsetFit::Overlaps && Declared != OffsetFit::Overlaps)
      InfoLogAddDiagAt(Context->log, MemberNames[Index], DiagId::BlockMemberOffsetOverlaps,
                       static_cast<int>(E.offset->value));
  }
}

} // namespace pxc
