//===- ContainerWriter.cpp - Writing a whole shader binary ----------------===//
//
// The header, then per shader its general information (kind, identifier,
// the driver's data and the serialised intermediate), then per shader its
// compiled blocks, then the driver's program data. Lengths and offsets are
// written as placeholders and patched once their bytes are written.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ContainerFormat.h"
#include "shaderbinary/ProgramRecords.h"

#include <cstring>

using namespace pxc::qzmbs;

namespace {

// Turns the caller's parallel arrays into one binary. QZMBS_CreateBinary checks the arguments,
// gathers them in a BinaryContents and runs createBinaryBody over a stream that either only counts
// or fills the caller's buffer. The body is appended front to back, going back only to patch
// lengths and offsets, and finish comes last because the hash needs the final bytes. To learn the
// size, a caller runs it with a null buffer first, then again with the same contents and a buffer
// of that size.
constexpr uint32_t PlainBlockTag = 0x8001;

// A null array counts as no program for each shader.
const GLSLCompiledProgram *programOf(const GLSLCompiledProgram *const *Programs, uint32_t I) {
  return Programs ? Programs[I] : nullptr;
}

// Writes a length placeholder, then Body's bytes, and patches the length.
template <typename Writer> uint32_t writeFramed(QZMBSStream &Stream, Writer Body) {
  uint32_t LengthAt = Stream.position;
  writeU32(Stream, BinaryPlaceholder);
  if (uint32_t Status = Body())
    return Status;
  // The length leaves out its own four bytes: a placeholder at 100 with the body ending at 150
  // stores 46. After an overflow nothing is patched, and the stream's flag is left for a later
  // status check.
  if (Stream.buffer && !Stream.overflow)
    patchU32(Stream, LengthAt, Stream.position - LengthAt - 4);
  return QZMBS_OK;
}

// Borrows the caller's arrays and owns nothing. The arrays are indexed by shader; driverData and
// programs may be null as a whole, kinds and identifiers only when the count is 0.
struct BinaryContents {
  const QZMBSWriterCallbacks *callbacks;
  uint32_t type;
  uint32_t flags;
  uint32_t count;
  const uint32_t *kinds;
  const uint64_t *identifiers;
  void *const *driverData;
  const GLSLCompiledProgram *const *programs;
  const void *programData;
};

uint32_t createBinaryBody(const BinaryContents &C, QZMBSStream &Stream) {
  // Bit 0 selects the single-shader form: the header names the first shader's kind, and program
  // data is left out even if the caller passed some.
  bool SingleShader = C.flags & 1;
  if (uint32_t Status = writeBinaryHeader(Stream, C.type, SingleShader, C.count ? C.kinds[0] : 0))
    return Status;
  writeU8Range(Stream, C.count);
  for (uint32_t I = 0; I < C.count; ++I) {
    writeU8Range(Stream, C.kinds[I]);
    // High half first, the order in which readGeneralInfo puts the identifier together again.
    writeU32(Stream, uint32_t(C.identifiers[I] >> 32));
    writeU32(Stream, uint32_t(C.identifiers[I]));
    if (C.callbacks->driverDataWriter) {
      if (uint32_t Status =
              C.callbacks->driverDataWriter(C.driverData ? C.driverData[I] : nullptr, &Stream))
        return Status;
    } else {
      // Stands in for the driver's data. readDriverData skips exactly this one byte when it has no
      // reader, so both sides must agree on whether a callback exists.
      writeU8(Stream, 0);
    }
    const GLSLCompiledProgram *Program = programOf(C.programs, I);
    if (!Program) {
      // A zero length keeps the entry's shape, so a reader can skip a missing program like any
      // other intermediate.
      writeU32(Stream, 0);
      continue;
    }
    const auto *Intermediate =
        static_cast<const GLSLIntermediate *>(loadPointer(Program, PO_Intermediate));
    // A missing program is allowed, but a program without an intermediate fails the whole binary.
    if (uint32_t Status = writeFramed(Stream, [&] {
          return Intermediate ? GLSLWriteIntermediate(&Stream, Intermediate, Program)
                              : uint32_t(QZMBS_BAD_VALUE);
        }))
      return Status;
  }
  // The compiled blocks start where the last shader's general information ended, which is known
  // only now.
  patchU32(Stream, HO_ProgramSection, Stream.position);
  for (uint32_t I = 0; I < C.count; ++I) {
    const GLSLCompiledProgram *Program = programOf(C.programs, I);
    // The tag is the plain flag in the top bit plus a count of one block. A shader without a
    // program gets 0, and no length follows it.
    writeU16(Stream, Program ? PlainBlockTag : 0);
    if (Program)
      if (uint32_t Status =
              writeFramed(Stream, [&] { return writeCompiledShaderInfo(Program, Stream); }))
        return Status;
    if (uint32_t Status = getStatus(Stream))
      return Status;
  }
  if (C.programData && !SingleShader) {
    // The offset is stored even without a writer callback. The block is then empty and the offset
    // equals the end of the binary.
    patchU32(Stream, HO_ProgramData, Stream.position);
    if (uint32_t Status = getStatus(Stream))
      return Status;
    if (C.callbacks->programDataWriter)
      if (uint32_t Status = C.callbacks->programDataWriter(C.programData, &Stream))
        return Status;
  }
  return finish(Stream);
}

} // namespace

extern "C" uint32_t QZMBS_CreateBinary(const QZMBSWriterCallbacks *Callbacks, uint32_t BinaryType,
                                       uint32_t Flags, uint32_t Count, const uint32_t *Kinds,
                                       const uint64_t *Identifiers, void *const *DriverData,
                                       const GLSLCompiledProgram *const *Programs,
                                       const void *ProgramData, uint32_t BufferSize,
                                       uint32_t *OutSize, void *Buffer) {
  if (!Callbacks || (Count && (!Kinds || !Identifiers)))
    return QZMBS_BAD_VALUE;
  // The count has one byte; a truncated count would misparse every entry.
  if (Count > MaxShaders)
    return QZMBS_BAD_VALUE;
  // A program stored under another kind would be bound as that stage.
  for (uint32_t I = 0; Programs && I < Count; ++I)
    if (Programs[I] && Programs[I]->shaderKind != Kinds[I])
      return QZMBS_BAD_VALUE;
  BinaryContents Contents = {Callbacks,   BinaryType, Flags,    Count,      Kinds,
                             Identifiers, DriverData, Programs, ProgramData};
  if (!Buffer) {
    if (!OutSize)
      return QZMBS_BAD_VALUE;
    QZMBSStream Sizing = makeWriteStream(nullptr, 0);
    uint32_t Status = createBinaryBody(Contents, Sizing);
    *OutSize = Sizing.position;
    return Status;
  }
  // Clears the whole buffer, so any bytes after the end of the binary are zero.
  std::memset(Buffer, 0, BufferSize);
  QZMBSStream Stream = makeWriteStream(static_cast<uint8_t *>(Buffer), BufferSize);
  uint32_t Status = createBinaryBody(Contents, Stream);
  // A failed write leaves the caller's size untouched, whereas the sizing call stores the position
  // reached whatever the status.
  if (Status == QZMBS_OK && OutSize)
    *OutSize = Stream.position;
  return Status;
}
