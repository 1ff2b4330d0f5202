//===- OCLKernelFinalisation.cpp - A kernel through the back end ----------===//
#include "api/ocl/OCLKernelFinalisation.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pxc {
namespace ocl {
namespace {

// Stands for "no such index" in map entries; it is all ones because 0 is a valid index and a valid
// position.
constexpr uint32_t MapIndexNotFound = 0xFFFFFFFFu;
constexpr uint32_t AccessWithoutFlag = 0x11A2;
constexpr uint32_t FlagNoWriteAccess = 0x20000000u;
// The same bit value as FlagDebugInfo, but for another word: this one goes into flags1 of the
// request, FlagDebugInfo into flags2.
constexpr uint32_t FlagLargeWorkGroup = 0x10000u;
constexpr uint32_t FlagDebugInfo = 0x10000u;
// Two bits, tested with a plain AND, so either one makes finaliseKernel collect the messages. Bit
// 0x80 alone therefore both collects and keeps the log.
constexpr uint32_t DeviceCollectMessages = 0x82u;
constexpr uint32_t DeviceKeepCompileLog = 0x80u;
// Built-in value codes of the fixed leading entries.
constexpr uint32_t FixedEntryCodes[] = {4, 5, 6, 16, 17, 18, 24};

// The first word of a map entry. It decides how the other three are read: for IMK_ArgumentWord
// they hold an argument index and a word within it, for IMK_Literal the second word is the value
// itself. No kind is 0, so a zeroed entry is one that no descriptor filled.
enum InputMapKind : uint32_t {
  IMK_ArgumentWord = 1,
  IMK_Literal = 2,
  IMK_ArgumentBuffer = 3,
  IMK_IndexedInput = 4,
  IMK_PairHalf = 6,
  IMK_LocalMemory = 7,
  IMK_Atomics = 8,
  IMK_PrivateMemory = 9,
  IMK_BuiltinValue = 10,
  IMK_RangedValue = 11,
  IMK_WorkGroupConstant = 12,
};

// One finalisation: the messages the back end prints and the buffer they
// are formatted in.
struct FinaliseState {
  std::string messages;
  // Starts null with size 0, so the first message is only measured and then allocated for. It is
  // reused between messages and freed at the end of finaliseKernel.
  char *scratch = nullptr;
  size_t scratchSize = 0;
};

void *allocateBackEndBlock(size_t Size) { return calloc(1, Size); }
void releaseBackEndBlock(void *Block) { free(Block); }

// Formats one message into the scratch buffer and appends it, with a newline, to State.messages. A
// message that cannot be formatted, or for which the buffer cannot grow, is dropped.
void appendBackEndMessage(void *User, const char *Format, va_list Args) {
  auto &State = *static_cast<FinaliseState *>(User);
  va_list Copy;
  // Formatting uses up a va_list, and a second pass may be needed after growing, so the first pass
  // works on a copy.
  va_copy(Copy, Args);
  int Needed = vsnprintf(State.scratch, State.scratchSize, Format, Copy);
  va_end(Copy);
  if (Needed < 0)
    return;
  // vsnprintf returns the length without the NUL, hence >= and the +1 below: a message of 10
  // characters needs a buffer of 11.
  if (size_t(Needed) >= State.scratchSize) {
    auto *Grown = static_cast<char *>(realloc(State.scratch, size_t(Needed) + 1));
    if (!Grown)
      return;
    // Stored only after realloc succeeded; on failure the old buffer is still valid and still
    // owned by State.
    State.scratch = Grown;
    State.scratchSize = size_t(Needed) + 1;
    vsnprintf(State.scratch, State.scratchSize, Format, Args);
  }
  State.messages.append(State.scratch, size_t(Needed));
  State.messages += '\n';
}

uint64_t workGroupItems(const ComputeKernel &K) {
  // The cast on the first factor makes the whole product 64-bit. One zero dimension makes it 0,
  // which temporaryRegisterBudget treats as a case of its own.
  return uint64_t(K.reqdWorkGroupSize[0]) * K.reqdWorkGroupSize[1] * K.reqdWorkGroupSize[2];
}

bool wantsLargeWorkGroupFlag(const ComputeKernel &K, uint64_t W) {
  if (W == 128)
    return true;
  // Above 128 items a multiple of 128 is enough, otherwise a barrier counter slot is needed: 256
  // passes, while 200 passes only with a slot other than -1. Whatever fails here can still get the
  // flag through hwWorkGroupIds.
  if (W > 128 && (W % 128 == 0 || K.barrierCounterSlot != -1))
    return true;
  return K.hwWorkGroupIds != 0;
}

bool hasUsedAccessWithoutFlag(const ComputeKernel &K) {
  for (uint32_t I = 0; K.args && I != K.argCount; ++I)
    if (K.args[I].isUsed && K.args[I].accessQualifier == AccessWithoutFlag)
      return true;
  return false;
}

// Translates the program and kernel records into the back end's parameter block. The block is
// zeroed first, so fields not set here are 0; memoryTransfer stays null until finaliseKernel sets
// it.
PolyvexOpenCLCompileRequest buildRequest(const ComputeProgram &P, const ComputeKernel &K) {
  PolyvexOpenCLCompileRequest R;
  memset(&R, 0, sizeof(R));
  uint64_t W = workGroupItems(K);
  R.form = KLD_COMPILE_FORM_OPENCL;
  R.flags1 = P.optionWordA;
  if (!hasUsedAccessWithoutFlag(K))
    R.flags1 |= FlagNoWriteAccess;
  if (wantsLargeWorkGroupFlag(K, W))
    R.flags1 |= FlagLargeWorkGroup;
  R.flags2 = P.optionWordB;
  // Needs both the program bit and the kernel's own data, so the flag is never set with a null
  // debugInfo.
  if ((P.programBits & 2u) && K.debugInfo) {
    R.flags2 |= FlagDebugInfo;
    R.debugInfo = K.debugInfo;
  }
  R.flags3 = P.optionWordC;
  R.fixedInputCount = K.fixedBindingCount;
  R.sharedRegisters = P.sharedRegisters;
  R.tempRegisters = temporaryRegisterBudget(W, P.tempRegisters);
  std::copy(std::begin(K.reqdWorkGroupSize), std::end(K.reqdWorkGroupSize),
            std::begin(R.reqdWorkGroupSize));
  R.barrierCounterSlot = K.barrierCounterSlot;
  R.localDwords = K.localDwords;
  R.privateBlockCount = K.privateBlockCount;
  R.usesSubgroups = K.usesSubgroups;
  R.hwWorkGroupIds = K.hwWorkGroupIds;
  // Bit 0 of programBits clears the whole mask; without it all 64 bits are set.
  R.optimisationMask = (P.programBits & 1u) ? 0 : ~uint64_t(0);
  R.eight = 8;
  static_assert(sizeof(R.inputRangeGroups) == sizeof(K.inputRangeGroups), "parameter block");
  memcpy(R.inputRangeGroups, K.inputRangeGroups, sizeof(R.inputRangeGroups));
  return R;
}

// Builds the input map of one compiled kernel.
class InputMapBuilder {
public:
  InputMapBuilder(const ComputeProgram &P, uint32_t Index, OCLInputMapEntry *Map, std::string &Log)
      : program(P), index(Index), kernel(P.kernels[Index]), map(Map), log(Log) {}

