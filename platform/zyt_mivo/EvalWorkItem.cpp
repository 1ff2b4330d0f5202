//===- EvalWorkItem.cpp - Stand-in back end: one work-item's run ----------===//
//
// Registers live in one file per (kind, bank): four channels per register
// number, except kinds 12 and 23, whose numbers count single words. Kind 15
// is an immediate (its number is the value), kind 14 an element of private
// array `bank` (word = number x 4 + channel + index x scale) and kind 20 an
// element of local buffer `bank` (word = number x 4 + channel, plus index x
// scale bytes). An indexed operand's index is the x channel of temporary
// register indexRegister: the records name no kind or channel for it.
//
// Generic pointers are the stand-in's own two words: a global address as it
// is, any other space's address as (address, 0x80000000 | tag). A private
// address (tag 0) counts bytes of private array 0, the function's own
// private memory, as a private pointer that leaves its function does: word
// address / 4 of that array, little-endian within the word.
//
//===----------------------------------------------------------------------===//
#include "EvalValues.h"
#include "PolyvexEvaluator.h"
#include "ZYTHostSemantics.h"

#include <cmath>
#include <cstring>

namespace zyt_standin {

namespace zythost = pxc::zythost;

namespace {

// Interprets one work-item's records over registers, private arrays and shared memory. run()
// repeats step(), which fetches the record at Next, advances Next and passes the record by kind to
// arithmetic, pair, memory or control code, or handles it itself. Operand accesses go through
// locate(), which finds the word and the key of its half mark; that mark tells a half's 16-bit
// encoding from a float value in the same word. Errors go to fault(), which sets Status but does
// not unwind, so code that continues after a read has to check Status before acting on it.
constexpr uint32_t KindTemporary = 0;
constexpr uint32_t KindLabel = 9;
constexpr uint32_t KindPrivate = 14;
constexpr uint32_t KindImmediate = 15;
constexpr uint32_t KindLocal = 20;
constexpr uint32_t HalfType = 1;
constexpr uint32_t IndexedAddressing = 6;
constexpr uint32_t DescriptorAccess = 0x2000000u;
// The memory-order bits of flagWord (relaxed to sequentially consistent):
// an atomic carries one, an output-buffer reservation none.
constexpr uint32_t MemoryOrderBits = 0x1F0u;
constexpr uint32_t GenericOtherSpace = 0x80000000u;
constexpr uint32_t GenericPrivateTag = 0;
constexpr size_t CallDepthLimit = 256;
// Comparisons write this word for true, so the result works both as a nonzero condition and as a
// bit mask.
constexpr uint32_t AllOnes = 0xFFFFFFFFu;
constexpr uint8_t NegateSource = 0x08;
constexpr uint8_t SaturateFlags = 3;

bool wordAddressed(uint32_t Kind) { return Kind == 12 || Kind == 23; }

// The channel takes bits 0-1, the number bits 2-33, the bank bits 34-49 and the kind bits 50-57,
// so the fields cannot overlap. Kind 0, bank 0, number 3, channel 1 gives 13. Wider banks, kinds
// or channels are cut to their field and would share a key.
uint64_t registerKey(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel) {
  return (uint64_t(Kind & 0xFFu) << 50) | (uint64_t(Bank & 0xFFFFu) << 34) |
         (uint64_t(Number) << 2) | (Channel & 3u);
}

// A destination's swizzle is a four-bit lane mask, while a source's swizzle holds a three-bit
// channel selector per lane. The two readings must not be mixed.
uint32_t writeMask(const PolyvexOperand &Dest) { return Dest.swizzle & 0xFu; }

unsigned laneCount(uint32_t Mask) { return static_cast<unsigned>(__builtin_popcount(Mask)); }

// An empty mask gives lane 0, because __builtin_ctz is undefined for 0. Callers that must not
// write for an empty mask test it themselves.
unsigned firstLane(uint32_t Mask) { return Mask ? static_cast<unsigned>(__builtin_ctz(Mask)) : 0; }

// The tag of a generic pointer into a space other than global memory.
uint32_t otherSpaceTag(uint64_t Generic) { return uint32_t(Generic >> 32) & 0xFFu; }

std::string opcodeText(const PolyvexInst &I) { return "opcode " + std::to_string(I.opcode); }

} // namespace

EvalWorkItem::EvalWorkItem(const EvalProgram &Program, EvalMemory &Memory)
    : Program(Program), Memory(Memory), Next(Program.entry()) {}

// The first fault wins. Code that runs on with a placeholder 0 may fault again, and that must not
// hide the cause.
void EvalWorkItem::fault(const std::string &Text) {
  if (Status == EvalStatus::Fault)
    return;
  Status = EvalStatus::Fault;
  Message = Text;
}

// The subscript enters a missing word into the map, so even a read through locate() creates the
// register.
uint32_t *EvalWorkItem::registerWord(uint32_t Kind, uint32_t Bank, uint32_t Number,
                                     uint32_t Channel) {
  return &Registers[registerKey(Kind, Bank, Number, Channel)];
}

void EvalWorkItem::setRegister(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel,
                               uint32_t Value) {
  *registerWord(Kind, Bank, Number, Channel) = Value;
  // The new word is a plain value. A mark left from an earlier half would make a half operand
  // decode its low 16 bits instead of rounding the float.
  HalfWords.erase(registerKey(Kind, Bank, Number, Channel));
}

void EvalWorkItem::setHalfRegister(uint32_t Kind, uint32_t Bank, uint32_t Number, uint32_t Channel,
                                   uint32_t Bits) {
  *registerWord(Kind, Bank, Number, Channel) = Bits;
  HalfWords.insert(registerKey(Kind, Bank, Number, Channel));
}

// Uses find() rather than the subscript, so an unwritten register reads as 0 and the map stays
// unchanged.
uint32_t EvalWorkItem::getRegister(uint32_t Kind, uint32_t Bank, uint32_t Number,
                                   uint32_t Channel) const {
  auto It = Registers.find(registerKey(Kind, Bank, Number, Channel));
  return It == Registers.end() ? 0 : It->second;
}

uint32_t EvalWorkItem::indexValue(const PolyvexOperand &Op) {
  if (Op.indexKind != IndexedAddressing)
    return 0;
  return getRegister(KindTemporary, 0, Op.indexRegister, 0) * Op.indexScale;
}

// Finds where one channel of an operand lives, for reading or writing. On failure the fault is
// already recorded and Out must not be used. A word pointer into a private array holds only until
// that array next grows, so callers use it at once.
bool EvalWorkItem::locate(const PolyvexOperand &Op, uint32_t Channel, bool ForWrite,
                          Location &Out) {
  switch (Op.regKind) {
  case KindImmediate:
    if (ForWrite) {
      fault("an immediate is written");
      return false;
    }
    // Word is left unset here, and that is how readChannel() recognises an immediate.
    Out.Immediate = Op.regNumber;
    return true;
  case KindLabel:
    fault("a label is used as a value");
    return false;
  case KindPrivate: {
    uint64_t Word = uint64_t(Op.regNumber) * 4 + Channel + indexValue(Op);
    // The word may depend on an index register, so it is bounded before the resize below; a wild
    // index would otherwise ask for a huge array.
    if (Word >= PrivateLimit) {
      fault("private array " + std::to_string(Op.bank) + " accessed at word " +
            std::to_string(Word));
      return false;
    }
    std::vector<uint32_t> &Array = Private[Op.bank];
    // Arrays grow to the highest word touched and new words are 0, so reading an element before
    // writing it gives 0. Growth may move the array.
    if (Array.size() <= Word)
      Array.resize(Word + 1, 0);
    Out.Word = &Array[Word];
    // The key comes from the final word, not from the operand, so each way of reaching an element
    // finds the same mark. Number 1 channel 2 and number 0 channel 0 with an index of 6 both mean
    // word 6.
    Out.Key = registerKey(KindPrivate, Op.bank, uint32_t(Word / 4), uint32_t(Word % 4));
    return true;
  }
  case KindLocal: {
    // Number and channel count words but the index counts bytes: number 2, channel 1 and an index
    // of 8 give (2 x 4 + 1) x 4 + 8 = 44.
    uint64_t Byte = (uint64_t(Op.regNumber) * 4 + Channel) * 4 + indexValue(Op);
    // A byte offset that is not a multiple of 4 is refused, since the place is handed out as a
    // pointer to a whole word.
    uint8_t *Bytes = Byte % 4 ? nullptr : Memory.local(Op.bank, Byte, 4);
    if (!Bytes) {
      fault("local buffer " + std::to_string(Op.bank) + " element at byte " + std::to_string(Byte));
      return false;
    }
    Out.Word = reinterpret_cast<uint32_t *>(Bytes);
    Out.Local = true;
    Out.LocalBank = Op.bank;
    Out.LocalByte = Byte;
    return true;
  }
  default: {
    // An index register moves the access by whole components, as it does in
    // the private arrays.
    const uint64_t Component = uint64_t(Channel) + indexValue(Op);
    // Number 5, channel 3 and an index of 2 make component 5, which is register 6, channel 1. A
    // word-addressed kind has no channels, so there the whole component is added to the number.
    const uint32_t Number = wordAddressed(Op.regKind) ? uint32_t(Op.regNumber + Component)
                                                      : uint32_t(Op.regNumber + Component / 4);
    const uint32_t Within = wordAddressed(Op.regKind) ? 0 : uint32_t(Component % 4);
    Out.Word = registerWord(Op.regKind, Op.bank, Number, Within);
    Out.Key = registerKey(Op.regKind, Op.bank, Number, Within);
    return true;
  }
  }
}

EvalWorkItem::TypedWord EvalWorkItem::readChannel(const PolyvexOperand &Op, uint32_t Channel) {
  Location L;
  // The fault is already recorded; the 0 just lets the caller continue to its next Status check.
  if (!locate(Op, Channel, false, L))
    return 0;
  if (!L.Word) {
    // The writer gives a half constant as its encoding, typed half, and a
    // medium-precision float constant as its float. Any other immediate is
    // a value, whatever its bits, so that a tiny float or an integer does
    // not turn into a half's encoding on its way to a half operand. (A
    // float typed half below 2^-133 would look like an encoding: the
    // writer gives such a float, +0 at half, as 0.)
    return {L.Immediate, Op.dataType == HalfType && (L.Immediate >> 16) == 0};
  }
  return {*L.Word, holdsHalf(L)};
}

// Each lane's selector takes three bits. The identity swizzle is 0 + (1 << 3) + (2 << 6) + (3 <<
// 9) = 1672, and lane 2 reads (1672 >> 6) & 7 = 2. Selectors 4 to 7 name no channel and fault.
EvalWorkItem::TypedWord EvalWorkItem::readTypedLane(const PolyvexOperand &Op, unsigned Lane) {
  uint32_t Channel = (Op.swizzle >> (3 * Lane)) & 7u;
  if (Channel > 3) {
    fault("swizzle selects channel " + std::to_string(Channel));
    return 0;
  }
  return readChannel(Op, Channel);
}

// Value is a copy, so it survives when locate() grows the private array it was read from. The form
// is stored with each write, so no mark from the previous value stays behind.
void EvalWorkItem::writeChannel(const PolyvexOperand &Op, uint32_t Channel, TypedWord Value) {
  Location L;
  if (!locate(Op, Channel, true, L))
    return;
  *L.Word = Value.Bits;
  setForm(L, Value.HalfEncoding);
}

// Marks of local memory live in Memory, because a group's items share those words. Marks of
// registers and private arrays belong to this work-item alone.
bool EvalWorkItem::holdsHalf(const Location &L) const {
  if (L.Local)
    return Memory.localHalf(L.LocalBank, L.LocalByte);
  return HalfWords.count(L.Key) != 0;
}

void EvalWorkItem::setForm(const Location &L, bool HalfEncoding) {
  if (L.Local)
    Memory.setLocalForm(L.LocalBank, L.LocalByte, HalfEncoding);
  else if (HalfEncoding)
    HalfWords.insert(L.Key);
  else
    HalfWords.erase(L.Key);
}

// Runs Body for each lane in the destination mask and stores its answer. A lane whose Body faults
// still stores the value returned, and the loop condition then stops the lanes after it.
template <typename Fn> void EvalWorkItem::forEachLane(const PolyvexInst &I, Fn &&Body) {
  uint32_t Mask = writeMask(I.dest);
  for (unsigned Lane = 0; Lane < 4 && Status != EvalStatus::Fault; ++Lane)
    if (Mask & (1u << Lane))
      writeChannel(I.dest, Lane, Body(Lane));
}

// The first source's type decides between float and integer work for the whole record. Each lane
// reads its sources through the helpers below, which turn a word and its half mark into a value.
void EvalWorkItem::runArithmetic(const PolyvexInst &I, EvalKind Kind) {
  const PolyvexOperand &A = I.src[0], &B = I.src[1], &C = I.src[2];
  const uint32_t TypeA = A.dataType;
  const bool Float = isFloatType(TypeA);
  // Widening to 64 bits applies the operand's own width and sign: the word 0xFFFF is -1 as type 6
  // and 65535 as type 7.
  auto intOf = [&](const PolyvexOperand &Op, unsigned Lane) {
    return readInteger(readLane(Op, Lane), Op.dataType);
  };
  auto floatOf = [&](const PolyvexOperand &Op, unsigned Lane) {
    const TypedWord W = readTypedLane(Op, Lane);
    return readFloat(W.Bits, Op.dataType, W.HalfEncoding);
  };
  // A half destination gets the result rounded to half but kept in float form. Any other
  // destination type gets the bits of the float itself.
  auto asFloatResult = [&](float F) { return floatWord(F, I.dest.dataType == 1 ? 1 : 0); };
  // Fn applied at half to the half a half operand reads; the result keeps
  // the form of the operand's word: a half's encoding for an encoding (a
  // half loaded from memory), else the value as a float, as every other
  // half result.
  auto halfOp = [&](const PolyvexOperand &Op, unsigned Lane, auto Fn) -> TypedWord {
    const TypedWord W = readTypedLane(Op, Lane);
    const zythost::Half H = Fn(zythost::Half::fromBits(halfBits(W.Bits, W.HalfEncoding)));
    if (W.HalfEncoding)
      return {H.Bits, true};
    return asFloatResult(zythost::halfToFloat(H));
  };
  const bool Saturate = I.dest.flags == SaturateFlags;
  // Clamps to the result type's range before cutting to 32 bits: for type 9, 300 becomes 127 and
  // -200 becomes -128, stored as 0xFFFFFF80. A type without an integer range is only cut.
  auto clampTo = [](__int128 V, uint32_t Type) -> uint32_t {
    int64_t Low, High;
    if (integerRange(Type, Low, High))
      V = V < Low ? Low : V > High ? High : V;
    return static_cast<uint32_t>(V);
  };
  // Both operands are read as the first source's type, so that type alone settles width and sign.
  // The second operand's own type is not consulted.
  auto compare = [&](unsigned Lane, auto Holds) -> uint32_t {
    if (Float) {
      const TypedWord X = readTypedLane(A, Lane), Y = readTypedLane(B, Lane);
      return Holds(readFloat(X.Bits, TypeA, X.HalfEncoding),
                   readFloat(Y.Bits, TypeA, Y.HalfEncoding))
                 ? AllOnes
                 : 0;
    }
    return Holds(readInteger(readLane(A, Lane), TypeA), readInteger(readLane(B, Lane), TypeA))
               ? AllOnes
               : 0;
  };

  switch (Kind) {
  case EvalKind::Add:
  case EvalKind::Sub:
  case EvalKind::Mul:
  case EvalKind::MulAdd:
    forEachLane(I, [&](unsigned L) -> uint32_t {
      if (Float) {
        float X = floatOf(A, L), Y = floatOf(B, L);
        float R = Kind == EvalKind::Add ? X + Y : Kind == EvalKind::Sub ? X - Y : X * Y;
        if (Kind == EvalKind::MulAdd)
          R = R + floatOf(C, L);
        return asFloatResult(R);
      }
      // The plain multiply is left out and wraps even with the flag set. For type 4, 2147483647 +
      // 1 is held exactly as 2147483648 and then clamped to 2147483647.
      if (Saturate && Kind != EvalKind::Mul) {
        // A product of two 32-bit values needs more than 64 bits signed.
        const __int128 X = intOf(A, L), Y = intOf(B, L);
        const __int128 R = Kind == EvalKind::Add   ? X + Y
                           : Kind == EvalKind::Sub ? X - Y
                                                   : X * Y + intOf(C, L);
        return clampTo(R, I.dest.dataType);
      }
      // Wrapping arithmetic has the same low 32 bits for signed and unsigned words, so the types
      // are not needed: 0xFFFFFFFF + 2 gives 1 either way.
      uint32_t X = readLane(A, L), Y = readLane(B, L);
      uint32_t R = Kind == EvalKind::Add ? X + Y : Kind == EvalKind::Sub ? X - Y : X * Y;
      if (Kind == EvalKind::MulAdd)
        R += readLane(C, L);
      return R;
    });
    return;
  // The half forms compute at half (halfOp).
  case EvalKind::Reciprocal:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      if (TypeA == 1)
        return halfOp(A, L, [](zythost::Half H) { return zythost::recip(H); });
      return asFloatResult(zythost::recip(floatOf(A, L)));
    });
    return;
  case EvalKind::ReciprocalSqrt:
  case EvalKind::Fraction:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      if (!Float) {
        fault(opcodeText(I) + ": an integer operand has no stated meaning");
        return 0;
      }
      const bool Root = Kind == EvalKind::ReciprocalSqrt;
      if (TypeA == 1)
        return halfOp(
            A, L, [Root](zythost::Half H) { return Root ? zythost::rsqrt(H) : zythost::frac(H); });
      const float X = floatOf(A, L);
      return asFloatResult(Root ? zythost::rsqrt(X) : zythost::frac(X));
    });
    return;
  case EvalKind::LeadingSigns:
    // Counted within the operand's own width, as the intrinsic does at
    // each width; the answer is written sign-extended to the word.
    forEachLane(I, [&](unsigned L) -> uint32_t {
      if (Float) {
        fault(opcodeText(I) + ": a floating-point operand has no stated meaning");
        return 0;
      }
      const uint32_t X = readLane(A, L);
      switch (elementBytes(TypeA)) {
      case 1:
        return static_cast<uint32_t>(zythost::ctlzs(static_cast<int8_t>(X)));
      case 2:
        return static_cast<uint32_t>(zythost::ctlzs(static_cast<int16_t>(X)));
      default:
        return static_cast<uint32_t>(zythost::ctlzs(static_cast<int32_t>(X)));
      }
    });
    return;
  case EvalKind::Rotate:
    forEachLane(I, [&](unsigned L) { return zythost::rotate(readLane(A, L), readLane(B, L)); });
    return;
  case EvalKind::HighestBit:
    forEachLane(I, [&](unsigned L) { return zythost::ftb(readLane(A, L)); });
    return;
  case EvalKind::PackSeed:
    // The sources are never read; each selected lane is set to 0.
    forEachLane(I, [&](unsigned) { return 0u; });
    return;
  case EvalKind::Unpack:
  case EvalKind::Pack: {
    // Word forms: format 0/1, 2/3, 4/5 for unsigned/signed fields of 8, 16
    // and 32 bits, unscaled. Pack puts the source lanes' fields into the
    // destination's words in order; unpack reads the fields of lane 0.
    bool WordForm = B.regKind == KindImmediate && B.regNumber <= 5 && C.regKind == KindImmediate &&
                    C.regNumber == 0 && I.src[3].regKind == KindImmediate &&
                    I.src[3].regNumber == 0;
    if (WordForm) {
      // Halving the format gives the width and its lowest bit the sign: format 3 gives 8 << 1 = 16
      // bits, signed, two fields to a word.
      const unsigned Width = 8u << (B.regNumber / 2);
      const bool Signed = B.regNumber % 2 == 1;
      const unsigned PerWord = 32 / Width;
      forEachLane(I, [&](unsigned L) -> uint32_t {
        if (Kind == EvalKind::Unpack)
          return L < PerWord ? floatWord(zythost::unpackField(readLane(A, 0), Width, L, Signed), 0)
                             : 0u;
        uint32_t Word = 0;
        // With 16-bit fields, destination lane 1 takes source lanes 2 and 3, the latter shifted up
        // by 16. The bound of 4 stops at the last source lane, so with 8-bit fields only lane 0
        // receives data and later lanes are 0.
        for (unsigned K = 0; K < PerWord && L * PerWord + K < 4; ++K)
          Word |= zythost::packField(floatOf(A, L * PerWord + K), Width, Signed) << (K * Width);
        return Word;
      });
      return;
    }
    // Otherwise only the one-lane half forms have a stated meaning.
    bool HalfForm = B.regKind == KindImmediate && B.regNumber == 9 && C.regKind == KindImmediate &&
                    C.regNumber == 0 && I.src[3].regKind == KindImmediate &&
                    (Kind == EvalKind::Pack || I.src[3].regNumber == 0) &&
                    laneCount(writeMask(I.dest)) == 1;
    if (!HalfForm) {
      fault(opcodeText(I) + ": only the one-lane half form has a stated meaning");
      return;
    }
    // Unpack reaches this point only with a 0 here; pack hands the value on to packToHalf().
    const uint32_t Flag = I.src[3].regNumber;
    forEachLane(I, [&](unsigned L) -> TypedWord {
      // Pack leaves a bare 16-bit encoding in the word, so it has to be marked as one. Unpack goes
      // the other way: it takes the low 16 bits as an encoding whatever the mark says and writes a
      // float value.
      if (Kind == EvalKind::Pack)
        return {zythost::packToHalf(floatOf(A, L), Flag).Bits, true};
      // The value in the destination's type, as every float result: a
      // half destination holds the half's value as a float.
      return asFloatResult(zythost::halfToFloat(zythost::Half::fromBits(readLane(A, L) & 0xFFFFu)));
    });
    return;
  }
  case EvalKind::Divide:
    forEachLane(I, [&](unsigned L) -> uint32_t {
      if (Float)
        return asFloatResult(floatOf(A, L) / floatOf(B, L));
      int64_t X = intOf(A, L), Y = intOf(B, L);
      if (Y == 0) {
        fault("integer division by zero");
        return 0;
      }
      // INT32_MIN / -1 does not fit in 32 bits and is undefined in C++, so the wrapped answer
      // INT32_MIN is given directly.
      if (isSignedType(TypeA))
        return static_cast<uint32_t>(static_cast<int32_t>(X) == INT32_MIN && Y == -1
                                         ? INT32_MIN
                                         : static_cast<int32_t>(X) / static_cast<int32_t>(Y));
      return static_cast<uint32_t>(X) / static_cast<uint32_t>(Y);
    });
    return;
  case EvalKind::CmpEq:
    forEachLane(I, [&](unsigned L) { return compare(L, [](auto X, auto Y) { return X == Y; }); });
    return;
  // NaN is unequal to everything, itself included, so this gives all ones for a NaN operand where
  // the equality and ordering comparisons give 0.
  case EvalKind::CmpNe:
    forEachLane(I,
                [&](unsigned L) { return compare(L, [](auto X, auto Y) { return !(X == Y); }); });
    return;
  case EvalKind::CmpLt:
    forEachLane(I, [&](unsigned L) { return compare(L, [](auto X, auto Y) { return X < Y; }); });
    return;
  case EvalKind::CmpLe:
    forEachLane(I, [&](unsigned L) { return compare(L, [](auto X, auto Y) { return X <= Y; }); });
    return;
  case EvalKind::CmpGt:
    forEachLane(I, [&](unsigned L) { return compare(L, [](auto X, auto Y) { return X > Y; }); });
    return;
  case EvalKind::CmpGe:
    forEachLane(I, [&](unsigned L) { return compare(L, [](auto X, auto Y) { return X >= Y; }); });
    return;
  case EvalKind::IsNaN:
    forEachLane(I, [&](unsigned L) { return std::isnan(floatOf(A, L)) ? AllOnes : 0u; });
    return;
  case EvalKind::Select:
    // The condition is tested as bits, not as a number, so the float -0.0 (0x80000000) counts as
    // true. The chosen word is copied with its half mark and is not converted to the destination's
    // type.
    forEachLane(I, [&](unsigned L) {
      return readLane(A, L) != 0 ? readTypedLane(B, L) : readTypedLane(C, L);
    });
    return;
  // Logic and shifts on a word keep its form: a half's encoding with its
  // sign flipped or cleared is still one.
  case EvalKind::And:
  case EvalKind::Or:
  case EvalKind::Xor:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      const TypedWord X = readTypedLane(A, L);
      // The second operand counts as bare bits and its mark is dropped; the result's form follows
      // the first. A half encoding 0x3C00 (1.0) xor 0x8000 gives 0xBC00, which is still an
      // encoding (-1.0).
      const uint32_t Y = readLane(B, L);
      return {Kind == EvalKind::And  ? X.Bits & Y
              : Kind == EvalKind::Or ? X.Bits | Y
                                     : X.Bits ^ Y,
              X.HalfEncoding};
    });
    return;
  case EvalKind::Not:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      const TypedWord X = readTypedLane(A, L);
      return {~X.Bits, X.HalfEncoding};
    });
    return;
  case EvalKind::Shl:
  case EvalKind::Lshr:
  case EvalKind::Ashr:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      const TypedWord X = readTypedLane(A, L);
      // Shifting a 32-bit word by 32 or more is undefined in C++, so just the low five bits count:
      // an amount of 33 shifts by 1.
      uint32_t Amount = readLane(B, L) & 31u;
      if (Kind == EvalKind::Shl)
        return {X.Bits << Amount, X.HalfEncoding};
      if (Kind == EvalKind::Lshr)
        return {X.Bits >> Amount, X.HalfEncoding};
      return {static_cast<uint32_t>(static_cast<int32_t>(X.Bits) >> Amount), X.HalfEncoding};
    });
    return;
  case EvalKind::SelectConstantBuffer: {
    // Only the bank of the copied operand changes. The bank offset is read once, from lane 0 of
    // the second source, and serves all lanes.
    PolyvexOperand Selected = A;
    Selected.bank = A.bank + readLane(B, 0);
    forEachLane(I, [&](unsigned L) { return readTypedLane(Selected, L); });
    return;
  }
  case EvalKind::Move:
  case EvalKind::MoveNearest:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      const TypedWord Read = readTypedLane(A, L);
      uint32_t Word = Read.Bits;
      bool HalfEncoding = Read.HalfEncoding;
      // Negation comes before clamping and conversion, so both work on the negated value. An
      // integer is negated in 64 bits and then cut, so -2147483648 keeps its bit pattern.
      if (A.flags & NegateSource) {
        if (Float)
          Word = floatWord(-floatOf(A, L), TypeA);
        else
          Word = static_cast<uint32_t>(-readInteger(Word, TypeA));
        // floatWord() wrote a float value even if the source held an encoding. Keeping the mark
        // would make a later half read decode that float's low 16 bits.
        HalfEncoding = false;
      }
      // Clamping has to happen here because convertWord() passes integers through unchanged. A
      // type 4 value of 300 moved to type 10 becomes 255; unclamped, the word stays 300 and reads
      // back as 44.
      if (Saturate && !Float && !isFloatType(I.dest.dataType))
        return clampTo(readInteger(Word, TypeA), I.dest.dataType);
      const uint32_t Moved =
          convertWord(Word, TypeA, I.dest.dataType, Kind == EvalKind::MoveNearest, HalfEncoding);
      return {Moved, HalfEncoding};
    });
    return;
  case EvalKind::Min:
  case EvalKind::Max:
    // On a tie or a NaN operand Less is false, so Min takes the second source and Max the first.
    // The chosen word keeps its form.
    forEachLane(I, [&](unsigned L) {
      const bool Less = compare(L, [](auto X, auto Y) { return X < Y; }) != 0;
      const bool TakeA = Kind == EvalKind::Min ? Less : !Less;
      return TakeA ? readTypedLane(A, L) : readTypedLane(B, L);
    });
    return;
  case EvalKind::Abs:
    forEachLane(I, [&](unsigned L) -> TypedWord {
      if (Float) {
        // The sign bit of the form the word holds.
        const TypedWord X = readTypedLane(A, L);
        // An encoding has its sign in bit 15 and a float in bit 31: 0xBC00 becomes 0x3C00, and
        // 0xBF800000 becomes 0x3F800000. Using the float mask on an encoding would leave it
        // negative.
        return {X.Bits & (X.HalfEncoding && TypeA == 1 ? 0x7FFFu : 0x7FFFFFFFu), X.HalfEncoding};
      }
      // In 64 bits even -2147483648 can be negated without overflow; its result is the word
      // 0x80000000.
      int64_t V = intOf(A, L);
      return static_cast<uint32_t>(V < 0 ? -V : V);
    });
    return;
  case EvalKind::Log2:
  case EvalKind::Sqrt:
  case EvalKind::Floor:
  case EvalKind::Ceil:
    forEachLane(I, [&](unsigned L) -> uint32_t {
      if (!Float) {
        fault(opcodeText(I) + ": an integer operand has no stated meaning");
        return 0;
      }
      // These work at float and round once when the destination is half, unlike the reciprocal,
      // reciprocal-root and fraction cases, which compute at half for a half operand.
      const float X = floatOf(A, L);
      const float R = Kind == EvalKind::Log2    ? std::log2(X)
                      : Kind == EvalKind::Sqrt  ? std::sqrt(X)
                      : Kind == EvalKind::Floor ? std::floor(X)
                                                : std::ceil(X);
      return floatWord(R, I.dest.dataType == 1 ? 1 : 0);
    });
    return;
  case EvalKind::LowestBit:
  case EvalKind::LeadingZeros:
  case EvalKind::PopCount:
  case EvalKind::BitReverse:
    forEachLane(I, [&](unsigned L) -> uint32_t {
      const uint32_t X = readLane(A, L);
      switch (Kind) {
      case EvalKind::LowestBit:
        // __builtin_ctz and __builtin_clz are undefined for 0, so both counts answer 32, the
        // word's width, for it.
        return X ? static_cast<uint32_t>(__builtin_ctz(X)) : 32u;
      case EvalKind::LeadingZeros:
        return X ? static_cast<uint32_t>(__builtin_clz(X)) : 32u;
      case EvalKind::PopCount:
        return static_cast<uint32_t>(__builtin_popcount(X));
      default: {
        uint32_t R = 0;
        // Bit n moves to bit 31 - n, so 1 becomes 0x80000000.
        for (unsigned Bit = 0; Bit < 32; ++Bit)
          R |= ((X >> Bit) & 1u) << (31 - Bit);
        return R;
      }
      }
    });
    return;
  case EvalKind::BitInsert:
  case EvalKind::BitExtractU:
  case EvalKind::BitExtractS:
    forEachLane(I, [&](unsigned L) -> uint32_t {
      const bool Insert = Kind == EvalKind::BitInsert;
      // The operand order differs: an insert has value, base, offset and width, while an extract
      // has width, offset and value.
      const uint32_t Offset = readLane(Insert ? C : B, L);
      const uint32_t Bits = readLane(Insert ? I.src[3] : A, L);
      // Comparing against 32 - Offset avoids a sum that could wrap: offset 8 with width 0xFFFFFFFF
      // would add up to 7 and look valid.
      if (Offset > 32 || Bits > 32 - Offset) {
        fault(opcodeText(I) + ": a field outside the word has no stated meaning");
        return 0;
      }
      const uint32_t Mask = Bits == 32 ? AllOnes : ((1u << Bits) - 1u) << Offset;
      if (Insert)
        return (readLane(B, L) & ~Mask) | ((readLane(A, L) << Offset) & Mask);
      const uint32_t Field = Bits == 0 ? 0 : (readLane(C, L) & Mask) >> Offset;
      // Copies the field's top bit upwards. A 4-bit field 0xA has bit 3 set and becomes
      // 0xFFFFFFFA, or -6. A full-width field already has its sign in place.
      if (Kind == EvalKind::BitExtractS && Bits > 0 && Bits < 32 && (Field >> (Bits - 1)) & 1u)
        return Field | ~((1u << Bits) - 1u);
      return Field;
    });
    return;
  default:
    fault(opcodeText(I) + ": not an arithmetic opcode");
    return;
  }
}

