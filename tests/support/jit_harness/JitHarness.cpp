/*
 * Prepares a zyt module, compiles a host copy of it and calls functions in that copy by name.
 * Constructing a JitModule runs prepare, which changes the caller's module in place, then compile,
 * which clones the result, has makeHostCopy rewrite the clone and fills Addresses with wrapper
 * entry points. callRaw and runKernelRaw both pass through wrapper and checkSizes before they jump
 * to such an address, and runKernelRaw also publishes a WorkItemState through currentWorkItem for
 * each work-item. Problems become failures of the current test; one met during construction leaves
 * Ok false, so later calls are refused.
 */
#include "JitHarness.h"

#include "HostCopy.h"

#include <gtest/gtest.h>

#include "llvmcompat/CompileErrors.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/ExecutionEngine/Orc/ExecutionUtils.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/ExecutionEngine/Orc/ThreadSafeModule.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/Host.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"

#include <mutex>
#include <thread>

using namespace llvm;

namespace pxc::jit {

namespace zh = pxc::zythost;

namespace {
std::unique_ptr<ZYTTargetMachine> makeZYT64Machine(StringRef Features) {
  registerZYTTargets();
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM = createZYTTargetMachineFor("zyt64", Features, {}, Error);
  if (!TM)
    ADD_FAILURE() << "no zyt64 machine: " << Error;
  return TM;
}
} // namespace

std::unique_ptr<Module> parseModule(LLVMContext &Ctx, StringRef Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Ctx);
  if (!M) {
    std::string Msg;
    raw_string_ostream OS(Msg);
    Err.print("module", OS);
    ADD_FAILURE() << OS.str();
  }
  return M;
}

void retargetToZYT64(Module &M) {
  M.setTargetTriple("zyt64");
  if (std::unique_ptr<ZYTTargetMachine> TM = makeZYT64Machine("CL"))
    M.setDataLayout(TM->createDataLayout());
}

// The test is on the prefix, so spir and spir64 are both retargeted; a module with another triple
// keeps its own triple and data layout.
std::unique_ptr<Module> loadModuleFile(LLVMContext &Ctx, StringRef Path) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseIRFile(Path, Err, Ctx);
  if (!M) {
    std::string Msg;
    raw_string_ostream OS(Msg);
    Err.print("fixture", OS);
    ADD_FAILURE() << OS.str();
    return nullptr;
  }
  if (StringRef(M->getTargetTriple()).startswith("spir"))
    retargetToZYT64(*M);
  return M;
}

// Half conversions that LLVM's x86 code calls and the host process lacks;
// correctly rounded, subnormals included.
namespace {
uint16_t floatToHalfBits(float X) { return zh::floatToHalf(X).Bits; }
uint16_t doubleToHalfBits(double X) { return zh::doubleToHalf(X).Bits; }
float halfBitsToFloat(uint16_t H) { return zh::halfToFloat(zh::Half{H}); }

void initialiseHostTarget() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // The JIT emits object code through the target's asm printer, so registering the target alone
    // would not be enough.
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
  });
}

std::string describe(Error E) {
  std::string S;
  raw_string_ostream OS(S);
  OS << E;
  return OS.str();
}
} // namespace

struct JitModule::Impl {
  JitOptions Options;
  // Compiled code points into the shapes and stubs held here, so this must stay declared before J,
  // which makes J die first. Impl itself must not move either, because the session's error
  // reporter captures its address.
  HostCopyState State;
  // Written by the JIT's error reporter; outlive the JIT.
  std::mutex SessionErrorsLock;
  std::string SessionErrors;
  std::unique_ptr<orc::LLJIT> J;
  std::string Prepared;
  // Becomes true only after prepare and compile both succeed; wrapper refuses calls until then.
  bool Ok = false;
  // Wrapper addresses, looked up once.
  StringMap<uint64_t> Addresses;

  using Wrapper = void (*)(const void **Args, void *Result);

  bool prepare(Module &M);
  bool compile(Module &Source);
  const WrapperInfo *wrapper(StringRef Fn, Wrapper &Address);
  bool checkSizes(StringRef Fn, const WrapperInfo &W, size_t ResultSize, ArrayRef<size_t> ArgSizes);
};

