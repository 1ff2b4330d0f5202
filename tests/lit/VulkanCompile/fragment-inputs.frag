// A fragment input gets a row per component register in the location and
// register maps; the output's registers form an output range.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
#version 450
layout(location = 1) in vec4 tint;
layout(location = 0) out vec4 colour;
void main() { colour = tint * 0.5; }

// CHECK: input-ranges: [0,4)
// CHECK-NEXT: output-ranges: [0,4)
// CHECK: entries 4
// CHECK-NEXT: 0: in source {{[0-9]+}} location 1 r0 component 0 of 4
// CHECK: 3: in source {{[0-9]+}} location 1 r3 component 3 of 4
// CHECK-NEXT: input-by-location: 4:0 5:1 6:2 7:3
