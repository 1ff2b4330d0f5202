// A module that a step not built yet would rewrite is refused with that
// step's name, and pxc exits with status 1.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s
#version 450
layout(local_size_x = 1) in;
layout(push_constant) uniform Push { float value; } push;
shared float cell;
void main() { cell = push.value; }

// CHECK: pxc: error: {{.*}}.spv: Internal error: the SPIR-V transformation step renamePushConstant() is not built.
