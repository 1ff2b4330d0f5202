//===- ListingText.h - Lines of the Polyvex listing -------------*- C++ -*-===//
//
// The text helpers of the listing: printf-style lines with an indent,
// quoted strings and the swizzle and write-mask notation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc::listing {

class ListingText {
public:
  // One line: Indent levels of two spaces, then the formatted text.
  void line(unsigned Indent, const char *Format, ...) __attribute__((format(printf, 3, 4)));
  // Formatted text without a line end.
  void append(const char *Format, ...) __attribute__((format(printf, 2, 3)));
  void appendRaw(const std::string &Text) { Buffer += Text; }
  void endLine() { Buffer += '\n'; }

  const std::string &text() const { return Buffer; }
  std::string take() { return std::move(Buffer); }

private:
  std::string Buffer;
};

// Text in double quotes with \", \\ and \xNN for anything unprintable; null
// gives none.
std::string quoted(const char *Text);

// Four lanes, lane 0 first: x y z w for 0-3, the digit otherwise; bits above
// the four lanes follow as "+0x..".
std::string swizzleText(uint16_t Swizzle);

// The components a write mask names ("xz"), "0" for none; bits above the
// four components follow as "+0x..".
std::string maskText(uint8_t Mask);

// Size bytes as hex pairs, Width bytes per line, each line starting with its
// offset: "0010: 01 00 ...".
void hexDump(ListingText &Out, unsigned Indent, const uint8_t *Bytes, size_t Size,
             size_t Width = 16);

// True when the Size bytes at Bytes are all zero.
bool allZero(const void *Bytes, size_t Size);

} // namespace pxc::listing
