//===- PXGlobalPlacement.cpp - Where a kernel's globals and locals live ---===//
//
// Before a kernel is translated, each module variable its call tree uses
// gets the operand of its address: private variables a place in private
// memory (read-only ones a private block of their own), constants a slot
// of the constant bank or a register the record writer fills, global
// variables an address computed from the program's data block, and local
// variables an offset in the shared static local buffer or a buffer of
// their own. The printf format strings are numbered on the way.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXKernelRecordWriter.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryEmit.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXWriterPass.h"
#include "pxwriter/ProgramDataWriter.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Register class of constant-memory slots and of the program's data base.
constexpr uint32_t ConstantSlotClass = 19;
// Local buffer numbers are one byte; 0 is the shared static buffer.
constexpr uint32_t MaxLocalBuffer = 255;

// Whether a call of "printf" (mangled or not) is reached from G through its
// users.
bool reachesPrintfCall(GlobalVariable &G) {
  // Follows the users of G transitively, through constant expressions and instructions alike, with
  // a worklist in place of recursion.
  SmallVector<const Value *, 8> Work{&G};
  SmallPtrSet<const Value *, 16> Seen{&G};
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    for (const User *U : V->users()) {
      if (const auto *Call = dyn_cast<CallInst>(U)) {
        // An indirect call has no known callee here and so does not count as a printf call.
        const Function *Callee = Call->getCalledFunction();
        if (Callee && demangleBuiltinName(Callee->getName()) == "printf")
          return true;
        // A call ends the path: what it returns is not followed, nor is the use of the address
        // inside the callee.
        continue;
      }
      // Each user is queued once, which keeps the walk finite when values such as phis use each
      // other in a cycle.
      if (Seen.insert(U).second)
        Work.push_back(U);
    }
  }
  return false;
}

} // namespace

//===----------------------------------------------------------------------===//
// Local variables
//===----------------------------------------------------------------------===//

const PXOperand *PXKernelRecordWriter::memoryImageOf(GlobalVariable &G, uint32_t &Words) {
  // Lays the initialiser out byte by byte as memory holds it, then loads it word by word into a
  // fresh temporary. G must have an initialiser. Whenever the result is null, Words is 0.
  ProgramDataWriter Image(writer.getContext(), writer.getTypeSizeInfo(), writer.usesPointers32());
  Words = 0;
  if (!Image.writeConstant(G.getInitializer()))
    return nullptr;
  // A relocation marks an address that is not known as a plain number here, so it cannot be moved
  // in as an immediate.
  if (!Image.getRelocations().empty()) {
    writer.reportInternalError("the initialiser of \"" + G.getName() + "\" holds addresses");
    return nullptr;
  }
  uint64_t Bytes = Image.size();
  // Rounds up to whole words: 5 bytes give (5 + 3) / 4 = 2 words.
  Words = static_cast<uint32_t>((Bytes + 3) / 4);
  if (Words == 0)
    return nullptr;
  const PXOperand *Data = factory.newTempOperand(PXDT_UInt32, Words);
  for (uint32_t W = 0; W < Words; ++W) {
    uint32_t Word = 0;
    // Packs little-endian and leaves bytes past the end zero: the bytes 1, 2, 3, 4, 5 become
    // 0x04030201 and 0x00000005.
    for (uint32_t B = 0; B < 4 && 4 * W + B < Bytes; ++B)
      Word |= uint32_t(Image.data()[4 * W + B]) << (8 * B);
    moveInto(writer.list(), immU(factory, Word), factory.componentOrSelf(Data, W));
  }
  return Data;
}

