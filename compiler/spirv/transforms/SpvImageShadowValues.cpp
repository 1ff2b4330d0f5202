/*
 * Builds parallel shadow values for the image values a request cares about and records each pair
 * in a map for the caller. Starting from shadows the request makes for module variables, it adds
 * shadow parameters to functions, passes shadow arguments at their call sites, and then follows
 * loads, access chains, copies and local variables to shadow what derives from them. Relevance is
 * decided by walking uses forward from a value, while shadows are built by walking operands back
 * to one that has a shadow. The steps share Map and depend on their order.
 */
#include "spirv/transforms/SpvImageShadowValues.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <set>
#include <vector>

namespace pxc {
namespace {

// Instructions that consume an image and pass nothing on: sampling,
// fetches, gathers, reads, writes, queries, sparse forms, texel pointers
// and attachment reads.
bool consumesImage(uint32_t Opcode) {
  // The ranges leave out opcode 100, OpImage, since it passes an image on; reaches has a case for
  // it.
  return Opcode == SpvImageOp::ImageTexelPointer || (Opcode >= 87 && Opcode <= 99) ||
         (Opcode >= 101 && Opcode <= 107) || (Opcode >= 305 && Opcode <= 308) ||
         (Opcode >= 313 && Opcode <= 315) || Opcode == 320 ||
         (Opcode >= SpvImageOp::ColorAttachmentReadEXT &&
          Opcode <= SpvImageOp::StencilAttachmentReadEXT);
}

bool isScalarType(const SpvObject *Type) {
  if (!Type)
    return false;
  SpvObjectKind Kind = Type->getKind();
  return Kind == SpvObjectKind::TypeBool || Kind == SpvObjectKind::TypeInt ||
         Kind == SpvObjectKind::TypeFloat;
}

class ShadowBuilder {
public:
  ShadowBuilder(SpvModule &Module, const ImageShadowRequest &Request, ImageShadowMap &Map)
      : Module(Module), Request(Request), Map(Map) {}

  bool run() {
    // Parameter types depend on ScalarShadows, which the variables settle; call sites need the
    // parameters of callee and caller alike; and the last step sets out from what the first three
    // put in Map. A failure stops the chain but leaves the edits made so far in the module.
    return shadowModuleVariables() && addShadowParameters() && rewriteCallSites() &&
           shadowDerivedValues();
  }

private:
  // OpSampledImage takes the image as operand 0 and the sampler as operand 1.
  uint32_t followedSampledImageSlot() const { return Request.FollowSampler ? 1 : 0; }

  bool fail(const SpvObject &Object, const llvm::Twine &What) {
    Failed = true;
    return failSpvStep(Module, "image value '" + Object.getName() + "' " + What);
  }
  bool failOpcode(const SpvObject &Object, const char *How, uint32_t Opcode) {
    return fail(Object, llvm::Twine(How) + " opcode " + llvm::Twine(Opcode) +
                            ", which image shadows do not follow");
  }

  // Visited belongs to one query. It is cleared here and not in matches, which calls itself
  // through reaches and would otherwise loop on recursive functions or on an image stored back
  // where it was loaded.
  bool isRelevant(SpvObject &Object) {
    Visited.clear();
    return matches(Object);
  }

  // The predicate holds for Value or for a value it reaches.
  bool matches(SpvObject &Value) {
    if (Failed || !Visited.insert(&Value).second)
      return false;
    return Request.IsRelevant(Value) || reaches(Value);
  }

  bool reaches(SpvObject &Value) {
    for (auto [User, Slot] : collectOperandUsers(Value)) {
      if (Failed)
        return false;
      uint32_t Opcode = User->getOpcode();
      switch (Opcode) {
      case SpvImageOp::FunctionCall: {
        auto *Callee = spvDynCast<SpvFunction>(User->getOperand(0).getObject());
        // Slot 0 is the callee itself; an argument in slot 2 arrives as parameter 1.
        if (Slot == 0 || !Callee || Slot > Callee->getParameters().size())
          break;
        if (matches(*Callee->getParameters()[Slot - 1]))
          return true;
        break;
      }
      case SpvImageOp::Load:
      case SpvImageOp::AccessChain:
      case SpvImageOp::InBoundsAccessChain:
      case SpvImageOp::CopyObject:
      case SpvImageOp::Image:
        if (matches(*User))
          return true;
        break;
      case SpvImageOp::SampledImage:
        if (Slot == followedSampledImageSlot() && matches(*User))
          return true;
        break;
      case SpvImageOp::Store:
        if (Slot != 1 || !User->getOperand(0).getObject())
          break;
        // An image stored in a variable lives on in whatever loads from that same pointer, so the
        // search jumps from the store to those loads.
        for (auto [Load, LoadSlot] : collectOperandUsers(*User->getOperand(0).getObject()))
          if (Load->getOpcode() == SpvImageOp::Load && LoadSlot == 0 && matches(*Load))
            return true;
        break;
      default:
        // An opcode that is neither followed nor a known consumer stops the whole step, since a
        // shadow could be lost there unnoticed.
        if (!consumesImage(Opcode))
          return failOpcode(Value, "is used by", Opcode);
        break;
      }
    }
    return false;
  }

