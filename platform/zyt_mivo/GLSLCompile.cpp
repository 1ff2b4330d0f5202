//===- GLSLCompile.cpp - Stand-in back end: compiling a shader ------------===//
//
// KLDPolyvexCompileToHw in its GLSL form. As for kernels, the code block is
// a deterministic serialisation of the records; what a graphics driver
// reads back is the output table (which output components the code writes)
// and the input records (which input components it reads), derived from the
// records by the rule written in kld_polyvex.h, and the constant bank the
// driver loads for the code, copied from the input.
//
//===----------------------------------------------------------------------===//
#include "GLSLCompile.h"

#include "BackendContext.h"
#include "HwCodeRecords.h"
#include "HwProgramRegistry.h"
#include "RenderTargetRegistry.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace standin_glsl {

constexpr uint32_t OpReturn = 140;
constexpr uint32_t OpFunction = 145;
constexpr uint32_t OpDiscard = 136;
constexpr uint32_t KindOutput = 12;
constexpr uint32_t KindInput = 23;        // addressed per component
constexpr uint32_t KindFragmentInput = 1; // four components a register

std::mutex LastMutex;
bool HaveLastInput = false;
PolyvexHwCompileInput LastInput;
// The last input's constant bank: the compiler's arrays live for the call
// only, so the kept input points here.
std::vector<uint32_t> LastConstantMask, LastConstantWords;

using zyt_standin::operandsOf;
using zyt_standin::reportTo;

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
      if (Op.regKind != KindInput && Op.regKind != KindFragmentInput)
        continue;
      const uint32_t First = Op.regKind == KindInput ? Op.regNumber : 4 * Op.regNumber;
      for (unsigned L = 0; L != 4; ++L) {
        const uint32_t Component = First + ((Op.swizzle >> (3 * L)) & 3);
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
      reportTo(Context, "Constant binding %u has %llu ranges but no list.", B,
               (unsigned long long)In.bindings[B].rangeCount);
      return false;
    }
  if ((In.entryCount && !In.entries) || (In.stageListCount && !In.stageList) ||
      (In.blockRangePairCount && !In.blockRangePairs) || (In.pairCount && !In.pairs) ||
      (In.kernelRecordCount && !In.kernelRecords) ||
      (In.constantWordCount && (!In.constantMask || !In.constantWords))) {
    reportTo(Context, "A list of the compile input has a count but no entries.");
    return false;
  }
  for (const KLDRenderTargetSetup *Setup : In.renderTargets)
    if (Setup && !zyt_standin::isLiveRenderTargetSetup(Setup)) {
      reportTo(Context, "The compile input names a render-target setup that does not exist.");
      return false;
    }
  return true;
}

void keepInput(const PolyvexHwCompileInput &Input) {
  std::lock_guard<std::mutex> Lock(LastMutex);
  LastInput = Input;
  HaveLastInput = true;
  LastConstantMask.clear();
  LastConstantWords.clear();
  if (Input.constantWordCount && Input.constantMask && Input.constantWords) {
    LastConstantMask.assign(Input.constantMask, Input.constantMask + zyt_standin::constantMaskWords(
                                                                         Input.constantWordCount));
    LastConstantWords.assign(Input.constantWords, Input.constantWords + Input.constantWordCount);
  }
  LastInput.constantMask = LastConstantMask.empty() ? nullptr : LastConstantMask.data();
  LastInput.constantWords = LastConstantWords.empty() ? nullptr : LastConstantWords.data();
}

// The input's constant bank after the input records of the description's
// block (Into), where the description points at it; Into is advanced.
void copyConstants(const PolyvexHwCompileInput &Input, PolyvexHwDescription &Description,
                   uint8_t *&Into) {
  if (!Input.constantWordCount)
    return;
  const uint32_t MaskWords = zyt_standin::constantMaskWords(Input.constantWordCount);
  Description.constantWordCount = Input.constantWordCount;
  Description.constantMask = reinterpret_cast<uint32_t *>(Into);
  memcpy(Description.constantMask, Input.constantMask, size_t(MaskWords) * sizeof(uint32_t));
  Into += size_t(MaskWords) * sizeof(uint32_t);
  Description.constantWords = reinterpret_cast<uint32_t *>(Into);
  memcpy(Description.constantWords, Input.constantWords,
         size_t(Input.constantWordCount) * sizeof(uint32_t));
  Into += size_t(Input.constantWordCount) * sizeof(uint32_t);
}

int compile(KLDPolyvexContext *Context, const PolyvexInst *Insts,
            const PolyvexOutputDescription *Outputs, const PolyvexHwCompileInput &Input,
            PolyvexHwProgram &Program, bool Fails) {
  keepInput(Input);
  if (Fails) {
    reportTo(Context, "Compile failed on request (test switch).");
    return 1;
  }
  if (!Insts) {
    reportTo(Context, "Shader has no instructions.");
    return 1;
  }
  if (!inputHolds(Context, Input))
    return 1;
  if (Outputs && Outputs->registerBitCount && !Outputs->registerBits) {
    reportTo(Context, "Output description names %u register bits but gives none.",
             Outputs->registerBitCount);
    return 1;
  }
  // Main's records end at its return; the functions it calls (the driver's
  // epilogue among them) follow it, each opened by its function record.
  std::vector<const PolyvexInst *> Records;
  if (!zyt_standin::walkRecordList(Context, Insts, OpReturn, Records))
    return 1;
  const PolyvexInst *After = Records.empty() ? nullptr : Records.back()->next;
  if (After && After->opcode == OpFunction &&
      !zyt_standin::walkRecordList(Context, After, 0, Records))
    return 1;
  const Usage U = usageOf(Records);

  const std::vector<uint32_t> Code = zyt_standin::serialiseRecords(Records);
  const size_t CodeBytes = Code.size() * sizeof(uint32_t);
  const size_t InputBytes = U.inputsRead.size() * sizeof(PolyvexHwInputRecord);
  const size_t ConstantBytes =
      (size_t(zyt_standin::constantMaskWords(Input.constantWordCount)) + Input.constantWordCount) *
      sizeof(uint32_t);
  void *CodeBlock = malloc(CodeBytes);
  auto *Block =
      static_cast<uint8_t *>(calloc(1, sizeof(PolyvexHwDescription) + InputBytes + ConstantBytes));
  if (!CodeBlock || !Block) {
    free(CodeBlock);
    free(Block);
    reportTo(Context, "Out of memory while compiling.");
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
  uint8_t *Constants = Block + sizeof(PolyvexHwDescription) + InputBytes;
  copyConstants(Input, *Description, Constants);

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
