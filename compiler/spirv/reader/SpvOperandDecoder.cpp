/*
 * Turns the operand words of one SPIR-V instruction into typed operands by interpreting a short
 * string of tokens kept for its opcode. decodeSpvOperands finds the tokens in a table built on
 * first use and gives them to a Decoder, which advances one position through the words and appends
 * to the caller's vector. Masks, decorations, execution modes and the operation inside a
 * specialisation constant bring further operands, decoded by running the same interpreter on a
 * second shape from the current position. Separate range tables tell which result fields an opcode
 * has. After a failure, the operands decoded so far stay in the vector.
 */
#include "spirv/reader/SpvOperandDecoder.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <algorithm>
#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t SpecConstantOpOpcode = 52;

struct OpcodeRange {
  uint32_t First;
  uint32_t Last;
};

constexpr OpcodeRange ResultTypeAndIdRanges[] = {
#define SPV_RESULT_TYPE_AND_ID(First, Last) {First, Last},
#include "spirv/reader/SpvResultFields.def"
};
constexpr OpcodeRange ResultIdRanges[] = {
#define SPV_RESULT_ID(First, Last) {First, Last},
#include "spirv/reader/SpvResultFields.def"
};

// Needs the ranges sorted by First and free of overlaps: the search finds the first range starting
// after Opcode, so just the one before it can hold the opcode. With ranges {1, 1} and {5, 8},
// opcode 7 is tested against Last 8 and accepted, 3 is tested against Last 1 and refused, and 0
// has no range before it.
bool inRanges(ArrayRef<OpcodeRange> Ranges, uint32_t Opcode) {
  auto It = std::upper_bound(Ranges.begin(), Ranges.end(), Opcode,
                             [](uint32_t Op, const OpcodeRange &R) { return Op < R.First; });
  return It != Ranges.begin() && Opcode <= std::prev(It)->Last;
}

struct ShapeRow {
  uint32_t First;
  uint32_t Last;
  const char *Shape;
};

constexpr ShapeRow ShapeRows[] = {
#define SPV_OPERAND_SHAPE(First, Last, Shape) {First, Last, Shape},
#include "spirv/reader/SpvOperandShapes.def"
};

using Shape = SmallVector<StringRef, 8>;

Shape splitShape(StringRef Text) {
  Shape Tokens;
  // Empty pieces are dropped, so repeated spaces do no harm. The tokens are views into Text, which
  // must outlive them; the shapes in these tables have static storage.
  Text.split(Tokens, ' ', -1, false);
  return Tokens;
}

// Opcode -> its shape's tokens, built once; the core opcodes, nearly every
// instruction of a module, also straight by number.
class ShapeTable {
public:
  ShapeTable() {
    // Both ends of a row are inclusive, and a later row replaces an earlier one for the same
    // opcode.
    for (const ShapeRow &Row : ShapeRows)
      for (uint32_t Opcode = Row.First; Opcode <= Row.Last; ++Opcode)
        Shapes[Opcode] = splitShape(Row.Shape);
    // Addresses are taken only after the map is complete, because an insertion into a DenseMap can
    // move its values and would leave these pointers dangling.
    for (const auto &Entry : Shapes)
      if (Entry.first < CoreCount)
        Core[Entry.first] = &Entry.second;
  }

  // Null for an opcode without a shape.
  const Shape *find(uint32_t Opcode) const {
    if (Opcode < CoreCount)
      return Core[Opcode];
    auto It = Shapes.find(Opcode);
    return It == Shapes.end() ? nullptr : &It->second;
  }

private:
  static constexpr uint32_t CoreCount = 1024;
  DenseMap<uint32_t, Shape> Shapes;
  // Points into Shapes, so a copied table would still refer to the map of the original.
  const Shape *Core[CoreCount] = {};
};

const Shape *findShape(uint32_t Opcode) {
  // Built by the first call, once even when first calls are concurrent, and not changed
  // afterwards, so the returned pointers stay valid while the program runs.
  static const ShapeTable Table;
  return Table.find(Opcode);
}

