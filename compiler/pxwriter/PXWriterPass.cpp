//===- PXWriterPass.cpp - Write the module as Polyvex programs ------------===//

#include "pxwriter/PXWriterPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"
#include "pxwriter/PXDebugInfoBuilder.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXOperandFactory.h"
#include "pxwriter/ProgramDataWriter.h"
#include "pxwriter/RecordAllocation.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

using namespace llvm;

namespace pxc {

namespace {

// Wraps What in one fixed sentence, so callers pass a fragment without a full stop. Reporting does
// not stop the control flow here: a caller has to return by itself afterwards.
void reportInternalError(LLVMContext &Ctx, const Twine &What) {
  reportCompileError(Ctx, "Internal error: " + What + ".");
}

// The writer fills a fresh program: records, program-scope tables and
// counts it finds already there would be overwritten and lost.
bool checkProgramIsFresh(const ComputeProgram &P, LLVMContext &Ctx) {
  // Held stays null while no field is set. The tests run in order and the first match names the
  // error, so a program holding both records and globals is reported for its kernel records.
  const char *Held = nullptr;
  if (P.kernels || P.kernelCapacity)
    Held = "kernel records";
  else if (P.kernelCount)
    Held = "a kernel count";
  else if (P.globals || P.globalCount)
    Held = "program-scope globals";
  else if (P.globalData || P.globalDataSize || P.relocations || P.relocationCount)
    Held = "program-scope data";
  if (!Held)
    return true;
  reportInternalError(Ctx, Twine("the Polyvex writer's output program already holds ") + Held);
  return false;
}

// 0 means that the global carries no explicit alignment; a real alignment is at least 1, so the
// two cannot be confused.
uint64_t explicitAlignment(const GlobalVariable &G) {
  MaybeAlign A = G.getAlign();
  return A ? A->value() : 0;
}

// Compile errors reported so far in Ctx.
size_t compileErrorCount(LLVMContext &Ctx) {
  // A context without a channel counts as 0 errors. Callers compare two counts taken around a
  // step, so only the difference matters.
  CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx);
  return Channel ? Channel->errors().size() : 0;
}

} // namespace

void PXWriterPass::groupGlobalsByDecoration(Module &M, unsigned A, unsigned B,
                                            ResourceBindingTable::Map &Groups, bool ByBinding) {
  // First step: collect in module order. Unused globals are collected too, because whether a group
  // survives is decided for the group as a whole below.
  for (GlobalVariable &G : M.globals()) {
    unsigned Space = G.getAddressSpace();
    if (Space != A && Space != B)
      continue;
    // A global without a decoration is no resource; the ones after it may
    // be.
    unsigned Number = getResourceGroupKey(&G, ByBinding);
    if (Number == 0)
      continue;
    Groups[Number].push_back(&G);
  }
  // Second step: this walks all of Groups, so entries the caller had put there before the call are
  // emptied or sorted as well.
  for (auto &[Number, Globals] : Groups) {
    (void)Number;
    // One used global keeps its whole group, unused members included.
    if (llvm::none_of(Globals, [](const GlobalVariable *G) { return !G->use_empty(); })) {
      Globals.clear();
      continue;
    }
    // The order is plain byte order, not numeric: "tex10" comes before "tex9".
    std::stable_sort(Globals.begin(), Globals.end(),
                     [](const GlobalVariable *L, const GlobalVariable *R) {
                       return L->getName().compare(R->getName()) < 0;
                     });
  }
}

// The order of the result matters: layoutProgramGlobals places the globals in this order and uses
// the same index for the table entries.
std::vector<GlobalVariable *>
PXWriterPass::selectProgramGlobals(Module &M, const ZYTTargetMachine &TM, const TypeSizeInfo &TSI) {
  std::vector<GlobalVariable *> Selected;
  if (TM.programGlobalNameCount != 0 && TM.programGlobalNames) {
    // Two entries of the list can name the same global. Only the first occurrence is taken, which
    // fixes its place in the layout.
    SmallPtrSet<GlobalVariable *, 16> Seen;
    for (uint32_t I = 0; I < TM.programGlobalNameCount; ++I) {
      const char *Name = TM.programGlobalNames[I].name;
      if (!Name)
        continue;
      // AllowInternal lets the lookup find globals of internal linkage as well; without it they
      // would count as missing.
      GlobalVariable *G = M.getGlobalVariable(Name, /*AllowInternal=*/true);
      if (G && Seen.insert(G).second)
        Selected.push_back(G);
    }
    return Selected;
  }

  // Without a name list, each used global is keyed by its alignment. Keys 4, 16, 4, 8 in module
  // order give 16, 8, 4, 4, with the two globals of alignment 4 still in module order.
  std::vector<std::pair<uint64_t, GlobalVariable *>> Keyed;
  for (GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == addrspace::Global && !G.use_empty())
      Keyed.push_back({std::max(explicitAlignment(G), TSI.getABIAlignment(G.getValueType())), &G});
  std::stable_sort(Keyed.begin(), Keyed.end(),
                   [](const auto &L, const auto &R) { return L.first > R.first; });
  for (auto &Entry : Keyed)
    Selected.push_back(Entry.second);
  return Selected;
}

