//===- SpvOperand.h - Operands and decoration maps -------------*- C++ -*-===//
//
// An operand of an instruction slot, a decoration, an execution mode or a
// specialisation-constant operation: an object reference, a 32-bit literal,
// a wide literal or a string. Wide literals and strings are owned and copied
// deeply. The use record of an object operand belongs to the operand's
// owner, not to the operand: a copy starts without one, and destroying an
// operand never frees it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvArena.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pxc {

class SpvObject;
class SpvUse;

enum class SpvOperandKind : uint32_t { Object = 0, Literal = 1, WideLiteral = 2, String = 3 };

// The payload of a wide literal.
struct SpvWideLiteral {
  uint32_t Low;
  uint32_t High;
  uint32_t BitWidth;
};

class SpvOperand {
public:
  SpvOperand() : SpvOperand(static_cast<SpvObject *>(nullptr)) {}
  explicit SpvOperand(SpvObject *Object) : Kind(SpvOperandKind::Object) { Payload.Object = Object; }
  static SpvOperand literal(uint32_t Value);
  static SpvOperand wide(uint64_t Bits, uint32_t BitWidth);
  static SpvOperand string(llvm::StringRef Text);

  // A copy never shares the source's record: two owners freeing one record
  // would free it twice, so owners give their copies records of their own.
  // Object references and literals, nearly every operand, copy inline.
  SpvOperand(const SpvOperand &Other) : Kind(Other.Kind), Payload(Other.Payload) {
    if (Other.ownsPayload())
      copyPayloadFrom(Other);
  }
  SpvOperand(SpvOperand &&Other) noexcept
      : Kind(Other.Kind), Payload(Other.Payload), Record(Other.Record) {
    Other.Kind = SpvOperandKind::Object;
    Other.Payload.Object = nullptr;
    Other.Record = nullptr;
  }
  SpvOperand &operator=(const SpvOperand &Other) {
    if (this == &Other)
      return *this;
    if (ownsPayload())
      releasePayload();
    if (Other.ownsPayload()) {
      copyPayloadFrom(Other);
    } else {
      Kind = Other.Kind;
      Payload = Other.Payload;
    }
    Record = nullptr;
    return *this;
  }
  SpvOperand &operator=(SpvOperand &&Other) noexcept {
    if (this == &Other)
      return *this;
    if (ownsPayload())
      releasePayload();
    Kind = Other.Kind;
    Payload = Other.Payload;
    Record = Other.Record;
    Other.Kind = SpvOperandKind::Object;
    Other.Payload.Object = nullptr;
    Other.Record = nullptr;
    return *this;
  }
  ~SpvOperand() {
    if (ownsPayload())
      releasePayload();
  }

  SpvOperandKind getKind() const { return Kind; }
  bool isObject() const { return Kind == SpvOperandKind::Object; }
  // Null unless the operand is an object reference.
  SpvObject *getObject() const { return isObject() ? Payload.Object : nullptr; }
  // The 32-bit value of a literal; 0 for the other kinds.
  uint32_t getLiteral() const { return Kind == SpvOperandKind::Literal ? Payload.Value : 0; }
  const uint32_t *getLiteralAddress() const {
    return Kind == SpvOperandKind::Literal ? &Payload.Value : nullptr;
  }
  const SpvWideLiteral *getWide() const {
    return Kind == SpvOperandKind::WideLiteral ? Payload.Wide : nullptr;
  }
  llvm::StringRef getString() const {
    return Kind == SpvOperandKind::String ? llvm::StringRef(*Payload.Text) : llvm::StringRef();
  }

  SpvUse *getRecord() const { return Record; }
  void setRecord(SpvUse *NewRecord) { Record = NewRecord; }

  // The value as an unsigned number: a literal's value, or the low 32 bits
  // of the int, float or bool constant an object operand names; 0 for
  // anything else.
  uint32_t getUintValue() const;

