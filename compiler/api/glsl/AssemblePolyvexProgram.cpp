//===- AssemblePolyvexProgram.cpp - The program the back end receives -----===//
//
// From the translation's written kernel: one array of records with the
// driver's prologue or epilogue spliced in, the bookkeeping the back end
// reads copied out of the kernel record, the compiler-declared built-ins,
// the program's resources, output slots and interface table, and the
// GLSLPolyvexProgram record. The kernel record is freed on the way; its
// constant bank goes to the hand-off through AssembledConstantImage.
//
// The program's pointers borrow blocks that the translation owns (its
// assembly), so that releasing the translation releases them on every path.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/ComponentMasks.h"
#include "api/glsl/GLSLInterfaceTable.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/InstructionArrayAssembly.h"
#include "api/glsl/ProgramResources.h"

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InterfaceVariables.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "pxwriter/KernelRecordRelease.h"

#include "compute_program.h"
#include "kld_polyvex.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

enum : uint32_t { KindVertex = 0, KindFragment = 1, KindCompute = 2 };

// The built-in the driver's blend sample mask is declared with.
constexpr uint32_t kBuiltInBlendSampleMask = 188;
constexpr uint32_t kPrecisionHigh = 3;
// The register class of the work-group identifier's record.
constexpr uint32_t kWorkGroupIdClass = 20;

// The blocks the program borrows; released with the translation.
struct AssemblyBlocks {
  PolyvexInst *records = nullptr;
  uint32_t *registerBits = nullptr;
  GLSLRange *pairs = nullptr;
  GLSLKernelWordRecord *kernelRecords = nullptr;
  // The driver's epilogue list linked back into the records, and the link
  // it had: restored with the records, so that the driver's list never
  // points into freed memory.
  PolyvexInst *linkedList = nullptr;
  PolyvexInst *listPrevious = nullptr;
  // The kernel's constant bank, moved out of the kernel record for the
  // hand-off (the program record has no field for it).
  uint32_t constantWordCount = 0;
  uint32_t *constantMask = nullptr;
  uint32_t *constantWords = nullptr;
};

void releaseAssemblyBlocks(void *Opaque) {
  auto *Blocks = static_cast<AssemblyBlocks *>(Opaque);
  if (!Blocks)
    return;
  if (Blocks->linkedList)
    Blocks->linkedList->prev = Blocks->listPrevious;
  free(Blocks->records);
  free(Blocks->registerBits);
  free(Blocks->pairs);
  free(Blocks->kernelRecords);
  free(Blocks->constantMask);
  free(Blocks->constantWords);
  free(Blocks);
}

// The kernel's constant words and mask change owner, so that freeing the
// kernel record leaves them to the hand-off. A bank without words or
// without one of its blocks is dropped here, so that the image holds
// either a count and both blocks or none of them.
void moveConstants(ComputeKernel &K, AssemblyBlocks &Blocks) {
  if (K.constDwordCount && K.constData && K.constMask) {
    Blocks.constantWordCount = K.constDwordCount;
    Blocks.constantMask = K.constMask;
    Blocks.constantWords = K.constData;
  } else {
    free(K.constMask);
    free(K.constData);
  }
  K.constDwordCount = 0;
  K.constMask = nullptr;
  K.constData = nullptr;
}

// A new set of blocks attached to the translation (an earlier set, from a
// failed attempt, is released first).
AssemblyBlocks *attachBlocks(GLSLTranslationResult &Translation) {
  if (Translation.releaseAssembly)
    Translation.releaseAssembly(Translation.assembly);
  Translation.assembly = nullptr;
  Translation.releaseAssembly = nullptr;
  auto *Blocks = static_cast<AssemblyBlocks *>(calloc(1, sizeof(AssemblyBlocks)));
  if (!Blocks)
    return nullptr;
  Translation.assembly = Blocks;
  Translation.releaseAssembly = releaseAssemblyBlocks;
  return Blocks;
}

uint32_t roundUp4(uint32_t Value) {
  return Value > UINT32_MAX - 3 ? UINT32_MAX & ~3u : (Value + 3) & ~3u;
}

bool testBit(const uint32_t *Bits, uint32_t Words, uint32_t Bit) {
  return Bits && Bit / 32 < Words && (Bits[Bit / 32] >> (Bit % 32) & 1);
}

