//===- SpvConstantTranslation.cpp - SPIR-V constants as LLVM constants ----===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

namespace {

// The sampler word: addressing bits, 1 for normalised coordinates, filter bits.
uint32_t getSamplerWord(const SpvConstantSampler &Sampler) {
  // Indexed by the addressing mode. The entries are even, so they leave bit 0 free for the
  // normalised flag; a mode outside the table counts as 0.
  static const uint32_t Addressing[] = {0, 2, 4, 6, 8};
  const uint32_t Mode = Sampler.getAddressingMode();
  uint32_t Word = Mode < 5 ? Addressing[Mode] : 0;
  if (Sampler.getNormalised())
    Word |= 1;
  // Exactly one of the two filter bits is set, and a mode other than 1 takes 0x10. Addressing mode
  // 3, normalised, with filter mode 1 gives 6 | 1 | 0x20 = 0x27.
  Word |= Sampler.getFilterMode() == 1 ? 0x20 : 0x10;
  return Word;
}

} // namespace

// Looks in Values first, so a constant that is used repeatedly is built once. Composites come back
// here for their constituents, which are therefore shared too.
Constant *SpvToLlvmTranslator::translateConstant(SpvObject *Object) {
  if (!Object)
    return fail("Internal error: the SPIR-V translator met a missing constant.");
  if (auto It = Values.find(Object); It != Values.end())
    return cast_or_null<Constant>(It->second);
  Constant *Result = translateConstantUncached(Object);
  // A failure is not recorded, since an entry with null would look like a finished translation to
  // the lookup above.
  if (Result)
    Values[Object] = Result;
  return Result;
}

// Does the work behind translateConstant, which must have ruled out a null Object. Specialisation
// constant operations are refused before their type is looked at. From the switch on, both the
// SPIR-V type and the LLVM type are known to exist.
Constant *SpvToLlvmTranslator::translateConstantUncached(SpvObject *Object) {
  auto *Type = spvDynCast<SpvType>(Object->getType());
  if (Object->getKind() == SpvObjectKind::SpecConstantOp)
    return fail("The SPIR-V translator cannot translate the specialisation constant operation " +
                Object->getName() + ".");
  if (!Type)
    return fail("Internal error: the SPIR-V translator met constant " + Object->getName() +
                " without type.");
  llvm::Type *LlvmType = translateType(Type);
  if (!LlvmType)
    return nullptr;
  switch (Object->getKind()) {
  case SpvObjectKind::ConstantBool:
    return ConstantInt::get(LlvmType, static_cast<SpvConstantBool *>(Object)->getValue());
  case SpvObjectKind::ConstantInt: {
    auto *Int = dyn_cast<IntegerType>(LlvmType->getScalarType());
    if (!Int)
      return fail("Internal error: the SPIR-V translator met an integer constant of a "
                  "non-integer type.");
    const auto *SpvInt = spvDynCast<SpvTypeInt>(Type);
    const bool Signed = SpvInt && SpvInt->isSigned();
    // The sign matters when the type is wider than the 64 stored bits: APInt then extends them
    // with the sign bit for a signed type and with zeros otherwise.
    return ConstantInt::get(
        Int, APInt(Int->getBitWidth(), static_cast<SpvConstantInt *>(Object)->getBits(), Signed));
  }
  case SpvObjectKind::ConstantFloat: {
    // The stored bits are the number's IEEE encoding and are reinterpreted, not converted: 0x3C00
    // becomes the half 1.0 and 0x3F800000 the float 1.0. For the narrower types the masks drop the
    // bits above the width.
    const uint64_t Bits = static_cast<SpvConstantFloat *>(Object)->getBits();
    if (LlvmType->isHalfTy())
      return ConstantFP::get(Ctx, APFloat(APFloat::IEEEhalf(), APInt(16, Bits & 0xFFFF)));
    if (LlvmType->isFloatTy())
      return ConstantFP::get(Ctx, APFloat(APFloat::IEEEsingle(), APInt(32, Bits & 0xFFFFFFFF)));
    if (LlvmType->isDoubleTy())
      return ConstantFP::get(Ctx, APFloat(APFloat::IEEEdouble(), APInt(64, Bits)));
    return fail("The SPIR-V translator cannot translate float constant " + Object->getName() +
                ": its width is not 16, 32 or 64 bits.");
  }
  case SpvObjectKind::ConstantComposite:
    return translateCompositeConstant(Object);
  case SpvObjectKind::ConstantSampler:
    // The packed word is an i32 whatever LLVM type the sampler type was translated to.
    return ConstantInt::get(Type::getInt32Ty(Ctx),
                            getSamplerWord(*static_cast<SpvConstantSampler *>(Object)));
  case SpvObjectKind::ConstantNull:
    return Constant::getNullValue(LlvmType);
  case SpvObjectKind::Undef:
    return UndefValue::get(LlvmType);
  default:
    return fail("The SPIR-V translator cannot translate constant " + Object->getName() + ".");
  }
}

