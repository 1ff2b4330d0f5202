// A layered-viewport geometry shader on a vertex stream: the stream is the
// first operand of "VEM::EmitStreamVertexi" (the writer reads it there as a
// constant), the written viewport index variable follows it, and
// EndStreamPrimitive becomes "VEM::EndStreamPrimitive" with its stream. The
// whole compile, the writer included, succeeds.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline > /dev/null
// RUN: %pxc %s --print-ir=context > /dev/null
// RUN: %pxc %s --print-ir=writer | FileCheck %s --check-prefix=WRITER
#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 6) out;
layout(stream = 1) out vec4 color;
in vec4 vcolor[];
uniform int viewports;
void main() {
  for (int v = 0; v < viewports; ++v) {
    for (int i = 0; i < 3; ++i) {
      gl_ViewportIndex = v;
      gl_Position = gl_in[i].gl_Position;
      color = vcolor[i];
      EmitStreamVertex(1);
    }
    EndStreamPrimitive(1);
  }
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      %[[VIEWPORT:[0-9]+]] = load i32, i32 addrspace(13)* @_I9[[GLVIEWPORT:v[0-9a-f]+]]
// CHECK-NEXT: store i32 %[[VIEWPORT]], i32 addrspace(13)* @_I9[[QZMVIEWPORT:v[0-9a-f]+]]
// CHECK:      call void @"VEM::EmitStreamVertexi"(i32 1, i32 addrspace(13)* @_I9[[GLVIEWPORT]])
// CHECK:      call void @"VEM::EndStreamPrimitive"(i32 1)
// CHECK-NOT:  EndStreamPrimitivei
// WRITER-LABEL: define void @glsl_main()
// WRITER:     call void @"VEM::EmitStreamVertexi"(i32 1,
// WRITER:     call void @"VEM::EndStreamPrimitive"(i32 1)