// Uses the error channel already attached to M's context, or attaches one for the length of this
// call. Errors on that channel and verifier findings are both reported before returning, so one
// run shows them together.
bool JitModule::Impl::prepare(Module &M) {
  std::unique_ptr<CompileErrorChannel> OwnChannel;
  if (!CompileErrorChannel::get(M.getContext()))
    OwnChannel = std::make_unique<CompileErrorChannel>(M.getContext());
  CompileErrorChannel &Channel = *CompileErrorChannel::get(M.getContext());
  // A shared context may already carry errors from earlier work, so only later entries count: with
  // 2 errors before and 3 after, just entry 2 is reported and fails this module.
  size_t ErrorsBefore = Channel.errors().size();

  std::unique_ptr<ZYTTargetMachine> TM = makeZYT64Machine(Options.features);
  if (!TM)
    return false;
  // The textual pipeline's built-in writer takes this setting from the machine, while the writer
  // pass added below gets Options.writer directly.
  TM->getCompileOptions().nonUniformWorkGroups = Options.writer.nonUniformWorkGroups;
  if (Options.runBuiltinsWriter || !Options.pipeline.empty()) {
    PipelineSetupOptions SetupOptions;
    SetupOptions.VerifyEach = true;
    PipelineSetup Setup(*TM, std::move(SetupOptions));
    ModulePassManager MPM;
    // The writer goes in first, so that the passes of the textual pipeline see the bodies it
    // defines.
    if (Options.runBuiltinsWriter)
      MPM.addPass(BuiltinsWriterPass(Options.writer, Options.tables));
    if (!Options.pipeline.empty()) {
      if (Error E = Setup.parsePipeline(MPM, Options.pipeline, M)) {
        ADD_FAILURE() << Options.pipeline << ": " << describe(std::move(E));
        return false;
      }
    }
    Setup.run(MPM, M);
  }
  // Printed before the checks below, so preparedText still shows a module that they reject; the
  // early returns above leave it empty.
  raw_string_ostream(Prepared) << M;
  bool Failed = false;
  for (size_t I = ErrorsBefore; I < Channel.errors().size(); ++I) {
    ADD_FAILURE() << "preparing the module: " << Channel.errors()[I];
    Failed = true;
  }
  std::string Msg;
  raw_string_ostream OS(Msg);
  // verifyModule returns true when the module is broken.
  if (verifyModule(M, &OS)) {
    ADD_FAILURE() << "the prepared module does not verify: " << OS.str();
    Failed = true;
  }
  return !Failed;
}

