// An out or inout argument that is a swizzle of a local vector copied
// from a uniform writes back into the local vector, never into the
// uniform it was read from: v = (u.x, 8, u.z, 7) and w.y takes modf's
// integral part.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: sed -e 's/^#version 300 es/#version 330/' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 300 es
precision highp float;
uniform vec4 u;
uniform vec4 s;
layout(location = 0) out vec4 o;
layout(location = 1) out vec4 q;
void f(out vec2 a) { a = vec2(7.0, 8.0); }
void main() {
  vec4 v = u;
  f(v.wy);
  o = v;
  vec4 w = s;
  q.x = modf(2.5, w.y);
  q.yzw = w.yzw;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         %[[U:[0-9]+]] = load <4 x float>, <4 x float> addrspace(10)*
// CHECK:         call void @f(<2 x float>* %[[COPY:[0-9]+]])
// CHECK-NEXT:    %[[A:[0-9]+]] = load <2 x float>, <2 x float>* %[[COPY]]
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         %[[A0:[0-9]+]] = extractelement <2 x float> %[[A]], i32 0
// CHECK-NEXT:    %[[W:[0-9]+]] = insertelement <4 x float> %[[U]], float %[[A0]], i32 3
// CHECK-NEXT:    %[[A1:[0-9]+]] = extractelement <2 x float> %[[A]], i32 1
// CHECK-NEXT:    %[[V:[0-9]+]] = insertelement <4 x float> %[[W]], float %[[A1]], i32 1
// CHECK-NEXT:    store <4 x float> %[[V]], <4 x float> addrspace(15)*
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         %[[S:[0-9]+]] = load <4 x float>, <4 x float> addrspace(10)*
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         call {{.*}}@_Z4modffPf(
// CHECK-NEXT:    %[[I:[0-9]+]] = load float, float*
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         insertelement <4 x float> %[[S]], float %[[I]], i32 1
// CHECK-NOT:     store {{.*}} addrspace(10)*
// CHECK:         ret void
