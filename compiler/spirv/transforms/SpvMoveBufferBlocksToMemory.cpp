/*
 * Replaces storage-buffer variables by block addresses that calls to VEM::GetSSBO functions
 * return, so that instructions work on plain pointers. The run first collects the buffers and the
 * instructions using them, then moves arrays used as a whole into private address tables, turns
 * runtime array lengths into arithmetic on the buffer's byte range, and rewrites the remaining
 * users. That order matters: lengths must still see the buffer variable beneath their chain, and
 * replaced instructions are erased only after the rewriting. The set of buffers being moved is
 * shared by all these steps and decides which operands are replaced.
 */
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvStepSupport.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

#include "llvm/ADT/DenseSet.h"

#include <string>
#include <vector>

namespace pxc {
namespace {

// The value 8 is the Const bit of SPIR-V's function control: the result depends on the arguments
// alone, so equal calls may be merged. MissingDecoration stands in for a set or binding that the
// variable does not carry.
enum : uint32_t { ConstFunctionControl = 8, MissingDecoration = 0xFFFFFFFFu };

// Address asks for a pointer to the block, Range for its size in bytes as a 32-bit unsigned
// integer.
enum class SsboQuery { Address, Range };

class BufferBlockMover {
public:
  explicit BufferBlockMover(SpvModule &Module) : Module(Module) {}

  // Answers false only when there are no pointer origins to look at; after a reported failure it
  // answers true, with the buffers not yet superseded.
  bool run() {
    SpvObjectSerialSet Origins;
    if (!Module.computePointerOrigins(Origins) || Origins.empty())
      return false;
    // Users are collected before anything is rewritten, because rewriting changes the use lists
    // walked here. They include users of origins that are not buffers, which is why the later
    // steps test each operand with isLive.
    SpvObjectSerialSet Users;
    for (SpvObject *Object : Origins) {
      for (SpvUse *U = Object->getFirstUse(); U; U = U->getNext())
        if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
          Users.insert(U->getOwner());
      auto *Variable = spvDynCast<SpvVariable>(Object);
      if (Variable && !Variable->superseded() && Variable->isStorageBuffer() &&
          Variable->hasInstructionUse())
        Buffers.insert(Variable);
    }
    // Once this has run, an array of blocks is used directly only by access chains, and these are
    // given a single block's address further down.
    if (!moveWholeArraysToTables())
      return true;
    std::vector<SpvInstruction *> Erase;
    // Lengths go before the other users: rebaseChain would replace the buffer under a length's
    // chain by a call, and rewriteArrayLength could no longer tell which buffer is meant.
    for (SpvInstruction *Length : Module.instructionsWithOpcode(SpvStepOp::ArrayLength)) {
      if (!rewriteArrayLength(*Length))
        return true;
      // A length is done at this point, and rewriteUser would report its opcode as one it cannot
      // handle.
      Users.erase(Length);
      Erase.push_back(Length);
    }
    for (SpvObject *User : Users)
      if (!rewriteUser(*static_cast<SpvInstruction *>(User), Erase))
        return true;
    // Erasing waits until here because rebaseChain recognizes a chain that only lengths read by
    // looking at those length instructions.
    SpvInstruction::eraseAll(Erase);
    for (SpvObject *Buffer : Buffers) {
      Module.registerBuiltInsOf(Buffer, false);
      static_cast<SpvVariable *>(Buffer)->setSuperseded(true);
    }
    return true;
  }

private:
  // Whether Object is one of the buffers being moved. Tables, parameters and addresses already
  // computed are not, so visiting a rewritten user again changes nothing.
  bool isLive(const SpvObject *Object) const {
    auto *Variable = spvDynCast<SpvVariable>(const_cast<SpvObject *>(Object));
    return Variable && Buffers.count(Variable);
  }

  // Null when the variable is a single block, in which case there is no block index to take out of
  // its chains.
  static const SpvTypeArray *getBlockArray(const SpvVariable &Buffer) {
    return spvDynCast<SpvTypeArray>(Buffer.getDataType());
  }

