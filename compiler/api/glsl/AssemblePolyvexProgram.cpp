//===- AssemblePolyvexProgram.cpp - The program the back end receives -----===//
//
// From the translation's written kernel: one array of records with the
// driver's prologue or epilogue spliced in, the bookkeeping the back end
// reads copied out of the kernel record, the compiler-declared built-ins,
// the program's resources, output slots and interface table, and the
// GLSLPolyvexProgram record. The kernel record is freed on the way.
//
// The program's pointers borrow blocks that the translation owns (its
// assembly), so that releasing the translation releases them on every path.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/ComponentMasks.h"
#include "api/glsl/GLSLInterfaceTable.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/InstructionArrayAssembly.h"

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

// The blocks the program borrows; released with the translation.
struct AssemblyBlocks {
  PolyvexInst *records = nullptr;
  uint32_t *registerBits = nullptr;
  GLSLRange *pairs = nullptr;
  GLSLKernelWordRecord *kernelRecords = nullptr;
};

void releaseAssemblyBlocks(void *Opaque) {
  auto *Blocks = static_cast<AssemblyBlocks *>(Opaque);
  if (!Blocks)
    return;
  free(Blocks->records);
  free(Blocks->registerBits);
  free(Blocks->pairs);
  free(Blocks->kernelRecords);
  free(Blocks);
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

uint32_t roundUp4(uint32_t Value) { return Value > UINT32_MAX - 3 ? UINT32_MAX & ~3u : (Value + 3) & ~3u; }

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
  for (uint32_t I = 0; I < K.rayObjectCount && K.rayObjects; ++I) {
    void *Grown =
        realloc(Blocks.kernelRecords, (uint64_t(I) + 1) * sizeof(GLSLKernelWordRecord));
    if (!Grown)
      return false;
    Blocks.kernelRecords = static_cast<GLSLKernelWordRecord *>(Grown);
    GLSLKernelWordRecord &Record = Blocks.kernelRecords[I];
    memset(&Record, 0, sizeof(Record));
    Record.words[0] = K.rayObjects[I].index;
    Record.words[1] = K.rayObjects[I].dwords;
    Record.words[2] = K.rayObjects[I].kind;
    Program.kernelRecords = Blocks.kernelRecords;
    Program.kernelRecordCount = I + 1;
  }
  Program.kernelWord520 = K.localDwords;
  Program.kernelWords524[0] = K.auxBindingCount;
  Program.kernelWords524[1] = K.samplerCount;
  Program.kernelWord532 = K.privateBlockCount;
  return true;
}

// The blend sample mask the epilogue asks for, as a variable of the
// program. False (an internal error counted) when it cannot be declared.
bool declareBlendSampleMask(GLSLCompilerState *State, SymbolTable *Table) {
  SymbolId Id = 0;
  return Table && DeclareInternalVariable(State, Table, "gl_QZMBlendSampleMask", 0,
                                          kBuiltInBlendSampleMask, GTS_Int, GSQ_VertexOut,
                                          kPrecisionHigh, &Id) &&
         Id;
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

// The interface table with the kernel's output-location words (one per
// output component it writes, its own number; -1 where none is written)
// and, for a fragment shader with an epilogue, the epilogue's words after
// them.
GLSLInterfaceTable *makeInterfaceTable(GLSLCompilerState *State, GLSLProgramInfo &Info,
                                       uint32_t Kind, const ComputeKernel &K, uint32_t KernelBits,
                                       const GLSLFragmentEpilogue *Epilogue) {
  auto *Table = static_cast<GLSLInterfaceTable *>(calloc(1, sizeof(GLSLInterfaceTable)));
  if (!Table)
    return nullptr;
  uint64_t Count = KernelBits;
  if (Epilogue && Epilogue->extraOutputWords)
    Count += Epilogue->extraOutputWordCount;
  if (Count) {
    Table->outputLocations =
        Count <= UINT32_MAX ? static_cast<uint32_t *>(calloc(Count, sizeof(uint32_t))) : nullptr;
    if (!Table->outputLocations) {
      free(Table);
      return nullptr;
    }
    Table->outputLocationCount = uint32_t(Count);
    for (uint32_t R = 0; R < KernelBits; ++R)
      Table->outputLocations[R] =
          testBit(K.outputMask, K.outputMaskWords, R) ? R : 0xFFFFFFFFu;
    if (Epilogue && Epilogue->extraOutputWords)
      memcpy(Table->outputLocations + KernelBits, Epilogue->extraOutputWords,
             size_t(Epilogue->extraOutputWordCount) * sizeof(uint32_t));
  }
  if (!FinishInterfaceTable(State, &Info, Table, Kind)) {
    FreeInterfaceVariableList(Table);
    return nullptr;
  }
  return Table;
}

GLSLPolyvexProgram *failAssembly(GLSLCompilerState *State) {
  ReportInternalErrorZero(State);
  return nullptr;
}

} // namespace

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

  AssembledInstructions Array;
  if (assembleInstructionArray(K.insts, K.entryReturnIndex, driverCodeOf(*State, Kind), Array) !=
      AssemblyStatus::Done)
    return failAssembly(State);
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

  // The built-ins the compiler declares for the driver's code.
  if (Epilogue && Epilogue->blendSampleMask &&
      !declareBlendSampleMask(State, Translation->symbolTable))
    return failAssembly(State);
  uint32_t GroupIdSlot = 0;
  if (Kind == KindCompute && usedWorkGroupIds(K, GroupIdSlot) &&
      !(Translation->symbolTable &&
        SymTabFindByName(Translation->symbolTable, "gl_WorkGroupID", nullptr, false)))
    return failAssembly(State);

  GLSLOutputSlot *Slots = nullptr;
  uint32_t SlotCount = 0;
  if (!BuildProgramResources(State, Translation, &Slots, &SlotCount))
    return nullptr; // counted by the builder
  GLSLInterfaceTable *Table = makeInterfaceTable(State, Info, Kind, K, KernelBits, Epilogue);
  if (!Table) {
    free(Slots);
    return failAssembly(State);
  }
  if (Kind == KindCompute)
    State->sharedMemoryUsed = K.localDwords != 0;

  // The kernel record has given all it holds.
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