  // Releases what a payload of Kind at PayloadAddress owns (a string or a
  // wide literal), for code that discards operand payloads by hand. Like
  // the operands' own, such payloads live in memory from allocateSpvMemory
  // (SpvArena.h).
  static void destroyPayload(SpvOperandKind Kind, void *PayloadAddress);

  // Number of 32-bit words the operand takes in the binary.
  uint32_t wordCount() const;

  bool operator==(const SpvOperand &Other) const;
  bool operator!=(const SpvOperand &Other) const { return !(*this == Other); }

private:
  bool ownsPayload() const {
    return Kind == SpvOperandKind::WideLiteral || Kind == SpvOperandKind::String;
  }
  void releasePayload();
  void copyPayloadFrom(const SpvOperand &Other);

  SpvOperandKind Kind;
  union {
    SpvObject *Object;
    uint32_t Value;
    SpvWideLiteral *Wide;
    std::string *Text;
  } Payload;
  SpvUse *Record = nullptr;
};

static_assert(sizeof(void *) != 8 || sizeof(SpvOperand) == 24, "an operand is 24 bytes");

using SpvOperandList = std::vector<SpvOperand, SpvAllocator<SpvOperand>>;

using SpvDecorationMapBase = std::map<int32_t, SpvOperandList, std::less<int32_t>,
                                      SpvAllocator<std::pair<const int32_t, SpvOperandList>>>;

// Decoration (or execution-mode) number -> its operands, ascending.
class SpvDecorationMap : public SpvDecorationMapBase {
public:
  // Replaces entry N with a copy of Operands; the copies carry no records.
  void set(int32_t N, llvm::ArrayRef<SpvOperand> Operands);
  // Erases entry N; returns how many entries were erased.
  size_t eraseKey(int32_t N) { return erase(N); }
  // N's operand list, or null when N is absent.
  const SpvOperandList *findOperands(int32_t N) const;
  SpvOperandList *findOperands(int32_t N);
  // Entries other than ArrayStride, MatrixStride and Offset.
  size_t countNonLayout() const;
  // Walks this map and Other in key order while this one lasts; the sizes
  // are the caller's to compare first.
  bool equals(const SpvDecorationMap &Other) const;
  // Same entry count and equal entries.
  bool matches(const SpvDecorationMap &Other) const {
    return size() == Other.size() && equals(Other);
  }
  // As matches, with the layout decorations left out of both maps.
  bool matchesIgnoringLayout(const SpvDecorationMap &Other) const;
};

using SpvDecorationEntry = SpvDecorationMap::value_type;
bool equalDecorationEntries(const SpvDecorationEntry &A, const SpvDecorationEntry &B);

// Decoration numbers the model and its users look up by value.
namespace SpvDecoration {
enum : int32_t {
  RelaxedPrecision = 0,
  SpecId = 1,
  Block = 2,
  BufferBlock = 3,
  RowMajor = 4,
  ArrayStride = 6,
  MatrixStride = 7,
  CPacked = 10,
  BuiltIn = 11,
  NoPerspective = 13,
  Flat = 14,
  Patch = 15,
  Centroid = 16,
  Sample = 17,
  Invariant = 18,
  Stream = 29,
  Location = 30,
  Component = 31,
  Index = 32,
  Binding = 33,
  DescriptorSet = 34,
  Offset = 35,
  XfbBuffer = 36,
  XfbStride = 37,
  FPRoundingMode = 39,
  FPFastMathMode = 40,
  InputAttachmentIndex = 43,
  CounterBuffer = 5634,
  // The compiler's own: the transform-feedback offset of an interface value.
  PrivateXfbOffset = 10000,
};
} // namespace SpvDecoration

inline bool isLayoutDecoration(int32_t N) {
  return N == SpvDecoration::ArrayStride || N == SpvDecoration::MatrixStride ||
         N == SpvDecoration::Offset;
}

} // namespace pxc
