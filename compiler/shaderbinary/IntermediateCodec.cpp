//===- IntermediateCodec.cpp - A GLSL intermediate as bytes ---------------===//
#include "shaderbinary/IntermediateCodec.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/StringArena.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/LayoutNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {
namespace qzmbs {

namespace {

// The extension sets and snapshots travel as 32-bit words, word n holding
// bits 32n to 32n + 31, so that the bytes do not depend on the host.
void writeSet(QZMBSStream &Stream, const uint64_t (&Set)[2]) {
  // The low half goes first: bit 40 of a set ends up as bit 8 of the second 32-bit word.
  for (uint64_t Word : Set) {
    writeU32(Stream, uint32_t(Word));
    writeU32(Stream, uint32_t(Word >> 32));
  }
}

void readSet(QZMBSStream &Stream, uint64_t (&Set)[2]) {
  for (uint64_t &Word : Set) {
    // Read in a statement of its own, because two reads within one expression could run in either
    // order and swap the halves.
    uint64_t Low = readU32(Stream);
    Word = Low | uint64_t(readU32(Stream)) << 32;
  }
}

// Digit may be set even when the result is false, as for '8' in base 8, so it counts only after a
// true result.
bool isDigitOf(char C, uint32_t Base, uint32_t &Digit) {
  if (C >= '0' && C <= '9')
    Digit = uint32_t(C - '0');
  else if (C >= 'a' && C <= 'f')
    Digit = uint32_t(C - 'a' + 10);
  else if (C >= 'A' && C <= 'F')
    Digit = uint32_t(C - 'A' + 10);
  else
    return false;
  return Digit < Base;
}

// The token's code alone decides how many bytes follow: two for float and double literals and for
// names, one for booleans, four for integers, none otherwise. Decoder::tokenText must consume the
// same number, or every later token would be read from the wrong place.
void writeTokenPayload(QZMBSStream &Stream, const GLSLIntermediateToken &Token,
                       uint32_t Reference) {
  const char *Text = Token.text ? Token.text : "";
  switch (Token.code) {
  case TK_FloatLiteral:
  case TK_DoubleLiteral:
  case TK_Identifier:
  case TK_TypeName:
    writeU16Range(Stream, Reference);
    return;
  case TK_BoolLiteral:
    // Any text other than "true", a missing one included, is stored as 0.
    writeU8(Stream, !std::strcmp(Text, "true") ? 1 : 0);
    return;
  case TK_IntLiteral:
  case TK_UintLiteral:
    // Only the value travels, not the spelling: a literal written as 0x10 is decoded as "16".
    writeU32(Stream, integerLiteralValue(Text));
    return;
  default:
    return;
  }
}

// What a decode builds before it is moved into the record.
struct DecodedParts {
  uint32_t languageVersion = 0;
  uint64_t enabled[2] = {};
  uint64_t warn[2] = {};
  uint32_t itemCount = 0;
  // Comes from the stream's allocator, as tokens does, so it must go back through the stream's
  // release callback and not through free.
  uint64_t (*items)[2] = nullptr;
  uint32_t stringCount = 0;
  char **strings = nullptr; // texts in Scratch
  // Needed during the decode only. The destructor frees it whether or not the parts were handed
  // over.
  ArenaBlock *scratch = nullptr;
  uint32_t tokenCount = 0;
  GLSLIntermediateToken *tokens = nullptr;
  // Holds the texts the tokens point to, so it has to move into the record together with them.
  ArenaBlock *texts = nullptr;
};

// Reads the bytes in the order writeIntermediate writes them and collects the results in its own
// parts, so a failure leaves the caller's record as it was. Until release() is called the
// destructor frees everything, which is why the reading methods can return at any point without
// cleaning up.
class Decoder {
public:
  Decoder(QZMBSStream &Stream, const InterfaceNames &Interface)
      : Stream(Stream), Interface(Interface) {}
  ~Decoder();
  uint32_t run();
  // Hands the parts over; the decoder then frees only its scratch.
  DecodedParts &parts() { return Parts; }
  void release() { Released = true; }

private:
  uint32_t bytesLeft() const {
    // A position past the capacity counts as nothing left; the unsigned difference would otherwise
    // wrap to a huge number.
    return Stream.position <= Stream.capacity ? Stream.capacity - Stream.position : 0;
  }
  // Sets the overflow flag unless Count entries of MinimalBytes are there.
  bool countFits(uint64_t Count, uint64_t MinimalBytes) {
    // The product is formed in 64 bits, so a count of 0xFFFFFFFF times 18 does not wrap. Callers
    // test this before allocating, so an impossible count fails without asking for memory.
    if (Count * MinimalBytes <= bytesLeft())
      return true;
    Stream.overflow = 1;
    return false;
  }
  void *allocate(size_t Size);
  uint32_t readHeader();
  uint32_t readStrings();
  uint32_t readTokens();
  uint32_t tokenText(uint32_t Kind, bool &InLayout, const char *&Text, bool &Copy);