bool JitModule::Impl::compile(Module &Source) {
  initialiseHostTarget();
  // The copy lives in the JIT's own context; the source stays as prepared.
  SmallVector<char, 0> Bitcode;
  {
    raw_svector_ostream OS(Bitcode);
    WriteBitcodeToFile(Source, OS);
  }
  // Cloning directly would keep the module in the source's context; the bitcode round trip is what
  // moves it into a new one. Ctx is declared before Copy so that an early return destroys the
  // module ahead of its context.
  auto Ctx = std::make_unique<LLVMContext>();
  Expected<std::unique_ptr<Module>> Copy = parseBitcodeFile(
      MemoryBufferRef(StringRef(Bitcode.data(), Bitcode.size()), "host-copy"), *Ctx);
  if (!Copy) {
    ADD_FAILURE() << "copying the module: " << describe(Copy.takeError());
    return false;
  }

  Triple HostTriple(sys::getProcessTriple());
  orc::JITTargetMachineBuilder JTMB(HostTriple);
  // One fixed model without FMA: contract flags fuse nothing, and results
  // are the same on every machine.
  if (HostTriple.getArch() == Triple::x86_64)
    JTMB.setCPU("x86-64");
  JTMB.setCodeGenOptLevel(CodeGenOpt::Default);
  Expected<std::unique_ptr<orc::LLJIT>> Built =
      orc::LLJITBuilder().setJITTargetMachineBuilder(JTMB).create();
  if (!Built) {
    ADD_FAILURE() << "starting the JIT: " << describe(Built.takeError());
    return false;
  }
  J = std::move(*Built);
  // Materialisation errors (missing symbols, by name) reach the session's
  // reporter, not the failing lookup: keep them for the failure message.
  J->getExecutionSession().setErrorReporter([this](llvm::Error E) {
    std::lock_guard<std::mutex> Lock(SessionErrorsLock);
    SessionErrors += describe(std::move(E)) + "\n";
  });
  // The copy has to carry the JIT's own layout, since addIRModule rejects a module whose data
  // layout differs.
  const DataLayout &DL = J->getDataLayout();

  std::string Problem;
  if (!makeHostCopy(**Copy, DL, HostTriple.str(), State, Problem)) {
    ADD_FAILURE() << Problem;
    return false;
  }

  orc::JITDylib &Lib = J->getMainJITDylib();
  orc::SymbolMap Symbols;
  // mangleAndIntern adds the platform's symbol prefix, such as the leading underscore on macOS, so
  // the names match those that compiled code asks for.
  auto Define = [&](const char *Name, auto *Fn) {
    Symbols[J->mangleAndIntern(Name)] = JITEvaluatedSymbol(
        pointerToJITTargetAddress(Fn), JITSymbolFlags::Exported | JITSymbolFlags::Callable);
  };
  Define("__gnu_f2h_ieee", floatToHalfBits);
  Define("__truncsfhf2", floatToHalfBits);
  Define("__truncdfhf2", doubleToHalfBits);
  Define("__gnu_h2f_ieee", halfBitsToFloat);
  Define("__extendhfsf2", halfBitsToFloat);
  // A generator is consulted only for names the library does not define yet, so these definitions
  // win over any the process might export.
  if (llvm::Error E = Lib.define(orc::absoluteSymbols(std::move(Symbols)))) {
    ADD_FAILURE() << describe(std::move(E));
    return false;
  }
  // C library functions (libm) from the process; never a C++ or built-in
  // name, which would bind a built-in to some unrelated host function.
  auto Generator = orc::DynamicLibrarySearchGenerator::GetForCurrentProcess(
      DL.getGlobalPrefix(), [](const orc::SymbolStringPtr &Name) {
        StringRef S = *Name;
        return !S.startswith("_Z") && !S.contains(':') && !S.startswith("llvm.");
      });
  if (!Generator) {
    ADD_FAILURE() << describe(Generator.takeError());
    return false;
  }
  Lib.addGenerator(std::move(*Generator));

  if (llvm::Error E = J->addIRModule(orc::ThreadSafeModule(std::move(*Copy), std::move(Ctx)))) {
    ADD_FAILURE() << "adding the host copy: " << describe(std::move(E));
    return false;
  }
  // Materialise everything now: a missing symbol fails here, naming it.
  for (auto &Entry : State.wrappers) {
    Expected<JITEvaluatedSymbol> Sym = J->lookup(Entry.second.symbol);
    if (!Sym) {
      std::string Why = describe(Sym.takeError());
      std::lock_guard<std::mutex> Lock(SessionErrorsLock);
      ADD_FAILURE() << "compiling the host copy: " << SessionErrors << Why;
      return false;
    }
    // Keyed by the function's own name rather than the wrapper's symbol, because callers pass the
    // name used in the module.
    Addresses[Entry.first()] = Sym->getAddress();
  }
  return true;
}

const WrapperInfo *JitModule::Impl::wrapper(StringRef Fn, Wrapper &Address) {
  auto It = State.wrappers.find(Fn);
  auto At = Addresses.find(Fn);
  // A compile that stopped midway may have filled both maps for some functions, so finding an
  // entry is not enough and Ok is tested as well.
  if (!Ok || It == State.wrappers.end() || At == Addresses.end()) {
    ADD_FAILURE() << "no function " << Fn.str() << " to call"
                  << (Ok ? "" : " (the module did not compile)");
    return nullptr;
  }
  Address = reinterpret_cast<Wrapper>(At->second);
  return &It->second;
}