  // Also covers the pointer chains, which carry an Element operand before their indices;
  // isSpvAccessChainOpcode alone is used below to tell the two kinds apart.
  static bool isAnyChainOpcode(uint32_t Opcode) {
    return isSpvAccessChainOpcode(Opcode) || Opcode == SpvStepOp::PtrAccessChain ||
           Opcode == SpvStepOp::InBoundsPtrAccessChain;
  }

  // Arrays of blocks used other than through their chains (passed to a
  // function, stored, selected) are carried as a private table of block
  // addresses instead. False, reported, when one cannot be.
  bool moveWholeArraysToTables() {
    for (SpvObject *Object : Buffers) {
      auto *Buffer = static_cast<SpvVariable *>(Object);
      if (!getBlockArray(*Buffer))
        continue;
      // One use outside a chain is enough to need a table. The chains made directly on the
      // variable stay on it even then.
      bool Whole = false;
      for (SpvUseIterator It = Buffer->instructionUses(); It.Current;
           It.Current = It.Current->getNext(), It.skipToInstructionUse())
        Whole |=
            !isAnyChainOpcode(static_cast<SpvInstruction *>(It.Current->getOwner())->getOpcode());
      if (Whole && !moveArrayToTable(*Buffer))
        return false;
    }
    return true;
  }

  // Fills a private table with the address of each block at the start of the entry points, then
  // follows the array forward through the instructions that pass it on, retyping them to carry the
  // table.
  bool moveArrayToTable(SpvVariable &Buffer) {
    const SpvTypeArray *Array = getBlockArray(Buffer);
    // The table needs a fixed size, which a runtime array cannot give.
    if (!Array->getLength())
      return failSpvStep(Module, "the runtime array of storage blocks " + Buffer.getName() +
                                     " is used as a whole");
    uint32_t Count = Array->getElementCount();
    SpvType *BlockPointer =
        SpvType::getPointerTo(Array->getElementType(0), Buffer.getStorageClass());
    // Each address is wrapped in a struct of one member, so reading an entry takes a load and then
    // an extract of member 0, as readBlockFromTable does.
    SpvType *Entry =
        Module.getStructType({BlockPointer}, {""}, {SpvDecorationMap()}, SpvDecorationMap());
    SpvVariable *Table =
        Module.createVariable("VEM::SSBObases" + Buffer.getName(), SpvStorage::Private,
                              SpvType::getArrayOf(Entry, Count, {}), nullptr, nullptr, {});
    SpvType *EntryPointer = SpvType::getPointerTo(Entry, SpvStorage::Private);
    // Private memory does not outlive an invocation, so each entry point fills the table itself
    // before its body runs. For an array of 3 blocks that makes 3 address calls and 3 stores per
    // entry point.
    for (SpvInstruction *Start : getEntryPointStarts(Module))
      for (uint32_t I = 0; I < Count; ++I) {
        SpvInstruction *Address =
            getSsboAddress(Start, Buffer, Module.getUintConstant(I), SsboQuery::Address);
        SpvInstruction *Wrapped = SpvInstruction::insertBefore1(
            Start, SpvStepOp::CompositeConstruct, Entry, SpvOperand(Address));
        SpvInstruction *Slot =
            SpvInstruction::insertBefore2(Start, SpvStepOp::AccessChain, EntryPointer,
                                          SpvOperand(Table), Module.getUintConstant(I));
        SpvInstruction::insertStoreBefore(Start, SpvOperand(Slot), Wrapped);
      }
    TableCarrier Carrier{Buffer, *Table, BlockPointer, EntryPointer};
    std::vector<SpvObject *> Work{&Buffer};
    // Values can lead back to themselves, for example through a phi in a loop, so each is followed
    // once.
    llvm::DenseSet<SpvObject *> Seen;
    while (!Work.empty()) {
      SpvObject *Value = Work.back();
      Work.pop_back();
      if (!Seen.insert(Value).second)
        continue;
      // The users are copied first, because carryTable replaces operands and so alters the use
      // list being walked.
      std::vector<std::pair<SpvInstruction *, uint32_t>> Users;
      for (SpvUse *U = Value->getFirstUse(); U; U = U->getNext())
        if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
          Users.emplace_back(static_cast<SpvInstruction *>(U->getOwner()),
                             static_cast<uint32_t>(U->getIndex()));
      for (const auto &User : Users)
        carryTable(Carrier, *User.first, User.second, Work);
    }
    return true;
  }

