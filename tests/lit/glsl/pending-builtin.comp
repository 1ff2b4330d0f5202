// A built-in whose lowering the back end's road does not have yet stays a
// declared call after translation; the writer refuses the shader and the
// log names the call.
// RUN: not %pxc %s --print-ir=translation 2>/dev/null | FileCheck %s --check-prefix=IR
// RUN: not %pxc %s --print-ir=translation 2>&1 >/dev/null | FileCheck %s --check-prefix=LOG
#version 430
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) buffer B { uint data[]; };
void main() { data[gl_LocalInvocationIndex] = gl_GlobalInvocationID.x; }

// IR: call {{.*}} @"VEM::GetLocalWorkgroupSize"
// LOG: Unimplemented builtin VEM::GetLocalWorkgroupSize
