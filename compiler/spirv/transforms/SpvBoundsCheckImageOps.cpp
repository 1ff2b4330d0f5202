// Fetches and reads of multisampled images run only when the coordinate
// lies inside the image and the sample index below its sample count; out
// of bounds their result is zero.
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <algorithm>

namespace pxc {
namespace {

// Components of the size query of an image: the array layer count counts.
bool getSizeComponentCount(const SpvModule &Module, const SpvTypeImage::Properties &Props,
                           uint32_t &Count) {
  switch (Props.Dim) {
  case SpvImageDim::Dim1D:
  case SpvImageDim::Buffer:
    Count = 1;
    break;
  case SpvImageDim::Dim2D:
  case SpvImageDim::Rect:
  case SpvImageDim::Cube:
    Count = 2;
    break;
  case SpvImageDim::Dim3D:
    Count = 3;
    break;
  default:
    return failSpvStep(Module,
                       "image bounds checks do not support image Dim " + llvm::Twine(Props.Dim));
  }
  // A 2D array gives 2 + 1 = 3, so the layer index is compared in the same vector test as x and y.
  Count += Props.Arrayed ? 1 : 0;
  return true;
}

// Builds the in-bounds condition of Access before it and guards it; false
// when Access is skipped or the check cannot be built.
bool guardMultisampledAccess(SpvModule &Module, SpvInstruction *Access) {
  if (Access->getOperandCount() < 2)
    return false;
  SpvObject *Image = Access->getOperand(0).getObject();
  SpvObject *Coordinate = Access->getOperand(1).getObject();
  auto *ImageType = spvDynCast<SpvType>(Image ? Image->getType() : nullptr);
  const auto *Props = spvDynCast<SpvTypeImage>(ImageType ? ImageType->getImageType() : nullptr);
  auto *CoordinateType = spvDynCast<SpvType>(Coordinate ? Coordinate->getType() : nullptr);
  // Subpass images and single-sampled images leave here, before getSizeComponentCount can report
  // an unsupported Dim for an access that needs no check.
  if (!Props || Props->getProperties().Dim == SpvImageDim::SubpassData || !CoordinateType ||
      CoordinateType->getKind() != SpvObjectKind::TypeVector ||
      !Props->getProperties().Multisampled)
    return false;
  uint32_t Count = 0;
  if (!getSizeComponentCount(Module, Props->getProperties(), Count))
    return false;
  SpvImageOperands Operands = getImageOperands(*Access);
  // Without a Sample operand there is no index to compare, and the access stays unguarded.
  auto *SampleType = spvDynCast<SpvType>(Operands.Sample ? Operands.Sample->getType() : nullptr);
  if (!SampleType)
    return false;
  // The size takes the coordinate's own component type so that both sides of the comparison below
  // agree.
  SpvType *Component = CoordinateType->getSubType(0);
  SpvType *SizeType = Count == 1 ? Component : SpvType::getVectorOf(Count, Component);
  SpvInstruction *Size = insertSampleDimCall(Access, SizeType, Image, Operands.Lod);
  if (!Size)
    return false;
  SpvType *Bool = Module.getBoolType();
  SpvType *BoolVector = Count == 1 ? Bool : SpvType::getVectorOf(Count, Bool);
  // The unsigned comparison covers both ends of the range at once: a coordinate of -1 reads as
  // 0xFFFFFFFF and fails against any size. With size (4, 4), coordinate (3, -1) gives (true,
  // false), which All reduces to false.
  SpvInstruction *Below = SpvInstruction::insertBefore2(Access, SpvImageOp::ULessThan, BoolVector,
                                                        SpvOperand(Coordinate), Size);
  SpvInstruction *Inside =
      Count == 1 ? Below
                 : SpvInstruction::insertBefore1(Access, SpvImageOp::All, Bool, SpvOperand(Below));
  // The query's result has the sample index's type, since the next comparison needs operands of
  // one width. With 4 samples, indices 0 to 3 pass.
  SpvInstruction *Samples = SpvInstruction::insertBefore1(
      Access, SpvImageOp::ImageQuerySamples, spvDynCast<SpvType>(Operands.Sample->getType()),
      SpvOperand(Image));
  SpvInstruction *SampleOk = SpvInstruction::insertBefore2(Access, SpvImageOp::ULessThan, Bool,
                                                           SpvOperand(Operands.Sample), Samples);
  // OpImageQuerySamples requires the ImageQuery capability, which the module may not have
  // declared; the test avoids listing it twice.
  if (!Module.hasCapability(SpvCapabilityImageQuery))
    Module.Capabilities.push_back(SpvCapabilityImageQuery);
  SpvInstruction *Condition = SpvInstruction::insertBefore2(Access, SpvImageOp::LogicalAnd, Bool,
                                                            SpvOperand(Inside), SampleOk);
  // The guard goes in last because Condition and all it depends on must already stand before
  // Access.
  return guardInstructions(Access, Access, Condition) != nullptr;
}

} // namespace

bool boundsCheckImageOps(SpvModule &Module) {
  const SpvCompileContext *Context = Module.getCompileContext();
  if (!Context || !Context->needsImageBoundsChecks())
    return false;
  // The accesses are copied out first, since guarding inserts instructions and restructures the
  // code around each one.
  std::vector<SpvInstruction *> Accesses;
  for (SpvInstruction *Access :
       Module.instructionsWithOpcodes({SpvImageOp::ImageFetch, SpvImageOp::ImageRead}))
    Accesses.push_back(Access);
  bool Changed = false;
  // The compound assignment calls the guard for each access, even once Changed is true; a
  // short-circuiting || would stop after the first success.
  for (SpvInstruction *Access : Accesses)
    Changed |= guardMultisampledAccess(Module, Access);
  return Changed;
}

} // namespace pxc