// Opcodes with two destinations. When each destination names one lane the
// instruction is scalar: the sources are read at the destination's lane and
// the second result goes to the second destination's lane. Otherwise the
// two destinations share their lanes.
void EvalWorkItem::runPair(const PolyvexInst &I, EvalKind Kind) {
  const uint32_t Mask = writeMask(I.dest), Mask2 = writeMask(I.dest2);
  // An unused second destination still counts as scalar. With first destination lane z and second
  // lane x, the sources are read at z, the low word goes to z and the high word to x.
  const bool Scalar = laneCount(Mask) == 1 && laneCount(Mask2) <= 1;
  auto compute = [&](unsigned L, uint32_t &Low, uint32_t &High) {
    auto word = [&](unsigned S) { return readLane(I.src[S], L); };
    // A 64-bit operand spans two sources, low word first, at the same lane. A second 64-bit
    // operand therefore starts at source 2.
    auto pair = [&](unsigned S) { return uint64_t(word(S)) | (uint64_t(word(S + 1)) << 32); };
    // Source 1 is the high word of the first 64-bit operand, so its type gives the sign. The cases
    // with 32-bit operands ask source 0 instead.
    const bool Signed = isSignedType(I.src[1].dataType);
    uint64_t R = 0;
    switch (Kind) {
    case EvalKind::AddToPair: {
      // The offset is widened by its own type before the 64-bit add: 0xFFFFFFFF subtracts 1 as
      // type 4 but adds 4294967295 as type 5.
      int64_t Offset = readInteger(word(2), I.src[2].dataType);
      R = pair(0) + static_cast<uint64_t>(Offset);
      break;
    }
    case EvalKind::MulAddToPair: {
      int64_t Offset = readInteger(word(0), I.src[0].dataType);
      int64_t Scale = readInteger(word(1), I.src[1].dataType);
      R = pair(2) + static_cast<uint64_t>(Offset * Scale);
      break;
    }
    case EvalKind::AddWide:
    case EvalKind::MulAddWide: {
      uint32_t X = word(0), Y = word(1), Z = Kind == EvalKind::MulAddWide ? word(2) : 0;
      if (isSignedType(I.src[0].dataType)) {
        int32_t SX = int32_t(X), SY = int32_t(Y), SZ = int32_t(Z);
        Low =
            uint32_t(Kind == EvalKind::AddWide ? zythost::addl(SX, SY) : zythost::madl(SX, SY, SZ));
        High =
            uint32_t(Kind == EvalKind::AddWide ? zythost::addh(SX, SY) : zythost::madh(SX, SY, SZ));
      } else {
        Low = Kind == EvalKind::AddWide ? zythost::addl(X, Y) : zythost::madl(X, Y, Z);
        High = Kind == EvalKind::AddWide ? zythost::addh(X, Y) : zythost::madh(X, Y, Z);
      }
      // Both words are already set, so this must not reach the split of R below, which would
      // overwrite them with 0.
      return;
    }
    case EvalKind::HighestBit64:
      R = zythost::ftb(pair(0));
      break;
    case EvalKind::Magnitude64: {
      const int64_t V = static_cast<int64_t>(pair(0));
      // The negation is done unsigned because INT64_MIN has no positive signed counterpart; its
      // magnitude comes out as 0x8000000000000000.
      R = V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
      break;
    }
    case EvalKind::Rotate64:
      R = zythost::rotate(pair(0), pair(2));
      break;
    case EvalKind::MulHigh64:
      R = Signed ? uint64_t(zythost::mulh(int64_t(pair(0)), int64_t(pair(2))))
                 : zythost::mulh(pair(0), pair(2));
      break;
    case EvalKind::AddHigh64:
      R = Signed ? uint64_t(zythost::addh(int64_t(pair(0)), int64_t(pair(2))))
                 : zythost::addh(pair(0), pair(2));
      break;
    case EvalKind::MulWide: {
      int64_t X = readInteger(word(0), I.src[0].dataType);
      int64_t Y = readInteger(word(1), I.src[1].dataType);
      // An unsigned product can exceed the signed 64-bit range, so it is formed in uint64_t.
      // 0xFFFFFFFF times itself is 0xFFFFFFFE00000001 unsigned, but 1 when both are signed.
      R = isSignedType(I.src[0].dataType) ? static_cast<uint64_t>(X * Y)
                                          : uint64_t(uint32_t(X)) * uint64_t(uint32_t(Y));
      break;
    }
    case EvalKind::DivRem: {
      int64_t X = readInteger(word(0), I.src[0].dataType);
      int64_t Y = readInteger(word(1), I.src[1].dataType);
      // On this return the caller sees the fault in Status and writes neither destination.
      if (Y == 0) {
        fault("integer division by zero");
        return;
      }
      uint32_t Quotient, Remainder;
      if (isSignedType(I.src[0].dataType)) {
        int32_t SX = static_cast<int32_t>(X), SY = static_cast<int32_t>(Y);
        // C++ leaves both the quotient and the remainder of INT32_MIN by -1 undefined, so the
        // wrapped quotient and a remainder of 0 are supplied.
        bool Overflow = SX == INT32_MIN && SY == -1;
        Quotient = static_cast<uint32_t>(Overflow ? INT32_MIN : SX / SY);
        Remainder = static_cast<uint32_t>(Overflow ? 0 : SX % SY);
      } else {
        Quotient = uint32_t(X) / uint32_t(Y);
        Remainder = uint32_t(X) % uint32_t(Y);
      }
      // The quotient goes to the first destination and the remainder to the second: 17 by 5 gives
      // Low 3 and High 2.
      R = uint64_t(Quotient) | (uint64_t(Remainder) << 32);
      break;
    }
    case EvalKind::Add64:
      R = pair(0) + pair(2);
      break;
    case EvalKind::Sub64:
      R = pair(0) - pair(2);
      break;
    case EvalKind::Mul64:
      R = pair(0) * pair(2);
      break;
    case EvalKind::Shl64:
      // The amount comes from the low word of the second operand and is cut to six bits, as a
      // shift by 64 or more is undefined: 65 shifts by 1.
      R = pair(0) << (word(2) & 63u);
      break;
    case EvalKind::Lshr64:
      R = pair(0) >> (word(2) & 63u);
      break;
    case EvalKind::Ashr64:
      R = static_cast<uint64_t>(static_cast<int64_t>(pair(0)) >> (word(2) & 63u));
      break;
    case EvalKind::Div64:
    case EvalKind::Rem64: {
      uint64_t X = pair(0), Y = pair(2);
      if (Y == 0) {
        fault("integer division by zero");
        return;
      }
      if (Signed) {
        int64_t SX = static_cast<int64_t>(X), SY = static_cast<int64_t>(Y);
        // The 64-bit counterpart of the case above: the quotient keeps X, which is INT64_MIN, and
        // the remainder is 0.
        bool Overflow = SX == INT64_MIN && SY == -1;
        if (Kind == EvalKind::Div64)
          R = Overflow ? X : static_cast<uint64_t>(SX / SY);
        else
          R = Overflow ? 0 : static_cast<uint64_t>(SX % SY);
      } else {
        R = Kind == EvalKind::Div64 ? X / Y : X % Y;
      }
      break;
    }
    case EvalKind::Eq64:
    case EvalKind::Ne64:
    case EvalKind::Lt64:
    case EvalKind::Ge64: {
      uint64_t X = pair(0), Y = pair(2);
      bool Less = Signed ? static_cast<int64_t>(X) < static_cast<int64_t>(Y) : X < Y;
      bool Holds = Kind == EvalKind::Eq64   ? X == Y
                   : Kind == EvalKind::Ne64 ? X != Y
                   : Kind == EvalKind::Lt64 ? Less
                                            : !Less;
      R = Holds ? AllOnes : 0;
      break;
    }
    default:
      fault(opcodeText(I) + ": not a pair opcode");
      return;
    }
    Low = static_cast<uint32_t>(R);
    High = static_cast<uint32_t>(R >> 32);
  };

  // For these kinds the answer fits in the low word, so a second destination is left untouched
  // even if the record names one.
  const bool HasSecond = Kind != EvalKind::Eq64 && Kind != EvalKind::Ne64 &&
                         Kind != EvalKind::Lt64 && Kind != EvalKind::Ge64 &&
                         Kind != EvalKind::HighestBit64;
  if (Scalar) {
    uint32_t Low = 0, High = 0;
    compute(firstLane(Mask), Low, High);
    if (Status == EvalStatus::Fault)
      return;
    // Both results are computed before either is stored, so a destination may reuse a source
    // register without disturbing the second result.
    writeChannel(I.dest, firstLane(Mask), Low);
    if (HasSecond && Mask2)
      writeChannel(I.dest2, firstLane(Mask2), High);
    return;
  }
  for (unsigned L = 0; L < 4 && Status != EvalStatus::Fault; ++L) {
    // The first mask governs the loop: a lane named only by the second destination is neither
    // computed nor written.
    if (!(Mask & (1u << L)))
      continue;
    uint32_t Low = 0, High = 0;
    compute(L, Low, High);
    if (Status == EvalStatus::Fault)
      return;
    writeChannel(I.dest, L, Low);
    if (HasSecond && (Mask2 & (1u << L)))
      writeChannel(I.dest2, L, High);
  }
}

