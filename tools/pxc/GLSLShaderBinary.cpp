//===- GLSLShaderBinary.cpp - pxc's shader-binary cache options -----------===//
//
// pxc is the driver here: it has no per-shader driver data and no program
// data, so its binaries hold one shader (the single-shader form, which
// records the kind in the header) and its readers leave the driver-data
// callbacks out. The library's messages go through the user-mode services;
// pxc captures them and prints them with the status of the failed step.
//
//===----------------------------------------------------------------------===//
#include "GLSLShaderBinary.h"
#include "GLSLMode.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "shader_binary.h"
#include "srv_um.h"

#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"

#include <chrono>
#include <cstdlib>
#include <vector>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

// The binary type of a GLSL program's binary.
constexpr uint32_t BinaryTypeGLSL = 0;
// QZMBS_CreateBinary's flag of a single-shader binary.
constexpr uint32_t SingleShaderFlag = 1;
// Where the header keeps the kind of a single-shader binary (0xFF for a
// program's binary), and the size of the header.
constexpr uint32_t HeaderKindOffset = 10;
constexpr uint32_t HeaderBytes = 48;

void *allocate(size_t Size) { return std::malloc(Size ? Size : 1); }
void *reallocate(void *Block, size_t Size) { return std::realloc(Block, Size ? Size : 1); }
void release(void *Block) { std::free(Block); }

// What the reader allocated for an entry besides its own block.
void releaseEntryContents(QZMBSFreeCallback Release, GLSLInterfaceEntry *Entry) {
  Release(Entry->name);
  Release(Entry->typeName);
  Release(Entry->layouts);
  Release(Entry->dimensions);
  Release(Entry->words);
  Release(Entry->symbolText);
  for (uint32_t I = 0; I < Entry->memberCount && Entry->members; ++I)
    releaseEntryContents(Release, &Entry->members[I]);
  Release(Entry->members);
}

// The reader's blocks come from malloc, as GLSLFreeIntermediate frees them.
QZMBSReaderCallbacks readerCallbacks() {
  QZMBSReaderCallbacks Callbacks = {};
  Callbacks.allocateRaw = allocate;
  Callbacks.allocate = allocate;
  Callbacks.reallocate = reallocate;
  Callbacks.release = release;
  Callbacks.entryContentsRelease = releaseEntryContents;
  Callbacks.intermediateRelease = GLSLFreeIntermediate;
  return Callbacks;
}

// The library's messages of one step, captured from the user-mode services.
class CapturedMessages {
public:
  CapturedMessages() { KLDSRVDebugStartCapture(); }
  ~CapturedMessages() { KLDSRVDebugStopCapture(); }
  // Each message on its own line after "pxc: <file>: ", without the level
  // and the empty file name the library gives.
  void print(raw_ostream &Errors, StringRef Path) const {
    StringRef Text = KLDSRVDebugCapturedText();
    while (!Text.empty()) {
      auto [Line, Rest] = Text.split('\n');
      Text = Rest;
      if (size_t Start = Line.find("> "); Start != StringRef::npos)
        Line = Line.substr(Start + 2);
      Errors << "pxc: " << Path << ": " << Line << "\n";
    }
  }
};

int damaged(StringRef Path, const CapturedMessages &Messages, StringRef Step, uint32_t Status) {
  Messages.print(errs(), Path);
  errs() << "pxc: " << Path << ": " << Step << " failed with status " << Status << "\n";
  return ExitDamagedBinary;
}

// Adds the time from its making to its end to a total.
class ScopedTimer {
public:
  explicit ScopedTimer(double &Total) : Total(Total) {}
  ~ScopedTimer() {
    Total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  }

private:
  double &Total;
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

void printTokens(raw_ostream &Out, const GLSLIntermediate &Intermediate) {
  Out << "intermediate version " << Intermediate.languageVersion << ", " << Intermediate.tokenCount
      << " tokens, " << Intermediate.snapshotCount << " extension snapshots\n";
  for (uint32_t I = 0; I < Intermediate.tokenCount && Intermediate.tokens; ++I) {
    const GLSLIntermediateToken &Token = Intermediate.tokens[I];
    const char *Name = getTokenCodeName(Token.code);
    Out << "  " << I << ": " << Token.code << " " << (Name ? Name : "?");
    if (Token.text && *Token.text)
      Out << " \"" << Token.text << "\"";
    Out << "\n";
  }
}

} // namespace

bool writeShaderBinary(const GLSLCompiledProgram &Program, StringRef Path) {
  if (!Program.intermediate) {
    errs() << "pxc: the compile left no intermediate for the shader binary\n";
    return false;
  }
  const QZMBSWriterCallbacks Callbacks = {};
  const uint32_t Kind = Program.shaderKind;
  const uint64_t Identifier = 0;
  const GLSLCompiledProgram *Programs[] = {&Program};
  CapturedMessages Messages;
  uint32_t Size = 0;
  uint32_t Status = QZMBS_CreateBinary(&Callbacks, BinaryTypeGLSL, SingleShaderFlag, 1, &Kind,
                                       &Identifier, nullptr, Programs, nullptr, 0, &Size, nullptr);
  std::vector<uint8_t> Bytes(Size);
  if (Status == QZMBS_OK)
    Status = QZMBS_CreateBinary(&Callbacks, BinaryTypeGLSL, SingleShaderFlag, 1, &Kind, &Identifier,
                                nullptr, Programs, nullptr, Size, &Size, Bytes.data());
  if (Status != QZMBS_OK) {
    Messages.print(errs(), Path);
    errs() << "pxc: " << Path << ": writing the shader binary failed with status " << Status
           << "\n";
    return false;
  }
  std::error_code Error;
  raw_fd_ostream File(Path, Error);
  if (Error) {
    errs() << "pxc: cannot write " << Path << ": " << Error.message() << "\n";
    return false;
  }
  File.write(reinterpret_cast<const char *>(Bytes.data()), Size);
  return true;
}

