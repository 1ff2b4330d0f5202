//===- BitstreamStructureCheck.cpp - Bitcode's framing, checked first -----===//
#include "api/ocl/BitstreamStructureCheck.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace bitstream_check {

// The bitstream's fixed abbreviation ids and operand encodings.
enum : unsigned { EndBlock = 0, EnterSubblock = 1, DefineAbbrev = 2, UnabbrevRecord = 3 };
enum : unsigned { Fixed = 1, VBR = 2, Array = 3, Char6 = 4, Blob = 5 };
constexpr unsigned BlockInfoBlockId = 0;
// Records whose first operand sizes a table the reader fills at once: the
// type count of the type table and the block count of a function.
constexpr unsigned FunctionBlockId = 12, DeclareBlocksCode = 1;
constexpr unsigned TypeBlockId = 17, TypeCountCode = 1, FunctionTypeCode = 21;
// Attribute groups name the parameter they apply to by index.
constexpr unsigned AttributeGroupBlockId = 10, AttributeGroupCode = 3;
constexpr uint64_t FunctionAttributeIndex = 0xFFFFFFFF;
constexpr unsigned SetBlockIdCode = 1;
constexpr unsigned TopLevelAbbrevWidth = 2;
constexpr unsigned MaxFixedWidth = 64; // the reader's word
constexpr unsigned MaxVBRWidth = 32;   // the reader's VBR chunk
constexpr unsigned MaxBlockDepth = 64;
constexpr uint32_t WrapperMagic = 0x0B17C0DE;
constexpr unsigned WrapperSize = 20;

// Value means nothing for Array, Char6 and Blob. An array's element is the operand that follows it
// in the abbreviation.
struct Operand {
  bool Literal;
  unsigned Encoding; // when not a literal
  uint64_t Value;    // the literal, or the width of Fixed and VBR
};
using Abbrev = std::vector<Operand>;
using BlockInfo = std::map<uint64_t, std::vector<Abbrev>>;

// The caller must make sure that four bytes exist from At on. Building the word byte by byte gives
// the same result on hosts of either byte order.
uint32_t readLE32(ArrayRef<uint8_t> Bytes, size_t At) {
  return uint32_t(Bytes[At]) | uint32_t(Bytes[At + 1]) << 8 | uint32_t(Bytes[At + 2]) << 16 |
         uint32_t(Bytes[At + 3]) << 24;
}

// One cursor, Bit, moves forward through the whole stream while enterBlock() and walkBlock() call
// each other for nested blocks. Each step returns false on failure, and the callers pass that up
// to run(), which writes the message.
class Walker {
public:
  explicit Walker(ArrayRef<uint8_t> Bytes) : Bytes(Bytes), EndBit(uint64_t(Bytes.size()) * 8) {}

  bool run(std::string &Message);

private:
  struct Block {
    // Begin and End are bit positions in the stream, with Begin just after the block's header.
    unsigned AbbrevWidth;
    uint64_t Begin;
    uint64_t End;
    uint64_t Id;
    std::vector<Abbrev> Abbrevs;
  };

  // The first reason is kept. Returning false lets a caller fail and return in one statement.
  bool fail(const char *Why) {
    if (Error.empty())
      Error = Why;
    return false;
  }
  bool read(unsigned Width, uint64_t &Value);
  bool readVBR(unsigned Width, uint64_t &Value);
  bool align32();
  bool readOperand(const Operand &Op, uint64_t &Value);
  bool defineAbbrev(std::vector<Abbrev> &Into);
  struct Fields {
    uint64_t Code = 0;
    uint64_t Count = 0;
    // All ones until filled in, so Count has to be tested before an operand is relied on.
    uint64_t Leading[2] = {~uint64_t(0), ~uint64_t(0)}; // the first two operands
    void add(uint64_t Value) {
      if (Count < 2)
        Leading[Count] = Value;
      ++Count;
    }
  };
  bool record(const Abbrev *Shape, Fields &Record);
  bool checkSizes(const Block &B, const Fields &Record);
  bool walkBlock(unsigned Depth, Block &B);
  bool enterBlock(unsigned Depth);

