// A three-dimensional group is never reshaped: the size is recorded as
// declared.
// RUN: %pxc %s --print-ir=context | FileCheck %s
#version 430
layout(local_size_x = 4, local_size_y = 4, local_size_z = 2) in;
layout(std430, binding = 0) buffer B { uint data[]; };
void main() { data[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.z; }

// CHECK-NOT: VEM::GetLocalWorkgroupSize
// CHECK: !GLSL.API.work_group_size = !{![[SIZE:[0-9]+]]}
// CHECK: ![[SIZE]] = !{!"4", !"4", !"2"}
