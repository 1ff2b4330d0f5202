// The target reads an input attachment or a tile image as the attachment
// of a colour location, through intrinsics. Each image value that is read
// so carries its attachment index as a shadow, and a read becomes a switch
// over that index with one intrinsic call per attachment it can name.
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
#include "spirv/translate/SpvTranslatorQueries.h"

#include <optional>
#include <set>

namespace pxc {
namespace {

constexpr uint32_t NoLocation = 0xFFFFFFFFu;

const SpvTypeImage *getImageOf(const SpvObject &Value) {
  SpvType *Opaque = Value.getOpaqueType();
  return spvDynCast<SpvTypeImage>(Opaque ? Opaque->getImageType() : nullptr);
}

// The image's Dim and the opcode must agree: a subpass image counts only when used by an image
// read, a tile image only when used by a colour attachment read.
bool readsInputAttachment(SpvObject &Value) {
  const SpvTypeImage *Image = getImageOf(Value);
  if (!Image)
    return false;
  uint32_t Dim = Image->getProperties().Dim;
  for (auto [User, Slot] : collectOperandUsers(Value)) {
    if (Dim == SpvImageDim::SubpassData && User->getOpcode() == SpvImageOp::ImageRead)
      return true;
    if (Dim == SpvImageDim::TileImageDataEXT &&
        User->getOpcode() == SpvImageOp::ColorAttachmentReadEXT)
      return true;
  }
  return false;
}

// Builds a private variable initialised with the attachment index, or with an array of consecutive
// indices when the image variable is an array, so that an access chain into the images can be
// mirrored on the shadow.
SpvObject *makeInputAttachmentIndexShadow(SpvModule &Module, const SpvCompileContext &Context,
                                          SpvVariable &Variable) {
  const SpvTypeImage *Image = getImageOf(Variable);
  const auto *Array = spvDynCast<SpvTypeArray>(Variable.getDataType());
  uint32_t First = NoLocation, Count = 1;
  if (Image && Image->getProperties().Dim == SpvImageDim::TileImageDataEXT) {
    if (const uint32_t *Location = Variable.findDecorationLiteral(SpvDecoration::Location))
      First = *Location;
    // An array without a length is taken to run to the last colour attachment: with 4 attachments
    // and First 1 it has 3 elements. A First at or past the attachment count, NoLocation included,
    // gives 0 instead of wrapping round.
    if (Array && Array->getLength())
      Count = Array->getElementCount();
    else if (Array)
      Count =
          Context.getColorAttachmentCount() > First ? Context.getColorAttachmentCount() - First : 0;
  } else {
    // The range packs the first index in the low 32 bits and the count in the high 32, so
    // 0x0000000300000002 means 3 attachments from index 2.
    uint64_t Range = Variable.getInputAttachmentRange();
    First = static_cast<uint32_t>(Range);
    Count = static_cast<uint32_t>(Range >> 32);
  }
  SpvType *Uint = Module.getIntType(32, false);
  SpvObject *Value = Module.getUintConstant(First);
  // For First 2 and Count 3 the value becomes the array {2, 3, 4}. With a count of 0 it stays the
  // scalar First, as no empty array is built.
  if (Array && Count) {
    std::vector<SpvObject *> Indices;
    for (uint32_t I = 0; I < Count; ++I)
      Indices.push_back(Module.getUintConstant(First + I));
    Value = SpvType::getArrayOf(Uint, Count, SpvDecorationMap())->getConstantComposite(Indices);
  }
  return Module.createVariable(Variable.getName() + "inputAttachmentIndex", SpvStorage::Private,
                               spvDynCast<SpvType>(Value->getType()), nullptr, Value,
                               SpvDecorationMap());
}

// With the view index, input attachments are layered: every value of the
// read images takes the arrayed form of its type. The uniqued type itself
// stays as it is for its other users.
void makeAttachmentsLayered(const ImageShadowMap &Map) {
  for (const auto &Entry : Map) {
    SpvObject *Value = Entry.first;
    SpvType *Opaque = Value->getOpaqueType();
    auto *Image = spvDynCast<SpvTypeImage>(Opaque ? Opaque->getImageType() : nullptr);
    // Values already arrayed are passed over, so a type is never layered twice.
    if (!Image || Image->getProperties().Arrayed)
      continue;
    const SpvTypeImage::Properties &P = Image->getProperties();
    SpvType *Layered = SpvType::getImageTypeFor(Image->getSubType(0), P.Dim, P.Depth, true,
                                                P.Multisampled, P.Sampled, P.Format, P.Access);
    auto *Type = spvDynCast<SpvType>(Value->getType());
    auto *Pointer = spvDynCast<SpvTypePointer>(Type);
    if (!Type || !Image->getSubType(0) || (Pointer && !Pointer->getSubType(0)))
      continue;
    // A pointer is rebuilt round its changed pointee and keeps its storage class; replaceType
    // swaps the image wherever it sits inside the type, for instance as an array's element.
    SpvType *NewType =
        Pointer ? SpvType::getPointerTo(Pointer->getSubType(0)->replaceType(Image, Layered),
                                        Pointer->getStorageClass())
                : Type->replaceType(Image, Layered);
    if (NewType == Type)
      continue;
    if (auto *Variable = spvDynCast<SpvVariable>(Value))
      Variable->setType(NewType);
    else if (auto *Inst = spvDynCast<SpvInstruction>(Value))
      Inst->setResultType(NewType);
    else if (auto *Parameter = spvDynCast<SpvFunctionParameter>(Value))
      Parameter->getFunction()->setParameterType(Parameter->getPosition(), NewType);
  }
}

// Index is what the shadow holds at run time and the switch compares; Location is the colour
// location handed to the read intrinsic. For a tile image the two are equal.
struct AttachmentCase {
  uint32_t Index;
  uint32_t Location;
};

// Call rewrite once for each read, then eraseReplacedReads once at the end: replaced reads stay in
// their blocks until then, so the lists being walked hold no erased instruction.
class AttachmentReadRewriter {
public:
  AttachmentReadRewriter(SpvModule &Module, const SpvCompileContext &Context)
      : Module(Module), Context(Context) {}

