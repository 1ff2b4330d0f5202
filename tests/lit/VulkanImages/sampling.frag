// Sampling calls: the name grows by the instruction's form and operands,
// a depth reference joins the coordinate unless a cube array fills all four
// lanes, and implicit-level sampling carries the convergent attribute set.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %no-image-steps --print-ir=translation %t.spv | FileCheck %s
#version 450
#extension GL_ARB_sparse_texture_clamp : enable
layout(set = 0, binding = 0) uniform sampler2D colourMap;
layout(set = 0, binding = 1) uniform sampler2DShadow shadowMap;
layout(set = 0, binding = 2) uniform samplerCubeArrayShadow cubeShadows;
layout(set = 0, binding = 3) uniform sampler1DShadow lineShadow;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec4 c = texture(colourMap, uv);
  c += textureGradOffsetClampARB(colourMap, uv, vec2(0.125), vec2(0.25), ivec2(1, 2), 0.5);
  c.x += textureProj(shadowMap, vec4(uv, 0.5, 2.0));
  c.y += texture(cubeShadows, vec4(uv, 1.0, 3.0), 0.25);
  c.z += texture(lineShadow, vec3(uv.x, 0.0, 0.75));
  c += textureGather(shadowMap, uv, 0.625);
  c += textureLod(colourMap, uv, 1.5);
  colour = c;
}

// texture: the local sampled image and the coordinate.
// CHECK: [[PAIR:%[0-9]+]] = insertvalue %samplerImagePairLocal_s2d {{.*}}, %sampler addrspace(31)* {{.*}}, 1, 0
// CHECK-NEXT: call {{.*}}<4 x float> @_Z7texture16sampledImage_s2dDv2_f(%samplerImagePairLocal_s2d [[PAIR]], <2 x float> %{{[^)]*}})

// Grad, Offset and Clamp: dx, dy, offset, then the minimum level.
// CHECK: call {{.*}} @_Z22textureGradOffsetClamp16sampledImage_s2dDv2_fDv2_fDv2_fDv2_if({{.*}}, <2 x float> %{{[^,]*}}, <2 x float> <float 1.250000e-01, float 1.250000e-01>, <2 x float> <float 2.500000e-01, float 2.500000e-01>, <2 x i32> <i32 1, i32 2>, float 5.000000e-01)

// textureProj with a depth reference: (s, t, q) widened to four lanes, then
// (s, t, Dref, q); the reference is not passed apart.
// CHECK: [[DREF:%R-[0-9]+]] = extractelement <4 x float> [[P:%R-[0-9]+]], i32 2
// CHECK: [[WIDE:%[0-9]+]] = shufflevector <4 x float> {{%R-[0-9]+}}, <4 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 2>
// CHECK-NEXT: [[HOLE:%[0-9]+]] = shufflevector <4 x float> [[WIDE]], <4 x float> undef, <4 x i32> <i32 0, i32 1, i32 4, i32 3>
// CHECK-NEXT: [[MERGED:%[0-9]+]] = insertelement <4 x float> [[HOLE]], float [[DREF]], i32 2
// CHECK-NEXT: call {{.*}} float @_Z11textureProj17sampledImage_s2dSDv4_f(%samplerImagePairLocal_s2dS %{{[0-9]+}}, <4 x float> [[MERGED]])

// A cube array keeps its four lanes and the reference apart.
// CHECK: call {{.*}} float @_Z7texture17sampledImage_scASDv4_ff(%samplerImagePairLocal_scAS %{{[0-9]+}}, <4 x float> %R-{{[0-9]+}}, float 2.500000e-01)

// 1D: (x, Dref) in two lanes.
// CHECK: [[LINE:%[0-9]+]] = shufflevector <3 x float> {{%R-[0-9]+}}, <3 x float> undef, <2 x i32> <i32 0, i32 3>
// CHECK-NEXT: [[LINEDREF:%[0-9]+]] = insertelement <2 x float> [[LINE]], float %R-{{[0-9]+}}, i32 1
// CHECK-NEXT: call {{.*}} float @_Z7texture17sampledImage_s1dSDv2_f(%samplerImagePairLocal_s1dS %{{[0-9]+}}, <2 x float> [[LINEDREF]])

// textureGather with a reference: merged and passed again.
// CHECK: [[GATHER:%[0-9]+]] = insertelement <3 x float> %{{[0-9]+}}, float 6.250000e-01, i32 2
// CHECK-NEXT: call {{.*}} <4 x float> @_Z13textureGather17sampledImage_s2dSDv3_ff(%samplerImagePairLocal_s2dS %{{[0-9]+}}, <3 x float> [[GATHER]], float 6.250000e-01)

// An explicit level: "Lod", the level last.
// CHECK: call {{.*}} <4 x float> @_Z10textureLod16sampledImage_s2dDv2_ff(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %R-{{[0-9]+}}, float 1.500000e+00)

// Implicit levels are convergent; explicit ones, gathers and Grad are not.
// CHECK-DAG: declare <4 x float> @_Z7texture16sampledImage_s2dDv2_f({{.*}}) #[[IMPLICIT:[0-9]+]]
// CHECK-DAG: declare float @_Z11textureProj17sampledImage_s2dSDv4_f({{.*}}) #[[IMPLICIT]]
// CHECK-DAG: declare <4 x float> @_Z22textureGradOffsetClamp{{.*}} #[[EXPLICIT:[0-9]+]]
// CHECK-DAG: declare <4 x float> @_Z13textureGather{{.*}} #[[EXPLICIT]]
// CHECK-DAG: declare <4 x float> @_Z10textureLod{{.*}} #[[EXPLICIT]]
// CHECK-DAG: attributes #[[IMPLICIT]] = { convergent nounwind readonly }
// CHECK-DAG: attributes #[[EXPLICIT]] = { nounwind readonly }
