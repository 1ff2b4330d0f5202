// Selections are flushed as one access from the variable outwards:
// a[i][j] on float a[2][3] is one element pointer (0, i*3 + j, 0); a[i]
// alone is (0, i*3, 0) cast to [3 x { float }]*; a dynamic vector index
// casts the vector's storage to an array of its lanes; a member of a
// struct variable is its LLVM element (vec3 y comes first); an index into
// an array value is an extractvalue (i, 0); a row-major block matrix is
// loaded, transposed into an entry alloca and indexed there (0, 0, 1, 0).
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
precision highp int;
layout(local_size_x = 4) in;
shared float result[8];
struct S { float x; vec3 y; };
uniform int i;
uniform int j;
uniform mat3 um;
layout(std140) uniform B { layout(row_major) mat3 rm; vec4 bv; };
float pick(float a[4]) { return a[1]; }
void main() {
  float a[2][3];
  a[i][j] = 1.0;
  float b[3] = a[i];
  vec4 v = vec4(1.0);
  v[i] = 2.0;
  S s;
  s.x = 3.0;
  float arr4[4] = float[4](1.0, 2.0, 3.0, 4.0);
  vec3 col = rm[1];
  result[0] = b[1] + v[j] + s.x + pick(arr4) + col.x + um[1][2];
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[A:_I9v[0-9a-f]+]] = alloca [6 x { float }]
// CHECK:         %[[V:[0-9]+]] = alloca <4 x float>
// CHECK:         %[[S:_I9v[0-9a-f]+]] = alloca <{ <3 x float>, float }>
// CHECK:         %[[RM:[0-9]+]] = alloca %m3x3
// a[i][j] = 1.0
// CHECK:         %[[J:[0-9]+]] = load i32
// CHECK-NEXT:    %[[I:[0-9]+]] = load i32
// CHECK-NEXT:    %[[ROW:[0-9]+]] = mul i32 %[[I]], 3
// CHECK-NEXT:    %[[FLAT:[0-9]+]] = add i32 %[[ROW]], %[[J]]
// CHECK-NEXT:    %[[AIJ:[0-9]+]] = getelementptr [6 x { float }], [6 x { float }]* %[[A]], i32 0, i32 %[[FLAT]], i32 0
// CHECK-NEXT:    store float 1.000000e+00, float* %[[AIJ]]
// b = a[i]
// CHECK-NEXT:    %[[I2:[0-9]+]] = load i32
// CHECK-NEXT:    %[[ROW2:[0-9]+]] = mul i32 %[[I2]], 3
// CHECK-NEXT:    %[[AI:[0-9]+]] = getelementptr [6 x { float }], [6 x { float }]* %[[A]], i32 0, i32 %[[ROW2]], i32 0
// CHECK-NEXT:    bitcast float* %[[AI]] to [3 x { float }]*
// v[i] = 2.0
// CHECK:         %[[I3:[0-9]+]] = load i32
// CHECK-NEXT:    %[[LANES:[0-9]+]] = bitcast <4 x float>* %[[V]] to [4 x float]*
// CHECK-NEXT:    %[[VI:[0-9]+]] = getelementptr [4 x float], [4 x float]* %[[LANES]], i32 0, i32 %[[I3]]
// CHECK-NEXT:    store float 2.000000e+00, float* %[[VI]]
// s.x = 3.0
// CHECK-NEXT:    %[[SX:[0-9]+]] = getelementptr <{ <3 x float>, float }>, <{ <3 x float>, float }>* %[[S]], i32 0, i32 1
// CHECK-NEXT:    store float 3.000000e+00, float* %[[SX]]
// rm[1]
// CHECK:         %[[RMV:[0-9]+]] = load %m3x3, %m3x3 addrspace(10)*
// CHECK-NEXT:    %[[T:[0-9]+]] = tail call %m3x3 @_Z9transpose4m3x3(%m3x3 %[[RMV]])
// CHECK-NEXT:    store %m3x3 %[[T]], %m3x3* %[[RM]]
// CHECK-NEXT:    getelementptr %m3x3, %m3x3* %[[RM]], i32 0, i32 0, i32 1, i32 0
// um[1][2]: column 1, then lane 2 of it.
// CHECK:         getelementptr ([3 x float], [3 x float] addrspace(10)* bitcast (<3 x float> addrspace(10)* getelementptr inbounds (%m3x3, %m3x3 addrspace(10)* @{{.*}}, i32 0, i32 0, i32 1, i32 0) to [3 x float] addrspace(10)*), i32 0, i32 2)
// CHECK:         ret void
// a[1] inside pick: the array is a value.
// CHECK:       define private float @pick([4 x { float }] %0)
// CHECK-NEXT:    extractvalue [4 x { float }] %0, 1, 0
