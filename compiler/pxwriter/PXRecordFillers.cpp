//===- PXRecordFillers.cpp - The tables of a kernel record ----------------===//
//
// Once a kernel is translated, its private blocks, local buffers, work-item
// registers, constants, inputs and sampler bindings are copied into the
// tables of its record. Every table is a zero-filled heap block the record
// owns; an exhausted heap fails the compile and leaves the table null.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinNameMangling.h"
#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/ConstantFlattening.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/ProgramDataWriter.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/ZYTCompileOptions.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

using namespace llvm;

namespace pxc {

namespace {

// Copies what translation collected about a kernel into the flat tables of its record, and sets up
// the operands of built-in graphics inputs beforehand. The fillers read the writer's shared kernel
// and memory state and the factory's register counters; some also change them, rounding sizes up
// or clearing lists already consumed. fillGraphicsRecord runs the whole sequence for a shader. Its
// order matters: work-item slots are computed from the offsets that the local-block table holds,
// so that table has to exist first.
constexpr char WriterBufferPrefix[] = "::VEM::LOCAL::";
constexpr char GroupIdsName[] = "::VEM::LOCAL::WORKGROUP_IDS";
constexpr char CounterName[] = "::VEM::LOCAL::BARRIER_COUNTER";
// Operands in this bank are kept out of the input ranges; constant registers are reported through
// the mask and data tables instead.
constexpr uint8_t ConstantBank = 18;

// Register slot of a one-component operand: register x 4 + its lane.
uint32_t slotOf(const PXOperand &Op) { return Op.registerNumber * 4 + Op.firstLane(); }

// A count of zero gives null without an error, while a failed allocation gives null and reports
// one. Callers that take null for a failure therefore have to ask for at least one entry, as the
// ones here do.
template <typename T> T *allocateTable(LLVMContext &Ctx, size_t Count) {
  if (Count == 0)
    return nullptr;
  auto *Table = static_cast<T *>(recordCalloc(Count, sizeof(T)));
  if (!Table)
    reportCompileError(Ctx, msg::OutOfMemory);
  return Table;
}

} // namespace

void PXKernelRecordWriter::fillPrivateBlocks(ComputeKernel &K) {
  PXMemoryState &State = getMemoryState();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  size_t Blocks = State.privateBlocks.size();
  // Entry 0 is the kernel's frame and the blocks follow from 1, which makes Blocks + 1 entries in
  // the count. The table has one more, zero-filled entry behind them that the count leaves out.
  auto *Table = allocateTable<PrivateBlock>(writer.getContext(), Blocks + 2);
  if (!Table)
    return;
  K.privateBlocks = Table;
  K.privateBlockCount = static_cast<uint32_t>(Blocks + 1);
  Function *Kernel = kernelState().kernel;
  uint64_t Frame = uint64_t(Kernel ? writer.getMemoryInfo().getPrivateMemorySize(Kernel) : 0) +
                   State.privateDwords;
  Table[0] = {0, static_cast<uint32_t>(std::min<uint64_t>(Frame, UINT32_MAX))};
  for (auto &Entry : State.privateBlocks) {
    // The block's number is used directly as the table index, so 0, which would overwrite the
    // frame's entry, and numbers past the allocation are skipped.
    if (Entry.second == 0 || Entry.second > Blocks + 1)
      continue;
    Type *Element = nullptr;
    uint64_t Count = 1;
    if (auto *A = dyn_cast<AllocaInst>(Entry.first)) {
      Element = A->getAllocatedType();
      if (auto *Size = dyn_cast<ConstantInt>(A->getArraySize()))
        Count = Size->getZExtValue();
    } else if (auto *G = dyn_cast<GlobalVariable>(Entry.first)) {
      Element = G->getValueType();
    }
    // Each element is rounded up to whole words before the multiplication: five elements of 3
    // bytes take 5 words, not 4. An alloca whose array size is not constant counts as one element,
    // and an unsized type gives 0.
    uint64_t Words =
        Element && Element->isSized() ? Count * ((TSI.getAllocSize(Element) + 3) / 4) : 0;
    Table[Entry.second] = {Entry.second,
                           static_cast<uint32_t>(std::min<uint64_t>(Words, UINT32_MAX))};
  }
}

void PXKernelRecordWriter::fillLocalBlocks(ComputeKernel &K) {
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  LLVMContext &Ctx = writer.getContext();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();

  // The buffers by number; the shared static buffer (0) is entry 0.
  std::vector<std::pair<uint32_t, const Value *>> Buffers;
  for (auto &Entry : State.localBuffers)
    if (Entry.second && Entry.second->bank != 0)
      Buffers.push_back({Entry.second->bank, Entry.first});
  // The map yields buffers in the order they were added; the table lists them by bank number,
  // behind the shared buffer.
  std::stable_sort(Buffers.begin(), Buffers.end(),
                   [](const auto &L, const auto &R) { return L.first < R.first; });

  uint32_t G = S.inputs.options ? S.inputs.options->localMemoryAlignmentDwords : 1;
  if (G == 0)
    G = 1;
  uint64_t GBytes = uint64_t(G) * 4;
  // Rounds the static bytes up to the alignment by division, so an alignment that is no power of
  // two works too. With 4 words, GBytes is 16 and 20 bytes become 32. The sums are 64-bit so that
  // the check below sees an overflow, and neither the counter nor the static size is changed
  // before that check has passed.
  uint64_t Static = (uint64_t(State.staticLocalBytes) + GBytes - 1) / GBytes * GBytes;
  if (Static > UINT32_MAX || uint64_t(factory.getClassCounter(3)) + G - 1 > UINT32_MAX) {
    reportCompileError(Ctx, "The local-memory alignment of " + Twine(G) +
                                " words does not fit the kernel's local memory.");
    return;
  }
  factory.setClassCounter(
      3, static_cast<uint32_t>((uint64_t(factory.getClassCounter(3)) + G - 1) / G * G));
  State.staticLocalBytes = static_cast<uint32_t>(Static);

  size_t Count = Buffers.size() + 1;
  auto *Table = allocateTable<LocalBlock>(Ctx, Count);
  if (!Table)
    return;
  K.localBlocks = Table;
  K.localBlockCount = static_cast<uint32_t>(Count);
  Table[0].index = 0;
  // With local arguments the shared block has no fixed size and is marked by all ones; its static
  // part, in words, is then reported as argLocalBase, where the arguments can start. Otherwise the
  // entry holds the static size itself.
  Table[0].dwords = State.hasLocalArgs ? 0xFFFFFFFFu : State.staticLocalBytes / 4;
  Table[0].offset = -1;
  K.argLocalBase = State.hasLocalArgs ? State.staticLocalBytes / 4 : 0;

  uint64_t Running = 0, Total = 0;
  for (size_t I = 0; I < Buffers.size(); ++I) {
    LocalBlock &B = Table[I + 1];
    auto *Var = dyn_cast_or_null<GlobalVariable>(Buffers[I].second);
    uint64_t Bytes =
        Var && Var->getValueType()->isSized() ? TSI.getStoreSize(Var->getValueType()) : 0;
    uint64_t Dwords = (Bytes + GBytes - 1) / GBytes * GBytes / 4;
    B.index = Buffers[I].first;
    B.dwords = static_cast<uint32_t>(std::min<uint64_t>(Dwords, UINT32_MAX));
    StringRef Name = Var ? Var->getName() : StringRef();
    // Buffers the writer made itself, known by their name prefix, are laid out one after another
    // and get real offsets. Others get -1 and do not advance Running. The prefix alone, with
    // nothing behind it, does not count as such a name.
    if (Name.startswith(WriterBufferPrefix) && Name.size() > strlen(WriterBufferPrefix)) {
      // The group ids start on a multiple of four words: if a one-word buffer was placed before
      // them, Running goes from 1 to 4.
      if (Name == GroupIdsName)
        Running = (Running + 3) / 4 * 4;
      B.offset = static_cast<int32_t>(std::min<uint64_t>(Running, INT32_MAX));
      Running += B.dwords;
    } else {
      B.offset = -1;
      // Set for a variable whose initializer is all zeros; without an initializer the zero from
      // the table's allocation stays.
      if (Var && Var->hasInitializer())
        B.zeroInit = Var->getInitializer()->isNullValue();
    }
    Total += B.dwords;
  }
  // The sum of the numbered buffers, whether placed or not; the shared block in entry 0 is not
  // part of it.
  K.localDwords = static_cast<uint32_t>(std::min<uint64_t>(Total, UINT32_MAX));
  // The all-ones size can come only from hasLocalArgs, since a 32-bit byte count divided by 4 is
  // at most 0x3FFFFFFF.
  Table[0].dynamicMarker =
      Table[0].dwords == 0xFFFFFFFFu && S.inputs.options && S.inputs.options->localMemoryTailFlag;
}

void PXKernelRecordWriter::fillWorkItemSlots(ComputeKernel &K) {
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  // Finds where the buffer of a local-memory operand was placed, by matching its bank against the
  // entries filled in by fillLocalBlocks. Other register kinds, a missing table, an unknown bank
  // and an unplaced buffer (offset -1) all add 0.
  auto BufferOffset = [&](const PXOperand &Op) -> int64_t {
    if (Op.registerKind != PXRK_LocalMemory || !K.localBlocks)
      return 0;
    for (uint32_t I = 1; I < K.localBlockCount; ++I)
      if (K.localBlocks[I].index == Op.bank)
        return std::max<int32_t>(K.localBlocks[I].offset, 0);
    return 0;
  };
  for (unsigned I = 0; I < COMPUTE_KERNEL_WORK_ITEM_SLOTS; ++I) {
    const PXOperand *Op = S.workItemValues[PXWI_LocalId + I];
    // Immediates and temporaries have no slot that could be reported, so they get -1 like a value
    // that was never asked for.
    if (!Op || Op->isImmediate() || Op->registerKind == PXRK_Temp) {
      K.workItemSlots[I] = -1;
      continue;
    }
    // Register 3, lane 1 is slot 13; in a buffer placed at word 8 it becomes 21.
    K.workItemSlots[I] = static_cast<int16_t>(slotOf(*Op) + BufferOffset(*Op));
  }
  K.idBufferIndex = -1;
  for (unsigned D = 0; D < 3; ++D)
    K.groupIdSlots[D] = 0xFFFFFFFFu;
  for (unsigned D = 0; D < 3; ++D) {
    const PXOperand *Op = S.workItemValues[PXWI_GroupId + D];
    if (!Op || Op->isImmediate() || Op->registerKind == PXRK_Temp)
      continue;
    // The first dimension that has a register decides which buffer is reported for the group ids.
    // Their slots are stored without the buffer's offset, unlike the work-item slots above.
    if (K.idBufferIndex == -1)
      K.idBufferIndex = Op->bank;
    K.groupIdSlots[D] = slotOf(*Op);
  }
  // Local ids y and z share one register.
  K.workItemSlots[2] = K.workItemSlots[1];
  // The counter is made when a barrier first needs it: report it whenever
  // it exists, so no barrier runs through an unplaced counter.
  K.barrierCounterSlot = -1;
  K.hasBarrierCounter = 0;
  // The counter may have internal linkage, which a plain name lookup would not find. If the global
  // or its operand is missing, the record keeps -1 and 0 from above.
  if (GlobalVariable *Counter =
          writer.getModule().getGlobalVariable(CounterName, /*AllowInternal=*/true))
    if (const PXOperand *Op = State.localBuffers.lookup(Counter)) {
      K.barrierCounterSlot = static_cast<int32_t>(slotOf(*Op) + BufferOffset(*Op));
      K.hasBarrierCounter = 1;
    }
}

void PXKernelRecordWriter::fillConstantTables(ComputeKernel &K) {
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  LLVMContext &Ctx = writer.getContext();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();

  // Constant registers: every constant of the list, flattened at its slot.
  uint64_t B = (uint64_t(factory.getClassCounter(PXRC_Constant)) + 3) / 4 * 4;
  // B is the number of constant words rounded up to whole registers, so 6 gives 8. The mask holds
  // one bit for each of them.
  if (B > 0 && B <= UINT32_MAX) {
    uint32_t *Mask = xcalloc(Ctx, (B + 31) / 32);
    uint32_t *Data = Mask ? xcalloc(Ctx, B) : nullptr;
    if (!Data) {
      // Data is null when either allocation failed. The mask is freed here because the record does
      // not point to it yet, and free accepts null if the mask itself was the failure.
      std::free(Mask);
      return;
    }
    K.constDwordCount = static_cast<uint32_t>(B);
    K.constMask = Mask;
    K.constData = Data;
    // Walks the list backwards, so where two constants share a slot the one listed first is
    // written last and its words stay.
    for (auto It = factory.getConstantSlots().rbegin(); It != factory.getConstantSlots().rend();
         ++It) {
      const PXOperand &Op = **It;
      uint64_t First = slotOf(Op);
      if (First >= B)
        continue;
      uint64_t End = std::min<uint64_t>(B, First + Op.componentCount);
      if (auto *C = dyn_cast_or_null<Constant>(Op.value))
        flattenConstantAggregate(Data + First, Data + End, C, TSI);
      // The bits are set even when the operand has no constant value; its data words then stay as
      // they are. Slot 37 is bit 5 of mask word 1.
      for (uint64_t Slot = First; Slot < End; ++Slot)
        Mask[Slot / 32] |= 1u << (Slot % 32);
    }
    factory.clearConstantSlots();
  }

  // Input ranges, per bank, by register.
  std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> Inputs; // bank, first, count
  auto AddInput = [&](const PXOperand *Op) {
    // Operands that cannot be reported are dropped here, null among them, so callers need not
    // check. The bank bound keeps the index into inputRangeGroups within its array.
    if (!Op || Op->registerKind != PXRK_Banked || Op->bank == ConstantBank ||
        Op->bank >= COMPUTE_KERNEL_INPUT_BANKS)
      return;
    Inputs.push_back({Op->bank, slotOf(*Op), std::max<uint32_t>(Op->componentCount, 1)});
  };
  for (auto &Entry : S.inputMap)
    AddInput(Entry.second);
  for (const PXOperand *Op : S.indexedInputs)
    AddInput(Op);
  for (auto &Entry : factory.getValueMap())
    if (isa<GlobalVariable>(Entry.first))
      AddInput(Entry.second);
  AddInput(State.globalBase);
  // The same operand can arrive from more than one source. Sorting whole tuples puts equal ones
  // side by side for unique, and it makes the result independent of the order in which the maps
  // were walked. Ranges that merely overlap are kept apart.
  std::stable_sort(Inputs.begin(), Inputs.end());
  Inputs.erase(std::unique(Inputs.begin(), Inputs.end()), Inputs.end());
  if (!Inputs.empty()) {
    // One block holds the pairs of all banks, and each bank's group points at its first pair
    // inside it. Only the pointer of the lowest bank used is the start of the allocation, so the
    // others must not be freed on their own.
    uint32_t *Pairs = xcalloc(Ctx, 2 * Inputs.size());
    if (!Pairs)
      return;
    // Sorted by bank first, the ranges of each bank are already together
    // and in bank order.
    size_t At = 0;
    for (auto &[Bank, First, Count] : Inputs) {
      InputRangeGroup &Group = K.inputRangeGroups[Bank];
      if (!Group.ranges)
        Group.ranges = Pairs + 2 * At;
      Pairs[2 * At] = First;
      // The end is exclusive: three components from slot 4 are stored as 4 and 7.
      Pairs[2 * At + 1] = First + Count;
      ++At;
      ++Group.rangeCount;
    }
  }

  // What follows, the large constants and the base slot of global data, is filled in for OpenCL
  // alone.
  if (writer.getAPIKind() != API_OpenCL)
    return;
  if (S.inputs.options && S.inputs.options->kernelSetupFlag)
    K.fixedBindingCount = 7;
  if (!State.largeConstants.empty()) {
    auto *Table = allocateTable<LargeConstant>(Ctx, State.largeConstants.size());
    if (!Table)
      return;
    K.largeConstants = Table;
    K.largeConstantCount = static_cast<uint32_t>(State.largeConstants.size());
    size_t I = 0;
    for (auto &Entry : State.largeConstants) {
      const GlobalVariable *G = Entry.first;
      LargeConstant &L = Table[I++];
      L.slot = Entry.second->registerNumber * 4;
      const uint64_t Size = TSI.getAllocSize(G->getValueType());
      // The record stores the size in 32 bits, so a larger constant fails the compile instead of
      // being cut short.
      if (Size > UINT32_MAX) {
        reportCompileError(Ctx, "Internal error: the constant @" + G->getName() +
                                    " is larger than 4 GiB.");
        return;
      }
      L.size = static_cast<uint32_t>(Size);
      ProgramDataWriter Bytes(Ctx, TSI, writer.usesPointers32());
      // A constant without bytes of its own keeps its slot and size, but its data pointer stays
      // null.
      if (!G->hasInitializer() || !Bytes.writeConstant(G->getInitializer()))
        continue;
      // Taken over rather than copied: the zero tail of a large constant
      // stays untouched (and unbacked) memory.
      L.data = Bytes.takeData();
      // The writer may hand back no block even though it succeeded. One zero byte then stands in,
      // so that null keeps meaning that there is no initializer data.
      if (!L.data)
        L.data = static_cast<uint8_t *>(recordCalloc(1, 1));
      if (!L.data) {
        reportCompileError(Ctx, msg::OutOfMemory);
        return;
      }
    }
  }
  if (State.globalBase)
    K.globalDataBaseSlot = State.globalBase->registerNumber * 4;
}

void PXKernelRecordWriter::fillSamplerTable(ComputeKernel &K) {
  PXKernelState &S = kernelState();
  LLVMContext &Ctx = writer.getContext();
  // Both counts are stored for each API, but the two arrays below exist for OpenCL only, so a
  // nonzero samplerCount does not promise them.
  K.auxBindingCount = static_cast<uint32_t>(S.auxBindings.size());
  K.samplerCount = static_cast<uint32_t>(S.samplerBindings.size());
  if (writer.getAPIKind() != API_OpenCL || S.samplerBindings.empty())
    return;
  size_t Count = S.samplerBindings.size();
  // A single allocation serves both arrays, sources in the first half and slots in the second.
  // samplerSlots points into the middle and must not be freed separately.
  uint32_t *Words = xcalloc(Ctx, 2 * Count);
  if (!Words)
    return;
  K.samplerSources = Words;
  K.samplerSlots = Words + Count;
  for (size_t I = 0; I < Count; ++I) {
    Value *V = S.samplerBindings[I].first;
    const PXOperand *Op = S.samplerBindings[I].second;
    K.samplerSlots[I] = Op ? slotOf(*Op) : 0;
    // The top bit tells the two kinds of source apart: argument 2 is stored as 2, a constant
    // sampler of value 5 as 0x80000005. All ones remains when the binding has no value.
    uint32_t Source = 0xFFFFFFFFu;
    if (auto *A = dyn_cast_or_null<Argument>(V)) {
      if (A->getParent() != S.kernel) {
        reportCompileError(Ctx, "Value is not an argument to the current kernel");
        return;
      }
      Source = A->getArgNo();
    } else if (auto *C = dyn_cast_or_null<ConstantInt>(V)) {
      Source = static_cast<uint32_t>(C->getZExtValue()) | 0x80000000u;
    } else if (V) {
      reportCompileError(Ctx, "Value is not an argument to the current kernel");
      return;
    }
    K.samplerSources[I] = Source;
  }
}

// Runs on the shared state before a record is filled: the pairs entered in inputMap here are what
// fillConstantTables and fillGraphicsRecord later read back.
void PXKernelRecordWriter::setupGraphicsInputs() {
  PXKernelState &S = kernelState();
  Function *F = S.kernel;
  if (!F)
    return;
  writer.setCurrentList(&writer.getInstList(F));
  const APIInfo *Info = &getAPIInfo();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  ShaderStage Stage = getModuleShaderStage(writer.getModule());
  auto Input = [&](uint32_t Kind, uint32_t DataType, uint32_t Count, uint32_t Register,
                   uint8_t Bank) {
    PXOperand Op;
    Op.registerKind = Kind;
    Op.dataType = DataType;
    Op.componentCount = Count;
    Op.registerNumber = Register;
    Op.swizzle = PXSwz_XYZW;
    Op.bank = Bank;
    return factory.makeOperand(Op);
  };
  // The value of a built-in input reads as a fixed operand; its input
  // operand is what the record reports.
  auto Enter = [&](GlobalVariable *G, const PXOperand *Op) {
    // Lookups by decoration can come back empty, so a built-in the shader does not declare is
    // simply passed over.
    if (!G || !Op)
      return;
    S.inputMap.push_back({G, Op});
    PXOperand Fixed;
    Fixed.value = G;
    Fixed.registerKind = PXRK_Immediate;
    Fixed.dataType = PXDT_UInt32;
    factory.mapValue(G, factory.makeOperand(Fixed));
  };
  auto Dwords = [&](GlobalVariable *G) { return TSI.getNumDwords(G->getValueType()); };

  Enter(Info->findGlobalByDecoration(F, 151), Input(7, PXDT_Int32, 4, 5, 0));
  // Push constants and the shader record live in banks 27 and 28, which the
  // program record declares for them: their loads read those registers, not
  // a resource class's bank, where a uniform block may live.
  auto EnterBlock = [&](GlobalVariable *G, uint8_t Bank) {
    // Checked here as well as in Enter, because the size is read from the global before Enter is
    // reached.
    if (!G)
      return;
    const PXOperand *Op = Input(PXRK_Banked, PXDT_None, Dwords(G), 0, Bank);
    Enter(G, Op);
    getMemoryState().globalOperandMap[G] = Op;
  };
  EnterBlock(writer.getModule().getGlobalVariable("_I19::VEM::PushConstant", true), 27);
  EnterBlock(writer.getModule().getGlobalVariable("_I17VEM::ShaderRecord", true), 28);
  if (GlobalVariable *G = Info->findGlobalByDecoration(F, 195)) {
    const PXOperand *Op = factory.newClassOperand(PXRC_Constant, PXDT_UInt32, Dwords(G));
    // Puts the operand on the list that fillConstantTables walks, so its slots are marked as used
    // in the constant mask.
    factory.addConstantSlot(Op);
    Enter(G, Op);
  }
  if (writer.getModule().getNamedMetadata("GLSL.ReserveAllocateGLPosition")) {
    unsigned Code = Stage == Stage_Geometry ? 108 : 1;
    if (GlobalVariable *G = Info->findGlobalByDecoration(F, Code)) {
      // The position lives in the reserved words 0-3: they are its
      // registers, so the output placement leaves it alone.
      PXOperand Position;
      Position.value = G;
      Position.registerKind = PXRK_PerDword12;
      Position.dataType = PXDT_Float32;
      Position.componentCount = 4;
      Position.pointerClass = PXPC_OperandStorage;
      Position.swizzle = PXSwz_XYZW;
      const PXOperand *Op = factory.makeOperand(Position);
      // Entered by hand rather than through Enter, because the mapped pointer needs a pointer
      // class and a swizzle that Enter does not set. The value map gets the pointer, while the
      // input map and the global operand map get the registers.
      S.inputMap.push_back({G, Op});
      PXOperand Pointer;
      Pointer.value = G;
      Pointer.registerKind = PXRK_Immediate;
      Pointer.dataType = PXDT_UInt32;
      Pointer.pointerClass = PXPC_OperandStorage;
      Pointer.swizzle = PXSwz_X;
      factory.mapValue(G, factory.makeOperand(Pointer));
      getMemoryState().globalOperandMap[G] = Op;
    }
    // The four words are set aside whenever the metadata is present, even if no position global
    // was found, so operands later taken from this class start behind them.
    factory.setClassCounter(7, factory.getClassCounter(7) + 4);
  }
  // The buffer lengths' global is placed here, before the other globals,
  // and kept with them so that it is placed once.
  if (GlobalVariable *G = Info->findGlobalByDecoration(F, 164))
    if (const PXOperand *Op = writer.packOutputs(*G)) {
      addInputOperand(G, Op);
      getMemoryState().globalOperandMap[G] = Op;
    }
  if (Stage == Stage_TessellationControl) {
    Enter(Info->findGlobalByDecoration(F, 129), Input(21, PXDT_Float32, 4, 0, 0));
    Enter(Info->findGlobalByDecoration(F, 130), Input(21, PXDT_Float32, 2, 1, 0));
  }
}

// Fills one record for the kernel in a fixed order: private blocks, instructions and names,
// resources, constants, samplers, ray objects, local blocks, work-item slots and outputs, then
// finishKernel. A failed instruction copy or a failed resource or ray table leaves at once, so the
// later tables stay empty and finishKernel is not called. The constant, sampler and local fillers
// return nothing, so their failures do not stop the sequence.
void PXKernelRecordWriter::fillGraphicsRecord(const ResourceBindingTable &Bindings) {
  PXKernelState &S = kernelState();
  LLVMContext &Ctx = writer.getContext();
  ComputeProgram *Program = S.inputs.program;
  Function *F = S.kernel;
  if (!Program || !F)
    return;
  ComputeKernel *K = nextKernelRecord();
  if (!K)
    return;
  fillPrivateBlocks(*K);
  uint32_t ReturnIndex = 0;
  if (!writer.emitPolyvexInsts(K->insts, &ReturnIndex))
    return;
  K->entryReturnIndex = ReturnIndex;
  StringRef Source = demangleBuiltinName(F->getName());
  K->name = node_new(Ctx, Source.data(), Source.size());
  K->linkName = node_new(Ctx, F->getName().data(), F->getName().size());

  // Resource entries: the module's bound globals the kernel reaches, in
  // module order.
  PXMemoryState &State = getMemoryState();
  std::vector<ResourceInfo> Resources;
  for (GlobalVariable &G : writer.getModule().globals()) {
    unsigned Space = G.getAddressSpace();
    if (Space == addrspace::Private || Space == addrspace::Constant || !S.treeGlobals.count(&G))
      continue;
    unsigned Start = 0, Position = 0, Count = 0;
    // A failed lookup drops the global only if it set a nonzero count; a global without any
    // binding, whose count stays 0, can still be listed.
    if (!getResourceBindingInfo(Bindings, &G, Start, Position, Count) && Count != 0)
      continue;
    const PXOperand *Op = nullptr;
    if (Space == addrspace::Local) {
      if (const PXOperand *Address = factory.lookupValue(&G))
        Op = PXMemoryTranslator::getLocalMemoryOperand(writer, Address, 0, PXDT_None, 1, &G);
    } else {
      // An interface variable reports its registers, not its pointer.
      Op = getInputOperand(&G);
      if (!Op)
        Op = State.globalOperandMap.lookup(&G);
      if (!Op)
        Op = factory.lookupValue(&G);
    }
    if (!Op)
      continue;
    ResourceInfo R = ResourceInfo();
    StringRef Name = demangleBuiltinName(G.getName());
    R.name = node_new(Ctx, Name.data(), Name.size());
    uint32_t N = 1;
    if (auto *A = dyn_cast<ArrayType>(G.getValueType())) {
      // At least 1, because the component count is divided by it below; an array of length zero
      // would otherwise divide by zero. Only the outermost array dimension counts: 12 components
      // in an array of 3 give 4 each.
      N = static_cast<uint32_t>(std::max<uint64_t>(A->getNumElements(), 1));
      R.arrayLength = N;
    }
    R.componentsPerElement = R.componentsPerElement2 = Op->componentCount / N;
    R.regNumber = Op->registerNumber;
    R.regKind = Op->registerKind;
    R.bank = R.bank2 = Op->bank;
    // Register 3, lane 1 is slot 13 when registers hold four components, but slot 4 when the
    // operand is addressed per component.
    R.startSlot = Op->firstLane() +
                  (Op->isAddressedPerComponent() ? Op->registerNumber : 4 * Op->registerNumber);
    // For buffers the operand holds addresses of two words each, so the slot is halved to give a
    // buffer number: slot 6 is buffer 3. The bank has to be taken from startSlot before that is
    // cleared.
    if (Space == addrspace::Global || Space == addrspace::Buffer) {
      R.bank = R.bank2 = R.startSlot / 2;
      R.regKind = 25;
      R.regNumber = R.startSlot = 0;
      // Each element of a GLSL array of buffer blocks has address words of
      // its own, from the array's slot on.
      if (writer.getAPIKind() == API_GLSL && R.arrayLength)
        R.componentsPerElement = R.componentsPerElement2 = Op->componentCount;
    }
    Resources.push_back(R);
  }
  if (!Resources.empty()) {
    K->resources = allocateTable<ResourceInfo>(Ctx, Resources.size());
    if (!K->resources) {
      // The names are heap blocks held only by the local vector at this point. Once the entries
      // are copied, the record's table holds those pointers instead.
      for (ResourceInfo &R : Resources)
        std::free(R.name);
      return;
    }
    std::copy(Resources.begin(), Resources.end(), K->resources);
    K->resourceCount = static_cast<uint32_t>(Resources.size());
  }
  fillConstantTables(*K);
  fillSamplerTable(*K);

  // Ray objects: (kind, base, size) triples.
  if (NamedMDNode *Rays = writer.getModule().getNamedMetadata("SPV.RayObjects")) {
    std::vector<RayObject> Objects;
    std::vector<uint32_t> Ranges;
    for (MDNode *Triple : Rays->operands()) {
      uint64_t V[3] = {0, 0, 0};
      // A triple with fewer than three operands, or with one that is not an integer constant of at
      // most 64 bits, is skipped as a whole. The width test comes first because getZExtValue does
      // not accept wider values.
      bool Shaped = Triple->getNumOperands() >= 3;
      for (unsigned I = 0; Shaped && I < 3; ++I) {
        auto *C = dyn_cast_or_null<ConstantAsMetadata>(Triple->getOperand(I).get());
        auto *CI = C ? dyn_cast<ConstantInt>(C->getValue()) : nullptr;
        Shaped = CI && CI->getBitWidth() <= 64;
        if (Shaped)
          V[I] = static_cast<uint32_t>(CI->getZExtValue());
      }
      if (!Shaped)
        continue;
      uint32_t Kind = static_cast<uint32_t>(V[0]), Base = static_cast<uint32_t>(V[1]),
               Size = static_cast<uint32_t>(V[2]);
      // For kind 2 the size is a number of objects: base 4 and size 3 give objects 4, 5 and 6 and
      // the range 4 to 7, end exclusive. For other kinds it is rounded up to words, so 10 becomes
      // 3. Kind 2 with size 0 gives one object and no range.
      if (Kind == 2 && Size > 0) {
        for (uint32_t J = 0; J < Size; ++J)
          Objects.push_back({Base + J, 0, 2});
        Ranges.push_back(Base);
        Ranges.push_back(Base + Size);
      } else {
        Objects.push_back(
            {Base, Kind == 2 ? 0 : static_cast<uint32_t>((uint64_t(Size) + 3) / 4), Kind});
      }
    }
    if (!Objects.empty()) {
      K->rayObjects = allocateTable<RayObject>(Ctx, Objects.size());
      if (!K->rayObjects)
        return;
      std::copy(Objects.begin(), Objects.end(), K->rayObjects);
      K->rayObjectCount = static_cast<uint32_t>(Objects.size());
    }
    if (!Ranges.empty()) {
      K->rayRanges = xcalloc(Ctx, Ranges.size());
      if (!K->rayRanges)
        return;
      std::copy(Ranges.begin(), Ranges.end(), K->rayRanges);
      // Ranges holds a start and an end for each range, so the count is half its length.
      K->rayRangeCount = static_cast<uint32_t>(Ranges.size() / 2);
    }
  }
  fillLocalBlocks(*K);
  fillWorkItemSlots(*K);
  fillOutputTable(*K);
  finishKernel(*K);
}

void PXKernelRecordWriter::addOutputOperand(const PXOperand *Op) {
  // Null is filtered out here because fillOutputTable dereferences the list's entries. Duplicates
  // do no harm, as they set the same mask bits again.
  if (Op)
    kernelState().outputs.push_back(Op);
}

void PXKernelRecordWriter::addInputOperand(const Value *V, const PXOperand *Op) {
  // The first operand entered for a value stays; a later one for the same value is ignored.
  if (!Op || getInputOperand(V))
    return;
  kernelState().inputMap.push_back({V, Op});
}

void PXKernelRecordWriter::fillOutputTable(ComputeKernel &K) {
  // Slot s of an output is bit s of the mask: 4 per register, then the
  // components from the first one the operand selects.
  auto FirstSlot = [](const PXOperand *Op) {
    return 4 * uint64_t(Op->registerNumber) + Op->firstLane();
  };
  const std::vector<const PXOperand *> &Outputs = kernelState().outputs;
  // The mask reaches the highest slot written, wherever in the list that
  // output stands, so no bit lands past its end.
  uint64_t End = 0;
  for (const PXOperand *Op : Outputs)
    if (Op->bank == 0)
      End = std::max(End, FirstSlot(Op) + Op->componentCount);
  if (End == 0)
    return;
  // Keeps the slot count, and that count plus the 31 added for rounding, within 32 bits.
  if (End > UINT32_MAX - 31) {
    reportCompileError(writer.getContext(), msg::OutOfMemory);
    return;
  }
  uint32_t Words = static_cast<uint32_t>((End + 31) / 32);
  uint32_t *Mask = xcalloc(writer.getContext(), Words);
  if (!Mask)
    return;
  for (const PXOperand *Op : Outputs) {
    if (Op->bank != 0)
      continue;
    // Two components from register 2, lane 1 set bits 9 and 10, so End is 11 and a one-word mask
    // holds 0x600.
    for (uint64_t Slot = FirstSlot(Op), Last = Slot + Op->componentCount; Slot < Last; ++Slot)
      Mask[Slot / 32] |= 1u << (Slot % 32);
  }
  K.outputMask = Mask;
  K.outputSlotCount = static_cast<uint32_t>(End);
  K.outputMaskWords = Words;
}

} // namespace pxc