// The data is first built in a temporary by moves in the current list and then written by one
// access instruction, whose destination is the local buffer instead of a register. Without an
// image nothing is stored.
void PXKernelRecordWriter::storeLocalInitialiser(GlobalVariable &G, uint32_t Offset,
                                                 const PXOperand *Buffer) {
  uint32_t Words = 0;
  const PXOperand *Data = memoryImageOf(G, Words);
  if (!Data)
    return;
  writer.list()
      .appendPlain(PXMemOp_LocalAccess, {Data, immU(factory, 4 * Offset), immU(factory, Words)})
      ->destination = Buffer;
}

// Gives each variable in localVariables a buffer, an address temporary and a mapped operand, and
// emits the moves and initialising stores into the current list. That list must therefore be set
// to the kernel's before the call.
void PXKernelRecordWriter::placeLocalVariables() {
  PXMemoryState &State = getMemoryState();
  State.staticLocalBytes = 0;
  State.hasLocalArgs = false;
  uint32_t Next = 1;
  // Numbering starts above any buffer already present, such as the barrier counter's: with buffer
  // 1 taken, the next is 2. Number 0 stays out of the count because it is the shared one.
  for (auto &Entry : State.localBuffers)
    if (Entry.second)
      Next = std::max<uint32_t>(Next, uint32_t(Entry.second->bank) + 1);

  // The null key stands for the shared static buffer.
  State.localBuffers[nullptr] = factory.newLocalBufferOperand(0, 1);

  Function *F = writer.getCurrentFunction();
  // A coefficient update task has an instruction list of its own, so the address registers have to
  // be set there as well.
  Function *Task = F ? getCoefficientUpdateTask(F) : nullptr;
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  uint32_t PointerCount = writer.usesPointers32() ? 1 : 2;
  bool TooManyBuffers = false;
  for (GlobalVariable *G : State.localVariables) {
    uint32_t Buffer = 0;
    uint32_t Offset = 0;
    // A read-only variable gets a buffer to itself at offset 0 and adds nothing to
    // staticLocalBytes; the others are packed one after another in buffer 0.
    if (writer.getMemoryInfo().isReadOnlyPointer(G)) {
      Buffer = Next++;
      if (Buffer > MaxLocalBuffer) {
        // Number 256 would wrap to the shared static buffer: the kernel is
        // refused (once), and the rest is placed only so that its accesses
        // find a buffer.
        if (!TooManyBuffers)
          reportCompileError(writer.getContext(), Twine("Kernel \"") +
                                                      (F ? F->getName() : StringRef()) +
                                                      "\" uses more than 255 local buffers.");
        TooManyBuffers = true;
        State.kernelWritable = false;
        Buffer = MaxLocalBuffer;
      }
    } else {
      // Sizes are worked out in 64 bits so that the check against UINT32_MAX sees an overflow
      // before the values are narrowed.
      uint64_t Size = TSI.getStoreSize(G->getValueType());
      uint64_t Align = std::max<uint64_t>(TSI.getABIAlignment(G->getValueType()), 1);
      // Rounds up to the alignment: with 5 bytes used and alignment 4, (5 + 3) / 4 * 4 = 8, so 3
      // bytes are padding.
      uint64_t Start = (uint64_t(State.staticLocalBytes) + Align - 1) / Align * Align;
      if (Start + Size > UINT32_MAX) {
        writer.reportMemoryError("local memory past 4 GiB", nullptr);
        // The compile has failed at this point, so the remaining variables are dropped without an
        // operand.
        break;
      }
      Offset = static_cast<uint32_t>(Start);
      State.staticLocalBytes = static_cast<uint32_t>(Start + Size);
    }
    const PXOperand *BufferOperand = factory.newLocalBufferOperand(Buffer, 1);
    State.localBuffers[G] = BufferOperand;

    // The address lives in a temporary with one component for 32-bit pointers and two otherwise,
    // the second being the high half, which is 0.
    const PXOperand *A = factory.newTempOperand(PXDT_Int32, PointerCount);
    auto SetAddress = [&] {
      moveInto(writer.list(), immU(factory, Offset), factory.componentOrSelf(A, 0));
      if (PointerCount == 2)
        moveInto(writer.list(), immU(factory, 0), factory.getComponentOperand(A, 1));
    };
    SetAddress();
    if (Task) {
      // The current list is saved and put back, since the initialiser store below and the next
      // variables belong to the kernel's list.
      PXInstList *Current = writer.getCurrentList();
      writer.setCurrentList(&writer.getInstList(Task));
      SetAddress();
      writer.setCurrentList(Current);
    }

    // The mapped operand names the same register as A but adds the pointer class and the buffer
    // number, so an access through G finds both its offset and its buffer.
    PXOperand Address;
    Address.value = G;
    Address.registerKind = A->registerKind;
    Address.registerNumber = A->registerNumber;
    Address.dataType = PXDT_Int32;
    Address.componentCount = PointerCount;
    Address.pointerClass = PXPC_MemoryAddress;
    Address.swizzle = PXSwz_X;
    // The narrowing loses nothing, as Buffer was limited to 255 above.
    Address.bank = static_cast<uint8_t>(Buffer);
    factory.mapValue(G, factory.makeOperand(Address));

    // Every word of the initialiser is stored, laid out as memory holds it.
    if (!G->isDeclaration() && G->hasInitializer()) {
      Constant *Init = G->getInitializer();
      // Undefined and all-zero initialisers emit no store.
      if (!isa<UndefValue>(Init) && !Init->isNullValue())
        storeLocalInitialiser(*G, Offset, BufferOperand);
    }
  }
  // Emptied so that a later call does not place the same variables again.
  State.localVariables.clear();
}