// Moves packed elements between memory and consecutive operand words, four bytes at a time. Three
// 2-byte elements make 6 bytes: one full word, then a piece of 2. Bytes must cover the whole run,
// and Local is given only for local buffers, whose half marks need upkeep.
void EvalWorkItem::transfer(const PolyvexOperand &Data, uint8_t *Bytes, size_t ElementSize,
                            uint32_t Count, bool ToMemory, const LocalPlace *Local) {
  const size_t Total = ElementSize * Count;
  // The start channel follows the operand's role: a stored source begins at its first selector, a
  // loaded destination at the lowest lane of its mask.
  const uint32_t First = ToMemory ? (Data.swizzle & 7u) : firstLane(writeMask(Data));
  for (size_t Word = 0; Word * 4 < Total && Status != EvalStatus::Fault; ++Word) {
    const size_t Piece = Total - Word * 4 < 4 ? Total - Word * 4 : 4;
    PolyvexOperand Part = Data;
    uint32_t Channel = static_cast<uint32_t>(First + Word);
    // A run may cross into the next register: starting at channel 2, the fourth word is channel 5,
    // which is channel 1 of the next number. The kinds left out here either ignore the channel or
    // have locate() fold it into a linear word.
    if (Data.regKind != KindImmediate && !wordAddressed(Data.regKind) &&
        Data.regKind != KindPrivate && Data.regKind != KindLocal) {
      Part.regNumber += Channel / 4;
      Channel %= 4;
    }
    // A whole word keeps its form in local memory; narrower elements are
    // bytes, and 16-bit ones arrive as their encodings.
    const bool WholeWord = ElementSize == 4;
    const uint64_t Byte = Local ? Local->Offset + Word * 4 : 0;
    if (ToMemory) {
      const TypedWord Value = readChannel(Part, Channel);
      std::memcpy(Bytes + Word * 4, &Value.Bits, Piece);
      if (Local && WholeWord)
        Memory.setLocalForm(Local->Bank, Byte, Value.HalfEncoding);
      else if (Local)
        Memory.clearLocalForms(Local->Bank, Byte, Piece);
    } else {
      // Starting from 0 clears the upper bytes when the last piece is shorter than a word.
      uint32_t Value = 0;
      std::memcpy(&Value, Bytes + Word * 4, Piece);
      // The mark is set for 16-bit integers as well. It does no harm to integer or float reads,
      // which look at the bits alone; half operands are what it steers.
      const bool HalfEncoding =
          ElementSize == 2 || (Local && WholeWord && Memory.localHalf(Local->Bank, Byte));
      writeChannel(Part, Channel, {Value, HalfEncoding});
    }
  }
}

