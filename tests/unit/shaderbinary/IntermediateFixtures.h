//===- IntermediateFixtures.h - Intermediates for the tests -----*- C++ -*-===//
#pragma once

#include "TwoPassWriter.h"
#include "glsl/frontend/support/StringArena.h"
#include "shader_binary.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/IntermediateCodec.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace pxc {
namespace testing {

using TokenList = std::vector<std::pair<uint32_t, std::string>>;

// Callbacks for streams whose blocks end up in records that GLSLFreeIntermediate releases.
inline void *heapAllocate(size_t Size) { return malloc(Size); }
inline void *heapReallocate(void *Block, size_t Size) { return realloc(Block, Size); }
inline void heapRelease(void *Block) { free(Block); }

// A decoded record holding Tokens, freed with GLSLFreeIntermediate.
inline GLSLIntermediate *makeIntermediate(const TokenList &Tokens) {
  // Zeroed memory leaves the buffer null and the extension sets and snapshots empty, so the record
  // counts as decoded and not as raw.
  auto *Record = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  Record->languageVersion = 450;
  // One spare element keeps the request above zero bytes for an empty list, where calloc may
  // return null.
  Record->tokens = static_cast<GLSLIntermediateToken *>(
      calloc(Tokens.size() + 1, sizeof(GLSLIntermediateToken)));
  ArenaBlock *Arena = nullptr;
  for (const auto &Token : Tokens) {
    char *Text = ArenaCopyText(&Arena, Token.second.data(), Token.second.size());
    Record->tokens[Record->tokenCount++] = {Token.first, Text};
  }
  // The token texts point into the arena, so the record takes it over and both are freed together.
  Record->textArena = reinterpret_cast<GLSLIntermediateTextBlock *>(Arena);
  return Record;
}

// The serialised form, sizing pass then real pass; Status gets the second.
inline std::vector<uint8_t> serialise(const GLSLIntermediate &Record,
                                      const std::vector<const char *> &Interface,
                                      uint32_t &Status) {
  // Names borrows the vector's storage, so Interface must outlive the call.
  qzmbs::InterfaceNames Names = {Interface.data(), uint32_t(Interface.size())};
  std::vector<uint8_t> Bytes = writeInTwoPasses(
      [&](QZMBSStream &Stream) { return qzmbs::writeIntermediate(Stream, Record, Names); }, Status);
  // A failure gives an empty vector, so callers look at Status to learn why.
  return Status == QZMBS_OK ? Bytes : std::vector<uint8_t>();
}

// A raw record over Bytes, read as a binary's reader would.
inline GLSLIntermediate *readRaw(const std::vector<uint8_t> &Bytes) {
  QZMBSStream Stream;
  qzmbs::makeReadStream(Stream, Bytes.data(), uint32_t(Bytes.size()), heapAllocate, heapAllocate,
                        heapReallocate, heapRelease);
  // The read's status is dropped. Starting from null lets a caller notice a failed read by the
  // pointer.
  GLSLIntermediate *Record = nullptr;
  GLSLReadIntermediate(&Stream, uint32_t(Bytes.size()), &Record);
  qzmbs::releaseTrackingStack(Stream);
  return Record;
}

// Decodes a raw record in place with the heap's callbacks.
inline uint32_t decode(GLSLIntermediate &Record, const std::vector<const char *> &Interface) {
  QZMBSStream Stream;
  // The stream reads from the record's own buffer, which a successful decode sets to null, so a
  // record is decoded once.
  qzmbs::makeReadStream(Stream, Record.buffer, Record.bufferLength, nullptr, heapAllocate,
                        heapReallocate, heapRelease);
  qzmbs::InterfaceNames Names = {Interface.data(), uint32_t(Interface.size())};
  return qzmbs::decodeIntermediate(Stream, Names, Record);
}

inline TokenList tokensOf(const GLSLIntermediate &Record) {
  TokenList Tokens;
  // A null text is shown as "<null>", which keeps it apart from the empty text that keywords have
  // after a decode.
  for (uint32_t I = 0; I < Record.tokenCount; ++I)
    Tokens.emplace_back(Record.tokens[I].code,
                        Record.tokens[I].text ? Record.tokens[I].text : "<null>");
  return Tokens;
}

} // namespace testing
} // namespace pxc