  // Gathers each attachment index that the image's root variables can supply, finds the location
  // of each, and leaves the control flow to emitSwitch. The read's component type matters for the
  // lookup, since integer and float reads may resolve differently.
  bool rewrite(SpvInstruction *Read, SpvObject *Image, SpvObject *Index) {
    auto *Type = spvDynCast<SpvType>(Read->getType());
    if (!Type)
      return false;
    SpvType *Component = Type->getKind() == SpvObjectKind::TypeVector ? Type->getSubType(0) : Type;
    bool IntegerRead = Component->getKind() == SpvObjectKind::TypeInt;
    std::set<SpvVariable *, SpvSerialLess> Roots;
    collectRootVariables(Image, Roots);
    std::vector<AttachmentCase> Cases;
    bool Resolved = true;
    bool AnyIndex = false;
    for (SpvVariable *Root : Roots) {
      uint64_t Range = Root->getInputAttachmentRange();
      uint32_t First = static_cast<uint32_t>(Range), Count = static_cast<uint32_t>(Range >> 32);
      for (uint32_t I = 0; I < Count; ++I) {
        AnyIndex = true;
        uint32_t Attachment = First + I, Location = Attachment;
        if (Root->getStorageClass() != SpvStorageClassTileImageEXT) {
          bool Found = false;
          Location = Context.getInputAttachmentLocation(Attachment, IntegerRead, Found);
          if (!Found) {
            // One index without a location is enough to keep the original read as the switch's
            // default; the indices that did resolve still get their cases.
            Resolved = false;
            continue;
          }
        }
        Cases.push_back({Attachment, Location});
        // The mask has 32 bits, and shifting by 32 or more would be undefined.
        if (Location < 32)
          Module.InputAttachmentMask |= 1u << Location;
      }
    }
    if (!AnyIndex)
      return failSpvStep(Module, "the input attachment read '" + Read->getName() +
                                     "' reaches no attachment index");
    // A tile image is read through its variable, whose shadow is the
    // index variable itself.
    if (getSpvPointeeOf(Index) && Read->getBlock())
      Index = SpvInstruction::insertLoadBefore(Read, Index);
    return emitSwitch(Read, Type, Index, Cases, Resolved);
  }

