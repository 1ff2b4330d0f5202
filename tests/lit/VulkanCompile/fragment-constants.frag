// A fragment program keeps the 32 constant words the driver reserves (its
// 12 fixed words among them) ahead of its own, ends in the epilogue's last
// opcode, and reads its own constants past them.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 0.25, 1.0, 1.0); }

// CHECK: program kind 0 word528 704
// CHECK-NEXT: flagsA 0x4000304c flagsB 0x00000010
// CHECK: instructions [[N:[0-9]+]] written {{[0-9]+}} constants 36
// CHECK: insts [[N]]
// CHECK: mov 6:0.x(t0), 2:8.xxxx(t0 b18)
// CHECK-NOT: 2:{{[0-7]}}.{{.*}} b18
