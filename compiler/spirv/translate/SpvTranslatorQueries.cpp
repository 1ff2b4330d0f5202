#include "spirv/translate/SpvTranslatorQueries.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {

bool isSpvExported(const SpvObject &Object) {
  const SpvOperandList *Operands =
      Object.getDecorations().findOperands(spvtr::DecorationLinkageAttributes);
  if (!Operands || Operands->empty())
    return false;
  const SpvOperand &Type = Operands->back();
  return Type.getKind() == SpvOperandKind::Literal && Type.getLiteral() == spvtr::LinkageExport;
}

bool hasSignedIntegerElement(const SpvType *Type) {
  for (int Depth = 0; Type && Depth < 8; ++Depth) {
    if (auto *Int = spvDynCast<SpvTypeInt>(Type))
      return Int->isSigned();
    if (Type->getKind() != SpvObjectKind::TypeVector &&
        Type->getKind() != SpvObjectKind::TypeMatrix && Type->getKind() != SpvObjectKind::TypeArray)
      return false;
    Type = Type->getSubType(0);
  }
  return false;
}

std::optional<uint32_t> getSpvAlignmentDecoration(const SpvObject &Object) {
  if (const uint32_t *Literal = Object.findDecorationLiteral(spvtr::DecorationAlignment))
    return *Literal;
  if (const SpvOperandList *Operands =
          Object.getDecorations().findOperands(spvtr::DecorationAlignmentId))
    if (!Operands->empty() && Operands->front().getObject())
      return Operands->front().getUintValue();
  return std::nullopt;
}

uint32_t getPowerOfTwoAlignment(uint32_t Value) { return Value ? Value & (~Value + 1) : 1; }

bool isActiveInterfaceOutput(const SpvVariable &Variable) {
  return Variable.getStorageClass() == spvtr::ScOutput && !Variable.getFunction();
}

} // namespace pxc
