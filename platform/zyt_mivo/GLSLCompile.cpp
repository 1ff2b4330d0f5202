//===- GLSLCompile.cpp - Stand-in back end: compiling a shader ------------===//
//
// KLDPolyvexCompileToHw in its GLSL form. As for kernels, the code block is
// a deterministic serialisation of the records; what a graphics driver
// reads back is the output table (which output components the code writes)
// and the input records (which input components it reads), derived from the
// records by the rule written in kld_polyvex.h.
//
//===----------------------------------------------------------------------===//
#include "GLSLCompile.h"

#include "BackendContext.h"
#include "HwProgramRegistry.h"
#include "RenderTargetRegistry.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace standin_glsl {

constexpr uint32_t OpReturn = 140;
constexpr uint32_t OpDiscard = 136;
constexpr uint32_t KindLabel = 9;
constexpr uint32_t KindOutput = 12;
constexpr uint32_t KindImmediate = 15;
constexpr uint32_t KindInput = 23;
constexpr uint32_t KindLimit = 32;
constexpr uint32_t BankLimit = 64;
constexpr uint32_t RegisterLimit = 0x10000;
constexpr size_t RecordLimit = size_t(1) << 22;

std::mutex LastMutex;
bool HaveLastInput = false;
PolyvexHwCompileInput LastInput;

void report(KLDPolyvexContext *Context, const char *Format, ...) {
  if (!Context || !Context->message)
    return;
  va_list Args;
  va_start(Args, Format);
  Context->message(Context->user, Format, Args);
  va_end(Args);
}

bool inRange(const PolyvexOperand &Op) {
  if (Op.regKind >= KindLimit || Op.bank >= BankLimit)
    return false;
  if (Op.regKind != KindLabel && Op.regKind != KindImmediate && Op.regNumber >= RegisterLimit)
    return false;
  return Op.indexKind != 6 || Op.indexRegister < RegisterLimit;
}

// The operands an opcode's description gives a record: destinations first.
unsigned operandsOf(const PolyvexInst &I, const PolyvexOperand **Ops, unsigned &Destinations) {
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I.opcode, 0);
  unsigned N = 0;
  if (Desc->destinations >= 1)
    Ops[N++] = &I.dest;
  if (Desc->destinations >= 2)
    Ops[N++] = &I.dest2;
  Destinations = N;
  for (unsigned S = 0; S != Desc->sources && S != POLYVEX_MAX_SOURCES; ++S)
    Ops[N++] = &I.src[S];
  return N;
}

// Follows the links from First up to the first return; false (with a
// message) for a list the back end cannot take.
bool walk(KLDPolyvexContext *Context, const PolyvexInst *First,
          std::vector<const PolyvexInst *> &Records) {
  std::set<const PolyvexInst *> Visited;
  unsigned Index = 0;
  for (const PolyvexInst *I = First; I; I = I->next, ++Index) {
    if (!Visited.insert(I).second || Records.size() == RecordLimit) {
      report(Context, "Instruction list does not end: record %u links back.", Index);
      return false;
    }
    if (!KLDStandInKnowsOpcode(I->opcode)) {
      report(Context, "Unknown opcode %u in record %u.", I->opcode, Index);
      return false;
    }
    const PolyvexOperand *Ops[2 + POLYVEX_MAX_SOURCES];
    unsigned Destinations;
    const unsigned N = operandsOf(*I, Ops, Destinations);
    for (unsigned K = 0; K != N; ++K)
      if (!inRange(*Ops[K])) {
        report(Context, "Operand %u of record %u (opcode %u) is out of range.", K, Index,
               I->opcode);
        return false;
      }
    Records.push_back(I);
    if (I->opcode == OpReturn)
      break;
  }
  return true;
}

void putOperand(std::vector<uint32_t> &Code, const PolyvexOperand &Op) {
  Code.insert(Code.end(), {Op.regKind, Op.bank, Op.regNumber, Op.dataType,
                           uint32_t(Op.swizzle) | uint32_t(Op.flags) << 16, Op.indexKind,
                           Op.indexRegister, Op.indexScale});
}

// The code block, in the layout kld_polyvex.h gives for KLD_HW_CODE_MAGIC.
std::vector<uint32_t> serialise(const std::vector<const PolyvexInst *> &Records) {
  std::vector<uint32_t> Code = {KLD_HW_CODE_MAGIC, uint32_t(Records.size())};
  for (const PolyvexInst *I : Records) {
    const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I->opcode, 0);
    Code.insert(Code.end(), {I->opcode, I->flagWord, I->flags2, I->auxiliaryWord,
                             uint32_t(I->precise), Desc->destinations, Desc->sources});
    const PolyvexOperand *Ops[2 + POLYVEX_MAX_SOURCES];
    unsigned Destinations;
    const unsigned N = operandsOf(*I, Ops, Destinations);
    for (unsigned K = 0; K != N; ++K)
      putOperand(Code, *Ops[K]);
  }
  return Code;
}

struct Usage {
  bool written[KLD_HW_OUTPUT_REGISTERS] = {};
  std::vector<uint32_t> inputsRead; // in order of first use
  bool discards = false;
};

