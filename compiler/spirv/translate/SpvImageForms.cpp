//===- SpvImageForms.cpp - Local image forms and the image-size call -------===//
#include "spirv/translate/SpvImageHandlers.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Builds the struct forms in which the builtins take images, plus the name suffixes, coordinate
// changes and size call that go with them. A plain image becomes {handle, i32 word}, and a sampled
// image becomes that struct followed by a struct holding the sampler pointer. getLocalImageType
// makes the types, toLocalImage fills them from a handle or pair, and pairWithDefaultSampler adds
// a sampler to an image that has none. The structs are looked up by name in the LLVM context
// before being created, because creating a taken name again would give a second, renamed type that
// does not match the first.
StructType *getOrCreateStruct(LLVMContext &Ctx, StringRef Name, ArrayRef<Type *> Body) {
  if (StructType *Existing = StructType::getTypeByName(Ctx, Name))
    return Existing;
  return StructType::create(Ctx, Body, Name);
}

} // namespace

// Index 0 is the image and index 1 the sampler. A null Pair is reported like a value of the wrong
// shape.
Value *extractPairMember(SpvToLlvmTranslator &T, Value *Pair, unsigned Index) {
  auto *Struct = Pair ? dyn_cast<StructType>(Pair->getType()) : nullptr;
  if (!Struct || Struct->getNumElements() != 2)
    return T.fail("Internal error: the SPIR-V translator met a sampled image that is not an "
                  "{image, sampler} pair.");
  return T.getBuilder().CreateExtractValue(Pair, {Index});
}

Value *castImageHandle(SpvToLlvmTranslator &T, Value *Handle, Type *To) {
  // A null handle passes through without a message, so calls can be nested and the failure is left
  // to the step that produced the null.
  if (!Handle || Handle->getType() == To)
    return Handle;
  if (!Handle->getType()->isPointerTy() || !To->isPointerTy())
    return T.fail("Internal error: the SPIR-V translator met an image handle that is not a "
                  "pointer.");
  return T.getBuilder().CreatePointerCast(Handle, To);
}

// The struct holds one pointer to "sampler" in the sampler address space; that pointer type is
// also what pairWithDefaultSampler casts its word to.
StructType *getLocalSamplerType(SpvToLlvmTranslator &T) {
  LLVMContext &Ctx = T.getContext();
  if (StructType *Existing = StructType::getTypeByName(Ctx, "samplerLocal"))
    return Existing;
  StructType *Sampler = getOrCreateStruct(Ctx, "sampler", {Type::getInt32Ty(Ctx)});
  return StructType::create(Ctx, {PointerType::get(Sampler, spvtr::AddressSpaceSampler)},
                            "samplerLocal");
}

StructType *getLocalImageType(SpvToLlvmTranslator &T, SpvType *Type) {
  if (!Type || !Type->getImageType())
    return T.fail("Internal error: the SPIR-V translator needs an image type for a local image.");
  SpvType *Image = Type->getImageType();
  const bool Sampled = Type->getKind() == SpvObjectKind::TypeSampledImage;
  // The suffix is the code of the underlying image in both cases, so a sampled image and its plain
  // image differ in the prefix alone.
  const std::string Name =
      (Sampled ? "samplerImagePairLocal" : "imageLocal") + T.getTypeCode(Image);
  if (StructType *Existing = StructType::getTypeByName(T.getContext(), Name))
    return Existing;
  if (Sampled) {
    // The recursion goes one level deep, because Image is the plain image inside the sampled one.
    StructType *LocalImage = getLocalImageType(T, Image);
    return LocalImage
               ? StructType::create(T.getContext(), {LocalImage, getLocalSamplerType(T)}, Name)
               : nullptr;
  }
  llvm::Type *Handle = T.translateType(Image);
  if (!Handle)
    return nullptr;
  // The i32 is the word that an image write fills with its pack format.
  return StructType::create(T.getContext(), {Handle, T.getBuilder().getInt32Ty()}, Name);
}

Value *toLocalImage(SpvToLlvmTranslator &T, SpvType *Type, Value *Image) {
  StructType *Local = getLocalImageType(T, Type);
  if (!Local || !Image)
    return nullptr;
  SpvIRBuilder &B = T.getBuilder();
  if (Type->getKind() != SpvObjectKind::TypeSampledImage) {
    Value *Handle = castImageHandle(T, Image, Local->getElementType(0));
    // The word at element 1 stays undefined here; a write has to insert it afterwards.
    return Handle ? B.CreateInsertValue(UndefValue::get(Local), Handle, {0}) : nullptr;
  }
  auto *LocalImage = cast<StructType>(Local->getElementType(0));
  // A value that is not a pair yields null from extractPairMember, which the cast hands on, so one
  // test of Sampler below covers both members.
  Value *Handle = castImageHandle(T, extractPairMember(T, Image, 0), LocalImage->getElementType(0));
  Value *Sampler = Handle ? extractPairMember(T, Image, 1) : nullptr;
  if (!Sampler)
    return nullptr;
  // The nested indices reach through the inner structs: {0, 0} is the handle inside the local
  // image and {1, 0} the pointer inside the local sampler. The sampler is not cast, so it must
  // already have that pointer type.
  Value *Pair = B.CreateInsertValue(UndefValue::get(Local), Handle, {0, 0});
  return B.CreateInsertValue(Pair, Sampler, {1, 0});
}

