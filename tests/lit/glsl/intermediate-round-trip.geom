// A compile writes its intermediate's module part; compiling again from it
// skips the translation and the first pipeline and gives the same module
// before the writer. A cut image fails the compile.
// RUN: %pxc %s --print-ir=writer --intermediate-out=%t.img > %t.sources.ll
// RUN: %pxc %s --print-ir=writer --intermediate-in=%t.img > %t.read.ll
// RUN: llvm-diff-14 %t.sources.ll %t.read.ll
// RUN: %pxc %s --print-ir=translation --intermediate-in=%t.img | FileCheck %s --allow-empty --check-prefix=SKIPPED
// RUN: head -c 40 %t.img > %t.cut
// RUN: not %pxc %s --intermediate-in=%t.cut 2>&1 | FileCheck %s --check-prefix=CUT
#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 worldNormal[];
out vec3 normal;
uniform int layer;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Layer = layer;
    normal = worldNormal[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}

// SKIPPED-NOT: define
// CUT: internal error
