//===- PXGraphicsDataType.cpp - Data types of GLSL and Vulkan values ------===//

#include "pxwriter/PXGraphicsDataType.h"

#include "builtins/core/TextureSuffixMap.h"
#include "llvmcompat/TypedPointers.h"
#include "pxwriter/PXOperand.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

namespace {

// Pointers to their pointee, arrays to their element, and a struct reached
// that way to its first member, until none applies.
Type *stripToDataType(Type *T) {
  // Stripped records that a pointer or array has been passed, so a struct handed in directly comes
  // back whole. A pointer to an array of structs starting with a vec4 goes pointer, array, struct,
  // and ends at the vec4.
  bool Stripped = false;
  while (true) {
    if (Type *Pointee = getPointerElementType(T)) {
      T = Pointee;
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      T = AT->getElementType();
    } else if (auto *ST = dyn_cast<StructType>(T); ST && Stripped && ST->getNumElements() > 0) {
      T = ST->getElementType(0);
    } else {
      return T;
    }
    Stripped = true;
  }
}

uint32_t floatingDataType(Type *Scalar, const PrecisionInfo &Precision) {
  // Relaxed precision is tested before the scalar's own width, so a 32-bit float marked relaxed
  // yields the half code.
  if (Scalar->isHalfTy() || Precision.mediumPrecision)
    return PXDT_Float16;
  return Scalar->isDoubleTy() ? PXDT_UInt32 : PXDT_Float32;
}

// Samplers and images whose texel components are floating point.
bool hasFloatingTexels(Type *T) {
  SamplerImageKind Kind = getSamplerImageKind(T);
  if (Kind != SIK_Sampler && Kind != SIK_Image)
    return false;
  // A type without a table entry counts as not floating, and so do component codes 0 and 1.
  const TextureSuffixEntry *Entry = lookupTextureSuffix(T);
  return Entry && static_cast<uint32_t>(Entry->componentType) > 1;
}

} // namespace

uint32_t getGraphicsDataType(Type *T, uint32_t ByteMode, const PrecisionInfo &Precision,
                             bool Signed, const TypeSizeInfo &TSI) {
  T = stripToDataType(T);
  if (T->isVoidTy())
    return Signed ? PXDT_Int32 : PXDT_UInt32;
  Type *Scalar = T->getScalarType();
  if (Scalar->isFloatingPointTy())
    return floatingDataType(Scalar, Precision);
  // Opaque structs pass on from here, because the texel test below still has to recognise samplers
  // and images among them.
  if (isa<StructType>(T) && !cast<StructType>(T)->isOpaque())
    return PXDT_Float32;
  // Tested ahead of the size switch so that a boolean is a full unsigned word whatever Signed and
  // ByteMode say.
  if (Scalar->isIntegerTy(1))
    return PXDT_UInt32;
  if (hasFloatingTexels(T))
    return floatingDataType(Type::getFloatTy(T->getContext()), Precision);
  // The scalar's size decides, so a vector of four i8 is coded as a byte. Sizes other than 1 and 2
  // share the 32-bit codes.
  switch (TSI.getStoreSize(Scalar)) {
  case 1:
    if (Signed)
      return ByteMode == 10 ? PXDT_Int16 : PXDT_Int8;
    if (ByteMode == 0)
      return PXDT_UInt8;
    return ByteMode == 10 ? PXDT_UInt16 : PXDT_UInt8Narrow;
  case 2:
    return Signed ? PXDT_Int16 : PXDT_UInt16;
  default:
    return Signed ? PXDT_Int32 : PXDT_UInt32;
  }
}

} // namespace pxc
