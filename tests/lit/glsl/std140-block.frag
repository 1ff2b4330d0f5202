// A std140 uniform block: a at word 0, b at 2, c at 4 and m at 8 as
// "m2x2std140", 16 words. glslangValidator -l -q reflects the same block
// at byte offsets 0, 8, 16 and 32, size 64. The block lives in address
// space 10 as an external constant with its records under its key.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision mediump float;
layout(std140) uniform B { float a; vec2 b; float c; mat2 m; } blk;
layout(location = 0) out vec4 color;
void main() {}

// CHECK-DAG: %pd = type <{ i32 }>
// CHECK-DAG: %m2x2std140 = type { [2 x { <2 x float>, %pd, %pd }] }
// CHECK-DAG: @_I9[[B:v[0-9a-f]{8}]] = external addrspace(10) constant <{ float, %pd, <2 x float>, float, %pd, %pd, %pd, %m2x2std140 }>
// CHECK-DAG: @_I9[[C:v[0-9a-f]{8}]] = external addrspace(15) global <4 x float>
// CHECK-DAG: ![[B]] = !{![[TOP:[0-9]+]]}
// CHECK-DAG: ![[B]].0 = !{![[MEMBER:[0-9]+]]}
// CHECK-DAG: ![[B]].2 = !{![[MEMBER]]}
// CHECK-DAG: ![[B]].3 = !{![[MEMBER]]}
// CHECK-DAG: ![[B]].7 = !{!{{[0-9]+}}}
// The block's entries: std140, column_major, align (unset), binding
// (unset), then its precision.
// CHECK-DAG: ![[TOP]] = !{!"0", !"0", ![[ENTRIES:[0-9]+]]}
// CHECK-DAG: ![[ENTRIES]] = !{![[STD140:[0-9]+]], ![[COLUMN:[0-9]+]], ![[ALIGN:[0-9]+]], ![[BINDING:[0-9]+]], !{{[0-9]+}}}
// CHECK-DAG: ![[STD140]] = !{!"3", !"0", !"1"}
// CHECK-DAG: ![[COLUMN]] = !{!"6", !"0", !"1"}
// CHECK-DAG: ![[ALIGN]] = !{!"11", !"0", !"0"}
// CHECK-DAG: ![[BINDING]] = !{!"9", !"0", !"0"}
// A member names its block as its parent.
// CHECK-DAG: ![[MEMBER]] = !{!"0", !"{{[1-9][0-9]*}}", !{{[0-9]+}}}
