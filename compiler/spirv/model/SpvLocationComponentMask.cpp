// The per-module table of interface components the following stage reads:
// one bit per component of every location, one row per input table of the
// following stage (two for a tessellation control module: per vertex and
// per patch). Outputs captured by transform feedback count as read when no
// stage but the fragment stage follows, so that splitting and liveness keep
// what the capture writes.

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>

namespace pxc {
namespace {

enum : uint32_t { ModelTessellationControl = 1 };

void setSlotBit(std::vector<uint32_t> &Row, uint64_t Slot) {
  if (Slot / 32 < Row.size())
    Row[Slot / 32] |= 1u << (Slot % 32);
}

// Sets the bit of every slot the leaves of Variable cover. A leaf without
// a location has no slot. The walk stops once it has met as many leaves as
// the table has slots beyond the ones it skipped: an interface value never
// has more, and a huge array without locations must not keep it going.
void addCapturedSlots(const SpvVariable &Variable, std::vector<uint32_t> &Row) {
  uint64_t Budget = uint64_t(Row.size()) * 32;
  for (SpvLocationIterator It = SpvLocationIterator::begin(Variable); !It.atEnd() && Budget;
       --Budget) {
    if (It.getSlot() != SpvLocationIterator::NoSlot)
      setSlotBit(Row, static_cast<uint64_t>(It.getSlot()));
    It.step();
    It.advance();
  }
}

} // namespace

void SpvModule::buildComponentMaskTable() const {
  ComponentMaskBuilt = true;
  ComponentMaskTable.clear();
  uint32_t Locations = Context ? Context->getInterfaceLocationCount() : 0;
  uint32_t Model = getExecutionModel();
  uint32_t Rows = Model == ModelTessellationControl ? 2 : 1;
  uint32_t Next = EntryPoints.empty() ? SpvNoNextStage : nextPipelineStage(Model);
  bool KeepCaptured = Next == SpvNoNextStage || Next == SpvExecutionModelFragment;
  for (uint32_t R = 0; R < Rows; ++R) {
    std::vector<uint32_t> Row((uint64_t(Locations) * 4 + 31) / 32, 0);
    if (Next != SpvNoNextStage)
      for (uint32_t K = 0; K < Locations; ++K) {
        uint32_t Entry = Context->getStageSlotFormat(Next, K, R != 0) & 0xF;
        Row[K / 8] |= Entry << (K % 8 * 4);
      }
    if (KeepCaptured)
      for (const SpvVariable *Variable : GlobalVariables)
        if (!Variable->superseded() && Variable->isPatch() == (R != 0) &&
            Variable->isCapturedOutput())
          addCapturedSlots(*Variable, Row);
    ComponentMaskTable.push_back(std::move(Row));
  }
}

uint32_t SpvModule::getLocationComponentMask(uint32_t Location, bool PatchRow) const {
  if (!ComponentMaskBuilt)
    buildComponentMaskTable();
  uint32_t Row = PatchRow ? 1 : 0;
  if (Row >= ComponentMaskTable.size() || Location / 8 >= ComponentMaskTable[Row].size())
    return 0;
  return ComponentMaskTable[Row][Location / 8] >> (Location % 8 * 4) & 0xF;
}

bool SpvModule::isAnySlotRead(uint32_t First, uint32_t Count, bool PatchRow) const {
  if (!ComponentMaskBuilt)
    buildComponentMaskTable();
  uint32_t Row = PatchRow ? 1 : 0;
  if (Row >= ComponentMaskTable.size())
    return false;
  const std::vector<uint32_t> &Bits = ComponentMaskTable[Row];
  uint64_t End = std::min<uint64_t>(uint64_t(First) + Count, uint64_t(Bits.size()) * 32);
  for (uint64_t Slot = First; Slot < End; ++Slot)
    if (Bits[Slot / 32] >> (Slot % 32) & 1)
      return true;
  return false;
}

} // namespace pxc
