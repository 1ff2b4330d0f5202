//===- OCLBuildDriver.cpp - The common driver of the OpenCL entries -------===//
#include "api/ocl/OCLBuildDriver.h"

#include "api/ocl/BitstreamStructureCheck.h"
#include "api/ocl/OCLBuildLog.h"
#include "api/ocl/OCLCrashRecovery.h"
#include "api/ocl/OCLFrontEnd.h"
#include "api/ocl/OCLKernelGeneration.h"
#include "api/ocl/OCLOptions.h"
#include "api/ocl/ProgramConstantLimit.h"
#include "api/ocl/SPIRImport.h"
#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// Turns one OpenCL request into an LLVM module, stores its bitcode in the caller's program record
// and, for an executable, generates kernels. buildOCLProgram parses the options, lets obtainModule
// link, import or compile under crash recovery, then checks constants, adds metadata, writes the
// bitcode and records the options. ModuleResult carries the module and status between steps, and
// one log and one error channel serve the whole call. Metadata must be added before the bitcode is
// written, because a later link reads it back from the stored stream.
constexpr char DisableFPContract[] = "vem.disablefpcontract";
constexpr char OCLVersionNode[] = "opencl.ocl.version";

// The outcome of obtaining the module: a status other than success ends
// the call.
struct ModuleResult {
  int Status = OCL_STATUS_SUCCESS;
  std::unique_ptr<Module> M;
  // Only the OpenCL C path sets this; linked and imported modules carry the same fact as named
  // metadata instead.
  bool FPContractOff = false;
};

// What LLVM reported to the compile's channel, when this call has written
// no log yet.
void reportChannel(const CompileErrorChannel &Channel, OCLBuildLog &Log) {
  // A message already logged is more specific than the channel's, so it is kept.
  if (Channel.hasErrors() && Log.empty())
    Log.set(Channel.firstError());
}

// Parses each input program's stored bitcode into the shared context and merges it into the first
// one. The first bad input ends the link, and the modules merged so far are dropped with the local
// result.
ModuleResult linkPrograms(const OCLBuildRequest &Request, LLVMContext &Context,
                          const CompileErrorChannel &Channel, OCLBuildLog &Log) {
  ModuleResult Result;
  // An empty list reports a failed compile, whereas a null array or a null entry reports invalid
  // input.
  if (Request.sourceSize == 0) {
    Log.set("No input programs to link.");
    Result.Status = OCL_STATUS_COMPILE_FAILED;
    return Result;
  }
  // Failure is the preset status; it becomes success only after the loop has merged every input.
  Result.Status = OCL_STATUS_INVALID_INPUT;
  const auto *Inputs = static_cast<const ComputeProgram *const *>(Request.source);
  if (!Inputs) {
    Log.set("No input programs to link.");
    return Result;
  }
  for (uint32_t I = 0; I != Request.sourceSize; ++I) {
    const ComputeProgram *Input = Inputs[I];
    if (!Input) {
      Log.set("No input programs to link.");
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    }
    if (!Input->bitcode || Input->bitcodeSize == 0) {
      Log.set("An input program holds no compiled module.");
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    }
    // A null module needs no message here, since parseModuleBitcode logs the reason on each of its
    // failure paths.
    std::unique_ptr<Module> M =
        parseModuleBitcode(Context, Log, Input->bitcode, Input->bitcodeSize);
    if (!M)
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    // The first module becomes the link destination, so a single input passes through without the
    // linker.
    if (!Result.M) {
      Result.M = std::move(M);
      continue;
    }
    // Compares pointer sizes in bytes for address space 1: a module with 4-byte pointers cannot be
    // merged with one using 8-byte pointers.
    if (M->getDataLayout().getPointerSize(1) != Result.M->getDataLayout().getPointerSize(1)) {
      if (Log.empty())
        Log.set("Input programs target different architectures.");
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    }
    // linkModules returns true on error and consumes the source module either way.
    if (Linker::linkModules(*Result.M, std::move(M))) {
      reportChannel(Channel, Log);
      if (Log.empty())
        Log.set("Error in linking input programs.");
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    }
  }
  Result.Status = OCL_STATUS_SUCCESS;
  return Result;
}

