//===- SpvImageSampling.cpp - Sampled images, sampling, fetch and gather ---===//
#include "spirv/translate/SpvImageHandlers.h"

#include "spirv/model/BilSettings.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvHandlerOperands.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorConstants.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <string>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Turns SPIR-V sampling, fetch and gather instructions into calls of named built-ins. Outside
// kernels one path serves all of them: the image is retyped and brought into local form,
// coordinate, divisor and depth reference are packed into one vector where they fit, and then the
// call's name and its argument list are built. Name and arguments are made in separate steps from
// the same operands, so a change to one usually needs its counterpart in the other. Kernels
// instead split the sampled image and call the OpenCL read. Some predicates below compare these
// opcode numbers by range, so the values and their grouping matter.
enum : uint32_t {
  SampleImplicitLod = 87,
  SampleExplicitLod = 88,
  SampleDrefImplicitLod = 89,
  SampleDrefExplicitLod = 90,
  SampleProjImplicitLod = 91,
  SampleProjExplicitLod = 92,
  SampleProjDrefImplicitLod = 93,
  SampleProjDrefExplicitLod = 94,
  ImageFetch = 95,
  ImageGather = 96,
  ImageDrefGather = 97,
  SparseSampleImplicitLod = 305,
  SparseSampleExplicitLod = 306,
  SparseSampleDrefImplicitLod = 307,
  SparseSampleDrefExplicitLod = 308,
  SparseFetch = 313,
  SparseGather = 314,
  SparseDrefGather = 315,
};

// The compiler's mark of a sampling instruction that may run at relaxed
// precision.
constexpr int32_t DecorationMaybeRelaxed = 4470;
constexpr uint32_t DimOneD = 0;

// These instructions carry the depth reference as operand 2, right after image and coordinate.
bool hasDrefOperand(uint32_t Opcode) {
  switch (Opcode) {
  case SampleDrefImplicitLod:
  case SampleDrefExplicitLod:
  case SampleProjDrefImplicitLod:
  case SampleProjDrefExplicitLod:
  case ImageDrefGather:
  case SparseSampleDrefImplicitLod:
  case SparseSampleDrefExplicitLod:
  case SparseDrefGather:
    return true;
  default:
    return false;
  }
}

// Relies on the four projective opcodes, 91 to 94, being consecutive.
bool isProjective(uint32_t Opcode) {
  return Opcode >= SampleProjImplicitLod && Opcode <= SampleProjDrefExplicitLod;
}
bool isFetch(uint32_t Opcode) { return Opcode == ImageFetch || Opcode == SparseFetch; }
bool isComponentGather(uint32_t Opcode) { return Opcode == ImageGather || Opcode == SparseGather; }
bool isDrefGather(uint32_t Opcode) {
  return Opcode == ImageDrefGather || Opcode == SparseDrefGather;
}
// The sparse opcodes listed start at 305 and the others end at 97, so a single bound separates
// them.
bool isSparse(uint32_t Opcode) { return Opcode >= SparseSampleImplicitLod; }
// Decides the attribute set of the call. Fetches and gathers are not listed and so get the read
// attributes, like explicit-level sampling.
bool hasImplicitLod(uint32_t Opcode) {
  return Opcode == SampleImplicitLod || Opcode == SampleDrefImplicitLod ||
         Opcode == SampleProjImplicitLod || Opcode == SampleProjDrefImplicitLod ||
         Opcode == SparseSampleImplicitLod || Opcode == SparseSampleDrefImplicitLod;
}

// The arguments of a texture call, taken from the instruction's operands.
struct TextureArguments : ImageCallArguments {
  // A missing object is still added, as a null value, which clears Complete. The caller therefore
  // tests Complete once after the last operand instead of after each one.
  void addOperand(SpvToLlvmTranslator &T, SpvObject *Object) {
    add(Object ? T.getValue(Object) : nullptr, getSpvValueType(Object));
  }
};

SpvType *getFloatVectorType(SpvModule &M, uint32_t Lanes) {
  return SpvType::getVectorOf(Lanes, M.getFloatType(32));
}

// A scalar counts as one lane, so a caller that needs a real vector has to test the type as well.
uint32_t getLaneCount(const Value *V) {
  auto *Vector = dyn_cast<FixedVectorType>(V->getType());
  return Vector ? Vector->getNumElements() : 1;
}

// The sparse result {code, texel}: the translated struct and the LLVM
// element of each member.
struct SparseResult {
  StructType *Struct = nullptr;
  uint32_t CodeElement = 0;
  uint32_t TexelElement = 1;
};

