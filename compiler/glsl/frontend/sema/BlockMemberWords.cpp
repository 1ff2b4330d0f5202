//===- BlockMemberWords.cpp - Words of a block's members at components ---===//
#include "glsl/frontend/sema/BlockMemberWords.h"

#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

namespace {

int32_t memberLayout(const StructMember &Member, uint32_t Id) {
  const QualifiedType &T = Member.type.type;
  const LayoutEntry *E =
      FindEntryByKey(Id, T.layoutEntryCount, const_cast<LayoutEntry *>(T.layoutEntries), true);
  return E ? E->value : -1;
}

} // namespace

bool BlockHasMemberAtComponent(const StructDefinition &Block) {
  for (uint32_t M = 0; M < Block.memberCount && Block.members; ++M)
    if (memberLayout(Block.members[M], LQ_Component) >= 0)
      return true;
  return false;
}

int32_t BlockMemberLocationBeyondLimit(const StructDefinition &Block) {
  for (uint32_t M = 0; M < Block.memberCount && Block.members; ++M) {
    const int32_t Location = memberLayout(Block.members[M], LQ_Location);
    if (Location >= kVaryingLocationLimit)
      return Location;
  }
  return -1;
}

bool BlockMemberWords(const StructDefinition &Block, uint32_t *Words, uint32_t *FirstLocation) {
  if (!BlockHasMemberAtComponent(Block))
    return false;
  int64_t First = INT32_MAX;
  for (uint32_t M = 0; M < Block.memberCount; ++M) {
    const QualifiedType &T = Block.members[M].type.type;
    const int32_t Location = memberLayout(Block.members[M], LQ_Location);
    if (Location < 0 || Location >= kVaryingLocationLimit || T.arrayDimensionCount ||
        T.typeSpecifier == GTS_Struct || IsMatrixType(T.typeSpecifier))
      return false;
    First = Location < First ? Location : First;
  }
  for (uint32_t M = 0; M < Block.memberCount; ++M) {
    const int32_t Component = memberLayout(Block.members[M], LQ_Component);
    const int64_t Word = 4 * (int64_t(memberLayout(Block.members[M], LQ_Location)) - First) +
                         (Component > 0 && Component < 4 ? Component : 0);
    if (Words)
      Words[M] = uint32_t(Word);
  }
  *FirstLocation = uint32_t(First);
  return true;
}

} // namespace pxc
