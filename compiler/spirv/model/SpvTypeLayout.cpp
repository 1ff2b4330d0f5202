// Memory layout of the model's types. Sizes are computed in 64 bits: a
// shader's array lengths and strides may multiply past 32 bits, which is
// reported instead of wrapping to a small size.
#include "spirv/model/SpvTypes.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"

#include <optional>

using namespace llvm;

namespace pxc {

namespace {

// Computes sizes, alignments, offsets and strides by mutual recursion over a type's sub-types: a
// struct's size needs its last member's offset, which needs the sizes and alignments of the
// members before it. An absent or oversized result is an empty optional that passes up through the
// arithmetic helpers, and the public getters turn it into a reported 0. Explicit Offset,
// ArrayStride and MatrixStride decorations take precedence over computed values. The packed size
// at the end keeps its own running offset and uses these rules just for the sizes of leaf types.
constexpr uint32_t StorageClassStorageBuffer = 12;
constexpr uint64_t Limit = UINT32_MAX;

using Bytes = std::optional<uint64_t>;

Bytes multiply(Bytes A, Bytes B) {
  // Dividing the limit tests the product before it is formed, and the check of B for zero guards
  // that division. For 65536 times 65536, the limit divided by B is 65535, which is less than A,
  // so there is no result.
  if (!A || !B || (*B && *A > Limit / *B))
    return std::nullopt;
  return *A * *B;
}

Bytes add(Bytes A, Bytes B) {
  // Both inputs come from 32-bit quantities, so the 64-bit sum cannot wrap before it is compared.
  if (!A || !B || *A + *B > Limit)
    return std::nullopt;
  return *A + *B;
}

Bytes roundUp(Bytes X, Bytes Alignment) {
  if (!X || !Alignment || !*Alignment)
    return std::nullopt;
  // Division is used instead of a bit mask because an alignment need not be a power of two: a
  // bounded storage buffer pointer has alignment 20, and rounding 24 up to it gives 2 * 20 = 40.
  return multiply(Alignment, (*X + *Alignment - 1) / *Alignment);
}

Bytes decorationValue(const SpvObject &Object, int32_t Decoration) {
  if (const uint32_t *Value = Object.findDecorationLiteral(Decoration))
    return *Value;
  return std::nullopt;
}

bool isOpaqueKind(SpvObjectKind Kind) {
  return Kind == SpvObjectKind::TypeSampler || Kind == SpvObjectKind::TypeImage ||
         Kind == SpvObjectKind::TypeSampledImage;
}

// The layout computations, all over optional 64-bit byte counts.
struct LayoutRules {
  static Bytes size(const SpvType *T);
  static Bytes alignment(const SpvType *T);
  static Bytes memberSize(const SpvTypeStruct &S, uint32_t I);
  static Bytes memberAlignment(const SpvTypeStruct &S, uint32_t I);
  static Bytes memberOffset(const SpvTypeStruct &S, uint32_t I);
  static Bytes stride(const SpvType *T);
  static Bytes unpaddedSize(const SpvType *T);
};

// A type outside any module counts as a kernel type too, which affects the size of its
// three-component vectors.
bool isKernel(const SpvType &T) {
  return !T.getModule() || T.getModule()->getExecutionModel() == SpvExecutionModelKernel;
}

// Rows (the column vector's components) and columns of a matrix.
uint32_t matrixRows(const SpvType &Matrix) {
  const SpvType *Column = Matrix.getSubType(0);
  return Column ? Column->getElementCount() : 0;
}

const SpvType *matrixComponent(const SpvType &Matrix) {
  const SpvType *Column = Matrix.getSubType(0);
  return Column ? Column->getSubType(0) : nullptr;
}

Bytes LayoutRules::size(const SpvType *T) {
  if (!T)
    return std::nullopt;
  switch (T->getKind()) {
  case SpvObjectKind::TypeBool:
    return 1;
  case SpvObjectKind::TypeInt:
    return (static_cast<const SpvTypeInt *>(T)->getWidth() + 7) / 8;
  case SpvObjectKind::TypeFloat:
    return (static_cast<const SpvTypeFloat *>(T)->getValue() + 7) / 8;
  case SpvObjectKind::TypeVector: {
    uint32_t Count = T->getElementCount();
    // In a kernel a three-component vector takes the room of four: 16 bytes for 32-bit floats,
    // against 12 elsewhere.
    if (Count == 3 && isKernel(*T))
      Count = 4;
    return multiply(Count, size(T->getSubType(0)));
  }
  case SpvObjectKind::TypeMatrix:
    // The stride spans one row in a row-major matrix and one column otherwise, so the count must
    // be of the same thing. With stride 16, four columns of three rows take 64 bytes column-major
    // and 48 row-major.
    return multiply(T->hasRowMajor() ? matrixRows(*T) : T->getElementCount(), stride(T));
  case SpvObjectKind::TypeArray: {
    const auto *Array = static_cast<const SpvTypeArray *>(T);
    // An array without a length adds no bytes, so a struct ending in one is sized by what precedes
    // it.
    if (!Array->getLength())
      return 0;
    return multiply(Array->getElementCount(), stride(T));
  }
  case SpvObjectKind::TypeStruct: {
    const auto &Struct = *static_cast<const SpvTypeStruct *>(T);
    uint32_t Members = Struct.getMemberCount();
    if (!Members)
      return 0;
    // The last declared member sets the end, which is then padded to the struct's alignment: a
    // 4-byte member at offset 8 in a struct aligned to 8 gives 12, rounded up to 16.
    Bytes End = add(memberOffset(Struct, Members - 1), memberSize(Struct, Members - 1));
    return roundUp(End, alignment(T));
  }
  case SpvObjectKind::TypePointer: {
    const auto *Pointer = static_cast<const SpvTypePointer *>(T);
    bool Bounded = Pointer->getStorageClass() == StorageClassStorageBuffer && T->getModule() &&
                   T->getModule()->usesBoundedStorageBufferPointers();
    return Bounded ? 20 : 8;
  }
  case SpvObjectKind::TypeAccelerationStructure:
  case SpvObjectKind::TypeRayQuery:
    return 8;
  default:
    return std::nullopt;
  }
}

// Vectors, matrices and arrays take the alignment of their component or element, so a vector of
// four 32-bit floats aligns to 4, not 16. A bool is 1 byte in size but aligns to 4, so two bools
// in a struct sit at offsets 0 and 4.
Bytes LayoutRules::alignment(const SpvType *T) {
  if (!T)
    return std::nullopt;
  switch (T->getKind()) {
  case SpvObjectKind::TypeBool:
  case SpvObjectKind::TypeRayQuery:
    return 4;
  case SpvObjectKind::TypeInt:
  case SpvObjectKind::TypeFloat:
  case SpvObjectKind::TypePointer:
  case SpvObjectKind::TypeAccelerationStructure:
    return size(T);
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeArray:
    return alignment(T->getSubType(0));
  case SpvObjectKind::TypeMatrix:
    return alignment(matrixComponent(*T));
  case SpvObjectKind::TypeStruct: {
    if (T->getDecorations().count(SpvDecoration::CPacked))
      return 1;
    const auto &Struct = *static_cast<const SpvTypeStruct *>(T);
    // Starting at 1 gives an empty struct a valid alignment, as roundUp has no result for 0.
    uint64_t Largest = 1;
    for (uint32_t I = 0; I < Struct.getMemberCount(); ++I) {
      Bytes Member = memberAlignment(Struct, I);
      if (!Member)
        return std::nullopt;
      Largest = std::max(Largest, *Member);
    }
    return Largest;
  }
  default:
    return std::nullopt;
  }
}

Bytes LayoutRules::memberAlignment(const SpvTypeStruct &S, uint32_t I) {
  if (S.getDecorations().count(SpvDecoration::CPacked))
    return 1;
  const SpvType *Member = S.getSubType(I);
  // Opaque members have size 0 but still align to 4, so one placed after a single byte moves the
  // running offset from 1 to 4.
  if (Member && Member->isOpaqueOrArrayOfOpaque())
    return 4;
  return alignment(Member);
}

Bytes LayoutRules::memberSize(const SpvTypeStruct &S, uint32_t I) {
  const SpvType *Member = S.getSubType(I);
  if (Member && Member->isOpaqueOrArrayOfOpaque())
    return 0;
  return size(Member);
}

Bytes LayoutRules::memberOffset(const SpvTypeStruct &S, uint32_t I) {
  if (I >= S.getMemberCount())
    return std::nullopt;
  if (const uint32_t *Offset =
          SpvObject::findDecorationLiteral(S.getMemberDecorations(I), SpvDecoration::Offset))
    return *Offset;
  // Earlier members are placed as though none had an Offset.
  Bytes Running = 0;
  // Each step pads to the member's alignment and then adds its size: after a 4-byte int, a 64-bit
  // float starts at 8 and leaves the running offset at 16.
  for (uint32_t J = 0; J < I; ++J)
    Running = add(roundUp(Running, memberAlignment(S, J)), memberSize(S, J));
  return roundUp(Running, memberAlignment(S, I));
}

Bytes LayoutRules::stride(const SpvType *T) {
  if (!T)
    return std::nullopt;
  switch (T->getKind()) {
  case SpvObjectKind::TypeArray:
    if (Bytes Explicit = decorationValue(*T, SpvDecoration::ArrayStride))
      return Explicit;
    // The array's own alignment is that of its element, so this pads each element until the next
    // one is aligned.
    return roundUp(size(T->getSubType(0)), alignment(T));
  case SpvObjectKind::TypeMatrix: {
    if (Bytes Explicit = decorationValue(*T, SpvDecoration::MatrixStride))
      return Explicit;
    // One row of a row-major matrix, one column of a column-major one.
    uint32_t Spanned = T->hasRowMajor() ? T->getElementCount() : matrixRows(*T);
    return roundUp(multiply(Spanned, size(matrixComponent(*T))), alignment(T));
  }
  default:
    return size(T->getSubType(0));
  }
}

// Follows the last member down through nested structs, summing offsets, so that no tail padding is
// counted. A struct of an 8-byte and a 4-byte member has size 16 but unpadded size 12.
Bytes LayoutRules::unpaddedSize(const SpvType *T) {
  Bytes Total = 0;
  while (const auto *Struct = spvDynCast<SpvTypeStruct>(T)) {
    uint32_t Members = Struct->getMemberCount();
    if (!Members)
      return Total;
    Total = add(Total, memberOffset(*Struct, Members - 1));
    T = Struct->getSubType(Members - 1);
    if (T && T->isOpaqueOrArrayOfOpaque())
      return Total;
  }
  if (T && T->getKind() == SpvObjectKind::TypeArray) {
    Bytes Whole = size(T), Step = stride(T), Last = unpaddedSize(T->getSubType(0));
    // This keeps the result below from going negative. An array without a length has Whole 0, so
    // it passes only if its element has no padding, and then yields 0.
    if (!Whole || !Step || !Last || *Whole + *Last < *Step)
      return std::nullopt;
    // Only the last element loses its padding: three elements at stride 16 with 12 used bytes each
    // give 48 - 16 + 12 = 44.
    return add(Total, *Whole - *Step + *Last);
  }
  return add(Total, size(T));
}

} // namespace

// Answers 0 for an absent layout and reports it, once per question.
static uint32_t answer(const SpvType &T, Bytes Value, const char *What) {
  if (Value)
    return static_cast<uint32_t>(*Value);
  const SpvModule *M = T.getModule();
  // Without a module or a compile context the 0 is returned silently. An empty struct also has
  // size 0, so the number alone does not tell a caller that the layout failed.
  if (const SpvCompileContext *Context = M ? M->getCompileContext() : nullptr)
    Context->fail(Twine("the ") + What + " of type '" + T.getName() +
                  "' has no layout or does not fit in 32 bits");
  return 0;
}

uint32_t SpvType::getSizeInBytes() const { return answer(*this, LayoutRules::size(this), "size"); }

uint32_t SpvType::getAlignment() const {
  return answer(*this, LayoutRules::alignment(this), "alignment");
}

uint32_t SpvType::getMemberSize(uint32_t Index) const {
  const auto *Struct = spvDynCast<SpvTypeStruct>(this);
  return answer(*this,
                Struct && Index < Struct->getMemberCount() ? LayoutRules::memberSize(*Struct, Index)
                                                           : std::nullopt,
                "member size");
}

uint32_t SpvType::getMemberAlignment(uint32_t Index) const {
  const auto *Struct = spvDynCast<SpvTypeStruct>(this);
  return answer(*this,
                Struct && Index < Struct->getMemberCount()
                    ? LayoutRules::memberAlignment(*Struct, Index)
                    : std::nullopt,
                "member alignment");
}

uint32_t SpvType::getMemberOffset(uint32_t Index) const {
  const auto *Struct = spvDynCast<SpvTypeStruct>(this);
  // The index needs no check here because memberOffset itself rejects one past the last member.
  return answer(*this, Struct ? LayoutRules::memberOffset(*Struct, Index) : std::nullopt,
                "member offset");
}

uint32_t SpvType::getStride() const { return answer(*this, LayoutRules::stride(this), "stride"); }

uint32_t SpvType::getUnpaddedSize() const {
  return answer(*this, LayoutRules::unpaddedSize(this), "unpadded size");
}

// Count becomes 0 when there is no array, -1 when some array level has no length, and otherwise
// the product of the lengths: an array of 2 arrays of 3 gives 6.
const SpvType *SpvType::stripArrays(int32_t &Count) const {
  Count = 0;
  const SpvType *T = this;
  while (const auto *Array = spvDynCast<SpvTypeArray>(T)) {
    if (Count == 0)
      Count = 1;
    // Once set, -1 stays, whatever the inner lengths are. The product below is formed unsigned
    // because signed overflow would be undefined.
    if (!Array->getLength())
      Count = -1;
    else if (Count != -1)
      Count = static_cast<int32_t>(static_cast<uint32_t>(Count) * Array->getElementCount());
    T = Array->getSubType(0);
  }
  return T;
}

// Although const, this may add a type to the module. Only a 32-bit float is narrowed, to 16 bits;
// other types come back as the module's equal type.
SpvType *SpvType::getRelaxedType(bool Relaxed) const {
  SpvModule *M = getModule();
  if (!M)
    return nullptr;
  if (Relaxed && getKind() == SpvObjectKind::TypeFloat &&
      static_cast<const SpvTypeFloat *>(this)->getValue() == 32)
    return M->getFloatType(16);
  return M->findOrAddType(*this);
}

// Adds to the caller's Offset, which must therefore be initialized. Struct members go by their own
// RelaxedPrecision decoration and ignore the Relaxed passed in, while vectors, matrices and arrays
// hand it on to their elements.
void SpvType::accumulatePackedSize(bool Relaxed, uint32_t &Offset) const {
  switch (getKind()) {
  case SpvObjectKind::TypeStruct: {
    const auto *Struct = static_cast<const SpvTypeStruct *>(this);
    for (uint32_t I = 0; I < Struct->getMemberCount(); ++I)
      if (const SpvType *Member = getElementType(I))
        Member->accumulatePackedSize(
            Struct->getMemberDecorations(I).count(SpvDecoration::RelaxedPrecision) != 0, Offset);
    return;
  }
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray:
    for (uint32_t I = 0; I < getElementCount(); ++I)
      if (const SpvType *Element = getElementType(I))
        Element->accumulatePackedSize(Relaxed, Offset);
    return;
  default: {
    const SpvType *Packed = getRelaxedType(Relaxed);
    uint32_t Size = Packed ? Packed->getSizeInBytes() : 0;
    // Only leaves of 4 bytes or more are aligned, and only to 4. A relaxed float ends at 2, then a
    // full float moves to 4 and ends at 8.
    if (Size > 3)
      Offset = (Offset + 3) & ~3u;
    Offset += Size;
    return;
  }
  }
}

bool SpvType::hasRowMajor() const { return getDecorations().count(SpvDecoration::RowMajor) != 0; }

bool SpvType::isOpaqueOrArrayOfOpaque() const {
  const SpvType *T = this;
  while (const auto *Array = spvDynCast<SpvTypeArray>(T))
    T = Array->getSubType(0);
  return T && isOpaqueKind(T->getKind());
}

} // namespace pxc
