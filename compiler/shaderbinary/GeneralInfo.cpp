//===- GeneralInfo.cpp - What a shader binary holds, and its program data -===//
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"

using namespace pxc::qzmbs;

namespace {

// Moves past one shader's driver data: the driver's reader, or the single
// byte written when the driver had no writer.
uint32_t readDriverData(const QZMBSReaderCallbacks &Callbacks, QZMBSStream &Stream, void **Out) {
  if (!Callbacks.driverDataReader) {
    skip(Stream, 1);
    return QZMBS_OK;
  }
  return Callbacks.driverDataReader(&Callbacks, &Stream, Out);
}

// Moves past Count length-prefixed blocks.
void skipBlocks(QZMBSStream &Stream, uint32_t Count) {
  // Gives up once the stream has overflowed, so a large count over short data does not keep
  // reading.
  for (uint32_t I = 0; I < Count && !Stream.overflow; ++I)
    skip(Stream, readU32(Stream));
}

uint32_t readGeneralInfo(const QZMBSReaderCallbacks &Callbacks, QZMBSStream &Stream,
                         uint32_t &Count, uint32_t *Kinds, uint64_t *Identifiers, void **DriverData,
                         uint32_t &DriverDataRead, uint32_t *BlockCounts, uint8_t *PlainFlags,
                         uint32_t *LinkedCount) {
  // Each part seeks to its own start, so the caller can ask for any mix of outputs. A list offset
  // of 0 means there is no list and gives a count of 0.
  if (LinkedCount) {
    seek(Stream, HO_LinkedPrograms);
    uint32_t ListOffset = readU32(Stream);
    *LinkedCount = 0;
    if (ListOffset) {
      seek(Stream, ListOffset);
      *LinkedCount = readU32(Stream);
    }
  }
  seek(Stream, BinaryHeaderSize);
  Count = readU8(Stream);
  // Shader records vary in length and have to be walked one by one, which is done only for kinds
  // or driver data. Identifiers are filled in only together with the kinds.
  if ((Kinds || DriverData) && Count) {
    for (uint32_t I = 0; I < Count && !Stream.overflow; ++I) {
      uint32_t Kind = readU8(Stream);
      uint64_t High = readU32(Stream);
      uint64_t Low = readU32(Stream);
      if (Kinds) {
        Kinds[I] = Kind;
        if (Identifiers)
          Identifiers[I] = High << 32 | Low;
      }
      // Cleared before the driver's reader runs, so the slot holds null if the reader stores
      // nothing.
      if (DriverData)
        DriverData[I] = nullptr;
      if (uint32_t Status =
              readDriverData(Callbacks, Stream, DriverData ? &DriverData[I] : nullptr))
        return Status;
      // Counted only after the reader succeeded. If the third shader's reader fails, this stays at
      // 2, and the caller releases slots 0 and 1 only.
      DriverDataRead = I + 1;
      skip(Stream, readU32(Stream)); // the intermediate
    }
  }
  if (BlockCounts) {
    seek(Stream, HO_ProgramSection);
    // The first seek reached the header field; this one goes to the offset stored in it.
    seek(Stream, readU32(Stream));
    for (uint32_t I = 0; I < Count && !Stream.overflow; ++I) {
      uint32_t Tag = readU16(Stream);
      // The low 15 bits are the count and the top bit is the plain flag: 0x8001 means one block
      // with the flag set.
      BlockCounts[I] = Tag & 0x7FFF;
      if (PlainFlags)
        PlainFlags[I] = Tag >> 15;
      // The next shader's tag follows directly after this shader's blocks, so they must be passed
      // even though their contents are not wanted.
      skipBlocks(Stream, Tag & 0x7FFF);
    }
  }
  return getStatus(Stream);
}

} // namespace

extern "C" uint32_t QZMBS_UnpackGeneralInfoFromBinary(const QZMBSReaderCallbacks *Callbacks,
                                                      const void *Data, uint32_t Size,
                                                      uint32_t *Count, uint32_t *Kinds,
                                                      uint64_t *Identifiers, void **DriverData,
                                                      uint32_t *BlockCounts, uint8_t *PlainFlags,
                                                      uint32_t *LinkedCount) {
  if (!Callbacks || !Data || !Count)
    return QZMBS_BAD_VALUE;
  QZMBSStream Stream;
  makeReadStream(Stream, Data, Size, nullptr, Callbacks->allocate, Callbacks->reallocate,
                 Callbacks->release);
  uint32_t Read = 0;
  uint32_t Status = readGeneralInfo(*Callbacks, Stream, *Count, Kinds, Identifiers, DriverData,
                                    Read, BlockCounts, PlainFlags, LinkedCount);
  // A failure after the shader walk, such as in the block counts, also gives back driver data that
  // was read successfully. The caller owns the slots only when the status is QZMBS_OK.
  if (Status != QZMBS_OK && DriverData) {
    for (uint32_t I = 0; I < Read; ++I) {
      if (Callbacks->driverDataRelease)
        Callbacks->driverDataRelease(Callbacks, DriverData[I]);
      DriverData[I] = nullptr;
    }
  }
  return Status;
}

extern "C" uint32_t QZMBS_UnpackProgramDataFromBinary(const QZMBSReaderCallbacks *Callbacks,
                                                      const void *Data, uint32_t Size,
                                                      void *Argument) {
  // The program-data reader is required here, because without it the function would have nothing
  // to deliver.
  if (!Callbacks || !Data || !Callbacks->programDataReader)
    return QZMBS_BAD_VALUE;
  QZMBSStream Stream;
  if (!makeReadStream(Stream, Data, Size, Callbacks->allocateRaw, Callbacks->allocate,
                      Callbacks->reallocate, Callbacks->release))
    return QZMBS_SHORT_OR_NO_MEMORY;
  seek(Stream, HO_ProgramData);
  uint32_t Offset = readU32(Stream);
  uint32_t Status = getStatus(Stream);
  // Without a block the reader would be handed the header.
  if (Status == QZMBS_OK && !Offset)
    Status = QZMBS_BAD_VALUE;
  else if (Status == QZMBS_OK && Offset < BinaryHeaderSize)
    Status = QZMBS_CORRUPT;
  if (Status == QZMBS_OK) {
    // The reader gets no offset of its own, so the stream has to stand at the start of the block
    // when it is called.
    seek(Stream, Offset);
    Status = getStatus(Stream);
  }
  if (Status == QZMBS_OK)
    Status = Callbacks->programDataReader(Callbacks, &Stream, Argument);
  // The callback may report success although it ran past the end of the data; the stream's own
  // status catches that.
  if (Status == QZMBS_OK)
    Status = getStatus(Stream);
  // After a failure the allocations tracked by the stream are given up. After success the program
  // data has to outlive the stream, so only the tracking itself is dropped.
  if (Status != QZMBS_OK)
    freeTracked(Stream);
  else
    releaseTrackingStack(Stream);
  return Status;
}
