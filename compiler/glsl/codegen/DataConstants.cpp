//===- DataConstants.cpp - Constants of translated types from front-end data //
#include "glsl/codegen/DataConstants.h"

#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/TypeNameSuffixes.h"
#include "glsl/codegen/TypeTranslator.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

// Index counts 32-bit words, not bytes. The copy through memcpy needs no alignment of Data, and
// the 64-bit product keeps a large index from wrapping.
uint32_t readWord(const void *Data, uint32_t Index) {
  uint32_t Word;
  std::memcpy(&Word, static_cast<const char *>(Data) + 4 * uint64_t(Index), sizeof(Word));
  return Word;
}

// The data holds a 32-bit float even when T is narrower, so a half also takes one whole word and
// is rounded to nearest even: 0.1 becomes 0.0999755859375. The loss is accepted silently.
Constant *floatFromData(Type *T, const void *Data, uint32_t Index) {
  uint32_t Bits = readWord(Data, Index);
  float F;
  std::memcpy(&F, &Bits, sizeof(F));
  APFloat Value(F);
  if (!T->isFloatTy()) {
    bool LosesInfo = false;
    Value.convert(T->getFltSemantics(), APFloat::rmNearestTiesToEven, &LosesInfo);
  }
  return ConstantFP::get(T->getContext(), Value);
}

Constant *doubleFromData(Type *T, const void *Data, uint32_t Index) {
  // The low word comes first: the words 0x00000000 and 0x3FF00000 give 1.0.
  uint64_t Bits = uint64_t(readWord(Data, Index)) | uint64_t(readWord(Data, Index + 1)) << 32;
  return ConstantFP::get(T->getContext(), APFloat(APFloat::IEEEdouble(), APInt(64, Bits)));
}

Constant *integerFromData(IntegerType *T, const void *Data, uint32_t Index, bool AsBool) {
  uint32_t Word = readWord(Data, Index);
  // Any nonzero word counts as true and becomes all ones, so it survives truncation: a word of 2
  // cut to i1 would otherwise be 0. In an i32 true is therefore -1.
  if (AsBool && Word)
    Word = ~0u;
  return ConstantInt::get(T, APInt(32, Word).sextOrTrunc(T->getBitWidth()));
}

// The definition of struct StructId when T is that struct's translation
// (a packed literal struct; array elements wrap it in unpacked ones).
const StructDefinition *translatedStruct(const TypeTranslator *Types, StructType *T,
                                         uint32_t StructId) {
  // Null here is not an error: the caller then reads the struct element by element in type order.
  if (!Types || !StructId || !T->isLiteral() || !T->isPacked() || !Types->symbolTable)
    return nullptr;
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Types->symbolTable, StructId));
  return Definition && Definition->kind == SK_StructDefinition && Definition->memberCount &&
                 Definition->members
             ? Definition
             : nullptr;
}

// Reads the constant of type T that starts at word Index of Data, recursing into aggregates. Null
// means that some part could not be read, and one failed part fails the whole constant. Data must
// hold every word the type covers, since no length is passed to check against.
Constant *readConstant(Type *T, const void *Data, uint32_t Index, bool AsBool,
                       const TypeTranslator *Types, uint32_t StructId);

// A translated GLSL struct: its members' data follow one another in
// declaration order, while its elements may be in another order.
Constant *readStruct(StructType *ST, const StructDefinition &Definition, const void *Data,
                     uint32_t Index, bool AsBool, const TypeTranslator &Types, uint32_t StructId) {
  // A null entry marks an element no member has filled yet; the checks below use it to find both
  // duplicates and gaps.
  SmallVector<Constant *, 8> Elements(ST->getNumElements(), nullptr);
  for (uint32_t J = 0; J < Definition.memberCount; ++J) {
    const QualifiedType &Member = Definition.members[J].type.type;
    uint32_t E = Types.getMemberElementIndex(ST, StructId, J);
    if (E == NoStructElement) {
      // Opaque members have no element and no data.
      if (isSamplerOrImageType(Member.typeSpecifier))
        continue;
      return nullptr;
    }
    // Two members mapped to one element, or an element outside the struct, mean the type and the
    // definition disagree.
    if (E >= Elements.size() || Elements[E])
      return nullptr;
    Type *ElementType = ST->getElementType(E);
    bool MemberIsBool = TypeInfo(Member.typeSpecifier).baseType == GTS_Bool;
    // Bool-ness is inherited: once set for an enclosing value it holds for all members. The
    // member's own struct id goes down so that a nested struct is matched with its own definition.
    Elements[E] =
        readConstant(ElementType, Data, Index, AsBool || MemberIsBool, &Types, Member.structId);
    if (!Elements[E])
      return nullptr;
    // The index follows declaration order, not element order. For members float a, vec3 b laid out
    // as b, a, word 0 goes to element 1 and words 1 to 3 go to element 0.
    Index += dataWordCount(ElementType);
  }
  for (unsigned E = 0; E < Elements.size(); ++E) {
    if (Elements[E])
      continue;
    // An element without a member may only be padding, which becomes undef; any other gap fails
    // the struct.
    if (!isAnyPaddingType(ST->getElementType(E)))
      return nullptr;
    Elements[E] = UndefValue::get(ST->getElementType(E));
  }
  return ConstantStruct::get(ST, Elements);
}