bool PXWriterPass::layoutProgramGlobals(Module &M, const ZYTTargetMachine &TM,
                                        const TypeSizeInfo &TSI, ProgramDataWriter &Data,
                                        ComputeProgram &P) {
  // Works on a local table and assigns P's table fields last, so that each failure before that can
  // drop the table and leave them unset.
  LLVMContext &Ctx = M.getContext();
  std::vector<GlobalVariable *> Globals = selectProgramGlobals(M, TM, TSI);
  if (Globals.empty())
    return true;

  // The entries have to start zeroed: Release frees the name of every entry, including those the
  // loop has not reached, and freeing a null pointer does nothing.
  auto *Table = static_cast<ProgramGlobal *>(recordCalloc(Globals.size(), sizeof(ProgramGlobal)));
  if (!Table) {
    reportCompileError(Ctx, msg::OutOfMemory);
    return false;
  }
  // Returns false so that a failing step can clean up and leave the function in one statement.
  auto Release = [&] {
    for (size_t I = 0; I < Globals.size(); ++I)
      std::free(Table[I].name);
    std::free(Table);
    return false;
  };

  const DataLayout &DL = TSI.getDataLayout();
  for (size_t I = 0; I < Globals.size(); ++I) {
    GlobalVariable &G = *Globals[I];
    ProgramGlobal &Entry = Table[I];
    // An explicit alignment wins here even when it is smaller than the type's; the type's
    // alignment is only the fallback for 0. The sort key in selectProgramGlobals takes the larger
    // of the two instead.
    uint64_t Alignment = explicitAlignment(G);
    if (Alignment == 0)
      Alignment = TSI.getABIAlignment(G.getValueType());
    std::optional<uint32_t> Offset = Data.placeGlobal(G, Alignment);
    if (!Offset)
      return Release();
    Entry.alignment = static_cast<uint32_t>(Alignment);
    Entry.offset = *Offset;
    // Placed, so sized and below 4 GiB.
    Entry.size = static_cast<uint32_t>((DL.getTypeSizeInBits(G.getValueType()) + 7) / 8);
    // A StringRef need not end in a null byte, so the length is passed along with the pointer.
    StringRef Name = G.getName();
    Entry.name = node_new(Ctx, Name.data(), Name.size());
    if (!Entry.name)
      return Release();
  }
  // Runs after the loop because an initializer may refer to a global that is placed later, whose
  // offset is known only once all are placed.
  Data.resolveForwardReferences();
  // The last step that can fail. Once it succeeds, the table goes to P and must no longer be
  // released here.
  if (!Data.handOver(P))
    return Release();
  P.globals = Table;
  P.globalCount = static_cast<uint32_t>(Globals.size());
  return true;
}

