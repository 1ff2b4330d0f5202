// A module that a step not built yet would rewrite is refused with that
// step's name, and pxc exits with status 1.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s
#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform sampler2D image;
shared vec4 cell;
void main() { cell = texelFetch(image, ivec2(0), 0); }

// CHECK: pxc: error: {{.*}}.spv: Internal error: the SPIR-V transformation step markOpSampleImageAsRelaxed() is not built.
