// OpenCL C image kernels through clang and llvm-spirv-14: the Kernel forms
// call the OpenCL built-ins, "read_image" and "write_image" suffixed by the
// texel type, sampled reads with the sampler and without the level, and a
// size query per lane.
// RUN: clang -cc1 -triple spir64 -cl-std=CL1.2 -finclude-default-header -fdeclare-opencl-builtins \
// RUN:   -emit-llvm-bc -O0 -o %t.bc %s
// RUN: llvm-spirv-14 %t.bc -o %t.spv
// RUN: %pxc --vulkan %no-image-steps --print-ir=translation %t.spv | FileCheck %s
__constant sampler_t nearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
__kernel void blur(read_only image2d_t src, write_only image2d_t dst, read_only image2d_t counts,
                   __global int *sizes) {
  int2 at = (int2)(get_global_id(0), get_global_id(1));
  float4 texel = read_imagef(src, nearest, (float2)(at.x + 0.5f, at.y + 0.5f));
  uint4 n = read_imageui(counts, at);
  write_imagef(dst, at, texel * (float)n.x);
  sizes[0] = get_image_width(src);
  sizes[1] = get_image_height(src);
}

// CHECK: call contract <4 x float> @_Z11read_imagefPU8CLglobal16opencl.image2d_tjDv2_f.Dv4_f(%opencl.image2d_t addrspace(1)* %{{[0-9]+}}, i32 %{{[0-9]+}}, <2 x float> %R-{{[0-9]+}})
// CHECK: call <4 x i32> @_Z12read_imageuiPU8CLglobal16opencl.image2d_tDv2_j.Dv4_j(
// CHECK: call void @_Z12write_imagefPU8CLglobal16opencl.image2d_tDv2_jDv4_f(
// CHECK: call i32 @_Z15get_image_widthPU8CLglobal16opencl.image2d_t.j(%opencl.image2d_t addrspace(1)* [[SRC:%R-[0-9]+]])
// CHECK-NEXT: insertelement <2 x i32> undef
// CHECK-NEXT: call i32 @_Z16get_image_heightPU8CLglobal16opencl.image2d_t.j(%opencl.image2d_t addrspace(1)* [[SRC]])