// A wrong argument count returns at once, since the loop below indexes both size lists by the same
// position; wrong sizes are all collected before failing.
bool JitModule::Impl::checkSizes(StringRef Fn, const WrapperInfo &W, size_t ResultSize,
                                 ArrayRef<size_t> ArgSizes) {
  bool Good = true;
  if (ArgSizes.size() != W.argSizes.size()) {
    ADD_FAILURE() << Fn.str() << " takes " << W.argSizes.size() << " arguments, given "
                  << ArgSizes.size();
    return false;
  }
  // Any size from the store size to the allocation size is accepted. A vector of three floats
  // stores 12 bytes and allocates 16 on x86-64, so 12 and 16 both pass, while 8 and 20 fail.
  for (size_t I = 0; I < ArgSizes.size(); ++I)
    if (ArgSizes[I] < W.argSizes[I] || ArgSizes[I] > W.argAllocSizes[I]) {
      ADD_FAILURE() << Fn.str() << " argument " << I << " is " << W.argSizes[I] << " bytes, given "
                    << ArgSizes[I];
      Good = false;
    }
  // A ResultSize of 0 means that the result is not wanted, which is how void calls and kernels
  // arrive here. Room larger than the result is accepted.
  if (ResultSize && ResultSize < W.resultSize) {
    ADD_FAILURE() << Fn.str() << " returns " << W.resultSize << " bytes, room for " << ResultSize;
    Good = false;
  }
  return Good;
}

JitModule::JitModule(Module &M, JitOptions Options) : P(std::make_unique<Impl>()) {
  P->Options = std::move(Options);
  P->State.perturbFloatRoots = P->Options.perturbFloatRoots;
  for (const StubBinding &B : P->Options.stubs) {
    // StubState holds a mutex and cannot be moved, so it is built in place; a deque also leaves
    // earlier elements where they are as it grows.
    StubState &S = P->State.stubs.emplace_back();
    S.callee = B.callee;
    S.result = B.result;
  }
  // Options and stubs must be in State by now, because compile hands State to makeHostCopy. The &&
  // keeps compile away from a module that prepare rejected.
  P->Ok = P->prepare(M) && P->compile(M);
}

// Defined here because unique_ptr needs the complete Impl in order to delete it.
JitModule::~JitModule() = default;

bool JitModule::ok() const { return P->Ok; }

const std::string &JitModule::preparedText() const { return P->Prepared; }

bool JitModule::callRaw(StringRef Fn, void *Result, size_t ResultSize, ArrayRef<const void *> Args,
                        ArrayRef<size_t> ArgSizes) {
  Impl::Wrapper Address;
  const WrapperInfo *W = P->wrapper(Fn, Address);
  if (!W || !P->checkSizes(Fn, *W, ResultSize, ArgSizes))
    return false;
  // The wrapper writes the full result even if the caller passed null, so it gets a buffer of its
  // own; the extra 16 bytes keep that buffer non-empty for void functions.
  std::vector<uint8_t> Scratch(W->resultSize + 16);
  std::vector<const void *> Pointers(Args.begin(), Args.end());
  Address(Pointers.data(), Scratch.data());
  // With a 4-byte result and room for 16, only the first 4 bytes of Result change.
  if (Result)
    std::memcpy(Result, Scratch.data(), std::min<size_t>(ResultSize, W->resultSize));
  return true;
}

namespace {
// Dimensions from workDim up become size 1 and offset 0 whatever the range says: workDim 1 with
// global {64, 8, 1} gives 64 work-items, not 512.
zh::WorkItemContext rangeContext(const NDRange &R) {
  zh::WorkItemContext C;
  C.WorkDim = R.workDim;
  for (unsigned D = 0; D < 3; ++D) {
    bool Used = D < R.workDim;
    C.GlobalSize[D] = Used ? R.global[D] : 1;
    C.EnqueuedLocalSize[D] = Used ? R.local[D] : 1;
    C.GlobalOffset[D] = Used ? R.offset[D] : 0;
  }
  return C;
}
} // namespace

