// An empty main: the module "glsl" on the zyt64 machine names the stage and
// verifies at every point of the driver (pxc exits 3 when it does not).
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s --print-ir=context | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s --print-ir=writer | FileCheck %s --check-prefix=LATER
#version 430
layout(points) in;
layout(points, max_vertices = 1) out;
void main() {}

// CHECK: ; ModuleID = 'glsl'
// CHECK: target datalayout = "{{.+}}"
// CHECK: target triple = "zyt64"
// CHECK: define void @glsl_main() #[[MAIN:[0-9]+]] {
// CHECK: ret void
// CHECK: attributes #[[MAIN]] = { noinline }
// CHECK-DAG: !glsl.shader_type = !{![[TYPE:[0-9]+]]}
// CHECK-DAG: ![[TYPE]] = !{!"Geometry"}
// CHECK-DAG: !glsl.language = !{![[LANGUAGE:[0-9]+]]}
// CHECK-DAG: ![[LANGUAGE]] = !{!"GLSL"}
// CHECK-DAG: !ModRef.NoAddressSpaceCast = !{}
// CHECK-DAG: !ModRef.NoFunctionRetruningPtr = !{}
// LATER: define void @glsl_main()
// LATER: !glsl.shader_type = !{![[TYPE:[0-9]+]]}
// LATER: ![[TYPE]] = !{!"Geometry"}