PreservedAnalyses PXWriterPass::run(Module &M, ModuleAnalysisManager &AM) {
  LLVMContext &Ctx = M.getContext();
  // Cleared before the first early return, so getUnwrittenKernels never shows the kernels of a
  // previous run.
  unwritten.clear();
  ComputeProgram *Program = machine->outputProgram;
  if (!Program) {
    reportInternalError(Ctx, "the Polyvex writer has no output program");
    return PreservedAnalyses::all();
  }

  // 1. The module's facts and the writer's state for this run.
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  CallGraphInfo &CallGraph = AM.getResult<CallGraphInfoAnalysis>(M);
  APIKind Kind = Info.getKind();
  if (Kind != API_OpenCL && Kind != API_GLSL && Kind != API_Vulkan) {
    reportInternalError(Ctx, "the Polyvex writer was given a module of no client API (kind " +
                                 Twine(unsigned(Kind)) + ")");
    return PreservedAnalyses::all();
  }
  if (!checkProgramIsFresh(*Program, Ctx))
    return PreservedAnalyses::all();
  const ZYTCompileOptions &Options = machine->getCompileOptions();
  // TSI is a reference obtained from MemoryInfo, and the function writer is built on MemoryInfo
  // too, so MemoryInfo is declared before its users and destroyed after them.
  ModuleMemoryInfo MemoryInfo(M, Info);
  const TypeSizeInfo &TSI = MemoryInfo.getTypeSizeInfo();
  PXOperandFactory Operands(Ctx);
  PXFunctionWriter Writer(M, MemoryInfo, Operands, Options.pointers32);

  // 2. Graphics resources are grouped by binding by the kernel writer, at
  // its first need (PXKernelRecordWriter::getBindingTable).

  // 3. Nothing to write without kernels.
  size_t KernelCount = Info.kernels.size();
  if (KernelCount == 0)
    return PreservedAnalyses::all();
  // kernelCapacity has 32 bits; a larger count would be cut off by the cast below.
  if (KernelCount > UINT32_MAX) {
    reportInternalError(Ctx, "the module has too many kernels to write");
    return PreservedAnalyses::all();
  }

  // 4. One zero-filled record per kernel.
  auto *Records = static_cast<ComputeKernel *>(recordCalloc(KernelCount, sizeof(ComputeKernel)));
  if (!Records) {
    reportCompileError(Ctx, msg::OutOfMemory);
    return PreservedAnalyses::all();
  }
  // From here on the records belong to the program: the later returns do not free them. The count
  // starts at 0 while the capacity already covers each kernel.
  Program->kernels = Records;
  Program->kernelCapacity = static_cast<uint32_t>(KernelCount);
  Program->kernelCount = 0;

  // 5. OpenCL program-scope data; the offsets stay at hand while the
  // kernels are written.
  ProgramDataWriter Data(Ctx, TSI, Options.pointers32);
  if (Kind == API_OpenCL && !layoutProgramGlobals(M, *machine, TSI, Data, *Program))
    return PreservedAnalyses::all();

  // 6. Debug information is converted before any kernel is written; the
  // builder lives for the rest of the run.
  std::unique_ptr<PXDebugInfoBuilder> Debug;
  // Without debug information Debug stays null, and so does the hook pointer handed to the kernel
  // writer.
  if (Options.emitDebugInfo) {
    Debug = std::make_unique<PXDebugInfoBuilder>(M, MemoryInfo, Info, CallGraph);
    Debug->buildModuleEntries();
  }

  // 7. Enqueued kernels first, then the entry points.
  std::map<const GlobalVariable *, uint32_t> GlobalOffsets;
  // A global without an offset in Data gets no entry, so a lookup can tell "not laid out" from
  // offset 0.
  if (Kind == API_OpenCL)
    for (GlobalVariable &G : M.globals())
      if (std::optional<uint32_t> Offset = Data.getOffset(&G))
        GlobalOffsets[&G] = *Offset;
  // Inputs carries plain pointers to locals of this function. GlobalOffsets and Debug are declared
  // before KernelRecords, so they are destroyed after it.
  PXKernelWriterInputs Inputs;
  Inputs.options = &Options;
  Inputs.apiInfo = &Info;
  Inputs.callGraph = &CallGraph;
  Inputs.program = Program;
  Inputs.finaliseKernel = machine->finaliseKernel;
  Inputs.globalOffsets = &GlobalOffsets;
  Inputs.debugHooks = Debug.get();
  Inputs.releaseWrittenBodies = releaseBodies;
  PXKernelRecordWriter KernelRecords(Writer, Inputs);
  // The builder and the kernel writer need each other: the writer takes the builder as its hooks
  // when constructed, so the builder learns of the writer only now, before the first kernel is
  // written.
  if (Debug)
    Debug->setWriterMaps(&Operands, &KernelRecords);
  // Only errors added by the enqueued kernels hold back the entry points. With 2 errors before and
  // 2 after, the entry points are written; with 3 after, they are skipped.
  size_t ErrorsBefore = compileErrorCount(Ctx);
  KernelRecords.writeKernels(M, Info.enqueuedKernels.getArrayRef());
  if (compileErrorCount(Ctx) == ErrorsBefore)
    KernelRecords.writeKernels(M, Info.entryPoints.getArrayRef());
  ArrayRef<PXUnwrittenKernel> Unwritten = KernelRecords.getUnwrittenKernels();
  // Copied into the member because KernelRecords ends with this call, while getUnwrittenKernels is
  // asked afterwards.
  unwritten.assign(Unwritten.begin(), Unwritten.end());
  if (machine->unwrittenKernelLines)
    for (const PXUnwrittenKernel &U : Unwritten)
      machine->unwrittenKernelLines->push_back(U.logLine());

  // 8. The writer's state goes with this frame. Released bodies take the
  // analyses of their blocks and instructions with them.
  return releaseBodies ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

} // namespace pxc