// The driver's code spliced into the kernel: a vertex shader's prologue or
// a fragment shader's epilogue.
DriverCode driverCodeOf(const GLSLCompilerState &State, uint32_t Kind) {
  DriverCode Driver;
  if (Kind == KindVertex && State.vupRedirect)
    Driver.prologue = static_cast<const PolyvexInst *>(State.vupRedirect->prologInstructions);
  const auto *Epilogue = static_cast<const GLSLFragmentEpilogue *>(State.fragmentEpilogue);
  if (Kind == KindFragment && Epilogue) {
    Driver.hasEpilogue = true;
    Driver.epilogueFirst = Epilogue->firstList;
    Driver.epilogueSecond = Epilogue->secondList;
  }
  return Driver;
}

// The kernel's written output components: h bits (h a multiple of 4), and
// for a fragment shader with an epilogue the epilogue's registers after
// them. False when the bits cannot be allocated.
bool copyRegisterBits(const ComputeKernel &K, const GLSLFragmentEpilogue *Epilogue,
                      GLSLPolyvexProgram &Program, AssemblyBlocks &Blocks, uint32_t &KernelBits) {
  KernelBits = roundUp4(K.outputSlotCount);
  uint64_t Count = KernelBits;
  if (Epilogue)
    Count += Epilogue->extraRegisterCount;
  if (Count > UINT32_MAX - 31)
    return false;
  const uint64_t Words = (Count + 31) / 32;
  if (!Words)
    return true;
  Blocks.registerBits = static_cast<uint32_t *>(calloc(Words, sizeof(uint32_t)));
  if (!Blocks.registerBits)
    return false;
  for (uint32_t Bit = 0; Bit < K.outputSlotCount; ++Bit)
    if (testBit(K.outputMask, K.outputMaskWords, Bit))
      Blocks.registerBits[Bit / 32] |= 1u << (Bit % 32);
  if (Epilogue)
    for (uint32_t Bit = 0; Bit < Epilogue->extraRegisterCount; ++Bit)
      if (testBit(Epilogue->extraRegisterBits, (Epilogue->extraRegisterCount + 31) / 32, Bit)) {
        const uint64_t At = uint64_t(KernelBits) + Bit;
        Blocks.registerBits[At / 32] |= 1u << (At % 32);
      }
  Program.registerBitCount = uint32_t(Count);
  Program.registerBits = Blocks.registerBits;
  return true;
}

// The pairs and the 16-byte records the back end takes from the kernel
// record as they are: the kernel's ranges and its objects.
bool copyKernelTables(const ComputeKernel &K, GLSLPolyvexProgram &Program, AssemblyBlocks &Blocks) {
  if (K.rayRangeCount && K.rayRanges) {
    Blocks.pairs = static_cast<GLSLRange *>(calloc(K.rayRangeCount, sizeof(GLSLRange)));
    if (!Blocks.pairs)
      return false;
    for (uint32_t I = 0; I < K.rayRangeCount; ++I)
      Blocks.pairs[I] = {K.rayRanges[2 * I], K.rayRanges[2 * I + 1]};
    Program.pairCount = K.rayRangeCount;
    Program.pairs = Blocks.pairs;
  }
  if (K.rayObjectCount && K.rayObjects) {
    Blocks.kernelRecords =
        static_cast<GLSLKernelWordRecord *>(calloc(K.rayObjectCount, sizeof(GLSLKernelWordRecord)));
    if (!Blocks.kernelRecords)
      return false;
    for (uint32_t I = 0; I < K.rayObjectCount; ++I) {
      GLSLKernelWordRecord &Record = Blocks.kernelRecords[I];
      Record.words[0] = K.rayObjects[I].index;
      Record.words[1] = K.rayObjects[I].dwords;
      Record.words[2] = K.rayObjects[I].kind;
    }
    Program.kernelRecords = Blocks.kernelRecords;
    Program.kernelRecordCount = K.rayObjectCount;
  }
  Program.kernelWord520 = K.localDwords;
  Program.kernelWords524[0] = K.auxBindingCount;
  Program.kernelWords524[1] = K.samplerCount;
  Program.kernelWord532 = K.privateBlockCount;
  return true;
}

