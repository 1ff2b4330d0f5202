//===- HwBinary.cpp - Stand-in back end: a compiled program as bytes ------===//
//
// The block a cache stores for a compiled program: big-endian words
//   magic, total length, flags (bit 0: the program has code; bit 1: it has
//   constant words, only beside code),
// and with code: the code's byte count and the code (padded to a word), then
// the description: form, instruction count, resource count and per resource
// its size and mark; per section its slot count and per list its count and
// per descriptor type, value, flag word and slot; with constant words their
// count (a multiple of 4, as the compile input holds it), the mask words (bit
// w % 32 of word w / 32 set for each word w that holds data, none beyond the
// count) and the words. A checksum of everything before it ends the block.
// Blocks of programs that read no constants are as they were before the
// words were kept; blocks an older build wrote for programs that do read
// them lack the words, so those are refused by the compiler's revision.
//
// The reader checks the magic, the length and the checksum before it looks
// at anything else, then every count against the words left (for the
// constants, the mask words and the words together, summed without
// overflow), and that no words are left over; it refuses a constant count
// of 0 or not a multiple of 4, and mask bits beyond the count. So a damaged
// block allocates nothing and is refused as a whole.
//
//===----------------------------------------------------------------------===//
#include "HwProgramRegistry.h"
#include "kld_polyvex.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t HwBinaryMagic = 0x50564842; // "PVHB"
constexpr uint32_t FrameWords = 4;             // magic, length, flags, checksum
constexpr uint32_t DescriptorWords = 4;
constexpr uint32_t FlagCode = 1, FlagConstants = 2;

bool hasConstants(const PolyvexHwDescription &Description) {
  return Description.constantWordCount && Description.constantMask && Description.constantWords;
}

uint32_t checksumOf(const uint8_t *Bytes, uint32_t Length) {
  uint32_t Hash = 2166136261u; // FNV-1a
  for (uint32_t I = 0; I < Length; ++I)
    Hash = (Hash ^ Bytes[I]) * 16777619u;
  return Hash;
}

void putWord(std::vector<uint8_t> &Out, uint32_t Word) {
  for (int Shift = 24; Shift >= 0; Shift -= 8)
    Out.push_back(uint8_t(Word >> Shift));
}

std::vector<uint8_t> serialise(const PolyvexHwProgram &Program) {
  std::vector<uint8_t> Out;
  const auto *Description = static_cast<const PolyvexHwDescription *>(Program.description);
  bool HasCode = Program.code && Description;
  bool HasConstants = HasCode && hasConstants(*Description);
  putWord(Out, HwBinaryMagic);
  putWord(Out, 0); // length, patched below
  putWord(Out, (HasCode ? FlagCode : 0) | (HasConstants ? FlagConstants : 0));
  if (HasCode) {
    uint32_t CodeSize = Description->codeSize;
    putWord(Out, CodeSize);
    const auto *Code = static_cast<const uint8_t *>(Program.code);
    Out.insert(Out.end(), Code, Code + CodeSize);
    Out.resize((Out.size() + 3) & ~size_t(3), 0);
    putWord(Out, Description->form);
    putWord(Out, Description->instCount);
    uint32_t Resources = Description->resources ? Description->resourceCount : 0;
    putWord(Out, Resources);
    for (uint32_t R = 0; R < Resources; ++R) {
      putWord(Out, Description->resources[R].size);
      putWord(Out, Description->resources[R].marked);
    }
    for (const PolyvexInputSection &Section : Description->sections) {
      putWord(Out, Section.slotCount);
      for (const PolyvexInputList &List : Section.lists) {
        uint32_t Count = List.entries ? List.count : 0;
        putWord(Out, Count);
        for (uint32_t E = 0; E < Count; ++E) {
          const PolyvexInputDescriptor &D = List.entries[E];
          putWord(Out, D.type);
          putWord(Out, D.value);
          putWord(Out, D.flagWord);
          putWord(Out, D.slot);
        }
      }
    }
    if (HasConstants) {
      putWord(Out, Description->constantWordCount);
      for (uint32_t W = 0; W < zyt_standin::constantMaskWords(Description->constantWordCount); ++W)
        putWord(Out, Description->constantMask[W]);
      for (uint32_t W = 0; W < Description->constantWordCount; ++W)
        putWord(Out, Description->constantWords[W]);
    }
  }
  uint32_t Length = uint32_t(Out.size()) + 4;
  for (int I = 0; I < 4; ++I)
    Out[4 + I] = uint8_t(Length >> (24 - 8 * I));
  putWord(Out, checksumOf(Out.data(), uint32_t(Out.size())));
  return Out;
}