  // What stays the same while one array is followed: BlockPointer is the type of an address read
  // from the table, EntryPointer that of a chain to one of its entries.
  struct TableCarrier {
    SpvVariable &Buffer;
    SpvVariable &Table;
    SpvType *BlockPointer;
    SpvType *EntryPointer;
  };

  // Makes User, which reads a value carrying the array at Slot, carry the
  // table; values that now carry it join Work.
  void carryTable(const TableCarrier &Carrier, SpvInstruction &User, uint32_t Slot,
                  std::vector<SpvObject *> &Work) {
    SpvObject *ArrayType = Carrier.Buffer.getType();
    SpvObject *TableType = Carrier.Table.getType();
    // Swaps only operands that name the variable itself. Operands that carry the array indirectly,
    // such as a load's result, have been retyped and stay in place.
    auto ReplaceArray = [&](uint32_t At) {
      if (At < User.getOperandCount() && User.getOperand(At).getObject() == &Carrier.Buffer)
        User.setOperand(At, SpvOperand(&Carrier.Table));
    };
    switch (User.getOpcode()) {
    case SpvStepOp::FunctionCall: {
      ReplaceArray(Slot);
      auto *Callee = spvDynCast<SpvFunction>(User.getOperand(0).getObject());
      // Slot 0 is the callee, so the argument at Slot belongs to parameter Slot - 1. A parameter
      // that an earlier call already retyped fails the type test below and keeps its type.
      if (!Callee || Slot == 0 || Slot - 1 >= Callee->getParameters().size())
        return;
      SpvFunctionParameter *Parameter = Callee->getParameters()[Slot - 1];
      if (Parameter->getType() == ArrayType)
        Callee->setParameterType(Slot - 1, TableType);
      Work.push_back(Parameter);
      return;
    }
    case SpvStepOp::Load:
      if (User.getType() != TableType)
        User.setResultType(TableType);
      Work.push_back(&User);
      return;
    // Storing the array pointer in a variable changes what that variable holds, so its pointee
    // becomes the table's type and its loads are followed in turn.
    case SpvStepOp::Store: {
      auto *Holder = spvDynCast<SpvVariable>(User.getOperand(0).getObject());
      if (Slot == 1 && Holder && getSpvPointeeOf(Holder) == ArrayType) {
        Holder->setType(
            SpvType::getPointerTo(static_cast<SpvType *>(TableType), Holder->getStorageClass()));
        Work.push_back(Holder);
      }
      ReplaceArray(1);
      return;
    }
    case SpvStepOp::AccessChain:
    case SpvStepOp::InBoundsAccessChain:
    case SpvStepOp::PtrAccessChain:
    case SpvStepOp::InBoundsPtrAccessChain:
      // A chain directly on the variable is left for rebaseChain, which asks for the block's
      // address without going through the table.
      if (Slot == 0 && User.getOperand(0).getObject() != &Carrier.Buffer)
        readBlockFromTable(Carrier, User);
      return;
    // The function's result type changes with its first rewritten return; a later return finds
    // another type and stops. The calls then yield the table, so their results are followed as
    // well.
    case SpvStepOp::ReturnValue: {
      ReplaceArray(0);
      SpvFunction *Function = User.getBlock() ? User.getBlock()->getFunction() : nullptr;
      auto *Type = Function ? spvDynCast<SpvTypeFunction>(Function->getType()) : nullptr;
      if (!Type || Type->getSubType(0) != ArrayType)
        return;
      Function->rebuildFunctionType(TableType);
      for (SpvUse *U = Function->getFirstUse(); U; U = U->getNext()) {
        auto *Call = spvDynCast<SpvInstruction>(U->getOwner());
        if (Call && Call->getOpcode() == SpvStepOp::FunctionCall && U->getIndex() == 0) {
          Call->setResultType(TableType);
          Work.push_back(Call);
        }
      }
      return;
    }
    default:
      // Covers instructions that hand a pointer on, such as a select, phi or copy. A result that
      // already has the table's type is not queued again.
      for (uint32_t At = 0; At < User.getOperandCount(); ++At)
        ReplaceArray(At);
      if (User.getType() && User.getType() != TableType) {
        User.setResultType(TableType);
        Work.push_back(&User);
      }
      return;
    }
  }

