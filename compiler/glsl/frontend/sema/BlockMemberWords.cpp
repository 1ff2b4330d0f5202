//===- BlockMemberWords.cpp - Words of a block's members at components ---===//
#include "glsl/frontend/sema/BlockMemberWords.h"

#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace pxc {

namespace {

// Counts no further: no register file holds more locations, and the
// products of array sizes cannot overflow.
constexpr uint64_t kCountedLocations = uint64_t(1) << 40;

// The division test comes before the multiplication, so A * B cannot wrap: with A = 2^20 and B =
// 2^21 the quotient is 2^20, below B, and the cap is returned. A zero A skips the division and
// gives 0.
uint64_t saturatedProduct(uint64_t A, uint64_t B) {
  return A && B > kCountedLocations / A ? kCountedLocations : std::min(A * B, kCountedLocations);
}

// Multiplies the array dimensions from FirstDimension on by the locations of one element,
// recursing through struct members. Depth counts the structs entered so far.
uint64_t locationsOf(SymbolTable *Table, const QualifiedType &Type, uint32_t FirstDimension,
                     uint32_t Depth, bool *Unknown) {
  uint64_t Elements = 1;
  // A dimension without a positive size leaves the product alone, so an unsized array counts as
  // one element.
  for (uint32_t D = FirstDimension; D < Type.arrayDimensionCount; ++D)
    if (Type.arraySizes && Type.arraySizes[D] > 0)
      Elements = saturatedProduct(Elements, uint64_t(Type.arraySizes[D]));
  uint64_t One = 1;
  if (Type.typeSpecifier == GTS_Struct) {
    auto *Definition =
        Table ? static_cast<const StructDefinition *>(SymTabGetData(Table, Type.structId))
              : nullptr;
    // The depth test ends the recursion on structs nested too deeply. The flag is set here and not
    // cleared on the way out, so one unresolved struct at any depth marks the whole count, while
    // each of its elements still counts one location.
    if (!Definition || Definition->kind != SK_StructDefinition || Depth > kMaxStructNesting ||
        (Definition->memberCount && !Definition->members)) {
      *Unknown = true;
      return Elements;
    }
    // Members are counted with all their own dimensions, since FirstDimension applies to the
    // outermost type alone. Both terms of the sum are at most 2^40, so it cannot wrap before it is
    // capped.
    One = 0;
    for (uint32_t M = 0; M < Definition->memberCount; ++M)
      One = std::min(
          One + locationsOf(Table, Definition->members[M].type.type, 0, Depth + 1, Unknown),
          kCountedLocations);
  } else {
    const GLSLTypeSpecifierInfo &Info = TypeInfo(Type.typeSpecifier);
    // A double column or vector of more than two components fills two locations: a double matrix
    // of three columns and three rows takes 3 x 2 = 6, a double vector of two components takes 1.
    const bool Double = Info.baseType == GTS_Double;
    if (IsMatrixType(Type.typeSpecifier))
      One = uint64_t(Info.columns) * (Double && Info.rows > 2 ? 2 : 1);
    else
      One = Double && Info.components > 2 ? 2 : 1;
  }
  return saturatedProduct(Elements, One);
}

} // namespace

uint64_t VaryingLocationCount(SymbolTable *Table, const QualifiedType &Type,
                              uint32_t FirstDimension, bool *Unknown) {
  bool Ignored = false;
  return locationsOf(Table, Type, FirstDimension, 0, Unknown ? Unknown : &Ignored);
}

bool BlockLaidAtMemberWords(const StructDefinition &Block) {
  return Block.memberLocated || BlockHasMemberAtComponent(Block);
}

bool BlockHasMemberAtComponent(const StructDefinition &Block) {
  // A component written as 0 counts too; a negative value means the member has none.
  for (uint32_t M = 0; M < Block.memberCount && Block.members; ++M)
    if (LayoutEntryValue(Block.members[M].type.type, LQ_Component) >= 0)
      return true;
  return false;
}

bool BlockLaidALocationPerMember(const StructDefinition &Block) {
  if (!(Block.blockQualifiers.blockFlags & 1))
    return false;
  switch (Block.blockQualifiers.storageQualifier) {
  case GSQ_VertexOut:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessCtrlOut:
  case GSQ_TessEvalIn:
    // A located per-vertex block keeps its members packed from its
    // location, named or not: its nameless members each take that
    // location and are laid so.
    if (LayoutEntryValue(Block.blockQualifiers, LQ_Location) >= 0)
      return false;
    break;
  case GSQ_TessConstData:
  case GSQ_TessEvalConst:
    break;
  default:
    return false;
  }
  // The built-in per-vertex blocks keep the system's own layout: their
  // members, and only theirs, are named "gl_...".
  for (uint32_t M = 0; M < Block.memberCount && Block.members; ++M)
    if (const char *Name = Block.members[M].name; Name && !std::strncmp(Name, "gl_", 3))
      return false;
  return true;
}

bool BlockMembersAtLocations(const StructDefinition &Block) {
  return BlockLaidAtMemberWords(Block) || BlockLaidALocationPerMember(Block);
}