// Returns false, with nothing changed and nothing reported, when no buffer number is left; the
// caller has to handle that. A counter already placed keeps its buffer.
bool PXKernelRecordWriter::placeBarrierCounter(GlobalVariable &Counter) {
  PXMemoryState &State = getMemoryState();
  if (State.localBuffers.lookup(&Counter))
    return true;
  // Takes the number after the highest in use: with buffers 0, 1 and 2 present the counter gets 3.
  // Since placeLocalVariables also counts from the highest, the two do not hand out the same
  // number.
  uint32_t Number = 1;
  for (auto &Entry : State.localBuffers)
    if (Entry.second)
      Number = std::max<uint32_t>(Number, uint32_t(Entry.second->bank) + 1);
  if (Number > MaxLocalBuffer)
    return false;
  State.localBuffers[&Counter] = factory.newLocalBufferOperand(Number, 1, &Counter);
  return true;
}

//===----------------------------------------------------------------------===//
// Module globals
//===----------------------------------------------------------------------===//

void PXKernelRecordWriter::placePrivateGlobal(GlobalVariable &G) {
  // Reserves the room, maps G to an immediate address and then emits moves that write the
  // initialiser, so the current list must be the one that runs before G is read.
  PXMemoryState &State = getMemoryState();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  Type *T = G.getValueType();
  uint32_t Words = TSI.getNumDwords(T);
  // Accesses by byte address reach as far as the memory layout does.
  uint64_t MemoryWords = (TSI.getAllocSize(T) + 3) / 4;
  // The larger of the two layouts is reserved: 5 slots of one word against 6 bytes in memory, that
  // is 2 words, reserves 5.
  uint32_t Reserved = static_cast<uint32_t>(std::max<uint64_t>(Words, MemoryWords));
  uint32_t Offset = 0;
  uint32_t Bank = 0;
  if (writer.getMemoryInfo().isReadOnlyPointer(&G)) {
    // A read-only variable starts at offset 0 of its own block, so privateDwords does not grow for
    // it.
    Bank = addPrivateBlock(&G);
  } else {
    Offset = State.privateDwords;
    State.privateDwords += Reserved;
  }
  bool CountsWords = isDwordAddressable(&G);
  PXOperand Address;
  Address.value = &G;
  Address.registerKind = PXRK_Immediate;
  Address.dataType = PXDT_Int32;
  Address.componentCount = writer.usesPointers32() ? 1 : 2;
  // Word-addressable storage is numbered in words, other storage in bytes: offset 3 is written as
  // 3 or as 12. The pointer class below must agree with this choice, as it tells accesses which
  // unit they have.
  Address.registerNumber = CountsWords ? Offset : Offset * 4;
  Address.pointerClass = CountsWords ? PXPC_OperandStorage : PXPC_MemoryAddress;
  Address.swizzle = PXSwz_X;
  Address.bank = static_cast<uint8_t>(Bank);
  const PXOperand *Made = factory.makeOperand(Address);
  factory.mapValue(&G, Made);

  // An all-zero initialiser is not skipped here: only a missing or undefined one leaves the memory
  // unwritten.
  if (!G.hasInitializer() || isa<UndefValue>(G.getInitializer()))
    return;
  // The register image of the initialiser (a slot per element) is its
  // memory image only for whole-word elements without padding; others are
  // written as memory lays them out.
  PXMemoryTranslator Memory(writer, factory, writer.list());
  if (PXMemoryTranslator::typeHasSubDwordScalar(T) || uint64_t(Words) * 4 != TSI.getAllocSize(T)) {
    uint32_t ImageWords = 0;
    // When no memory image can be made, control falls through to the register image below.
    if (const PXOperand *Image = memoryImageOf(G, ImageWords)) {
      moveInto(
          writer.list(), Image,
          factory.viewWithCount(Memory.privateArrayElement(Made, PXDT_UInt32, 0), ImageWords, 0));
      return;
    }
  }
  const PXOperand *Data = writer.getOperand(G.getInitializer());
  moveInto(writer.list(), Data,
           factory.viewWithCount(Memory.privateArrayElement(Made, Data->dataType, 0), Words, 0));
}

