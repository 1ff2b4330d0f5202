//===- SpvTranslatorConstants.h - SPIR-V numbers the translator reads -*- C++ -*-===//
//
// Opcodes, storage classes, execution models, built-ins, decorations and
// execution modes by value, in one namespace of their own so that the
// translator's files never clash with the model's file-local names.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc::spvtr {

// Decorations and the two modes after them are signed, while the other constants here are
// unsigned. The translator's queries pass decorations as keys to findOperands and
// findDecorationLiteral.
constexpr int32_t DecorationAliased = 20;
// Carries its value as a literal, whereas AlignmentId refers to a constant object;
// getSpvAlignmentDecoration tries this one first.
constexpr int32_t DecorationAlignment = 44;
constexpr int32_t DecorationAlignmentId = 46;
constexpr int32_t DecorationConstant = 22;
constexpr int32_t DecorationFuncParamAttr = 38;
// Its operands are a name followed by the linkage type, which is why isSpvExported reads the last
// one.
constexpr int32_t DecorationLinkageAttributes = 41;
constexpr int32_t DecorationNoContraction = 42;
constexpr int32_t ModeEarlyFragmentTests = 9;
constexpr int32_t ModeSignedZeroInfNanPreserve = 4461;
// An LLVM address space, not a SPIR-V number: outside kernels, image handles are pointers into it
// and sampler handles are pointers into 31.
constexpr uint32_t AddressSpaceImage = 32;
constexpr uint32_t AddressSpaceSampler = 31;
constexpr uint32_t BuiltInDeviceIndex = 4438;
constexpr uint32_t BuiltInFragCoord = 15;
constexpr uint32_t BuiltInFragDepth = 22;
constexpr uint32_t BuiltInFrontFacing = 17;
constexpr uint32_t BuiltInFrontFacingSwap = 5599;
constexpr uint32_t BuiltInGlobalInvocationId = 28;
constexpr uint32_t BuiltInHelperInvocation = 23;
constexpr uint32_t BuiltInInstanceNumber = 5598;
constexpr uint32_t BuiltInInvocationId = 8;
constexpr uint32_t BuiltInLayer = 9;
constexpr uint32_t BuiltInLocalInvocationId = 27;
constexpr uint32_t BuiltInLocalInvocationIndex = 29;
constexpr uint32_t BuiltInNumSubgroups = 38;
constexpr uint32_t BuiltInPatchVertexCount = 5600;
constexpr uint32_t BuiltInPatchVertices = 14;
constexpr uint32_t BuiltInPointCoord = 16;
constexpr uint32_t BuiltInPointSizeOutput = 5574;
constexpr uint32_t BuiltInPrimitiveIdInput = 5593;
constexpr uint32_t BuiltInSampleId = 18;
// SPIR-V has one SampleMask built-in for both directions; two values here let input and output be
// told apart without looking at the storage class.
constexpr uint32_t BuiltInSampleMaskInput = 5585;
constexpr uint32_t BuiltInSampleMaskOutput = 5586;
constexpr uint32_t BuiltInSamplePosition = 19;
constexpr uint32_t BuiltInSamplePositionTable = 5568;
constexpr uint32_t BuiltInSubgroupEqMask = 4416;
constexpr uint32_t BuiltInSubgroupId = 40;
constexpr uint32_t BuiltInSubgroupLocalInvocationId = 41;
constexpr uint32_t BuiltInSubgroupSize = 36;
constexpr uint32_t BuiltInTessCoord = 13;
constexpr uint32_t BuiltInViewIndex = 5592;
constexpr uint32_t BuiltInWorkgroupId = 26;
constexpr uint32_t CapabilityFloat16 = 9;
constexpr uint32_t CapabilityFloat64 = 10;
constexpr uint32_t CapabilityInt16 = 22;
constexpr uint32_t CapabilityInt8 = 39;
// The Control values are single bits of the function control mask and may be combined: inline and
// const together give 0x9.
constexpr uint32_t ControlConst = 0x8;
constexpr uint32_t ControlDontInline = 0x2;
constexpr uint32_t ControlInline = 0x1;
constexpr uint32_t ControlPure = 0x4;
// Also the index of "b" in the dimension table of getImageSuffix; the kernel path compares against
// it to pick "1d_buffer".
constexpr uint32_t DimBuffer = 5;
// Follows LLVM's fast-math bit order, not that of SPIR-V's FP fast math mode. The six named bits
// add up to 0x3F, so this mask also covers 0x40, which has no name here.
constexpr uint32_t FmAll = 0x7F;
constexpr uint32_t FmAllowReciprocal = 0x10;
constexpr uint32_t FmContract = 0x20;
constexpr uint32_t FmNoInfs = 0x4;
constexpr uint32_t FmNoNaNs = 0x2;
constexpr uint32_t FmNoSignedZeros = 0x8;
constexpr uint32_t FmReassoc = 0x1;
// Zero is a real linkage type, so a missing operand must be ruled out before comparing with it.
constexpr uint32_t LinkageExport = 0;
constexpr uint32_t ModeOutputVertices = 26;
constexpr uint32_t ModelAnyHit = 5315;
constexpr uint32_t ModelClosestHit = 5316;
constexpr uint32_t ModelFragment = 4;
constexpr uint32_t ModelGLCompute = 5;
constexpr uint32_t ModelGeometry = 3;
constexpr uint32_t ModelIntersection = 5314;
constexpr uint32_t ModelTessControl = 1;
constexpr uint32_t ModelTessEval = 2;
constexpr uint32_t ModelVertex = 0;
constexpr uint32_t OpAccessChain = 65;
constexpr uint32_t OpAtomicFAddEXT = 6035;
constexpr uint32_t OpBitcast = 124;
constexpr uint32_t OpCompositeExtract = 81;
constexpr uint32_t OpCopyMemory = 63;
constexpr uint32_t OpCopyMemorySized = 64;
constexpr uint32_t OpCopyObject = 83;
// Operand 0 is the callee, so the argument for parameter position P is operand P + 1.
constexpr uint32_t OpFunctionCall = 57;
constexpr uint32_t OpInBoundsAccessChain = 66;
constexpr uint32_t OpSampledImage = 86;
constexpr uint32_t OpImage = 100;
constexpr uint32_t OpImageTexelPointer = 60;
constexpr uint32_t OpInBoundsPtrAccessChain = 70;
constexpr uint32_t OpLoad = 61;
constexpr uint32_t OpLoopMerge = 246;
constexpr uint32_t OpPhi = 245;
constexpr uint32_t OpPtrAccessChain = 67;
constexpr uint32_t OpReturnValue = 254;
constexpr uint32_t OpSelect = 169;
// Operand 0 is the pointer and operand 1 the stored value; collectRoots relies on that order.
constexpr uint32_t OpStore = 62;
constexpr uint32_t OpUndef = 1;
constexpr uint32_t ScCallableData = 5328;
constexpr uint32_t ScCrossWorkgroup = 5;
// Supplies the address space of the pointer through which arrays of handle pointers are passed to
// functions.
constexpr uint32_t ScFunction = 7;
constexpr uint32_t ScHitAttribute = 5339;
constexpr uint32_t ScImage = 11;
constexpr uint32_t ScIncomingCallableData = 5329;
constexpr uint32_t ScIncomingRayPayload = 5342;
constexpr uint32_t ScInput = 1;
constexpr uint32_t ScOutput = 3;
constexpr uint32_t ScPhysicalStorageBuffer = 5349;
constexpr uint32_t ScPrivate = 6;
constexpr uint32_t ScPushConstant = 9;
constexpr uint32_t ScRayPayload = 5338;
constexpr uint32_t ScShaderRecordBuffer = 5343;
constexpr uint32_t ScStorageBuffer = 12;
constexpr uint32_t ScTileImage = 4172;
constexpr uint32_t ScUniform = 2;
// Zero is a valid storage class, so compare with this name rather than testing a class for truth.
// Together with ScTileImage it marks the variables at which collectRoots stops.
constexpr uint32_t ScUniformConstant = 0;
constexpr uint32_t ScWorkgroup = 4;

} // namespace pxc::spvtr
