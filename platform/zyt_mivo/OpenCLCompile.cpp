//===- OpenCLCompile.cpp - Stand-in back end: compiling a kernel ----------===//
//
// KLDPolyvexCompileToHw in its OpenCL form. The stand-in produces no real
// hardware code: its code block is a deterministic serialisation of the
// instruction records (opcodes, operand blocks, flags; never an address),
// and its description lists the hardware inputs the records read, by the
// rule written in kld_polyvex.h, so that the compiler's input map has
// something real to be built from.
//
//===----------------------------------------------------------------------===//
#include "BackendContext.h"
#include "GLSLCompile.h"
#include "HwCodeRecords.h"
#include "HwProgramRegistry.h"
#include "kld_polyvex.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// A named namespace: unity builds compile this file together with others.
namespace standin_compile {

constexpr uint32_t KindArgumentFile = 2;
constexpr uint32_t KindPrivateElement = 14;
constexpr uint32_t KindLocalMemory = 20;
constexpr uint32_t KindPerWord = 23;

std::atomic<bool> CompileFails{getenv("KLD_STANDIN_FAIL_COMPILE") != nullptr};

std::mutex LastMutex;
bool HaveLastRequest = false, HaveLastTransfer = false;
PolyvexOpenCLCompileRequest LastRequest;
PolyvexMemoryTransfer LastTransfer;

using zyt_standin::reportTo;

// The descriptors of one section, collected in order of first use.
struct SectionBuilder {
  std::vector<PolyvexInputDescriptor> lists[KLD_LIST_COUNT];
  std::set<std::pair<uint32_t, uint32_t>> seen[KLD_LIST_COUNT];