  ArrayRef<uint8_t> Bytes;
  uint64_t EndBit;
  uint64_t Bit = 0;
  // Abbreviations from the block information, by the id of the block they apply to. enterBlock()
  // hands them to every later block of that id.
  BlockInfo Info;
  std::string Error;
  // The most parameters of a function type read so far.
  bool SeenFunctionTypes = false;
  uint64_t MaxParameters = 0;
};

// Bits are taken from the low end of each byte, and earlier bits become the lower ones of Value.
// Reading 4 bits at bit 6 takes two from the first byte, then two from the next, shifted up by 2.
// Width may be 64 at most.
bool Walker::read(unsigned Width, uint64_t &Value) {
  if (Width > EndBit - Bit || Bit > EndBit)
    return fail("it ends inside a record");
  Value = 0;
  for (unsigned Done = 0; Done != Width;) {
    const unsigned Offset = unsigned(Bit & 7);
    const unsigned Take = std::min(8 - Offset, Width - Done);
    const uint64_t Part = (Bytes[Bit >> 3] >> Offset) & ((1u << Take) - 1);
    Value |= Part << Done;
    Done += Take;
    Bit += Take;
  }
  return true;
}

// The top bit of each chunk says that another follows, and the rest are value bits, lowest first.
// At width 6 the value 100 is stored as 36 (4 plus the continue bit) and then 3: 4 + (3 << 5) =
// 100. Width must be at least 2, or Shift would never grow.
bool Walker::readVBR(unsigned Width, uint64_t &Value) {
  const uint64_t Continue = uint64_t(1) << (Width - 1);
  Value = 0;
  for (unsigned Shift = 0;; Shift += Width - 1) {
    uint64_t Chunk;
    if (!read(Width, Chunk))
      return false;
    // Chunks past bit 63 may only carry zeros, and the limit on Shift below ends a run of such
    // empty chunks.
    if (Shift >= 64 && (Chunk & ~Continue))
      return fail("a variable-width value is too wide");
    if (Shift < 64)
      Value |= (Chunk & ~Continue) << Shift;
    if (!(Chunk & Continue))
      return true;
    if (Shift > 70)
      return fail("a variable-width value is too wide");
  }
}

// Rounds up to the next 32-bit boundary: 33 becomes 64, and 64 stays. Rounding can step over the
// end, hence the test afterwards.
bool Walker::align32() {
  Bit = (Bit + 31) & ~uint64_t(31);
  return Bit <= EndBit || fail("it ends inside a record");
}

bool Walker::readOperand(const Operand &Op, uint64_t &Value) {
  if (Op.Literal) {
    Value = Op.Value;
    return true;
  }
  switch (Op.Encoding) {
  case Fixed:
    return read(unsigned(Op.Value), Value);
  case VBR:
    return readVBR(unsigned(Op.Value), Value);
  case Char6:
    return read(6, Value);
  default:
    return fail("an abbreviation's operand has an invalid encoding");
  }
}

