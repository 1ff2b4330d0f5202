// A closest-hit shader reads its payload from user data when it starts and
// writes it back before it returns: a float and a bool in two words.
// RUN: glslangValidator -V --target-env vulkan1.2 %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 460
#extension GL_EXT_ray_tracing : require
struct Payload { float value; bool flag; };
layout(location = 0) rayPayloadInEXT Payload payload;
void main() {
  payload.value = 2.0 * payload.value;
  payload.flag = !payload.flag;
}

// CHECK: program kind 9
// CHECK: insts

// IR: call [2 x i32] @"{{.*}}VEM::ReadUserData8{{.*}}"(i32 0, i32 0, i32 0)
// IR: call void @"{{.*}}VEM::WriteUserData{{.*}}"(i32 0, i32 0, i32 0, [2 x i32]
// IR-NEXT: ret void
