// A geometry shader emitting to two vertex streams (opcode 214 with the
// stream number) and ending the primitive.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem:
#version 430
layout(points) in;
layout(points, max_vertices = 4) out;
layout(stream = 0, location = 0) out vec4 colour;
layout(stream = 1, location = 1) out vec4 captured;
layout(location = 0) in vec4 vColour[];
void main() {
  for (int i = 0; i < 2; ++i) {
    gl_Position = gl_in[0].gl_Position + vec4(float(i), 0.0, 0.0, 0.0);
    colour = vColour[0];
    EmitStreamVertex(0);
    captured = vColour[0] * float(i);
    EmitStreamVertex(1);
  }
  EndPrimitive();
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: emit.s 15:0x0.xxxx(t5)
// CHECK: emit.s 15:0x1.xxxx(t5)
// CHECK: emit.s 15:0x0.xxxx(t5)
// CHECK: emit.s 15:0x1.xxxx(t5)
// CHECK: endprim
// CHECK: ret
