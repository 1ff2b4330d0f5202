//===- ShaderBinaryFuzzTarget.cpp - Shader binaries from outside ----------===//
#include "ShaderBinaryFuzzTarget.h"

#include "../unit/shaderbinary/ProgramFixtures.h"
#include "../unit/shaderbinary/TwoPassWriter.h"
#include "ShaderBinaryFuzzSupport.h"

#include "glsl/frontend/support/StringArena.h"
#include "kld_polyvex.h"
#include "shader_binary.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"
#include "shaderbinary/IntermediateCodec.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace pxc {
namespace sbfuzz {

namespace {

using namespace qzmbs;

// The hand-framed intermediates are written and decoded against this same table, so its order
// matters to both sides. Its length is repeated as 3 at both uses and must grow with it.
const char *const InterfaceNamesOfSeeds[] = {"colour", "tint", "data"};

// Reads and decodes every shader's intermediate, walking the section as a
// driver without a driver-data reader would.
uint32_t decodeIntermediates(const uint8_t *Data, uint32_t Size) {
  QZMBSStream Stream;
  if (!makeReadStream(Stream, Data, Size, countedAllocate, countedAllocate, countedReallocate,
                      countedRelease))
    return 0;
  uint32_t Decoded = 0;
  seek(Stream, BinaryHeaderSize);
  uint32_t Count = readU8(Stream);
  for (uint32_t I = 0; I < Count && !Stream.overflow; ++I) {
    // Nine bytes are the kind byte and the two identifier words that the seeds write for each
    // shader. The driver data's length byte and its bytes follow, then the intermediate's length.
    skip(Stream, 9);
    skip(Stream, uint64_t(readU8(Stream)));
    uint32_t Length = readU32(Stream);
    // A length of 0 means a shader without an intermediate. After an overflow the loop's own
    // condition ends the walk.
    if (Stream.overflow || !Length)
      continue;
    GLSLIntermediate *Raw = nullptr;
    if (GLSLReadIntermediate(&Stream, Length, &Raw) != QZMBS_OK) {
      // A failed read must not hand out a record, since nobody would free it.
      if (Raw)
        __builtin_trap();
      continue;
    }
    QZMBSStream Bytes;
    makeReadStream(Bytes, Raw->buffer, Raw->bufferLength, nullptr, countedAllocate,
                   countedReallocate, countedRelease);
    InterfaceNames Names = {InterfaceNamesOfSeeds, 3};
    uint32_t Status = decodeIntermediate(Bytes, Names, *Raw);
    // Success must have dropped the raw buffer and failure must have kept it; either mismatch
    // traps.
    if ((Status == QZMBS_OK) != (Raw->buffer == nullptr))
      __builtin_trap(); // decoded, or still raw
    // Decoded records are freed as the front end frees them.
    if (Status == QZMBS_OK) {
      ++Decoded;
      for (uint32_t T = 0; T < Raw->tokenCount; ++T)
        if (!Raw->tokens[T].text)
          __builtin_trap();
      // GLSLFreeIntermediate does not go through the counted release, so its blocks are taken off
      // by hand: the record and, where present, tokens and snapshots. A record with tokens but no
      // snapshots takes off 2. This must come before the call, which ends the record's life.
      liveBlocks() -= (Raw->tokens != nullptr) + (Raw->snapshots != nullptr) + 1;
      GLSLFreeIntermediate(&Raw);
    } else {
      countedRelease(Raw->buffer);
      countedRelease(Raw);
    }
  }
  // Has to happen before readOneBinary compares the live count with zero.
  releaseTrackingStack(Stream);
  return Decoded;
}

// Unpacks each shader plain, by key and from the first linked entry, and
// decodes every intermediate that comes with a program. Returns the number
// of intermediates decoded.
uint32_t unpackCompiledShaders(const uint8_t *Data, uint32_t Size) {
  QZMBSReaderCallbacks Callbacks = countedReaderCallbacks();
  // The shader count is the byte right behind the header, taken from the input unchecked, so it
  // may promise more shaders than there are. The loop stops at four, which keeps an input to at
  // most 16 unpacks.
  uint32_t Count = Size > BinaryHeaderSize ? Data[BinaryHeaderSize] : 0;
  uint32_t Decoded = 0;
  for (uint32_t I = 0; I < Count && I < 4; ++I) {
    for (int32_t Linked : {-1, 0}) {
      for (uint64_t Key : {uint64_t(0), uint64_t(0x100 + I)}) {
        GLSLCompiledProgram *Program = nullptr;
        void *Handle = nullptr;
        uint32_t Status =
            QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &SeedWriterCallbacks, nullptr, Data,
                                                 Size, Linked, I, I, Key, &Program, &Handle);
        if (Status != QZMBS_OK && (Program || Handle))
          __builtin_trap(); // nothing is handed out on failure
        if (!Program)
          continue;
        auto *Raw = static_cast<GLSLIntermediate *>(loadPointer(Program, PO_Intermediate));
        if (Raw) {
          // Decodes against the program's own interface table, not the fixed names used for the
          // hand-framed seeds.
          Status = QZMBS_DecodeGLSLIntermediate(
              &Callbacks,
              static_cast<const GLSLInterfaceTable *>(loadPointer(Program, PO_InterfaceTable)),
              Raw);
          if ((Status == QZMBS_OK) != (Raw->buffer == nullptr))
            __builtin_trap(); // decoded, or still raw
          Decoded += Status == QZMBS_OK;
        }
        // Runs whether or not the decode worked, so a program with a raw intermediate is freed as
        // well.
        QZMBS_FreeCompiledShader(&Callbacks, nullptr, Program, Handle);
      }
    }
  }
  return Decoded;
}

} // namespace

