/*
 * Creates, copies, compares and frees operand values, and compares the decoration maps built from
 * them. Object references and literals sit inline in the payload union, while wide literals and
 * strings are separate allocations that exactly one operand owns. The kind tells which union
 * member is valid, so it has to change together with the payload. Use records take no part in
 * copying payloads or in equality.
 */
#include "spirv/model/SpvOperand.h"

#include <new>
#include <utility>

using namespace llvm;

namespace pxc {
namespace {

// Payloads live where their operand's owner does (SpvArena.h).
template <typename T, typename... Args> T *makePayload(Args &&...Arguments) {
  // Memory comes from allocateSpvMemory, so it must go back through freePayload and not through
  // plain delete.
  return new (allocateSpvMemory(sizeof(T))) T(std::forward<Args>(Arguments)...);
}

template <typename T> void freePayload(T *Payload) {
  Payload->~T();
  releaseSpvMemory(Payload);
}

} // namespace

SpvOperand SpvOperand::literal(uint32_t Value) {
  SpvOperand Op;
  Op.Kind = SpvOperandKind::Literal;
  Op.Payload.Value = Value;
  return Op;
}

SpvOperand SpvOperand::wide(uint64_t Bits, uint32_t BitWidth) {
  SpvOperand Op;
  Op.Kind = SpvOperandKind::WideLiteral;
  // The low word is kept first: bits 0x100000002 give Low 2 and High 1. The width is stored as
  // given and the bits are not masked to it.
  Op.Payload.Wide = makePayload<SpvWideLiteral>(
      SpvWideLiteral{static_cast<uint32_t>(Bits), static_cast<uint32_t>(Bits >> 32), BitWidth});
  return Op;
}

SpvOperand SpvOperand::string(StringRef Text) {
  SpvOperand Op;
  Op.Kind = SpvOperandKind::String;
  Op.Payload.Text = makePayload<std::string>(Text);
  return Op;
}

// PayloadAddress is the address of the owning pointer, not of the payload, so that the pointer can
// be cleared after the free. A null address is ignored, but for a wide literal or string the
// pointer it leads to must not be null.
void SpvOperand::destroyPayload(SpvOperandKind Kind, void *PayloadAddress) {
  if (!PayloadAddress)
    return;
  if (Kind == SpvOperandKind::WideLiteral) {
    auto *&Wide = *static_cast<SpvWideLiteral **>(PayloadAddress);
    freePayload(Wide);
    Wide = nullptr;
  } else if (Kind == SpvOperandKind::String) {
    auto *&Text = *static_cast<std::string **>(PayloadAddress);
    freePayload(Text);
    Text = nullptr;
  }
}

void SpvOperand::releasePayload() {
  if (Kind == SpvOperandKind::WideLiteral)
    destroyPayload(Kind, &Payload.Wide);
  else if (Kind == SpvOperandKind::String)
    destroyPayload(Kind, &Payload.Text);
  // Ending as a null object reference means ownsPayload turns false, so the destructor cannot free
  // the payload a second time.
  Kind = SpvOperandKind::Object;
  Payload.Object = nullptr;
}

// Overwrites the payload without freeing it, so an operand that owns one must call releasePayload
// first, as copy assignment does.
void SpvOperand::copyPayloadFrom(const SpvOperand &Other) {
  Kind = Other.Kind;
  if (Kind == SpvOperandKind::WideLiteral)
    Payload.Wide = makePayload<SpvWideLiteral>(*Other.Payload.Wide);
  else if (Kind == SpvOperandKind::String)
    Payload.Text = makePayload<std::string>(*Other.Payload.Text);
  else
    Payload = Other.Payload;
}

uint32_t SpvOperand::wordCount() const {
  switch (Kind) {
  case SpvOperandKind::Object:
  case SpvOperandKind::Literal:
    return 1;
  case SpvOperandKind::WideLiteral:
    // Rounds up to whole words: 16 bits take 1 word, 33 to 64 bits take 2.
    return (Payload.Wide->BitWidth + 31) / 32;
  case SpvOperandKind::String:
    // Counts the terminating zero byte and the padding: 3 characters fit in 1 word, while 4
    // characters need (4 + 4) / 4 = 2.
    return static_cast<uint32_t>(Payload.Text->size() + 4) / 4;
  }
  return 1;
}

bool SpvOperand::operator==(const SpvOperand &Other) const {
  if (Kind != Other.Kind)
    return false;
  switch (Kind) {
  case SpvOperandKind::Object:
    // Objects are compared by identity; two distinct objects with equal content are unequal here.
    return Payload.Object == Other.Payload.Object;
  case SpvOperandKind::Literal:
    return Payload.Value == Other.Payload.Value;
  case SpvOperandKind::WideLiteral:
    return Payload.Wide->Low == Other.Payload.Wide->Low &&
           Payload.Wide->High == Other.Payload.Wide->High &&
           Payload.Wide->BitWidth == Other.Payload.Wide->BitWidth;
  case SpvOperandKind::String:
    return *Payload.Text == *Other.Payload.Text;
  }
  return false;
}

void SpvDecorationMap::set(int32_t N, ArrayRef<SpvOperand> Operands) {
  (*this)[N] = SpvOperandList(Operands.begin(), Operands.end());
}

const SpvOperandList *SpvDecorationMap::findOperands(int32_t N) const {
  auto It = find(N);
  return It == end() ? nullptr : &It->second;
}

SpvOperandList *SpvDecorationMap::findOperands(int32_t N) {
  auto It = find(N);
  return It == end() ? nullptr : &It->second;
}

size_t SpvDecorationMap::countNonLayout() const {
  size_t Count = 0;
  for (const SpvDecorationEntry &Entry : *this)
    Count += !isLayoutDecoration(Entry.first);
  return Count;
}

bool equalDecorationEntries(const SpvDecorationEntry &A, const SpvDecorationEntry &B) {
  return A.first == B.first && A.second == B.second;
}

bool SpvDecorationMap::equals(const SpvDecorationMap &Other) const {
  auto OtherIt = Other.begin();
  for (const SpvDecorationEntry &Entry : *this) {
    // Only running out of Other's entries is caught. If Other has extra entries at its end the
    // result is still true, which is why matches compares sizes first.
    if (OtherIt == Other.end() || !equalDecorationEntries(Entry, *OtherIt))
      return false;
    ++OtherIt;
  }
  return true;
}

bool SpvDecorationMap::matchesIgnoringLayout(const SpvDecorationMap &Other) const {
  if (countNonLayout() != Other.countNonLayout())
    return false;
  auto Skip = [](const_iterator It, const_iterator End) {
    while (It != End && isLayoutDecoration(It->first))
      ++It;
    return It;
  };
  const_iterator A = Skip(begin(), end()), B = Skip(Other.begin(), Other.end());
  while (A != end()) {
    // B needs no end check: both maps have the same number of non-layout entries and both
    // iterators step over one such entry per round, so B is valid while A is.
    if (!equalDecorationEntries(*A, *B))
      return false;
    A = Skip(std::next(A), end());
    B = Skip(std::next(B), Other.end());
  }
  return true;
}

} // namespace pxc
