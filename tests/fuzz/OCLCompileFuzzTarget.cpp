//===- OCLCompileFuzzTarget.cpp - One input into OCLCompileProgram --------===//
//
// See OCLCompileFuzzTarget.h for the input format and the checks.
//
//===----------------------------------------------------------------------===//
#include "OCLCompileFuzzTarget.h"

#include "ocl_compiler.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace oclfuzz {

namespace {

// Decodes one input into a build request, runs OCLCompileProgram on it and describes the first
// check that fails. The caller's record is filled with marker values and copied before the call,
// as is the request, so that later comparisons show what the entry changed. A failed compile is
// then held against the copy, while a successful one has its bitcode parsed and verified. Blocks
// are told apart by pointer: whatever differs from the old log and old bitcode counts as stored by
// the entry and is freed at the end.
constexpr char FuzzHeaderName[] = "fuzz_common.h";
constexpr char FuzzHeaderText[] = "#pragma once\n"
                                  "typedef struct { float4 a; int b[3]; } FuzzPair;\n"
                                  "#define FUZZ_SCALE 2.5f\n"
                                  "inline float fuzzTwice(float x) { return x * FUZZ_SCALE; }\n";

// The caller's state before the call, in blocks of its own.
constexpr uint8_t CallerBitcode[] = {'o', 'l', 'd', ' ', 'b', 'c', 0, 1};
// Copies and comparisons use sizeof, so the terminating NUL is covered too: 17 bytes for 16
// characters.
constexpr char CallerLog[] = "the caller's log";

bool isDocumentedCompileStatus(int Status) {
  return Status == OCL_STATUS_SUCCESS || Status == OCL_STATUS_COMPILE_FAILED ||
         Status == OCL_STATUS_INVALID_OPTIONS || Status == OCL_STATUS_INVALID_INPUT;
}

// Empty when Bitcode parses into a module the verifier accepts.
std::string checkStoredModule(const uint8_t *Bitcode, uint32_t Size) {
  llvm::LLVMContext Context;
  // The last argument says that no NUL follows the bytes, which holds for a block of exactly Size
  // bytes. The buffer refers to the entry's memory without copying it, so this check has to run
  // before that block is freed.
  auto Buffer = llvm::MemoryBuffer::getMemBuffer(
      llvm::StringRef(reinterpret_cast<const char *>(Bitcode), Size), "stored", false);
  auto ModuleOrErr = llvm::parseBitcodeFile(Buffer->getMemBufferRef(), Context);
  if (!ModuleOrErr)
    return "the stored bitcode does not parse: " + llvm::toString(ModuleOrErr.takeError());
  std::string Message;
  llvm::raw_string_ostream OS(Message);
  // verifyModule returns true when the module is broken, not when it is good.
  if (llvm::verifyModule(**ModuleOrErr, &OS))
    return "the stored module fails the verifier: " + OS.str();
  return "";
}

// The request stays as the caller made it, but for the documented field that
// the -dma-* options OR their bits into.
bool changedRequest(const OCLBuildRequest &After, const OCLBuildRequest &Before) {
  // Copying with memcpy carries padding bytes along, which plain assignment need not do; memcmp
  // could otherwise report a difference in padding alone.
  OCLBuildRequest Masked;
  std::memcpy(&Masked, &After, sizeof(Masked));
  Masked.memoryTransferFlags = Before.memoryTransferFlags;
  return std::memcmp(&Masked, &Before, sizeof(Masked)) != 0;
}

} // namespace

