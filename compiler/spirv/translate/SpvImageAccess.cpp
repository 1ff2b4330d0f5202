//===- SpvImageAccess.cpp - Image reads, writes, queries, texel pointers ---===//
#include "spirv/translate/SpvImageHandlers.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "kld_polyvex.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Turns SPIR-V image reads, writes, queries and texel pointers into calls of the back end's
// builtins. Outside kernels, a read or write goes from operand values through retypeAccessedImage
// and toLocalImage to an argument list, whose SPIR-V types drive the mangling in callBuiltin.
// Retyping has to come first because it can replace both the image type and the handle, and the
// local struct is built from the two together. Kernel accesses and size queries pass the handle as
// it is. A null result means that the translation of the instruction stopped, so callers hand it
// on instead of building more code.
enum : uint32_t {
  ImageRead = 98,
  ImageWrite = 99,
  ImageSparseRead = 320,
};

constexpr uint32_t DimThreeD = 2;
constexpr uint32_t DimSubpassData = 6;
// SPIR-V numbers CrossDevice 0, Device 1 and Workgroup 2, so a test for at most this value selects
// those three scopes.
constexpr uint32_t TexelScopeWorkgroup = 2;
constexpr uint32_t TexelScopeInvocation = 4;
// The generator whose float formats are written in the converting mode.
constexpr uint32_t GeneratorNeedingConversion = 14;
// The mode word travels as the last argument of "imageStore"; getWriteWords chooses between the
// two values.
constexpr uint32_t WriteModeDirect = 1;
constexpr uint32_t WriteModeConverting = 2;

// The back end's pixel format of each SPIR-V image format (Unknown .. R64i).
constexpr uint32_t PixelFormatCodes[] = {
    0,  2,  10, 53, 32, 35, 17, 46, 27, 69, 11, 25, 47, 63, // Unknown .. Rg8
    72, 77, 13, 49, 66, 74, 80, 4,  14, 36, 55, 19, 50, 67, // R16 .. Rg8i
    75, 81, 3,  12, 34, 54, 26, 18, 48, 65, 73, 79, 18, 19, // R16i .. R64i
};

// Format classes of the pack format: float and normalised, signed and
// unsigned integer, anything else.
uint32_t getFormatClass(const SpvType *Sampled) {
  // A signed integer gives 4, an unsigned one 5 and a float 0; another kind or a missing type
  // gives 8. The class goes to the pack format lookup next to the pixel format code.
  if (auto *Int = spvDynCast<SpvTypeInt>(Sampled))
    return Int->isSigned() ? 4 : 5;
  return Sampled && Sampled->getKind() == SpvObjectKind::TypeFloat ? 0 : 8;
}

// Lets retyping change the signedness of a texel and keep its width: a 64-bit integer stays 64
// bits wide, and a 32-bit float becomes a 32-bit integer.
uint32_t getScalarWidth(const SpvType *Scalar) {
  if (auto *Int = spvDynCast<SpvTypeInt>(Scalar))
    return Int->getWidth();
  if (auto *Float = spvDynCast<SpvTypeFloat>(Scalar))
    return Float->getValue();
  // Types that are neither integer nor float, such as void, count as 32 bits wide.
  return 32;
}

// A scope operand is an object, not a literal, so its number is known here only when that object
// is an integer constant. Another object reads as Invocation, which does not make an access
// coherent by itself.
uint32_t getScopeValue(const SpvObject *Scope) {
  auto *Constant = spvDynCast<SpvConstantInt>(Scope);
  return Constant ? static_cast<uint32_t>(Constant->getBits()) : TexelScopeInvocation;
}

