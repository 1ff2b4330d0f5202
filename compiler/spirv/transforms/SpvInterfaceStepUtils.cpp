//===- SpvInterfaceStepUtils.cpp - Helpers shared by the interface steps --===//
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {

void markVariableSlotsRead(SpvCompileContext &Context, const SpvVariable &Variable, bool Patch) {
  // Four component slots for each interface location bound the walk, so it stops even if the
  // iterator does not reach its end.
  uint64_t Budget = uint64_t(Context.getInterfaceLocationCount()) * 4;
  for (SpvLocationIterator It = SpvLocationIterator::begin(Variable); !It.atEnd() && Budget;
       --Budget) {
    int64_t Slot = It.getSlot();
    // Leaves without a slot are passed over. Slot 13 is reported as location 3, component 1.
    if (Slot != SpvLocationIterator::NoSlot)
      Context.markInputSlotRead(static_cast<uint32_t>(Slot / 4), static_cast<uint32_t>(Slot % 4),
                                Patch);
    It.step();
    It.advance();
  }
}

void applyMemberLocation(const SpvDecorationMap &Member, uint32_t &Slot) {
  if (const uint32_t *Location = SpvObject::findDecorationLiteral(Member, SpvDecoration::Location))
    Slot = *Location * 4;
  // Location resets the component to 0, so Component has to follow it: Location 2 and Component 1
  // give 8, then 9. Component alone keeps the incoming location.
  if (const uint32_t *Component =
          SpvObject::findDecorationLiteral(Member, SpvDecoration::Component))
    Slot = (Slot & ~3u) | (*Component & 3);
}

} // namespace pxc
