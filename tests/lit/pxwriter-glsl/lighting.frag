// A fragment shader with a discard, a shadow comparison, the three
// interpolation functions and sample-rate inputs: sampling (93 with the
// comparison flag, then the level form), the discard, interpolation at a
// sample, an offset and the centroid, derivatives, and the colour output
// in slots 0-3.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem:
#version 430
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec2 vUV;
layout(location = 2) centroid in vec3 vWorld;
layout(location = 0) out vec4 fragColor;
layout(binding = 1) uniform sampler2D albedo;
layout(binding = 2) uniform sampler2DShadow shadowMap;
layout(std140, binding = 0) uniform Light {
  vec4 lightDir;
  mat4 shadowMatrix;
  float alphaCutoff;
};
void main() {
  vec4 base = texture(albedo, vUV);
  if (base.a < alphaCutoff)
    discard;
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -lightDir.xyz), 0.0);
  vec4 sc = shadowMatrix * vec4(vWorld, 1.0);
  float lit = texture(shadowMap, sc.xyz / sc.w);
  vec3 sampled = interpolateAtSample(vWorld, gl_SampleID);
  vec3 offset = interpolateAtOffset(vWorld, vec2(0.25));
  vec3 centre = interpolateAtCentroid(vWorld);
  float edge = length(sampled - offset) + length(centre) * 0.0;
  vec2 d = dFdx(vUV) + dFdy(vUV) + textureLod(albedo, gl_SamplePosition, 0.0).xy;
  fragColor = vec4(base.rgb * diffuse * lit + vec3(edge) + vec3(d, 0.0), base.a);
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: resources 7
// CHECK: kind 1 reg 0 array 0 components 3/3 start 0
// CHECK-NEXT: kind 1 reg 1 array 0 components 2/2 start 4
// CHECK-NEXT: kind 1 reg 2 array 0 components 3/3 start 8
// CHECK-NEXT: kind 6 reg 0 array 0 components 4/4 start 0
// CHECK: outputs 4 slots, 1 mask words
// CHECK-NEXT: mask 0x0000000f
// CHECK: smp
// CHECK: discard
// CHECK: smp {{.*}} flags 0x8
// CHECK: interp.s
// CHECK-NEXT: interp.o
// CHECK-NEXT: interp.c
// CHECK: ddx
// CHECK-NEXT: ddy
// CHECK: smp.l
// CHECK: ret
