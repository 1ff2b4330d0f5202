//===- SpvArrayedInterface.cpp - Per-vertex arrays through vertex records -===//
//
// rewriteArrayedInputsAndOutputs takes the per-vertex arrays of
// tessellation and geometry shaders out of memory: the data of one vertex
// lives in a record the hardware addresses through a base function of the
// vertex index, holding only the components the reading stage reads, one
// 32-bit word each in slot order. Every load and store of such an array
// becomes loads and stores of its leaves at their packed word offsets.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include "llvm/ADT/Twine.h"

namespace pxc {
namespace arrayed_interface {
namespace {

enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ModelTessControl = 1,
  ModelTessEval = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  OpPtrAccessChain = 67,
  OpInBoundsPtrAccessChain = 70,
  OpCompositeConstruct = 80,
  OpCompositeExtract = 81,
  OpIAdd = 128,
  OpIMul = 132,
  FunctionControlConst = 2,
  NoSlot = 0xFFFFFFFFu,
};

// Rounds up to whole words: a 2-byte leaf takes 1 word, an 8-byte leaf takes 2.
uint32_t wordsOf(const SpvType &Leaf) { return (Leaf.getSizeInBytes() + 3) / 4; }

// The slots element Element of Type covers.
uint32_t elementSlots(const SpvType &Type, const SpvType &Element) {
  // Vector components are packed by word, while elements of other types start on a location of
  // their own, 4 slots each. A float[3] therefore covers 12 slots, a vector of three floats only
  // 3.
  if (Type.getKind() == SpvObjectKind::TypeVector)
    return wordsOf(Element);
  return static_cast<uint32_t>(4 * Element.getLocationCount());
}

// The first slot of element K of Type, whose element 0 starts at Slot.
uint32_t getElementSlot(const SpvType &Type, uint32_t Slot, uint32_t K) {
  const auto *Struct = spvDynCast<SpvTypeStruct>(&Type);
  // Sums the slots of the elements before K. A struct member's own location is applied before the
  // test for K, so it counts for member K too. For a struct of a float and a vec4 at slot 8
  // without member locations, member 1 starts at slot 12. A K past the end yields the slot after
  // the last element.
  for (uint32_t I = 0;; ++I) {
    if (Struct && I < Struct->getMemberCount())
      applyMemberLocation(Struct->getMemberDecorations(I), Slot);
    const SpvType *Element = Type.getElementType(I);
    if (I == K || !Element)
      return Slot;
    Slot += elementSlots(Type, *Element);
  }
}

// One per-vertex variable being rewritten: where its record lives and how
// its slots are counted.
struct ArrayedVariable {
  SpvVariable *Variable;
  SpvType *ElementType; // below the vertex array
  uint32_t FirstSlot;   // location * 4 + component; NoSlot without a location
  uint32_t Stage;       // the stage whose input table packs the record
  const char *BaseFunction;
};

// Rewrites the accesses of one variable. rewriteAccess follows access chains down to loads and
// stores, gathering the vertex index and the path below it; loadLeaves and storeLeaves split
// composites into scalars; computeSlotOffset and computeLeafAddress turn each path into a pointer
// into the record. Both members are references, so the ArrayedVariable has to outlive the
// rewriter.
class ArrayedRewriter {
public:
  ArrayedRewriter(SpvModule &M, const ArrayedVariable &F) : M(M), F(F) {}

  // Rewrites User, which reads F (through Chain's indices in Path), and
  // queues what it replaced. False when a use has no rewrite.
  bool rewriteAccess(SpvInstruction *User, std::vector<SpvObject *> &Path, SpvObject *&Vertex,
                     std::vector<SpvInstruction *> &Removed);

private:
  SpvObject *computeSlotOffset(SpvInstruction *Anchor, const std::vector<SpvObject *> &Path);
  SpvObject *computeLeafAddress(SpvInstruction *Anchor, SpvType *Leaf, SpvObject *Vertex,
                                SpvObject *Offset);
  SpvObject *loadLeaves(SpvInstruction *Anchor, SpvType *Type, std::vector<SpvObject *> &Path,
                        SpvObject *Vertex);
  void storeLeaves(SpvInstruction *Anchor, SpvObject *Value, std::vector<SpvObject *> &Path,
                   SpvObject *Vertex);
  SpvType *typeAt(const std::vector<SpvObject *> &Path) const;
  // The packed word offset of Slot: the components enabled ahead of it in the reading stage's
  // table. Slot 9 asks about location 2, component 1.
  uint32_t enabledBefore(uint32_t Slot) const {
    return M.countEnabledComponents(F.Stage, Slot / 4, Slot % 4);
  }

