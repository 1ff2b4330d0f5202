// A compute shader that no unbuilt step refuses becomes a program: its
// work group, the large-group flag and the writer's instructions.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// With source text the program says so and keeps it.
// RUN: glslangValidator -V -g %s -o %t.g.spv > /dev/null
// RUN: %pxc --vulkan %t.g.spv | FileCheck %s --check-prefix=SOURCE
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
// RUN: %pxc --vulkan --print-ir=translation --spec 3=5 %t.spv | FileCheck %s --check-prefix=SPEC
// RUN: %pxc --vulkan --dump-spirv-model=steps --steps=5-6 %t.spv | FileCheck %s --check-prefix=STEPS
#version 450
layout(local_size_x = 8, local_size_y = 8, local_size_z = 2) in;
layout(constant_id = 3) const int scale = 3;
shared float cells[4];
void main() { cells[1] = 2.0 * float(scale); }

// CHECK: program kind 3 word528 2048
// CHECK-NEXT: flagsA 0x4001300c flagsB 0x00000010
// CHECK-NEXT: workgroup 8 8 2
// CHECK: insts
// CHECK: ret

// SOURCE: flagsA 0x4001300c flagsB 0x00010010

// IR: ModuleID = 'SpvModule'
// IR: define {{.*}}main()
// IR: store float 6.000000e+00

// SPEC: store float 1.000000e+01

// STEPS: ; version