// A cursor over the words of a block that passed the frame checks.
struct WordReader {
  const uint8_t *Bytes;
  uint32_t Words; // words left
  bool Failed = false;

  uint32_t next() {
    if (!Words) {
      Failed = true;
      return 0;
    }
    uint32_t Word =
        uint32_t(Bytes[0]) << 24 | uint32_t(Bytes[1]) << 16 | uint32_t(Bytes[2]) << 8 | Bytes[3];
    Bytes += 4;
    --Words;
    return Word;
  }
  // Count items of PerItem words each are left.
  bool holds(uint64_t Count, uint64_t PerItem) {
    if (Count * PerItem <= Words)
      return true;
    Failed = true;
    return false;
  }
};

// Whether the constant mask that starts at Reader (whose words were checked
// to be there) sets no bit beyond the count of words.
bool maskEndsAtCount(const WordReader &Reader, uint32_t ConstantWords) {
  const uint32_t UsedBits = ConstantWords % 32;
  if (!UsedBits)
    return true;
  WordReader Last{Reader.Bytes + size_t(zyt_standin::constantMaskWords(ConstantWords) - 1) * 4, 1};
  return (Last.next() >> UsedBits) == 0;
}

// The description's counts, checked against the block before anything is
// allocated; the lists then go into one block as the compile lays them out.
bool rebuild(WordReader Reader, bool HasConstants, PolyvexHwProgram &Object) {
  uint32_t CodeSize = Reader.next();
  uint32_t CodeWords = uint32_t((uint64_t(CodeSize) + 3) / 4);
  if (Reader.Failed || !Reader.holds(CodeWords, 1))
    return false;
  const uint8_t *Code = Reader.Bytes;
  Reader.Bytes += size_t(CodeWords) * 4;
  Reader.Words -= CodeWords;

  PolyvexHwDescription Head = {};
  Head.codeSize = CodeSize;
  Head.form = Reader.next();
  Head.instCount = Reader.next();
  Head.resourceCount = Reader.next();
  if (Reader.Failed || !Reader.holds(Head.resourceCount, 2))
    return false;
  WordReader Sizing = Reader;
  Sizing.Bytes += size_t(Head.resourceCount) * 8;
  Sizing.Words -= Head.resourceCount * 2;
  uint64_t Descriptors = 0;
  for (int S = 0; S < 2; ++S) {
    Sizing.next();
    for (int L = 0; L < KLD_LIST_COUNT; ++L) {
      uint32_t Count = Sizing.next();
      if (Sizing.Failed || !Sizing.holds(Count, DescriptorWords))
        return false;
      Sizing.Bytes += size_t(Count) * DescriptorWords * 4;
      Sizing.Words -= Count * DescriptorWords;
      Descriptors += Count;
    }
  }
  uint32_t ConstantWords = 0;
  uint64_t ConstantBlockWords = 0;
  if (HasConstants) {
    ConstantWords = Sizing.next();
    ConstantBlockWords = uint64_t(zyt_standin::constantMaskWords(ConstantWords)) + ConstantWords;
    if (Sizing.Failed || !ConstantWords || ConstantWords % 4 ||
        !Sizing.holds(ConstantBlockWords, 1) || !maskEndsAtCount(Sizing, ConstantWords))
      return false;
    Sizing.Words -= uint32_t(ConstantBlockWords);
  }
  if (Sizing.Words)
    return false; // words no field accounts for

  size_t Bytes = sizeof(PolyvexHwDescription) +
                 size_t(Head.resourceCount) * sizeof(PolyvexHwResource) +
                 size_t(Descriptors) * sizeof(PolyvexInputDescriptor) +
                 size_t(ConstantBlockWords) * sizeof(uint32_t);
  auto *Block = static_cast<uint8_t *>(calloc(1, Bytes));
  void *CodeBlock = malloc(CodeSize ? CodeSize : 1);
  if (!Block || !CodeBlock) {
    free(Block);
    free(CodeBlock);
    return false;
  }
  memcpy(CodeBlock, Code, CodeSize);
  auto *D = reinterpret_cast<PolyvexHwDescription *>(Block);
  *D = Head;
  uint8_t *Next = Block + sizeof(PolyvexHwDescription);
  if (Head.resourceCount) {
    D->resources = reinterpret_cast<PolyvexHwResource *>(Next);
    for (uint32_t R = 0; R < Head.resourceCount; ++R) {
      D->resources[R].size = Reader.next();
      D->resources[R].marked = uint8_t(Reader.next() != 0);
    }
    Next += size_t(Head.resourceCount) * sizeof(PolyvexHwResource);
  }
  for (PolyvexInputSection &Section : D->sections) {
    Section.slotCount = Reader.next();
    for (PolyvexInputList &List : Section.lists) {
      List.count = Reader.next();
      if (!List.count)
        continue;
      List.entries = reinterpret_cast<PolyvexInputDescriptor *>(Next);
      for (uint32_t E = 0; E < List.count; ++E) {
        PolyvexInputDescriptor &Desc = List.entries[E];
        Desc.type = Reader.next();
        Desc.value = Reader.next();
        Desc.flagWord = Reader.next();
        Desc.slot = uint16_t(Reader.next());
      }
      Next += size_t(List.count) * sizeof(PolyvexInputDescriptor);
    }
  }
  if (HasConstants) {
    Reader.next(); // the count, read above
    D->constantWordCount = ConstantWords;
    D->constantMask = reinterpret_cast<uint32_t *>(Next);
    Next += size_t(zyt_standin::constantMaskWords(ConstantWords)) * sizeof(uint32_t);
    D->constantWords = reinterpret_cast<uint32_t *>(Next);
    for (uint32_t W = 0; W < zyt_standin::constantMaskWords(ConstantWords); ++W)
      D->constantMask[W] = Reader.next();
    for (uint32_t W = 0; W < ConstantWords; ++W)
      D->constantWords[W] = Reader.next();
  }
  zyt_standin::registerHwProgram(CodeBlock);
  Object.code = CodeBlock;
  Object.description = D;
  return true;
}

} // namespace

