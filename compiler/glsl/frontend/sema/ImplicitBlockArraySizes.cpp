//===- ImplicitBlockArraySizes.cpp - Sizes of block arrays without one ----===//
#include "glsl/frontend/sema/ImplicitBlockArraySizes.h"

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/BlockMemberOffsets.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

// Both tests must hold: a block of any other storage qualifier is never noted, sized or checked by
// the functions below.
bool isUniformOrBufferBlock(const StructDefinition &Definition) {
  const QualifiedType &T = Definition.blockQualifiers;
  return (T.blockFlags & 1) &&
         (T.storageQualifier == GSQ_Uniform || T.storageQualifier == GSQ_Buffer);
}

// Only the outermost dimension decides, and a negative first entry marks it as open. Once giveSize
// has run on a record this is false for it, so a caller that needs to know which arrays were open
// has to ask earlier.
bool isImplicitlySized(const FullySpecifiedType &Record) {
  const QualifiedType &T = Record.type;
  return Record.arrayKind == AK_Unsized && T.arrayDimensionCount && T.arraySizes &&
         T.arraySizes[0] < 0;
}

// The member of an implicitly sized array that a variable of a block
// without an instance name stands for, or null.
StructMember *implicitMemberOf(SymbolTable *Table, const SymbolTableEntry &E) {
  // The variable and the member keep separate type records, tied by the block's symbol in
  // blockMember and by the shared name. Null also comes back when either of the two already has
  // its size.
  const auto *Variable = static_cast<const FullySpecifiedType *>(E.record);
  if (!E.id || E.scopeMarker || !Variable || Variable->kind != SK_Variable || !E.name ||
      !Variable->type.blockMember || !isImplicitlySized(*Variable))
    return nullptr;
  auto *Block = static_cast<StructDefinition *>(SymTabGetData(Table, Variable->type.blockMember));
  if (!Block || Block->kind != SK_StructDefinition || !Block->members ||
      !isUniformOrBufferBlock(*Block))
    return nullptr;
  for (uint32_t I = 0; I < Block->memberCount; ++I) {
    StructMember &Member = Block->members[I];
    if (Member.name && !std::strcmp(Member.name, E.name) && isImplicitlySized(Member.type))
      return &Member;
  }
  return nullptr;
}

// The three fields change together because isImplicitlySized reads two of them, and the merging of
// used sizes reads the third. The caller passes at least 1.
void giveSize(FullySpecifiedType &Record, int32_t Size) {
  Record.type.arraySizes[0] = Size;
  Record.arraySize = Size;
  Record.arrayKind = AK_Sized;
}

// The bytes of Block's members packed one after the other, each array at
// its sizes; the members flagged in WasUnsized at one element (as the
// declaration counted them) when Declared.
uint64_t packedBytes(SymbolTable *Table, const StructDefinition &Block, const uint8_t *WasUnsized,
                     bool Declared) {
  // Alignment and padding are left out, so this total is not the block's laid-out size.
  uint64_t Size = 0;
  for (uint32_t I = 0; I < Block.memberCount; ++I) {
    const QualifiedType &T = Block.members[I].type.type;
    uint64_t Copies = 1;
    // An open dimension counts as one copy. For a member a[][3] that was later sized to 5, the
    // result is 3 copies with Declared and 15 without.
    for (uint32_t D = 0; D < T.arrayDimensionCount; ++D)
      if (T.arraySizes[D] > 0 && !(Declared && D == 0 && WasUnsized[I]))
        Copies = std::min<uint64_t>(Copies * uint64_t(T.arraySizes[D]), uint64_t(1) << 40);
    // A nested struct contributes its recorded size; its members are not walked again.
    const auto *Nested = static_cast<const StructDefinition *>(
        T.typeSpecifier == GTS_Struct && T.structId ? SymTabGetData(Table, T.structId) : nullptr);
    const uint64_t One = Nested && Nested->kind == SK_StructDefinition
                             ? Nested->sizeInBytes
                             : TypeInfo(T.typeSpecifier).sizeInBytes;
    // Stopping one byte past the limit keeps the sum small and still lets the caller's comparison
    // see that the limit was passed.
    Size = std::min(Size + One * Copies, kLargestStructSize + 1);
  }
  return Size;
}