  QZMBSStream &Stream;
  const InterfaceNames &Interface;
  DecodedParts Parts;
  // Room for the longest number, "-2147483648", which takes 12 bytes with its terminator.
  // tokenText returns a pointer to this buffer, so the text must be copied before the next token
  // overwrites it.
  char NumberText[16] = {};
  bool Released = false;
};

Decoder::~Decoder() {
  ArenaFree(&Parts.scratch);
  std::free(Parts.strings);
  if (Released)
    return;
  ArenaFree(&Parts.texts);
  if (Stream.release) {
    Stream.release(Parts.tokens);
    Stream.release(Parts.items);
  }
}

void *Decoder::allocate(size_t Size) {
  // A size of zero also yields null, so callers ask only when there is something to store and can
  // treat null as a failure.
  if (!Size || !Stream.allocate)
    return nullptr;
  void *Block = Stream.allocate(Size);
  if (Block)
    std::memset(Block, 0, Size);
  return Block;
}

uint32_t Decoder::readHeader() {
  Parts.languageVersion = readU32(Stream);
  readSet(Stream, Parts.enabled);
  readSet(Stream, Parts.warn);
  uint32_t Items = readU16(Stream);
  // One item is two 64-bit words, 16 bytes both in the stream and in memory.
  if (getStatus(Stream) != QZMBS_OK || !countFits(Items, 16))
    return QZMBS_SHORT_OR_NO_MEMORY;
  if (Items) {
    Parts.items = static_cast<uint64_t(*)[2]>(allocate(size_t(Items) * 16));
    if (!Parts.items)
      return QZMBS_SHORT_OR_NO_MEMORY;
  }
  Parts.itemCount = Items;
  for (uint32_t I = 0; I < Items; ++I)
    readSet(Stream, Parts.items[I]);
  return getStatus(Stream);
}

uint32_t Decoder::readStrings() {
  uint32_t Count = readU16(Stream);
  // Even an empty string takes the two bytes of its length.
  if (getStatus(Stream) != QZMBS_OK || !countFits(Count, 2))
    return QZMBS_SHORT_OR_NO_MEMORY;
  // At least one element is requested, so that null means a failed allocation even when there are
  // no strings.
  Parts.strings = static_cast<char **>(std::calloc(Count ? Count : 1, sizeof(char *)));
  if (!Parts.strings)
    return QZMBS_SHORT_OR_NO_MEMORY;
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Length = readU16(Stream);
    if (getStatus(Stream) != QZMBS_OK || !fits(Stream, Length)) {
      Stream.overflow = 1;
      return QZMBS_SHORT_OR_NO_MEMORY;
    }
    // A text longer than a block gets a block of its own.
    Parts.strings[I] = ArenaCopyText(
        &Parts.scratch, reinterpret_cast<const char *>(Stream.buffer + Stream.position), Length);
    if (!Parts.strings[I])
      return QZMBS_SHORT_OR_NO_MEMORY;
    // The text was copied directly from the buffer, so the position is moved by hand.
    Stream.position += Length;
    Parts.stringCount = I + 1;
  }
  return QZMBS_OK;
}

// The text of a token of Kind whose payload follows in the stream. Copy
// tells whether the text must go into the record's arena.
uint32_t Decoder::tokenText(uint32_t Kind, bool &InLayout, const char *&Text, bool &Copy) {
  Text = "";
  Copy = false;
  switch (Kind) {
  case TK_KW_Layout:
    // Lasts across tokens until the next right parenthesis and changes how the identifiers in
    // between are looked up.
    InLayout = true;
    return QZMBS_OK;
  case TK_RightParen:
    InLayout = false;
    return QZMBS_OK;
  case TK_FloatLiteral:
  case TK_DoubleLiteral: {
    uint32_t Reference = readU16(Stream);
    // A literal must refer to a stored string, not to an interface name. With 5 interface names
    // and 2 strings, only the references 5 and 6 are accepted.
    if (Interface.unknown || Reference < Interface.count ||
        Reference - Interface.count >= Parts.stringCount)
      return QZMBS_CORRUPT;
    Text = Parts.strings[Reference - Interface.count];
    Copy = true;
    return QZMBS_OK;
  }
  case TK_BoolLiteral:
    Text = readU8(Stream) ? "true" : "false";
    Copy = true;
    return QZMBS_OK;
  case TK_IntLiteral:
  case TK_UintLiteral: {
    uint32_t Value = readU32(Stream);
    // The same four bytes serve both types, and the token's code decides the sign: 0xFFFFFFFF
    // becomes "-1" for an int and "4294967295" for a uint.
    if (Kind == TK_IntLiteral)
      std::snprintf(NumberText, sizeof(NumberText), "%d", int32_t(Value));
    else
      std::snprintf(NumberText, sizeof(NumberText), "%u", Value);
    Text = NumberText;
    Copy = true;
    return QZMBS_OK;
  }
  case TK_Identifier:
  case TK_TypeName: {
    uint32_t Reference = readU16(Stream);
    Copy = true;
    // Between the layout keyword and the closing parenthesis the number is a layout name's id, so
    // the interface table is not needed there.
    if (InLayout) {
      // Our writer never stores a name outside the table; no text could
      // stand for it.
      Text = layoutNameOfId(Reference);
      return Text ? QZMBS_OK : QZMBS_CORRUPT;
    }
    if (Interface.unknown)
      return QZMBS_CORRUPT;
    // References cover the interface names first, then the stored strings, and any number beyond
    // gets a name made from its index. With 5 names and 3 strings, 2 is the third interface name,
    // 6 is the second string and 12 becomes "_7".
    if (Reference < Interface.count) {
      Text = Interface.names[Reference];
      return Text ? QZMBS_OK : QZMBS_CORRUPT;
    }
    uint32_t Index = Reference - Interface.count;
    if (Index < Parts.stringCount) {
      Text = Parts.strings[Index];
      return QZMBS_OK;
    }
    std::snprintf(NumberText, sizeof(NumberText), "_%u", Index);
    Text = NumberText;
    return QZMBS_OK;
  }
  // This keyword and the two below have no payload; the text follows from the code alone.
  case TK_KW_Itu_601:
    Text = "itu_601";
    Copy = true;
    return QZMBS_OK;
  case TK_KW_Itu_601_full_range:
    Text = "itu_601_full_range";
    Copy = true;
    return QZMBS_OK;
  case TK_KW_Itu_709:
    Text = "itu_709";
    Copy = true;
    return QZMBS_OK;
  default:
    return QZMBS_OK;
  }
}

uint32_t Decoder::readTokens() {
  uint32_t Count = readU32(Stream);
  bool Positions = readU8(Stream) != 0;
  // The smallest token is its two-byte code, or 18 bytes when 16 bytes of position come with it.
  if (getStatus(Stream) != QZMBS_OK || !countFits(Count, Positions ? 18 : 2))
    return QZMBS_SHORT_OR_NO_MEMORY;
  if (Count) {
    Parts.tokens = static_cast<GLSLIntermediateToken *>(
        allocate(size_t(Count) * sizeof(GLSLIntermediateToken)));
    if (!Parts.tokens)
      return QZMBS_SHORT_OR_NO_MEMORY;
  }
  // Every token without a text of its own shares one empty text.
  char *Empty = ArenaCopyText(&Parts.texts, "", 0);
  if (!Empty)
    return QZMBS_SHORT_OR_NO_MEMORY;
  bool InLayout = false;
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Kind = readU16(Stream);
    // Positions are passed over and not kept, and writeIntermediate stores none.
    if (Positions)
      skip(Stream, 16);
    const char *Text;
    bool Copy;
    uint32_t Status = tokenText(Kind, InLayout, Text, Copy);
    // The payload reads in tokenText do not report running out of data themselves, so the stream
    // is asked before the text is used.
    if (Status == QZMBS_OK)
      Status = getStatus(Stream);
    if (Status != QZMBS_OK)
      return Status;
    char *Stored = Empty;
    if (Copy) {
      // The text may lie in the number buffer or in the scratch arena, and neither outlives the
      // decoder, so the token needs a copy of its own.
      Stored = ArenaCopyText(&Parts.texts, Text, std::strlen(Text));
      if (!Stored)
        return QZMBS_SHORT_OR_NO_MEMORY;
    }
    Parts.tokens[I] = {Kind, Stored};
    Parts.tokenCount = I + 1;
  }
  return QZMBS_OK;
}