ModuleResult obtainModule(const OCLBuildRequest &Request, const OCLOptions &Options, bool Link,
                          LLVMContext &Context, const CompileErrorChannel &Channel,
                          OCLBuildLog &Log) {
  if (Link)
    return linkPrograms(Request, Context, Channel, Log);
  ModuleResult Result;
  if (Options.Language == InputLanguage::SPIR) {
    Result.M = parseModuleBitcode(Context, Log, static_cast<const uint8_t *>(Request.source),
                                  Request.sourceSize);
    if (!Result.M || !importSPIRModule(*Result.M, Log, Request))
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    return Result;
  }
  // The SPIR language is tested first, so this flag selects SPIR-V only when the options did not
  // already choose SPIR.
  if (Options.Language == InputLanguage::SPIRV || (Request.flags0 & OCL_FLAGS0_SPIRV)) {
    Result.M = readSPIRVModule(Context, Request, Log);
    if (!Result.M || !importSPIRModule(*Result.M, Log, Request))
      return ModuleResult{OCL_STATUS_INVALID_INPUT, nullptr, false};
    return Result;
  }
  OCLFrontEndResult FrontEnd = compileOpenCLC(Request, Options, Context);
  // Diagnostics are logged whatever the status, so warnings from a successful compile also reach
  // the caller.
  if (!FrontEnd.Diagnostics.empty())
    Log.set(FrontEnd.Diagnostics);
  Result.Status = FrontEnd.Status;
  Result.M = std::move(FrontEnd.Module);
  Result.FPContractOff = FrontEnd.FPContractOff;
  return Result;
}

void addOCLVersion(Module &M, const OCLOptions &Options) {
  // A version already in the module, from an import or a link, wins over the one in the options.
  if (M.getNamedMetadata(OCLVersionNode))
    return;
  LLVMContext &Context = M.getContext();
  Type *I32 = Type::getInt32Ty(Context);
  Metadata *Operands[] = {ConstantAsMetadata::get(ConstantInt::get(I32, Options.CLVersion.Major)),
                          ConstantAsMetadata::get(ConstantInt::get(I32, Options.CLVersion.Minor))};
  // The node holds major and minor as two 32-bit integers, so version 1.2 is stored as {1, 2}.
  M.getOrInsertNamedMetadata(OCLVersionNode)->addOperand(MDNode::get(Context, Operands));
}

} // namespace

std::unique_ptr<Module> parseModuleBitcode(LLVMContext &Context, OCLBuildLog &Log,
                                           const uint8_t *Bytes, uint32_t Size) {
  // Applications hand stored bitcode back: its framing is checked before
  // LLVM's reader, which ends the process on some broken streams.
  const ArrayRef<uint8_t> Data(Bytes, Bytes ? Size : 0);
  std::string Broken;
  // Only data that looks like bitcode has its framing checked; anything else goes straight to
  // parseIR, which also accepts textual IR. Null Bytes count as empty input whatever Size says.
  if (looksLikeBitcode(Data) && !checkBitstreamStructure(Data, Broken)) {
    Log.set(Broken);
    return nullptr;
  }
  // A copy: the parser of textual IR needs a terminating NUL.
  std::unique_ptr<MemoryBuffer> Buffer = MemoryBuffer::getMemBufferCopy(
      StringRef(reinterpret_cast<const char *>(Bytes), Bytes ? Size : 0), "OCLInput");
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseIR(Buffer->getMemBufferRef(), Error, Context);
  if (!M) {
    Log.set(Error.getMessage());
    return nullptr;
  }
  // Outside input: LLVM without assertions would work on a broken module.
  std::string Message;
  raw_string_ostream OS(Message);
  // verifyModule returns true when the module is broken. Only the first line of its report is
  // logged.
  if (verifyModule(*M, &OS)) {
    OS.flush();
    Log.set(StringRef(Message).take_until([](char C) { return C == '\n'; }));
    return nullptr;
  }
  return M;
}

