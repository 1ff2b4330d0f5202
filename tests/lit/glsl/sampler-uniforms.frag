// Sampler uniforms are sampler-image pairs named after the sampler side;
// an array of them wraps each pair in an element struct.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision mediump float;
uniform sampler2D single;
uniform highp isampler2DArray many[2];
layout(location = 0) out vec4 color;
void main() {}

// CHECK-DAG: %samplerImagePair_s2d = type <{ %sampler_s2d, %image_I2d }>
// CHECK-DAG: %samplerImagePair_is2dA = type <{ %sampler_is2dA, %image_iI2dA }>
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = external addrspace(10) constant %samplerImagePair_s2d
// CHECK-DAG: @_I9[[MANY:v[0-9a-f]{8}]] = external addrspace(10) constant [2 x { %samplerImagePair_is2dA }]
// CHECK-DAG: ![[MANY]].X.0 = !{!{{[0-9]+}}}