void EvalWorkItem::transferPrivate(const PolyvexOperand &Data, uint64_t Byte, size_t ElementSize,
                                   uint32_t Count, bool ToMemory) {
  const uint64_t Size = uint64_t(ElementSize) * Count;
  const uint64_t Limit = uint64_t(PrivateLimit) * 4;
  // The limit is in bytes, four for each private word. Limit - Byte is evaluated only once Byte is
  // known to be within the limit, so it cannot wrap.
  if (Byte > Limit || Size > Limit - Byte) {
    fault(std::to_string(Size) + " bytes of private array 0 at byte " + std::to_string(Byte) +
          " through a generic pointer");
    return;
  }
  // The bytes go through a copy: the register side may itself be a private
  // array that grows while the data moves.
  std::vector<uint8_t> Bytes(Size);
  // The array is looked up anew on each call, because transfer() may have resized it in between.
  // The word count rounds up: 2 bytes at byte 5 end at byte 7 and need two words.
  auto arrayBytes = [&] {
    std::vector<uint32_t> &Array = Private[0];
    const size_t Words = static_cast<size_t>((Byte + Size + 3) / 4);
    if (Array.size() < Words)
      Array.resize(Words, 0);
    return reinterpret_cast<uint8_t *>(Array.data()) + Byte;
  };
  if (!ToMemory)
    std::memcpy(Bytes.data(), arrayBytes(), Size);
  transfer(Data, Bytes.data(), ElementSize, Count, ToMemory);
  // The copy goes back only when the whole transfer succeeded, so a fault midway leaves the
  // array's contents as they were.
  if (ToMemory && Status != EvalStatus::Fault)
    std::memcpy(arrayBytes(), Bytes.data(), Size);
}