  void eraseReplacedReads() { SpvInstruction::eraseAll(Replaced); }

private:
  bool emitSwitch(SpvInstruction *Read, SpvType *Type, SpvObject *Index,
                  std::vector<AttachmentCase> Cases, bool Resolved) {
    std::optional<AttachmentCase> Default;
    // When all indices resolved, the last case doubles as the default the switch must have.
    // Indices 2, 3 and 4 give cases for 2 and 3, and any other value goes to the block for 4; a
    // single index gives a switch with a default alone.
    if (Resolved && !Cases.empty()) {
      Default = Cases.back();
      Cases.pop_back();
    }
    SpvBlock *Before = Read->getBlock();
    if (!Before || !Read->getNext())
      return failSpvStep(Module, "the input attachment read '" + Read->getName() +
                                     "' does not stand inside a block");
    // The two splits leave Read by itself in Alone, with everything behind it in After. Before
    // ends up without a terminator until the switch is appended.
    SpvBlock *Alone = SpvBlock::splitAfter(Read);
    SpvBlock *After = SpvBlock::splitAfter(Read->getNext());
    SpvOperandList PhiOperands, SwitchTargets;
    // Each new block is created behind the previous one, which keeps the case blocks in the order
    // of Cases.
    SpvBlock *Last = Before;
    for (const AttachmentCase &Case : Cases) {
      SpvBlock *Block = SpvBlock::create(Last);
      SpvInstruction *Call = emitCase(Case, Type, Block, After);
      if (!Call)
        return false;
      PhiOperands.insert(PhiOperands.end(), {SpvOperand(Call), SpvOperand(Block)});
      SwitchTargets.insert(SwitchTargets.end(),
                           {SpvOperand::literal(Case.Index), SpvOperand(Block)});
      Last = Block;
    }
    SpvBlock *DefaultTarget = Alone;
    SpvObject *DefaultValue = Read;
    if (Default) {
      DefaultTarget = SpvBlock::create(Last);
      SpvInstruction *Call = emitCase(*Default, Type, DefaultTarget, After);
      if (!Call)
        return false;
      DefaultValue = Call;
      Replaced.push_back(Read);
      // No branch leads to Alone now, but a block still needs a terminator.
      Alone->append(Module.createInstruction(SpvImageOp::Unreachable, nullptr, {}));
    } else {
      Alone->append(Module.createInstruction(SpvImageOp::Branch, nullptr, {SpvOperand(After)}));
    }
    SpvOperandList SwitchOperands{SpvOperand(Index), SpvOperand(DefaultTarget)};
    SwitchOperands.insert(SwitchOperands.end(), SwitchTargets.begin(), SwitchTargets.end());
    Before->append(Module.createInstruction(SpvImageOp::Switch, nullptr, SwitchOperands));
    // The default's value and block go in last, so the value sits at size minus 2, the slot
    // patched below.
    PhiOperands.insert(PhiOperands.end(), {SpvOperand(DefaultValue), SpvOperand(DefaultTarget)});
    SpvInstruction *Phi = Module.createInstruction(SpvImageOp::Phi, Type, PhiOperands);
    Read->replaceInstructionUsesWith(Phi);
    // If the read itself is the default value, the replacement has just turned that phi operand
    // into the phi, so it is pointed back at the read.
    if (DefaultValue == Read)
      Phi->setOperand(static_cast<uint32_t>(PhiOperands.size() - 2), SpvOperand(Read));
    After->prependInstruction(Phi);
    return true;
  }

