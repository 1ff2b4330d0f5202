//===- ListingText.cpp - Lines of the Polyvex listing ---------------------===//

#include "ListingText.h"

#include <cstdarg>
#include <cstdio>

namespace pxc::listing {

namespace {

// Measures and formats in one pass over a copy of Args, because vsnprintf uses up the list it is
// given and a long text needs a second pass. A text of 255 characters fits Small with its
// terminator; one of 256 goes through Large. A formatting error appends nothing.
void appendFormatted(std::string &Text, const char *Format, va_list Args) {
  va_list Copy;
  va_copy(Copy, Args);
  char Small[256];
  int Needed = vsnprintf(Small, sizeof(Small), Format, Copy);
  va_end(Copy);
  if (Needed < 0)
    return;
  if (static_cast<size_t>(Needed) < sizeof(Small)) {
    Text.append(Small, Needed);
    return;
  }
  // The extra byte holds the terminator vsnprintf writes; the resize below cuts it off again.
  std::string Large(static_cast<size_t>(Needed) + 1, '\0');
  vsnprintf(&Large[0], Large.size(), Format, Args);
  Large.resize(static_cast<size_t>(Needed));
  Text += Large;
}

std::string hex(unsigned Value) {
  char Buffer[16];
  snprintf(Buffer, sizeof(Buffer), "0x%x", Value);
  return Buffer;
}

} // namespace

void ListingText::line(unsigned Indent, const char *Format, ...) {
  Buffer.append(2 * Indent, ' ');
  va_list Args;
  va_start(Args, Format);
  appendFormatted(Buffer, Format, Args);
  va_end(Args);
  Buffer += '\n';
}

void ListingText::append(const char *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  appendFormatted(Buffer, Format, Args);
  va_end(Args);
}

std::string quoted(const char *Text) {
  if (!Text)
    return "none";
  std::string Out = "\"";
  for (const char *C = Text; *C; ++C) {
    // Unsigned, so that bytes from 0x80 up compare as large values and escape to exactly two hex
    // digits.
    unsigned char Byte = static_cast<unsigned char>(*C);
    if (Byte == '"' || Byte == '\\') {
      Out += '\\';
      Out += static_cast<char>(Byte);
    } else if (Byte < 0x20 || Byte >= 0x7f) {
      char Escape[8];
      snprintf(Escape, sizeof(Escape), "\\x%02x", Byte);
      Out += Escape;
    } else {
      Out += static_cast<char>(Byte);
    }
  }
  return Out + "\"";
}

// Each lane takes three bits, the lowest first: 0x688 holds 0, 1, 2, 3 and gives "xyzw", while
// 0x1688 gives "xyzw+0x1".
std::string swizzleText(uint16_t Swizzle) {
  static const char Lanes[] = "xyzw4567";
  std::string Out;
  for (unsigned Lane = 0; Lane < 4; ++Lane)
    Out += Lanes[(Swizzle >> (3 * Lane)) & 7];
  if (Swizzle >> 12)
    Out += "+" + hex(Swizzle >> 12);
  return Out;
}

// 0x5 gives "xz". The "0" is chosen before the high bits are added, so 0x10 gives "0+0x1".
std::string maskText(uint8_t Mask) {
  static const char Components[] = "xyzw";
  std::string Out;
  for (unsigned Component = 0; Component < 4; ++Component)
    if (Mask & (1u << Component))
      Out += Components[Component];
  if (Out.empty())
    Out = "0";
  if (Mask >> 4)
    Out += "+" + hex(Mask >> 4);
  return Out;
}

void hexDump(ListingText &Out, unsigned Indent, const uint8_t *Bytes, size_t Size, size_t Width) {
  // Width must not be zero, or Start would never advance. With 20 bytes and a width of 16 the
  // second line starts at 0010 and holds four bytes.
  for (size_t Start = 0; Start < Size; Start += Width) {
    Out.append("%*s%04zx:", static_cast<int>(2 * Indent), "", Start);
    for (size_t I = Start; I < Size && I < Start + Width; ++I)
      Out.append(" %02x", Bytes[I]);
    Out.endLine();
  }
}

bool allZero(const void *Bytes, size_t Size) {
  const auto *Byte = static_cast<const uint8_t *>(Bytes);
  for (size_t I = 0; I < Size; ++I)
    if (Byte[I])
      return false;
  return true;
}

} // namespace pxc::listing