void EvalWorkItem::runMemory(const PolyvexInst &I, EvalKind Kind) {
  // Counts and offsets must be constants in the record itself; a register here faults and the
  // access is not made.
  auto immediate = [&](unsigned S, uint32_t &Out) {
    if (I.src[S].regKind != KindImmediate) {
      fault(opcodeText(I) + ": source " + std::to_string(S) + " is not an immediate");
      return false;
    }
    Out = I.src[S].regNumber;
    return true;
  };
  auto globalBytes = [&](uint64_t Address, size_t Size) -> uint8_t * {
    uint8_t *Bytes = Memory.global(Address, Size);
    if (!Bytes)
      fault(opcodeText(I) + ": " + std::to_string(Size) + " bytes at global address " +
            std::to_string(Address) + " are outside the mapped buffers");
    return Bytes;
  };
  // Addresses come high word first, the reverse of the 64-bit pairs in runPair(). Both words are
  // read at lane 0.
  auto address = [&](unsigned High, unsigned Low) {
    return (uint64_t(readLane(I.src[High], 0)) << 32) | readLane(I.src[Low], 0);
  };
  if (I.flagWord & DescriptorAccess) {
    fault(opcodeText(I) + ": descriptor-addressed access has no stated meaning");
    return;
  }

  switch (Kind) {
  case EvalKind::GlobalLoad:
  case EvalKind::GenericLoad: {
    uint32_t Offset = 0, Count = 0;
    const bool Global = Kind == EvalKind::GlobalLoad;
    // A global load has its count in source 4 and a word offset in source 2. A generic load has
    // its count in source 2 and no offset.
    if (!immediate(Global ? 4 : 2, Count) || (Global && !immediate(2, Offset)))
      return;
    const size_t Size = elementBytes(I.dest.dataType);
    // The offset counts 4-byte words, so 3 moves the address by 12 bytes. For narrower elements
    // anything but 0 is refused instead of guessing a unit.
    if (Offset != 0 && Size != 4) {
      fault(opcodeText(I) + ": an offset on " + std::to_string(Size) +
            "-byte elements has no stated unit");
      return;
    }
    uint64_t Address = address(0, 1);
    // This has to be tested before the address is used as a global one, because in another space
    // only the low 32 bits are an address.
    if (!Global && (Address >> 32) & GenericOtherSpace) {
      if (otherSpaceTag(Address) == GenericPrivateTag) {
        transferPrivate(I.dest, uint32_t(Address), Size, Count, false);
        return;
      }
      fault(opcodeText(I) + ": generic access to space tag " +
            std::to_string(otherSpaceTag(Address)) + " has no stated meaning");
      return;
    }
    if (uint8_t *Bytes = globalBytes(Address + uint64_t(Offset) * 4, Size * Count))
      transfer(I.dest, Bytes, Size, Count, false);
    return;
  }
  case EvalKind::GlobalStore:
  case EvalKind::GenericStore: {
    uint32_t Count = 0;
    if (!immediate(2, Count))
      return;
    // Both store forms take the count from source 2 but keep their data in different sources.
    const PolyvexOperand &Data = I.src[Kind == EvalKind::GlobalStore ? 4 : 3];
    const size_t Size = elementBytes(Data.dataType);
    uint64_t Address = address(0, 1);
    if (Kind == EvalKind::GenericStore && (Address >> 32) & GenericOtherSpace) {
      if (otherSpaceTag(Address) == GenericPrivateTag) {
        transferPrivate(Data, uint32_t(Address), Size, Count, true);
        return;
      }
      fault(opcodeText(I) + ": generic access to space tag " +
            std::to_string(otherSpaceTag(Address)) + " has no stated meaning");
      return;
    }
    if (uint8_t *Bytes = globalBytes(Address, Size * Count))
      transfer(Data, Bytes, Size, Count, true);
    return;
  }
  case EvalKind::LocalTransfer: {
    uint32_t Count = 0;
    if (!immediate(2, Count))
      return;
    // A local destination makes the record a store, even when the first source is local too. That
    // source is then read word by word like any other operand.
    const bool Store = I.dest.regKind == KindLocal;
    if (!Store && I.src[0].regKind != KindLocal) {
      fault(opcodeText(I) + ": neither the destination nor the first source is a local buffer");
      return;
    }
    const PolyvexOperand &Data = Store ? I.src[0] : I.dest;
    const uint32_t Bank = Store ? I.dest.bank : I.src[0].bank;
    const size_t Size = elementBytes(Data.dataType);
    const uint32_t Offset = readLane(I.src[1], 0);
    // The full range is requested at once, so a run that does not fit faults before any of it is
    // moved.
    uint8_t *Bytes = Memory.local(Bank, Offset, Size * Count);
    if (!Bytes) {
      fault(opcodeText(I) + ": local buffer " + std::to_string(Bank) + " overflows");
      return;
    }
    // Naming the place lets transfer() carry half marks into and out of the buffer. Transfers to
    // global memory or private arrays pass none.
    const LocalPlace Place{Bank, Offset};
    transfer(Data, Bytes, Size, Count, Store, &Place);
    return;
  }
  default:
    fault(opcodeText(I) + ": not a memory opcode");
    return;
  }
}