  // Writes the fixed entries, then the first section, then the second. currentSize must be set
  // before the call, because ranged entries search this same map while it is being filled and find
  // only what is already written.
  void fill(const PolyvexHwDescription &D, uint32_t FirstBase, uint32_t FirstSize,
            uint32_t SecondBase, uint32_t SecondSize) {
    // FixedEntryCodes has seven elements, so further fixed bindings keep their zeroed entries.
    for (uint32_t I = 0; I != std::min<uint32_t>(kernel.fixedBindingCount, 7); ++I)
      map[I] = {IMK_BuiltinValue, FixedEntryCodes[I], 0, 0};
    // Set before the sections are walked, since specialEntry reads the resource table through it.
    description = &D;
    fillSection(D.sections[0], FirstBase, FirstSize, true);
    fillSection(D.sections[1], SecondBase, SecondSize, false);
  }

private:
  void fillSection(const PolyvexInputSection &S, uint32_t Base, uint32_t Size, bool First) {
    for (unsigned L = 0; L != KLD_LIST_COUNT; ++L) {
      // buildInputMap leaves this list out of the second section's size too; the two must agree.
      if (L == KLD_LIST_RANGED && !First)
        continue;
      const PolyvexInputList &List = S.lists[L];
      for (uint32_t E = 0; List.entries && E != List.count; ++E) {
        const PolyvexInputDescriptor &D = List.entries[E];
        // A slot is relative to its section. With Base 7 and Size 4, slot 3 lands in map[10],
        // while slot 4 is skipped because it would run into the next section or past the map.
        if (D.slot < Size)
          map[Base + D.slot] = entryFor(L, D);
      }
    }
  }