// Takes the next slot of the constant-slot class for one pointer and returns its operand without
// mapping it; callers that want V to resolve to it call mapValue themselves.
const PXOperand *PXKernelRecordWriter::newAddressSlot(Value *V) {
  uint32_t PointerCount = writer.usesPointers32() ? 1 : 2;
  // Alignment comes before the counter is read, because the register number below is taken from
  // the aligned value.
  factory.alignClassCounter(ConstantSlotClass);
  PXOperand Address;
  Address.value = V;
  Address.registerKind = getRegisterKind(ConstantSlotClass);
  Address.dataType = PXDT_Int32;
  Address.componentCount = PointerCount;
  // The counter counts components and a register holds four, so a counter of 8 gives register 2.
  Address.registerNumber = factory.getClassCounter(ConstantSlotClass) / 4;
  Address.pointerClass = PXPC_MemoryAddress;
  Address.swizzle = PXSwz_XYYY;
  Address.bank = getRegisterBank(ConstantSlotClass);
  const PXOperand *Made = factory.makeOperand(Address);
  // Moves the counter past the pointer just placed; without it the next slot would overlap this
  // one.
  factory.advanceClassCounter(ConstantSlotClass,
                              uint64_t(factory.getClassCounter(ConstantSlotClass)) + PointerCount);
  return Made;
}