// The work-group identifier's components a compute kernel reads: bit 0 x,
// bit 1 y, bit 2 z; Slot is the highest one's.
uint32_t usedWorkGroupIds(const ComputeKernel &K, uint32_t &Slot) {
  uint32_t Mask = 0;
  for (uint32_t D = 0; D < 3; ++D)
    if (K.groupIdSlots[D] != 0xFFFFFFFFu && K.groupIdSlots[D] != 0xFFFFu) {
      Mask |= 1u << D;
      Slot = K.groupIdSlots[D];
    }
  return Mask;
}

// The blend sample mask the epilogue asks for, as a variable of the
// program living in the epilogue's register. False (an internal error
// counted) when it cannot be declared.
bool declareBlendSampleMask(GLSLCompilerState *State, ProgramResourcePart &Part,
                            const GLSLFragmentEpilogue &Epilogue) {
  SymbolId Id = 0;
  if (!Part.symbols ||
      !DeclareInternalVariable(State, Part.symbols, "gl_QZMBlendSampleMask", 0,
                               kBuiltInBlendSampleMask, GTS_Int, GSQ_VertexOut, kPrecisionHigh,
                               &Id) ||
      !Id)
    return ReportInternalErrorZero(State) != 0;
  SymbolResource *R = FindOrAddSymbolResource(State, Part, Id);
  if (!R)
    return false;
  R->registerClass = kClassSampler;
  R->componentCount = 1;
  R->registerCount = 1;
  R->present = 1;
  R->registerIndex = 4 * Epilogue.sampleMaskRegister;
  return true;
}

// gl_WorkGroupID of a compute shader whose kernel reads it: the
// components read and the register of the highest one.
bool placeWorkGroupId(GLSLCompilerState *State, ProgramResourcePart &Part, const ComputeKernel &K) {
  uint32_t Slot = 0;
  const uint32_t Mask = usedWorkGroupIds(K, Slot);
  if (!Mask)
    return true;
  SymbolId Id = 0;
  if (!Part.symbols || !SymTabFindByName(Part.symbols, "gl_WorkGroupID", &Id, false) || !Id)
    return ReportInternalErrorZero(State) != 0;
  SymbolResource *R = FindOrAddSymbolResource(State, Part, Id);
  if (!R)
    return false;
  R->present = 1;
  R->registerClass = kWorkGroupIdClass;
  R->componentCount = 3;
  R->registerCount = 3;
  R->componentMask = Mask;
  R->registerIndex = Slot;
  return true;
}

// The interface table of the translation with the kernel's
// output-location words (one per output component it writes, its own
// number; -1 where none is written) and, for a fragment shader with an
// epilogue, the epilogue's words after them.
GLSLInterfaceTable *makeInterfaceTable(GLSLCompilerState *State, GLSLModuleResult *Translation,
                                       const ComputeKernel &K, uint32_t KernelBits,
                                       const GLSLFragmentEpilogue *Epilogue) {
  GLSLInterfaceTable *Table = BuildInterfaceTable(State, Translation);
  if (!Table)
    return nullptr;
  const uint32_t Own = Table->outputLocationCount;
  for (uint32_t R = 0; R < Own && R < KernelBits && Table->outputLocations; ++R)
    Table->outputLocations[R] = testBit(K.outputMask, K.outputMaskWords, R) ? R : 0xFFFFFFFFu;
  if (Epilogue && Epilogue->extraOutputWords && Epilogue->extraOutputWordCount) {
    const uint64_t Count = uint64_t(Own) + Epilogue->extraOutputWordCount;
    void *Grown = Count <= UINT32_MAX
                      ? realloc(Table->outputLocations, size_t(Count) * sizeof(uint32_t))
                      : nullptr;
    if (!Grown) {
      FreeInterfaceVariableList(Table);
      ReportInternalErrorZero(State);
      return nullptr;
    }
    Table->outputLocations = static_cast<uint32_t *>(Grown);
    memcpy(Table->outputLocations + Own, Epilogue->extraOutputWords,
           size_t(Epilogue->extraOutputWordCount) * sizeof(uint32_t));
    Table->outputLocationCount = uint32_t(Count);
  }
  return Table;
}

GLSLPolyvexProgram *failAssembly(GLSLCompilerState *State) {
  ReportInternalErrorZero(State);
  return nullptr;
}

} // namespace

