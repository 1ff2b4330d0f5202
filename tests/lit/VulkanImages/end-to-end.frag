// Shaders with samplers of every shape go through the whole compile, with
// and without the image steps, and the listing shows the writer's sampling
// instructions: plain, explicit level, gradients, gathers with and without
// a reference.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan %no-image-steps %t.spv | FileCheck %s
#version 450
#extension GL_ARB_sparse_texture2 : enable
layout(set = 0, binding = 0) uniform sampler2D albedo;
layout(set = 0, binding = 1) uniform sampler3D volume;
layout(set = 0, binding = 2) uniform samplerCube sky;
layout(set = 0, binding = 3) uniform sampler2DArray layers;
layout(set = 0, binding = 4) uniform sampler2DShadow shadowMap;
layout(set = 0, binding = 5) uniform samplerCubeShadow cubeShadow;
layout(set = 0, binding = 6) uniform sampler2DArrayShadow cascade;
layout(set = 0, binding = 7) uniform samplerBuffer weights;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec4 c = texture(albedo, uv);
  c += texture(volume, position);
  c += texture(sky, normalize(position));
  c += texture(layers, vec3(uv, 2.0));
  c += textureLod(albedo, uv, 2.0);
  c += textureGrad(albedo, uv, dFdx(uv), dFdy(uv));
  c += textureOffset(albedo, uv, ivec2(1, -1));
  c += textureLodOffset(layers, vec3(uv, 1.0), 0.5, ivec2(2, 0));
  c += textureGather(albedo, uv, 1);
  c += textureGather(shadowMap, uv, 0.5);
  c.x *= texture(shadowMap, vec3(uv, 0.5));
  c.y *= texture(cubeShadow, vec4(position, 0.25));
  c.z *= texture(cascade, vec4(uv, 1.0, 0.75));
  c.w *= textureProj(shadowMap, vec4(uv, 0.5, 2.0));
  c += texelFetch(albedo, ivec2(uv * 64.0), 0);
  c += texelFetch(weights, int(uv.x * 16.0));
  vec4 texel;
  if (sparseTexelsResidentARB(sparseTextureARB(albedo, uv, texel)))
    c += texel;
  colour = c;
}

// CHECK: program kind 0
// CHECK-DAG: : smp {{.*}}
// CHECK-DAG: : smp.l {{.*}}
// CHECK-DAG: : smp.g {{.*}}
// CHECK-DAG: : gather {{.*}}
// CHECK-DAG: : gatherc {{.*}}
