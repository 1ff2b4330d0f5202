// A miss shader writes a relaxed colour back through two user-data words.
// RUN: glslangValidator -V --target-env vulkan1.2 %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 460
#extension GL_EXT_ray_tracing : require
layout(location = 0) rayPayloadInEXT mediump vec4 colour;
void main() { colour = vec4(0.0, 0.0, 1.0, 1.0); }

// CHECK: program kind 10
// CHECK: insts

// IR: call [2 x i32] @"{{.*}}VEM::ReadUserData8{{.*}}"(i32 0, i32 0, i32 0)
// IR: call void @"{{.*}}VEM::WriteUserData{{.*}}"(i32 0, i32 0, i32 0, [2 x i32]