// The operands a decoration (an execution mode) carries after its number;
// those not listed carry none.
struct NumberShape {
  uint32_t Number;
  const char *Shape;
};
constexpr NumberShape DecorationShapes[] = {
    {1, "L"},    {6, "L"},      {7, "L"},      {11, "L"},     {29, "L"},     {30, "L"},
    {31, "L"},   {32, "L"},     {33, "L"},     {34, "L"},     {35, "L"},     {36, "L"},
    {37, "L"},   {38, "L"},     {39, "L"},     {40, "L"},     {43, "L"},     {44, "L"},
    {45, "L"},   {5256, "L"},   {5599, "L"},   {5625, "L"},   {5628, "L"},   {5827, "L"},
    {5828, "L"}, {5829, "L"},   {5832, "L"},   {5835, "L"},   {5836, "L"},   {5900, "L"},
    {5902, "L"}, {5917, "L"},   {5918, "L"},   {5919, "L"},   {5921, "L"},   {5944, "L"},
    {6172, "L"}, {6177, "L"},   {6178, "L"},   {6179, "L"},   {6180, "L"},   {6181, "L"},
    {6182, "L"}, {27, "I"},     {46, "I"},     {47, "I"},     {5634, "I"},   {5914, "I"},
    {5915, "I"}, {5822, "L L"}, {5823, "L L"}, {5909, "L L"}, {6080, "L L"}, {6173, "L L L"},
    {41, "S L"}, {5834, "S S"}, {5607, "S"},   {5635, "S"},   {5636, "S"},   {5826, "S"},
};
constexpr NumberShape ExecutionModeShapes[] = {
    {38, "I I I"}, {39, "I I I"}, {37, "I"},   {17, "L L L"}, {18, "L L L"}, {5893, "L L L"},
    {0, "L"},      {26, "L"},     {30, "L"},   {35, "L"},     {36, "L"},     {4459, "L"},
    {4460, "L"},   {4461, "L"},   {4462, "L"}, {4463, "L"},   {5270, "L"},   {5618, "L"},
    {5620, "L"},   {5621, "L"},   {5622, "L"}, {5623, "L"},   {5894, "L"},   {5896, "L"},
    {5903, "L"},   {6154, "L"},   {6160, "L"}, {6417, "L"},
};

StringRef findShape(ArrayRef<NumberShape> Shapes, uint32_t Number) {
  for (const NumberShape &Row : Shapes)
    if (Row.Number == Number)
      return Row.Shape;
  return "";
}

// Bits of a mask that pull operands, in ascending order, with the kinds
// they pull ("I", "L", "I I").
struct MaskBit {
  uint32_t Bit;
  const char *Pulls;
};
constexpr MaskBit MemoryBits[] = {
    {0x2, "L"}, {0x8, "I"}, {0x10, "I"}, {0x10000, "I"}, {0x20000, "I"}};
constexpr MaskBit ImageBits[] = {{0x1, "I"},   {0x2, "I"},   {0x4, "I I"},  {0x8, "I"},
                                 {0x10, "I"},  {0x20, "I"},  {0x40, "I"},   {0x80, "I"},
                                 {0x100, "I"}, {0x200, "I"}, {0x10000, "I"}};
constexpr MaskBit LoopBits[] = {{0x8, "L"},      {0x10, "L"},      {0x20, "L"},     {0x40, "L"},
                                {0x80, "L"},     {0x100, "L"},     {0x10000, "L"},  {0x20000, "L"},
                                {0x40000, "L"},  {0x80000, "L"},   {0x100000, "L"}, {0x200000, "L"},
                                {0x400000, "L"}, {0x1000000, "L"}, {0x2000000, "L"}};

