// Before every emitted vertex a geometry shader clamps its layer into the
// hardware's (0 .. threshold, signed) and copies a written viewport index;
// gl_in reads go through "VEM::MOVVI" with the vertex and the word offset.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline > /dev/null
// RUN: %pxc %s --print-ir=context > /dev/null
// RUN: %pxc %s --print-ir=writer > /dev/null
// RUN: not %pxc %s --geometry-input-limit=1 --print-ir=translation 2>&1 | FileCheck %s --check-prefix=BEYOND
#version 430
layout(lines) in;
layout(line_strip, max_vertices = 2) out;
uniform int layer;
void main() {
  gl_Layer = layer;
  gl_Position = gl_in[1].gl_Position;
  EmitVertex();
  gl_Position = gl_in[0].gl_Position;
  EmitVertex();
  EndPrimitive();
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      call {{.*}}<4 x float> @"VEM::MOVVI{{[.0-9]*}}"(i32 1, i32 %{{[0-9]+}})
// CHECK:      %[[LAYER:[0-9]+]] = load i32, i32 addrspace(13)* @_I9[[GLLAYER:v[0-9a-f]+]]
// CHECK-NEXT: %[[THRESHOLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT: %[[POSITIVE:[0-9]+]] = icmp sgt i32 %[[LAYER]], 0
// CHECK-NEXT: %[[LOW:[0-9]+]] = select i1 %[[POSITIVE]], i32 %[[LAYER]], i32 0
// CHECK-NEXT: %[[BELOW:[0-9]+]] = icmp slt i32 %[[LOW]], %[[THRESHOLD]]
// CHECK-NEXT: %[[CLAMPED:[0-9]+]] = select i1 %[[BELOW]], i32 %[[LOW]], i32 %[[THRESHOLD]]
// CHECK-NEXT: store i32 %[[CLAMPED]], i32 addrspace(13)*
// CHECK-NEXT: call void @"VEM::EmitVertex"()
// CHECK:      call {{.*}}<4 x float> @"VEM::MOVVI{{[.0-9]*}}"(i32 0,
// CHECK:      icmp sgt i32
// CHECK:      call void @"VEM::EmitVertex"()
// CHECK-NEXT: call void @"VEM::EndPrimitive"()
// BEYOND: a geometry shader input is read at a vertex index beyond the input primitive
