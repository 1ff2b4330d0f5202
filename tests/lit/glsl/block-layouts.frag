// Arrays and matrices in blocks: std430 float[3] is [3 x { float }],
// std140 float[3] pads every element to four words, and a row_major
// mat2x3 is laid out as its transpose "m3x2std140" (glslang: r at byte 48).
// A block without an instance name gets one block global ("_I9b" + the
// block's key) made through an internal symbol.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision mediump float;
layout(std140) uniform N { float x; mat2 y; };
layout(std430) buffer Q { float f[3]; };
layout(std140) uniform R { float g[3]; layout(row_major) mat2x3 r; } rr;
layout(location = 0) out vec4 color;
void main() {}

// CHECK-DAG: %m3x2std140 = type { [3 x { <2 x float>, %pd, %pd }] }
// CHECK-DAG: @_I9[[N:b[0-9a-f]{8}]] = external addrspace(10) constant <{ float, %pd, %pd, %pd, %m2x2std140 }>
// CHECK-DAG: @_I9[[Q:b[0-9a-f]{8}]] = external addrspace(1) global <{ [3 x { float }] }>
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = external addrspace(10) constant <{ [3 x { float, %pd, %pd, %pd }], %m3x2std140 }>
// CHECK-DAG: ![[N]] = !{!{{[0-9]+}}}
// CHECK-DAG: ![[N]].4 = !{!{{[0-9]+}}}
// The array member has its element record.
// CHECK-DAG: ![[Q]].0.X.0 = !{!{{[0-9]+}}}