// The image type an access works on: integer texels of the width the
// operands ask for, and 2D views of 3D images as 3D. The handle is cast
// when the type changes.
SpvTypeImage *retypeAccessedImage(SpvToLlvmTranslator &T, SpvTypeImage *Image,
                                  const SpvImageOperands &Operands, Value *&Handle) {
  SpvTypeImage::Properties P = Image->getProperties();
  SpvType *Sampled = Image->getSubType(0);
  SpvModule &M = T.getSpvModule();
  // SignExtend also decides the signedness, so with ZeroExtend alone the texel type is unsigned. A
  // float image with SignExtend gets signed integer texels.
  if (Operands.SignExtend || Operands.ZeroExtend)
    Sampled = M.getIntType(getScalarWidth(Sampled), Operands.SignExtend);
  // The dimension changes only in this copy of the properties; the module's own image type keeps
  // its 2D dimension.
  if (accessesAs2DViewOf3D(M, *Image))
    P.Dim = DimThreeD;
  // With the same texel type and dimension nothing needs a cast, so Handle stays untouched and the
  // original type is returned.
  if (Sampled == Image->getSubType(0) && P.Dim == Image->getProperties().Dim)
    return Image;
  // Every property but the dimension is carried over, so the format that getWriteWords later looks
  // up is still the declared one.
  auto *Retyped = spvDynCast<SpvTypeImage>(SpvType::getImageTypeFor(
      Sampled, P.Dim, P.Depth, P.Arrayed, P.Multisampled, P.Sampled, P.Format, P.Access));
  Type *LlvmType = Retyped ? T.translateType(Retyped) : nullptr;
  if (!LlvmType) {
    T.fail("Internal error: the SPIR-V translator could not retype an accessed image.");
    return nullptr;
  }
  // Handle is an in-out parameter: from here on it matches the returned type and no longer the one
  // passed in, so callers must go on with both new values. A null return also covers a failed
  // cast.
  Handle = castImageHandle(T, Handle, LlvmType);
  return Handle ? Retyped : nullptr;
}

// Whether a subpass read reads the depth attachment: one of the input
// attachments its variables cover is the request's depth attachment.
bool readsDepthAttachment(SpvToLlvmTranslator &T, SpvObject *Image) {
  // Without a compile context there is no request to ask about a depth attachment, and the read is
  // treated as an ordinary one.
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  if (!Context)
    return false;
  // An image value can lead back to more than one variable; the set keeps each once, and one match
  // among them is enough.
  std::set<SpvVariable *, SpvSerialLess> Roots;
  collectRootVariables(Image, Roots);
  for (SpvVariable *Root : Roots) {
    // The range packs the first index in the low 32 bits and the count in the high 32 bits. For
    // example 0x0000000200000003 covers attachments 3 and 4, and a count of 0 covers none.
    const uint64_t Range = Root->getInputAttachmentRange();
    const uint64_t First = Range & 0xFFFFFFFFu;
    const uint64_t Count = Range >> 32;
    // The index is 64 bits wide so that First + Count cannot wrap. With First 0xFFFFFFFF and Count
    // 2 the sum is 0x100000001, and the second condition stops the loop after index 0xFFFFFFFF,
    // before the cast could turn the next one into 0.
    for (uint64_t Index = First; Index < First + Count && Index <= 0xFFFFFFFFu; ++Index)
      if (Context->isDepthAttachmentIndex(static_cast<uint32_t>(Index)))
        return true;
  }
  return false;
}