  // A chain on a carried array reads its block's address from the table.
  void readBlockFromTable(const TableCarrier &Carrier, SpvInstruction &Chain) {
    bool PtrChain = !isSpvAccessChainOpcode(Chain.getOpcode());
    uint32_t IndexSlot = PtrChain ? 2 : 1;
    if (Chain.getOperandCount() <= IndexSlot)
      return;
    SpvInstruction *Entry =
        SpvInstruction::insertBefore2(&Chain, SpvStepOp::AccessChain, Carrier.EntryPointer,
                                      Chain.getOperand(0), Chain.getOperand(IndexSlot).getObject());
    SpvInstruction *Loaded = SpvInstruction::insertLoadBefore(&Chain, Entry);
    SpvInstruction *Block =
        SpvInstruction::insertExtractBefore(&Chain, Carrier.BlockPointer, SpvOperand(Loaded), 0);
    // The block index is used up by the table lookup and dropped from the chain: (array, i, 0, j)
    // becomes (block address, 0, j).
    SpvOperandList Operands{SpvOperand(Block)};
    for (uint32_t Slot = 1; Slot < Chain.getOperandCount(); ++Slot)
      if (Slot != IndexSlot)
        Operands.push_back(Chain.getOperand(Slot));
    Chain.setOperands(Operands);
  }

  // The number of blocks of Buffer's array: the length, or for a runtime
  // array the binding's descriptor count.
  uint32_t getBlockCount(const SpvVariable &Buffer) const {
    const SpvTypeArray *Array = getBlockArray(Buffer);
    if (Array && Array->getLength())
      return Array->getElementCount();
    const uint32_t *Set = Buffer.findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *Binding = Buffer.findDecorationLiteral(SpvDecoration::Binding);
    const SpvCompileContext *Context = Module.getCompileContext();
    // A count of 0, when the set, the binding or the context is lacking, makes the range test in
    // scaleBlockIndex false for any index, so block 0 is taken.
    return Set && Binding && Context ? Context->getBindingCount(*Set, *Binding) : 0;
  }

