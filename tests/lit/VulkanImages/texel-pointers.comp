// Image atomics reach their texel through "VEM::GetImageTexelAddress" of
// the local image, the coordinate, the sample and the bounds-check flag
// (0: the request asks for no checks). A variable's handle is loaded
// first; an element of an array of handles is one already.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %no-image-steps --print-ir=translation %t.spv | FileCheck %s
#version 450
layout(local_size_x = 8) in;
layout(set = 0, binding = 0, r32ui) uniform uimage2D counters;
layout(set = 0, binding = 1, r32i) uniform iimageBuffer totals;
layout(set = 0, binding = 2, r32ui) uniform uimage2D tiles[4];
void main() {
  ivec2 at = ivec2(gl_GlobalInvocationID.xy);
  uint before = imageAtomicAdd(counters, at, 1u);
  imageAtomicMax(totals, at.x, int(before));
  imageAtomicOr(tiles[at.y & 3], at, 2u);
}

// CHECK: [[HANDLE:%[0-9]+]] = load %image_uI2d addrspace(32)*, %image_uI2d addrspace(32)* addrspace(10)* @_I8counters_uI2d
// CHECK-NEXT: [[LOCAL:%[0-9]+]] = insertvalue %imageLocal_uI2d undef, %image_uI2d addrspace(32)* [[HANDLE]], 0
// CHECK-NEXT: [[TEXEL:%R-[0-9]+]] = call i32 addrspace(1)* @"_Z25VEM::GetImageTexelAddressPU4AS3210image_uI2dDv2_ijj.PU8CLglobalj"(%imageLocal_uI2d [[LOCAL]], <2 x i32> %R-{{[0-9]+}}, i32 0, i32 0)
// CHECK-NEXT: call i32 @"_Z19VEM::TexelAtomicAddPU8CLglobaljjjj"(i32 addrspace(1)* [[TEXEL]], i32 1,

// A texel buffer keeps its coordinate while texel buffers are not 2D.
// CHECK: call i32 addrspace(1)* @"_Z25VEM::GetImageTexelAddressPU4AS329image_iIbijj.PU8CLglobalj"(%imageLocal_iIb %{{[0-9]+}}, i32 %R-{{[0-9]+}}, i32 0, i32 0)

// CHECK: [[ELEMENT:%R-[0-9]+]] = getelementptr [4 x %image_uI2d], [4 x %image_uI2d] addrspace(32)* %{{[0-9]+}}, i32 0, i32 %R-{{[0-9]+}}
// CHECK: [[TILE:%[0-9]+]] = insertvalue %imageLocal_uI2d undef, %image_uI2d addrspace(32)* [[ELEMENT]], 0
// CHECK-NEXT: call i32 addrspace(1)* @"_Z25VEM::GetImageTexelAddressPU4AS3210image_uI2dDv2_ijj.PU8CLglobalj"(%imageLocal_uI2d [[TILE]],