void PXKernelRecordWriter::placeConstantGlobal(GlobalVariable &G, Function *F) {
  (void)F;
  PXMemoryState &State = getMemoryState();
  uint32_t PointerCount = writer.usesPointers32() ? 1 : 2;
  if (G.hasInitializer()) {
    auto *Text = dyn_cast<ConstantDataSequential>(G.getInitializer());
    // Only a zero-terminated string that reaches a printf call is numbered.
    if (Text && Text->isCString() && reachesPrintfCall(G)) {
      std::string String = Text->getAsCString().str();
      // Equal texts share one number, even from different globals. Numbers start at 1 and follow
      // the order of first sight, so the third distinct string gets 3.
      if (!State.printfStrings.count(String)) {
        uint32_t Number = static_cast<uint32_t>(State.printfStrings.size()) + 1;
        State.printfStrings.emplace(std::move(String), Number);
      }
    }
  }

  // A global that needs a real address gets an address slot. With an initialiser it is also noted
  // in largeConstants, paired with that slot.
  if (writer.getMemoryInfo().isUsedBeyondPrintf(&G) || !G.isConstant()) {
    const PXOperand *Made = newAddressSlot(&G);
    factory.mapValue(&G, Made);
    if (G.hasInitializer())
      State.largeConstants[&G] = Made;
    return;
  }
  // Otherwise the contents sit directly in constant registers: G maps to the immediate address 0,
  // and globalOperandMap leads from G to the registers themselves.
  PXOperand Address;
  Address.value = &G;
  Address.registerKind = PXRK_Immediate;
  Address.dataType = PXDT_Int32;
  Address.componentCount = PointerCount;
  Address.registerNumber = 0;
  Address.pointerClass = PXPC_OperandStorage;
  Address.swizzle = PXSwz_XYZW;
  factory.mapValue(&G, factory.makeOperand(Address));
  factory.alignClassCounter(PXRC_Constant);
  Type *T = G.getValueType();
  // An array takes the data type of its elements, while the count covers the words of the whole
  // type.
  const PXOperand *Base = factory.newClassOperand(
      PXRC_Constant, getPXDataType(T->isArrayTy() ? T->getArrayElementType() : T, true),
      writer.getTypeSizeInfo().getNumDwords(T), G.hasInitializer() ? G.getInitializer() : nullptr);
  factory.addConstantSlot(Base);
  State.globalOperandMap[&G] = Base;
}

void PXKernelRecordWriter::placeMemoryGlobal(GlobalVariable &G) {
  PXMemoryState &State = getMemoryState();
  uint32_t PointerCount = writer.usesPointers32() ? 1 : 2;
  // GLSL buffers find their address in a bank, at the slot the binding table gives them, and need
  // no instruction. The other kinds compute it from the program's data base.
  if (writer.getAPIKind() == API_GLSL) {
    unsigned Start = 0, Slot = 0, Count = 0;
    getResourceBindingInfo(getBindingTable(), &G, Start, Slot, Count);
    PXOperand Address;
    Address.value = &G;
    Address.registerKind = PXRK_Banked;
    Address.dataType = PXDT_Int32;
    Address.componentCount = PointerCount;
    // Each slot takes two words of a four-word register: slots 2 and 3 both give register 1, and
    // the odd one picks its half by a different swizzle.
    Address.registerNumber = 2 * Slot / 4;
    Address.pointerClass = PXPC_MemoryAddress;
    Address.swizzle = Slot % 2 ? 1690 : PXSwz_XY;
    Address.bank = PXBufferAddressBank;
    const PXOperand *Made = factory.makeOperand(Address);
    factory.mapValue(&G, Made);
    State.globalOperandMap[&G] = Made;
    return;
  }
  auto Offset = State.globalOffsets.find(&G);
  // Offsets must have been assigned before placement; a global without one fails the compile and
  // stays unmapped.
  if (Offset == State.globalOffsets.end()) {
    writer.reportInternalError("the program-scope global \"" + G.getName() + "\" has no place");
    return;
  }
  // The base slot is made for the first global that needs it and shared by those after it. It
  // stands for no single value, hence the null.
  if (!State.globalBase)
    State.globalBase = newAddressSlot(nullptr);
  // Copies a fresh temporary so that the new operand keeps its register while standing for G as a
  // pointer.
  PXOperand Address = *factory.newTempOperand(PXDT_Int32, PointerCount);
  Address.value = &G;
  Address.pointerClass = PXPC_MemoryAddress;
  Address.swizzle = PXSwz_XYYY;
  const PXOperand *Made = factory.makeOperand(Address);
  // The addition goes into the current list, so the address is valid only for code that runs after
  // this point.
  PXInst *Add = PXMemoryTranslator(writer, factory, writer.list())
                    .emitAddressArithmetic(State.globalBase,
                                           factory.getRegisterOperand(Offset->second, PXDT_Int32));
  PXDestinationSetter(Add, writer).set(Made);
  factory.mapValue(&G, Made);
}

