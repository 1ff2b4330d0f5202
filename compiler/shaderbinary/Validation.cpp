//===- Validation.cpp - Checks of a shader binary's header ----------------===//
//
// The driver checks a cached binary before it reads anything else from it.
// The checks run in a fixed order and stop at the first failure; most of
// them say why through the user-mode services.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"
#include "shaderbinary/Diagnostics.h"

using namespace pxc::qzmbs;

// Walks the header with one stream cursor, so every read fixes where the next one starts; adding,
// dropping or reordering a read shifts all the fields after it. The first mismatch decides the
// returned status.
extern "C" uint32_t QZMBS_ValidateBinary(uint32_t BinaryType, uint8_t SingleShader,
                                         uint32_t ExpectedKind, uint8_t CheckBuildTag,
                                         const void *Data, uint32_t Size) {
  if (!Data)
    return QZMBS_BAD_VALUE;
  if (Size < BinaryHeaderSize) {
    QZMBS_REPORT("QZMBS_CreateCompiledShader: The size of the shader is invalid. Corrupt binary!");
    return QZMBS_CORRUPT;
  }
  // The const_cast serves the stream's parameter type; the stream is used here for reading alone.
  QZMBSStream Stream = makeWriteStream(static_cast<uint8_t *>(const_cast<void *>(Data)), Size);
  uint32_t Magic = readU32(Stream);
  if (Magic != BinaryMagic) {
    QZMBS_REPORT("UnpackBinary: The magic number in the header should be 0x%X but it is 0x%X. "
                 "Corrupt binary!",
                 BinaryMagic, Magic);
    return QZMBS_CORRUPT;
  }
  const auto *Bytes = static_cast<const uint8_t *>(Data);
  // The hash covers the bytes after the header, so header fields need their own comparisons below.
  // The size check above keeps the subtraction from wrapping.
  if (readU32(Stream) != computeBinaryHash(Bytes + BinaryHeaderSize, Size - BinaryHeaderSize)) {
    QZMBS_REPORT("UnpackBinary: The hash in the binary header is wrong. Corrupt binary!");
    return QZMBS_CORRUPT;
  }
  if (readU16(Stream) != BinaryVersion) {
    QZMBS_REPORT("UnpackBinary: The binary version in the binary header is wrong. "
                 "Incompatible binary!");
    return QZMBS_INCOMPATIBLE;
  }
  // The high byte holds the kind and the low byte the type: a single shader of kind 4 and type 1
  // must store 0x0401. Other binaries must store 0xFF as the kind.
  uint32_t KindAndType = readU16(Stream);
  uint32_t WantedKind = SingleShader ? ExpectedKind & 0xFFFF : 0xFF;
  if (KindAndType >> 8 != WantedKind || (KindAndType & 0xFF) != (BinaryType & 0xFFFF)) {
    QZMBS_REPORT("UnpackBinary: The binary type in the binary header is wrong. "
                 "Incompatible binary!");
    return QZMBS_INCOMPATIBLE;
  }
  if (readU32(Stream) != Size) {
    QZMBS_REPORT("UnpackBinary: The binary size in the binary header is wrong. Corrupt binary!");
    return QZMBS_CORRUPT;
  }
  if (uint32_t Status = getStatus(Stream))
    return Status;
  if (readU16(Stream) != BinaryFormatWord)
    return QZMBS_INCOMPATIBLE;
  uint32_t Core = readU16(Stream);
  if (Core != BinaryCoreRevision) {
    QZMBS_REPORT("UnpackRevision: The Core revision is 0x%X but we expected 0x%X.", Core,
                 BinaryCoreRevision);
    return QZMBS_INCOMPATIBLE;
  }
  // Read even when it is not compared, because the cursor has to move past it to reach the type
  // words.
  uint32_t BuildTag = readU32(Stream);
  if (CheckBuildTag && BuildTag != BinaryBuildTag)
    return QZMBS_INCOMPATIBLE;
  // An unknown binary type has no type words: it never validates.
  uint32_t WordA = readU32(Stream);
  if (!typeWordA(BinaryType) || WordA != typeWordA(BinaryType))
    return QZMBS_INCOMPATIBLE;
  if (readU32(Stream) != getBuildRevision())
    return QZMBS_INCOMPATIBLE;
  uint32_t WordB = readU32(Stream);
  if (!typeWordB(BinaryType) || WordB != typeWordB(BinaryType))
    return QZMBS_INCOMPATIBLE;
  if (uint32_t Status = getStatus(Stream))
    return Status;
  if (SingleShader) {
    // Jumps back to the first byte after the header, which must be 1 in a single-shader binary.
    Stream.position = BinaryHeaderSize;
    if (readU8(Stream) != 1)
      return QZMBS_CORRUPT;
  }
  return QZMBS_OK;
}