  void add(unsigned List, uint32_t Type, uint32_t Value, uint32_t FlagWord = 0) {
    if (!seen[List].insert({Type, Value}).second)
      return;
    PolyvexInputDescriptor D = {};
    D.type = Type;
    D.value = Value;
    D.flagWord = FlagWord;
    lists[List].push_back(D);
  }
  size_t count() const {
    size_t N = 0;
    for (const auto &L : lists)
      N += L.size();
    return N;
  }
};

// Whether register Number of bank 2 holds part of an image argument of
// Kernel (argument kinds 0 to 5): an image's words span as many registers
// as its component count fills. Samplers share the bank.
bool holdsImage(const ComputeKernel &Kernel, uint32_t Number) {
  for (uint32_t I = 0; Kernel.args && I != Kernel.argCount; ++I) {
    const KernelArgInfo &A = Kernel.args[I];
    const uint32_t Registers = (A.componentCount + 3) / 4;
    if (A.isUsed && A.kind <= 5 && Number >= A.regNumber && Number - A.regNumber < Registers)
      return true;
  }
  return false;
}

// Whether register Number of bank 2 holds a constant sampler of Kernel: its
// sampler table binds the register's slot to a value of the source's own
// (source bit 31), which the runtime loads from the table; no argument
// holds it.
bool holdsConstantSampler(const ComputeKernel &Kernel, uint32_t Number) {
  for (uint32_t I = 0; Kernel.samplerSources && Kernel.samplerSlots && I != Kernel.samplerCount;
       ++I)
    if ((Kernel.samplerSources[I] & 0x80000000u) && Kernel.samplerSlots[I] / 4 == Number)
      return true;
  return false;
}

// Lists what one source operand reads.
void listRead(const PolyvexOperand &Op, const ComputeKernel &Kernel, SectionBuilder &First) {
  if (Op.regKind == KindPerWord) {
    First.add(KLD_LIST_RANGED, 0, Op.regNumber);
    return;
  }
  if (Op.regKind != KindArgumentFile)
    return;
  int List;
  uint32_t Type = 0;
  switch (Op.bank) {
  case 0:
    List = KLD_LIST_ARGUMENT;
    break;
  case 1:
    List = KLD_LIST_BUILTIN;
    break;
  case 2:
    if (holdsConstantSampler(Kernel, Op.regNumber))
      return;
    List = holdsImage(Kernel, Op.regNumber) ? KLD_LIST_ARGUMENT_BUFFER : KLD_LIST_ARGUMENT;
    break;
  case 18:
    List = KLD_LIST_LITERAL;
    break;
  default:
    return;
  }
  bool Lanes[4] = {};
  for (unsigned L = 0; L != 4; ++L)
    Lanes[(Op.swizzle >> (3 * L)) & 3] = true;
  for (unsigned C = 0; C != 4; ++C)
    if (Lanes[C])
      First.add(unsigned(List), Type, Op.regNumber * 4 + C);
}

struct Walk {
  std::vector<const PolyvexInst *> records;
  bool touchesLocal = false, touchesPrivate = false;
};

// Follows the links from First and checks every record; false (with a
// message) for a list the back end cannot take.
bool walkRecords(KLDPolyvexContext *Context, const PolyvexInst *First, Walk &W) {
  return zyt_standin::walkRecordList(Context, First, 0, W.records, [&W](const PolyvexOperand &Op) {
    W.touchesLocal |= Op.regKind == KindLocalMemory;
    W.touchesPrivate |= Op.regKind == KindPrivateElement;
  });
}

// Lays the description, its lists and resources out in one heap block.
PolyvexHwDescription *buildDescription(SectionBuilder (&Sections)[2],
                                       const std::vector<PolyvexHwResource> &Resources,
                                       uint32_t CodeSize, uint32_t InstCount) {
  size_t Bytes = sizeof(PolyvexHwDescription) + Resources.size() * sizeof(PolyvexHwResource);
  for (SectionBuilder &S : Sections)
    Bytes += S.count() * sizeof(PolyvexInputDescriptor);
  auto *Block = static_cast<uint8_t *>(calloc(1, Bytes));
  if (!Block)
    return nullptr;
  auto *D = reinterpret_cast<PolyvexHwDescription *>(Block);
  uint8_t *Next = Block + sizeof(PolyvexHwDescription);
  D->form = KLD_COMPILE_FORM_OPENCL;
  D->codeSize = CodeSize;
  D->instCount = InstCount;
  D->resourceCount = uint32_t(Resources.size());
  if (!Resources.empty()) {
    D->resources = reinterpret_cast<PolyvexHwResource *>(Next);
    memcpy(Next, Resources.data(), Resources.size() * sizeof(PolyvexHwResource));
    Next += Resources.size() * sizeof(PolyvexHwResource);
  }
  for (unsigned S = 0; S != 2; ++S) {
    uint16_t Slot = 0;
    for (unsigned L = 0; L != KLD_LIST_COUNT; ++L) {
      std::vector<PolyvexInputDescriptor> &List = Sections[S].lists[L];
      PolyvexInputList &Out = D->sections[S].lists[L];
      Out.count = uint32_t(List.size());
      if (List.empty())
        continue;
      for (PolyvexInputDescriptor &Desc : List)
        Desc.slot = Slot++;
      Out.entries = reinterpret_cast<PolyvexInputDescriptor *>(Next);
      memcpy(Next, List.data(), List.size() * sizeof(PolyvexInputDescriptor));
      Next += List.size() * sizeof(PolyvexInputDescriptor);
    }
    D->sections[S].slotCount = Slot;
  }
  return D;
}

void keepRequest(const PolyvexOpenCLCompileRequest &Request) {
  std::lock_guard<std::mutex> Lock(LastMutex);
  LastRequest = Request;
  HaveLastRequest = true;
  HaveLastTransfer = Request.memoryTransfer != nullptr;
  if (HaveLastTransfer)
    LastTransfer = *Request.memoryTransfer;
}

} // namespace standin_compile

using namespace standin_compile;

