/*
 * Builds, copies and destroys the strings, instruction set imports, decoration groups and
 * placeholders of a module. Each constructor, including the copy constructors behind clone(),
 * calls attachUses() once its fields are set, and each destructor calls unregisterFromModule()
 * before those fields are destroyed.
 */
#include "spirv/model/SpvModuleObjects.h"

#include "spirv/model/ExtInstSetNames.h"

#include "llvm/ADT/StringRef.h"

namespace pxc {

SpvString::SpvString(std::string Text) : SpvObject(SpvObjectKind::String), Text(std::move(Text)) {
  attachUses();
}
SpvString::SpvString(const SpvString &Source) : SpvObject(Source), Text(Source.Text) {
  attachUses();
}
SpvString::~SpvString() { unregisterFromModule(); }

// Members are initialised in declaration order: the set kind reads the parameter before it is
// moved from, and the prefix test must read this->SetName because the parameter has given up its
// text by then.
SpvExtInstImport::SpvExtInstImport(std::string SetName)
    : SpvObject(SpvObjectKind::ExtInstImport),
      SetKind(static_cast<uint32_t>(classifyExtInstSet(SetName))), SetName(std::move(SetName)),
      NonSemantic(llvm::StringRef(this->SetName).startswith("NonSemantic.")) {
  attachUses();
}
SpvExtInstImport::SpvExtInstImport(const SpvExtInstImport &Source)
    : SpvObject(Source), SetKind(Source.SetKind), SetName(Source.SetName),
      NonSemantic(Source.NonSemantic) {
  attachUses();
}
SpvExtInstImport::~SpvExtInstImport() { unregisterFromModule(); }

SpvDecorationGroup::SpvDecorationGroup() : SpvObject(SpvObjectKind::DecorationGroup) {
  attachUses();
}
SpvDecorationGroup::SpvDecorationGroup(const SpvDecorationGroup &Source) : SpvObject(Source) {
  attachUses();
}
SpvDecorationGroup::~SpvDecorationGroup() { unregisterFromModule(); }

SpvForwardRef::SpvForwardRef() : SpvObject(SpvObjectKind::ForwardRef) { attachUses(); }
SpvForwardRef::SpvForwardRef(const SpvForwardRef &Source)
    : SpvObject(Source), MemberNames(Source.MemberNames),
      MemberDecorations(Source.MemberDecorations) {
  attachUses();
}
SpvForwardRef::~SpvForwardRef() { unregisterFromModule(); }

} // namespace pxc