  SpvModule &M;
  const ArrayedVariable &F;
};

// Null as soon as an index leads to no type; storeLeaves then stores nothing.
SpvType *ArrayedRewriter::typeAt(const std::vector<SpvObject *> &Path) const {
  SpvType *Type = F.ElementType;
  for (SpvObject *Index : Path)
    Type = Type ? Type->getIndexedType(Index) : nullptr;
  return Type;
}

// Constant indices are folded into Slot at compile time, and each dynamic index adds a
// multiplication to Terms. The result counts 32-bit words, not bytes.
SpvObject *ArrayedRewriter::computeSlotOffset(SpvInstruction *Anchor,
                                              const std::vector<SpvObject *> &Path) {
  SpvType *Uint = M.getIntType(32, false);
  uint32_t Slot = F.FirstSlot == NoSlot ? 0 : F.FirstSlot;
  SpvType *Type = F.ElementType;
  SpvObject *Terms = nullptr;
  for (SpvObject *Index : Path) {
    if (!Type)
      break;
    if (const auto *Constant = spvDynCast<SpvConstantInt>(Index)) {
      uint32_t K = static_cast<uint32_t>(Constant->getBits());
      Slot = getElementSlot(*Type, Slot, K);
      Type = Type->getIndexedType(Index);
      continue;
    }
    SpvType *Element = Type->getElementType(0);
    if (!Element)
      break;
    // The stride is the number of enabled components in element 0 and is used for all elements,
    // which presumes that they enable equally many. For an array of vec4 of which only x and y are
    // enabled in each location, index i adds i * 2 words. Slot stays at element 0 for the indices
    // that follow.
    uint32_t Stride = enabledBefore(Slot + elementSlots(*Type, *Element)) - enabledBefore(Slot);
    SpvObject *Dynamic = SpvType::getConversionOpcode(Anchor, Uint, Index);
    SpvObject *Term = SpvInstruction::insertBefore2(Anchor, OpIMul, Uint, SpvOperand(Dynamic),
                                                    M.getUintConstant(Stride));
    Terms =
        Terms ? SpvInstruction::insertBefore2(Anchor, OpIAdd, Uint, SpvOperand(Terms), Term) : Term;
    Type = Element;
  }
  // Slot is converted to a packed offset only here, after the whole path is walked, because later
  // constant indices still move it. Without dynamic indices the offset is a plain constant.
  SpvObject *Base = M.getUintConstant(enabledBefore(Slot));
  if (!Terms)
    return Base;
  return SpvInstruction::insertBefore2(Anchor, OpIAdd, Uint, SpvOperand(Base), Terms);
}

SpvObject *ArrayedRewriter::computeLeafAddress(SpvInstruction *Anchor, SpvType *Leaf,
                                               SpvObject *Vertex, SpvObject *Offset) {
  uint32_t StorageClass = F.Variable->getStorageClass();
  SpvType *WordPointer = SpvType::getPointerTo(M.getIntType(32, false), StorageClass);
  // The base function returns the record of Vertex as a pointer to 32-bit words, so the access
  // chain below can step by the word offset directly. Without a call there is no address, and the
  // caller gets null.
  SpvInstruction *Record =
      insertFunctionCallBefore(Anchor, F.BaseFunction, WordPointer, {Vertex}, FunctionControlConst);
  if (!Record)
    return nullptr;
  SpvObject *Word = SpvInstruction::insertBefore2(Anchor, OpPtrAccessChain, WordPointer,
                                                  SpvOperand(Record), Offset);
  SpvType *LeafPointer = SpvType::getPointerTo(Leaf, StorageClass);
  // A 32-bit unsigned leaf already has this pointer type; other leaves need the cast.
  if (LeafPointer == WordPointer)
    return Word;
  return SpvInstruction::insertBefore1(Anchor, SpvOpBitcast, LeafPointer, SpvOperand(Word));
}

// Builds the value bottom up: one load for each scalar, then a construct for each composite. A 2x2
// matrix gives 4 loads and 3 constructs. Null from any leaf ends the whole load, with Path already
// restored by the pop.
SpvObject *ArrayedRewriter::loadLeaves(SpvInstruction *Anchor, SpvType *Type,
                                       std::vector<SpvObject *> &Path, SpvObject *Vertex) {
  if (!Type->isComposite()) {
    SpvObject *Address = computeLeafAddress(Anchor, Type, Vertex, computeSlotOffset(Anchor, Path));
    return Address ? SpvInstruction::insertBefore1(Anchor, SpvOpLoad, Type, SpvOperand(Address))
                   : nullptr;
  }
  SpvOperandList Elements;
  for (uint32_t I = 0, E = Type->getElementCount(); I < E; ++I) {
    Path.push_back(M.getUintConstant(I));
    SpvObject *Element = loadLeaves(Anchor, Type->getElementType(I), Path, Vertex);
    Path.pop_back();
    if (!Element)
      return nullptr;
    Elements.emplace_back(Element);
  }
  return SpvInstruction::insertBefore(Anchor,
                                      M.createInstruction(OpCompositeConstruct, Type, Elements));
}

// Takes Value apart with extracts until a scalar is reached, with Path naming the place of that
// scalar in the record.
void ArrayedRewriter::storeLeaves(SpvInstruction *Anchor, SpvObject *Value,
                                  std::vector<SpvObject *> &Path, SpvObject *Vertex) {
  SpvType *Type = typeAt(Path);
  if (!Type)
    return;
  if (Type->isComposite()) {
    for (uint32_t I = 0, E = Type->getElementCount(); I < E; ++I) {
      SpvInstruction *Element = SpvInstruction::insertExtractBefore(Anchor, Type->getElementType(I),
                                                                    SpvOperand(Value), I);
      Path.push_back(M.getUintConstant(I));
      storeLeaves(Anchor, Element, Path, Vertex);
      Path.pop_back();
    }
    return;
  }
  // Only components the next stage reads have room in the record.
  if (F.FirstSlot != NoSlot) {
    uint32_t Slot = F.FirstSlot;
    SpvType *Walked = F.ElementType;
    for (SpvObject *Index : Path) {
      if (!Walked)
        break;
      const auto *Constant = spvDynCast<SpvConstantInt>(Index);
      Slot =
          getElementSlot(*Walked, Slot, Constant ? static_cast<uint32_t>(Constant->getBits()) : 0);
      Walked = Constant ? Walked->getIndexedType(Index) : Walked->getElementType(0);
    }
    if (!M.isAnySlotRead(Slot, wordsOf(*Type), false))
      return;
  }
  if (SpvObject *Address =
          computeLeafAddress(Anchor, Type, Vertex, computeSlotOffset(Anchor, Path)))
    SpvInstruction::insertStoreBefore(Anchor, SpvOperand(Address), Value);
}

// Path and Vertex are shared by the whole recursion: each chain extends them for its users and
// restores them before it returns, so that sibling uses start from the same state.
bool ArrayedRewriter::rewriteAccess(SpvInstruction *User, std::vector<SpvObject *> &Path,
                                    SpvObject *&Vertex, std::vector<SpvInstruction *> &Removed) {
  switch (User->getOpcode()) {
  case SpvOpStore:
    storeLeaves(User, User->getOperand(1).getObject(), Path, Vertex);
    Removed.push_back(User);
    return true;
  case SpvOpLoad: {
    SpvObject *Value = loadLeaves(User, static_cast<SpvType *>(User->getType()), Path, Vertex);
    if (!Value)
      return false;
    User->replaceInstructionUsesWith(Value);
    Removed.push_back(User);
    return true;
  }
  case SpvOpAccessChain:
  case SpvOpInBoundsAccessChain:
    break;
  default:
    return false;
  }
  size_t Length = Path.size();
  SpvObject *OuterVertex = Vertex;
  uint32_t Slot = 1;
  // Only a chain that starts at the variable itself carries the vertex index, as its first index;
  // the rest go to Path. A chain on top of another chain adds all its indices to Path. Chain (F,
  // v, 2) followed by (chain, 1) gives vertex v and path 2, 1.
  if (User->getOperand(0).getObject() == F.Variable) {
    if (User->getOperandCount() < 2)
      return false;
    Vertex = User->getOperand(1).getObject();
    Slot = 2;
  }
  for (; Slot < User->getOperandCount(); ++Slot)
    Path.push_back(User->getOperand(Slot).getObject());
  bool Rewritten = true;
  // The users are visited even after one has failed; the result is true only if each of them could
  // be rewritten.
  for (SpvInstruction *Next : collectUsingInstructions(*User))
    Rewritten &= rewriteAccess(Next, Path, Vertex, Removed);
  Path.resize(Length);
  Vertex = OuterVertex;
  // Queued after its users, so that the erasing order runs from users to definitions.
  Removed.push_back(User);
  return Rewritten;
}

// Whole-array loads of F: each element extract becomes a load through an
// access chain, which the access rewrite then handles.
bool splitWholeArrayLoads(SpvModule &M, SpvVariable &F, std::vector<SpvInstruction *> &Removed) {
  SpvType *Int = M.getIntType(32, true);
  for (SpvInstruction *Load : collectUsingInstructions(F)) {
    if (Load->getOpcode() != SpvOpLoad)
      continue;
    // A load with a user other than an element extract cannot be split, and the caller turns false
    // into a compile failure. An extract with literals 2, 1 becomes a load through chain (F, 2,
    // 1), where 2 serves as the vertex index.
    for (SpvInstruction *User : collectUsingInstructions(*Load)) {
      if (User->getOpcode() != OpCompositeExtract || User->getOperand(0).getObject() != Load)
        return false;
      SpvOperandList Operands{SpvOperand(&F)};
      for (uint32_t Slot = 1; Slot < User->getOperandCount(); ++Slot)
        Operands.emplace_back(Int->getIntConstant(User->getOperand(Slot).getLiteral()));
      SpvInstruction *Chain = SpvInstruction::insertBefore(
          User, M.createInstruction(SpvOpAccessChain,
                                    SpvType::getPointerTo(static_cast<SpvType *>(User->getType()),
                                                          F.getStorageClass()),
                                    Operands));
      SpvInstruction *Element = SpvInstruction::insertLoadBefore(User, Chain);
      User->replaceInstructionUsesWith(Element);
      Removed.push_back(User);
    }
    Removed.push_back(Load);
  }
  return true;
}

// Geometry shaders have a base function of their own. Control shader inputs are input control
// points; what remains, control shader outputs and evaluation shader inputs, are output control
// points.
const char *baseFunctionOf(uint32_t Model, uint32_t StorageClass) {
  if (Model == ModelGeometry)
    return "VEM::GetGeomBase";
  if (Model == ModelTessControl && StorageClass == ScInput)
    return "VEM::GETICPBASE";
  return "VEM::GETOCPBASE";
}

uint32_t firstSlotOf(const SpvVariable &Variable) {
  const uint32_t *Location = Variable.findDecorationLiteral(SpvDecoration::Location);
  if (!Location)
    return NoSlot;
  const uint32_t *Component = Variable.findDecorationLiteral(SpvDecoration::Component);
  // Location 2 with component 1 gives slot 9. The mask keeps the component within the four of a
  // location.
  return *Location * 4 + (Component ? *Component & 3 : 0);
}

// One pass, over the per-vertex inputs or the per-vertex outputs.
bool rewritePass(SpvModule &M, SpvCompileContext &Context, bool Outputs) {
  uint32_t Model = M.getExecutionModel();
  // Outputs are packed by the table of the stage that reads them, so that writer and reader agree
  // on the word offsets.
  uint32_t Stage = Outputs ? M.nextPipelineStage(Model) : Model;
  std::vector<SpvVariable *> Collected;
  bool Changed = false;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    bool PerVertex =
        Outputs ? Variable->isTessControlPerVertexOutput() : Variable->isPerVertexArrayed();
    if (!PerVertex)
      continue;
    bool Live = Outputs ? Variable->isActiveInterface() : Variable->isStageInterface();
    // A variable outside the live interface gets no room in the record and becomes private, which
    // already counts as a change.
    if (!Live) {
      Variable->makePrivate();
      Changed = true;
      continue;
    }
    Collected.push_back(Variable);
  }
  if (Collected.empty())
    return Changed;
  // Tested only once there is something to pack, so a module without live per-vertex variables
  // needs no following stage.
  if (Stage < ModelTessControl || Stage > ModelFragment)
    return Context.fail("per-vertex outputs of a tessellation control shader need an "
                        "evaluation stage to read them");
  // All inputs are marked before the first offset is computed, since an offset depends on the
  // components enabled ahead of it. Outputs are not marked here: what is read of them is up to the
  // next stage.
  if (!Outputs)
    for (SpvVariable *Variable : Collected)
      markVariableSlotsRead(Context, *Variable, false);

