// A fragment program holds the 12 fixed constant words and ends in the
// epilogue's last opcode.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 0.25, 1.0, 1.0); }

// CHECK: program kind 0 word528 704
// CHECK-NEXT: flagsA 0x4000304c flagsB 0x00000010
// CHECK: instructions [[N:[0-9]+]] written {{[0-9]+}} constants 12
// CHECK: insts [[N]]