  bool shadowModuleVariables() {
    const std::vector<SpvVariable *> Variables = Module.getGlobalVariables();
    for (SpvVariable *Variable : Variables) {
      if (Variable->superseded() || !Variable->getOpaqueType() || !isRelevant(*Variable))
        continue;
      if (Failed)
        return false;
      SpvObject *Shadow = Request.MakeShadow(*Variable);
      if (!Shadow)
        return false;
      Map[Variable] = Shadow;
      const SpvObject *Pointee = Variable->getDataType();
      const SpvObject *ShadowPointee = getSpvPointeeOf(Shadow);
      // The shadow of an image array may be a single value for the whole array. One such variable
      // switches the builder to plain ShadowType for the parameters and local variables that
      // follow, arrays included.
      if (Pointee && Pointee->getKind() == SpvObjectKind::TypeArray &&
          !(ShadowPointee && ShadowPointee->getKind() == SpvObjectKind::TypeArray))
        ScalarShadows = true;
    }
    // isRelevant can also come back false because its walk failed, which the loop above passes
    // over; Failed tells the two apart.
    return !Failed;
  }

  // A pointer parameter gets a Private pointer. For a pointer to an array of 4 images that is a
  // pointer to an array of 4 ShadowType, or to one ShadowType when ScalarShadows is set. An image
  // passed by value gets its shadow by value.
  SpvType *shadowParameterType(const SpvFunctionParameter &Parameter) {
    auto *Type = spvDynCast<SpvType>(Parameter.getType());
    auto *Pointee = spvDynCast<SpvType>(getSpvPointeeOf(&Parameter));
    if (ScalarShadows)
      return Pointee ? SpvType::getPointerTo(Request.ShadowType, SpvStorage::Private)
                     : Request.ShadowType;
    SpvType *Opaque = Parameter.getOpaqueType();
    if (Pointee)
      return SpvType::getPointerTo(Pointee->replaceType(Opaque, Request.ShadowType),
                                   SpvStorage::Private);
    return Type->replaceType(Opaque, Request.ShadowType);
  }

  // Function's type with the type of its last parameter appended.
  static bool appendParameterType(SpvFunction &Function) {
    auto *Current = spvDynCast<SpvTypeFunction>(Function.getType());
    if (!Current)
      return false;
    std::vector<SpvObject *> Types(Current->getParameterReferences().begin(),
                                   Current->getParameterReferences().end());
    // The new parameter is expected to be the last one already, so this runs once after each
    // parameter is made.
    Types.push_back(Function.getParameters().back()->getType());
    SpvType *NewType = SpvType::getFunctionType(Current->getReturnReference(), Types);
    if (!NewType)
      return false;
    Function.setFunctionType(NewType);
    return true;
  }

  bool addShadowParameters() {
    const std::vector<SpvFunction *> Functions = Module.getFunctions();
    for (SpvFunction *Function : Functions) {
      // A kernel's parameters come from the host, which passes no shadow.
      if (spvDynCast<SpvEntryPoint>(Function))
        continue;
      // A copy, because shadows are appended to the function while the loop runs and must not be
      // visited themselves.
      const std::vector<SpvFunctionParameter *> Parameters = Function->getParameters();
      for (SpvFunctionParameter *Parameter : Parameters) {
        if (!Parameter->getOpaqueType() || !isRelevant(*Parameter))
          continue;
        if (Failed)
          return false;
        auto *Shadow = new SpvFunctionParameter(shadowParameterType(*Parameter), Function);
        Module.addEntity(Shadow, 0);
        Shadow->setName(Parameter->getName() + Request.Suffix);
        if (!appendParameterType(*Function))
          return failSpvStep(Module, "function '" + Function->getName() + "' has no function type");
        Map[Parameter] = Shadow;
        ShadowedFunctions.insert(Function);
      }
    }
    return !Failed;
  }