extern "C" {

uint32_t KLDPolyvexWriteHWBinary(const PolyvexHwProgram *Program, void *Destination) {
  PolyvexHwProgram Empty = {};
  std::vector<uint8_t> Bytes = serialise(Program ? *Program : Empty);
  if (Destination)
    memcpy(Destination, Bytes.data(), Bytes.size());
  return uint32_t(Bytes.size());
}

uint32_t KLDPolyvexReadHWBinary(KLDPolyvexContext * /*Context*/, const void *BytesIn,
                                uint32_t Available, PolyvexHwProgram *Object) {
  const auto *Bytes = static_cast<const uint8_t *>(BytesIn);
  if (!Bytes || !Object || Available < FrameWords * 4)
    return KLD_HW_BINARY_REJECTED;
  WordReader Frame{Bytes, 2};
  uint32_t Magic = Frame.next();
  uint32_t Length = Frame.next();
  if (Magic != HwBinaryMagic || Length < FrameWords * 4 || Length > Available || Length % 4)
    return KLD_HW_BINARY_REJECTED;
  WordReader Tail{Bytes + Length - 4, 1};
  if (Tail.next() != checksumOf(Bytes, Length - 4))
    return KLD_HW_BINARY_REJECTED;
  WordReader Body{Bytes + 8, Length / 4 - 3};
  uint32_t Flags = Body.next();
  if (Flags > (FlagCode | FlagConstants) || Flags == FlagConstants)
    return KLD_HW_BINARY_REJECTED;
  PolyvexHwProgram Rebuilt = {};
  if ((Flags & FlagCode) && !rebuild(Body, (Flags & FlagConstants) != 0, Rebuilt))
    return KLD_HW_BINARY_REJECTED;
  if (Flags == 0 && Body.Words)
    return KLD_HW_BINARY_REJECTED;
  *Object = Rebuilt;
  return Length;
}
}