uint32_t Decoder::run() {
  uint32_t Status = readHeader();
  if (Status == QZMBS_OK)
    Status = readStrings();
  if (Status == QZMBS_OK)
    Status = readTokens();
  return Status;
}

} // namespace

// Reads hexadecimal after 0x, octal after another leading 0, and decimal otherwise, stopping at
// the first character that is no digit of the base. "0x1Fu" gives 31, "017" gives 15 and "08"
// gives 0. Values beyond 32 bits wrap, and null gives 0.
uint32_t integerLiteralValue(const char *Text) {
  if (!Text)
    return 0;
  uint32_t Base = 10;
  if (Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    Base = 16;
    Text += 2;
  } else if (Text[0] == '0') {
    Base = 8;
  }
  uint32_t Value = 0, Digit;
  for (; isDigitOf(*Text, Base, Digit); ++Text)
    Value = Value * Base + Digit;
  return Value;
}

uint32_t writeIntermediate(QZMBSStream &Stream, const GLSLIntermediate &Intermediate,
                           const InterfaceNames &Interface) {
  // A record that is still raw is copied byte for byte. Its names are not classified again, so the
  // interface passed in has no effect on the result.
  if (Intermediate.buffer) {
    writeBytes(Stream, Intermediate.buffer, Intermediate.bufferLength);
    return getStatus(Stream);
  }
  if ((Intermediate.tokenCount && !Intermediate.tokens) ||
      (Intermediate.snapshotCount && !Intermediate.snapshots) ||
      (Interface.count && !Interface.names))
    return QZMBS_BAD_VALUE;
  writeU32(Stream, Intermediate.languageVersion);
  writeSet(Stream, Intermediate.enabledExtensions);
  writeSet(Stream, Intermediate.warnExtensions);
  writeU16Range(Stream, Intermediate.snapshotCount);
  for (uint32_t I = 0; I < Intermediate.snapshotCount; ++I)
    writeSet(Stream, Intermediate.snapshots[I]);

  NameClassification Names;
  // Gives each token its reference and collects the strings that must be stored. Those are written
  // before the tokens, because the decoder looks the references up while it reads the tokens.
  uint32_t Status = classifyNames(Intermediate.tokens, Intermediate.tokenCount, Interface, Names);
  if (Status != QZMBS_OK)
    return Status;
  writeU16Range(Stream, Names.keptCount);
  for (uint32_t I = 0; I < Names.keptCount; ++I) {
    size_t Length = std::strlen(Names.kept[I]);
    // A string that is too long is passed as 0x10000 to force a range error, since a plain cast to
    // 32 bits could cut its length down to one that seems to fit.
    writeU16Range(Stream, Length > 0xFFFF ? 0x10000 : uint32_t(Length));
    if (Length <= 0xFFFF)
      writeBytes(Stream, Names.kept[I], uint32_t(Length));
  }
  writeU32(Stream, Intermediate.tokenCount);
  writeU8(Stream, 0); // no source positions
  for (uint32_t I = 0; I < Intermediate.tokenCount; ++I) {
    writeU16Range(Stream, Intermediate.tokens[I].code);
    writeTokenPayload(Stream, Intermediate.tokens[I], Names.references[I]);
  }
  // The references are used up to the last token, so the classification can be freed only here.
  freeClassification(Names);
  // A range error is the real pass's to report; the sizing pass only counts.
  return getStatus(Stream);
}

