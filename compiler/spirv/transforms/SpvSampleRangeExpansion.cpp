// Samplers whose conversion model asks for it return chroma values that
// the shader must expand: the first and third components lose 0.5. Whether
// a sampler needs it is a shadow value that travels with the sampler.
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvImageShadowValues.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <map>
#include <set>

namespace pxc {
namespace {

// The conversion kind of the sampler with range expansion.
constexpr uint32_t RangeExpansionKind = 2;

// Whether element Element of Variable's binding needs the expansion; a
// binding the layout lacks needs none.
bool elementNeedsExpansion(const SpvCompileContext &Context, const SpvVariable &Variable,
                           uint32_t Element) {
  const uint32_t *Set = Variable.findDecorationLiteral(SpvDecoration::DescriptorSet);
  const uint32_t *Binding = Variable.findDecorationLiteral(SpvDecoration::Binding);
  if (!Set || !Binding || !layoutHasBinding(Context, *Set, *Binding, true))
    return false;
  return Context.getSamplerConversionKind(Variable, Element) == RangeExpansionKind;
}

// Elements of a descriptor variable: 1 for a non-array, the length of a
// sized array, 0 for a runtime array.
uint32_t descriptorElementCount(const SpvVariable &Variable) {
  const auto *Array = spvDynCast<SpvTypeArray>(Variable.getDataType());
  if (!Array)
    return 1;
  return Array->getLength() ? Array->getElementCount() : 0;
}

// Whether a value reaches a sampler binding that needs the expansion,
// asked for many values in one step run: the answer of each descriptor
// variable is looked up in the layout once.
class RangeExpansionQuery {
public:
  explicit RangeExpansionQuery(const SpvCompileContext &Context) : Context(Context) {}

  bool needsRangeExpansion(SpvObject *Value) {
    Visited.clear();
    return reaches(Value);
  }

private:
  bool reaches(SpvObject *Value) {
    if (!Value || !Visited.insert(Value).second)
      return false;
    if (auto *Variable = spvDynCast<SpvVariable>(Value)) {
      if (Variable->getStorageClass() == SpvStorage::UniformConstant)
        return bindingNeedsExpansion(*Variable);
      for (auto [Store, Slot] : collectOperandUsers(*Variable))
        if (Store->getOpcode() == SpvImageOp::Store && Slot == 0 &&
            reaches(Store->getOperand(1).getObject()))
          return true;
      return false;
    }
    if (auto *Parameter = spvDynCast<SpvFunctionParameter>(Value)) {
      for (auto [Call, Slot] : collectOperandUsers(*Parameter->getFunction()))
        if (Call->getOpcode() == SpvImageOp::FunctionCall && Slot == 0 &&
            Parameter->getPosition() + 1 < Call->getOperandCount() &&
            reaches(Call->getOperand(Parameter->getPosition() + 1).getObject()))
          return true;
      return false;
    }
    auto *Inst = spvDynCast<SpvInstruction>(Value);
    if (!Inst || !Inst->getOperandCount())
      return false;
    switch (Inst->getOpcode()) {
    case SpvImageOp::SampledImage:
    case SpvImageOp::Load:
    case SpvImageOp::CopyObject:
    case SpvImageOp::AccessChain:
    case SpvImageOp::InBoundsAccessChain:
      return reaches(Inst->getOperand(0).getObject());
    default:
      return false;
    }
  }

  // Whether some element of a descriptor variable's binding needs it.
  bool bindingNeedsExpansion(const SpvVariable &Variable) {
    auto Known = BindingAnswers.find(&Variable);
    if (Known != BindingAnswers.end())
      return Known->second;
    bool Needs = false;
    uint32_t Count = descriptorElementCount(Variable);
    for (uint32_t Element = 0; Element < Count && !Needs; ++Element)
      Needs = elementNeedsExpansion(Context, Variable, Element);
    BindingAnswers.emplace(&Variable, Needs);
    return Needs;
  }