// Asks the translator where SPIR-V members 0 and 1 ended up instead of assuming LLVM elements 0
// and 1. A false result is not reported here, and Out may then be partly filled; the caller makes
// the report.
bool getSparseResult(SpvToLlvmTranslator &T, Type *Result, SparseResult &Out) {
  Out.Struct = dyn_cast_or_null<StructType>(Result);
  if (!Out.Struct || Out.Struct->getNumElements() < 2)
    return false;
  Out.CodeElement = T.getStructElementIndex(Out.Struct, 0);
  Out.TexelElement = T.getStructElementIndex(Out.Struct, 1);
  return Out.CodeElement < Out.Struct->getNumElements() &&
         Out.TexelElement < Out.Struct->getNumElements();
}

// The texture call of a non-kernel sampling, fetch or gather instruction.
Value *emitTextureCall(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  const uint32_t Opcode = Inst->getOpcode();
  SpvModule &M = T.getSpvModule();
  SpvIRBuilder &B = T.getBuilder();
  SpvObject *ImageObject = getOperandObject(Inst, 0);
  SpvObject *CoordinateObject = getOperandObject(Inst, 1);
  SpvType *ImageValueType = getSpvValueType(ImageObject);
  SpvType *Result = getSpvValueType(Inst);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  Value *Image = getOperandValue(T, Inst, 0);
  Value *Coordinate = getOperandValue(T, Inst, 1);
  auto *ImageType =
      spvDynCast<SpvTypeImage>(ImageValueType ? ImageValueType->getImageType() : nullptr);
  if (!Image || !Coordinate || !LlvmResult || T.hasFailed())
    return nullptr;
  if (!ImageType)
    return T.fail("Internal error: the SPIR-V translator met a sampling instruction without "
                  "image.");

  // Depth comparisons sample a depth image, the others a colour image.
  const bool HasDref = hasDrefOperand(Opcode);
  SpvTypeImage::Properties P = ImageType->getProperties();
  SpvType *Sampled = ImageType->getSubType(0);
  SpvType *Working = ImageType;
  // With a depth reference, any Depth other than 1 becomes 1. Without one, only Depth 1 changes,
  // to 2, so images of depth 0 or 2 keep their type.
  if ((HasDref && P.Depth != 1) || (!HasDref && P.Depth == 1))
    Working = SpvType::getImageTypeFor(Sampled, P.Dim, HasDref ? 1 : 2, P.Arrayed, P.Multisampled,
                                       P.Sampled, P.Format, P.Access);
  if (!Working)
    return T.fail("Internal error: the SPIR-V translator could not retype a sampled image.");
  const bool IsPair = ImageValueType->getKind() == SpvObjectKind::TypeSampledImage;
  // The type the image argument is mangled from. For a fetch from a bare image it stays the image
  // type although the value becomes an image and sampler pair below, and callBuiltin then also
  // puts the return type into the name.
  SpvType *Recorded = IsPair ? SpvType::getSampledImageType(*Working, Working) : Working;

  Value *LocalImage = toLocalImage(T, Recorded, Image);
  if (LocalImage && isFetch(Opcode)) {
    // The fetch built-in takes a pair too, but a fetch uses no sampler: one that came with the
    // image is dropped and the default takes its place.
    if (IsPair)
      LocalImage = extractPairMember(T, LocalImage, 0);
    LocalImage = pairWithDefaultSampler(T, Working, LocalImage);
  }
  if (!LocalImage)
    return nullptr;

  uint32_t Size = getTextureCoordinateSize(*static_cast<SpvTypeImage *>(Working));
  if (!Size)
    return T.fail("The SPIR-V translator cannot sample an image of dimensionality " + Twine(P.Dim) +
                  ".");

  // The coordinate: a projective divisor last in four lanes; texel buffers
  // as 2D images 8192 texels wide.
  SpvType *CoordinateType = getSpvValueType(CoordinateObject);
  const bool Projective = isProjective(Opcode);
  if (Projective) {
    // From here on Size counts the divisor as well: 2 for 1D, 3 for 2D, 4 for 3D. A 3D coordinate
    // already has the divisor in its fourth lane and skips the shuffle.
    ++Size;
    if (Size <= 3) {
      const uint32_t Lanes = getLaneCount(Coordinate);
      // More lanes than needed are accepted; the mask below ignores those after the divisor.
      if (!Coordinate->getType()->isVectorTy() || Lanes < Size)
        return T.fail("The SPIR-V translator met a projective coordinate with " + Twine(Lanes) +
                      " components where it needs " + Twine(Size) + ".");
      SmallVector<int, 4> Mask;
      // Lanes after the divisor repeat it, so that lane 3 holds it for both sizes: 2D (Size 3)
      // takes the mask <0,1,2,2> and 1D (Size 2) takes <0,1,1,1>.
      for (uint32_t Lane = 0; Lane < 4; ++Lane)
        Mask.push_back(static_cast<int>(Lane < Size ? Lane : Size - 1));
      Coordinate = B.CreateShuffleVector(Coordinate, UndefValue::get(Coordinate->getType()), Mask);
      CoordinateType = getFloatVectorType(M, 4);
    }
  } else if (!adaptTexelBufferCoordinate(T, P, Coordinate, CoordinateType)) {
    // The adapter has already reported the unsuitable coordinate.
    return nullptr;
  }

  // The depth reference joins the coordinate unless the coordinate fills
  // four lanes already (cube arrays).
  Value *Dref = nullptr;
  SpvType *DrefType = nullptr;
  // Remembers whether the reference travels inside the coordinate; if not, it needs an argument of
  // its own further down.
  bool DrefMerged = false;
  if (HasDref) {
    Dref = getOperandValue(T, Inst, 2);
    DrefType = getSpvValueType(getOperandObject(Inst, 2));
    if (!Dref)
      return nullptr;
    // An inserted lane must have the element type of its vector, so a mismatch would build invalid
    // IR.
    if (Dref->getType() != Coordinate->getType()->getScalarType())
      return T.fail("The SPIR-V translator met a depth reference of another type than its "
                    "coordinate.");
    // The components in front of the reference, without the divisor; also the lane the reference
    // goes to. A 2D array has Width 3 and takes it in lane 3, while a cube array has Width 4 and
    // no lane left.
    const uint32_t Width = Projective ? Size - 1 : Size;
    if (Width <= 3) {
      if (!Coordinate->getType()->isVectorTy()) {
        // Buffer images also need just one component, so Width alone would not single out the 1D
        // case.
        if (Width != 1 || P.Dim != DimOneD || Projective)
          return T.fail("The SPIR-V translator met a scalar coordinate for a depth comparison "
                        "that needs " +
                        Twine(Width) + " components.");
        // The shuffle below needs a vector. A scalar x becomes <x, undef>, and the reference then
        // lands in lane 1, giving <x, Dref>.
        Coordinate = T.buildComposite(FixedVectorType::get(Coordinate->getType(), 2),
                                      {Coordinate, UndefValue::get(Coordinate->getType())});
      }
      const uint32_t Lanes = getLaneCount(Coordinate);
      if (Lanes < Width)
        return T.fail("The SPIR-V translator met a coordinate with " + Twine(Lanes) +
                      " components where it needs " + Twine(Width) + ".");
      SmallVector<int, 4> Mask;
      for (uint32_t Lane = 0; Lane < Width; ++Lane)
        Mask.push_back(static_cast<int>(Lane));
      // Index Lanes is the first lane of the undefined second vector and only holds the place for
      // the reference. A 2D coordinate of three lanes takes the mask <0,1,3>, and the insertion
      // into lane 2 gives <x, y, Dref>.
      Mask.push_back(static_cast<int>(Lanes));
      // The earlier shuffle left the divisor in lane 3, so a projective 2D coordinate <x,y,q,q>
      // takes the mask <0,1,4,3> and ends as <x, y, Dref, q>. A 1D one ends as <x, Dref, q, q>.
      while (Projective && Mask.size() < 4)
        Mask.push_back(3);
      Coordinate = B.CreateShuffleVector(Coordinate, UndefValue::get(Coordinate->getType()), Mask);
      Coordinate = B.CreateInsertElement(Coordinate, Dref, B.getInt32(Width));
      // A 1D projective coordinate keeps its four lanes: it is recorded as
      // the vector it is.
      CoordinateType = getFloatVectorType(M, getLaneCount(Coordinate));
      DrefMerged = true;
    }
  }

  const SpvImageOperands Operands = getImageOperands(*Inst);
  // The three kinds of offset share one name suffix and one argument position, so the first one
  // present is used.
  SpvObject *Offset = Operands.ConstOffset ? Operands.ConstOffset
                      : Operands.Offset    ? Operands.Offset
                                           : Operands.ConstOffsets;
  const bool Sparse = isSparse(Opcode);
  std::string Name;
  if (isFetch(Opcode))
    Name = Sparse ? "sparseTexelFetch" : "texelFetch";
  else if (isComponentGather(Opcode) || isDrefGather(Opcode))
    Name = Sparse ? "sparseTextureGather" : "textureGather";
  else
    Name = Sparse ? "sparseTexture" : "texture";
  // The built-in's body is generated from this name, so spelling and order of the suffixes are a
  // contract with the lowering. A projective sample with gradients and an offset becomes
  // "textureProjGradOffset".
  if (Projective)
    Name += "Proj";
  if (Operands.GradientX)
    Name += "Grad";
  // A fetch passes a level in every call, zero when none is given, so its name does not mention
  // it.
  if (Operands.Lod && !isFetch(Opcode))
    Name += "Lod";
  if (Offset)
    Name += "Offset";
  if (Inst->getDecorations().count(DecorationMaybeRelaxed))
    Name += "MaybeRelaxed";
  if (Operands.MinLod)
    Name += "Clamp";

  // The argument order is not the suffix order: a minimum level follows the offset directly, and
  // bias, depth reference, level, gather component and sample number come after it. Values and
  // types must grow together, because the values shape the function type and the types shape the
  // mangled name.
  TextureArguments Args;
  Args.add(LocalImage, Recorded);
  Args.add(Coordinate, CoordinateType);
  if (Operands.GradientX) {
    Args.addOperand(T, Operands.GradientX);
    Args.addOperand(T, Operands.GradientY);
  }
  if (Offset)
    Args.addOperand(T, Offset);
  if (Operands.MinLod)
    Args.addOperand(T, Operands.MinLod);
  if (Operands.Bias)
    Args.addOperand(T, Operands.Bias);
  // A cube array's reference did not fit into the coordinate and is passed here. A depth gather
  // passes it here in every case, even when the coordinate already holds it.
  if (HasDref && (!DrefMerged || isDrefGather(Opcode)))
    Args.add(Dref, DrefType);
  if (isFetch(Opcode)) {
    // The level of a fetch is a float, converted by the integer's sign.
    Value *Level = ConstantFP::get(B.getFloatTy(), 0.0);
    if (Operands.Lod) {
      Value *Lod = T.getValue(Operands.Lod);
      auto *LodType = spvDynCast<SpvTypeInt>(getSpvValueType(Operands.Lod));
      if (!Lod)
        return nullptr;
      if (!Lod->getType()->isIntegerTy())
        return T.fail("The SPIR-V translator met a fetch whose level is not an integer.");
      Level = LodType && LodType->isSigned() ? B.CreateSIToFP(Lod, B.getFloatTy())
                                             : B.CreateUIToFP(Lod, B.getFloatTy());
    }
    Args.add(Level, M.getFloatType(32));
  } else if (Operands.Lod) {
    Args.addOperand(T, Operands.Lod);
  }
  // Operand 2 is the component to gather here; depth gathers have their reference in that
  // position, read further up.
  if (isComponentGather(Opcode))
    Args.addOperand(T, getOperandObject(Inst, 2));
  if (Operands.Sample)
    Args.addOperand(T, Operands.Sample);
  // Fetching a value may have failed with a report of its own, which is kept; only a gap nobody
  // reported gets this message.
  if (!Args.Complete)
    return T.hasFailed() ? nullptr
                         : T.fail("Internal error: the SPIR-V translator met an image operand "
                                  "without value or type.");

  const unsigned Attributes =
      hasImplicitLod(Opcode) ? ImageImplicitLodAttributes : ImageReadAttributes;
  if (!Sparse) {
    // Makes callBuiltin put "l:" in front of the name. This is separate from the "MaybeRelaxed"
    // suffix, which depends on another decoration, so a call can carry both.
    const bool Relaxed = Inst->getDecorations().count(SpvDecoration::RelaxedPrecision) != 0;
    CallInst *Call = T.callBuiltin(Name, Args.Values, Args.Types, LlvmResult, Attributes,
                                   /*Mangle=*/true, Relaxed);
    return Call ? T.applyFloatDecorations(Call, Inst->getDecorations()) : nullptr;
  }

  // Sparse forms write the texel through their last argument and return
  // the residency code.
  SparseResult Parts;
  // The SPIR-V struct is needed beside the LLVM one because the texel's SPIR-V type takes part in
  // the mangled name.
  auto *ResultStruct = spvDynCast<SpvTypeStruct>(Result);
  if (!getSparseResult(T, LlvmResult, Parts) || !ResultStruct)
    return T.fail("Internal error: the SPIR-V translator met a sparse sampling instruction "
                  "whose result is not a {code, texel} struct.");
  Type *TexelType = Parts.Struct->getElementType(Parts.TexelElement);
  AllocaInst *Texel = B.CreateAlloca(TexelType);
  // The value is a pointer, but the type recorded for the name is the texel's own. Index 1 is the
  // SPIR-V member number here, whereas TexelElement above is the LLVM position.
  Args.add(Texel, ResultStruct->getElementType(1));
  CallInst *Call = T.callBuiltin(Name, Args.Values, Args.Types,
                                 Parts.Struct->getElementType(Parts.CodeElement), Attributes,
                                 /*Mangle=*/true, /*Relaxed=*/false);
  if (!Call)
    return nullptr;
  // Has to follow the call, since the built-in fills Texel.
  Value *Loaded = T.loadWithAccess(TexelType, Texel);
  // Rebuilds the instruction's struct result at the mapped positions, so that later member
  // extractions find code and texel where the translated type has them.
  Value *Pair = B.CreateInsertValue(UndefValue::get(Parts.Struct), Call, {Parts.CodeElement});
  return B.CreateInsertValue(Pair, Loaded, {Parts.TexelElement});
}

