// The target reads the depth and stencil attachments only as the last
// fragment's values, through intrinsics.
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"

namespace pxc {

// Swaps the reads for calls inserted in front of them, moves their uses to the calls, and erases
// the reads together after the loop.
bool rewriteDepthAttachmentReads(SpvModule &Module) {
  std::vector<SpvInstruction *> Reads;
  // Collected up front because the loop below inserts new instructions into the module.
  for (SpvInstruction *Read : Module.instructionsWithOpcodes(
           {SpvImageOp::DepthAttachmentReadEXT, SpvImageOp::StencilAttachmentReadEXT}))
    Reads.push_back(Read);
  if (Reads.empty())
    return false;
  std::vector<SpvInstruction *> Replaced;
  for (SpvInstruction *Read : Reads) {
    auto *Type = spvDynCast<SpvType>(Read->getType());
    if (!Type)
      continue;
    bool Depth = Read->getOpcode() == SpvImageOp::DepthAttachmentReadEXT;
    llvm::StringRef Name = Depth ? "VEM::GetLastFragDepth" : "VEM::GetLastFragStencil";
    std::vector<SpvObject *> Arguments;
    // The depth intrinsic takes the attachment's format code as its one argument; the stencil
    // intrinsic takes none.
    if (Depth) {
      uint32_t Code = 0;
      if (!getDepthFormatCode(Module, Code))
        return false;
      Arguments.push_back(Module.getUintConstant(Code));
    }
    SpvInstruction *Call =
        insertFunctionCallBefore(Read, Name, Type, Arguments, SpvPureFunctionControl);
    if (!Call)
      continue;
    // Operand 0 of a call is the called function, which gets the intrinsic's name as its link name
    // too.
    Call->getOperand(0).getObject()->setLinkName(Name.str());
    Read->replaceInstructionUsesWith(Call);
    Replaced.push_back(Read);
  }
  SpvInstruction::eraseAll(Replaced);
  return !Replaced.empty();
}

} // namespace pxc