// Bits are only added to the two words, so those already in the record survive. With both words
// and all request flags zero, optimisation on, and both unsafe math and mad off, A becomes
// 0x40200109 and B becomes 0xD0.
void recordProgramOptions(ComputeProgram &Program, const OCLBuildRequest &Request,
                          const OCLOptions &Options, bool MadDisabled) {
  uint32_t A = Program.optionWordA | 0x00200008u;
  uint32_t B = Program.optionWordB | 0x10u;
  if (MadDisabled)
    B |= 0x40u;
  if (!Options.UnsafeMath) {
    A |= 0x40000000u;
    B |= 0x80u;
  }
  if (Options.OptDisabled) {
    A |= 0x4000u;
    B |= 0x01001000u;
  } else {
    A |= 0x100u;
  }
  if (Request.flags1 & OCL_FLAGS1_OPTION_B_BIT11)
    B |= 0x800u;
  if ((Request.flags0 & OCL_FLAGS0_DEBUG) || (Request.flags1 & OCL_FLAGS1_OPTION_A_BIT4))
    A |= 0x10u;
  if (Request.flags0 & OCL_FLAGS0_OPTION_A_BIT5)
    A |= 0x20u;
  // The bit is set only when both 0x80 and 0x02 are clear in the device flags; either one
  // suppresses it.
  if (!(Request.deviceFlags & 0x82u))
    A |= 1u;
  Program.optionWordA = A;
  Program.optionWordB = B;
  Program.deviceFlags = Request.deviceFlags;
  Program.memoryTransferFlags = Request.memoryTransferFlags;
  Program.tempRegisters = Options.TempRegisters;
  Program.sharedRegisters = Options.SharedRegisters;
  Program.unrollThreshold = uint32_t(Options.UnrollThreshold);
  // Bit 0 means optimisation is disabled, bit 1 debug, and bit 2 copies a request flag; the first
  // two together give 3.
  Program.programBits = uint8_t((Options.OptDisabled ? 1u : 0u) | (Options.Debug ? 2u : 0u) |
                                ((Request.flags0 & OCL_FLAGS0_PROGRAM_BIT2) ? 4u : 0u));
}