uint32_t decodeIntermediate(QZMBSStream &Stream, const InterfaceNames &Interface,
                            GLSLIntermediate &Intermediate) {
  // Only a raw record can be decoded. Success clears the buffer, so a second call on the same
  // record is refused.
  if (!Intermediate.buffer || (Interface.count && !Interface.names))
    return QZMBS_BAD_VALUE;
  Decoder Decode(Stream, Interface);
  uint32_t Status = Decode.run();
  if (Status != QZMBS_OK)
    return Status;
  DecodedParts &Parts = Decode.parts();
  Intermediate.languageVersion = Parts.languageVersion;
  std::memcpy(Intermediate.enabledExtensions, Parts.enabled, sizeof(Parts.enabled));
  std::memcpy(Intermediate.warnExtensions, Parts.warn, sizeof(Parts.warn));
  Intermediate.snapshotCount = Parts.itemCount;
  Intermediate.snapshots = Parts.items;
  Intermediate.tokenCount = Parts.tokenCount;
  Intermediate.tokens = Parts.tokens;
  Intermediate.textArena = reinterpret_cast<GLSLIntermediateTextBlock *>(Parts.texts);
  // Has to come once the record holds the pointers and before the decoder goes out of scope, or
  // its destructor would free what the record now owns.
  Decode.release();
  // The raw bytes are given up only after a complete decode, so a failed one leaves the record
  // raw. The tokens do not point into them, as their texts were copied.
  if (Stream.release)
    Stream.release(Intermediate.buffer);
  Intermediate.buffer = nullptr;
  Intermediate.bufferLength = 0;
  return QZMBS_OK;
}

} // namespace qzmbs
} // namespace pxc

