// A std140 mat2 ("m2x2std140", each column padded to four words) copied
// into a std430 block becomes the plain matrix through "_Z12layoutStd430"
// with the mangled std140 type; the built-in writer gives that function a
// body reading its argument by value, and the whole compile succeeds. A
// std140 mat3 already has the plain layout and is loaded as it is.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
layout(local_size_x = 1) in;
layout(std140) uniform U { mat2 m; mat3 n; } u;
layout(std430) buffer B { mat2 m; vec3 v; } b;
void main() {
  b.m = u.m;
  mat3 l = u.n;
  b.v = l[1];
}

// CHECK-DAG:   %m2x2std140 = type { [2 x { <2 x float>, %pd, %pd }] }
// CHECK-DAG:   %m2x2 = type { [2 x { <2 x float> }] }
// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[M:[0-9]+]] = load %m2x2std140
// CHECK-NEXT:    %[[PLAIN:[0-9]+]] = {{(tail )?}}call %m2x2 @_Z12layoutStd43010m2x2std140(%m2x2std140 %[[M]])
// CHECK-NEXT:    store %m2x2 %[[PLAIN]], %m2x2 addrspace(1)*
// CHECK-NEXT:    %[[N:[0-9]+]] = load %m3x3, %m3x3 addrspace(10)*
// CHECK-NEXT:    store %m3x3 %[[N]], %m3x3* %[[L:_I9v[0-9a-f]+]]
// CHECK-NEXT:    %[[COLUMN:[0-9]+]] = getelementptr %m3x3, %m3x3* %[[L]], i32 0, i32 0, i32 1, i32 0
// CHECK-NEXT:    %[[V:[0-9]+]] = load <3 x float>, <3 x float>* %[[COLUMN]]
// CHECK-NEXT:    store <3 x float> %[[V]], <3 x float> addrspace(1)*
// CHECK:         ret void
// CHECK-DAG:   declare %m2x2 @_Z12layoutStd43010m2x2std140(%m2x2std140)