// LocalImage must be the plain local form of ImageType, since it is inserted whole as the first
// member of the pair.
Value *pairWithDefaultSampler(SpvToLlvmTranslator &T, SpvType *ImageType, Value *LocalImage) {
  if (!ImageType || !LocalImage)
    return nullptr;
  SpvType *SampledImage = SpvType::getSampledImageType(*ImageType, ImageType);
  StructType *Pair = getLocalImageType(T, SampledImage);
  if (!Pair)
    return nullptr;
  StructType *LocalSampler = getLocalSamplerType(T);
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  // The sampler is a constant word from the request, or all ones without a compile context. It is
  // turned into a pointer because the struct stores samplers in that form.
  const uint32_t Word = Context ? Context->getDefaultSamplerWord() : 0xFFFFFFFFu;
  Constant *Handle =
      ConstantExpr::getIntToPtr(T.getBuilder().getInt32(Word), LocalSampler->getElementType(0));
  SpvIRBuilder &B = T.getBuilder();
  Value *Sampler = B.CreateInsertValue(UndefValue::get(LocalSampler), Handle, {0});
  Value *Result = B.CreateInsertValue(UndefValue::get(Pair), LocalImage, {0});
  return B.CreateInsertValue(Result, Sampler, {1});
}

std::string mangleParamTypes(SpvToLlvmTranslator &T, ArrayRef<SpvType *> Types) {
  std::string Text;
  raw_string_ostream OS(Text);
  // LLVM integers carry no sign, so the signedness is taken from the SPIR-V type. A type that is
  // null or cannot be translated adds nothing to the text.
  for (SpvType *Type : Types)
    if (llvm::Type *Translated = Type ? T.translateType(Type) : nullptr)
      mangleBuiltinParam(OS, {Translated, hasSignedIntegerElement(Type)});
  return OS.str();
}

// A vector is judged by its component: signed integers give "i", unsigned ones "ui", and
// everything else, a null type included, "f".
const char *getKernelImageSuffix(SpvType *Type) {
  if (Type && Type->getKind() == SpvObjectKind::TypeVector)
    Type = Type->getSubType(0);
  if (auto *Int = spvDynCast<SpvTypeInt>(Type))
    return Int->isSigned() ? "i" : "ui";
  return "f";
}

bool accessesAs2DViewOf3D(const SpvModule &Module, const SpvTypeImage &Image) {
  const SpvCompileContext *Context = Module.getCompileContext();
  const SpvTypeImage::Properties &P = Image.getProperties();
  // Dimension 1 is 2D. Arrayed and multisampled images are left out, so they keep their own type
  // in retypeAccessedImage.
  return Context && Context->getTriStateOption() != 0 && P.Dim == 1 && !P.Arrayed &&
         !P.Multisampled;
}

uint32_t getTextureCoordinateSize(const SpvTypeImage &Image) {
  const SpvTypeImage::Properties &P = Image.getProperties();
  static const uint32_t Sizes[] = {1, 2, 3, 3, 2, 1}; // 1D 2D 3D Cube Rect Buffer
  // Dimensions after Buffer have no entry and give 0, which callers can tell from a real size.
  if (P.Dim >= std::size(Sizes))
    return 0;
  uint32_t Size = Sizes[P.Dim];
  if (P.Dim == spvtr::DimBuffer && areTexelBuffersTwoDimensional())
    Size = 2;
  // The layer of an arrayed image adds one component: an arrayed 2D image needs 2 + 1 = 3 and an
  // arrayed cube 3 + 1 = 4.
  return Size + (P.Arrayed ? 1 : 0);
}

bool adaptTexelBufferCoordinate(SpvToLlvmTranslator &T, const SpvTypeImage::Properties &Image,
                                Value *&Coordinate, SpvType *&CoordinateType) {
  // True means the access can go on, so an image that needs no change succeeds with both
  // references untouched.
  if (Image.Dim != spvtr::DimBuffer || !areTexelBuffersTwoDimensional())
    return true;
  if (!Coordinate->getType()->isIntegerTy(32)) {
    T.fail("The SPIR-V translator cannot address a texel buffer with a coordinate that is "
           "not a 32-bit integer.");
    return false;
  }
  // One integer becomes a vector of two, and the type must change with it. CoordinateType has to
  // be the scalar type on entry, because it is used as the component.
  Coordinate = T.splitLow13(Coordinate);
  CoordinateType = SpvType::getVectorOf(2, CoordinateType);
  return Coordinate != nullptr;
}

Value *emitSampleDimCall(SpvToLlvmTranslator &T, SpvInstruction *Call) {
  SpvType *ValueType = getSpvValueType(getOperandObject(Call, 1));
  SpvType *Image = ValueType ? ValueType->getImageType() : nullptr;
  SpvType *ResultType = getSpvValueType(Call);
  // Operand 0 of a call is the function, so the count of four leaves three real arguments, read
  // from slots 1 to 3.
  if (Call->getOperandCount() != 4 || !Image || !ResultType)
    return T.fail("Internal error: the SPIR-V translator met a call of VEM::SpvSampleDim without "
                  "its image, level, storage flag and size.");
  Value *Handle = getOperandValue(T, Call, 1);
  Value *Level = getOperandValue(T, Call, 2);
  Value *Storage = getOperandValue(T, Call, 3);
  Type *Result = T.translateType(ResultType);
  if (!Handle || !Level || !Storage || !Result)
    return nullptr;
  // The size does not depend on a sampler, so only the image member is kept, and the local form
  // below is made from Image and not from ValueType.
  if (ValueType->getKind() == SpvObjectKind::TypeSampledImage)
    Handle = extractPairMember(T, Handle, 0);
  Value *Local = Handle ? toLocalImage(T, Image, Handle) : nullptr;
  if (!Local)
    return nullptr;
  return T.callBuiltin("VEM::SampleDim", {Local, Level, Storage},
                       {Image, getSpvValueType(getOperandObject(Call, 2)),
                        getSpvValueType(getOperandObject(Call, 3))},
                       Result, ImageReadAttributes, /*Mangle=*/true, /*Relaxed=*/false);
}

} // namespace pxc
