//===- ContainerFormat.h - The shader binary's header -----------*- C++ -*-===//
//
// A shader binary starts with a 48-byte big-endian header: magic, hash of
// everything after the header, version, kind and type, total size, format
// and core words, build tag and number, the two type words and the offsets
// of the program section, the program-data block and the linked-program
// list. The general-information section follows at 48.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"

#include <cstdint>

namespace pxc {
namespace qzmbs {

constexpr uint32_t BinaryMagic = 0x38B4FA10;
constexpr uint32_t BinaryVersion = 10;
constexpr uint32_t BinaryFormatWord = 0x8000;
constexpr uint32_t BinaryCoreRevision = 0x0100;
constexpr uint32_t BinaryBuildTag = 0x0A3E7E47;
constexpr uint32_t BinaryPlaceholder = 0xDEADBEEF;
constexpr uint32_t BinaryHeaderSize = 48;
// The shader count is one byte.
constexpr uint32_t MaxShaders = 255;
// A shader's block tag: the first block is the plain one, and the count.
constexpr uint32_t PlainBlockFlag = 0x8000;
constexpr uint32_t BlockCountMask = 0x7FFF;

// Byte offsets of the header's fields.
enum HeaderOffset : uint32_t {
  HO_Magic = 0,
  HO_Hash = 4,
  HO_Version = 8,
  HO_KindAndType = 10,
  HO_Size = 12,
  HO_FormatWord = 16,
  HO_CoreRevision = 18,
  HO_BuildTag = 20,
  HO_TypeWordA = 24,
  HO_BuildNumber = 28,
  HO_TypeWordB = 32,
  HO_ProgramSection = 36,
  HO_ProgramData = 40,
  HO_LinkedPrograms = 44,
};

// The two words that depend on the binary type; 0 for an unknown type.
uint32_t typeWordA(uint32_t BinaryType);
uint32_t typeWordB(uint32_t BinaryType);

// SuperFastHash of Length bytes with no early exit, unsigned trailing
// bytes and 0x8001 added at the end; the seed is the length.
uint32_t computeBinaryHash(const uint8_t *Bytes, uint32_t Length);

// The leading decimal number of Revision; BinaryBuildTag when it has none.
uint32_t buildRevisionOf(const char *Revision);
// That of the compiler's own revision string.
uint32_t getBuildRevision();

// Writes the header with placeholders for the hash, the size and the
// program-section offset. The kind of the first shader goes into the
// header only for a single-shader binary. 0, or the stream's status.
uint32_t writeBinaryHeader(QZMBSStream &Stream, uint32_t BinaryType, bool SingleShader,
                           uint32_t FirstKind);

// Patches the size (the position) and the hash into the header; the
// stream's status. A sizing pass has nothing to patch.
uint32_t finish(QZMBSStream &Stream);

} // namespace qzmbs
} // namespace pxc
