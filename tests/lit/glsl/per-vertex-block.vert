// With outputs written to memory, the built-in outputs of gl_PerVertex are
// reached through one block variable named after the block's symbol id,
// in the address space of gl_Position; their own globals are gone. User
// outputs keep theirs.
// RUN: %pxc %s --outputs-to-memory --print-ir=context | FileCheck %s
// RUN: %pxc %s --print-ir=context | FileCheck %s --check-prefix=REGISTERS
// RUN: %pxc %s --outputs-to-memory
#version 430
in vec4 pos;
out vec3 col;
void main() { gl_Position = pos; gl_PointSize = 2.0; col = pos.xyz; }

// CHECK:       @"[[BLOCK:[0-9a-f]+_data]]" = external addrspace(13) global [[T:<{ <4 x float>, float, .* }>]]
// CHECK-NOT:   addrspace(13) global <4 x float>
// CHECK:       @_I9v{{[0-9a-f]+}} = external {{.*}}addrspace(13) global <3 x float>
// CHECK-LABEL: define void @glsl_main()
// CHECK:         store <4 x float> %{{[0-9]+}}, <4 x float> addrspace(13)* getelementptr inbounds ([[T]], [[T]] addrspace(13)* @"[[BLOCK]]", i32 0, i32 0)
// CHECK:         store float 2.000000e+00, float addrspace(13)* getelementptr inbounds ([[T]], [[T]] addrspace(13)* @"[[BLOCK]]", i32 0, i32 1)

// REGISTERS-NOT: _data"
// REGISTERS:     @_I9v{{[0-9a-f]+}} = external {{.*}}addrspace(13) global <4 x float>