using namespace pxc::qzmbs;

// Takes Length bytes off the stream into a new raw record without interpreting them;
// decodeIntermediate later expands it with the help of the interface names. Out stays null on
// failure, and on success the caller receives a record allocated through the stream's callbacks.
extern "C" uint32_t GLSLReadIntermediate(QZMBSStream *Stream, uint32_t Length,
                                         GLSLIntermediate **Out) {
  if (!Stream || !Out)
    return QZMBS_BAD_VALUE;
  *Out = nullptr;
  if (!fits(*Stream, Length)) {
    Stream->overflow = 1;
    return QZMBS_SHORT_OR_NO_MEMORY;
  }
  if (!Stream->allocate || !Stream->allocateRaw)
    return QZMBS_BAD_VALUE;
  auto *Record = static_cast<GLSLIntermediate *>(Stream->allocate(sizeof(GLSLIntermediate)));
  if (!Record)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Leaves the counts at zero and the arrays null until the record is decoded.
  std::memset(Record, 0, sizeof(*Record));
  // One byte at least, so that an empty intermediate is still raw.
  void *Bytes = Stream->allocateRaw(Length ? Length : 1);
  if (!Bytes) {
    if (Stream->release)
      Stream->release(Record);
    return QZMBS_SHORT_OR_NO_MEMORY;
  }
  if (Length)
    std::memcpy(Bytes, Stream->buffer + Stream->position, Length);
  // A buffer that is not null is what marks the record as raw, both for writeIntermediate and for
  // decodeIntermediate.
  Record->buffer = Bytes;
  Record->bufferLength = Length;
  Stream->position += Length;
  *Out = Record;
  return QZMBS_OK;
}
