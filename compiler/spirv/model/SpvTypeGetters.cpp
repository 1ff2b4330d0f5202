// The unique type getters: each builds a template of the wanted type on the
// stack, asks the module for its equal type (adding a clone when there is
// none) and destroys the template, whose records leave the sub-types' lists.
// Every call takes one serial number, even when the type exists already.

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {
namespace {

void setDecorations(SpvObject &Template, const SpvDecorationMap &Decorations) {
  for (const SpvDecorationEntry &Entry : Decorations)
    Template.setDecoration(Entry.first, Entry.second);
}

} // namespace

template <typename T> T *SpvModule::getScalarType(T &&Template) {
  return static_cast<T *>(findOrAddType(Template));
}

SpvType *SpvModule::getVoidType() { return getScalarType(SpvTypeVoid()); }
SpvType *SpvModule::getBoolType() { return getScalarType(SpvTypeBool()); }
SpvType *SpvModule::getIntType(uint32_t Width, bool Signed) {
  return getScalarType(SpvTypeInt(Width, Signed));
}
SpvType *SpvModule::getFloatType(uint32_t Width) { return getScalarType(SpvTypeFloat(Width)); }
SpvType *SpvModule::getSamplerType() { return getScalarType(SpvTypeSampler()); }
SpvType *SpvModule::getRayQueryType() { return getScalarType(SpvTypeRayQuery()); }

// A sub-type outside any module gives no module to ask: null then.
SpvType *SpvType::getVectorOf(uint32_t Count, SpvType *Component) {
  if (!Component || !Component->getModule())
    return nullptr;
  SpvTypeVector Template(Count, Component);
  return Component->getModule()->findOrAddType(Template);
}

SpvType *SpvType::getMatrixOf(uint32_t Count, SpvType *Column,
                              const SpvDecorationMap &Decorations) {
  if (!Column || !Column->getModule())
    return nullptr;
  SpvTypeMatrix Template(Count, Column);
  setDecorations(Template, Decorations);
  return Column->getModule()->findOrAddType(Template);
}

SpvType *SpvType::getArrayOfLength(SpvConstant *Length, SpvType *Element,
                                   const SpvDecorationMap &Decorations) {
  if (!Element || !Element->getModule())
    return nullptr;
  SpvTypeArray Template(Length, Element);
  setDecorations(Template, Decorations);
  return Element->getModule()->findOrAddType(Template);
}

SpvType *SpvType::getImageTypeFor(SpvType *Sampled, uint32_t Dim, uint32_t Depth, bool Arrayed,
                                  bool Multisampled, uint32_t SampledMode, uint32_t Format,
                                  uint32_t Access) {
  if (!Sampled || !Sampled->getModule())
    return nullptr;
  SpvTypeImage::Properties Props{Dim, Depth, Arrayed, Multisampled, SampledMode, Format, Access};
  SpvTypeImage Template(Sampled, Props);
  return Sampled->getModule()->findOrAddType(Template);
}

SpvType *SpvType::getSampledImageType(const SpvObject &InModule, SpvType *Image) {
  if (!InModule.getModule())
    return nullptr;
  SpvTypeSampledImage Template(Image);
  return InModule.getModule()->findOrAddType(Template);
}

SpvType *SpvType::getPointerTo(SpvType *Pointee, uint32_t StorageClass) {
  if (!Pointee || !Pointee->getModule())
    return nullptr;
  SpvTypePointer Template(StorageClass, Pointee);
  return Pointee->getModule()->findOrAddType(Template);
}

SpvType *SpvType::getFunctionType(SpvObject *Return, llvm::ArrayRef<SpvObject *> Parameters) {
  if (!Return || !Return->getModule())
    return nullptr;
  SpvTypeFunction Template(Return, Parameters);
  return Return->getModule()->findOrAddType(Template);
}

} // namespace pxc