const ResourceBindingTable &PXKernelRecordWriter::getBindingTable() {
  PXMemoryState &State = getMemoryState();
  // A table already set is used as it is; otherwise one is built at the first request and owned by
  // the memory state.
  if (!State.resources) {
    State.ownResources = std::make_unique<ResourceBindingTable>();
    Module &M = writer.getModule();
    PXWriterPass::groupGlobalsByDecoration(M, addrspace::Resource, addrspace::Resource,
                                           State.ownResources->space10);
    if (writer.getAPIKind() == API_GLSL) {
      // Each buffer block gets its own address words, in binding order.
      State.ownResources->buffersByBinding = true;
      PXWriterPass::groupGlobalsByDecoration(M, addrspace::Global, addrspace::Buffer,
                                             State.ownResources->space1And11,
                                             State.ownResources->buffersByBinding);
    }
    State.resources = State.ownResources.get();
  }
  // The reference stays good for as long as the memory state keeps the table.
  return *State.resources;
}

const APIInfo &PXKernelRecordWriter::getAPIInfo() {
  // Information handed in with the inputs wins; without it, the module is read once and the result
  // kept in the memory state.
  if (const APIInfo *Info = kernelState().inputs.apiInfo)
    return *Info;
  PXMemoryState &State = getMemoryState();
  if (!State.ownAPIInfo)
    State.ownAPIInfo = std::make_unique<APIInfo>(writer.getModule());
  return *State.ownAPIInfo;
}

void PXKernelRecordWriter::placeModuleGlobals(Function *F) {
  PXMemoryState &State = getMemoryState();
  // The test asks for the kernel memory at each call instead of capturing it, so it follows
  // whichever record writer is set at that time.
  writer.setPrivateRegisterTest(
      [&Writer = writer](Value *P) { return Writer.kernelMemory().isDwordAddressable(P); });
  if (!State.callGraph) {
    State.ownCallGraph = std::make_unique<CallGraphInfo>(writer.getModule());
    State.callGraph = State.ownCallGraph.get();
  }
  // prepareKernel gathered the globals of the kernel's call tree; a caller
  // placing the globals of another function (the unit fixtures) gets F's.
  const PXKernelState &S = kernelState();
  // Declared outside the branch because Used may point to it until the loop below is done.
  TreeGlobals Gathered;
  const TreeGlobals *Used = &S.treeGlobals;
  if (S.kernel != F) {
    Gathered = collectTreeGlobals(getCallTree(*State.callGraph, F));
    Used = &Gathered;
  }
  // Walks the module's list and not the gathered set, so offsets, slots and string numbers follow
  // module order.
  for (GlobalVariable &G : writer.getModule().globals()) {
    if (!Used->count(&G))
      continue;
    switch (G.getAddressSpace()) {
    // Locals are left alone here; placeLocalVariables handles them from the localVariables list.
    case addrspace::Local:
      break;
    case addrspace::Private:
      placePrivateGlobal(G);
      break;
    case addrspace::Constant:
      placeConstantGlobal(G, F);
      break;
    case addrspace::Global:
    case addrspace::Buffer:
      placeMemoryGlobal(G);
      break;
    default:
      // Any other address space is offered to packOutputs, once per global: an existing entry is
      // kept, and a null answer leaves the global without one.
      if (!State.globalOperandMap.lookup(&G))
        if (const PXOperand *Registers = writer.packOutputs(G))
          State.globalOperandMap[&G] = Registers;
      break;
    }
  }
}

} // namespace pxc
