#include "spirv/model/SpvVariable.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInterfaceLocations.h"

#include <algorithm>

namespace pxc {

SpvVariable::SpvVariable(SpvObject *PointerType, uint32_t StorageClass, SpvFunction *Function,
                         SpvObject *Initialiser)
    : SpvObject(SpvObjectKind::Variable), PointerType(PointerType), StorageClass(StorageClass),
      Function(Function), Initialiser(Initialiser), FlattenedFrom(this) {
  if (Function)
    Function->LocalVariables.push_back(this);
  attachUses();
}

// A variable that was not split names itself as its source, and so does its
// copy: a copy made for another module must not name an object there.
SpvVariable::SpvVariable(const SpvVariable &Source)
    : SpvObject(Source), PointerType(Source.PointerType), StorageClass(Source.StorageClass),
      Function(nullptr), Initialiser(Source.Initialiser), Superseded(Source.Superseded),
      FlattenedFrom(Source.FlattenedFrom == &Source ? this : Source.FlattenedFrom),
      SplitElementIndex(Source.SplitElementIndex), SplitArrayLength(Source.SplitArrayLength) {
  attachUses();
}

SpvVariable::~SpvVariable() {
  SpvUsageNode::destroy(UsageTree);
  detachUse(TypeUse, PointerType);
  detachUse(InitialiserUse, Initialiser);
  if (Function && !isDying()) {
    // Local-variable lists carry no order that matters: the last one moves
    // into the hole.
    std::vector<SpvVariable *> &Locals = Function->LocalVariables;
    auto It = std::find(Locals.begin(), Locals.end(), this);
    if (It != Locals.end()) {
      *It = Locals.back();
      Locals.pop_back();
    }
  }
  Function = nullptr;
  unregisterFromModule();
}

void SpvVariable::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() != SpvUseRole::VariablePart)
    SpvObject::replaceUse(U, New);
  else if (U.getIndex() == 0)
    setType(New);
  else
    setInitialiser(New);
}

void SpvVariable::attachUses() {
  if (PointerType)
    PointerType->linkUse(TypeUse);
  if (Initialiser)
    Initialiser->linkUse(InitialiserUse);
  SpvObject::attachUses();
}

} // namespace pxc
