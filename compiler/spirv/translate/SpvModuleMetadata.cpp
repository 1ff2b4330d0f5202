//===- SpvModuleMetadata.cpp - Module facts as named metadata -------------===//
//
// What the later stages read about a Vulkan module: its API mark, entry
// points, work-group size and stage facts, and per global variable its
// decorations under the variable's source name.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Writes the facts of a translated module into named LLVM metadata, mostly as strings.
// writeModuleMetadata runs after the functions, because it looks entry points and global variables
// up in Values, which the translation fills. Execution models become names through the switch
// below, and a number outside it gives null, which fails the translation. Module-wide nodes come
// first; then the translated global variables get nodes under their decoded names and are entered
// in VariablesByName.
const char *getExecutionModelName(uint32_t Model) {
  switch (Model) {
  case 0:
    return "Vertex";
  case 1:
    return "TessellationControl";
  case 2:
    return "TessellationEvaluation";
  case 3:
    return "Geometry";
  case 4:
    return "Fragment";
  case 5:
    return "GLCompute";
  case 6:
    return "Kernel";
  case 5267:
    return "TaskNV";
  case 5268:
    return "MeshNV";
  case 5313:
    return "RayGenerationNV";
  case 5314:
    return "IntersectionNV";
  case 5315:
    return "AnyHitNV";
  case 5316:
    return "ClosestHitNV";
  case 5317:
    return "MissNV";
  case 5318:
    return "CallableNV";
  case 5364:
    return "TaskEXT";
  case 5365:
    return "MeshEXT";
  default:
    return nullptr;
  }
}

// Array levels are peeled off first, so an array of arrays of samplers counts as a sampler. A null
// type gives false.
bool isSamplerOrSampledImage(const SpvType *Type) {
  while (Type && Type->getKind() == SpvObjectKind::TypeArray)
    Type = Type->getSubType(0);
  return Type && (Type->getKind() == SpvObjectKind::TypeSampler ||
                  Type->getKind() == SpvObjectKind::TypeSampledImage);
}

} // namespace

void SpvToLlvmTranslator::writeModuleMetadata() {
  llvm::Module &M = *LlvmModule;
  auto uintNode = [&](uint32_t Value) {
    return MDNode::get(Ctx, {getMDStringForUint(Ctx, Value)});
  };
  // The node gets no operands here: its presence alone is the mark.
  M.getOrInsertNamedMetadata("SPV.API.talq");

  NamedMDNode *EntryPoints = M.getOrInsertNamedMetadata("SPV.EntryPoints");
  for (SpvEntryPoint *Entry : Module.getEntryPoints()) {
    const char *ModelName = getExecutionModelName(Entry->getExecutionModel());
    if (!ModelName) {
      fail("The SPIR-V translator cannot translate execution model " +
           Twine(Entry->getExecutionModel()) + " of entry point " + Entry->getName() + ".");
      return;
    }
    auto It = Values.find(Entry);
    // A null entry counts as untranslated too, since ValueAsMetadata needs a real value.
    if (It == Values.end() || !It->second) {
      fail("Internal error: entry point " + Entry->getName() + " was not translated.");
      return;
    }
    EntryPoints->addOperand(MDNode::get(
        Ctx, {ValueAsMetadata::get(It->second),
              MDNode::get(Ctx, {MDString::get(Ctx, "ExeModel"), MDString::get(Ctx, ModelName)})}));
  }

  const SpvWorkgroupSize Size = Module.getWorkgroupSize();
  M.getOrInsertNamedMetadata("GLSL.API.work_group_size")
      ->addOperand(
          MDNode::get(Ctx, {getMDStringForUint(Ctx, Size.X), getMDStringForUint(Ctx, Size.Y),
                            getMDStringForUint(Ctx, Size.Z)}));

  const uint32_t Model = Module.getExecutionModel();
  if (Model == spvtr::ModelTessControl) {
    // Without an OutputVertices mode, or with one that has no operand, the all-ones word is
    // written in place of a count.
    const SpvOperandList *Vertices = Module.findExecutionMode(spvtr::ModeOutputVertices);
    M.getOrInsertNamedMetadata("SPV.API.output_patch_size")
        ->addOperand(uintNode(Vertices && !Vertices->empty() ? Vertices->front().getUintValue()
                                                             : 0xFFFFFFFFu));
  }

  uint32_t PointSampler = CompileContext ? CompileContext->getDefaultSamplerWord() : 0;
  // All ones asks for the value to be worked out here: the first slot past the used samplers.
  // Samplers at slot 2 with count 3 and slot 0 with count 1 give max(5, 1) = 5. Only a present
  // CompileContext can yield all ones, so the loop uses it without a check.
  if (PointSampler == 0xFFFFFFFFu) {
    PointSampler = 0;
    for (SpvVariable *Variable : Module.getGlobalVariables()) {
      if (!Variable->hasInstructionUse() || !isSamplerOrSampledImage(Variable->getDataType()))
        continue;
      const uint32_t *Set = Variable->findDecorationLiteral(SpvDecoration::DescriptorSet);
      const uint32_t *Binding = Variable->findDecorationLiteral(SpvDecoration::Binding);
      // A missing set or binding is looked up as all ones.
      const uint32_t S = Set ? *Set : 0xFFFFFFFFu, B = Binding ? *Binding : 0xFFFFFFFFu;
      PointSampler = std::max(PointSampler, CompileContext->getSamplerSlot(S, B) +
                                                CompileContext->getBindingCount(S, B));
    }
  }
  M.getOrInsertNamedMetadata("SPV.API.point_sampler")->addOperand(uintNode(PointSampler));
  M.getOrInsertNamedMetadata("pack_mediump_vertexoutput")->addOperand(uintNode(0));
  if (ReservedTemporaries)
    M.getOrInsertNamedMetadata("Temporaries.reserved")->addOperand(uintNode(ReservedTemporaries));
  const uint32_t Next = Module.nextPipelineStage(Model);
  if (Next == 1 || Next == 2 || Next == 3)
    M.getOrInsertNamedMetadata("GLSL.PackedVertexOutput");
  // Written as an i32 constant, unlike the string nodes above, and left out when the flag is zero.
  if (CompileContext)
    if (uint32_t Flag = CompileContext->getFragmentFlag())
      M.getOrInsertNamedMetadata("StaticConst.reserved")
          ->addOperand(MDNode::get(
              Ctx, {ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), Flag))}));

  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (Failed)
      return;
    // Variables that were not translated, such as unused ones left out by getInterfaceOrder, have
    // no entry and get no node.
    auto It = Values.find(Variable);
    if (It == Values.end())
      continue;
    const std::string Name = decodeLengthPrefixedName(Variable->getLinkName()).str();
    SpvType *Pointee = Variable->getDataType();
    // Only a variable whose data type itself carries Block records its id; the others record 0.
    const bool Block = Pointee && Pointee->getDecorations().count(SpvDecoration::Block);
    // Built before the node is requested, so a failure leaves no empty node behind.
    MDNode *Info = buildVariableInfo(Variable);
    if (Failed)
      return;
    // A source name is made safe with its link name; a LinkageAttributes
    // name is taken as given and made safe here.
    NamedMDNode *Node = M.getOrInsertNamedMetadata(getVariableMetadataName(Name));
    Node->addOperand(
        MDNode::get(Ctx, {MDString::get(Ctx, "0"),
                          getMDStringForUint(Ctx, Block ? Variable->getId() : 0), Info}));
    // If two variables share a decoded name, the later one replaces the earlier here, while both
    // stay as operands of the one node.
    VariablesByName[Name] = Variable;
  }
}

} // namespace pxc
