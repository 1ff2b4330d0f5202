// Fetches take the image out of its pair and pair it with the request's
// default sampler (word 0 here: a null handle); the level is a float,
// converted from the integer by its sign, 0.0 without one. Sparse forms
// write the texel through a slot of their own and return the residency
// code, and the result is {code, texel}.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %no-image-steps --print-ir=translation %t.spv | FileCheck %s
#version 450
#extension GL_ARB_sparse_texture2 : enable
layout(set = 0, binding = 0) uniform sampler2D colourMap;
layout(set = 0, binding = 1) uniform samplerBuffer texels;
layout(set = 0, binding = 2) uniform usampler2D counts;
layout(location = 0) flat in ivec2 at;
layout(location = 1) flat in uint level;
layout(location = 2) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec4 c = texelFetch(colourMap, at, int(level) - 1);
  c += texelFetch(colourMap, at, 0);
  c += texelFetch(texels, at.x);
  vec4 texel;
  int code = sparseTextureARB(colourMap, uv, texel);
  if (sparseTexelsResidentARB(code))
    c += texel;
  uvec4 n;
  code = sparseTexelFetchARB(counts, at, 1, n);
  c += vec4(n);
  colour = c;
}

// CHECK: [[IMAGE:%[0-9]+]] = insertvalue %imageLocal_s2d undef, %image_s2d addrspace(32)* %R-{{[0-9]+}}, 0
// CHECK-NEXT: [[HALF:%[0-9]+]] = insertvalue %samplerImagePairLocal_s2d undef, %imageLocal_s2d [[IMAGE]], 0
// CHECK-NEXT: [[PAIR:%[0-9]+]] = insertvalue %samplerImagePairLocal_s2d [[HALF]], %samplerLocal zeroinitializer, 1
// CHECK-NEXT: [[LEVEL:%[0-9]+]] = sitofp i32 %R-{{[0-9]+}} to float
// CHECK-NEXT: call {{.*}} @_Z10texelFetchPU4AS329image_s2dDv2_if.Dv4_f(%samplerImagePairLocal_s2d [[PAIR]], <2 x i32> %R-{{[0-9]+}}, float [[LEVEL]])
// CHECK: call {{.*}} @_Z10texelFetchPU4AS329image_s2dDv2_if.Dv4_f(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %R-{{[0-9]+}}, float 0.000000e+00)

// A texel buffer keeps its one coordinate while texel buffers are not 2D.
// CHECK: call {{.*}} @_Z10texelFetchPU4AS328image_sbif.Dv4_f(%samplerImagePairLocal_sb %{{[0-9]+}}, i32 %R-{{[0-9]+}}, float 0.000000e+00)

// CHECK: [[SLOT:%[0-9]+]] = alloca <4 x float>
// CHECK-NEXT: [[CODE:%[0-9]+]] = call i32 @_Z13sparseTexture16sampledImage_s2dDv2_fDv4_f(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %R-{{[0-9]+}}, <4 x float>* [[SLOT]])
// CHECK-NEXT: [[TEXEL:%[0-9]+]] = load <4 x float>, <4 x float>* [[SLOT]]
// CHECK-NEXT: [[RESULT:%[0-9]+]] = insertvalue %ResType undef, i32 [[CODE]], 0
// CHECK-NEXT: insertvalue %ResType [[RESULT]], <4 x float> [[TEXEL]], 1
// CHECK: call i8 @_Z20sparseTexelsResidenti(i32 %R-{{[0-9]+}})

// CHECK: [[USLOT:%[0-9]+]] = alloca <4 x i32>
// CHECK-NEXT: call i32 @_Z16sparseTexelFetchPU4AS3210image_us2dDv2_ifDv4_j.j(%samplerImagePairLocal_us2d %{{[0-9]+}}, <2 x i32> %R-{{[0-9]+}}, float 1.000000e+00, <4 x i32>* [[USLOT]])

// Implicit-level sparse sampling is convergent like the plain one.
// CHECK-DAG: declare i32 @_Z13sparseTexture{{.*}} #[[IMPLICIT:[0-9]+]]
// CHECK-DAG: declare i32 @_Z16sparseTexelFetch{{.*}} #[[EXPLICIT:[0-9]+]]
// CHECK-DAG: attributes #[[IMPLICIT]] = { convergent nounwind readonly }
// CHECK-DAG: attributes #[[EXPLICIT]] = { nounwind readonly }