// The coordinate of a subpass read: the fragment's position, and the view
// index as third lane when the request asks for it.
Value *getSubpassCoordinate(SpvToLlvmTranslator &T) {
  SpvIRBuilder &B = T.getBuilder();
  SpvVariable *FragCoord = T.findBuiltInVariable(spvtr::BuiltInFragCoord);
  Value *Pointer = FragCoord ? T.getValue(FragCoord) : nullptr;
  Type *PositionType = Pointer ? T.translateType(FragCoord->getDataType()) : nullptr;
  // The pointer or the type may be null because an earlier step already reported a failure; a new
  // message is raised only when nothing has failed yet.
  if (!PositionType)
    return T.hasFailed() ? nullptr
                         : T.fail("Internal error: the SPIR-V translator met a subpass read "
                                  "without the FragCoord input.");
  if (!PositionType->isVectorTy())
    return T.fail("Internal error: the SPIR-V translator met a FragCoord input that is not a "
                  "vector.");
  Value *Position = T.loadWithAccess(PositionType, Pointer);
  SpvCompileContext *Context = T.getSpvModule().getCompileContext();
  // Without a view index the coordinate is just lanes 0 and 1 of the position, x and y.
  if (!Context || !Context->needsViewIndex())
    return B.CreateShuffleVector(Position, UndefValue::get(Position->getType()),
                                 ArrayRef<int>{0, 1});
  // Lane 2 of the position is taken only to get a vector of three lanes; the view index overwrites
  // it below.
  Value *Coordinate =
      B.CreateShuffleVector(Position, UndefValue::get(Position->getType()), ArrayRef<int>{0, 1, 2});
  SpvVariable *ViewIndex = T.findBuiltInVariable(spvtr::BuiltInViewIndex);
  if (!ViewIndex)
    return T.fail("Internal error: the SPIR-V translator met a multiview subpass read without "
                  "the view index.");
  // The view index is not an operand of the read, so its use has to be recorded here.
  SpvVariable::markAllUsed(ViewIndex);
  GlobalVariable *Global = T.translateGlobalVariable(ViewIndex);
  Type *IndexType = Global ? T.translateType(ViewIndex->getDataType()) : nullptr;
  if (!IndexType)
    return nullptr;
  if (!IndexType->isIntegerTy())
    return T.fail("Internal error: the SPIR-V translator met a view index that is not an "
                  "integer.");
  // The lanes of a vector share one type, so the integer index becomes a float before it joins the
  // position: view 1 is stored as 1.0.
  Value *Index = B.CreateUIToFP(T.loadWithAccess(IndexType, Global), B.getFloatTy());
  return B.CreateInsertElement(Coordinate, Index, B.getInt32(2));
}

// The coordinate operand of the instruction is not used: the position comes from FragCoord. Sample
// is null for a single-sampled read, and LocalImage must already be the local form of Image,
// because it becomes the first half of the image and sampler pair.
Value *emitSubpassRead(SpvToLlvmTranslator &T, SpvInstruction *Inst, SpvTypeImage *Image,
                       Value *LocalImage, SpvObject *Sample, Type *Result) {
  SpvModule &M = T.getSpvModule();
  SpvIRBuilder &B = T.getBuilder();
  Value *Coordinate = getSubpassCoordinate(T);
  Value *Pair = pairWithDefaultSampler(T, Image, LocalImage);
  if (!Coordinate || !Pair)
    return nullptr;
  ImageCallArguments Args;
  Args.add(Pair, Image);
  Args.add(Coordinate, SpvType::getVectorOf(2, M.getFloatType(32)));
  const char *Name = "texture";
  // The sample decides before the depth attachment does, so a read with a sample is a "texelFetch"
  // even from the depth attachment. That builtin takes a level, 0.0 here, ahead of the sample.
  if (Sample) {
    Name = "texelFetch";
    Args.add(ConstantFP::get(B.getFloatTy(), 0.0), M.getFloatType(32));
    Args.add(T.getValue(Sample), getSpvValueType(Sample));
  } else if (readsDepthAttachment(T, getOperandObject(Inst, 0))) {
    Name = "textureTileDep";
  }
  // One check after the last argument replaces a null test on each operand value, so it has to
  // stand directly before the call.
  if (!Args.Complete)
    return nullptr;
  return T.callBuiltin(Name, Args.Values, Args.Types, Result, ImageReadAttributes,
                       /*Mangle=*/true, /*Relaxed=*/false);
}