int32_t BlockMemberLocationBeyondLimit(const StructDefinition &Block) {
  for (uint32_t M = 0; M < Block.memberCount && Block.members; ++M) {
    const int32_t Location = LayoutEntryValue(Block.members[M].type.type, LQ_Location);
    if (Location >= kVaryingLocationLimit)
      return Location;
  }
  return -1;
}

// Zero is the answer for a struct that cannot be resolved, and BlockMemberWords refuses the block
// on it. Large counts are clamped to 4 x 65536 = 262144 words, so they fit the result.
uint32_t BlockMemberWordCount(const QualifiedType &T, SymbolTable *Table) {
  if (T.typeSpecifier == GTS_Struct) {
    bool Unknown = false;
    const uint64_t Locations = VaryingLocationCount(Table, T, 0, &Unknown);
    if (Unknown)
      return 0;
    return Locations < kVaryingLocationLimit ? uint32_t(4 * Locations) : 4 * kVaryingLocationLimit;
  }
  const GLSLTypeSpecifierInfo &Info = TypeInfo(T.typeSpecifier);
  const uint32_t Scale = Info.baseType == GTS_Double ? 2 : 1;
  // A lone scalar or vector is not padded to a whole location, which lets another member share it:
  // a vector of three floats takes 3 words, one of three doubles 6.
  if (!T.arrayDimensionCount && !IsMatrixType(T.typeSpecifier))
    return Info.components * Scale;
  // Each element and column from the member's component to the same
  // component of the next location; a double column of three or four
  // takes two.
  uint64_t Locations = IsMatrixType(T.typeSpecifier) ? Info.columns : 1;
  // Two elements of three doubles each take 2 x 2 = 4 locations, so 16 words, where the components
  // alone would need 12.
  if (Scale == 2 && (IsMatrixType(T.typeSpecifier) ? Info.rows : Info.components) > 2)
    Locations *= 2;
  for (uint32_t D = 0; D < T.arrayDimensionCount; ++D)
    Locations *= T.arraySizes && T.arraySizes[D] > 0 ? uint64_t(T.arraySizes[D]) : 1;
  return Locations < kVaryingLocationLimit ? uint32_t(4 * Locations) : 4 * kVaryingLocationLimit;
}

// Works in two passes: the first settles each member's location and the lowest of them, the second
// turns them into words and looks for overlaps. Words is filled before the overlap test, so its
// contents mean nothing when the result is false; FirstLocation is written on success alone.
bool BlockMemberWords(const StructDefinition &Block, SymbolTable *Table, uint32_t *Words,
                      uint32_t *FirstLocation) {
  const bool PerMember = BlockLaidALocationPerMember(Block);
  if (!(PerMember || BlockLaidAtMemberWords(Block)) || !Block.memberCount || !Block.members)
    return false;
  // A block's members are all located or none is (the block has no
  // location of its own then).
  const bool Unlocated = LayoutEntryValue(Block.members[0].type.type, LQ_Location) < 0;
  // Without locations, only a block laid a location per member can be numbered here, from 0 on.
  if (Unlocated && !PerMember)
    return false;
  std::vector<int64_t> Locations(Block.memberCount);
  int64_t First = INT32_MAX, Next = 0;
  for (uint32_t M = 0; M < Block.memberCount; ++M) {
    const QualifiedType &T = Block.members[M].type.type;
    const int64_t Location = Unlocated ? Next : LayoutEntryValue(T, LQ_Location);
    // Once the first member is located, a later one without a location is negative here and
    // refuses the block. A struct of no words is one whose definition could not be read.
    if (Location < 0 || Location >= kVaryingLocationLimit ||
        (T.typeSpecifier == GTS_Struct && !BlockMemberWordCount(T, Table)))
      return false;
    // Members of a vec4, a mat3 and a float get locations 0, 1 and 4. Next stops at the limit, so
    // a member after one that reaches it fails the range test above.
    if (Unlocated)
      Next = int64_t(std::min<uint64_t>(uint64_t(Location) + VaryingLocationCount(Table, T),
                                        kVaryingLocationLimit));
    Locations[M] = Location;
    // The lowest location need not be the first member's: members at 5 and 3 give First = 3.
    First = Location < First ? Location : First;
  }
  std::vector<std::pair<int64_t, int64_t>> Spans; // {first word, end}
  for (uint32_t M = 0; M < Block.memberCount; ++M) {
    const int32_t Component = LayoutEntryValue(Block.members[M].type.type, LQ_Component);
    // With First = 3, a member at location 5 and component 2 starts at word 4 x 2 + 2 = 10. A
    // missing component counts as 0.
    const int64_t Word =
        4 * (Locations[M] - First) + (Component > 0 && Component < 4 ? Component : 0);
    Spans.push_back({Word, Word + BlockMemberWordCount(Block.members[M].type.type, Table)});
    if (Words)
      Words[M] = uint32_t(Word);
  }
  // The members are laid in one run of words: an element's or a column's
  // pads are its own, so no other member may start among them.
  std::sort(Spans.begin(), Spans.end());
  // The ends are exclusive, so vectors of two at components 0 and 2 of one location, {0, 2} and
  // {2, 4}, may touch. A float array of two at component 0 spans {0, 8} and refuses a float at
  // component 1 of its first location. After the sort, comparing neighbours is enough to find an
  // overlap.
  for (size_t I = 1; I < Spans.size(); ++I)
    if (Spans[I].first < Spans[I - 1].second)
      return false;
  *FirstLocation = uint32_t(First);
  return true;
}

