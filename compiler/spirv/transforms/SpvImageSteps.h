//===- SpvImageSteps.h - Image, sampler and attachment-read steps -*- C++ -*-===//
//
// Steps that rewrite image and sampler operations into forms the
// translator and the hardware support, and the steps that turn input
// attachment, depth and stencil reads into attachment intrinsics. Each
// answers whether it changed the module.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

// Marks float sampling RelaxedPrecision, or maybe-relaxed, from the
// precision of the image and of the sampled value's uses.
bool markOpSampleImageAsRelaxed(SpvModule &Module);
// When the request asks for it, guards fetches and reads of multisampled
// images by a coordinate and sample-index check.
bool boundsCheckImageOps(SpvModule &Module);
// OpImageQuerySize and OpImageQuerySizeLod become "VEM::SpvSampleDim".
bool rewriteImageQuerySize(SpvModule &Module);
// Subpass and tile-image reads switch over the attachment index.
bool rewriteInputAttachmentReads(SpvModule &Module);
// Depth and stencil attachment reads become the last-fragment intrinsics.
bool rewriteDepthAttachmentReads(SpvModule &Module);
// Values sampled through samplers whose conversion needs it are expanded.
bool sampleRangeExpansion(SpvModule &Module);
// When the request asks for it, texel pointers carry an in-bounds flag that
// guards the atomics on them.
bool addPtrCheckForTexelPointers(SpvModule &Module);
// Image reads, writes and texel pointers get the z slice of a 2D view of a
// 3D image as a third coordinate.
bool addZSliceFor2DViewOf3D(SpvModule &Module);

} // namespace pxc
