// Resource variables. Each storage buffer gets its own alias scope, and its
// accesses are "noalias" to the other buffers' scopes; the storage images
// of formats R64i and Rg32i both get format code 32 (kind 36) in their
// variable information, beside their set (kind 12) and register slot
// (kind 9).
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --print-ir=translation %t.spv > %t.ll
// RUN: llvm-as-14 %t.ll -o /dev/null
// RUN: FileCheck %s < %t.ll
#version 450
#extension GL_EXT_shader_image_int64 : enable
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : enable
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer First { uint a[]; } first;
layout(std430, binding = 1) buffer Second { uint b[]; } second;
layout(set = 1, binding = 2, r64i) uniform i64image2D wide;
layout(set = 1, binding = 3, rg32i) uniform iimage2D pair;
void main() {
  first.a[0] = second.b[1];
  imageStore(pair, ivec2(0), imageLoad(pair, ivec2(1)));
  first.a[1] = uint(imageLoad(wide, ivec2(0)).x);
}

// CHECK-LABEL: define void @_Z4main()
// CHECK: load i32, i32 addrspace(1)* %{{[^ ]+}}, align 4, !alias.scope ![[SECOND:[0-9]+]], !noalias ![[FIRST:[0-9]+]]
// CHECK: store i32 %{{[^ ]+}}, i32 addrspace(1)* %{{[^ ]+}}, align 4, !alias.scope ![[FIRST]], !noalias ![[SECOND]]
// CHECK: !pair = !{![[PAIR:[0-9]+]]}
// CHECK: !wide = !{![[WIDE:[0-9]+]]}
// CHECK: ![[PAIR]] = !{!"0", !"0", ![[PAIRINFO:[0-9]+]]}
// CHECK: ![[PAIRINFO]] = !{![[SLOT:[0-9]+]], ![[SET:[0-9]+]], ![[FORMAT:[0-9]+]]}
// CHECK: ![[SLOT]] = !{!"9", !"256", !"1"}
// CHECK: ![[SET]] = !{!"12", !"1", !"1"}
// CHECK: ![[FORMAT]] = !{!"36", !"32", !"1"}
// CHECK: ![[WIDE]] = !{!"0", !"0", ![[WIDEINFO:[0-9]+]]}
// CHECK: ![[WIDEINFO]] = !{!{{[0-9]+}}, ![[SET]], ![[FORMAT]]}
// CHECK: ![[FIRST]] = !{![[FIRSTSCOPE:[0-9]+]]}
// CHECK: ![[FIRSTSCOPE]] = !{!"AliasScopefirst", ![[DOMAIN:[0-9]+]]}
// CHECK: ![[DOMAIN]] = !{!"AliasDomainGlobal"}
// CHECK: ![[SECOND]] = !{![[SECONDSCOPE:[0-9]+]]}
// CHECK: ![[SECONDSCOPE]] = !{!"AliasScopesecond", ![[DOMAIN]]}