  std::vector<SpvInstruction *> Removed;
  for (SpvVariable *Variable : Collected)
    if (!splitWholeArrayLoads(M, *Variable, Removed))
      return Context.fail("the per-vertex array '" + llvm::Twine(Variable->getName()) +
                          "' is loaded whole and used other than by element");
  // The whole-array loads have to be gone before the uses are collected again: a load straight
  // from the variable has no chain to supply its vertex index.
  SpvInstruction::eraseAll(Removed);
  Removed.clear();

  for (SpvVariable *Variable : Collected) {
    SpvType *Type = Variable->getDataType();
    ArrayedVariable F{Variable, Type ? Type->getSubType(0) : nullptr, firstSlotOf(*Variable), Stage,
                      baseFunctionOf(Model, Variable->getStorageClass())};
    if (!F.ElementType)
      continue;
    ArrayedRewriter Rewriter(M, F);
    for (SpvInstruction *User : collectUsingInstructions(*Variable)) {
      // Path and Vertex start afresh for each direct use of the variable.
      std::vector<SpvObject *> Path;
      SpvObject *Vertex = nullptr;
      if (!Rewriter.rewriteAccess(User, Path, Vertex, Removed))
        return Context.fail("the per-vertex variable '" + llvm::Twine(Variable->getName()) +
                            "' has a use that cannot be addressed by vertex");
    }
  }
  // Users were queued before the chains they read; erase those first.
  std::vector<SpvInstruction *> Unique;
  // Keeps the first entry of each instruction, which preserves the order and erases nothing twice.
  // The linear search makes this quadratic in the number of removed instructions.
  for (SpvInstruction *Inst : Removed)
    if (std::find(Unique.begin(), Unique.end(), Inst) == Unique.end())
      Unique.push_back(Inst);
  SpvInstruction::eraseAll(Unique);

  // The record size in bytes, 4 for each enabled component: 6 components give a stride of 24.
  uint32_t Stride = 4 * M.countAllEnabledComponents(Stage);
  if (Outputs)
    M.setPerVertexOutputStride(Stride);
  else
    M.setPerVertexInputStride(Stride);
  return true;
}

} // namespace

bool rewrite(SpvModule &M) {
  uint32_t Model = M.getExecutionModel();
  SpvCompileContext *Context = M.getCompileContext();
  if (M.getEntryPoints().empty() || !Context || !isArrayedIoModel(Model))
    return false;
  // Inputs go first, and the outputs are left alone if that fails. Failure is asked of the
  // context, because the result of a pass stands for whether it changed the module.
  bool Changed = rewritePass(M, *Context, false);
  if (Context->hasFailed())
    return Changed;
  // The call stands on the left so that the output pass runs even when the inputs have already
  // changed something.
  return rewritePass(M, *Context, true) || Changed;
}

} // namespace arrayed_interface

bool rewriteArrayedInputsAndOutputs(SpvModule &Module) {
  return arrayed_interface::rewrite(Module);
}

} // namespace pxc