// Runs one compile, build or link and returns its status. A missing request or program is rejected
// before anything is logged, because the log lives in the program record.
int buildOCLProgram(OCLBuildRequest *Request, bool Build, bool Link) {
  if (!Request || !Request->program)
    return OCL_STATUS_INVALID_INPUT;
  ComputeProgram &Program = *Request->program;
  OCLBuildLog Log(&Program.log);

  OCLOptions Options;
  Options.parse(*Request);
  if (Options.Error) {
    Log.set(Options.Messages);
    return OCL_STATUS_INVALID_OPTIONS;
  }
  if (Options.Language == InputLanguage::SPIR && !Options.Remaining.empty()) {
    Log.set("Unhandled command line options: " + Options.Remaining);
    return OCL_STATUS_INVALID_OPTIONS;
  }

  // Context and channel are held by pointer so that the crash path can let go of them without
  // running destructors. The module is declared after them and is therefore destroyed first, while
  // its context still exists.
  auto OwnedContext = std::make_unique<LLVMContext>();
  LLVMContext &Context = *OwnedContext;
  auto OwnedChannel = std::make_unique<CompileErrorChannel>(Context);
  const CompileErrorChannel &Channel = *OwnedChannel;
  // Used when a step fails without a status of its own: a link blames its inputs, anything else
  // counts as a failed compile.
  const int StepFailure = Link ? OCL_STATUS_INVALID_INPUT : OCL_STATUS_COMPILE_FAILED;
  ModuleResult Obtained;
  std::string Crash;
  if (!runRecoverable(
          [&] { Obtained = obtainModule(*Request, Options, Link, Context, Channel, Log); },
          Crash)) {
    // Whatever the call was building may be half made: dropped, never
    // destroyed or reused.
    (void)Obtained.M.release();
    (void)OwnedChannel.release();
    (void)OwnedContext.release();
    Log.set(Crash);
    // Stored bitcode and SPIR-V are the caller's input; a source is ours to
    // compile.
    const bool ReadsInput = Link || Options.Language == InputLanguage::SPIR ||
                            Options.Language == InputLanguage::SPIRV ||
                            (Request->flags0 & OCL_FLAGS0_SPIRV);
    return ReadsInput ? OCL_STATUS_INVALID_INPUT : OCL_STATUS_COMPILE_FAILED;
  }
  // A success status is not enough: an error reported to the channel, or a missing module, also
  // ends the call, with StepFailure.
  if (Obtained.Status != OCL_STATUS_SUCCESS || !Obtained.M || Channel.hasErrors()) {
    reportChannel(Channel, Log);
    return Obtained.Status != OCL_STATUS_SUCCESS ? Obtained.Status : StepFailure;
  }
  Module &M = *Obtained.M;
  std::string TooLarge;
  if (!programConstantsFit(M, TooLarge)) {
    Log.set(TooLarge);
    return StepFailure;
  }

  // Contraction: a module marked before, or a pragma, disables mad.
  bool MadDisabled = !Options.MadEnabled || Obtained.FPContractOff;
  // The empty named node is the mark itself. It is saved with the bitcode, so linking this program
  // later finds it here and disables mad even if the link's own options allow it.
  if (M.getNamedMetadata(DisableFPContract))
    MadDisabled = true;
  else if (MadDisabled)
    M.getOrInsertNamedMetadata(DisableFPContract);
  addOCLVersion(M, Options);

  // The written stream goes before the kernels are generated; its copy
  // stays in the record.
  uint8_t *Copy = nullptr;
  size_t CopySize = 0;
  {
    // Module and string table only: the symbol table is a link-time
    // optimiser's index, which nothing that reads the stored module uses
    // (LLVM's readers build it when asked and it is missing).
    SmallVector<char, 0> Bitcode;
    Bitcode.reserve(256 * 1024);
    BitcodeWriter Writer(Bitcode);
    Writer.writeModule(M);
    Writer.writeStrtab();
    // Errors raised while writing also land in the channel, and checking here keeps a faulty
    // stream out of the record.
    if (Channel.hasErrors()) {
      reportChannel(Channel, Log);
      return StepFailure;
    }
    // The size is stored only together with its copy.
    Copy = static_cast<uint8_t *>(std::malloc(Bitcode.size()));
    if (!Copy) {
      Log.set(msg::OutOfMemory);
      return OCL_STATUS_COMPILE_FAILED;
    }
    std::memcpy(Copy, Bitcode.data(), Bitcode.size());
    CopySize = Bitcode.size();
  }

  // Only now, with nothing left to fail, does the record change.
  Program.bitcode = Copy;
  Program.bitcodeSize = uint32_t(CopySize);
  Program.openclVersion = Options.CLVersion.value();
  recordProgramOptions(Program, *Request, Options, MadDisabled);
  // A library request takes precedence over Build, so it is tagged BLIB and returns before kernel
  // generation.
  const char *Tag = Options.CreateLibrary ? "BLIB" : Build ? "BEXE" : "BOBJ";
  std::memcpy(Program.kindTag, Tag, sizeof(Program.kindTag));
  if (Options.CreateLibrary || !Build)
    return OCL_STATUS_SUCCESS;

  std::string Messages;
  // The record is already filled in at this point, so when generation fails the caller still has
  // the bitcode and options along with the error status.
  bool Generated = generateKernels(M, *Request, Options, MadDisabled, nullptr, Messages);
  // What generation reports follows what the front end said.
  if (!Messages.empty())
    Log.set(Log.empty() || !Program.log ? Messages : std::string(Program.log) + Messages);
  return Generated ? OCL_STATUS_SUCCESS : OCL_STATUS_KERNEL_GENERATION_FAILED;
}

} // namespace ocl
} // namespace pxc