// Serves a single instruction: Position just moves forward and is shared with nested runs, so a
// nested shape continues where the outer one stopped. Words is a view, and its storage must
// outlive the decoder.
class Decoder {
public:
  Decoder(ArrayRef<uint32_t> Words, uint32_t ConstantWidth, std::vector<SpvDecodedOperand> &Out)
      : Words(Words), ConstantWidth(ConstantWidth), Out(Out) {}

  bool run(ArrayRef<StringRef> Tokens, bool Nested);

private:
  bool remains() const { return Position < Words.size(); }
  bool takeId() {
    if (!remains())
      return false;
    Out.push_back(SpvDecodedOperand::id(Words[Position++]));
    return true;
  }
  bool takeLiteral() {
    if (!remains())
      return false;
    LastLiteral = Words[Position];
    Out.push_back(SpvDecodedOperand::literal(Words[Position++]));
    return true;
  }
  bool takeString() {
    std::string Text;
    uint32_t Consumed = 0;
    // Position is at most the word count, so with nothing left the string decoder gets an empty
    // view and fails.
    if (!decodeSpvStringOperand(Words.drop_front(Position), Text, Consumed))
      return false;
    Position += Consumed;
    Out.push_back(SpvDecodedOperand::string(std::move(Text)));
    return true;
  }
  bool takeWide() {
    if (ConstantWidth == 0 || ConstantWidth > 64)
      return false;
    // Rounds up to whole words: widths 8, 16 and 32 take one word and 64 takes two, low-order word
    // first. The subtraction below cannot wrap, since Position never passes the end.
    uint32_t Count = (ConstantWidth + 31) / 32;
    if (Words.size() - Position < Count)
      return false;
    uint64_t Bits = Words[Position];
    if (Count == 2)
      Bits |= static_cast<uint64_t>(Words[Position + 1]) << 32;
    Position += Count;
    Out.push_back(SpvDecodedOperand::wide(Bits, ConstantWidth));
    return true;
  }
  bool takeMask(ArrayRef<MaskBit> Bits) {
    if (!takeLiteral())
      return false;
    // Copied because a literal taken by a nested run overwrites LastLiteral while the loop still
    // needs the mask.
    uint32_t Mask = LastLiteral;
    // The table's order is the decoding order. A memory mask of 0xA has bits 0x2 and 0x8 set, so a
    // literal and then an id follow it. A set bit that is not in the table takes no operand.
    for (const MaskBit &B : Bits)
      if ((Mask & B.Bit) && !run(splitShape(B.Pulls), true))
        return false;
    return true;
  }
  bool takeGroupOf(StringRef GroupShape) { return run(splitShape(GroupShape), true); }

  ArrayRef<uint32_t> Words;
  uint32_t ConstantWidth;
  std::vector<SpvDecodedOperand> &Out;
  size_t Position = 0;
  uint32_t LastLiteral = 0;
};