// Drives one input through validation, general info, program data and both decoding walks, then
// checks that every counted block came back. The result is the number of intermediates decoded,
// which the replay test compares with the shader count.
uint32_t readOneBinary(const uint8_t *Input, size_t InputSize) {
  // The entries take 32-bit sizes, and a cut-off size would describe another input.
  if (InputSize > UINT32_MAX)
    return 0;
  std::vector<uint8_t> Bytes(Input, Input + InputSize);
  uint32_t Size = uint32_t(InputSize);
  // Runs the writer's closing step over a private copy, with the position at the end as after a
  // full write, so that what finish puts into the header belongs to the changed bytes. Input too
  // short for a header stays as it is.
  if (Size >= BinaryHeaderSize) {
    QZMBSStream Header = makeWriteStream(Bytes.data(), Size);
    Header.position = Size;
    finish(Header);
  }
  // The count belongs to the whole process, so a leftover from an earlier input must not be blamed
  // on this one.
  liveBlocks() = 0;
  // The expected type is the input's own byte 11, and the second call also takes byte 10 from it.
  // Shorter inputs use 0.
  uint32_t Type = Size > 11 ? Bytes[11] : 0;
  QZMBS_ValidateBinary(Type, 0, 0, 1, Bytes.data(), Size);
  QZMBS_ValidateBinary(Type, 1, Size > 10 ? Bytes[10] : 0, 0, Bytes.data(), Size);

  QZMBSReaderCallbacks Callbacks = {};
  Callbacks.allocateRaw = countedAllocate;
  Callbacks.allocate = countedAllocate;
  Callbacks.reallocate = countedReallocate;
  Callbacks.release = countedRelease;
  Callbacks.driverDataReader = readDriverData;
  Callbacks.driverDataRelease = releaseDriverData;
  Callbacks.programDataReader = countedReaderCallbacks().programDataReader;
  // The shader count is a single byte, at most 255, so 256 slots hold any count the input can
  // claim. DriverData starts as null because all its slots are scanned below, filled or not.
  uint32_t Count = 0, Linked = 0, Kinds[256], Blocks[256];
  uint64_t Identifiers[256];
  void *DriverData[256] = {};
  uint8_t Plain[256];
  uint32_t Status =
      QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), Size, &Count, Kinds, Identifiers,
                                        DriverData, Blocks, Plain, &Linked);
  for (uint32_t I = 0; I < 256; ++I) {
    if (Status != QZMBS_OK && DriverData[I])
      __builtin_trap(); // released on failure
    countedRelease(DriverData[I]);
  }
  char *ProgramText = nullptr;
  Status = QZMBS_UnpackProgramDataFromBinary(&Callbacks, Bytes.data(), Size, &ProgramText);
  if (Status == QZMBS_OK)
    countedRelease(ProgramText);
  uint32_t Decoded = decodeIntermediates(Bytes.data(), Size);
  Decoded += unpackCompiledShaders(Bytes.data(), Size);
  // Trapping turns a leak into a crash that the fuzzer can report.
  if (liveBlocks() != 0 || KLDStandInLiveHwPrograms() != 0)
    __builtin_trap();
  return Decoded;
}