// "read_image" of a kernel's sampled image: image, sampler, coordinate.
Value *emitKernelSampledRead(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  SpvType *PairType = getSpvValueType(getOperandObject(Inst, 0));
  SpvType *Result = getSpvValueType(Inst);
  Value *Pair = getOperandValue(T, Inst, 0);
  Value *Coordinate = getOperandValue(T, Inst, 1);
  Type *LlvmResult = Result ? T.translateType(Result) : nullptr;
  if (!Pair || !Coordinate || !LlvmResult)
    return nullptr;
  if (!PairType || PairType->getKind() != SpvObjectKind::TypeSampledImage)
    return T.fail("Internal error: the SPIR-V translator met a kernel sampling instruction "
                  "without sampled image.");
  Value *Image = extractPairMember(T, Pair, 0);
  // Skipped when the image could not be extracted, so a malformed pair is reported once and the
  // single test below covers both members.
  Value *Sampler = Image ? extractPairMember(T, Pair, 1) : nullptr;
  if (!Sampler)
    return nullptr;
  // The suffix follows the result's component type: a float vector calls "read_imagef", an
  // unsigned one "read_imageui". The first type given is the bare image type, so callBuiltin adds
  // the return type to the name too.
  return T.callBuiltin(std::string("read_image") + getKernelImageSuffix(Result),
                       {Image, Sampler, Coordinate},
                       {PairType->getImageType(), T.getSpvModule().getSamplerType(),
                        getSpvValueType(getOperandObject(Inst, 1))},
                       LlvmResult, ImageReadAttributes, /*Mangle=*/true, /*Relaxed=*/false);
}

} // namespace