  OCLInputMapEntry entryFor(unsigned List, const PolyvexInputDescriptor &D) {
    uint32_t Low16 = D.value & 0xFFFFu;
    switch (List) {
    case KLD_LIST_LITERAL:
    case KLD_LIST_SECOND_LITERAL:
      return {IMK_Literal, literalIndex(D), 0, 0};
    case KLD_LIST_ARGUMENT:
      return argumentEntry(IMK_ArgumentWord, Low16, /*Images=*/false);
    case KLD_LIST_BUILTIN:
      return {IMK_BuiltinValue, Low16, 0, 0};
    case KLD_LIST_ARGUMENT_BUFFER:
      return argumentBufferEntry(Low16);
    case KLD_LIST_RANGED:
      return rangedEntry(Low16);
    default:
      return specialEntry(D);
    }
  }

  uint32_t literalIndex(const PolyvexInputDescriptor &D) const {
    // With type 0 the low 16 bits index the kernel's constant data; with other types the value is
    // the literal itself.
    if (D.type != 0)
      return D.value;
    uint32_t Slot = D.value & 0xFFFFu;
    return kernel.constData && Slot < kernel.constDwordCount ? kernel.constData[Slot]
                                                             : MapIndexNotFound;
  }

  // The used argument whose words hold register slot R: for kind 1 the
  // arguments of kind 6 and above, for kind 3 the images below.
  OCLInputMapEntry argumentEntry(uint32_t Kind, uint32_t R, bool Images) {
    for (uint32_t I = 0; kernel.args && I != kernel.argCount; ++I) {
      const KernelArgInfo &A = kernel.args[I];
      if (!A.isUsed || (Images ? A.kind > 5 : A.kind < 6))
        continue;
      // A register holds four words. An argument at regNumber 2 with componentCount 3 covers slots
      // 8 to 10, so slot 9 gives word 1. Testing R >= Start first keeps the unsigned subtraction
      // from wrapping.
      uint32_t Start = A.regNumber * 4;
      if (R >= Start && R - Start < A.componentCount)
        return {Kind, I, R - Start, 0};
    }
    // This does not fail the kernel, but any text here makes finaliseKernel store the log even
    // when the device flags do not ask for it.
    log += "Input register slot " + std::to_string(R) + " of kernel " +
           (kernel.name ? kernel.name : "") + " lies in no kernel argument.\n";
    return {Kind, MapIndexNotFound, 0, 0};
  }

  OCLInputMapEntry argumentBufferEntry(uint32_t R) {
    uint32_t Base = program.workGroupConstants;
    // The two words are numbered in reverse: the slot at Base gets index 1, the one after it index
    // 0. A Base of 0 means the program has no such constants.
    if (Base && (R == Base || R == Base + 1))
      return {IMK_WorkGroupConstant, R == Base ? 1u : 0u, 0, 0};
    return argumentEntry(IMK_ArgumentBuffer, R, /*Images=*/true);
  }

