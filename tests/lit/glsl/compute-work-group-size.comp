// The context set-up fixes the work-group size: the size queries of the
// global invocation id become constants, "GLSL.API.work_group_size" holds
// the size and the total-size anchor is gone, so the shader builds.
// RUN: %pxc %s --print-ir=context | FileCheck %s
// RUN: %pxc %s
#version 430
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) buffer B { uint data[]; };
void main() { data[gl_LocalInvocationIndex] = gl_GlobalInvocationID.x; }

// CHECK-LABEL: define void @glsl_main()
// CHECK-NOT: VEM::GetLocalWorkgroupSize
// CHECK-NOT: call void @"VEM::Anchor
// CHECK: mul i32 8,
// CHECK: mul i32 8,
// CHECK: mul i32 1,
// CHECK-NOT: VEM::GetLocalWorkgroupSize
// CHECK: !GLSL.API.work_group_size = !{![[SIZE:[0-9]+]]}
// CHECK: ![[SIZE]] = !{!"8", !"8", !"1"}
