// A vertex input at or past gl_MaxVertexAttribs (64 here) has no attribute
// the driver could fetch for it: the code generator refuses the shader
// (it had read it from the register of its rank, as if it fitted). GLSL
// 4.30 section 4.4.1 makes this a link-time rule, so the compile-only
// check still takes the shader.
// RUN: not %pxc %s 2>&1 | FileCheck %s --check-prefix=PAST
// RUN: sed -e 's/location = 64) in vec4 a;/location = 62) in vec4 a[3];/' %s > %t.array.vert
// RUN: not %pxc %t.array.vert 2>&1 | FileCheck %s --check-prefix=ARRAY
// RUN: sed -e 's/#version 430/#version 310 es/' -e 's/location = 64/location = 4095/' %s > %t.es.vert
// RUN: not %pxc %t.es.vert 2>&1 | FileCheck %s --check-prefix=ES
// RUN: sed -e 's/location = 64/location = 63/' %s > %t.last.vert
// RUN: %pxc %t.last.vert 2>&1 | FileCheck %s --check-prefix=LAST
// RUN: %glslpp %s
// PAST: ERROR: 'a' : vertex input takes locations 64 to 64, but gl_MaxVertexAttribs is 64
// ARRAY: ERROR: 'a' : vertex input takes locations 62 to 64, but gl_MaxVertexAttribs is 64
// ES: ERROR: 'a' : vertex input takes locations 4095 to 4095, but gl_MaxVertexAttribs is 64
// LAST-NOT: ERROR
// LAST: insts
#version 430
layout(location = 64) in vec4 a;
void main() { gl_Position = vec4(1.0) + a[0]; }
