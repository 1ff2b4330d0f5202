/*
 * Inserts IR on behalf of the image steps and answers their descriptor and depth format questions.
 * The size query and the guard work on the instructions they are handed and take the module from
 * them, while the two questions only read the compile context. No state is kept between calls, but
 * the guard splits blocks, so a block pointer taken earlier may no longer hold the guarded
 * instructions.
 */
#include "spirv/transforms/SpvImageStepSupport.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <algorithm>

namespace pxc {

SpvInstruction *insertSampleDimCall(SpvInstruction *Position, SpvType *ResultType, SpvObject *Image,
                                    SpvObject *Level) {
  if (!Image)
    return nullptr;
  SpvModule &M = *Position->getModule();
  SpvType *ImageType = spvDynCast<SpvType>(Image->getType());
  SpvType *Plain = ImageType ? ImageType->getImageType() : nullptr;
  const auto *Props = spvDynCast<SpvTypeImage>(Plain);
  // Sampled is 2 for an image used without a sampler; a type that holds no image counts as not
  // storage.
  bool Storage = Props && Props->getProperties().Sampled == 2;
  SpvObject *Arguments[] = {Image, Level ? Level : M.getUintConstant(0),
                            M.getBoolType()->getBoolConstant(Storage)};
  return insertFunctionCallBefore(Position, "VEM::SpvSampleDim", ResultType, Arguments,
                                  SpvPureFunctionControl);
}

SpvBlock *guardInstructions(SpvInstruction *First, SpvInstruction *Last, SpvObject *Condition) {
  SpvModule &M = *Last->getModule();
  SpvBlock *Before = First->getBlock();
  if (!Before || Last->getBlock() != Before || !Last->getNext()) {
    failSpvStep(M, "an image access to guard does not stand inside a block");
    return nullptr;
  }
  // A split moves the named instruction and all that follow into the new block, so Guarded first
  // takes the tail too, and the second split cuts it off behind Last. Both leave a block without a
  // terminator, hence the two branches added next.
  SpvBlock *Guarded = SpvBlock::splitAfter(First);
  SpvBlock *After = SpvBlock::splitAfter(Last->getNext());
  Guarded->append(M.createInstruction(SpvImageOp::Branch, nullptr, {SpvOperand(After)}));
  Before->appendBranchConditional(SpvOperand(Condition), Guarded, After);
  auto *Type = spvDynCast<SpvType>(Last->getType());
  if (!Type)
    return Guarded;
  SpvInstruction *Phi = M.createInstruction(SpvImageOp::Phi, Type,
                                            {SpvOperand(Last), SpvOperand(Guarded),
                                             SpvOperand(Type->getNullValue()), SpvOperand(Before)});
  // The replacement also reaches the phi's own first operand, which would make the phi name
  // itself, so that operand is set back to Last.
  Last->replaceInstructionUsesWith(Phi);
  Phi->setOperand(0, SpvOperand(Last));
  After->prependInstruction(Phi);
  return Guarded;
}

bool layoutHasBinding(const SpvCompileContext &Context, uint32_t Set, uint32_t Binding,
                      bool FollowRemaps) {
  const BILCompileRequest *Request = Context.getRequest();
  const BilDescriptorLayout *Layout = Request ? Request->descriptorLayout : nullptr;
  if (!Layout)
    return false;
  // Without FollowRemaps a set at or past the clamped count answers false before any lookup.
  bool OwnSet = Set < std::min<uint32_t>(Layout->setCount, BIL_MAX_DESCRIPTOR_SETS);
  return (OwnSet || FollowRemaps) && Context.lookupDescriptor(Set, Binding);
}

// A module without a compile context counts as format 0 and fails like an unknown format. Code is
// written only on success.
bool getDepthFormatCode(const SpvModule &Module, uint32_t &Code) {
  const SpvCompileContext *Context = Module.getCompileContext();
  uint32_t Format = Context ? Context->getDepthAttachmentFormat() : 0;
  switch (Format) {
  case 10:
    Code = 0;
    return true;
  case 12:
    Code = 72;
    return true;
  case 2:
    Code = 93;
    return true;
  default:
    return failSpvStep(Module, "depth attachment format " + llvm::Twine(Format) +
                                   " cannot be read back in the shader");
  }
}

} // namespace pxc