  bool rewriteCallSites() {
    for (SpvObject *Object : ShadowedFunctions) {
      auto *Function = static_cast<SpvFunction *>(Object);
      const std::vector<SpvFunctionParameter *> &Parameters = Function->getParameters();
      for (auto [Call, Slot] : collectOperandUsers(*Function)) {
        if (Call->getOpcode() != SpvImageOp::FunctionCall || Slot != 0)
          continue;
        SpvOperandList Operands;
        for (uint32_t I = 0; I < Call->getOperandCount(); ++I)
          Operands.push_back(Call->getOperand(I));
        // Shadows come after the original arguments. With two original parameters and one shadow,
        // the call grows from 3 operands to 4: the image at position 0 is read from operand 1, and
        // its shadow, at position 2, goes to operand 3. The literal 0 just fills the place until
        // then.
        Operands.resize(Parameters.size() + 1, SpvOperand::literal(0));
        for (SpvFunctionParameter *Parameter : Parameters) {
          auto It = Map.find(Parameter);
          auto *Shadow = It == Map.end() ? nullptr : spvDynCast<SpvFunctionParameter>(It->second);
          if (!Shadow || Shadow->getFunction() != Function ||
              Parameter->getPosition() + 1 >= Call->getOperandCount())
            continue;
          // The argument may be a parameter of the calling function, whose shadow exists by now,
          // or a derived value, whose shadow getShadow builds on the spot.
          SpvObject *Argument =
              getShadow(Call->getOperand(Parameter->getPosition() + 1).getObject());
          if (!Argument)
            return false;
          Operands[Shadow->getPosition() + 1] = SpvOperand(Argument);
        }
        SpvInstruction *NewCall =
            Module.createInstruction(SpvImageOp::FunctionCall, Call->getType(), Operands);
        SpvInstruction::insertBefore(Call, NewCall);
        NewCall->initCopy(Call->getDecorations());
        Call->replaceInstructionUsesWith(NewCall);
        Call->eraseFromBlock();
      }
    }
    return !Failed;
  }

  bool shadowDerivedValues() {
    std::vector<SpvObject *> Stack;
    // The keys are copied first because getShadow adds to Map during the walk.
    for (const auto &Entry : Map)
      Stack.push_back(Entry.first);
    while (!Stack.empty()) {
      SpvObject *Value = Stack.back();
      Stack.pop_back();
      for (auto [User, Slot] : collectOperandUsers(*Value)) {
        SpvObject *Derived = User;
        switch (User->getOpcode()) {
        case SpvImageOp::Load:
        case SpvImageOp::AccessChain:
        case SpvImageOp::InBoundsAccessChain:
        case SpvImageOp::CopyObject:
          if (Slot != 0)
            continue;
          break;
        case SpvImageOp::SampledImage:
          if (Slot != followedSampledImageSlot())
            continue;
          break;
        case SpvImageOp::Image:
          // Taking the image out of a sampled image drops the sampler, so a sampler's shadow ends
          // here.
          if (Request.FollowSampler)
            continue;
          break;
        case SpvImageOp::Store:
          // An image kept in a local variable: the variable gets a shadow
          // of its own, which the image's later loads read.
          if (Slot != 1)
            continue;
          Derived = User->getOperand(0).getObject();
          if (!spvDynCast<SpvVariable>(Derived))
            continue;
          break;
        default:
          continue;
        }
        if (!Derived || Map.count(Derived))
          continue;
        if (!getShadow(Derived))
          return false;
        Stack.push_back(Derived);
      }
    }
    return !Failed;
  }

  // Looks the shadow up or builds it by recursing into the operands, and stores the result so that
  // a value gets one shadow. Null means that the step cannot go on.
  SpvObject *getShadow(SpvObject *Value) {
    if (!Value || Failed)
      return nullptr;
    auto It = Map.find(Value);
    if (It != Map.end())
      return It->second;
    // Only a malformed module has a value that derives from itself.
    if (!InProgress.insert(Value).second) {
      fail(*Value, "derives from itself");
      return nullptr;
    }
    SpvObject *Shadow = nullptr;
    if (auto *Variable = spvDynCast<SpvVariable>(Value))
      Shadow = shadowLocalVariable(*Variable);
    else if (auto *Inst = spvDynCast<SpvInstruction>(Value))
      Shadow = shadowInstruction(*Inst);
    else
      fail(*Value, "has no shadow");
    InProgress.erase(Value);
    if (Shadow)
      Map[Value] = Shadow;
    return Shadow;
  }

