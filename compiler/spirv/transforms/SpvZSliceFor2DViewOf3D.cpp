// A 2D view of a 3D image is addressed as the 3D image: its reads, writes
// and texel pointers take the view's z slice as a third coordinate. The
// slice is a shadow value loaded from the driver's constant buffer at the
// start of every entry point, 0 for a binding that is no such view.
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvImageShadowValues.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {
namespace {

// The driver's constant buffers are numbered from the descriptor set + 31.
constexpr uint32_t ConstantBufferBase = 31;
// Stands for an absent decoration in the results of decorationOr; makeZSliceShadow tests both set
// and binding against it.
constexpr uint32_t NoDecoration = 0xFFFFFFFFu;
constexpr uint32_t ConvertUToF = 112;

// Picks the values that need a slice: the image type must be 2D, neither arrayed nor multisampled,
// and at least one user must be a texel pointer, a read or a write. An image that has none of
// these uses gets no shadow.
bool is2DViewOf3DCandidate(SpvObject &Value) {
  SpvType *Opaque = Value.getOpaqueType();
  const auto *Image = spvDynCast<SpvTypeImage>(Opaque ? Opaque->getImageType() : nullptr);
  if (!Image)
    return false;
  const SpvTypeImage::Properties &Props = Image->getProperties();
  if (Props.Dim != SpvImageDim::Dim2D || Props.Arrayed || Props.Multisampled)
    return false;
  for (auto [User, Slot] : collectOperandUsers(Value)) {
    // One such use is enough. The operand slot is not tested here; addZSliceFor2DViewOf3D tests it
    // before it rewrites an access.
    uint32_t Opcode = User->getOpcode();
    if (Opcode == SpvImageOp::ImageTexelPointer || Opcode == SpvImageOp::ImageRead ||
        Opcode == SpvImageOp::ImageWrite)
      return true;
  }
  return false;
}

uint32_t decorationOr(const SpvObject &Object, int32_t Decoration) {
  const uint32_t *Literal = Object.findDecorationLiteral(Decoration);
  return Literal ? *Literal : NoDecoration;
}

// Creates the Private variable that holds the slice, a uint or an array with one uint per element
// of the binding, and fills it at every entry point start. Zero is stored explicitly as well, so a
// reader need not know whether the binding is a view.
SpvObject *makeZSliceShadow(SpvModule &Module, const SpvCompileContext &Context,
                            SpvVariable &Variable) {
  uint32_t Set = decorationOr(Variable, SpvDecoration::DescriptorSet);
  uint32_t Binding = decorationOr(Variable, SpvDecoration::Binding);
  // A binding the layout lacks is no view: its slice is 0.
  bool InLayout = Set != NoDecoration && Binding != NoDecoration &&
                  layoutHasBinding(Context, Set, Binding, false);
  // InLayout comes first, so the context is asked only about a set and binding that the layout
  // has.
  bool View = InLayout && Context.isZSliceView(Set, Binding);
  // Count 0 means a plain uint. An array without a length takes its count from the layout, and
  // falls back to a plain uint when the layout lacks the binding.
  uint32_t Count = 0;
  if (const auto *Array = spvDynCast<SpvTypeArray>(Variable.getDataType()))
    Count = Array->getLength() ? Array->getElementCount()
                               : (InLayout ? Context.getBindingCount(Set, Binding) : 0);
  SpvType *Uint = Module.getIntType(32, false);
  SpvType *Type = Count ? SpvType::getArrayOf(Uint, Count, SpvDecorationMap()) : Uint;
  SpvVariable *Shadow = Module.createVariable(Variable.getName() + "zSlice", SpvStorage::Private,
                                              Type, nullptr, nullptr, SpvDecorationMap());
  uint32_t Offset = View ? Context.getZSliceOffset(Set, Binding) : 0;
  SpvType *ElementPointer = SpvType::getPointerTo(Uint, SpvStorage::Private);
  for (SpvInstruction *Start : getEntryPointStarts(Module)) {
    for (uint32_t Element = 0; Element < (Count ? Count : 1); ++Element) {
      SpvObject *Value = Module.getUintConstant(0);
      // With set 2 and offset 5, an array of three elements loads entries 5, 6 and 7 of constant
      // buffer 33.
      if (View)
        Value = insertFunctionCallBefore(Start, "VEM::ConstBufferLoad", Uint,
                                         {Module.getUintConstant(Set + ConstantBufferBase),
                                          Module.getUintConstant(Element + Offset)},
                                         SpvPureFunctionControl);
      SpvObject *Destination = Shadow;
      // An array shadow is written element by element, so the store needs a pointer to the element
      // and not to the whole variable.
      if (Count)
        Destination =
            SpvInstruction::insertBefore2(Start, SpvImageOp::InBoundsAccessChain, ElementPointer,
                                          SpvOperand(Shadow), Module.getUintConstant(Element));
      SpvInstruction::insertStoreBefore(Start, SpvOperand(Destination), Value);
    }
  }
  return Shadow;
}

// Coordinate of Access, widened by Slice to three components.
void appendSliceCoordinate(SpvInstruction *Access, SpvObject *Slice) {
  SpvObject *Coordinate = Access->getOperand(1).getObject();
  auto *CoordinateType = spvDynCast<SpvType>(Coordinate ? Coordinate->getType() : nullptr);
  if (!CoordinateType)
    return;
  // A scalar coordinate is its own component type; a vector gives the type of its lanes.
  SpvType *Component = CoordinateType->getKind() == SpvObjectKind::TypeVector
                           ? CoordinateType->getSubType(0)
                           : CoordinateType;
  // The slice is a uint, while the parts of a composite must have its component type, so the slice
  // is converted first.
  SpvObject *Z =
      Component->getKind() == SpvObjectKind::TypeFloat
          ? SpvInstruction::insertBefore1(Access, ConvertUToF, Component, SpvOperand(Slice))
          : SpvType::getConversionOpcode(Access, Component, Slice);
  // OpCompositeConstruct accepts a vector as a part: (x, y) and z give (x, y, z).
  SpvInstruction *Widened =
      SpvInstruction::insertBefore2(Access, SpvImageOp::CompositeConstruct,
                                    SpvType::getVectorOf(3, Component), SpvOperand(Coordinate), Z);
  // Only this access sees the wider coordinate; other users of the old one keep two components.
  Access->setOperand(1, SpvOperand(Widened));
}

} // namespace

// Works in two steps: addImageShadowValues makes the shadows and maps image values to them, then
// the accesses that use a mapped value are rewritten. The result is false when the option is off
// or no shadow was needed.
bool addZSliceFor2DViewOf3D(SpvModule &Module) {
  const SpvCompileContext *Context = Module.getCompileContext();
  // Option value 2 is handled as 1: the translator addresses every 2D
  // image access as 3D for any non-zero value, so each needs its slice.
  if (!Context || Context->getTriStateOption() == 0)
    return false;
  ImageShadowRequest Request;
  Request.Suffix = "imageZSlice";
  Request.IsRelevant = is2DViewOf3DCandidate;
  Request.MakeShadow = [&](SpvVariable &Variable) {
    return makeZSliceShadow(Module, *Context, Variable);
  };
  Request.ShadowType = Module.getIntType(32, false);
  ImageShadowMap Map;
  if (!addImageShadowValues(Module, Request, Map) || Map.empty())
    return false;
  bool Changed = false;
  for (const auto &[Key, Shadow] : Map) {
    for (auto [Access, Slot] : collectOperandUsers(*Key)) {
      uint32_t Opcode = Access->getOpcode();
      // Slot 0 is the image operand, and operand 1 must exist because appendSliceCoordinate reads
      // the coordinate there.
      if (Slot != 0 || Access->getOperandCount() < 2)
        continue;
      SpvObject *Slice = nullptr;
      // A texel pointer takes a pointer to the image, so its shadow is a pointer too and is loaded
      // here. Reads and writes take a loaded image, whose shadow is already a value.
      if (Opcode == SpvImageOp::ImageTexelPointer)
        Slice = SpvInstruction::insertLoadBefore(Access, Shadow);
      else if (Opcode == SpvImageOp::ImageRead || Opcode == SpvImageOp::ImageWrite)
        Slice = Shadow;
      else
        continue;
      appendSliceCoordinate(Access, Slice);
      Changed = true;
    }
  }
  return Changed;
}

} // namespace pxc
