//===- TextureCallCoordinates.cpp - Coordinates of image accesses ---------===//
//
// Where a two-dimensional image is stored as one slice of a three-
// dimensional one (its local type carries the 3D suffix, or it is accessed
// by texel outside a compute shader), the access takes a third coordinate:
// the slice, from the driver's slice table by the image's slot. A lookup
// with a floating coordinate gets the slice's centre in normalised depth.
// Other coordinates only widen integers narrower than 32 bits.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t ImageSliceBuiltin = 171; // gl_QZMImageSlice
constexpr uint32_t NormalisedSliceFact = 0x20000;
// The values between an access and its image are a few extractions and
// insertions; a chain longer than this does not lead to one.
constexpr unsigned LongestImageChain = 64;

bool endsInTwoDimensions(StringRef Name) { return Name.endswith("2d"); }

// Whether the local type named Name is a 2D image stored as a slice. A
// name with 3D suffixes after its own suffix ("imageLocal_I2d_I3d"; a
// sampler pair carries one for each side) is tested without them.
bool isSliceTypeName(StringRef Name, bool TexelAddressing, uint32_t ShaderType) {
  if (Name.count('_') < 2)
    return TexelAddressing && ShaderType != BIS_Compute && endsInTwoDimensions(Name);
  StringRef Base = Name;
  do {
    Base = Base.substr(0, Base.rfind('_'));
  } while (Base.endswith("3d") && Base.count('_') > 1);
  return endsInTwoDimensions(Base);
}

} // namespace

Value *AST_Translator::adjustImageCoordinate(Value *Image, Value *Coordinate,
                                             bool TexelAddressing) {
  if (!Image || !Coordinate)
    return Coordinate;
  StringRef Name = getSamplerImageTypeName(Image->getType());
  Type *Element = Coordinate->getType()->getScalarType();
  if (!isSliceTypeName(Name, TexelAddressing, shaderType)) {
    if (!Element->isIntegerTy() || Element->getIntegerBitWidth() >= 32)
      return Coordinate;
    Type *Wide = Type::getIntNTy(*context, Element->getIntegerBitWidth() * 2);
    if (auto *Vector = dyn_cast<FixedVectorType>(Coordinate->getType()))
      Wide = FixedVectorType::get(Wide, Vector->getNumElements());
    return builder.CreateSExt(Coordinate, Wide);
  }

  // The sampler-image pair the image was taken from holds its slot.
  Value *Pair = Image;
  unsigned Steps = 0;
  while (Pair && getSamplerImageKind(Pair->getType()) != SIK_SamplerImagePairLocal) {
    auto *I = dyn_cast<Instruction>(Pair);
    if (!I || I->getNumOperands() == 0 || ++Steps > LongestImageChain) {
      Pair = nullptr;
      break;
    }
    Pair = isa<ExtractValueInst>(I) ? cast<ExtractValueInst>(I)->getAggregateOperand()
                                    : I->getOperand(0);
  }
  auto *CoordinateVector = dyn_cast<FixedVectorType>(Coordinate->getType());
  if (!Pair || !CoordinateVector || CoordinateVector->getNumElements() < 2) {
    failWithInternalError();
    return nullptr;
  }
  Value *Slot = builder.CreateExtractValue(Pair, 2);
  Value *R = UndefValue::get(FixedVectorType::get(Element, 3));
  for (uint64_t Lane = 0; Lane < 2; ++Lane)
    R = builder.CreateInsertElement(
        R, builder.CreateExtractElement(Coordinate, builder.getInt64(Lane)),
        builder.getInt64(Lane));

  Value *Slices =
      findOrDeclareBuiltin(ImageSliceBuiltin, int32_t(opaqueUniformSlots ? opaqueUniformSlots : 1));
  Value *Indices[] = {builder.getInt32(0), Slot, builder.getInt32(0)};
  Type *Word = Slices && Slices->getType()->isPointerTy()
                   ? GetElementPtrInst::getIndexedType(getPointerElementType(Slices->getType()),
                                                       makeArrayRef(Indices))
                   : nullptr;
  if (!Word || !Word->isIntegerTy(32)) {
    if (!hasError)
      failWithInternalError();
    return nullptr;
  }
  Value *SlicePointer =
      builder.CreateGEP(getPointerElementType(Slices->getType()), Slices, Indices);
  copyPrecisionState(Slices, SlicePointer);
  Value *Z = loadWithPrecisionState(Word, SlicePointer, false);

  if (!TexelAddressing && Element->isFloatTy()) {
    unsigned Lanes = CoordinateVector->getNumElements();
    Value *Centre =
        builder.CreateFAdd(builder.CreateUIToFP(Z, Element), ConstantFP::get(Element, 0.5));
    Value *SizeArgs[] = {Image, builder.getInt32(0)};
    Type *SizeType = FixedVectorType::get(builder.getInt32Ty(), Lanes + 1);
    // One declaration per image type: the name is shared, the types are not.
    CallInst *Size =
        emitIntrinsicCall(builder, *module, vem::SampleDim, SizeType, SizeArgs, 2, "", false);
    if (!Size)
      Size = emitIntrinsicCall(builder, *module, vem::SampleDim, SizeType, SizeArgs, 2, "", true);
    if (!Size) {
      failWithInternalError();
      return nullptr;
    }
    Value *Depth =
        builder.CreateUIToFP(builder.CreateExtractElement(Size, builder.getInt32(Lanes)), Element);
    R = builder.CreateInsertElement(R, builder.CreateFDiv(Centre, Depth), builder.getInt64(2));
    moduleFlags->factFlags |= NormalisedSliceFact;
    return R;
  }
  if (Z->getType() != Element) {
    if (!Element->isIntegerTy()) {
      failWithInternalError();
      return nullptr;
    }
    Z = builder.CreateSExtOrTrunc(Z, Element);
  }
  return builder.CreateInsertElement(R, Z, builder.getInt64(2));
}

} // namespace pxc
