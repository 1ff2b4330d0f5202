//===- ShaderBinaryUpdateFuzzTarget.cpp - Updates of outside binaries -----===//
#include "ShaderBinaryFuzzSupport.h"
#include "ShaderBinaryFuzzTarget.h"

#include "kld_polyvex.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"

namespace pxc {
namespace sbfuzz {

namespace {

using namespace qzmbs;

bool validates(const std::vector<uint8_t> &Bytes) {
  return QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size())) == QZMBS_OK;
}

// Both passes of one update; empty on failure.
std::vector<uint8_t> update(const std::vector<uint8_t> &Old, uint8_t Mode, const uint64_t *Keys) {
  const uint32_t Kinds[] = {0, 1};
  const uint64_t Identifiers[] = {0x100000001, 2};
  QZMBSReaderCallbacks Reader = countedReaderCallbacks();
  // The byte after the header picks how many shaders to pass, held to 1 or 2 because Kinds,
  // Identifiers and Written have two entries: 0 gives 1, 7 gives 2. A binary that ends at its
  // header gets 2.
  uint32_t Count = Old.size() > BinaryHeaderSize ? Old[BinaryHeaderSize] : 2;
  Count = Count < 1 ? 1 : Count > 2 ? 2 : Count;
  uint32_t Size = 0;
  uint8_t Written[2], Added;
  // Sizing pass: capacity 0 and no output buffer, so only Size is wanted. The second call must get
  // the same arguments otherwise, or the two sizes could not be compared.
  if (QZMBS_UpdateBinary(&SeedWriterCallbacks, &Reader, uint32_t(Old.size()), Old.data(), Mode,
                         Count, Kinds, Identifiers, nullptr, seedPrograms(), Keys, "program", 0,
                         &Size, nullptr, Written, &Added) != QZMBS_OK)
    return {};
  std::vector<uint8_t> New(Size);
  uint32_t Final = 0;
  if (QZMBS_UpdateBinary(&SeedWriterCallbacks, &Reader, uint32_t(Old.size()), Old.data(), Mode,
                         Count, Kinds, Identifiers, nullptr, seedPrograms(), Keys, "program", Size,
                         &Final, New.data(), Written, &Added) != QZMBS_OK)
    return {};
  if (Final != Size)
    __builtin_trap(); // the sizing pass and the real pass disagree
  return New;
}

} // namespace

uint32_t updateOneBinary(const uint8_t *Input, size_t InputSize) {
  if (InputSize > UINT32_MAX)
    return 0;
  std::vector<uint8_t> Old(Input, Input + InputSize);
  // An input shorter than a header has no room for the repaired fields and goes on unchanged.
  if (Old.size() >= BinaryHeaderSize) {
    QZMBSStream Header = makeWriteStream(Old.data(), uint32_t(Old.size()));
    Header.position = uint32_t(Old.size());
    finish(Header);
  }
  // Reset before the first call, so that the check at the end counts this input's blocks alone.
  liveBlocks() = 0;
  bool Valid = validates(Old);
  uint32_t Succeeded = 0;
  // Two modes by three key pairs make six updates; with the three removals below, the result is at
  // most 9.
  const uint64_t Keys[][2] = {{0x100, 0x101}, {0x900, 0}, {0, 0}};
  for (uint8_t Mode : {0, 1}) {
    for (const auto &KeyPair : Keys) {
      std::vector<uint8_t> New = update(Old, Mode, KeyPair);
      if (New.empty())
        continue;
      ++Succeeded;
      if (Valid && !validates(New))
        __builtin_trap();
    }
  }
  for (uint32_t Index : {0u, 1u, 0xFFFFFFFFu}) {
    // Removal edits the buffer it is given, so each index starts from a fresh copy.
    std::vector<uint8_t> Copy = Old;
    uint32_t NewSize = 0;
    if (QZMBS_RemoveLinkedProgramFromCachedBinary(nullptr, uint32_t(Copy.size()), Copy.data(),
                                                  Index, &NewSize) != QZMBS_OK)
      continue;
    ++Succeeded;
    // Checked before the resize, which would otherwise pad a grown size with zeros and hide it.
    if (NewSize > Copy.size())
      __builtin_trap();
    Copy.resize(NewSize);
    if (Valid && !validates(Copy))
      __builtin_trap();
  }
  if (liveBlocks() != 0 || KLDStandInLiveHwPrograms() != 0)
    __builtin_trap();
  return Succeeded;
}

} // namespace sbfuzz
} // namespace pxc