  // The call that gives the address (or byte range) of Buffer, or of its
  // block Index, placed before Anchor.
  SpvInstruction *getSsboAddress(SpvInstruction *Anchor, SpvVariable &Buffer, SpvObject *Index,
                                 SsboQuery Query) {
    SpvType *Uint = Module.getIntType(32, false);
    // The offset and index constants take the index's own integer type, so that the arithmetic on
    // them is of one type.
    auto *IndexType = Index ? spvDynCast<SpvType>(Index->getType()) : Uint;
    SpvType *Result = Uint;
    if (Query == SsboQuery::Address) {
      // Without an index the result has the buffer's own pointer type; with one it points to a
      // single element of the block array.
      Result = spvDynCast<SpvType>(Buffer.getType());
      if (Index)
        Result = SpvType::getPointerTo(getBlockArray(Buffer)->getElementType(0),
                                       Buffer.getStorageClass());
    }
    const uint32_t *Set = Buffer.findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *Binding = Buffer.findDecorationLiteral(SpvDecoration::Binding);
    uint32_t RemappedSet = Set ? *Set : MissingDecoration;
    uint32_t RegisterOffset = 0;
    if (const SpvCompileContext *Context = Module.getCompileContext()) {
      // The remapped pair comes back in one 64-bit value, the set in the low half and the binding
      // in the high half: 0x0000000500000001 means set 1, binding 5.
      uint64_t Remapped =
          Context->remapBinding(RemappedSet, Binding ? *Binding : MissingDecoration);
      RemappedSet = static_cast<uint32_t>(Remapped);
      RegisterOffset =
          Context->getDescriptorOffset(RemappedSet, static_cast<uint32_t>(Remapped >> 32));
    }
    bool FromTable = Buffer.isAbsentFromLayout();
    // The id gives each buffer functions of its own: the range of a buffer with id 42 that is
    // absent from the layout comes from VEM::GetSSBORangeFromTable42.
    std::string Name = std::string("VEM::GetSSBO") +
                       (Query == SsboQuery::Address ? "BaseAddress" : "Range") +
                       (FromTable ? "FromTable" : "") + std::to_string(Buffer.getId());
    // The FromTable functions take the plain block index, the others a descriptor offset; both get
    // 0 for a single block.
    SpvObject *Third;
    if (FromTable)
      Third = Index ? Index : Uint->getIntConstant(0);
    else if (!Index)
      Third = IndexType->getIntConstant(0);
    else
      Third = scaleBlockIndex(Anchor, Buffer, Index, IndexType);
    return insertFunctionCallBefore(
        Anchor, Name, Result,
        {Module.getUintConstant(RemappedSet), IndexType->getIntConstant(RegisterOffset), Third},
        ConstFunctionControl);
  }

  // The descriptor offset of block Index: 4 per block. A fragment shader
  // reads block 0 for an index past the array.
  SpvObject *scaleBlockIndex(SpvInstruction *Anchor, SpvVariable &Buffer, SpvObject *Index,
                             SpvType *IndexType) {
    // The comparison is unsigned, so a negative index also counts as out of range. With 4 blocks,
    // index 3 gives offset 12, while index 5 is replaced by 0 and gives offset 0.
    if (Module.usesBoundedStorageBufferPointers()) {
      SpvInstruction *InRange = SpvInstruction::insertBefore2(
          Anchor, SpvStepOp::ULessThan, Module.getBoolType(), SpvOperand(Index),
          IndexType->getIntConstant(getBlockCount(Buffer)));
      Index =
          SpvInstruction::insertBefore3(Anchor, SpvStepOp::Select, IndexType, SpvOperand(InRange),
                                        Index, IndexType->getIntConstant(0));
    }
    return SpvInstruction::insertBefore2(Anchor, SpvStepOp::IMul, IndexType, SpvOperand(Index),
                                         IndexType->getIntConstant(4));
  }

  // Operand Slot of User, when it is a live buffer, becomes its address
  // computed before Anchor.
  void replaceSsboOperand(SpvInstruction &User, uint32_t Slot, SpvInstruction *Anchor) {
    // Anchor is separate from User because a phi's operand has to be computed in another block.
    // Operands that are not live buffers are left alone, so callers may offer any slot.
    SpvObject *Operand = User.getOperand(Slot).getObject();
    if (!isLive(Operand))
      return;
    User.setOperand(Slot, SpvOperand(getSsboAddress(Anchor, *static_cast<SpvVariable *>(Operand),
                                                    nullptr, SsboQuery::Address)));
  }