// Reads the operand list, then checks where arrays and blobs stand. Into receives the abbreviation
// only when both succeed, so record() can rely on these rules without testing them again.
bool Walker::defineAbbrev(std::vector<Abbrev> &Into) {
  uint64_t Count;
  if (!readVBR(5, Count))
    return false;
  if (Count == 0)
    return fail("an abbreviation has no operands");
  // Every operand takes at least one bit, so a count above the bits left can't be met.
  if (Count > EndBit - Bit)
    return fail("it ends inside an abbreviation");
  Abbrev Shape;
  for (uint64_t I = 0; I != Count; ++I) {
    uint64_t IsLiteral, Value = 0;
    if (!read(1, IsLiteral))
      return false;
    if (IsLiteral) {
      if (!readVBR(8, Value))
        return false;
      Shape.push_back({true, 0, Value});
      continue;
    }
    uint64_t Encoding;
    if (!read(3, Encoding))
      return false;
    if (Encoding < Fixed || Encoding > Blob)
      return fail("an abbreviation's operand has an invalid encoding");
    if (Encoding == Fixed || Encoding == VBR) {
      if (!readVBR(5, Value))
        return false;
      if (Value > (Encoding == Fixed ? MaxFixedWidth : MaxVBRWidth))
        return fail("an abbreviation's operand is too wide");
      // One bit would be the continue flag alone, and readVBR() could not advance its shift.
      if (Encoding == VBR && Value == 1)
        return fail("an abbreviation's variable-width operand has no value bits");
      if (Value == 0) {
        // The reader takes a zero-width field as the literal 0.
        Shape.push_back({true, 0, 0});
        continue;
      }
    }
    Shape.push_back({false, unsigned(Encoding), Value});
  }
  // Where arrays and blobs may stand: an array second to last with a scalar
  // element after it, a blob last, neither as the record code.
  for (size_t I = 0; I != Shape.size(); ++I) {
    const Operand &Op = Shape[I];
    if (Op.Literal || (Op.Encoding != Array && Op.Encoding != Blob))
      continue;
    if (I == 0)
      return fail("an abbreviation starts with an array or a blob");
    if (Op.Encoding == Blob && I + 1 != Shape.size())
      return fail("an abbreviation's blob is not its last operand");
    if (Op.Encoding == Array) {
      if (I + 2 != Shape.size())
        return fail("an abbreviation's array is not its second to last operand");
      const Operand &Element = Shape[I + 1];
      if (Element.Literal || Element.Encoding == Array || Element.Encoding == Blob)
        return fail("an abbreviation's array has no scalar element");
      // The element just checked is the last operand, so nothing is left to look at.
      break;
    }
  }
  Into.push_back(std::move(Shape));
  return true;
}

// Without a Shape the record is a code, a count and the operands, all as 6-bit variable-width
// values. With one, the first operand of the abbreviation gives the code and the others the
// fields. Either way the operands are only counted, apart from the first two, which checkSizes()
// needs.
bool Walker::record(const Abbrev *Shape, Fields &Record) {
  if (!Shape) {
    uint64_t Count, Value;
    if (!readVBR(6, Record.Code) || !readVBR(6, Count))
      return false;
    // An operand takes 6 bits or more, so this bounds the loop before it starts.
    if (Count > (EndBit - Bit) / 6)
      return fail("it ends inside a record");
    for (uint64_t I = 0; I != Count; ++I) {
      if (!readVBR(6, Value))
        return false;
      Record.add(Value);
    }
    return true;
  }
  if (!readOperand(Shape->front(), Record.Code))
    return false;
  for (size_t I = 1; I < Shape->size(); ++I) {
    const Operand &Op = (*Shape)[I];
    uint64_t Value;
    if (Op.Literal || (Op.Encoding != Array && Op.Encoding != Blob)) {
      if (!readOperand(Op, Value))
        return false;
      Record.add(Value);
      continue;
    }
    uint64_t Length;
    if (!readVBR(6, Length))
      return false;
    // A blob is its length, padding to 32 bits, the bytes, and padding again. Its bytes are
    // skipped and don't count as operands of the record.
    if (Op.Encoding == Blob) {
      if (!align32())
        return false;
      // Dividing the space left, instead of multiplying Length, keeps a huge length from wrapping
      // past the test.
      if (Length > (EndBit - Bit) / 8)
        return fail("a blob runs past the end");
      Bit += Length * 8;
      return align32();
    }
    const Operand &Element = (*Shape)[I + 1];
    // defineAbbrev() refuses literal elements, zero-width ones included, so each element uses at
    // least one bit and Length can't exceed the bits left.
    if (Length > EndBit - Bit)
      return fail("an array runs past the end");
    for (uint64_t E = 0; E != Length; ++E) {
      if (!readOperand(Element, Value))
        return false;
      Record.add(Value);
    }
    return true; // the element was the last operand
  }
  return true;
}