// Reports the noted block once its members have their sizes: too large
// now, at its name; an offset now inside a sized member, at the member's.
void checkSizedBlock(ParseContext *Context, const ImplicitBlockNote &Note) {
  SymbolTable *Table = Context->programTable;
  const auto *Block = static_cast<const StructDefinition *>(SymTabGetData(Table, Note.block));
  // The note's arrays are indexed by member, so they fit only a block with the same member count.
  if (!Block || Block->kind != SK_StructDefinition || !Block->members ||
      Block->memberCount != Note.memberCount)
    return;
  // Reported only when the sizes given now carry the block over the limit. A block already over it
  // with one element per open array is left out here.
  if (packedBytes(Table, *Block, Note.wasUnsized, false) > kLargestStructSize &&
      packedBytes(Table, *Block, Note.wasUnsized, true) <= kLargestStructSize)
    InfoLogAddDiagAt(Context->log, Note.name, DiagId::StructTooLarge,
                     Note.name && Note.name->text ? Note.name->text : "");
  CheckSizedBlockMemberOffsets(Context, *Block, Note.memberNames, Note.wasUnsized);
}

} // namespace

// Must run before SizeImplicitBlockArrays, since the flags record which members are still open.
// The names are kept because the later messages need source positions.
void NoteImplicitlySizedBlock(ParseContext *Context, SymbolId Block, ScannerToken *Name,
                              const StructMemberGroupList &Groups) {
  const auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Context->programTable, Block));
  if (!Definition || Definition->kind != SK_StructDefinition || !Definition->members ||
      !isUniformOrBufferBlock(*Definition))
    return;
  bool Any = false;
  for (uint32_t I = 0; I < Definition->memberCount; ++I)
    Any |= isImplicitlySized(Definition->members[I].type);
  if (!Any)
    return;
  // A failed allocation drops only the note: the arrays are still sized later, but the block is
  // not checked again.
  const uint32_t Count = Definition->memberCount;
  auto *Note =
      static_cast<ImplicitBlockNote *>(AllocParserRecord(Context, sizeof(ImplicitBlockNote)));
  auto *Names =
      static_cast<ScannerToken **>(AllocParserRecord(Context, Count * sizeof(ScannerToken *)));
  auto *Flags = static_cast<uint8_t *>(AllocParserRecord(Context, Count));
  if (!Note || !Names || !Flags)
    return;
  // Groups are flattened into member order: "float a[], b; int c;" has two groups and fills
  // indices 0, 1 and 2.
  uint32_t Index = 0;
  for (const StructMemberGroup *G = Groups.first; G; G = G->next)
    for (const StructDeclaratorValue *D = G->first; D && Index < Count; D = D->next, ++Index) {
      Names[Index] = D->name;
      Flags[Index] = isImplicitlySized(Definition->members[Index].type);
    }
  // With fewer declarators than members, the tail of Names and Flags would be unset, so no note is
  // linked.
  if (Index != Count)
    return;
  *Note = {Block, Name, Count, Names, Flags, Context->implicitBlockNotes};
  // Linked at the head, so the list runs from the newest block to the oldest.
  Context->implicitBlockNotes = Note;
}

// Sizes flow from variables to members, back to the variables, and are then fixed in the members.
// If a variable's uses need 5 elements and the member's record says 3, both end at 5. The order
// matters because implicitMemberOf finds a pair only while both sides are open.
void SizeImplicitBlockArrays(ParseContext *Context) {
  SymbolTable *Table = Context->programTable;
  if (!Table || !Table->entries)
    return;
  // The indices used through the members' own variables count first.
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    if (StructMember *Member = implicitMemberOf(Table, Table->entries[I])) {
      const auto *Variable = static_cast<const FullySpecifiedType *>(Table->entries[I].record);
      Member->type.arraySize = std::max(Member->type.arraySize, Variable->arraySize);
    }
  // Each variable takes its member's size before the member is sized.
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    if (StructMember *Member = implicitMemberOf(Table, Table->entries[I]))
      giveSize(*static_cast<FullySpecifiedType *>(Table->entries[I].record),
               std::max(Member->type.arraySize, 1));
  // This pass also reaches blocks whose members have no variables of their own; there the member's
  // own arraySize is all that counts.
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    // The cast precedes the kind test, so nothing but kind may be read from the record until that
    // test has passed.
    auto *Block = static_cast<StructDefinition *>(E.record);
    if (!E.id || E.scopeMarker || !Block || Block->kind != SK_StructDefinition || !Block->members ||
        !isUniformOrBufferBlock(*Block))
      continue;
    // An array that no use has given a size has arraySize 0 and gets one element.
    for (uint32_t M = 0; M < Block->memberCount; ++M)
      if (isImplicitlySized(Block->members[M].type))
        giveSize(Block->members[M].type, std::max(Block->members[M].type.arraySize, 1));
  }
  // In declaration order, so that the messages follow the source.
  std::vector<const ImplicitBlockNote *> Notes;
  for (const ImplicitBlockNote *N = Context->implicitBlockNotes; N; N = N->next)
    Notes.push_back(N);
  std::reverse(Notes.begin(), Notes.end());
  // The checks wait until every block is sized, because packedBytes reads the final sizes from the
  // members.
  for (const ImplicitBlockNote *N : Notes)
    checkSizedBlock(Context, *N);
}

} // namespace pxc