// The pack format of a write, stored in the local image's pack word, and
// the write mode word.
bool getWriteWords(SpvToLlvmTranslator &T, const SpvTypeImage &Image, uint32_t &Pack,
                   uint32_t &Mode) {
  // The table has 42 entries, so 41 is the last format accepted. The check must precede the
  // lookup, since the format comes from the module.
  const uint32_t Format = Image.getProperties().Format;
  if (Format >= std::size(PixelFormatCodes)) {
    T.fail("The SPIR-V translator cannot write an image of format " + Twine(Format) + ".");
    return false;
  }
  // The class comes from the image type after retyping: a write with SignExtend is packed with
  // class 4 even if the declared texel type is unsigned.
  Pack = KLDPolyvexPixToPackFormat(PixelFormatCodes[Format], getFormatClass(Image.getSubType(0)));
  const SpvModule &M = T.getSpvModule();
  const SpvCompileContext *Context = M.getCompileContext();
  // The upper half of the SPIR-V generator word names the tool that wrote the module, so
  // 0x000E0001 gives 14. Formats 1, 3 and 6 are Rgba32f, R32f and Rg32f.
  const bool FloatFormatToConvert = (M.Generator >> 16) == GeneratorNeedingConversion &&
                                    (Format == 1 || Format == 3 || Format == 6);
  // An unknown format, the request's flag or the generator case above is each enough for the
  // converting mode. A module from another generator that writes R32f without the flag gets the
  // direct mode.
  Mode = Format == 0 || (Context && Context->getImageWriteModeFlag()) || FloatFormatToConvert
             ? WriteModeConverting
             : WriteModeDirect;
  return true;
}