// The reader sizes some tables from a record before reading what fills
// them: a count larger than the data could describe is refused here, before
// the reader allocates (and fills) gigabytes for it.
bool Walker::checkSizes(const Block &B, const Fields &Record) {
  // The block's size in bits is the bound: a block of 3 words has 96 bits, so a count of 97 is
  // refused.
  const uint64_t First = Record.Leading[0];
  if (((B.Id == TypeBlockId && Record.Code == TypeCountCode) ||
       (B.Id == FunctionBlockId && Record.Code == DeclareBlocksCode)) &&
      Record.Count && First > B.End - B.Begin)
    return fail("a table is larger than its block");
  // The first two operands are not parameters: a record of 5 operands describes a function with 3.
  if (B.Id == TypeBlockId && Record.Code == FunctionTypeCode && Record.Count >= 2)
    MaxParameters = std::max(MaxParameters, Record.Count - 2), SeenFunctionTypes = true;
  if (B.Id == AttributeGroupBlockId && Record.Code == AttributeGroupCode && Record.Count >= 2) {
    // Attribute indexes: the function's (all ones), the result's (0), or a
    // parameter's (1 and up).
    const uint64_t Index = Record.Leading[1];
    // Until a function type has been read there is no parameter count to compare with, so the size
    // of the data in bits serves as the limit.
    const uint64_t Limit = SeenFunctionTypes ? MaxParameters + 1 : EndBit;
    if (Index != FunctionAttributeIndex && Index > Limit)
      return fail("an attribute group names a parameter no function has");
  }
  return true;
}

// Depth is 0 for a block at the top level. The limit also bounds the native stack, since every
// nested block adds a call of this method and of walkBlock().
bool Walker::enterBlock(unsigned Depth) {
  if (Depth > MaxBlockDepth)
    return fail("blocks nest too deeply");
  uint64_t Id, Width, Words;
  // The header's fixed order: block id, width of the abbreviation ids inside, padding to 32 bits,
  // then the length in 32-bit words. The length counts from after the header.
  if (!readVBR(8, Id) || !readVBR(4, Width) || !align32() || !read(32, Words))
    return false;
  if (Width == 0 || Width > MaxFixedWidth)
    return fail("a block's abbreviation width is invalid");
  // Words was read from 32 bits, so the product can't overflow 64.
  if (Words * 32 > EndBit - Bit)
    return fail("a block runs past the end");
  Block B{unsigned(Width), Bit, Bit + Words * 32, Id, {}};
  auto Known = Info.find(Id);
  // A copy: abbreviations the block defines itself are appended after these and are gone when the
  // block ends.
  if (Known != Info.end())
    B.Abbrevs = Known->second;
  return walkBlock(Depth, B);
}

bool Walker::walkBlock(unsigned Depth, Block &B) {
  const bool IsBlockInfo = B.Id == BlockInfoBlockId;
  BlockInfo NewInfo;
  // Points into NewInfo. It stays valid while further ids are added, because a std::map doesn't
  // move its elements.
  std::vector<Abbrev> *Target = nullptr; // BLOCKINFO: the block named last
  while (true) {
    uint64_t Id;
    if (!read(B.AbbrevWidth, Id))
      return false;
    if (Bit > B.End)
      return fail("a block's content runs past its length");
    switch (Id) {
    case EndBlock:
      if (!align32())
        return false;
      // The reader also skips blocks by their length: both ways must agree.
      if (Bit != B.End)
        return fail("a block's length does not match its content");
      // The new table replaces the old one as a whole, and only once the block has ended properly.
      if (IsBlockInfo)
        Info = std::move(NewInfo);
      return true;
    case EnterSubblock:
      if (IsBlockInfo)
        return fail("a block inside the block information");
      // The inner block is checked against the end of the data on entry; the test after the switch
      // checks that it also stayed within this block.
      if (!enterBlock(Depth + 1))
        return false;
      break;
    case DefineAbbrev:
      if (IsBlockInfo) {
        if (!Target)
          return fail("the block information defines an abbreviation for no block");
        if (!defineAbbrev(*Target))
          return false;
      } else if (!defineAbbrev(B.Abbrevs)) {
        return false;
      }
      break;
    default: {
      const Abbrev *Shape = nullptr;
      if (Id != UnabbrevRecord) {
        // Ids 0 to 3 are the fixed ones, so id 4 names the first abbreviation. The subtraction
        // can't wrap, as the smaller ids were handled before.
        if (Id - 4 >= B.Abbrevs.size())
          return fail("a record names an abbreviation that is not defined");
        Shape = &B.Abbrevs[Id - 4];
      }
      Fields Record;
      if (!record(Shape, Record) || !checkSizes(B, Record))
        return false;
      if (IsBlockInfo && Record.Code == SetBlockIdCode) {
        if (Record.Count == 0)
          return fail("the block information names no block");
        // Definitions that follow go to this block id until another such record. Naming an id
        // twice continues its list.
        Target = &NewInfo[Record.Leading[0]];
      }
      break;
    }
    }
    if (Bit > B.End)
      return fail("a block's content runs past its length");
  }
}