Constant *readConstant(Type *T, const void *Data, uint32_t Index, bool AsBool,
                       const TypeTranslator *Types, uint32_t StructId) {
  if (!T || !Data)
    return nullptr;
  if (T->isFloatTy() || T->isHalfTy())
    return floatFromData(T, Data, Index);
  if (T->isDoubleTy())
    return doubleFromData(T, Data, Index);
  if (auto *IT = dyn_cast<IntegerType>(T))
    return integerFromData(IT, Data, Index, AsBool);
  // A pointer type stands for its pointee: the result has the pointee's type, and reading restarts
  // at word 0 whatever Index was.
  if (T->isPointerTy())
    return readConstant(getPointerElementType(T), Data, 0, AsBool, Types, StructId);
  if (auto *ST = dyn_cast<StructType>(T)) {
    if (const StructDefinition *Definition = translatedStruct(Types, ST, StructId))
      return readStruct(ST, *Definition, Data, Index, AsBool, *Types, StructId);
    // Without a usable definition the data is taken in element order. StructId is still passed
    // down, so a packed struct inside an unpacked wrapper can be recognised one level deeper.
    SmallVector<Constant *, 8> Elements;
    for (Type *E : ST->elements()) {
      if (isAnyPaddingType(E)) {
        // Padding has no words in the data, so Index stays where it is.
        Elements.push_back(UndefValue::get(E));
        continue;
      }
      Constant *C = readConstant(E, Data, Index, AsBool, Types, StructId);
      if (!C)
        return nullptr;
      Elements.push_back(C);
      Index += dataWordCount(E);
    }
    return ConstantStruct::get(ST, Elements);
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    Type *E = AT->getElementType();
    uint32_t Words = dataWordCount(E);
    SmallVector<Constant *, 8> Elements;
    for (uint64_t K = 0; K < AT->getNumElements(); ++K) {
      // The stride is the element's data words, without padding inside structs: elements of a
      // float plus padding are one word apart. A float array of 3 at Index 4 reads words 4, 5 and
      // 6.
      Constant *C = readConstant(E, Data, Index + uint32_t(K) * Words, AsBool, Types, StructId);
      if (!C)
        return nullptr;
      Elements.push_back(C);
    }
    return ConstantArray::get(AT, Elements);
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Type *E = VT->getElementType();
    // A double component takes two words, every other one word.
    uint32_t Words = dataWordCount(E);
    // A vector of three doubles at Index 2 reads word pairs 2-3, 4-5 and 6-7.
    SmallVector<Constant *, 4> Elements;
    for (unsigned K = 0; K < VT->getNumElements(); ++K) {
      Constant *C = readConstant(E, Data, Index + K * Words, AsBool, Types, StructId);
      if (!C)
        return nullptr;
      Elements.push_back(C);
    }
    return ConstantVector::get(Elements);
  }
  return nullptr;
}

} // namespace

// With no translator, structs are read in element order, which fits only data laid out that way.
Constant *constantFromData(Type *T, const void *Data, uint32_t Index, bool AsBool) {
  return readConstant(T, Data, Index, AsBool, nullptr, 0);
}

Constant *constantFromData(Type *T, const void *Data, uint32_t Index, bool AsBool,
                           const TypeTranslator &Types, uint32_t StructId) {
  return readConstant(T, Data, Index, AsBool, &Types, StructId);
}

// Counts the words readConstant steps over for a value of type T, so the two must change together;
// a mismatch would shift everything read after it. Types outside these cases, pointers among them,
// count 0.
uint32_t dataWordCount(Type *T) {
  if (!T)
    return 0;
  // This test must precede the general floating-point one, which would count a double as one word.
  if (T->isDoubleTy())
    return 2;
  if (T->isIntegerTy() || T->isFloatingPointTy())
    return 1;
  if (auto *AT = dyn_cast<ArrayType>(T))
    return uint32_t(AT->getNumElements()) * dataWordCount(AT->getElementType());
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements() * dataWordCount(VT->getElementType());
  if (auto *ST = dyn_cast<StructType>(T)) {
    // These counts apply when a padding struct is measured by itself; as a direct element of
    // another struct it is skipped below. A struct of float, padding, vec3 and double thus counts
    // 1 + 3 + 2 = 6.
    if (isPaddingStruct(ST))
      return 1;
    if (isDoublePaddingStruct(ST))
      return 2;
    uint32_t Words = 0;
    for (Type *E : ST->elements())
      if (!isAnyPaddingType(E))
        Words += dataWordCount(E);
    return Words;
  }
  return 0;
}

} // namespace pxc
