//===- PXGraphicsCallTranslator.h - Graphics pseudo-calls -------*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): the calls the
// texture, image, fragment, invocation, buffer and ray-tracing bodies leave
// in GLSL and Vulkan modules. Names are tested in one fixed order; a call
// none of them matches is declined, with nothing appended, for the stage
// input/output translation (PXGraphicsIOCallTranslator.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class CallInst;
class Module;
class StructType;
class Type;
class Value;
} // namespace llvm

namespace pxc {

struct PXOperand;

// The texel offset of a sampling call as the back end takes it: a scalar
// as it is, a constant vector clamped to the module's bounds and packed
// (components 0 and 1 in six bits each, component 2 in four), anything
// else 0.
uint32_t packTexelOffset(llvm::Value *Offset, const llvm::Module &M);

// The fixed register of the ray field whose name begins Name; the world
// origin for any other name.
const PXOperand *getRayFieldOperand(llvm::StringRef Name);

class PXGraphicsCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  // True when the call was translated.
  bool translate(llvm::CallInst &CI);

private:
  // Sampling and texture queries (PXSamplingCalls.cpp).
  void translateSample(llvm::CallInst &CI, llvm::StringRef Identifier, llvm::StringRef FullName);
  void translateTextureSize(llvm::CallInst &CI);
  void translateLevelQuery(llvm::CallInst &CI);
  void translateImageQuery(llvm::CallInst &CI, uint32_t Opcode);
  void translateSamplerMinMax(llvm::CallInst &CI);
  void translateProgPack(llvm::CallInst &CI);
  // The struct type of a sampler or image value, or null.
  static llvm::StructType *resourceStruct(llvm::Value *V);
  // The texture and sampler components of a combined sampler; the type of
  // its texture member, or null.
  llvm::Type *samplerOperands(llvm::Value *Sampler, const PXOperand *&Tex, const PXOperand *&Smp);
  // Component Offset of V's operand of DataType.
  const PXOperand *componentAt(llvm::Value *V, uint32_t DataType, uint32_t Offset);
  // The word offset of the member Selector picks (0 the image or texture,
  // 1 the sampler) in T, 0 without T; its type goes to *Member.
  uint32_t memberOffset(llvm::StructType *T, unsigned Selector,
                        llvm::Type **Member = nullptr) const;
  // The dimension operand of the image type T; a dimension outside 0 to 3
  // fails the compile naming the call.
  const PXOperand *dimensionOperand(llvm::CallInst &CI, llvm::Type *T, bool Multisample);

  // Image stores and atomics, texel accesses (PXImageCalls.cpp).
  void translateImageStore(llvm::CallInst &CI, llvm::StringRef Identifier);
  void translateImageAtomic(llvm::CallInst &CI, llvm::StringRef Identifier);
  void translateTexelAddress(llvm::CallInst &CI);
  void translateTexelAtomic(llvm::CallInst &CI, llvm::StringRef Identifier,
                            llvm::StringRef FullName);
  void translateTexelStore(llvm::CallInst &CI, llvm::StringRef Identifier);
  void translatePixelUnpack(llvm::CallInst &CI, llvm::StringRef Identifier);

  // Fragment values, votes and register arrays (PXGraphicsCalls.cpp).
  void translateBarrier();
  void translateDepthOutput(llvm::CallInst &CI, llvm::StringRef FullName);
  void translateSampleMask(llvm::CallInst &CI, llvm::StringRef FullName);
  void translateHelperInvocation(llvm::CallInst &CI, llvm::StringRef FullName);
  void translateLastFragmentDepth(llvm::CallInst &CI);
  void translateVote(llvm::CallInst &CI, uint32_t Opcode);
  void translateElection(llvm::CallInst &CI);
  void translateConstantBufferLoad(llvm::CallInst &CI);
  void translateIndexedMove(llvm::CallInst &CI);
  void translateLoadWithOffset(llvm::CallInst &CI);
  void translateStoreWithOffset(llvm::CallInst &CI);
  void translateControlPointBase(llvm::CallInst &CI, uint32_t Opcode);

  // Storage buffers and acceleration structures (PXBufferCalls.cpp).
  void translateBufferBase(llvm::CallInst &CI, bool FromTable);
  void translateBufferRange(llvm::CallInst &CI, bool FromTable);
  void translateAccelerationStructureBase(llvm::CallInst &CI);
  void translateSamplerIndex(llvm::CallInst &CI);

  // Ray tracing (PXRayTracingCalls.cpp).
  void translateUserData(llvm::CallInst &CI, bool Write);
  void translateTraceRay(llvm::CallInst &CI);
  void translateCallShader(llvm::CallInst &CI);
  void translateRayField(llvm::CallInst &CI, llvm::StringRef Identifier, bool Store);
  const PXOperand *getRayMemoryOperand(llvm::Value *Offset, llvm::Value *Index);
  // A payload or callable data in a temporary, for its first component.
  const PXOperand *rayDataOperand(llvm::Value *V, uint32_t &Count);

  // Shared by the families.
  // Sample-rate shading: the function being written or the name asks for it.
  bool sampleRate(llvm::StringRef FullName) const;
  const PXOperand *newOperand(const PXOperand &Proto);
};

} // namespace pxc