// Expects a stream that starts with the raw magic, which checkBitstreamStructure() has tested. The
// first failure ends the walk.
bool Walker::run(std::string &Message) {
  Bit = 32; // past the magic
  // At the top level only blocks, abbreviations and records; the reader
  // ignores the last few bytes (padding some tools add).
  std::vector<Abbrev> TopLevel;
  // Stops once 8 bytes or fewer are left: in a stream of 20 bytes nothing is read from byte 12 on.
  while (Bit / 8 + 8 < Bytes.size()) {
    uint64_t Id;
    if (!read(TopLevelAbbrevWidth, Id))
      break;
    bool Ok = true;
    if (Id == EnterSubblock) {
      Ok = enterBlock(0);
    } else if (Id == DefineAbbrev) {
      Ok = defineAbbrev(TopLevel);
    } else if (Id == EndBlock) {
      Ok = fail("a block ends that was not entered");
    } else {
      Fields Record;
      const Abbrev *Shape = nullptr;
      if (Id != UnabbrevRecord) {
        if (Id - 4 >= TopLevel.size())
          Ok = fail("a record names an abbreviation that is not defined");
        else
          Shape = &TopLevel[Id - 4];
      }
      // Records outside blocks are only walked; checkSizes() needs the block they stand in.
      Ok = Ok && record(Shape, Record);
    }
    if (!Ok) {
      Message = "Invalid bitcode: " + Error + ".";
      return false;
    }
  }
  return true;
}

} // namespace bitstream_check

using namespace bitstream_check;

// Accepts either magic number. Input shorter than 4 bytes is not bitcode.
bool looksLikeBitcode(ArrayRef<uint8_t> Bytes) {
  if (Bytes.size() >= 4 && readLE32(Bytes, 0) == WrapperMagic)
    return true;
  return Bytes.size() >= 4 && Bytes[0] == 'B' && Bytes[1] == 'C' && Bytes[2] == 0xC0 &&
         Bytes[3] == 0xDE;
}

bool checkBitstreamStructure(ArrayRef<uint8_t> Bytes, std::string &Message) {
  if (Bytes.size() >= 4 && readLE32(Bytes, 0) == WrapperMagic) {
    if (Bytes.size() < WrapperSize) {
      Message = "Invalid bitcode: its wrapper is cut short.";
      return false;
    }
    const uint64_t Offset = readLE32(Bytes, 8), Size = readLE32(Bytes, 12);
    // Offset is tested first so that the subtraction in the second test can't wrap.
    if (Offset > Bytes.size() || Size > Bytes.size() - Offset) {
      Message = "Invalid bitcode: its wrapper points past the end.";
      return false;
    }
    // From here on positions count from the start of the inner stream, which is also what
    // align32() rounds against.
    Bytes = Bytes.slice(size_t(Offset), size_t(Size));
    // Has to come before the signature test below, as looksLikeBitcode() would accept a second
    // wrapper and the walk would then start inside its header.
    if (Bytes.size() >= 4 && readLE32(Bytes, 0) == WrapperMagic) {
      Message = "Invalid bitcode: a wrapper inside its wrapper.";
      return false;
    }
  }
  if (!looksLikeBitcode(Bytes)) {
    Message = "Invalid bitcode signature.";
    return false;
  }
  return Walker(Bytes).run(Message);
}

} // namespace ocl
} // namespace pxc
