// A compute shader that declares all three local sizes: the module carries
// the work-group size; one that declares two of them does not.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: sed -e 's/, local_size_z = 4//' %s > %t.comp
// RUN: %pxc %t.comp --print-ir=translation | FileCheck %s --check-prefix=PARTIAL
// RUN: %pxc %s --print-ir=writer | FileCheck %s --check-prefix=LATER
#version 430
layout(local_size_x = 2, local_size_y = 3, local_size_z = 4) in;
void main() {}

// CHECK: define void @glsl_main()
// CHECK-DAG: !glsl.shader_type = !{![[TYPE:[0-9]+]]}
// CHECK-DAG: ![[TYPE]] = !{!"GLCompute"}
// CHECK-DAG: !GLSL.API.work_group_size = !{![[SIZE:[0-9]+]]}
// CHECK-DAG: ![[SIZE]] = !{!"2", !"3", !"4"}
// PARTIAL-NOT: GLSL.API.work_group_size
// LATER: define void @glsl_main()