std::vector<std::vector<uint8_t>> shaderBinarySeeds() {
  using Tokens = std::vector<std::pair<uint32_t, std::string>>;
  const Tokens Shaders[] = {
      {{294, "layout"}, {395, "("},    {440, "location"}, {391, "="},      {438, "0x1"},
       {402, ")"},      {278, "out"},  {312, "vec4"},     {440, "colour"}, {403, ";"},
       {292, "void"},   {440, "main"}, {395, "("},        {402, ")"},      {393, "{"},
       {440, "colour"}, {391, "="},    {440, "tint"},     {403, ";"},      {400, "}"}},
      {{287, "struct"}, {441, "S"}, {393, "{"},    {309, "float"}, {440, "a"},      {394, "["},
       {438, "2"},      {401, "]"}, {403, ";"},    {400, "}"},     {403, ";"},      {309, "float"},
       {440, "f"},      {395, "("}, {402, ")"},    {393, "{"},     {440, "return"}, {435, "1.5"},
       {403, ";"},      {400, "}"}, {437, "true"}, {439, "7u"},    {495, "itu_709"}},
  };
  std::vector<std::vector<uint8_t>> Serialised;
  for (const Tokens &Shader : Shaders) {
    GLSLIntermediate Record = {};
    Record.languageVersion = 430;
    std::vector<GLSLIntermediateToken> List;
    // The list borrows its text from Shaders, which must outlive the writing below.
    for (const auto &Token : Shader)
      List.push_back({Token.first, const_cast<char *>(Token.second.c_str())});
    Record.tokens = List.data();
    Record.tokenCount = uint32_t(List.size());
    InterfaceNames Names = {InterfaceNamesOfSeeds, 3};
    uint32_t Status;
    std::vector<uint8_t> Bytes = testing::writeInTwoPasses(
        [&](QZMBSStream &S) { return writeIntermediate(S, Record, Names); }, Status);
    Serialised.push_back(Bytes);
  }
  std::vector<std::vector<uint8_t>> Seeds;
  // A seed's index is 3 * Type + Shaders, and the replay test takes it apart again: seed 5 is type
  // 1 with two shaders. Changing the loops or their order breaks that.
  for (uint32_t Type = 0; Type < 2; ++Type) {
    for (uint32_t Shaders = 0; Shaders <= 2; ++Shaders) {
      auto Body = [&](QZMBSStream &S) {
        writeBinaryHeader(S, Type, Shaders == 1, 1);
        writeU8(S, Shaders);
        for (uint32_t I = 0; I < Shaders; ++I) {
          // One kind byte and two words make the nine bytes that decodeIntermediates skips; the
          // length byte 2 and its two bytes are the driver data.
          writeU8(S, 1);
          writeU32(S, I);
          writeU32(S, 0x1000 + I);
          writeU8(S, 2);
          writeU16(S, 0xABCD);
          writeU32(S, uint32_t(Serialised[I].size()));
          writeBytes(S, Serialised[I].data(), uint32_t(Serialised[I].size()));
        }
        // A section's offset is known only once the stream has reached it, so it is patched into
        // the header afterwards.
        patchU32(S, HO_ProgramSection, S.position);
        for (uint32_t I = 0; I < Shaders; ++I) {
          writeU16(S, 0x8001);
          writeU32(S, 4);
          writeU32(S, 0x01020304);
        }
        // One-shader seeds leave the program data out, and only two-shader seeds have a linked
        // section, a single zero word. The seeds thus show the readers both present and absent
        // sections.
        if (Shaders != 1) {
          patchU32(S, HO_ProgramData, S.position);
          writeString(S, "program data");
        }
        if (Shaders == 2) {
          patchU32(S, HO_LinkedPrograms, S.position);
          writeU32(S, 0);
        }
        return finish(S);
      };
      uint32_t Status;
      std::vector<uint8_t> Bytes = testing::writeInTwoPasses(Body, Status);
      Seeds.push_back(Bytes);
    }
  }
  // The written binaries must come after the six hand-framed ones, because the replay tests find
  // them from index 6 on.
  for (std::vector<uint8_t> &Seed : writtenBinarySeeds())
    Seeds.push_back(std::move(Seed));
  return Seeds;
}

} // namespace sbfuzz
} // namespace pxc
