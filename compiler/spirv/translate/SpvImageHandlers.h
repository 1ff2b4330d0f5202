//===- SpvImageHandlers.h - Image sampling, reads, writes, queries -*- C++ -*-===//
//
// No image instruction becomes a memory access or a texture operation here:
// each one becomes a call of a named built-in ("texture", "texelFetch",
// "imageLoad", "imageStore" and their suffixed forms, the OpenCL
// "read_image" family, or a "VEM::" name) whose body the built-in lowering
// generates later from the name.
//
// Inside functions images travel in local forms, named structs found or
// made by name in the LLVM context:
//   "sampler"                       {i32}
//   "samplerLocal"                  {"sampler" addrspace(31)*}
//   "imageLocal" + suffix           {image handle, i32 pack word}
//   "samplerImagePairLocal" + suffix {local image, local sampler}
// The suffix is the image type's texture suffix ("_s2d", "_uI3d"...). The
// pack word of a local image is set only by image writes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvTypes.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace llvm {
class StructType;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvModule;
class SpvToLlvmTranslator;
class SpvType;
class SpvTypeImage;

// The arguments of an image built-in call, each with the SPIR-V type its
// name is mangled from; incomplete once an argument or its type is missing.
struct ImageCallArguments {
  std::vector<llvm::Value *> Values;
  std::vector<SpvType *> Types;
  bool Complete = true;
  void add(llvm::Value *V, SpvType *Type) {
    Complete &= V != nullptr && Type != nullptr;
    Values.push_back(V);
    Types.push_back(Type);
  }
};

// Function-attribute sets of the image built-ins: writes; reads, fetches,
// gathers, explicit-level sampling and queries; implicit-level sampling.
enum : unsigned {
  ImageWriteAttributes = 1,
  ImageReadAttributes = 5,
  ImageImplicitLodAttributes = 6,
};

// --- Handles and pairs of invalid shape are reported, not cast ------------------
// Member Index (0 image, 1 sampler) of a sampled-image value; null, reported,
// when Pair is not an {image, sampler} struct.
llvm::Value *extractPairMember(SpvToLlvmTranslator &T, llvm::Value *Pair, unsigned Index);
// Handle as type To: unchanged, or pointer-cast; null, reported, when one
// of the two is not a pointer.
llvm::Value *castImageHandle(SpvToLlvmTranslator &T, llvm::Value *Handle, llvm::Type *To);

// --- Local image forms ---------------------------------------------------------
llvm::StructType *getLocalSamplerType(SpvToLlvmTranslator &T);
// The local form of an image or sampled-image type; null, reported, for
// another type.
llvm::StructType *getLocalImageType(SpvToLlvmTranslator &T, SpvType *Type);
// Image, a value of an image or sampled-image type, in the local form of
// Type; the handle is pointer-cast when Type's handle differs (a retyped
// image).
llvm::Value *toLocalImage(SpvToLlvmTranslator &T, SpvType *Type, llvm::Value *Image);
// A local sampled image of LocalImage (of ImageType) and the request's
// default sampler word (0xFFFFFFFF: none) as sampler handle.
llvm::Value *pairWithDefaultSampler(SpvToLlvmTranslator &T, SpvType *ImageType,
                                    llvm::Value *LocalImage);
// The mangled parameter codes of Types, one after the other: the suffix
// of the "VEM::" query names.
std::string mangleParamTypes(SpvToLlvmTranslator &T, llvm::ArrayRef<SpvType *> Types);
// "f", "i" or "ui" for the scalar (or vector component) type of Type: the
// type suffix of the OpenCL image built-ins.
const char *getKernelImageSuffix(SpvType *Type);
// A 2D, non-arrayed, single-sampled image that the request has accessed
// as a slice of a 3D image (any non-zero view option).
bool accessesAs2DViewOf3D(const SpvModule &Module, const SpvTypeImage &Image);
// Number of coordinate components that address Image: 1 for 1D and
// Buffer (2 when texel buffers are 2D), 2 for 2D and Rect, 3 for 3D and
// Cube, one more when arrayed; 0 for a dimensionality that is not sampled.
uint32_t getTextureCoordinateSize(const SpvTypeImage &Image);

// Where texel buffers are 2D images 8192 texels wide, a texel buffer's
// 32-bit texel index becomes such an image's coordinate (Coordinate and
// CoordinateType change); other images keep theirs. False, reported, for a
// texel buffer's coordinate that is not a 32-bit integer.
bool adaptTexelBufferCoordinate(SpvToLlvmTranslator &T, const SpvTypeImage::Properties &Image,
                                llvm::Value *&Coordinate, SpvType *&CoordinateType);

// --- Calls of the image-size intrinsic ------------------------------------------
// The call of a function named "VEM::SpvSampleDim" (image, level, storage
// flag): "VEM::SampleDim" of the local image, level and flag. The function
// itself is neither called nor declared.
llvm::Value *emitSampleDimCall(SpvToLlvmTranslator &T, SpvInstruction *Call);

// --- Handlers of the dispatch rows ---------------------------------------------
llvm::Value *translateSampledImageInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageSampleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageReadWriteInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageQuerySizeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageQueryLodInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageQueryLevelsInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageQuerySamplesInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateSparseTexelsResidentInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateImageTexelPointerInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