int readShaderBinary(StringRef Path, KLDPolyvexContext *Context, ProgramPrinter Print,
                     bool Recompile, IntermediateCompiler Compile, bool ReportTime,
                     raw_ostream &Out) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> File =
      MemoryBuffer::getFile(Path, /*IsText=*/false, /*RequiresNullTerminator=*/false);
  if (!File) {
    errs() << "pxc: cannot read " << Path << ": " << File.getError().message() << "\n";
    return 1;
  }
  const void *Data = (*File)->getBufferStart();
  const uint64_t FileSize = (*File)->getBufferSize();
  if (FileSize > UINT32_MAX) {
    errs() << "pxc: " << Path << ": too large for a shader binary\n";
    return ExitDamagedBinary;
  }
  const auto Size = uint32_t(FileSize);
  // A single-shader binary names its kind in the header, a program's binary
  // 0xFF; what the header says is checked against the rest by the checks.
  const auto *Bytes = static_cast<const uint8_t *>(Data);
  const uint32_t HeaderKind = Size >= HeaderBytes ? Bytes[HeaderKindOffset] : 0xFF;
  const bool SingleShader = HeaderKind != 0xFF;

  CapturedMessages Messages;
  double ReadMs = 0;
  uint32_t Status = QZMBS_OK;
  {
    ScopedTimer Timer(ReadMs);
    Status = QZMBS_ValidateBinary(BinaryTypeGLSL, SingleShader, HeaderKind,
                                  /*CheckBuildTag=*/1, Data, Size);
  }
  if (Status != QZMBS_OK)
    return damaged(Path, Messages, "validation", Status);

  const QZMBSReaderCallbacks Callbacks = readerCallbacks();
  uint32_t Count = 0, Linked = 0;
  std::vector<uint32_t> Kinds, BlockCounts;
  std::vector<uint64_t> Identifiers;
  std::vector<uint8_t> Plain;
  {
    ScopedTimer Timer(ReadMs);
    Status = QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Data, Size, &Count, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, &Linked);
    Kinds.resize(Count);
    BlockCounts.resize(Count);
    Identifiers.resize(Count);
    Plain.resize(Count);
    if (Status == QZMBS_OK)
      Status = QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Data, Size, &Count, Kinds.data(),
                                                 Identifiers.data(), nullptr, BlockCounts.data(),
                                                 Plain.data(), &Linked);
  }
  if (Status != QZMBS_OK)
    return damaged(Path, Messages, "reading the general information", Status);

  if (!Recompile) {
    Out << "shader binary " << Size << " bytes, " << (SingleShader ? "single shader" : "program")
        << ", " << Count << (Count == 1 ? " shader" : " shaders") << ", " << Linked
        << " linked programs\n";
    for (uint32_t I = 0; I < Count; ++I)
      Out << "binary shader " << I << ": " << glslStageName(Kinds[I]) << ", identifier "
          << format_hex(Identifiers[I], 2) << ", " << BlockCounts[I]
          << (BlockCounts[I] == 1 ? " block" : " blocks") << (Plain[I] ? ", plain first" : "")
          << "\n";
  }

  int ExitStatus = 0;
  for (uint32_t I = 0; I < Count && ExitStatus == 0; ++I) {
    if (!Plain[I])
      continue;
    GLSLCompiledProgram *Program = nullptr;
    {
      ScopedTimer Timer(ReadMs);
      Status = QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, nullptr, Context, Data, Size, -1, I,
                                                    0, 0, &Program, nullptr);
    }
    if (Status != QZMBS_OK)
      return damaged(Path, Messages, "reading compiled shader " + std::to_string(I), Status);
    GLSLIntermediate *Intermediate = Program->intermediate;
    {
      ScopedTimer Timer(ReadMs);
      Status = Intermediate
                   ? QZMBS_DecodeGLSLIntermediate(&Callbacks, Program->interfaceTable, Intermediate)
                   : uint32_t(QZMBS_CORRUPT);
    }
    if (Status != QZMBS_OK) {
      QZMBS_FreeCompiledShader(&Callbacks, Context, Program, nullptr);
      return damaged(Path, Messages, "decoding the intermediate of shader " + std::to_string(I),
                     Status);
    }
    if (Recompile) {
      ExitStatus = Compile(Intermediate, Kinds[I]);
    } else {
      Print(Out, *Program);
      printTokens(Out, *Intermediate);
    }
    QZMBS_FreeCompiledShader(&Callbacks, Context, Program, nullptr);
  }
  if (ReportTime && ExitStatus == 0)
    errs() << "pxc: read back in " << format("%.3f", ReadMs) << " ms\n";
  return ExitStatus;
}

} // namespace tool
} // namespace pxc
