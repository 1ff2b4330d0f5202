// Barriers, memory barriers, images, atomics, sub-group operations and the
// length of a runtime-sized array in a compute shader. barrier() calls
// "barrier"(0), declared noduplicate, and marks main; the memory barriers
// call "mem_fence" with the OpenCL fence flags or "VEM::SPVBarrier" with
// sub-group scope and the memory semantics. Images get their format from
// "VEM::GetImageFormat" (not for imageLoad) and a coherent image's
// functions say so; imageStore takes an extra 1. The And of booleans is
// the logical operation. An atomic takes its target's address. length()
// of a runtime-sized array asks "VEM::UAlength" about its buffer.
// Below high precision image and sub-group functions take the "l:" form;
// a boolean operation is at high precision whatever the default.
// RUN: %pxc %s --print-ir=translation > %t.ll 2>/dev/null || true
// RUN: FileCheck %s < %t.ll
// RUN: sed -e 's/highp/mediump/g' %s > %t.comp
// RUN: %pxc %t.comp --print-ir=translation > %t.medium.ll 2>/dev/null || true
// RUN: FileCheck %s --check-prefix=MEDIUM < %t.medium.ll
#version 310 es
precision highp float;
precision highp int;
precision highp uimage2D;
precision highp image2D;
#extension GL_KHR_shader_subgroup_basic : require
#extension GL_OES_shader_image_atomic : require
#extension GL_KHR_shader_subgroup_arithmetic : require
#extension GL_KHR_shader_subgroup_ballot : require
layout(local_size_x = 64) in;
layout(binding = 0, r32ui) coherent uniform uimage2D counts;
layout(binding = 1, rgba8) readonly uniform image2D source;
layout(std430) buffer Data { uint total; float values[]; };
shared uint partial;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  vec4 texel = imageLoad(source, p);
  imageStore(counts, p, uvec4(1u));
  ivec2 size = imageSize(counts);
  uint old = imageAtomicAdd(counts, p, 1u);
  barrier();
  memoryBarrier();
  memoryBarrierShared();
  groupMemoryBarrier();
  subgroupMemoryBarrierShared();
  subgroupBarrier();
  bool allOf = subgroupAnd(bvec2(texel.x > 0.5, texel.y > 0.5)).x;
  uint bits = subgroupAnd(old);
  uvec4 ballot = subgroupBallot(allOf);
  atomicAdd(partial, bits);
  atomicAdd(total, uint(size.x) + ballot.x);
  values[int(gl_LocalInvocationIndex) % values.length()] = float(values.length());
}

// CHECK: define void @glsl_main() #{{[0-9]+}} !unpredictable ![[ENABLED:[0-9]+]]
// CHECK:      call void @"VEM::AnchorPtr"([1 x { i32 }] addrspace(10)* @[[LENGTHS:_I9v[0-9a-f]+]])
// CHECK:      call {{.*}} @_Z9imageLoad25samplerImagePairLocal_s2dDv2_i(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %[[P:[0-9]+]])
// CHECK:      %[[PAIR:[0-9]+]] = insertvalue %samplerImagePairLocal_us2d %{{[0-9]+}}, i32 %{{[0-9]+}}, 2
// CHECK-NEXT: %[[FORMAT:[0-9]+]] = call i32 @"VEM::GetImageFormat"(%samplerImagePairLocal_us2d %[[PAIR]])
// CHECK-NEXT: %[[IMAGE:[0-9]+]] = insertvalue %samplerImagePairLocal_us2d %[[PAIR]], i32 %[[FORMAT]], 0, 1
// CHECK-NEXT: call void @_Z18imageStoreCoherent26samplerImagePairLocal_us2dDv2_iDv4_jj(%samplerImagePairLocal_us2d %[[IMAGE]], <2 x i32> %[[P]], <4 x i32> <i32 1, i32 1, i32 1, i32 1>, i32 1)
// CHECK:      call i32 @"VEM::GetImageFormat.1"(
// CHECK:      call <2 x i32> @_Z11textureSize26samplerImagePairLocal_us2d(
// CHECK:      call i32 @"VEM::GetImageFormat.2"(
// CHECK:      call i32 @_Z22imageAtomicAddCoherent26samplerImagePairLocal_us2dDv2_ij(%samplerImagePairLocal_us2d %{{[0-9]+}}, <2 x i32> %[[P]], i32 1)
// CHECK-NEXT: call void @barrier(i32 0)
// CHECK-NEXT: call void @mem_fence(i32 6)
// CHECK-NEXT: call void @mem_fence(i32 1)
// CHECK-NEXT: call void @mem_fence(i32 7)
// CHECK-NEXT: call void @"VEM::SPVBarrier"(i32 3, i32 3, i32 264)
// CHECK-NEXT: call void @"VEM::SPVBarrier"(i32 3, i32 3, i32 2824)
// CHECK:      call <2 x i32> @"_Z32VEM::subgroup_reduce_logical_andDv2_j"(<2 x i32>
// CHECK:      call i32 @"_Z24VEM::subgroup_reduce_andj"(i32
// CHECK:      call <4 x i32> @"_Z20VEM::subgroup_ballotj"(i32
// CHECK:      call i32 @_Z9atomicAddPU7CLlocaljj(i32 addrspace(3)* @{{_I9v[0-9a-f]+}}, i32
// CHECK:      call i32 @_Z9atomicAddPU8CLglobaljj(i32 addrspace(1)* getelementptr
// CHECK:      call i32 @"VEM::UAlength"(<{ i32, [1 x { float }] }> addrspace(1)* @[[DATA:_I9b[0-9a-f]+]])

// CHECK: declare void @barrier(i32) #[[BARRIER:[0-9]+]]
// CHECK: declare !GLSL.BuiltinID !{{[0-9]+}} <4 x i32> @"_Z20VEM::subgroup_ballotj"(i32) #[[BALLOT:[0-9]+]]
// CHECK: attributes #[[BARRIER]] = { noduplicate nounwind }
// CHECK: attributes #[[BALLOT]] = { convergent nounwind readnone }
// CHECK: ![[ENABLED]] = !{!"enabled"}

// MEDIUM: call {{.*}} @"_Z11l:imageLoad25samplerImagePairLocal_s2dDv2_i"(
// MEDIUM: call void @"_Z20l:imageStoreCoherent26samplerImagePairLocal_us2dDv2_iDv4_jj"(
// MEDIUM: call <2 x i32> @"_Z13l:textureSize26samplerImagePairLocal_us2d"(
// MEDIUM: call void @barrier(i32 0)
// MEDIUM: call <2 x i32> @"_Z32VEM::subgroup_reduce_logical_andDv2_j"(
// MEDIUM: call i32 @"_Z26l:VEM::subgroup_reduce_andj"(
// MEDIUM: call <4 x i32> @"_Z22l:VEM::subgroup_ballotj"(
// MEDIUM: call i32 @_Z9atomicAddPU7CLlocaljj(
