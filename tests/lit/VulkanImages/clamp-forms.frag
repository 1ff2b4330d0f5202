// The sampling forms with a level-of-detail clamp go through the whole
// compile: each reaches the body of the form without the clamp, and the
// writer's sampling instruction carries the clamp (0.5) in its slot.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
// RUN: %pxc --vulkan %t.spv | FileCheck %s
#version 450
#extension GL_ARB_sparse_texture_clamp : require
layout(set = 0, binding = 0) uniform sampler2D albedo;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec4 c = textureClampARB(albedo, uv, 0.5);
  c += textureOffsetClampARB(albedo, uv, ivec2(1, 0), 0.5);
  c += textureGradClampARB(albedo, uv, vec2(0.125), vec2(0.25), 0.5);
  c += textureGradOffsetClampARB(albedo, uv, vec2(0.125), vec2(0.25), ivec2(1, 0), 0.5);
  colour = c;
}

// IR-DAG: call {{.*}} @_Z12textureClamp16sampledImage_s2d
// IR-DAG: call {{.*}} @_Z18textureOffsetClamp16sampledImage_s2d
// IR-DAG: call {{.*}} @_Z16textureGradClamp16sampledImage_s2d
// IR-DAG: call {{.*}} @_Z22textureGradOffsetClamp16sampledImage_s2d

// The offset word (0 without an offset), then the clamp.
// CHECK: program kind 0
// CHECK: : smp.cl {{.*}}, 15:0x0.xxxx(t5), 15:0x3f000000.xxxx(t0),
// CHECK: : smp.cl {{.*}}, 15:0x1.xxxx(t5), 15:0x3f000000.xxxx(t0),
// CHECK: : smp.g.cl {{.*}}, 15:0x3e000000.xxxx(t0), 15:0x3e800000.xxxx(t0), 15:0x0.xxxx(t5), 15:0x3f000000.xxxx(t0),
// CHECK: : smp.g.cl {{.*}}, 15:0x3e000000.xxxx(t0), 15:0x3e800000.xxxx(t0), 15:0x1.xxxx(t5), 15:0x3f000000.xxxx(t0),