extern "C" {

int KLDPolyvexCompileToHw(KLDPolyvexContext *Context, const PolyvexInst *Insts,
                          const void *KernelOrOutputs, const void *RequestBytes,
                          PolyvexHwProgram *Program) {
  if (Context && RequestBytes && Program) {
    uint32_t Form;
    memcpy(&Form, RequestBytes, sizeof(Form));
    if ((Form & KLD_COMPILE_FORM_GLSL_BITS) == KLD_COMPILE_FORM_GLSL_BITS)
      return zyt_standin::compileGLSL(
          Context, Insts, static_cast<const PolyvexOutputDescription *>(KernelOrOutputs),
          *static_cast<const PolyvexHwCompileInput *>(RequestBytes), *Program, CompileFails);
  }
  const auto *Kernel = static_cast<const ComputeKernel *>(KernelOrOutputs);
  if (!Context || !Kernel || !RequestBytes || !Program) {
    reportTo(Context, "Compile called without its context, kernel, request or output.");
    return 1;
  }
  uint32_t Form;
  memcpy(&Form, RequestBytes, sizeof(Form));
  if (Form != KLD_COMPILE_FORM_OPENCL) {
    reportTo(Context, "Compile request of form 0x%x is not supported.", Form);
    return 1;
  }
  const auto &Request = *static_cast<const PolyvexOpenCLCompileRequest *>(RequestBytes);
  keepRequest(Request);
  if (CompileFails) {
    reportTo(Context, "Compile failed on request (test switch).");
    return 1;
  }
  if (!Insts) {
    reportTo(Context, "Kernel has no instructions.");
    return 1;
  }
  Walk W;
  if (!walkRecords(Context, Insts, W))
    return 1;

  SectionBuilder Sections[2];
  for (const PolyvexInst *I : W.records) {
    const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(I->opcode, 0);
    for (unsigned S = 0; S != Desc->sources && S != POLYVEX_MAX_SOURCES; ++S)
      listRead(I->src[S], *Kernel, Sections[0]);
  }
  std::vector<PolyvexHwResource> Resources;
  if (Kernel->privateBlocks)
    for (uint32_t B = 0; B <= Kernel->privateBlockCount; ++B)
      Resources.push_back({Kernel->privateBlocks[B].dwords * 4, 1, {}});
  if (W.touchesLocal)
    Sections[1].add(KLD_LIST_SPECIAL, 3, 0, 0);
  if (W.touchesPrivate)
    Sections[1].add(KLD_LIST_SPECIAL, 2, uint32_t(Resources.size()), 0);
  if (Kernel->usesGlobalAtomics)
    Sections[1].add(KLD_LIST_SPECIAL, 10, 0, 1);
  if (Kernel->hasBarrierCounter)
    Sections[1].add(KLD_LIST_SPECIAL, 9, 0, 0);

  // Slots are 16-bit.
  for (const SectionBuilder &S : Sections)
    if (S.count() > 0xFFFF) {
      reportTo(Context, "Kernel reads %zu inputs; at most 65535 fit a section.", S.count());
      return 1;
    }
  std::vector<uint32_t> Code = zyt_standin::serialiseRecords(W.records);
  size_t CodeBytes = Code.size() * sizeof(uint32_t);
  void *CodeBlock = malloc(CodeBytes);
  PolyvexHwDescription *Description =
      buildDescription(Sections, Resources, uint32_t(CodeBytes), uint32_t(W.records.size()));
  if (!CodeBlock || !Description) {
    free(CodeBlock);
    free(Description);
    reportTo(Context, "Out of memory while compiling.");
    return 1;
  }
  memcpy(CodeBlock, Code.data(), CodeBytes);
  zyt_standin::registerHwProgram(CodeBlock);
  Program->code = CodeBlock;
  Program->description = Description;
  return 0;
}

// Records initialised, for the tests that count a program's epilogue.
static std::atomic<unsigned> InitInstCalls{0};

void KLDPolyvexInitInst(KLDPolyvexContext * /*Context*/, PolyvexInst *Record) {
  ++InitInstCalls;
  if (Record)
    memset(Record, 0, sizeof(*Record));
}

unsigned KLDStandInInitInstCalls(void) { return InitInstCalls; }

void KLDStandInSetCompileFails(int Fails) { CompileFails = Fails != 0; }

int KLDStandInLastCompileRequest(PolyvexOpenCLCompileRequest *Request) {
  std::lock_guard<std::mutex> Lock(LastMutex);
  if (!HaveLastRequest || !Request)
    return -1;
  *Request = LastRequest;
  return 0;
}

int KLDStandInLastMemoryTransfer(PolyvexMemoryTransfer *Transfer) {
  std::lock_guard<std::mutex> Lock(LastMutex);
  if (!HaveLastTransfer || !Transfer)
    return -1;
  *Transfer = LastTransfer;
  return 0;
}
}