std::string compileOneInput(const uint8_t *Data, size_t Size, int *StatusOut) {
  if (StatusOut)
    *StatusOut = -1;
  // There is no flag byte to read, so nothing is compiled and the status stays -1.
  if (Size < 1)
    return "";
  const uint8_t Flags = Data[0];
  std::string Rest(reinterpret_cast<const char *>(Data + 1), Size - 1);
  // Only the first NUL separates. Bytes 02 "-g" 00 "a" 00 "b" give the options "-g" and a
  // three-byte source with a NUL inside. If the NUL comes right after the flag byte, the options
  // are empty but still present.
  size_t Nul = Rest.find('\0');
  bool HasOptions = Nul != std::string::npos;
  std::string Options = HasOptions ? Rest.substr(0, Nul) : "";
  std::string Source = HasOptions ? Rest.substr(Nul + 1) : Rest;

  // The caller's record: old bitcode, log, tag and option words it owns.
  ComputeProgram Program;
  // Zeroing the whole object fixes its padding as well, which the memcmp on the failure path
  // relies on.
  std::memset(&Program, 0, sizeof(Program));
  auto *OldBitcode = static_cast<uint8_t *>(std::malloc(sizeof(CallerBitcode)));
  auto *OldLog = static_cast<char *>(std::malloc(sizeof(CallerLog)));
  // Running out of memory here says nothing about the compiler, so it is not reported as a
  // problem; free accepts the null one of the two.
  if (!OldBitcode || !OldLog) {
    std::free(OldBitcode);
    std::free(OldLog);
    return "";
  }
  std::memcpy(OldBitcode, CallerBitcode, sizeof(CallerBitcode));
  std::memcpy(OldLog, CallerLog, sizeof(CallerLog));
  Program.bitcode = OldBitcode;
  Program.bitcodeSize = sizeof(CallerBitcode);
  // The tag is four bytes without a terminator, hence memcpy here and explicit lengths of 4 below.
  std::memcpy(Program.kindTag, "OLD!", 4);
  Program.log = OldLog;
  Program.openclVersion = 990;
  Program.optionWordA = 0x5a5a0001;
  Program.optionWordB = 0x5a5a0002;
  Program.optionWordC = 0x5a5a0003;
  Program.deviceFlags = 0x5a5a0004;
  Program.memoryTransferFlags = 0x5a5a0005;
  Program.tempRegisters = 11;
  Program.sharedRegisters = 12;
  Program.unrollThreshold = 13;
  Program.programBits = 0xa5;
  ComputeProgram Before;
  // The copy must come after the last assignment to Program, or a field set later would look like
  // a change made by the entry.
  std::memcpy(&Before, &Program, sizeof(Before));

  const char *HeaderNames[] = {FuzzHeaderName};
  const char *HeaderTexts[] = {FuzzHeaderText};
  // The size leaves out the literal's terminating NUL.
  const uint32_t HeaderSizes[] = {uint32_t(sizeof(FuzzHeaderText) - 1)};
  OCLBuildRequest Request;
  std::memset(&Request, 0, sizeof(Request));
  Request.defaultSharedRegisters = 16;
  Request.defaultTempRegisters = 32;
  Request.deviceFlags = 0x7;
  Request.flags1 = (Flags & 1) ? OCL_FLAGS1_32BIT_DEVICE : 0;
  Request.flags2 = (Flags & 2) ? OCL_FLAGS2_FP64 : 0;
  if (Flags & 4) {
    Request.headerCount = 1;
    Request.headerNames = HeaderNames;
    Request.headerTexts = HeaderTexts;
    Request.headerSizes = HeaderSizes;
  }
  // The request points into Source and Options, so neither string may change or go away before the
  // call returns. The size counts NULs inside the source.
  Request.source = Source.c_str();
  Request.sourceSize = uint32_t(Source.size());
  Request.options = HasOptions ? Options.c_str() : nullptr;
  Request.program = &Program;
  OCLBuildRequest RequestBefore;
  std::memcpy(&RequestBefore, &Request, sizeof(Request));

  int Status = OCLCompileProgram(&Request);
  if (StatusOut)
    *StatusOut = Status;

  // The checks form a chain in which the first failure wins. They read the old blocks and the
  // entry's blocks, so all of them precede the frees.
  std::string Problem;
  if (!isDocumentedCompileStatus(Status))
    Problem = "undocumented status " + std::to_string(Status);
  else if (changedRequest(Request, RequestBefore))
    Problem = "the entry changed the request";
  else if (std::memcmp(OldLog, CallerLog, sizeof(CallerLog)) != 0 ||
           std::memcmp(OldBitcode, CallerBitcode, sizeof(CallerBitcode)) != 0)
    Problem = "the entry wrote into the caller's log or bitcode";
  else if (Status != OCL_STATUS_SUCCESS) {
    if (!Program.log || Program.log == OldLog || !*Program.log)
      Problem = "status " + std::to_string(Status) + " without a log of its own";
    // Everything but the log stays as the caller left it.
    ComputeProgram After;
    // Only the log pointer is put back before comparing. The bitcode pointer takes part, so a
    // failed compile that replaced the bitcode is reported.
    std::memcpy(&After, &Program, sizeof(After));
    After.log = Before.log;
    if (Problem.empty() && std::memcmp(&After, &Before, sizeof(After)) != 0)
      Problem = "status " + std::to_string(Status) + " changed the caller's record";
  } else {
    // A new, non-empty block is required before checkStoredModule may read it.
    if (Program.bitcode == OldBitcode || !Program.bitcode || Program.bitcodeSize == 0)
      Problem = "success without bitcode";
    else if (std::memcmp(Program.kindTag, "BOBJ", 4) != 0 &&
             std::memcmp(Program.kindTag, "BLIB", 4) != 0)
      Problem = "success with the tag " + std::string(Program.kindTag, 4);
    else
      Problem = checkStoredModule(Program.bitcode, Program.bitcodeSize);
    if (Program.log && Program.log != OldLog)
      (void)std::strlen(Program.log); // a string, for the sanitizers
  }
  // The log text is copied into the message now because the block is freed next.
  if (!Problem.empty() && Program.log && Program.log != OldLog)
    Problem += "\nlog: " + std::string(Program.log);

  // The caller frees what it owns, and what the entry stored.
  if (Program.log != OldLog)
    std::free(Program.log);
  // The old blocks are freed once, below; without this comparison an unchanged pointer would be
  // freed twice.
  if (Program.bitcode != OldBitcode)
    std::free(Program.bitcode);
  std::free(OldLog);
  std::free(OldBitcode);
  return Problem;
}

} // namespace oclfuzz
} // namespace pxc