  SpvObject *shadowLocalVariable(SpvVariable &Variable) {
    SpvType *Pointee = Variable.getDataType();
    if (!Variable.getFunction() || !Pointee) {
      fail(Variable, "has no shadow");
      return nullptr;
    }
    SpvType *Type = ScalarShadows
                        ? Request.ShadowType
                        : Pointee->replaceType(Variable.getOpaqueType(), Request.ShadowType);
    SpvVariable *Shadow =
        Module.createVariable(Variable.getName() + Request.Suffix, SpvStorageClassFunction, Type,
                              Variable.getFunction(), nullptr, SpvDecorationMap());
    // Entered before the stores are walked. A value stored here may have been loaded from this
    // same variable, and its lookup has to find the shadow, not run into the self-derivation
    // check.
    Map[&Variable] = Shadow;
    for (auto [Store, Slot] : collectOperandUsers(Variable)) {
      if (Store->getOpcode() != SpvImageOp::Store || Slot != 0)
        continue;
      SpvObject *Stored = getShadow(Store->getOperand(1).getObject());
      if (!Stored)
        return nullptr;
      // Mirrors the original store at the same place, so both variables change together on each
      // path.
      SpvInstruction::insertStoreBefore(Store, SpvOperand(Shadow), Stored);
    }
    return Shadow;
  }

  SpvObject *shadowInstruction(SpvInstruction &Inst) {
    uint32_t Opcode = Inst.getOpcode();
    SpvObject *First = Inst.getOperandCount() ? Inst.getOperand(0).getObject() : nullptr;
    switch (Opcode) {
    case SpvImageOp::Image:
      if (Request.FollowSampler)
        break;
      return getShadow(First);
    case SpvImageOp::SampledImage:
      return Inst.getOperandCount() > 1
                 ? getShadow(Inst.getOperand(followedSampledImageSlot()).getObject())
                 : nullptr;
    case SpvImageOp::CopyObject:
      return getShadow(First);
    case SpvImageOp::AccessChain:
    case SpvImageOp::InBoundsAccessChain: {
      SpvObject *Base = getShadow(First);
      // A scalar behind the pointer stands for the whole array, so there is nothing to index and
      // the indexes are dropped.
      if (!Base || isScalarType(getSpvPointeeOf(Base)))
        return Base;
      std::vector<SpvObject *> Indexes;
      SpvOperandList Operands{SpvOperand(Base)};
      for (uint32_t I = 1; I < Inst.getOperandCount(); ++I) {
        Indexes.push_back(Inst.getOperand(I).getObject());
        Operands.push_back(Inst.getOperand(I));
      }
      SpvType *Element = getIndexedType(Base, Indexes);
      if (!Element)
        break;
      SpvType *Pointer = SpvType::getPointerTo(Element, getPointerStorageClass(Base));
      return SpvInstruction::insertAfter(
          &Inst, Module.createInstruction(SpvImageOp::InBoundsAccessChain, Pointer, Operands));
    }
    case SpvImageOp::Load: {
      SpvObject *Pointer = getShadow(First);
      if (!Pointer)
        return nullptr;
      // Loading at the same point as the original gives the shadow that matches the image, even if
      // a local variable is stored to again later.
      return SpvInstruction::insertAfter(&Inst, Module.createInstruction(SpvImageOp::Load,
                                                                         getSpvPointeeOf(Pointer),
                                                                         {SpvOperand(Pointer)}));
    }
    default:
      break;
    }
    // Reached by unsupported opcodes, by an Image while the sampler is followed, and by a chain
    // whose element type cannot be found.
    failOpcode(Inst, "comes from", Opcode);
    return nullptr;
  }

  SpvModule &Module;
  const ImageShadowRequest &Request;
  ImageShadowMap &Map;
  bool ScalarShadows = false;
  bool Failed = false;
  std::set<SpvObject *> Visited;
  std::set<SpvObject *> InProgress;
  SpvObjectSerialSet ShadowedFunctions;
};

} // namespace

bool addImageShadowValues(SpvModule &Module, const ImageShadowRequest &Request,
                          ImageShadowMap &Map) {
  return ShadowBuilder(Module, Request, Map).run();
}

} // namespace pxc