  // (range - offset) / stride of the runtime array the length asks for.
  bool rewriteArrayLength(SpvInstruction &Length) {
    // The block is either the buffer itself or an element picked by the first index of a chain.
    // With a range of 120 bytes, a member offset of 16 and a stride of 32, the length is 104 / 32
    // = 3, as a partial last element is cut off.
    SpvObject *Block = Length.getOperand(0).getObject();
    SpvObject *Index = nullptr;
    auto *Chain = spvDynCast<SpvInstruction>(Block);
    if (Chain && isSpvAccessChainOpcode(Chain->getOpcode()) && Chain->getOperandCount() > 1) {
      Block = Chain->getOperand(0).getObject();
      Index = Chain->getOperand(1).getObject();
    }
    auto *Buffer = spvDynCast<SpvVariable>(Block);
    auto *Struct = spvDynCast<SpvType>(getSpvPointeeOf(Length.getOperand(0).getObject()));
    auto *Type = spvDynCast<SpvTypeInt>(Length.getType());
    uint32_t Member = Length.getOperand(1).getLiteral();
    if (!Buffer || !isLive(Buffer) || !Struct || !Type || Member >= Struct->getElementCount())
      return failSpvStep(Module, "a runtime array length is asked of something other than a "
                                 "storage block");
    uint32_t Offset = Struct->getMemberOffset(Member);
    uint32_t Stride = Struct->getElementType(Member)->getStride();
    SpvInstruction *Range = getSsboAddress(&Length, *Buffer, Index, SsboQuery::Range);
    SpvInstruction *Bytes = SpvInstruction::insertBefore2(
        &Length, SpvStepOp::ISub, Type, SpvOperand(Range), Type->getIntConstant(Offset));
    // The division follows the signedness of the length's own type, and a stride of 0 is replaced
    // by 1 so that the divisor is never zero.
    SpvInstruction *Count = SpvInstruction::insertBefore2(
        &Length, Type->isSigned() ? SpvStepOp::SDiv : SpvStepOp::UDiv, Type, SpvOperand(Bytes),
        Type->getIntConstant(Stride ? Stride : 1));
    // Only the uses move to the quotient; the length instruction stays until run erases it.
    Length.replaceInstructionUsesWith(Count);
    return true;
  }

  // A chain based on a buffer starts from the block's address instead.
  void rebaseChain(SpvInstruction &Chain, std::vector<SpvInstruction *> &Erase) {
    // A chain only lengths read goes with them: they need no address.
    bool OnlyLengths = true;
    for (SpvUseIterator It = Chain.instructionUses(); It.Current;
         It.Current = It.Current->getNext(), It.skipToInstructionUse())
      OnlyLengths &= static_cast<SpvInstruction *>(It.Current->getOwner())->getOpcode() ==
                     SpvStepOp::ArrayLength;
    // A chain without users also leaves OnlyLengths true, hence the second test; such a chain is
    // rebased like the others.
    if (OnlyLengths && Chain.hasInstructionUse()) {
      Erase.push_back(&Chain);
      return;
    }
    auto *Buffer = static_cast<SpvVariable *>(Chain.getOperand(0).getObject());
    uint32_t Opcode = Chain.getOpcode();
    bool PtrChain = !isSpvAccessChainOpcode(Opcode);
    // For a single block the indices already start inside the block, so changing the base is
    // enough.
    if (!getBlockArray(*Buffer)) {
      replaceSsboOperand(Chain, 0, &Chain);
      return;
    }
    // The block index: the first index, or a pointer chain's Element, which
    // also drops the index after it.
    if (Chain.getOperandCount() < 2)
      return;
    SpvObject *Index = Chain.getOperand(1).getObject();
    // For an array the address call takes over the block index: (buffer, 2, 0, i) becomes (address
    // of block 2, 0, i).
    SpvOperandList Operands{SpvOperand(getSsboAddress(&Chain, *Buffer, Index, SsboQuery::Address))};
    for (uint32_t Slot = PtrChain ? 3 : 2; Slot < Chain.getOperandCount(); ++Slot)
      Operands.push_back(Chain.getOperand(Slot));
    if (PtrChain)
      Opcode = Opcode == SpvStepOp::PtrAccessChain ? SpvStepOp::AccessChain
                                                   : SpvStepOp::InBoundsAccessChain;
    // The opcode and the operand count may both differ, so a new chain takes over the uses and the
    // old one is erased at the end.
    SpvInstruction *Rebased = Module.createInstruction(Opcode, Chain.getType(), Operands);
    SpvInstruction::insertBefore(&Chain, Rebased);
    Chain.replaceInstructionUsesWith(Rebased);
    Erase.push_back(&Chain);
  }