  const SpvCompileContext &Context;
  std::set<SpvObject *> Visited;
  // Looked up only, never walked: the order of the keys does not show.
  std::map<const SpvVariable *, bool> BindingAnswers;
};

bool isSampledForRangeExpansion(RangeExpansionQuery &Query, SpvObject &Value) {
  bool Sampled = false;
  for (auto [User, Slot] : collectOperandUsers(Value))
    Sampled |= isSpvSampleOpcode(User->getOpcode());
  return Sampled && Query.needsRangeExpansion(&Value);
}

SpvObject *makeModelConversionShadow(SpvModule &Module, const SpvCompileContext &Context,
                                     SpvVariable &Variable) {
  SpvType *Bool = Module.getBoolType();
  SpvObject *Value = nullptr;
  if (spvDynCast<SpvTypeArray>(Variable.getDataType())) {
    uint32_t Count = descriptorElementCount(Variable);
    std::vector<SpvObject *> Elements;
    for (uint32_t Element = 0; Element < Count; ++Element)
      Elements.push_back(Bool->getBoolConstant(elementNeedsExpansion(Context, Variable, Element)));
    Value =
        Count ? SpvType::getArrayOf(Bool, Count, SpvDecorationMap())->getConstantComposite(Elements)
              : Bool->getBoolConstant(false);
  } else {
    Value = Bool->getBoolConstant(elementNeedsExpansion(Context, Variable, 0));
  }
  return Module.createVariable(Variable.getName() + "modelConversionNeeded", SpvStorage::Private,
                               spvDynCast<SpvType>(Value->getType()), nullptr, Value,
                               SpvDecorationMap());
}

bool isFourFloats(const SpvObject *Type) {
  const auto *Vector = spvDynCast<SpvTypeVector>(Type);
  return Vector && Vector->getElementCount() == 4 && Vector->getSubType(0) &&
         Vector->getSubType(0)->getKind() == SpvObjectKind::TypeFloat;
}

// After Sample: Sample - (0.5, 0, 0.5, 0) where Shadow holds, else Sample.
void expandSampledValue(SpvInstruction *Sample, SpvObject *Shadow) {
  SpvModule &M = *Sample->getModule();
  auto *Type = static_cast<SpvType *>(Sample->getType());
  SpvType *Float = Type->getSubType(0);
  SpvObject *Half = Float->getFloatConstant(0.5), *Zero = Float->getFloatConstant(0.0);
  SpvConstant *Offset = Type->getConstantComposite({Half, Zero, Half, Zero});
  SpvInstruction *Expanded = SpvInstruction::insertAfter(
      Sample,
      M.createInstruction(SpvImageOp::FSub, Type, {SpvOperand(Sample), SpvOperand(Offset)}));
  SpvInstruction *Chosen = SpvInstruction::insertAfter(
      Expanded,
      M.createInstruction(SpvImageOp::Select, Type,
                          {SpvOperand(Shadow), SpvOperand(Expanded), SpvOperand(Sample)}));
  Sample->replaceAllUsesWith(Chosen);
  Expanded->setOperand(0, SpvOperand(Sample));
  Chosen->setOperand(2, SpvOperand(Sample));
}

} // namespace

bool sampleRangeExpansion(SpvModule &Module) {
  const SpvCompileContext *Context = Module.getCompileContext();
  if (!Context)
    return false;
  RangeExpansionQuery Query(*Context);
  ImageShadowRequest Request;
  Request.FollowSampler = true;
  Request.Suffix = "modelConversionNeeded";
  Request.IsRelevant = [&](SpvObject &Value) { return isSampledForRangeExpansion(Query, Value); };
  Request.MakeShadow = [&](SpvVariable &Variable) {
    return makeModelConversionShadow(Module, *Context, Variable);
  };
  Request.ShadowType = Module.getBoolType();
  ImageShadowMap Map;
  if (!addImageShadowValues(Module, Request, Map))
    return false;
  bool Changed = false;
  for (const auto &[Key, Shadow] : Map)
    for (auto [Sample, Slot] : collectOperandUsers(*Key))
      if (isSpvSampleOpcode(Sample->getOpcode()) && Slot == 0 && isFourFloats(Sample->getType())) {
        expandSampledValue(Sample, Shadow);
        Changed = true;
      }
  return Changed;
}

} // namespace pxc
