// The unique constant getters: a template on the stack, the module's equal
// constant (or an adopted clone of the template), and the template destroyed
// again, which leaves its records' targets as they were.

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvValueBits.h"

#include <cstring>
#include <vector>

namespace pxc {
namespace {

SpvConstant *findOrAdd(const SpvType &Type, const SpvConstant &Template) {
  SpvModule *Module = Type.getModule();
  return Module ? Module->findOrAddConstant(Template) : nullptr;
}

// The bits of Value in a float type of Width bits.
uint64_t floatBitsOfWidth(double Value, uint32_t Width) {
  if (Width == 64) {
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
  }
  float Single = static_cast<float>(Value);
  if (Width == 16)
    return floatToHalfBits(Single);
  uint32_t Bits;
  std::memcpy(&Bits, &Single, sizeof(Bits));
  return Bits;
}

} // namespace

SpvConstant *SpvType::getBoolConstant(bool Value) {
  SpvConstantBool Template(this, Value);
  return findOrAdd(*this, Template);
}

SpvConstant *SpvType::getIntConstant(uint64_t Value) {
  // A narrower type keeps its value in the low bits, the rest zero.
  if (const auto *Int = spvDynCast<SpvTypeInt>(this))
    if (Int->getWidth() < 64)
      Value &= (uint64_t(1) << Int->getWidth()) - 1;
  SpvConstantInt Template(this, Value);
  return findOrAdd(*this, Template);
}

SpvConstant *SpvType::getFloatConstant(double Value) {
  const auto *Float = spvDynCast<SpvTypeFloat>(this);
  SpvConstantFloat Template(this, floatBitsOfWidth(Value, Float ? Float->getValue() : 32));
  return findOrAdd(*this, Template);
}

SpvConstant *SpvType::getConstantComposite(llvm::ArrayRef<SpvObject *> Elements) {
  SpvConstantComposite Template(this);
  Template.setElements(Elements);
  return findOrAdd(*this, Template);
}

SpvConstant *SpvTypePointer::getConstantNull() {
  SpvConstantNull Template(this);
  return findOrAdd(*this, Template);
}

SpvConstant *SpvType::getConstantOfValue(int32_t V) {
  switch (getKind()) {
  case SpvObjectKind::TypeBool:
    return getBoolConstant(V != 0);
  case SpvObjectKind::TypeInt:
    return getIntConstant(static_cast<uint64_t>(static_cast<int64_t>(V)));
  case SpvObjectKind::TypeFloat:
    return getFloatConstant(static_cast<double>(V));
  default:
    break;
  }
  if (!isComposite())
    return nullptr;
  std::vector<SpvObject *> Elements;
  for (uint32_t I = 0; I < getElementCount(); ++I) {
    SpvType *ElementType = getElementType(I);
    SpvConstant *Element = ElementType ? ElementType->getConstantOfValue(V) : nullptr;
    if (!Element)
      return nullptr;
    Elements.push_back(Element);
  }
  return getConstantComposite(Elements);
}

SpvConstant *SpvType::getNullValue() {
  if (auto *Pointer = spvDynCast<SpvTypePointer>(this))
    return Pointer->getConstantNull();
  return getConstantOfValue(0);
}

SpvConstant *SpvModule::getUintConstant(uint32_t X) {
  return getIntType(32, false)->getIntConstant(X);
}

} // namespace pxc