uint32_t BlockElementLocations(const StructDefinition &Block, SymbolTable *Table) {
  std::vector<uint32_t> Words(Block.memberCount);
  uint32_t First = 0;
  if (!Block.memberCount || !BlockMemberWords(Block, Table, Words.data(), &First))
    return 0;
  uint64_t EndWord = 0, Taken = 0;
  for (uint32_t M = 0; M < Block.memberCount; ++M) {
    const uint32_t Count = BlockMemberWordCount(Block.members[M].type.type, Table);
    EndWord = std::max<uint64_t>(EndWord, uint64_t(Words[M]) + Count);
    // Taken counts the locations members really occupy, while EndWord also includes the shift by
    // the component. A float array of two at component 1 ends at word 9, so Stride is 3 but Taken
    // is 2, and the result is 0. Another float at location 2, component 1 raises Taken to 3 and
    // makes the stride valid.
    Taken = std::max<uint64_t>(Taken, Words[M] / 4 + (uint64_t(Count) + 3) / 4);
  }
  const uint64_t Stride = (EndWord + 3) / 4;
  return Stride <= Taken && Stride < kVaryingLocationLimit ? uint32_t(Stride) : 0;
}

namespace {

// A variable of its own that may be a member of a block without an
// instance name or locations.
bool mayBeUnlocatedBlockMember(const FullySpecifiedType &Symbol) {
  // blockMember is the id of the block the variable belongs to, zero for none.
  return Symbol.type.blockMember && !Symbol.builtinId &&
         LayoutEntryValue(Symbol.type, LQ_Location) < 0;
}

} // namespace

UnlocatedBlockWords UnlocatedBlockWordsOf(SymbolTable *Table, SymbolId BlockId) {
  UnlocatedBlockWords Out;
  auto *Block = static_cast<const StructDefinition *>(SymTabGetData(Table, BlockId));
  if (!Block || Block->kind != SK_StructDefinition || !BlockLaidALocationPerMember(*Block))
    return Out;
  std::vector<uint32_t> Words(Block->memberCount);
  uint32_t First = 0;
  if (!Block->memberCount || !BlockMemberWords(*Block, Table, Words.data(), &First))
    return Out;
  uint64_t End = 0;
  // End is taken before the words are shifted by the first location, so it measures the block's
  // own span; the member words are then counted from location 0.
  for (uint32_t M = 0; M < Block->memberCount; ++M)
    End = std::max<uint64_t>(End, uint64_t(Words[M]) +
                                      BlockMemberWordCount(Block->members[M].type.type, Table));
  for (uint32_t &Word : Words)
    Word += 4 * First;
  Out.block = Block;
  Out.memberWords = std::move(Words);
  // Rounds up to whole locations: an End of 9 words becomes 12.
  Out.blockWords = uint32_t(std::min<uint64_t>((End + 3) / 4 * 4, 4 * kVaryingLocationLimit));
  return Out;
}

bool UnlocatedBlockMemberWord(SymbolTable *Table, SymbolId Id, const FullySpecifiedType &Symbol,
                              uint32_t *Word, uint32_t *BlockWords) {
  // The cheap test runs first so that other variables do not cause the block's words to be worked
  // out.
  return mayBeUnlocatedBlockMember(Symbol) &&
         UnlocatedBlockMemberWord(Table, Id, Symbol,
                                  UnlocatedBlockWordsOf(Table, Symbol.type.blockMember), Word,
                                  BlockWords);
}

bool UnlocatedBlockMemberWord(SymbolTable *Table, SymbolId Id, const FullySpecifiedType &Symbol,
                              const UnlocatedBlockWords &Block, uint32_t *Word,
                              uint32_t *BlockWords) {
  if (!mayBeUnlocatedBlockMember(Symbol) || !Block.block)
    return false;
  // The member is known by its name: the variable's up to its decoration.
  const char *Name = SymTabGetSymbolName(Table, Id);
  if (!Name)
    return false;
  // Without an "@" the whole name counts. Length and characters must both match, so a member
  // "color2" is not taken for a variable "color@1". memberWords runs parallel to the block's
  // members, so the index found serves both.
  const size_t Length = std::strcspn(Name, "@");
  for (uint32_t M = 0; M < Block.block->memberCount; ++M)
    if (const char *Member = Block.block->members[M].name;
        Member && std::strlen(Member) == Length && !std::strncmp(Member, Name, Length)) {
      *Word = Block.memberWords[M];
      if (BlockWords)
        *BlockWords = Block.blockWords;
      return true;
    }
  return false;
}

} // namespace pxc