// OpImageRead, OpImageWrite and OpImageSparseRead outside kernels.
Value *emitImageAccessCall(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Opcode = Inst->getOpcode();
  SpvModule &M = T.getSpvModule();
  SpvIRBuilder &B = T.getBuilder();
  SpvObject *ImageObject = getOperandObject(Inst, 0);
  SpvType *ImageValueType = getSpvValueType(ImageObject);
  auto *Image = spvDynCast<SpvTypeImage>(ImageValueType ? ImageValueType->getImageType() : nullptr);
  Value *Handle = getOperandValue(T, Inst, 0);
  Value *Coordinate = getOperandValue(T, Inst, 1);
  // Operands that could not be translated end the access before the type check below, so that
  // check does not add a second message.
  if (!Handle || !Coordinate)
    return nullptr;
  // A sampled image also has an image type, so the kind is checked as well: from here on the
  // handle is taken to be a plain image and not an {image, sampler} pair.
  if (!Image || ImageValueType->getKind() != SpvObjectKind::TypeImage)
    return T.fail("Internal error: the SPIR-V translator met an image access without image.");
  const SpvImageOperands Operands = getImageOperands(*Inst);
  // Both Image and Handle may be new after this call; the local image, the write words and the
  // argument types below depend on the new pair.
  Image = retypeAccessedImage(T, Image, Operands, Handle);
  Value *LocalImage = Image ? toLocalImage(T, Image, Handle) : nullptr;
  if (!LocalImage)
    return nullptr;

  uint32_t WriteMode = 0;
  if (Opcode == ImageWrite) {
    uint32_t Pack = 0;
    if (!getWriteWords(T, *Image, Pack, WriteMode))
      return nullptr;
    // Element 1 of the local image is the pack word. It is set for writes alone; a read leaves it
    // undefined.
    LocalImage = B.CreateInsertValue(LocalImage, B.getInt32(Pack), {1});
  }
  uint32_t Scope = TexelScopeInvocation;
  if (Operands.MakeTexelAvailableScope)
    Scope = getScopeValue(Operands.MakeTexelAvailableScope);
  // When both scopes are given, the visible one replaces the available one, because it is assigned
  // last.
  if (Operands.MakeTexelVisibleScope)
    Scope = getScopeValue(Operands.MakeTexelVisibleScope);

  SpvType *Result = getSpvValueType(Inst);
  // A write has no result type, so void stands in and a null type below still means a failed
  // translation.
  Type *LlvmResult = Result ? T.translateType(Result) : B.getVoidTy();
  if (!LlvmResult)
    return nullptr;
  // Subpass images leave before the name and the coordinate are worked out, because
  // emitSubpassRead picks its own builtin and takes the position from FragCoord.
  if (Image->getProperties().Dim == DimSubpassData)
    return emitSubpassRead(T, Inst, Image, LocalImage, Operands.Sample, LlvmResult);

  std::string Name;
  if (Opcode == ImageWrite)
    Name = "imageStore";
  else if (Opcode == ImageSparseRead)
    Name = Operands.Sample ? "sparseTexelFetch" : "sparseImageLoad";
  else
    Name = Operands.Sample ? "texelFetch" : "imageLoad";
  // NonPrivateTexel is enough by itself; otherwise an availability or visibility operand must
  // reach at least the workgroup. A Device scope (1) gives "imageLoadCoherent", while a Subgroup
  // scope (3) alone leaves "imageLoad".
  if (Operands.NonPrivateTexel ||
      ((Operands.MakeTexelAvailableScope || Operands.MakeTexelVisibleScope) &&
       Scope <= TexelScopeWorkgroup))
    Name += "Coherent";
  // The order of the suffixes is part of the builtin's name: both together give
  // "imageStoreCoherentVolatile".
  if (Operands.VolatileTexel)
    Name += "Volatile";

  // The read builtins take an {image, sampler} pair even though the instruction names no sampler.
  // A store takes the local image alone, with the pack word set above.
  if (Opcode != ImageWrite)
    LocalImage = pairWithDefaultSampler(T, Image, LocalImage);
  SpvType *CoordinateType = getSpvValueType(getOperandObject(Inst, 1));
  // This may replace the coordinate and its type together, so it has to run before either is added
  // to the arguments.
  if (!adaptTexelBufferCoordinate(T, Image->getProperties(), Coordinate, CoordinateType))
    return nullptr;
  ImageCallArguments Args;
  Args.add(LocalImage, Image);
  Args.add(Coordinate, CoordinateType);
  if (Operands.Sample) {
    // The fetch builtins expect a level ahead of the sample; "imageStore" has no level, so a write
    // adds just the sample.
    if (Opcode != ImageWrite)
      Args.add(ConstantFP::get(B.getFloatTy(), 0.0), M.getFloatType(32));
    Args.add(T.getValue(Operands.Sample), getSpvValueType(Operands.Sample));
  }
  if (Opcode == ImageWrite) {
    // The texel follows the coordinate and the optional sample, and the mode word closes the list.
    // The builtin tells its arguments apart by position, so this order must stay.
    Args.add(getOperandValue(T, Inst, 2), getSpvValueType(getOperandObject(Inst, 2)));
    Args.add(B.getInt32(WriteMode), M.getIntType(32, false));
    if (!Args.Complete)
      return nullptr;
    return T.callBuiltin(Name, Args.Values, Args.Types, B.getVoidTy(), ImageWriteAttributes,
                         /*Mangle=*/true, /*Relaxed=*/false);
  }
  if (Opcode != ImageSparseRead) {
    if (!Args.Complete)
      return nullptr;
    return T.callBuiltin(Name, Args.Values, Args.Types, LlvmResult, ImageReadAttributes,
                         /*Mangle=*/true, /*Relaxed=*/false);
  }

  // The sparse read writes its texel through the last argument and
  // returns the residency code.
  auto *ResultStruct = dyn_cast<StructType>(LlvmResult);
  // Both views of the result are needed: the LLVM struct gives positions and types for the code
  // built here, and the SPIR-V struct gives the texel type used for mangling.
  auto *SpvResult = spvDynCast<SpvTypeStruct>(Result);
  if (!ResultStruct || !SpvResult || ResultStruct->getNumElements() < 2)
    return T.fail("Internal error: the SPIR-V translator met a sparse image read whose result "
                  "is not a {code, texel} struct.");
  // Members 0 and 1 of the SPIR-V struct are mapped to their LLVM elements instead of being used
  // as positions directly. The extractions and insertions below must use the mapped numbers.
  const uint32_t CodeElement = T.getStructElementIndex(ResultStruct, 0);
  const uint32_t TexelElement = T.getStructElementIndex(ResultStruct, 1);
  if (CodeElement >= ResultStruct->getNumElements() ||
      TexelElement >= ResultStruct->getNumElements())
    return T.fail("Internal error: the SPIR-V translator met a sparse image read whose result "
                  "is not a {code, texel} struct.");
  Type *TexelType = ResultStruct->getElementType(TexelElement);
  AllocaInst *Texel = B.CreateAlloca(TexelType);
  Args.add(Texel, SpvResult->getElementType(1));
  if (!Args.Complete)
    return nullptr;
  // The call returns the bare residency code, so its type is that of the code element and not of
  // the whole struct.
  CallInst *Call =
      T.callBuiltin(Name, Args.Values, Args.Types, ResultStruct->getElementType(CodeElement),
                    ImageReadAttributes, /*Mangle=*/true, /*Relaxed=*/false);
  if (!Call)
    return nullptr;
  // The texel exists only after the call has filled the slot, so the load must follow it.
  Value *Loaded = T.loadWithAccess(TexelType, Texel);
  Value *Pair = B.CreateInsertValue(UndefValue::get(ResultStruct), Call, {CodeElement});
  return B.CreateInsertValue(Pair, Loaded, {TexelElement});
}