  // Takes the first group whose half-open interval ranges[0] to ranges[1] contains R; the group's
  // number decides how the offset O is split.
  OCLInputMapEntry rangedEntry(uint32_t R) {
    for (uint32_t Range = 0; Range != 9; ++Range) {
      const InputRangeGroup &G = kernel.inputRangeGroups[Range];
      if (!G.ranges || G.rangeCount == 0 || R < G.ranges[0] || R >= G.ranges[1])
        continue;
      uint32_t O = R - G.ranges[0];
      // Groups 0 to 2 hold two words per element: offset 5 is element 2, word 1.
      if (Range <= 2)
        return {IMK_RangedValue, O / 2, Range, O % 2};
      if (Range <= 6)
        return {IMK_RangedValue, O, Range, 0};
      // Group 7 has 20 words per kernel of the program. Offset 43 asks for kernel 2 and built-in
      // value 4 (43 % 20 + 1), and the literal is that value's position in kernel 2's map.
      if (Range == 7)
        return {IMK_Literal, positionInKernel(O / 20, IMK_BuiltinValue, O % 20 + 1, 0, false), 7,
                0};
      return {IMK_Literal, argumentWordPosition(O), 8, 0};
    }
    return {IMK_RangedValue, MapIndexNotFound, MapIndexNotFound, 0};
  }

  // The position of {Kind, Index[, Sub]} in the map of kernel K; -1 when
  // the kernel or the entry does not exist.
  uint32_t positionInKernel(uint32_t K, uint32_t Kind, uint32_t Index, uint32_t Sub,
                            bool MatchSub) const {
    if (K >= program.kernelCount)
      return MapIndexNotFound;
    // The kernel being finalised has no stored bindings yet, so its map under construction and
    // currentSize are used. Another kernel is searched through its stored bindings; while those
    // are null the result is MapIndexNotFound, so the order in which kernels are finalised
    // matters.
    const OCLInputMapEntry *M =
        K == index ? map : static_cast<const OCLInputMapEntry *>(program.kernels[K].bindings);
    uint32_t N = K == index ? currentSize
                            : program.kernels[K].bindingCountA + program.kernels[K].bindingCountB;
    for (uint32_t I = 0; M && I != N; ++I)
      if (M[I].kind == Kind && M[I].index == Index && (!MatchSub || M[I].subIndex == Sub))
        return I;
    return MapIndexNotFound;
  }

  // Word O among the argument words of every kernel of the program, in
  // order: the position of its kind-1 entry in its kernel's map.
  uint32_t argumentWordPosition(uint32_t O) const {
    for (uint32_t K = 0; K != program.kernelCount; ++K) {
      const ComputeKernel &Other = program.kernels[K];
      for (uint32_t A = 0; Other.args && A != Other.argCount; ++A) {
        // Every argument counts, used or not. If kernel 0 has arguments of 4 and 1 words, offset 6
        // becomes 2, then 1, and so means word 1 of kernel 1's first argument.
        uint32_t Words = Other.args[A].componentCount;
        if (O < Words)
          return positionInKernel(K, IMK_ArgumentWord, A, O, true);
        O -= Words;
      }
    }
    return MapIndexNotFound;
  }

