// gl_Position gets (-inf, -inf, 0, 1) at the start of main unless the
// shader writes it on its only path; a desktop shader that never writes
// gl_PointSize gets the default point size at its return, an ES one not.
// RUN: %pxc %s --print-ir=context | FileCheck %s --check-prefix=BRANCH
// RUN: sed -e 's/if (pos.x > 0.0) //' %s > %t.straight.vert
// RUN: %pxc %t.straight.vert --print-ir=context | FileCheck %s --check-prefix=STRAIGHT
// RUN: sed -e 's/#version 430/#version 300 es/' %s > %t.es.vert
// RUN: %pxc %t.es.vert --es --print-ir=context | FileCheck %s --check-prefix=ES
// RUN: %pxc %s
#version 430
in vec4 pos;
void main() { if (pos.x > 0.0) gl_Position = pos; }

// BRANCH-LABEL: define void @glsl_main()
// BRANCH-NEXT:  store <4 x float> <float 0xFFF0000000000000, float 0xFFF0000000000000, float 0.000000e+00, float 1.000000e+00>, <4 x float> addrspace(13)* @[[POS:_I9v[0-9a-f]+]]
// BRANCH:       store <4 x float> %{{[0-9]+}}, <4 x float> addrspace(13)* @[[POS]]
// BRANCH:       %[[SIZE:[0-9]+]] = load float, float addrspace(10)* @{{_I9v[0-9a-f]+}}
// BRANCH-NEXT:  store float %[[SIZE]], float addrspace(13)*
// BRANCH-NEXT:  ret void
// BRANCH: !GLSL.PackedVertexOutput = !{}
// BRANCH: !GLSL.ReserveAllocateGLPosition = !{}

// STRAIGHT-LABEL: define void @glsl_main()
// STRAIGHT-NOT:   0xFFF0000000000000
// STRAIGHT:       ret void

// ES-LABEL: define void @glsl_main()
// ES-NEXT:  store <4 x float> <float 0xFFF0000000000000
// ES-NOT:   store float
// ES:       ret void