ProgramConstantImage AssembledConstantImage(const GLSLModuleResult *Translation) {
  const GLSLTranslationResult *Translated = Translation ? Translation->translation : nullptr;
  if (!Translated || Translated->releaseAssembly != releaseAssemblyBlocks || !Translated->assembly)
    return {};
  const auto *Blocks = static_cast<const AssemblyBlocks *>(Translated->assembly);
  return {Blocks->constantWordCount, Blocks->constantMask, Blocks->constantWords};
}

GLSLPolyvexProgram *AssemblePolyvexProgram(GLSLCompilerState *State, GLSLModuleResult *Translation,
                                           GLSLInterfaceTable **TableOut, GLSLOutputSlot **SlotsOut,
                                           uint32_t *SlotCountOut) {
  *TableOut = nullptr;
  *SlotsOut = nullptr;
  *SlotCountOut = 0;
  GLSLTranslationResult *Translated = Translation ? Translation->translation : nullptr;
  if (!State || !Translated || !Translated->program.kernelCount || !Translated->program.kernels)
    return failAssembly(State);
  ComputeKernel &K = Translated->program.kernels[0];
  GLSLProgramInfo &Info = Translated->programInfo;
  const uint32_t Kind = Translation->shaderType;
  const auto *Epilogue = Kind == KindFragment
                             ? static_cast<const GLSLFragmentEpilogue *>(State->fragmentEpilogue)
                             : nullptr;

  // Every block is attached to the translation before anything can fail.
  AssemblyBlocks *Blocks = attachBlocks(*Translated);
  if (!Blocks)
    return failAssembly(State);
  GLSLPolyvexProgram Program;
  memset(&Program, 0, sizeof(Program));

  const DriverCode Driver = driverCodeOf(*State, Kind);
  PolyvexInst *const SecondList = Driver.epilogueSecond;
  PolyvexInst *const SecondPrevious = SecondList ? SecondList->prev : nullptr;
  AssembledInstructions Array;
  if (AssembleInstructionArray(K.insts, K.entryReturnIndex, Driver, Array) != AssemblyStatus::Done)
    return failAssembly(State);
  Blocks->linkedList = SecondList;
  Blocks->listPrevious = SecondPrevious;
  Blocks->records = Array.records;
  Program.instructions = Array.records;

  uint32_t KernelBits = 0;
  if (!copyKernelTables(K, Program, *Blocks) ||
      !copyRegisterBits(K, Epilogue, Program, *Blocks, KernelBits))
    return failAssembly(State);
  if (Kind == KindFragment)
    State->fragmentRegisterQuads = KernelBits / 4;
  const ComponentMaskTable Masks = buildComponentMaskTable();
  memcpy(Info.componentMasks, Masks.data(), sizeof(Info.componentMasks));

  // The built-ins the compiler declares for the driver's code, then the
  // program's resources and output slots.
  ProgramResourcePart *Part = GetProgramResourcePart(State, Translation);
  if (!Part)
    return nullptr; // counted
  if (Epilogue && Epilogue->blendSampleMask && !declareBlendSampleMask(State, *Part, *Epilogue))
    return nullptr;
  if (Kind == KindCompute && !placeWorkGroupId(State, *Part, K))
    return nullptr;
  GLSLOutputSlot *Slots = nullptr;
  uint32_t SlotCount = 0;
  if (!BuildProgramResources(State, Translation, &Slots, &SlotCount))
    return nullptr; // counted by the builder
  ExportResourcesToProgram(*Part, Program);
  GLSLInterfaceTable *Table = makeInterfaceTable(State, Translation, K, KernelBits, Epilogue);
  if (!Table) {
    free(Slots);
    return nullptr; // counted
  }
  if (Kind == KindCompute) {
    State->sharedMemoryUsed = K.localDwords != 0;
    Program.sharedMemoryWord = K.localDwords;
  }

  // The kernel record has given all it holds.
  moveConstants(K, *Blocks);
  releaseGraphicsProgramRecords(nullptr, Translated->program);

  auto *Result = static_cast<GLSLPolyvexProgram *>(calloc(1, sizeof(GLSLPolyvexProgram)));
  if (!Result) {
    FreeInterfaceVariableList(Table);
    free(Slots);
    return failAssembly(State);
  }
  *Result = Program;
  Result->specialSymbols = normaliseSpecialSymbols(Result->specialSymbols);
  *TableOut = Table;
  *SlotsOut = Slots;
  *SlotCountOut = SlotCount;
  return Result;
}

} // namespace pxc