// Groups run one after another in both modes, dimension 0 fastest; the mode only decides how the
// items within a group run. The kernel's arguments are shared by all of them, and any return value
// is dropped.
void JitModule::runKernelRaw(StringRef Kernel, const NDRange &Range, RunMode Mode,
                             ArrayRef<const void *> Args, ArrayRef<size_t> ArgSizes) {
  Impl::Wrapper Address;
  const WrapperInfo *W = P->wrapper(Kernel, Address);
  if (!W || !P->checkSizes(Kernel, *W, 0, ArgSizes))
    return;
  // All three dimensions are checked, even those past workDim, so unused ones must keep a nonzero
  // size.
  for (unsigned D = 0; D < 3; ++D)
    if (Range.local[D] == 0 || Range.global[D] == 0) {
      ADD_FAILURE() << "an empty NDRange dimension";
      return;
    }
  zh::WorkItemContext Base = rangeContext(Range);
  std::vector<const void *> Pointers(Args.begin(), Args.end());
  std::vector<uint8_t> Scratch(W->resultSize + 16);
  uint32_t Groups[3];
  for (unsigned D = 0; D < 3; ++D)
    Groups[D] = Base.numGroups(D);

  for (uint32_t G2 = 0; G2 < Groups[2]; ++G2)
    for (uint32_t G1 = 0; G1 < Groups[1]; ++G1)
      for (uint32_t G0 = 0; G0 < Groups[0]; ++G0) {
        zh::WorkItemContext Group = Base;
        Group.GroupId[0] = G0;
        Group.GroupId[1] = G1;
        Group.GroupId[2] = G2;
        // Filled completely before any element's address is taken, because growing the vector
        // moves its elements.
        std::vector<WorkItemState> Items;
        for (uint32_t L2 = 0; L2 < Group.actualLocalSize(2); ++L2)
          for (uint32_t L1 = 0; L1 < Group.actualLocalSize(1); ++L1)
            for (uint32_t L0 = 0; L0 < Group.actualLocalSize(0); ++L0) {
              // Dimension 0 varies fastest, so the index in Items is the local linear id: in a 4
              // by 2 group, local id (1, 1) is item 5.
              WorkItemState &S = Items.emplace_back();
              S.context = Group;
              S.context.LocalId[0] = L0;
              S.context.LocalId[1] = L1;
              S.context.LocalId[2] = L2;
            }
        if (Mode == RunMode::Serial) {
          for (WorkItemState &S : Items) {
            currentWorkItem() = &S;
            Address(Pointers.data(), Scratch.data());
          }
          // Items dies at the end of this iteration, so the pointer to its last element must not
          // stay behind.
          currentWorkItem() = nullptr;
          continue;
        }
        GroupRun Run(unsigned(Items.size()), Group.maxSubgroupSize());
        std::vector<std::thread> Threads;
        for (WorkItemState &S : Items) {
          S.group = &Run;
          Threads.emplace_back([&S, Address, &Pointers, Size = Scratch.size()] {
            currentWorkItem() = &S;
            // Threads may return at the same time, so each needs its own result buffer instead of
            // the Scratch that serial runs reuse.
            std::vector<uint8_t> Own(Size);
            Address(Pointers.data(), Own.data());
            currentWorkItem() = nullptr;
          });
        }
        // The threads hold references to Items, Run and Pointers, so all must finish before this
        // group's objects go away.
        for (std::thread &T : Threads)
          T.join();
      }
}

// Callee must equal the string given when binding. Stubs bound under the same string have their
// calls joined in binding order, and each stub's lock is held while its calls are copied.
std::vector<RecordedCall> JitModule::stubCalls(StringRef Callee) const {
  std::vector<RecordedCall> Out;
  for (StubState &S : P->State.stubs)
    if (S.callee == Callee) {
      std::lock_guard<std::mutex> Lock(S.lock);
      for (const auto &Call : S.calls)
        Out.push_back({Call});
    }
  return Out;
}

SuiteModule::SuiteModule() = default;
SuiteModule::~SuiteModule() { reset(); }

void SuiteModule::compileText(StringRef Text, JitOptions Options) {
  reset();
  Ctx = std::make_unique<LLVMContext>();
  M = parseModule(*Ctx, Text);
  compile(std::move(Options));
}

void SuiteModule::compileFile(StringRef Path, JitOptions Options) {
  reset();
  Ctx = std::make_unique<LLVMContext>();
  M = loadModuleFile(*Ctx, Path);
  compile(std::move(Options));
}

void SuiteModule::compile(JitOptions Options) {
  // After a failed parse or load M is null and Jit stays null, which makes ok() false.
  if (M)
    Jit = std::make_unique<JitModule>(*M, std::move(Options));
}

// The module must go before the context that owns its types and constants. The compile functions
// call this first for the same reason, as assigning a new Ctx would otherwise destroy the old one
// under a live module.
void SuiteModule::reset() {
  Jit.reset();
  M.reset();
  Ctx.reset();
}

} // namespace pxc::jit