void EvalWorkItem::jumpToLabel(const PolyvexOperand &Label) {
  // Next has already moved on, so Next - 1 is the branch itself, the position from which the label
  // is looked up.
  size_t Target = Program.label(Next - 1, Label.regNumber);
  if (Label.regKind != KindLabel || Target == EvalProgram::npos) {
    fault("branch to label " + std::to_string(Label.regNumber) +
          ", which the function does not have");
    return;
  }
  // Execution resumes behind the label record, which would do nothing, so a label reached by a
  // jump is not counted as a step.
  Next = Target + 1;
}

void EvalWorkItem::runControl(const PolyvexInst &I, EvalKind Kind) {
  const size_t Here = Next - 1;
  auto holds = [&](const PolyvexOperand &Op) { return readLane(Op, 0) != 0; };
  // Continues behind Target. A missing match has to fault here, since npos is no position that
  // could be stepped past.
  auto after = [&](size_t Target) {
    if (Target == EvalProgram::npos)
      fault(opcodeText(I) + ": no matching end");
    else
      Next = Target + 1;
  };
  switch (Kind) {
  case EvalKind::Branch:
    jumpToLabel(I.src[0]);
    return;
  case EvalKind::CondBranch:
    jumpToLabel(holds(I.src[0]) ? I.src[1] : I.src[2]);
    return;
  case EvalKind::If:
    // A true condition just falls through into the arm that follows.
    if (!holds(I.src[0]))
      after(Program.match(Here));
    return;
  // Control reaches one of these by running to the end of an arm, so the rest of the construct is
  // skipped.
  case EvalKind::Else:
  case EvalKind::EndArm:
    after(Program.match(Here));
    return;
  case EvalKind::Switch: {
    const EvalProgram::SwitchArms *Arms = Program.switchArms(Here);
    uint32_t Selector = readLane(I.src[0], 0);
    // Without a default arm an unmatched selector goes on behind the end of the switch. Among
    // equal case values the first in the list wins.
    size_t Target = Arms->Default != EvalProgram::npos ? Arms->Default : Arms->End;
    for (const auto &Case : Arms->Cases)
      if (Case.first == Selector) {
        Target = Case.second;
        break;
      }
    after(Target);
    return;
  }
  case EvalKind::Call: {
    size_t Target = Program.function(I.src[0].regNumber);
    if (I.src[0].regKind != KindLabel || Target == EvalProgram::npos) {
      fault("call of function " + std::to_string(I.src[0].regNumber) + ", which has no records");
      return;
    }
    // Turns runaway recursion into a fault: 256 calls may be open at once and the next one is
    // refused.
    if (CallStack.size() >= CallDepthLimit) {
      fault("calls nested deeper than " + std::to_string(CallDepthLimit));
      return;
    }
    // Next is already the record behind the call, which makes it the return position. Nothing else
    // is saved, so caller and callee share all registers and private arrays.
    CallStack.push_back(Next);
    Next = Target + 1;
    return;
  }
  case EvalKind::Return:
    // With no call open, this return ends the work-item. Status stays Finished, so later run()
    // calls come back at once.
    if (CallStack.empty()) {
      Status = EvalStatus::Finished;
      return;
    }
    Next = CallStack.back();
    CallStack.pop_back();
    return;
  case EvalKind::Unreachable:
    fault("an unreachable point is reached");
    return;
  default: // labels, function starts, arm starts and ends
    return;
  }
}