Usage usageOf(const std::vector<const PolyvexInst *> &Records) {
  Usage U;
  std::set<uint32_t> SeenInputs;
  for (const PolyvexInst *I : Records) {
    U.discards |= I->opcode == OpDiscard;
    const PolyvexOperand *Ops[2 + POLYVEX_MAX_SOURCES];
    unsigned Destinations;
    const unsigned N = operandsOf(*I, Ops, Destinations);
    for (unsigned K = 0; K != N; ++K) {
      const PolyvexOperand &Op = *Ops[K];
      if (K < Destinations) {
        if (Op.regKind != KindOutput)
          continue;
        for (uint32_t C = 0; C != 4; ++C)
          if ((Op.swizzle >> C) & 1 && Op.regNumber + C < KLD_HW_OUTPUT_REGISTERS)
            U.written[Op.regNumber + C] = true;
        continue;
      }
      if (Op.regKind != KindInput)
        continue;
      for (unsigned L = 0; L != 4; ++L) {
        const uint32_t Component = Op.regNumber + ((Op.swizzle >> (3 * L)) & 3);
        if (SeenInputs.insert(Component).second)
          U.inputsRead.push_back(Component);
      }
    }
  }
  return U;
}

// The input's lists must be where their counts say; its render-target
// setups must be live ones of this back end.
bool inputHolds(KLDPolyvexContext *Context, const PolyvexHwCompileInput &In) {
  for (unsigned B = 0; B != KLD_CONSTANT_BINDINGS; ++B)
    if (In.bindings[B].rangeCount && !In.bindings[B].ranges) {
      report(Context, "Constant binding %u has %llu ranges but no list.", B,
             (unsigned long long)In.bindings[B].rangeCount);
      return false;
    }
  if ((In.entryCount && !In.entries) || (In.stageListCount && !In.stageList) ||
      (In.blockRangePairCount && !In.blockRangePairs) || (In.pairCount && !In.pairs) ||
      (In.kernelRecordCount && !In.kernelRecords)) {
    report(Context, "A list of the compile input has a count but no entries.");
    return false;
  }
  for (const KLDRenderTargetSetup *Setup : In.renderTargets)
    if (Setup && !zyt_standin::isLiveRenderTargetSetup(Setup)) {
      report(Context, "The compile input names a render-target setup that does not exist.");
      return false;
    }
  return true;
}

void keepInput(const PolyvexHwCompileInput &Input) {
  std::lock_guard<std::mutex> Lock(LastMutex);
  LastInput = Input;
  HaveLastInput = true;
}

int compile(KLDPolyvexContext *Context, const PolyvexInst *Insts,
            const PolyvexOutputDescription *Outputs, const PolyvexHwCompileInput &Input,
            PolyvexHwProgram &Program, bool Fails) {
  keepInput(Input);
  if (Fails) {
    report(Context, "Compile failed on request (test switch).");
    return 1;
  }
  if (!Insts) {
    report(Context, "Shader has no instructions.");
    return 1;
  }
  if (!inputHolds(Context, Input))
    return 1;
  if (Outputs && Outputs->registerBitCount && !Outputs->registerBits) {
    report(Context, "Output description names %u register bits but gives none.",
           Outputs->registerBitCount);
    return 1;
  }
  std::vector<const PolyvexInst *> Records;
  if (!walk(Context, Insts, Records))
    return 1;
  const Usage U = usageOf(Records);

  const std::vector<uint32_t> Code = serialise(Records);
  const size_t CodeBytes = Code.size() * sizeof(uint32_t);
  const size_t InputBytes = U.inputsRead.size() * sizeof(PolyvexHwInputRecord);
  void *CodeBlock = malloc(CodeBytes);
  auto *Block = static_cast<uint8_t *>(calloc(1, sizeof(PolyvexHwDescription) + InputBytes));
  if (!CodeBlock || !Block) {
    free(CodeBlock);
    free(Block);
    report(Context, "Out of memory while compiling.");
    return 1;
  }
  memcpy(CodeBlock, Code.data(), CodeBytes);
  auto *Description = reinterpret_cast<PolyvexHwDescription *>(Block);
  Description->form = KLD_COMPILE_FORM_GLSL_BITS;
  Description->codeSize = uint32_t(CodeBytes);
  Description->instCount = uint32_t(Records.size());
  auto *Inputs = reinterpret_cast<PolyvexHwInputRecord *>(Block + sizeof(PolyvexHwDescription));
  for (size_t K = 0; K != U.inputsRead.size(); ++K)
    Inputs[K] = PolyvexHwInputRecord{0, 0, U.inputsRead[K], 0};

  for (uint32_t R = 0; R != KLD_HW_OUTPUT_REGISTERS; ++R)
    Program.outputTable[R] = U.written[R] ? int32_t(R) : -1;
  if (Input.stage == KLD_STAGE_GEOMETRY) {
    memcpy(Program.geometryOutputTable, Program.outputTable, sizeof(Program.outputTable));
    Program.geometryTableInUse = 1;
  }
  Program.featureFlags = (Program.featureFlags & ~1u) | (U.discards ? 1u : 0u);
  Program.inputRecordCount = uint32_t(U.inputsRead.size());
  Program.inputRecords = U.inputsRead.empty() ? nullptr : Inputs;
  zyt_standin::registerHwProgram(CodeBlock);
  Program.code = CodeBlock;
  Program.description = Description;
  return 0;
}

} // namespace standin_glsl

namespace zyt_standin {
int compileGLSL(KLDPolyvexContext *Context, const PolyvexInst *Insts,
                const PolyvexOutputDescription *Outputs, const PolyvexHwCompileInput &Input,
                PolyvexHwProgram &Program, bool Fails) {
  return standin_glsl::compile(Context, Insts, Outputs, Input, Program, Fails);
}
} // namespace zyt_standin

extern "C" int KLDStandInLastGLSLCompileInput(PolyvexHwCompileInput *Input) {
  std::lock_guard<std::mutex> Lock(standin_glsl::LastMutex);
  if (!standin_glsl::HaveLastInput || !Input)
    return -1;
  *Input = standin_glsl::LastInput;
  return 0;
}