// Builds the pair as a plain struct value, image in element 0 and sampler in element 1, which is
// the layout extractPairMember takes apart again.
Value *translateSampledImageInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Image = getOperandValue(T, Inst, 0);
  Value *Sampler = getOperandValue(T, Inst, 1);
  SpvType *Result = getSpvValueType(Inst);
  Type *Pair = Result ? T.translateType(Result) : nullptr;
  auto *PairStruct = dyn_cast_or_null<StructType>(Pair);
  if (!Image || !Sampler || !Pair)
    return nullptr;
  if (!PairStruct || PairStruct->getNumElements() != 2)
    return T.fail("Internal error: the SPIR-V translator met a sampled image type that is not "
                  "an {image, sampler} pair.");
  SpvIRBuilder &B = T.getBuilder();
  // Inserting into a struct needs the exact element type, and a handle's type may differ from it,
  // so both handles are cast first.
  Image = castImageHandle(T, Image, PairStruct->getElementType(0));
  Sampler = Image ? castImageHandle(T, Sampler, PairStruct->getElementType(1)) : nullptr;
  if (!Sampler)
    return nullptr;
  Value *WithImage = B.CreateInsertValue(UndefValue::get(Pair), Image, {0});
  return B.CreateInsertValue(WithImage, Sampler, {1});
}

// The reverse of building a sampled image: the sampler is left behind and the image handle is
// returned as it was stored.
Value *translateImageInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  Value *Pair = getOperandValue(T, Inst, 0);
  return Pair ? extractPairMember(T, Pair, 0) : nullptr;
}

// The execution model alone picks the path, because kernels use the OpenCL image functions and
// have no use for the local image forms.
Value *translateImageSampleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  if (T.getSpvModule().getExecutionModel() == SpvExecutionModelKernel)
    return emitKernelSampledRead(T, Inst);
  return emitTextureCall(T, Inst);
}

} // namespace pxc
