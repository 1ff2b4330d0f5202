//===- BuiltInDeclarations.cpp - Declaring the built-ins of a compile -----===//
//
// Placeholder bodies until the machinery lands; nothing calls them yet.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/BuiltInDeclarations.h"

namespace pxc {

// Answers each query with a fixed value and adds nothing to a symbol table. The arguments go
// unread apart from those the BuiltInOverloads constructor stores, and the one write to a caller's
// object is the zero that arraySizeFromLimit leaves in Size. The results split two ways: named()
// and declare() say yes, while the other bool results say no and the remaining ones are zero, null
// or empty, so a caller has to test a returned pointer before reading through it.
bool BuiltInRun::available(uint32_t, std::initializer_list<uint32_t>) { return false; }
bool BuiltInRun::named(const char *) const { return true; }
int32_t BuiltInRun::limit(uint32_t) const { return 0; }
const int32_t *BuiltInRun::limitWord(uint32_t) const { return nullptr; }
// Size is written even though the result is false, so it must point to valid storage, and the
// caller finds 0 there rather than an old value.
bool BuiltInRun::arraySizeFromLimit(uint32_t, int32_t *Size) {
  *Size = 0;
  return false;
}
uint32_t BuiltInRun::precisionWord(BuiltInPrecisionWord) const { return 0; }
bool BuiltInRun::isES() const { return false; }
bool BuiltInRun::isExtensionEnabled(uint32_t) const { return false; }

BuiltInOverloads::BuiltInOverloads(BuiltInRun &R, uint32_t N, const char *F,
                                   std::initializer_list<const char *> P, uint32_t M)
    : Run(R), Number(N), MethodKind(M), Name(F), ParameterNames(P), Wanted(true) {}
void BuiltInOverloads::add(uint32_t, std::initializer_list<ParamTypeCode>) {}
bool BuiltInOverloads::declare() { return true; }

FullySpecifiedType *DeclareBuiltInVariable(BuiltInRun &, const char *, uint32_t, uint32_t,
                                           uint32_t, uint32_t, SymbolId, int32_t, uint32_t,
                                           const void *) {
  return nullptr;
}
FullySpecifiedType *DeclareBuiltInVariableIfUsed(BuiltInRun &, const char *, uint32_t, uint32_t,
                                                 uint32_t, uint32_t, SymbolId, int32_t, uint32_t,
                                                 const void *) {
  return nullptr;
}
SymbolId LastBuiltInVariableId(const BuiltInRun &) { return 0; }
bool DeclareBuiltInConstructor(BuiltInRun &, uint32_t) { return false; }
bool AppendPerVertexMember(PerVertexMemberList &, const char *, uint32_t, uint32_t) {
  return false;
}
bool AppendClipDistanceMember(PerVertexMemberList &, const int32_t *) { return false; }
void ClearMemberList(PerVertexMemberList &) {}
void BindBlockMembers(BuiltInRun &, SymbolId, uint32_t, FullySpecifiedType *) {}

} // namespace pxc