  // The branch follows the call because it must end the block; when no call could be made, the
  // block gets neither.
  SpvInstruction *emitCase(const AttachmentCase &Case, SpvType *Type, SpvBlock *Block,
                           SpvBlock *Next) {
    SpvInstruction *Call = emitAttachmentRead(Case, Type, Block);
    if (Call)
      Block->append(Module.createInstruction(SpvImageOp::Branch, nullptr, {SpvOperand(Next)}));
    return Call;
  }

  SpvInstruction *emitAttachmentRead(const AttachmentCase &Case, SpvType *Type, SpvBlock *Block) {
    SpvType *Component = Type->getKind() == SpvObjectKind::TypeVector ? Type->getSubType(0) : Type;
    const auto *Int = spvDynCast<SpvTypeInt>(Component);
    // The index alone does not decide: the depth attachment is read as depth only for a
    // non-integer type, and the stencil attachment as stencil only for an integer one. Other
    // combinations fall through to the colour read by location.
    if (Case.Index == Context.getDepthAttachmentIndex() && !Int) {
      uint32_t Code = 0;
      if (!getDepthFormatCode(Module, Code))
        return nullptr;
      return appendLinkedCall(Block, "VEM::GetLastFragDepthf", Type,
                              {Module.getUintConstant(Code)});
    }
    if (Case.Index == Context.getStencilAttachmentIndex() && Int)
      return appendLinkedCall(
          Block, Int->isSigned() ? "VEM::GetLastFragStencili" : "VEM::GetLastFragStencilu", Type,
          {});
    const char *Name = !Int              ? "VEM::SpvAttachmentReadf"
                       : Int->isSigned() ? "VEM::SpvAttachmentReadi"
                                         : "VEM::SpvAttachmentReadu";
    return appendFunctionCall(Block, Name, Type, {Module.getUintConstant(Case.Location)},
                              SpvPureFunctionControl);
  }

  SpvInstruction *appendLinkedCall(SpvBlock *Block, llvm::StringRef Name, SpvType *Type,
                                   llvm::ArrayRef<SpvObject *> Arguments) {
    SpvInstruction *Call = appendFunctionCall(Block, Name, Type, Arguments, SpvPureFunctionControl);
    // Operand 0 of a call is the function called, so the link name lands on the callee and not on
    // the call.
    if (Call)
      Call->getOperand(0).getObject()->setLinkName(Name.str());
    return Call;
  }

  SpvModule &Module;
  const SpvCompileContext &Context;
  std::vector<SpvInstruction *> Replaced;
};

} // namespace

// The order matters: shadows must exist before reads can switch on them, types become layered
// while the map still describes the original reads, and erasing waits until all reads are
// rewritten. An empty map means nothing reads an attachment.
bool rewriteInputAttachmentReads(SpvModule &Module) {
  const SpvCompileContext *Context = Module.getCompileContext();
  if (!Context)
    return false;
  ImageShadowRequest Request;
  Request.Suffix = "iaIndex";
  Request.IsRelevant = readsInputAttachment;
  Request.MakeShadow = [&](SpvVariable &Variable) {
    return makeInputAttachmentIndexShadow(Module, *Context, Variable);
  };
  Request.ShadowType = Module.getIntType(32, false);
  ImageShadowMap Map;
  if (!addImageShadowValues(Module, Request, Map) || Map.empty())
    return false;
  if (Context->needsViewIndex())
    makeAttachmentsLayered(Map);
  AttachmentReadRewriter Rewriter(Module, *Context);
  bool Changed = false;
  // The map is in creation order, so the switches come out the same on
  // every run.
  for (const auto &[Image, Index] : Map) {
    for (auto [Read, Slot] : collectOperandUsers(*Image)) {
      // Slot 0 is the image operand of both opcodes; a use in another slot is no read of this
      // image.
      if (Slot != 0 || (Read->getOpcode() != SpvImageOp::ImageRead &&
                        Read->getOpcode() != SpvImageOp::ColorAttachmentReadEXT))
        continue;
      if (!Rewriter.rewrite(Read, Image, Index))
        return false;
      Changed = true;
    }
  }
  Rewriter.eraseReplacedReads();
  return Changed;
}

} // namespace pxc
