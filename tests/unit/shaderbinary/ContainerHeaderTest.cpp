//===- ContainerHeaderTest.cpp - Header, hash and validation --------------===//
#include "TwoPassWriter.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"
#include "srv_um.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pxc::qzmbs;

namespace {

// Header, shader count and the patched program-section offset: a binary
// without shaders (or with a count byte and nothing behind it).
std::vector<uint8_t> headerOnlyBinary(uint32_t Type, bool Single, uint32_t Kind, uint32_t Count,
                                      uint32_t *Status = nullptr) {
  // Writes the whole binary into whatever stream it is given and keeps no state of its own, so
  // writeInTwoPasses can drive it. A refused header returns at once, before the count byte, which
  // is how a kind of 0x100 surfaces as status 3.
  auto Body = [&](QZMBSStream &Stream) {
    uint32_t Result = writeBinaryHeader(Stream, Type, Single, Kind);
    if (Result != QZMBS_OK)
      return Result;
    writeU8Range(Stream, Count);
    // Must follow the count byte: with the 48-byte header and one count byte the position is 49,
    // which is also the end of the binary. Nothing is written behind it, whatever Count says.
    patchU32(Stream, HO_ProgramSection, Stream.position);
    return finish(Stream);
  };
  uint32_t Result;
  std::vector<uint8_t> Bytes = pxc::testing::writeInTwoPasses(Body, Result);
  if (Status)
    *Status = Result;
  return Bytes;
}

// Reads a big-endian word. The first byte is widened to uint32_t because a byte of 0x80 or more
// shifted by 24 would not fit a signed int; the other shifts stay within one. The index is
// unchecked, so Offset + 3 must lie inside Bytes.
uint32_t wordAt(const std::vector<uint8_t> &Bytes, size_t Offset) {
  return uint32_t(Bytes[Offset]) << 24 | Bytes[Offset + 1] << 16 | Bytes[Offset + 2] << 8 |
         Bytes[Offset + 3];
}

// The writing counterpart of wordAt: the shifts run 24, 16, 8, 0, so 50 becomes 0, 0, 0, 50. It
// overwrites in place and does not grow the vector or recompute the hash.
void putWord(std::vector<uint8_t> &Bytes, size_t Offset, uint32_t Value) {
  for (int I = 0; I < 4; ++I)
    Bytes[Offset + I] = uint8_t(Value >> (24 - 8 * I));
}

TEST(ContainerHeaderTest, HashMatchesAnIndependentTranscription) {
  // Computed by a separate transcription of the published algorithm with
  // the three differences.
  std::vector<uint8_t> Counting(256);
  // The counter is an int because a uint8_t could not reach 256 to end the loop.
  for (int I = 0; I < 256; ++I)
    Counting[I] = uint8_t(I);
  // The first input has length zero, and its expected value 0x8001 is what the hash yields before
  // any byte is taken in. The last holds each byte value once, 0 to 255.
  const std::pair<std::vector<uint8_t>, uint32_t> Cases[] = {
      {{}, 0x8001},
      {{'a'}, 0x115F2783},
      {{0xFF}, 0xA9EA1666},
      {{'a', 'b'}, 0x516C0B45},
      {{'a', 'b', 'c'}, 0xD2BE998B},
      {{0x01, 0x02, 0xFF}, 0x02785873},
      {{'a', 'b', 'c', 'd'}, 0xDAD938DC},
      {{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 0xA68CE883},
      {Counting, 0xE4EF7918},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(computeBinaryHash(Case.first.data(), uint32_t(Case.first.size())), Case.second)
        << Case.first.size() << " bytes";
}

TEST(ContainerHeaderTest, BuildNumberIsTheRevisionsLeadingNumber) {
  EXPECT_EQ(getBuildRevision(), 1209u);
  // Digits are taken up to the first other character, so "42abc" gives 42. "0" does count as a
  // number and gives 0, while text without a leading digit, or a null pointer, gives the fallback
  // 0x0A3E7E47.
  const std::pair<const char *, uint32_t> Cases[] = {
      {"1207 (mivo)", 1207}, {"42abc", 42},    {"0", 0},
      {"abc", 0x0A3E7E47},   {"", 0x0A3E7E47}, {nullptr, 0x0A3E7E47},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(buildRevisionOf(Case.first), Case.second) << (Case.first ? Case.first : "null");
}

TEST(ContainerHeaderTest, EmptyBinaryIs49BytesWithItsHeaderPatched) {
  std::vector<uint8_t> Bytes = headerOnlyBinary(0, false, 0, 0);
  ASSERT_EQ(Bytes.size(), 49u);
  // The expected header with its hash word still zero. Byte 10 is 0xFF because the binary is not a
  // single-shader one, bytes 12 to 15 hold the size 49, and 0x04B9 in bytes 28 to 31 is the build
  // number 1209. The word 49 in bytes 36 to 39 is the patched program-section offset.
  const std::vector<uint8_t> Header = {
      0x38, 0xB4, 0xFA, 0x10, 0,    0,    0,    0,    0x00, 0x0A, 0xFF, 0x00, 0, 0, 0,    49,
      0x80, 0x00, 0x01, 0x00, 0x0A, 0x3E, 0x7E, 0x47, 0,    0,    0,    68,   0, 0, 0x04, 0xB9,
      0,    0,    0,    4,    0,    0,    0,    49,   0,    0,    0,    0,    0, 0, 0,    0};
  std::vector<uint8_t> Expected = Header;
  // The hash covers what follows the 48-byte header, here the single count byte. Header fields can
  // therefore be patched afterwards without making it stale.
  putWord(Expected, HO_Hash, computeBinaryHash(Bytes.data() + 48, 1));
  Expected.push_back(0);
  EXPECT_EQ(Bytes, Expected);
  EXPECT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), 49), 0u);
}

TEST(ContainerHeaderTest, KindAndTypeWord) {
  // The word joins byte 10, the kind, with byte 11, the type. Without the single flag the kind
  // passed in is dropped for 0xFF, so type 1 and kind 1 give 0xFF01; a single shader of kind 0xFF
  // ends up with the same high byte.
  const struct {
    uint32_t type;
    bool single;
    uint32_t kind;
    uint32_t word;
  } Cases[] = {
      {1, true, 1, 0x0101}, {1, false, 1, 0xFF01}, {0, true, 5, 0x0500}, {0, true, 0xFF, 0xFF00}};
  for (const auto &Case : Cases) {
    std::vector<uint8_t> Bytes = headerOnlyBinary(Case.type, Case.single, Case.kind, 1);
    EXPECT_EQ(Bytes[10] << 8 | Bytes[11], int(Case.word));
    EXPECT_EQ(wordAt(Bytes, HO_TypeWordA), Case.type ? 77u : 68u);
    EXPECT_EQ(wordAt(Bytes, HO_TypeWordB), Case.type ? 8u : 4u);
  }
  uint32_t Status;
  // Kind 0x100 is one above the largest value a byte holds, and the header writer reports it
  // rather than storing 0.
  headerOnlyBinary(0, true, 0x100, 1, &Status);
  EXPECT_EQ(Status, 3u) << "a first kind of 0x100 does not fit its byte";
}

// Captures the debug output around each test, so that a test can compare the text a failed
// validation prints as well as its status.
class ValidationTest : public ::testing::Test {
protected:
  void SetUp() override { KLDSRVDebugStartCapture(); }
  void TearDown() override { KLDSRVDebugStopCapture(); }
};

TEST_F(ValidationTest, EachCheckHasItsStatusAndMessage) {
  // A single-shader binary of type 1 for kind 1.
  const std::vector<uint8_t> Good = headerOnlyBinary(1, true, 1, 1);
  ASSERT_EQ(QZMBS_ValidateBinary(1, 1, 1, 1, Good.data(), uint32_t(Good.size())), 0u);
  using Edit = std::function<void(std::vector<uint8_t> &)>;
  // The returned edit copies Offset and Value, since both are parameters of this lambda and are
  // gone by the time the edit runs.
  auto PutWord = [](size_t Offset, uint32_t Value) -> Edit {
    return [=](std::vector<uint8_t> &B) { putWord(B, Offset, Value); };
  };
  auto PutByte = [](size_t Offset, uint8_t Value) -> Edit {
    return [=](std::vector<uint8_t> &B) { B[Offset] = Value; };
  };
  // Each edit breaks one field of a valid binary. Edits below offset 48 leave the hash correct, so
  // the field's own check has to refuse them. Changing byte 48 turns the shader count from 1 into
  // 2, yet the hash message is expected. The type words 68 and 4 are the ones a type 0 binary
  // carries, put here into one of type 1.
  const struct {
    const char *name;
    Edit edit;
    uint32_t status;
    const char *message; // "" for none
  } Cases[] = {
      {"magic", PutByte(0, 0x39), 4,
       "UnpackBinary: The magic number in the header should be 0x38B4FA10 but it is "
       "0x39B4FA10. Corrupt binary!"},
      {"hash", PutByte(48, 2), 4,
       "UnpackBinary: The hash in the binary header is wrong. Corrupt binary!"},
      {"version", PutByte(9, 11), 5,
       "UnpackBinary: The binary version in the binary header is wrong. Incompatible binary!"},
      {"kind", PutByte(10, 2), 5,
       "UnpackBinary: The binary type in the binary header is wrong. Incompatible binary!"},
      {"type", PutByte(11, 0), 5,
       "UnpackBinary: The binary type in the binary header is wrong. Incompatible binary!"},
      {"size", PutWord(12, 50), 4,
       "UnpackBinary: The binary size in the binary header is wrong. Corrupt binary!"},
      {"format word", PutByte(17, 1), 5, ""},
      {"core revision", PutByte(19, 1), 5,
       "UnpackRevision: The Core revision is 0x101 but we expected 0x100."},
      {"build tag", PutByte(23, 0), 5, ""},
      {"type word A", PutWord(24, 68), 5, ""},
      // A binary the compiler before this one cached (its code no longer
      // what this one compiles) is refused, so the driver compiles again.
      {"build number of the compiler before", PutWord(28, 1208), 5, ""},
      {"build number of a later compiler", PutWord(28, 1210), 5, ""},
      {"type word B", PutWord(32, 4), 5, ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.name);
    // Works on a copy, so edits do not pile up from case to case.
    std::vector<uint8_t> Bytes = Good;
    Case.edit(Bytes);
    // Restarted for every case because the whole captured text is compared below; a message left
    // from the case before would fail this one.
    KLDSRVDebugStartCapture();
    EXPECT_EQ(QZMBS_ValidateBinary(1, 1, 1, 1, Bytes.data(), uint32_t(Bytes.size())), Case.status);
    // A printed message carries the prefix "2 <> " and a newline. An empty table entry demands
    // that nothing at all was printed, which holds for several of the status 5 cases.
    std::string Expected = *Case.message ? std::string("2 <> ") + Case.message + "\n" : "";
    EXPECT_EQ(KLDSRVDebugCapturedText(), Expected);
  }
}

TEST_F(ValidationTest, ArgumentsAndTheShaderCountDecideTheRest) {
  const std::vector<uint8_t> Single = headerOnlyBinary(1, true, 1, 1);
  const std::vector<uint8_t> Two = headerOnlyBinary(1, true, 1, 2);
  const std::vector<uint8_t> Program = headerOnlyBinary(0, false, 0, 2);
  std::vector<uint8_t> OtherTag = Program;
  OtherTag[23] = 0;
  const std::vector<uint8_t> UnknownType = headerOnlyBinary(2, false, 0, 0);
  // The arguments are chosen so that one check decides. Size 47 is one byte less than the header.
  // Reading the program binary as single passes kind 0xFF, which matches its byte 10, so the
  // shader count of 2 is left to refuse it. Kind 9 is accepted for a program binary because the
  // kind matters for single ones. Type 2 matches between binary and argument and is still refused.
  const struct {
    const char *name;
    const std::vector<uint8_t> *bytes;
    uint32_t size, type, single, kind, tag, status;
  } Cases[] = {
      {"short", &Single, 47, 1, 1, 1, 1, 4},
      {"other expected kind", &Single, uint32_t(Single.size()), 1, 1, 0, 1, 5},
      {"two shaders for one", &Two, uint32_t(Two.size()), 1, 1, 1, 1, 4},
      {"program binary read as single", &Program, uint32_t(Program.size()), 0, 1, 0xFF, 1, 4},
      {"program binary", &Program, uint32_t(Program.size()), 0, 0, 9, 1, 0},
      {"another build tag, not checked", &OtherTag, uint32_t(OtherTag.size()), 0, 0, 0, 0, 0},
      {"another build tag, checked", &OtherTag, uint32_t(OtherTag.size()), 0, 0, 0, 1, 5},
      {"unknown binary type", &UnknownType, uint32_t(UnknownType.size()), 2, 0, 0, 1, 5},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.name);
    EXPECT_EQ(QZMBS_ValidateBinary(Case.type, uint8_t(Case.single), Case.kind, uint8_t(Case.tag),
                                   Case.bytes->data(), Case.size),
              Case.status);
  }
  KLDSRVDebugStartCapture();
  // Null data is an argument error, status 3, even with a size large enough for a header, and it
  // prints nothing.
  EXPECT_EQ(QZMBS_ValidateBinary(0, 0, 0, 0, nullptr, 100), 3u);
  EXPECT_EQ(KLDSRVDebugCapturedCount(), 0u);
}

} // namespace