void EvalWorkItem::step() {
  // Jumps land one past their target, which can be one past the end, so the position is checked on
  // each step and not just on entry.
  if (Next >= Program.size()) {
    fault("control runs past the last record");
    return;
  }
  // Advancing first makes falling through the default; control records simply overwrite Next.
  const PolyvexInst &I = Program.at(Next++);
  ++Steps;
  const EvalKind Kind = evalKindOf(I.opcode);
  switch (Kind) {
  case EvalKind::Unknown:
    fault(opcodeText(I) + " (record " + std::to_string(Next - 1) +
          ") has no stated meaning in the stand-in");
    return;
  case EvalKind::AddToPair:
  case EvalKind::MulAddToPair:
  case EvalKind::MulWide:
  case EvalKind::DivRem:
  case EvalKind::AddWide:
  case EvalKind::MulAddWide:
  case EvalKind::HighestBit64:
  case EvalKind::Magnitude64:
  case EvalKind::Rotate64:
  case EvalKind::MulHigh64:
  case EvalKind::AddHigh64:
  case EvalKind::Add64:
  case EvalKind::Sub64:
  case EvalKind::Mul64:
  case EvalKind::Shl64:
  case EvalKind::Lshr64:
  case EvalKind::Ashr64:
  case EvalKind::Div64:
  case EvalKind::Rem64:
  case EvalKind::Eq64:
  case EvalKind::Ne64:
  case EvalKind::Lt64:
  case EvalKind::Ge64:
    runPair(I, Kind);
    return;
  case EvalKind::GlobalLoad:
  case EvalKind::GlobalStore:
  case EvalKind::GenericLoad:
  case EvalKind::GenericStore:
  case EvalKind::LocalTransfer:
    runMemory(I, Kind);
    return;
  case EvalKind::ToGeneric:
  case EvalKind::GlobalToGeneric:
  case EvalKind::FromGeneric: {
    uint32_t Low = 0, High = 0;
    if (Kind == EvalKind::ToGeneric) {
      Low = readLane(I.src[2], 0);
      // The high word carries the marker bit and the space tag, so tag 0 gives 0x80000000, the
      // form that generic loads and stores send to the private array.
      High = GenericOtherSpace | (readLane(I.src[0], 0) & 0xFFu);
    } else if (Kind == EvalKind::GlobalToGeneric) {
      High = readLane(I.src[0], 0);
      Low = readLane(I.src[1], 0);
      // The top bit is what separates other spaces from global memory. A global address that has
      // it set would later be taken for a tagged pointer.
      if (High & GenericOtherSpace) {
        fault("a global address above 2^63 cannot become a generic pointer");
        return;
      }
    } else {
      uint32_t Tag = readLane(I.src[0], 0);
      uint32_t GenericHigh = readLane(I.src[1], 0), GenericLow = readLane(I.src[2], 0);
      bool Other = GenericHigh & GenericOtherSpace;
      // Gives the address back only if the pointer belongs to the space asked for; tag 3 asks for
      // global memory. On a mismatch both words stay 0, so the pointer (0x80000000, 16) yields 16
      // for tag 0 and 0 for tag 3.
      if (Other && (GenericHigh & 0xFFu) == Tag) {
        Low = GenericLow;
      } else if (!Other && Tag == 3) {
        Low = GenericLow;
        High = GenericHigh;
      }
    }
    if (writeMask(I.dest))
      writeChannel(I.dest, firstLane(writeMask(I.dest)), Low);
    if (writeMask(I.dest2))
      writeChannel(I.dest2, firstLane(writeMask(I.dest2)), High);
    return;
  }
  case EvalKind::LocalAtomicAdd:
  case EvalKind::LocalAtomicMin:
  case EvalKind::LocalAtomicMax: {
    if (I.src[0].regKind != KindLocal) {
      fault(opcodeText(I) + ": the first source is not a local element");
      return;
    }
    const uint32_t Channel = I.src[0].swizzle & 7u;
    // Reading, computing and writing back need no lock, because KLDStandInRunGroup() runs its
    // items one after another.
    const uint32_t Old = readChannel(I.src[0], Channel).Bits;
    const uint32_t Value = readLane(I.src[1], 0);
    uint32_t New = Old + Value;
    if (Kind != EvalKind::LocalAtomicAdd) {
      const bool Less =
          isSignedType(I.src[1].dataType) ? int32_t(Value) < int32_t(Old) : Value < Old;
      // For the maximum, the value is taken only when strictly greater; on a tie the old word is
      // kept in both cases.
      const bool TakeValue = Kind == EvalKind::LocalAtomicMin ? Less : !Less && Value != Old;
      New = TakeValue ? Value : Old;
    }
    writeChannel(I.src[0], Channel, New);
    if (const uint32_t Mask = writeMask(I.dest))
      writeChannel(I.dest, firstLane(Mask), Old);
    return;
  }
  case EvalKind::GlobalCompareExchange:
  case EvalKind::Reserve:
  case EvalKind::Unreserve: {
    const uint64_t Address = (uint64_t(readLane(I.src[0], 0)) << 32) | readLane(I.src[1], 0);
    const uint32_t Value = readLane(I.src[2], 0);
    // The same two opcodes serve as atomic add and subtract on a mapped word or as buffer
    // reservations. Without an order bit the address goes to Memory's reservation calls and no
    // mapped word is looked up here.
    if (Kind != EvalKind::GlobalCompareExchange && !(I.flagWord & MemoryOrderBits)) {
      const uint32_t Offset = Kind == EvalKind::Reserve ? Memory.reserve(Address, Value)
                                                        : Memory.unreserve(Address, Value);
      writeChannel(I.dest, firstLane(writeMask(I.dest)), Offset);
      return;
    }
    uint8_t *Bytes = Memory.global(Address, 4);
    if (!Bytes) {
      fault(opcodeText(I) + ": the word at global address " + std::to_string(Address) +
            " is outside the mapped buffers");
      return;
    }
    uint32_t Old;
    std::memcpy(&Old, Bytes, 4);
    uint32_t New = Kind == EvalKind::Reserve ? Old + Value : Old - Value;
    // Value is the expected word here. On a mismatch the old word is written back unchanged, and
    // the program can tell by comparing the returned word with the one it expected.
    if (Kind == EvalKind::GlobalCompareExchange)
      New = Old == Value ? readLane(I.src[3], 0) : Old;
    std::memcpy(Bytes, &New, 4);
    if (const uint32_t Mask = writeMask(I.dest))
      writeChannel(I.dest, firstLane(Mask), Old);
    return;
  }
  // Nothing happens here because run() does the stopping at a barrier, and a fence has nothing to
  // order while items run one at a time.
  case EvalKind::Barrier:
  case EvalKind::Fence:
    return;
  case EvalKind::FunctionStart:
  case EvalKind::Label:
  case EvalKind::Branch:
  case EvalKind::CondBranch:
  case EvalKind::If:
  case EvalKind::Else:
  case EvalKind::EndIf:
  case EvalKind::Switch:
  case EvalKind::Case:
  case EvalKind::DefaultCase:
  case EvalKind::EndArm:
  case EvalKind::EndSwitch:
  case EvalKind::Call:
  case EvalKind::Return:
  case EvalKind::Unreachable:
    runControl(I, Kind);
    return;
  default:
    runArithmetic(I, Kind);
    return;
  }
}

EvalStatus EvalWorkItem::run(uint64_t MaxSteps, bool StopAtBarrier) {
  // Only the two paused states resume. After a finish or a fault the loop below is not entered and
  // the same status is returned again.
  if (Status == EvalStatus::AtBarrier || Status == EvalStatus::StepLimit)
    Status = EvalStatus::Running;
  for (uint64_t N = 0; Status == EvalStatus::Running; ++N) {
    // N counts this call while Steps counts the work-item's whole life. The test comes before the
    // step, so a limit of 0 runs nothing.
    if (N == MaxSteps) {
      Status = EvalStatus::StepLimit;
      Message = "stopped after " + std::to_string(Steps) + " records";
      break;
    }
    // The kind is noted before step() moves Next. The barrier record is then consumed before the
    // pause, so the next run() starts behind it instead of stopping there again.
    const bool AtBarrier =
        Next < Program.size() && evalKindOf(Program.at(Next).opcode) == EvalKind::Barrier;
    step();
    // A barrier is passed like any other record when the caller does not ask to stop.
    if (AtBarrier && StopAtBarrier && Status == EvalStatus::Running)
      Status = EvalStatus::AtBarrier;
  }
  return Status;
}

} // namespace zyt_standin
