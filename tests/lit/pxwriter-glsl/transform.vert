// A vertex shader transforming a position and a normal by a uniform block:
// its inputs are read from the vertex-input registers, its outputs written
// to the vertex-output ones, the block (at binding 0) read from the default
// constant words.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem:
#version 430
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUV;
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec2 vUV;
layout(location = 2) out vec3 vWorld;
layout(std140, binding = 0) uniform Transforms {
  mat4 model;
  mat4 viewProjection;
  mat3 normalMatrix;
};
void main() {
  vec4 world = model * vec4(inPosition, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(normalMatrix * inNormal);
  vUV = inUV;
  gl_Position = viewProjection * world;
  gl_PointSize = 1.0;
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: resources 9
// CHECK-NEXT: bank 0 kind 2 reg 0 array 0 components 44/44
// CHECK-NEXT: kind 11 reg 0 array 0 components 3/3 start 0
// CHECK-NEXT: kind 11 reg 1 array 0 components 3/3 start 4
// CHECK-NEXT: kind 11 reg 2 array 0 components 2/2 start 8
// CHECK-NEXT: kind 12 reg 0 array 0 components 4/4 start 0
// CHECK: outputs 0 slots, 0 mask words
// CHECK: dp3
// CHECK: rsq
// CHECK: ret
