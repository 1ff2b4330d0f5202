//===- CompiledShaderUnpack.cpp - One compiled shader out of a binary -----===//
//
// Finds a shader's compiled block, in the program section or in a linked
// entry, plain or by its variant key, and rebuilds the program from it. A
// plain program also gets the shader's intermediate, still raw. Every exit
// that does not hand the tracked blocks to the caller releases them.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ContainerFormat.h"
#include "shaderbinary/ProgramRecords.h"

using namespace pxc::qzmbs;

namespace {

// Moves past a u32 length and that many bytes.
void skipFramed(QZMBSStream &Stream) {
  uint32_t Length = readU32(Stream);
  if (!Stream.overflow)
    skip(Stream, Length);
}

// Moves to the tag of shader ShaderIndex and reads it; 0 or a status.
uint32_t findShaderTag(QZMBSStream &Stream, int32_t LinkedIndex, uint32_t ShaderIndex,
                       uint32_t &Tag) {
  uint32_t ShaderCount;
  if (LinkedIndex < 0) {
    seek(Stream, BinaryHeaderSize);
    ShaderCount = readU8(Stream);
    seek(Stream, HO_ProgramSection);
    seek(Stream, readU32(Stream));
  } else {
    seek(Stream, HO_LinkedPrograms);
    uint32_t ListOffset = readU32(Stream);
    if (Stream.overflow)
      return getStatus(Stream);
    if (!ListOffset)
      return QZMBS_BAD_VALUE;
    seek(Stream, ListOffset);
    uint32_t Count = readU32(Stream);
    if (Stream.overflow)
      return getStatus(Stream);
    if (uint32_t(LinkedIndex) >= Count)
      return QZMBS_BAD_VALUE;
    for (int32_t I = 0; I < LinkedIndex && !Stream.overflow; ++I)
      skipFramed(Stream);
    skip(Stream, 4); // the entry's length
    skip(Stream, 4); // the information length
    ShaderCount = readU8(Stream);
    // Back to the information block's start, then past it.
    if (!Stream.overflow) {
      Stream.position -= 5;
      skipFramed(Stream);
    }
    skip(Stream, 4); // the shaders' length
  }
  if (Stream.overflow)
    return getStatus(Stream);
  if (ShaderIndex >= ShaderCount)
    return QZMBS_BAD_VALUE;
  for (uint32_t I = 0; I < ShaderIndex && !Stream.overflow; ++I) {
    uint32_t Blocks = readU16(Stream) & BlockCountMask;
    for (uint32_t B = 0; B < Blocks && !Stream.overflow; ++B)
      skipFramed(Stream);
  }
  Tag = readU16(Stream);
  return getStatus(Stream);
}

// Skips the driver data of one shader entry; 0 or the reader's status.
uint32_t skipDriverData(const QZMBSReaderCallbacks &Callbacks, QZMBSStream &Stream) {
  if (Callbacks.driverDataReader)
    return Callbacks.driverDataReader(&Callbacks, &Stream, nullptr);
  skip(Stream, 1);
  return QZMBS_OK;
}

// Reads the kind that shader ShaderIndex is stored under: in the general
// information, or in the linked entry's information block; 0 or a status.
uint32_t findShaderKind(const QZMBSReaderCallbacks &Callbacks, QZMBSStream &Stream,
                        int32_t LinkedIndex, uint32_t ShaderIndex, uint32_t &Kind) {
  if (LinkedIndex < 0) {
    seek(Stream, BinaryHeaderSize);
  } else {
    seek(Stream, HO_LinkedPrograms);
    uint32_t ListOffset = readU32(Stream);
    if (Stream.overflow || !ListOffset)
      return Stream.overflow ? getStatus(Stream) : uint32_t(QZMBS_BAD_VALUE);
    seek(Stream, ListOffset);
    uint32_t Count = readU32(Stream);
    if (!Stream.overflow && uint32_t(LinkedIndex) >= Count)
      return QZMBS_BAD_VALUE;
    for (int32_t I = 0; I < LinkedIndex && !Stream.overflow; ++I)
      skipFramed(Stream);
    skip(Stream, 8); // the entry's and the information's lengths
  }
  uint32_t Count = readU8(Stream);
  if (Stream.overflow)
    return getStatus(Stream);
  if (ShaderIndex >= Count)
    return QZMBS_BAD_VALUE;
  for (uint32_t I = 0;; ++I) {
    Kind = readU8(Stream);
    skip(Stream, 8); // the identifier
    if (I == ShaderIndex)
      return getStatus(Stream);
    if (uint32_t Status = skipDriverData(Callbacks, Stream))
      return Status;
    if (LinkedIndex < 0)
      skipFramed(Stream); // the intermediate
    if (Stream.overflow)
      return getStatus(Stream);
  }
}

// Reads the intermediate of general-information entry ShaderIndex as a raw
// record; 0 or a status.
uint32_t readRawIntermediate(const QZMBSReaderCallbacks &Callbacks, QZMBSStream &Stream,
                             uint32_t ShaderIndex, GLSLIntermediate *&Out) {
  seek(Stream, BinaryHeaderSize);
  uint32_t Count = readU8(Stream);
  if (Stream.overflow)
    return getStatus(Stream);
  if (ShaderIndex >= Count)
    return QZMBS_BAD_VALUE;
  for (uint32_t I = 0;; ++I) {
    skip(Stream, 9); // kind and identifier
    if (uint32_t Status = skipDriverData(Callbacks, Stream))
      return Status;
    uint32_t Length = readU32(Stream);
    if (Stream.overflow)
      return getStatus(Stream);
    if (I == ShaderIndex)
      return GLSLReadIntermediate(&Stream, Length, &Out);
    skip(Stream, Length);
  }
}

} // namespace