// "read_image" and "write_image" of kernels, suffixed by the texel type.
Value *emitKernelImageAccess(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  // Operands are passed by slot: image and coordinate for a read, with the texel as a third for a
  // write. No local image is built and image operands are not consulted.
  const bool Write = Inst->getOpcode() == ImageWrite;
  SpvIRBuilder &B = T.getBuilder();
  ImageCallArguments Args;
  const uint32_t Count = Write ? 3 : 2;
  for (uint32_t Slot = 0; Slot < Count; ++Slot)
    Args.add(getOperandValue(T, Inst, Slot), getSpvValueType(getOperandObject(Inst, Slot)));
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Write ? B.getVoidTy() : Result ? T.translateType(Result) : nullptr;
  if (!Args.Complete || !LlvmResult)
    return nullptr;
  // The suffix follows the type of the data moved: the written value for a write, the result for a
  // read. An unsigned integer vector result gives "read_imageui". Index 2 exists for a write
  // because the loop above added three arguments.
  SpvType *Texel = Write ? Args.Types[2] : Result;
  return T.callBuiltin(
      std::string(Write ? "write_image" : "read_image") + getKernelImageSuffix(Texel), Args.Values,
      Args.Types, LlvmResult, Write ? ImageWriteAttributes : ImageReadAttributes, /*Mangle=*/true,
      /*Relaxed=*/false);
}

// "VEM::ImageLevels." or "VEM::ImageSamples." of the local image.
Value *emitImageCountQuery(SpvToLlvmTranslator &T, SpvInstruction *Inst, const char *Name) {
  SpvType *Image = getSpvValueType(getOperandObject(Inst, 0));
  Value *Handle = getOperandValue(T, Inst, 0);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  if (!Handle || !LlvmResult)
    return nullptr;
  // A missing or non-image type is not tested before this point; toLocalImage reports it and
  // returns null.
  Value *Local = toLocalImage(T, Image, Handle);
  if (!Local)
    return nullptr;
  // The type code is already appended to the name, so callBuiltin is told not to mangle again.
  return T.callBuiltin(Name + mangleParamTypes(T, {Image}), {Local}, {Image}, LlvmResult,
                       ImageReadAttributes, /*Mangle=*/false, /*Relaxed=*/false);
}

} // namespace

// The execution model selects the family of builtins: kernels use "read_image" and "write_image",
// other stages the "imageLoad" and "imageStore" family.
Value *translateImageReadWriteInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  if (T.getSpvModule().getExecutionModel() == SpvExecutionModelKernel)
    return emitKernelImageAccess(T, Inst);
  return emitImageAccessCall(T, Inst);
}

