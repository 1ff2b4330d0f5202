// Located fragment inputs get a row per component; a flat input's registers
// are flagged apart from the smooth ones, and an integer input is flat too.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: glslangValidator -V -DSMOOTH %s -o %t.smooth.spv > /dev/null
// RUN: %pxc --vulkan %t.smooth.spv | FileCheck %s --check-prefix=SMOOTH
// RUN: glslangValidator -V -DINTEGER %s -o %t.int.spv > /dev/null
// RUN: %pxc --vulkan %t.int.spv | FileCheck %s
#version 450
layout(location = 1) in vec4 tint;
#ifdef SMOOTH
layout(location = 2) in float index;
#elif defined(INTEGER)
layout(location = 2) flat in int index;
#else
layout(location = 2) flat in float index;
#endif
layout(location = 0) out vec4 colour;
void main() { colour = tint * float(index); }

// CHECK: program kind 0
// CHECK: input-ranges: [0,4) [4,5)
// CHECK-NEXT: output-ranges: [0,4)
// CHECK-NEXT: register-flags: 0:0x11 1:0x41
// CHECK: entries 5
// CHECK-NEXT: 0: in source [[TINT:[0-9]+]] location 1 r0 component 0 of 4
// CHECK: 3: in source [[TINT]] location 1 r3 component 3 of 4
// CHECK-NEXT: 4: in source {{[0-9]+}} location 2 r4 component 0 of 1
// CHECK-NEXT: input-by-location: 4:0 5:1 6:2 7:3 8:4

// SMOOTH: register-flags: 0:0x11 1:0x11
