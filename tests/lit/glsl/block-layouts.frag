// Values between block layouts. The std140 matrix m ("m3x2std140") is read
// into a local mat3x2 through "_Z12layoutStd430" with the mangled std140
// type; the struct s, laid in declaration order at its std140 offsets (b
// at byte 8), is copied from that form member by member into the local's
// order, leaving the padding out; the row_major buffer matrix is read through a
// transpose of its stored shape and written back through a second one. The
// layout and transpose functions are declarations after translation; the
// built-in writer gives them bodies that take the matrix by value, and the
// whole compile succeeds.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
precision highp float;
struct S {
  float a;
  vec2 b;
};
layout(std140) uniform B {
  mat3x2 m;
  S s;
};
layout(std430, row_major) buffer R {
  mat2x3 rm;
};
layout(location = 0) out vec4 color;
void main() {
  mat3x2 local = m;
  S copy = s;
  mat2x3 t = rm;
  rm = t;
}

// CHECK-DAG:   %m3x2 = type { [3 x { <2 x float> }] }
// CHECK-DAG:   %m3x2std140 = type { [3 x { <2 x float>, %pd, %pd }] }
// CHECK-DAG:   %m2x3 = type { [2 x { <3 x float>, %pd }] }
// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[LOCAL:_I9v[0-9a-f]+]] = alloca %m3x2
// CHECK-NEXT:    %[[COPY:_I9v[0-9a-f]+]] = alloca <{ <2 x float>, float }>
// CHECK-NEXT:    %[[T:_I9v[0-9a-f]+]] = alloca %m2x3
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    %[[M:[0-9]+]] = load %m3x2std140
// CHECK-NEXT:    %[[PLAIN:[0-9]+]] = tail call %m3x2 @_Z12layoutStd43010m3x2std140(%m3x2std140 %[[M]])
// CHECK-NEXT:    store %m3x2 %[[PLAIN]], %m3x2* %[[LOCAL]]
// CHECK-NEXT:    %[[S:[0-9]+]] = load <{ float, %pd, <2 x float> }>
// CHECK-NEXT:    %[[A:[0-9]+]] = extractvalue <{ float, %pd, <2 x float> }> %[[S]], 0
// CHECK-NEXT:    %[[WITHA:[0-9]+]] = insertvalue <{ <2 x float>, float }> undef, float %[[A]], 1
// CHECK-NEXT:    %[[B:[0-9]+]] = extractvalue <{ float, %pd, <2 x float> }> %[[S]], 2
// CHECK-NEXT:    %[[BOTH:[0-9]+]] = insertvalue <{ <2 x float>, float }> %[[WITHA]], <2 x float> %[[B]], 0
// CHECK-NEXT:    store <{ <2 x float>, float }> %[[BOTH]], <{ <2 x float>, float }>* %[[COPY]]
// CHECK-NEXT:    %[[STORED:[0-9]+]] = load %m3x2, %m3x2 addrspace(1)*
// CHECK-NEXT:    %[[IN:[0-9]+]] = tail call %m2x3 @_Z9transpose4m3x2(%m3x2 %[[STORED]])
// CHECK-NEXT:    store %m2x3 %[[IN]], %m2x3* %[[T]]
// CHECK-NEXT:    %[[BACK:[0-9]+]] = load %m2x3, %m2x3* %[[T]]
// CHECK-NEXT:    %[[OUT:[0-9]+]] = tail call %m3x2 @_Z9transpose4m2x3(%m2x3 %[[BACK]])
// CHECK-NEXT:    store %m3x2 %[[OUT]], %m3x2 addrspace(1)*
// CHECK-NEXT:    ret void
// CHECK-DAG:   declare %m3x2 @_Z12layoutStd43010m3x2std140(%m3x2std140)
// CHECK-DAG:   declare %m2x3 @_Z9transpose4m3x2(%m3x2)
// CHECK-DAG:   declare %m3x2 @_Z9transpose4m2x3(%m2x3)