// Issues one builtin call for each lane of the result, in the order of Names, and gathers the
// answers. A result of two lanes asks for width and height, and a scalar result asks for the width
// alone.
Value *translateImageQuerySizeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  static const char *const Names[] = {"get_image_width", "get_image_height", "get_image_depth",
                                      "get_image_array_size"};
  SpvType *Image = getSpvValueType(getOperandObject(Inst, 0));
  Value *Handle = getOperandValue(T, Inst, 0);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  if (!Handle || !LlvmResult)
    return nullptr;
  auto *Vector = dyn_cast<FixedVectorType>(LlvmResult);
  const uint32_t Lanes = Vector ? Vector->getNumElements() : 1;
  // Names has four entries, so this check keeps the loop below from indexing past its end.
  if (Lanes > std::size(Names))
    return T.fail("The SPIR-V translator cannot query " + Twine(Lanes) + " image sizes.");
  Type *Component = Vector ? Vector->getElementType() : LlvmResult;
  SpvIRBuilder &B = T.getBuilder();
  Value *Size = Vector ? UndefValue::get(LlvmResult) : nullptr;
  for (uint32_t Lane = 0; Lane < Lanes; ++Lane) {
    CallInst *Call = T.callBuiltin(Names[Lane], {Handle}, {Image}, Component, ImageReadAttributes,
                                   /*Mangle=*/true, /*Relaxed=*/false);
    if (!Call)
      return nullptr;
    // Each lane replaces Size with a new vector value, so the undefined start is filled completely
    // once the loop ends. A scalar result is the single call itself.
    Size = Vector ? B.CreateInsertElement(Size, Call, B.getInt32(Lane)) : Call;
  }
  return Size;
}

Value *translateImageQueryLevelsInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  return emitImageCountQuery(T, Inst, "VEM::ImageLevels.");
}

Value *translateImageQuerySamplesInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  return emitImageCountQuery(T, Inst, "VEM::ImageSamples.");
}

// Unlike the image accesses, this query works on a sampled image, so operand 0 is an {image,
// sampler} pair and its full type goes into the local form and the mangled name.
Value *translateImageQueryLodInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvType *PairType = getSpvValueType(getOperandObject(Inst, 0));
  SpvType *CoordinateType = getSpvValueType(getOperandObject(Inst, 1));
  Value *Pair = getOperandValue(T, Inst, 0);
  Value *Coordinate = getOperandValue(T, Inst, 1);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  auto *Image = spvDynCast<SpvTypeImage>(PairType ? PairType->getImageType() : nullptr);
  if (!Pair || !Coordinate || !LlvmResult || !CoordinateType)
    return nullptr;
  if (!Image)
    return T.fail("Internal error: the SPIR-V translator met a level-of-detail query without "
                  "image.");
  // An arrayed image takes its layer after the coordinate: layer 0.
  if (Image->getProperties().Arrayed) {
    SpvIRBuilder &B = T.getBuilder();
    const bool IsVector = CoordinateType->getKind() == SpvObjectKind::TypeVector;
    SpvType *Component = IsVector ? CoordinateType->getSubType(0) : CoordinateType;
    const uint32_t Lanes = IsVector ? CoordinateType->getElementCount() : 1;
    Type *LlvmComponent = Coordinate->getType()->getScalarType();
    Constant *Zero = Constant::getNullValue(LlvmComponent);
    if (IsVector) {
      SmallVector<int, 4> Mask;
      // The bound is inclusive: index Lanes selects the first lane of the second shuffle operand,
      // which is zero. A coordinate (x, y) uses the mask 0, 1, 2 and becomes (x, y, 0).
      for (uint32_t Lane = 0; Lane <= Lanes; ++Lane)
        Mask.push_back(static_cast<int>(Lane));
      Coordinate = B.CreateShuffleVector(
          Coordinate, ConstantVector::getSplat(ElementCount::getFixed(Lanes), Zero), Mask);
    } else {
      // A scalar coordinate cannot be shuffled, so x is built into the pair (x, 0).
      Coordinate = T.buildComposite(FixedVectorType::get(LlvmComponent, 2), {Coordinate, Zero});
    }
    // The SPIR-V type has to grow with the value, as the mangled name is made from it: two lanes
    // become three, and a scalar becomes two.
    CoordinateType = SpvType::getVectorOf(IsVector ? Lanes + 1 : 2, Component);
  }
  Value *Local = toLocalImage(T, PairType, Pair);
  if (!Local)
    return nullptr;
  return T.callBuiltin("VEM::SampleLOD." + mangleParamTypes(T, {PairType, CoordinateType}),
                       {Local, Coordinate}, {PairType, CoordinateType}, LlvmResult,
                       ImageReadAttributes, /*Mangle=*/false, /*Relaxed=*/false);
}

