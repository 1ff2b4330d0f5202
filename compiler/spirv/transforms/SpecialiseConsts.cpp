// Step 5: the client's specialisation values into the scalar spec constants.
#include "spirv/transforms/SpvSpecialisationSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include <vector>

namespace pxc {
namespace {

enum : int32_t { DecorationSpecId = 1 };

// The bits of a value of Width bits; a wider entry leaves nothing above.
uint64_t maskToWidth(uint64_t Value, uint32_t Width) {
  return Width >= 64 ? Value : Value & ((uint64_t(1) << Width) - 1);
}

uint32_t scalarWidth(const SpvObject *Type) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(Type))
    return Int->getWidth();
  if (const auto *Float = spvDynCast<SpvTypeFloat>(Type))
    return Float->getValue();
  return 64;
}

} // namespace

bool specialiseConsts(SpvModule &Module) {
  SpvCompileContext *Context = Module.getCompileContext();
  bool Found = false;
  std::vector<uint32_t> Words;
  for (SpvObject *Object : Module.getConstants()) {
    auto *Constant = spvDynCast<SpvConstant>(Object);
    if (!Constant || !Constant->isSpecialisation())
      continue;
    auto *Bool = spvDynCast<SpvConstantBool>(Constant);
    auto *Int = spvDynCast<SpvConstantInt>(Constant);
    auto *Float = spvDynCast<SpvConstantFloat>(Constant);
    if (!Bool && !Int && !Float)
      continue;
    Found = true;
    const uint32_t *SpecId = Constant->findDecorationLiteral(DecorationSpecId);
    if (SpecId && Context && Context->getSpecConstantValue(*SpecId, Words) && !Words.empty()) {
      if (Bool) {
        Bool->setValue(Words[0] != 0);
      } else {
        uint64_t Value = Words.size() == 2 ? (uint64_t(Words[1]) << 32) | Words[0] : Words[0];
        // An entry wider than the constant must not leave bits above its
        // width: equal constants would compare unequal.
        Value = maskToWidth(Value, scalarWidth(Constant->getType()));
        if (Int)
          Int->setBits(Value);
        else
          Float->setBits(Value);
      }
    }
    Constant->clearSpecialisation();
  }
  return Found;
}

} // namespace pxc