bool Decoder::run(ArrayRef<StringRef> Tokens, bool Nested) {
  for (size_t I = 0; I < Tokens.size(); ++I) {
    StringRef Token = Tokens[I];
    bool Ok = true;
    // An optional part is entered when words remain, and from then on its tokens are required.
    // With the tokens "I [ L ]", one word gives an id and skips the bracket, while two words give
    // an id and a literal.
    if (Token == "[") {
      if (remains())
        continue;
      // Skip to the matching bracket: the optional part is absent.
      for (unsigned Depth = 1; Depth && ++I < Tokens.size();)
        Depth += Tokens[I] == "[" ? 1 : Tokens[I] == "]" ? -1 : 0;
    } else if (Token == "]") {
      continue;
    } else if (Token == "I") {
      Ok = takeId();
    } else if (Token == "L") {
      Ok = takeLiteral();
    } else if (Token == "S") {
      Ok = takeString();
    } else if (Token == "W") {
      Ok = takeWide();
    } else if (Token == "I*") {
      while (remains())
        takeId();
    } else if (Token == "L*") {
      while (remains())
        takeLiteral();
    } else if (Token == "IL*") {
      // Pairs must be complete: with three words left, the second round takes the third word as an
      // id, finds no literal and fails.
      while (Ok && remains())
        Ok = takeId() && takeLiteral();
    } else if (Token == "II*") {
      while (Ok && remains())
        Ok = takeId() && takeId();
    } else if (Token == "MEM") {
      Ok = takeMask(MemoryBits);
    } else if (Token == "IMG") {
      Ok = takeMask(ImageBits);
    } else if (Token == "LOOP") {
      Ok = takeMask(LoopBits);
    } else if (Token == "DEC") {
      // The number has to be read first because it selects the shape of what follows; decoration
      // 41, for example, goes on with a string and a literal.
      Ok = takeLiteral() && takeGroupOf(findShape(DecorationShapes, LastLiteral));
    } else if (Token == "EXEC") {
      // Takes no number itself: the shape must have an L token before this one, whose value is
      // still in LastLiteral.
      Ok = takeGroupOf(findShape(ExecutionModeShapes, LastLiteral));
    } else if (Token == "SPECOP") {
      // The operation, then its own operands; one level only.
      if (Nested || !takeLiteral())
        return false;
      uint32_t Operation = LastLiteral;
      if (Operation == SpecConstantOpOpcode)
        return false;
      const Shape *Found = findShape(Operation);
      // An operation without a shape passes only when no words follow it, the rule
      // decodeSpvOperands applies to whole instructions.
      if (!Found)
        return !remains();
      Ok = run(*Found, true);
    } else {
      return false; // SWITCH and anything unknown: not decoded here
    }
    if (!Ok)
      return false;
  }
  return true;
}

} // namespace

namespace {

SpvResultFields searchResultFields(uint32_t Opcode) {
  if (inRanges(ResultTypeAndIdRanges, Opcode))
    return SpvResultFields::ResultTypeAndId;
  if (inRanges(ResultIdRanges, Opcode))
    return SpvResultFields::ResultId;
  return SpvResultFields::None;
}

// The core opcodes, which make up nearly every instruction of a module,
// looked up directly: the reader asks once per instruction.
constexpr uint32_t CoreOpcodeCount = 1024;

struct CoreResultFields {
  SpvResultFields Fields[CoreOpcodeCount];
  CoreResultFields() {
    // Filled by the same search that serves larger opcodes, so the direct lookup and the search
    // agree.
    for (uint32_t Opcode = 0; Opcode < CoreOpcodeCount; ++Opcode)
      Fields[Opcode] = searchResultFields(Opcode);
  }
};

} // namespace

SpvResultFields getSpvResultFields(uint32_t Opcode) {
  static const CoreResultFields Core;
  return Opcode < CoreOpcodeCount ? Core.Fields[Opcode] : searchResultFields(Opcode);
}

bool hasSpvOperandShape(uint32_t Opcode) { return findShape(Opcode) != nullptr; }

bool decodeSpvOperands(uint32_t Opcode, ArrayRef<uint32_t> Words, uint32_t ConstantWidth,
                       std::vector<SpvDecodedOperand> &Out) {
  const Shape *Found = findShape(Opcode);
  if (!Found)
    return Words.empty();
  return Decoder(Words, ConstantWidth, Out).run(*Found, false);
}

// Characters come from the low byte of each word upwards, whatever the host's byte order. "abc" is
// the single word 0x00636261 and consumes 1; four characters leave no room for the zero, so they
// consume 2. On failure Text keeps the characters read and Consumed is not written.
bool decodeSpvStringOperand(ArrayRef<uint32_t> Words, std::string &Text, uint32_t &Consumed) {
  Text.clear();
  for (size_t W = 0; W < Words.size(); ++W) {
    for (unsigned Byte = 0; Byte < 4; ++Byte) {
      char C = static_cast<char>((Words[W] >> (8 * Byte)) & 0xFF);
      if (C == '\0') {
        Consumed = static_cast<uint32_t>(W + 1);
        return true;
      }
      Text.push_back(C);
    }
  }
  return false;
}

} // namespace pxc