  // Puts an address wherever User takes a moved buffer as an operand. An opcode not listed is
  // reported, since it would otherwise be left using a variable that is about to be superseded.
  bool rewriteUser(SpvInstruction &User, std::vector<SpvInstruction *> &Erase) {
    uint32_t Opcode = User.getOpcode();
    switch (Opcode) {
    case SpvStepOp::FunctionCall:
      for (uint32_t Slot = 1; Slot < User.getOperandCount(); ++Slot)
        replaceSsboOperand(User, Slot, &User);
      return true;
    case SpvStepOp::Load:
    case SpvStepOp::Store:
      // A buffer behind operand 0 is the memory being accessed. Otherwise a store may be saving
      // the buffer's pointer as its value, in operand 1.
      if (getPointerStorageClass(User.getOperand(0).getObject()) == SpvStorage::StorageBuffer)
        replaceSsboOperand(User, 0, &User);
      else if (Opcode == SpvStepOp::Store)
        replaceSsboOperand(User, 1, &User);
      return true;
    case SpvStepOp::CopyObject:
    case SpvStepOp::Bitcast:
    case SpvStepOp::ReturnValue:
      replaceSsboOperand(User, 0, &User);
      return true;
    case SpvStepOp::Select:
      // Operand 0 is the condition; the two pointers to choose from follow it.
      replaceSsboOperand(User, 1, &User);
      replaceSsboOperand(User, 2, &User);
      return true;
    case SpvStepOp::Phi:
      // Operands come in pairs of value and predecessor block. The address is computed before the
      // predecessor's last instruction, because a phi must stay at the head of its block and its
      // value must be ready when control leaves the predecessor.
      for (uint32_t Slot = 0; Slot + 1 < User.getOperandCount(); Slot += 2) {
        auto *Predecessor = spvDynCast<SpvBlock>(User.getOperand(Slot + 1).getObject());
        if (Predecessor && Predecessor->getLastInstruction())
          replaceSsboOperand(User, Slot, Predecessor->getLastInstruction());
      }
      return true;
    case SpvStepOp::PtrEqual:
    case SpvStepOp::PtrNotEqual:
    case SpvStepOp::PtrDiff:
      for (uint32_t Slot = 0; Slot < User.getOperandCount(); ++Slot)
        replaceSsboOperand(User, Slot, &User);
      return true;
    case SpvStepOp::AccessChain:
    case SpvStepOp::InBoundsAccessChain:
    case SpvStepOp::PtrAccessChain:
    case SpvStepOp::InBoundsPtrAccessChain:
      // Chains on a parameter, a loaded pointer or a table entry have a base that is not a moved
      // buffer and need no change here.
      if (isLive(User.getOperand(0).getObject()))
        rebaseChain(User, Erase);
      return true;
    default:
      if (isSpvAtomicOpcode(Opcode))
        return true;
      return failSpvStep(Module, "a storage-buffer pointer is used by opcode " +
                                     llvm::Twine(Opcode) + ", which cannot read it from memory");
    }
  }

  SpvModule &Module;
  // Filled at the start of run and unchanged afterwards, so isLive gives the same answer
  // throughout the rewriting.
  SpvObjectSerialSet Buffers;
  SpvObjectSerialSet Users;
};

} // namespace

bool moveBufferBlocksToMemory(SpvModule &Module) { return BufferBlockMover(Module).run(); }

} // namespace pxc
