//===- OpaqueTypes.cpp - Types of samplers, images and their pairs --------===//
//
// A sampler or image uniform is a "samplerImagePair" + the sampler's suffix:
// packed { "sampler" + S, "image" + I }, each side { i32 }. Local values
// have the "Local" family, whose sides carry a few more words, and the
// opaque members of a struct variable travel in a container type of their
// own. Every named type is looked up by name first, so a name stands for
// one type per compile; only the container is made afresh each time.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/TypeNameSuffixes.h"
#include "glsl/codegen/TypeTranslator.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/IR/DerivedTypes.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

// The 3D form of a 2D sampler or image type specifier, or 0.
uint32_t threeDimensionalForm(uint32_t TypeSpecifier) {
  switch (TypeSpecifier) {
  case ty::Sampler2D:
    return ty::Sampler3D;
  case ty::ISampler2D:
    return ty::ISampler3D;
  case ty::USampler2D:
    return ty::USampler3D;
  case ty::Image2D:
    return ty::Image3D;
  case ty::IImage2D:
    return ty::IImage3D;
  case ty::UImage2D:
    return ty::UImage3D;
  default:
    return 0;
  }
}

std::string suffixOf(uint32_t TypeSpecifier) {
  const char *Suffix = getTypeNameSuffix(TypeSpecifier);
  return Suffix ? Suffix : "";
}

} // namespace

Type *TypeTranslator::translateOpaqueType(const FullySpecifiedType &Record,
                                          int32_t OuterArraySize) {
  const QualifiedType &T = Record.type;
  uint32_t TS = T.typeSpecifier;
  uint32_t SamplerType = IsSamplerType(TS) ? TS : getPairedTypeSpecifier(TS);
  uint32_t ImageType = IsImageType(TS) ? TS : getPairedTypeSpecifier(TS);
  std::string S = suffixOf(SamplerType), I = suffixOf(ImageType);
  StructType *Pair = namedStruct(("samplerImagePair" + S).c_str());
  if (!Pair) {
    Type *I32 = Type::getInt32Ty(*context);
    StructType *Sampler = namedStruct(("sampler" + S).c_str());
    if (!Sampler)
      Sampler = StructType::create(*context, {I32}, "sampler" + S);
    StructType *Image = namedStruct(("image" + I).c_str());
    if (!Image)
      Image = StructType::create(*context, {I32}, "image" + I);
    Pair = StructType::create(*context, {Sampler, Image}, "samplerImagePair" + S,
                              /*isPacked=*/true);
  }
  if (!T.arrayDimensionCount)
    return Pair;
  if (!T.arraySizes)
    return fail();
  // The outer size of the declaration stands for the first dimension.
  SmallVector<int32_t, 4> Sizes(T.arraySizes, T.arraySizes + T.arrayDimensionCount);
  if (OuterArraySize != 0 && OuterArraySize != -1)
    Sizes[0] = OuterArraySize;
  return getOpaqueArrayType(Pair, Sizes.data(), uint32_t(Sizes.size()));
}

Type *TypeTranslator::getOpaqueArrayType(Type *T, const int32_t *Sizes, uint32_t Count) {
  uint64_t Product = 1;
  for (uint32_t I = 0; I < Count; ++I) {
    Product *= uint32_t(Sizes[I]);
    if (Product > UINT32_MAX)
      return fail();
  }
  return ArrayType::get(StructType::get(*context, makeArrayRef(T)), Product);
}

StructType *TypeTranslator::getLocalSamplerImagePairType(uint32_t SamplerType, uint32_t ImageType,
                                                         bool ExtraSuffix) {
  std::string X, Y;
  if (ExtraSuffix) {
    if (uint32_t Sampler3D = threeDimensionalForm(SamplerType))
      X = suffixOf(Sampler3D);
    if (uint32_t Image3D = threeDimensionalForm(ImageType))
      Y = suffixOf(Image3D);
  }
  if (!SamplerType)
    SamplerType = getPairedTypeSpecifier(ImageType);
  if (!ImageType)
    ImageType = getPairedTypeSpecifier(SamplerType);
  std::string S = suffixOf(SamplerType), I = suffixOf(ImageType);
  std::string Name = "samplerImagePairLocal" + S + X + Y;
  if (StructType *Existing = namedStruct(Name.c_str()))
    return Existing;
  Type *I32 = Type::getInt32Ty(*context);
  auto Plain = [&](const std::string &PlainName) {
    StructType *Existing = namedStruct(PlainName.c_str());
    return Existing ? Existing : StructType::create(*context, {I32}, PlainName, /*isPacked=*/true);
  };
  StructType *SamplerSide = namedStruct(("samplerLocal" + S + X).c_str());
  if (!SamplerSide)
    SamplerSide = StructType::create(*context, {Plain("sampler" + S)}, "samplerLocal" + S + X,
                                     /*isPacked=*/true);
  StructType *ImageSide = namedStruct(("imageLocal" + I + Y).c_str());
  if (!ImageSide)
    ImageSide = StructType::create(*context, {Plain("image" + I), I32}, "imageLocal" + I + Y,
                                   /*isPacked=*/true);
  return StructType::create(*context, {ImageSide, SamplerSide, I32}, Name, /*isPacked=*/true);
}

Type *TypeTranslator::getSamplerImagePairContainerType(const StructDefinition &Definition,
                                                       const FullySpecifiedType &Variable) {
  SmallVector<Type *, 8> Elements;
  for (uint32_t I = 0; I < Definition.memberCount && Definition.members; ++I) {
    const FullySpecifiedType *Member = memberRecord(Definition, I);
    if (!Member)
      return nullptr;
    uint32_t TS = Member->type.typeSpecifier;
    if (IsSamplerType(TS) || IsImageType(TS)) {
      Type *Pair = translateTypeRecord(*this, *Member, 0);
      if (!Pair)
        return nullptr;
      Elements.push_back(Pair);
    } else if (TS == GTS_Struct) {
      auto *Nested = static_cast<const StructDefinition *>(SymTabGetCheckedData(
          state, symbolTable, Member->type.structId, true, SK_StructDefinition));
      Type *Inner = Nested ? getSamplerImagePairContainerType(*Nested, *Member) : nullptr;
      if (!Inner)
        return nullptr;
      Elements.push_back(Inner);
    }
  }
  if (Elements.empty())
    return StructType::get(*context);
  Type *Container =
      StructType::create(*context, Elements, "samplerImagePair_container", /*isPacked=*/true);
  const QualifiedType &T = Variable.type;
  if (!T.arrayDimensionCount)
    return Container;
  if (!T.arraySizes)
    return fail();
  SmallVector<int32_t, 4> Sizes(T.arraySizes, T.arraySizes + T.arrayDimensionCount);
  if (Variable.arraySize != 0 && Variable.arraySize != -1)
    Sizes[0] = Variable.arraySize;
  return getOpaqueArrayType(Container, Sizes.data(), uint32_t(Sizes.size()));
}

} // namespace pxc