// The operand is the residency code that a sparse read placed in member 0 of its result; the
// builtin turns it into the answer.
Value *translateSparseTexelsResidentInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Code = getOperandValue(T, Inst, 0);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  if (!Code || !LlvmResult)
    return nullptr;
  return T.callBuiltin("sparseTexelsResident", {Code}, {getSpvValueType(getOperandObject(Inst, 0))},
                       LlvmResult, ImageReadAttributes, /*Mangle=*/true, /*Relaxed=*/false);
}

Value *translateImageTexelPointerInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvObject *PointerObject = getOperandObject(Inst, 0);
  SpvType *Pointee = getSpvValueType(PointerObject);
  // Operand 0 is a pointer, possibly through several levels, so the loop strips them to find the
  // image type. It also ends on a null type, which is reported below.
  while (Pointee && Pointee->getKind() == SpvObjectKind::TypePointer)
    Pointee = Pointee->getSubType(0);
  auto *Image = spvDynCast<SpvTypeImage>(Pointee);
  Value *Handle = getOperandValue(T, Inst, 0);
  Value *Coordinate = getOperandValue(T, Inst, 1);
  Value *Sample = getOperandValue(T, Inst, 2);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  if (!Handle || !Coordinate || !Sample || !LlvmResult)
    return nullptr;
  if (!Image)
    return T.fail("Internal error: the SPIR-V translator met a texel pointer that does not "
                  "point to an image.");
  // Dimensions up to Buffer are accepted; SubpassData, which is 6, is refused.
  if (Image->getProperties().Dim > spvtr::DimBuffer)
    return T.fail("The SPIR-V translator cannot point to a texel of an image of dimensionality " +
                  Twine(Image->getProperties().Dim) + ".");
  // The variable holds the handle; an element of an array of handles is one.
  if (isa<GlobalVariable>(Handle) || isa<AllocaInst>(Handle)) {
    // A global or a stack slot is the address where the handle is stored, so the handle must be
    // loaded through its variable. Other values are used as the handle directly.
    auto *Variable = spvDynCast<SpvVariable>(PointerObject);
    Handle = Variable ? T.loadHandle(Variable) : nullptr;
    if (!Handle)
      return T.hasFailed() ? nullptr
                           : T.fail("Internal error: the SPIR-V translator met a texel pointer "
                                    "into a variable it cannot load.");
  }
  // Empty operands ask for no sign or zero extension, so the only change possible here is from 2D
  // to 3D.
  Image = retypeAccessedImage(T, Image, SpvImageOperands(), Handle);
  Value *Local = Image ? toLocalImage(T, Image, Handle) : nullptr;
  if (!Local)
    return nullptr;
  SpvType *CoordinateType = getSpvValueType(getOperandObject(Inst, 1));
  if (!adaptTexelBufferCoordinate(T, Image->getProperties(), Coordinate, CoordinateType))
    return nullptr;
  SpvType *SampleType = getSpvValueType(getOperandObject(Inst, 2));
  SpvIRBuilder &B = T.getBuilder();
  // This word is 1 or 0 by the module's option and has no operand of its own, so it is passed with
  // the SPIR-V type of the sample.
  Value *Checked = B.getInt32(T.getSpvModule().hasOptionFlag24or25() ? 1 : 0);
  return T.callBuiltin("VEM::GetImageTexelAddress", {Local, Coordinate, Sample, Checked},
                       {Image, CoordinateType, SampleType, SampleType}, LlvmResult,
                       ImageReadAttributes, /*Mangle=*/true, /*Relaxed=*/false);
}

} // namespace pxc