// Builds an array whose element type may be a padding wrapper. Such wrappers are listed in
// PaddedElementTypes; for other element types the constants are used as they are.
Constant *SpvToLlvmTranslator::makeConstantArray(ArrayType *Type, ArrayRef<Constant *> Elements) {
  llvm::Type *Element = Type->getElementType();
  if (!PaddedElementTypes.count(Element))
    return ConstantArray::get(Type, Elements);
  auto *Padded = cast<StructType>(Element);
  std::vector<Constant *> Wrapped;
  for (Constant *C : Elements) {
    // The value itself is field 0 of the wrapper and the remaining fields are zero, so a wrapper
    // of value and padding becomes { C, 0 }. Without this the constants would not have the array's
    // element type.
    std::vector<Constant *> Fields{C};
    for (unsigned I = 1; I < Padded->getNumElements(); ++I)
      Fields.push_back(Constant::getNullValue(Padded->getElementType(I)));
    Wrapped.push_back(ConstantStruct::get(Padded, Fields));
  }
  return ConstantArray::get(Type, Wrapped);
}

// Relies on translateConstantUncached having checked that the constant has a type and that the
// type translates. Constituents are translated first, recursively; one that fails ends the whole
// constant, with no second message here.
Constant *SpvToLlvmTranslator::translateCompositeConstant(SpvObject *Object) {
  auto *Composite = static_cast<SpvConstantComposite *>(Object);
  auto *Type = static_cast<SpvType *>(Object->getType());
  llvm::Type *LlvmType = translateType(Type);
  std::vector<Constant *> Parts;
  for (SpvObject *Element : Composite->getElements()) {
    Constant *Part = translateConstant(Element);
    if (!Part)
      return nullptr;
    Parts.push_back(Part);
  }
  auto mismatch = [&]() {
    return fail("Internal error: the SPIR-V translator met composite constant " +
                Object->getName() + " whose constituents do not match its type.");
  };
  switch (Type->getKind()) {
  case SpvObjectKind::TypeVector:
    return ConstantVector::get(Parts);
  case SpvObjectKind::TypeMatrix: {
    // A matrix is a struct whose field 0 is the array of its columns, so the columns are packed as
    // an array first and then wrapped.
    auto *Matrix = dyn_cast<StructType>(LlvmType);
    auto *Columns = Matrix ? dyn_cast<ArrayType>(Matrix->getElementType(0)) : nullptr;
    if (!Columns || Columns->getNumElements() != Parts.size())
      return mismatch();
    return ConstantStruct::get(Matrix, {makeConstantArray(Columns, Parts)});
  }
  case SpvObjectKind::TypeArray: {
    auto *Array = dyn_cast<ArrayType>(LlvmType);
    // The count is tested here because ConstantArray needs exactly as many elements as its type
    // has.
    if (!Array || Array->getNumElements() != Parts.size())
      return mismatch();
    return makeConstantArray(Array, Parts);
  }
  case SpvObjectKind::TypeStruct: {
    auto *Struct = dyn_cast<StructType>(LlvmType);
    if (!Struct)
      return mismatch();
    // Null marks a field that no member has filled yet. There can be more LLVM fields than SPIR-V
    // members, since the layout may need padding between them.
    std::vector<Constant *> Fields(Struct->getNumElements(), nullptr);
    for (uint32_t K = 0; K < Parts.size(); ++K) {
      // Maps the SPIR-V member number to its LLVM field. The value 0xFFFFFFFF says that the member
      // has no field, and its constant is then dropped.
      const uint32_t Index = getStructElementIndex(Struct, K);
      if (Index == 0xFFFFFFFFu)
        continue;
      if (Index >= Fields.size() || Struct->getElementType(Index) != Parts[K]->getType())
        return mismatch();
      Fields[Index] = Parts[K];
    }
    // What is still null is padding and becomes zero. If members 0 and 1 sit in fields 0 and 2,
    // field 1 is filled here.
    for (unsigned I = 0; I < Fields.size(); ++I)
      if (!Fields[I])
        Fields[I] = Constant::getNullValue(Struct->getElementType(I));
    return ConstantStruct::get(Struct, Fields);
  }
  default:
    return mismatch();
  }
}

} // namespace pxc
