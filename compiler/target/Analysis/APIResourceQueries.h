//===- APIResourceQueries.h - Samplers and images, per client API ---------===//
//
// OpenCL modules carry samplers as integers or arguments and images as
// pointers to opaque "opencl.image..." structs; GLSL and Vulkan modules
// carry both as named struct types (see SamplerImageTypes.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIKind.h"

namespace llvm {
class Value;
}

namespace pxc {

// OpenCL: a call of "__DuplicateSampler"; an integer constant, global or
// argument passed as the second argument of a declared read_image*
// built-in; or an unused kernel argument whose "kernel_arg_type" is
// "sampler_t". GLSL/Vulkan: the type's sampler/image kind is 1.
bool isSamplerValue(APIKind Kind, const llvm::Value *V);

// OpenCL: a pointer to a member-less struct named "opencl.image...".
// GLSL/Vulkan: the type's sampler/image kind is 2.
bool isImageValue(APIKind Kind, const llvm::Value *V);

// OpenCL: the digit after "opencl.image" ('2' -> 2, '3' -> 3, else 1).
// GLSL/Vulkan: the coordinate count of the image's suffix. 0 when V is no
// image.
unsigned getImageDimension(APIKind Kind, const llvm::Value *V);

// OpenCL: an image whose name has 'a' after the "d_" (image1d_array_...).
// GLSL/Vulkan: the array flag of the image's, else the sampler's, suffix.
bool isImageArray(APIKind Kind, const llvm::Value *V);

// OpenCL only: an image whose name has 'b' after the "d_"
// (image1d_buffer_...).
bool isImageBuffer(APIKind Kind, const llvm::Value *V);

// OpenCL only: a pointer to a member-less struct whose name begins with
// "opencl." and is longer than that (images, events, queues, pipes...).
bool isOpaqueCLTypePointer(APIKind Kind, const llvm::Value *V);

} // namespace pxc