  OCLInputMapEntry specialEntry(const PolyvexInputDescriptor &D) {
    // Inverted: the entry carries 1 when the descriptor's flag word is 0.
    uint32_t NoFlag = D.flagWord == 0 ? 1u : 0u;
    switch (D.type) {
    case 1:
      return {IMK_Literal, D.value, 0, 0};
    case 2: {
      uint32_t Bytes = 0;
      // Adds up the marked resources among the first D.value, never reading past the table. Sizes
      // 16, 32 and 64 with only the 32 unmarked give 80 bytes.
      for (uint32_t I = 0; I != std::min(D.value, description->resourceCount); ++I)
        if (description->resources[I].marked)
          Bytes += description->resources[I].size;
      return {IMK_PrivateMemory, Bytes, 0, NoFlag};
    }
    case 3:
      return {IMK_LocalMemory, 0, 0, NoFlag};
    case 10:
      return {IMK_Atomics, 0, 0, NoFlag};
    case 9:
      return {IMK_BuiltinValue, 25, 0, 0};
    default:
      return {IMK_BuiltinValue, 26, 0, 0};
    }
  }

public:
  uint32_t currentSize = 0;

private:
  const ComputeProgram &program;
  uint32_t index;
  const ComputeKernel &kernel;
  OCLInputMapEntry *map;
  std::string &log;
  const PolyvexHwDescription *description = nullptr;
};

// Builds and stores the input map; false when it cannot be allocated.
bool buildInputMap(ComputeProgram &P, uint32_t Index, std::string &Log) {
  ComputeKernel &K = P.kernels[Index];
  const auto *D = static_cast<const PolyvexHwDescription *>(K.hwProgram.description);
  uint32_t FirstSize = D ? D->sections[0].slotCount : 0;
  uint32_t SecondSize = 0;
  // The second section is sized by its descriptor counts, unlike the first, which uses slotCount.
  for (unsigned L = 0; D && L != KLD_LIST_COUNT; ++L)
    if (L != KLD_LIST_RANGED)
      SecondSize += D->sections[1].lists[L].count;
  // The map is laid out as fixed entries, first section, second section. With 3 fixed entries, 5
  // slots and 2 descriptors, the sections start at 3 and 8 and the map has 10 entries.
  uint32_t Leading = K.fixedBindingCount + FirstSize;
  // Zeroed, so slots that no descriptor names have kind 0. It must come from the C allocator
  // because releaseFinalisedOutput frees it with free.
  auto *Map = static_cast<OCLInputMapEntry *>(
      calloc(size_t(Leading) + SecondSize, sizeof(OCLInputMapEntry)));
  if (!Map)
    return false;
  if (D) {
    InputMapBuilder Builder(P, Index, Map, Log);
    Builder.currentSize = Leading + SecondSize;
    Builder.fill(*D, K.fixedBindingCount, FirstSize, Leading, SecondSize);
  }
  K.bindings = Map;
  K.bindingCountA = Leading;
  K.bindingCountB = SecondSize;
  return true;
}

// What an earlier finalisation of the record left behind.
void releaseFinalisedOutput(ComputeKernel &K) {
  // Lets a kernel be finalised again without leaking. It has to run before the compile, which
  // writes its result into the same hwProgram.
  if (K.hwProgram.code)
    KLDCleanupPolyvexHw(nullptr, &K.hwProgram);
  free(K.bindings);
  K.bindings = nullptr;
  K.bindingCountA = K.bindingCountB = 0;
  free(K.compileLog);
  K.compileLog = nullptr;
}

} // namespace

// The number of temporary registers allowed for a work-group of W items when the program asks for
// T. W of 0 means no fixed size: T is then limited to 128, which is also the default. Above 6144
// items the result is 0.
uint32_t temporaryRegisterBudget(uint64_t W, uint32_t T) {
  if (W == 0)
    return T >= 1 && T <= 254 ? std::min<uint32_t>(T, 128) : 128;
  if (W > 6144)
    return 0;
  uint64_t Rounded = (W + 127) / 128 * 128;
  // Shares 131072 among the items, rounded up to a multiple of 128, and makes the result even.
  // 1000 items round to 1024 and give 128; 6144 items give 21, made 20.
  uint32_t Cap = uint32_t(131072 / Rounded) & ~1u;
  // A request of 0 or above 254 counts as 254, so with 200 items, where the cap is 512, the result
  // is 254.
  uint32_t Base = T == 0 || T > 254 ? 254 : T;
  return std::min(Base, Cap);
}

PolyvexMemoryTransfer memoryTransferFor(uint32_t Flags) {
  PolyvexMemoryTransfer T;
  memset(&T, 0, sizeof(T));
  T.coherence = Flags & 1u;
  T.policy = (Flags >> 1) & 1u;
  T.persistence = Flags >> 5;
  T.load = (Flags >> 3) & 1u;
  T.store = (Flags >> 4) & 1u;
  T.atomic = (Flags >> 2) & 1u;
  // Bits 2 to 4 select atomic, load and store. When none is set the settings apply to all three:
  // flags 0x01 give coherence for each, 0x09 for loads only.
  if (!(Flags & 0x1Cu))
    T.load = T.store = T.atomic = 1;
  return T;
}

// Compiles one kernel, builds its input map and stores both in the kernel's record, with a log if
// one is wanted. A bad index or a failed context creation returns before the record is touched;
// after that the earlier output is gone even if the compile fails.
int finaliseKernel(ComputeProgram *Program, uint32_t Index) {
  if (!Program || !Program->kernels || Index >= Program->kernelCount)
    return OCL_STATUS_KERNEL_GENERATION_FAILED;
  FinaliseState State;
  // The context keeps a pointer to State for its messages, so State must outlive it.
  KLDPolyvexContext *Context =
      KLDPolyvexCreateContext(0, allocateBackEndBlock, releaseBackEndBlock, &State,
                              appendBackEndMessage, nullptr, nullptr, nullptr);
  if (!Context)
    return OCL_STATUS_KERNEL_GENERATION_FAILED;

  ComputeProgram &P = *Program;
  ComputeKernel &K = P.kernels[Index];
  releaseFinalisedOutput(K);
  PolyvexOpenCLCompileRequest Request = buildRequest(P, K);
  PolyvexMemoryTransfer *Transfer = nullptr;
  if (P.memoryTransferFlags) {
    Transfer = static_cast<PolyvexMemoryTransfer *>(malloc(sizeof(PolyvexMemoryTransfer)));
    if (Transfer)
      *Transfer = memoryTransferFor(P.memoryTransferFlags);
    Request.memoryTransfer = Transfer;
  }
  int Compiled = KLDPolyvexCompileToHw(Context, K.insts, &K, &Request, &K.hwProgram);
  free(Transfer);

  bool KeepLog = (P.deviceFlags & DeviceKeepCompileLog) != 0;
  // Copied after the compile, so messages printed by later back-end calls are not in the log.
  std::string Log = (P.deviceFlags & DeviceCollectMessages) ? State.messages : std::string();
  bool Succeeded = Compiled == 0;
  if (Succeeded) {
    std::string Own;
    if (!buildInputMap(P, Index, Own)) {
      // Without a map the compiled code is given up as well, so a kernel is never reported as
      // finished with only one of them.
      KLDCleanupPolyvexHw(Context, &K.hwProgram);
      Own += "Out of memory!\n";
      Succeeded = false;
    }
    // What finalisation itself has to say always reaches the record.
    if (!Own.empty()) {
      Log += Own;
      KeepLog = true;
    }
  }
  // Allocated with strdup to match the free in releaseFinalisedOutput. When the log is kept but
  // nothing was printed, the record gets an empty string, not null.
  if (KeepLog)
    K.compileLog = strdup(Log.c_str());
  // Destroyed before the scratch buffer is freed, since the back end could still print through the
  // callback until then.
  KLDPolyvexDestroyContext(Context);
  free(State.scratch);
  return Succeeded ? OCL_STATUS_SUCCESS : OCL_STATUS_KERNEL_GENERATION_FAILED;
}

} // namespace ocl
} // namespace pxc

extern "C" int OCLFinaliseKernel(ComputeProgram *program, uint32_t index) {
  return pxc::ocl::finaliseKernel(program, index);
}