extern "C" uint32_t QZMBS_UnpackCompiledShaderFromBinary(
    const QZMBSReaderCallbacks *Callbacks, const QZMBSWriterCallbacks *WriterCallbacks,
    KLDPolyvexContext *Context, const void *Data, uint32_t Size, int32_t LinkedIndex,
    uint32_t ShaderIndex, uint32_t Key, uint64_t VariantKey, GLSLCompiledProgram **OutProgram,
    void **OutHandle) {
  if (!OutProgram)
    return QZMBS_BAD_VALUE;
  *OutProgram = nullptr;
  if (OutHandle)
    *OutHandle = nullptr;
  if (!Callbacks || !Data || !Callbacks->allocate || !Callbacks->release)
    return QZMBS_BAD_VALUE;
  if (VariantKey && (!WriterCallbacks || !WriterCallbacks->variantKeyMatcher ||
                     !Callbacks->variantKeyReader || !Callbacks->variantKeyRelease))
    return QZMBS_BAD_VALUE;
  QZMBSStream Stream;
  if (!makeReadStream(Stream, Data, Size, Callbacks->allocateRaw, Callbacks->allocate,
                      Callbacks->reallocate, Callbacks->release))
    return QZMBS_SHORT_OR_NO_MEMORY;
  auto Fail = [&](uint32_t Status) {
    freeTracked(Stream);
    return Status;
  };

  // A program is bound as the kind it is stored under: a record of another
  // kind was not written by this library.
  uint32_t StoredKind = 0;
  if (uint32_t Status = findShaderKind(*Callbacks, Stream, LinkedIndex, ShaderIndex, StoredKind))
    return Fail(Status);
  auto OtherKind = [&](const GLSLCompiledProgram *Program) {
    return loadU32(Program, PO_Kind) != StoredKind;
  };

  uint32_t Tag = 0;
  if (uint32_t Status = findShaderTag(Stream, LinkedIndex, ShaderIndex, Tag))
    return Fail(Status);
  uint32_t Blocks = Tag & BlockCountMask;

  if (VariantKey) {
    uint32_t First = 0;
    if (Tag & PlainBlockFlag) {
      skipFramed(Stream);
      First = 1;
    }
    for (uint32_t B = First; B < Blocks; ++B) {
      uint32_t Length = readU32(Stream);
      if (uint32_t Status = getStatus(Stream))
        return Fail(Status);
      if (!fits(Stream, Length))
        return Fail(QZMBS_SHORT_OR_NO_MEMORY);
      uint64_t End = uint64_t(Stream.position) + Length;
      void *Handle = nullptr;
      if (uint32_t Status = Callbacks->variantKeyReader(Callbacks, &Stream, Key, &Handle))
        return Fail(Status);
      if (!WriterCallbacks->variantKeyMatcher(WriterCallbacks, Key, VariantKey, Handle)) {
        Callbacks->variantKeyRelease(Callbacks, Key, Handle);
        seek(Stream, End);
        continue;
      }
      if (!OutHandle) {
        Callbacks->variantKeyRelease(Callbacks, Key, Handle);
        Handle = nullptr;
      }
      GLSLCompiledProgram *Program = nullptr;
      uint32_t Status = readCompiledShader(Context, Stream, &Program);
      if (Status == QZMBS_OK && (Stream.position > End || OtherKind(Program))) {
        releaseUntrackedParts(Context, Program, Callbacks->release);
        Status = QZMBS_CORRUPT; // the record ran past its block, or is misfiled
      }
      if (Status != QZMBS_OK) {
        if (Handle)
          Callbacks->variantKeyRelease(Callbacks, Key, Handle);
        return Fail(Status);
      }
      releaseTrackingStack(Stream);
      *OutProgram = Program;
      if (OutHandle)
        *OutHandle = Handle;
      return QZMBS_OK;
    }
    // No block has the key: nothing to hand over.
    return Fail(getStatus(Stream));
  }

  if (!(Tag & PlainBlockFlag) || !Blocks)
    return Fail(QZMBS_BAD_VALUE);
  uint32_t Length = readU32(Stream);
  if (uint32_t Status = getStatus(Stream))
    return Fail(Status);
  if (!fits(Stream, Length))
    return Fail(QZMBS_SHORT_OR_NO_MEMORY);
  uint64_t End = uint64_t(Stream.position) + Length;
  GLSLCompiledProgram *Program = nullptr;
  if (uint32_t Status = readCompiledShader(Context, Stream, &Program))
    return Fail(Status);
  GLSLIntermediate *Intermediate = nullptr;
  uint32_t Status = Stream.position > End || OtherKind(Program)
                        ? uint32_t(QZMBS_CORRUPT)
                        : readRawIntermediate(*Callbacks, Stream, ShaderIndex, Intermediate);
  if (Status != QZMBS_OK) {
    releaseUntrackedParts(Context, Program, Callbacks->release);
    return Fail(Status);
  }
  store<void *>(Program, PO_Intermediate, Intermediate);
  releaseTrackingStack(Stream);
  *OutProgram = Program;
  return QZMBS_OK;
}
