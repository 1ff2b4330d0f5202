// Constructors: vec3(vec2, float) and vec3(float, vec2) are one
// shufflevector each; one float is splat; constants form a constant vector
// with the other lanes inserted; vec4(int) converts the lane once per
// component; ivec2(vec2) is one fptosi. Matrices: mat2(2.0) is a constant
// diagonal, mat3(mat2) keeps the corner over an identity, mat2(mat3) cuts
// it, vec4(mat3x2) reads the columns in order. Struct constructors insert
// each member at its element; array constructors fill the padded elements.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
uniform vec2 a;
uniform float b;
uniform int n;
uniform mat2 m2;
uniform mat3 m3;
uniform mat3x2 m32;
struct S { float x; vec3 y; int z; };
out vec3 o1;
out vec3 o2;
out vec4 o3;
out vec4 o4;
out vec4 o5;
flat out ivec2 o6;
out vec4 o7;
out vec4 o8;
void main() {
  o1 = vec3(a, b);
  o2 = vec3(b, a);
  o3 = vec4(b);
  o4 = vec4(1.0, 2.0, b, 4.0);
  o5 = vec4(n);
  o6 = ivec2(a);
  mat2 d = mat2(2.0);
  mat3 up = mat3(m2);
  mat2 down = mat2(m3);
  o7 = vec4(m32);
  S t = S(b, vec3(a, 1.0), n);
  float arr[3] = float[3](b, 2.0, b);
  o8 = vec4(float(d == m2), float(up == m3), float(down == m2), float(t.x));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[A:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    %[[B:[0-9]+]] = load float
// CHECK-NEXT:    %[[BV:[0-9]+]] = insertelement <2 x float> undef, float %[[B]], i32 0
// CHECK-NEXT:    shufflevector <2 x float> %[[A]], <2 x float> %[[BV]], <3 x i32> <i32 0, i32 1, i32 2>
// CHECK:         %[[B2:[0-9]+]] = load float
// CHECK-NEXT:    %[[A2:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    %[[BV2:[0-9]+]] = insertelement <2 x float> undef, float %[[B2]], i32 0
// CHECK-NEXT:    shufflevector <2 x float> %[[BV2]], <2 x float> %[[A2]], <3 x i32> <i32 0, i32 2, i32 3>
// CHECK:         %[[B3:[0-9]+]] = load float
// CHECK-NEXT:    %[[ONE:[0-9]+]] = insertelement <1 x float> undef, float %[[B3]], i32 0
// CHECK-NEXT:    shufflevector <1 x float> %[[ONE]], <1 x float> %[[ONE]], <4 x i32> zeroinitializer
// CHECK:         %[[B4:[0-9]+]] = load float
// CHECK-NEXT:    insertelement <4 x float> <float 1.000000e+00, float 2.000000e+00, float undef, float 4.000000e+00>, float %[[B4]], i32 2
// CHECK:         %[[N:[0-9]+]] = load i32
// CHECK-COUNT-4: sitofp i32 %[[N]] to float
// CHECK-COUNT-4: insertelement <4 x float>
// CHECK:         %[[A3:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    fptosi <2 x float> %[[A3]] to <2 x i32>
// CHECK:         store %m2x2 { [2 x { <2 x float> }] [{ <2 x float> } { <2 x float> <float 2.000000e+00, float 0.000000e+00> }, { <2 x float> } { <2 x float> <float 0.000000e+00, float 2.000000e+00> }] }
// mat3(m2): two columns from m2, padded with 0, then the third identity column.
// CHECK:         %[[M2:[0-9]+]] = load %m2x2
// CHECK:         insertelement <3 x float> %{{[0-9]+}}, float 0.000000e+00, i32 2
// CHECK:         insertelement <3 x float> %{{[0-9]+}}, float 0.000000e+00, i32 2
// CHECK:         insertvalue %m3x3 %{{[0-9]+}}, <3 x float> <float 0.000000e+00, float 0.000000e+00, float 1.000000e+00>, 0, 2, 0
// mat2(m3): lanes 0 and 1 of the first two columns.
// CHECK:         %[[M3:[0-9]+]] = load %m3x3
// CHECK-NEXT:    %[[C0:[0-9]+]] = extractvalue %m3x3 %[[M3]], 0, 0, 0
// CHECK-NEXT:    extractelement <3 x float> %[[C0]], i32 0
// CHECK-NEXT:    extractelement <3 x float> %[[C0]], i32 1
// CHECK:         %[[C1:[0-9]+]] = extractvalue %m3x3 %[[M3]], 0, 1, 0
// CHECK-NOT:     extractvalue %m3x3 %[[M3]], 0, 2, 0
// CHECK:         store %m2x2
// vec4(m32): m[0][0], m[0][1], m[1][0], m[1][1].
// CHECK:         %[[M32:[0-9]+]] = load %m3x2
// CHECK-NEXT:    %[[K0:[0-9]+]] = extractvalue %m3x2 %[[M32]], 0, 0, 0
// CHECK-NEXT:    extractelement <2 x float> %[[K0]], i32 0
// CHECK-NEXT:    %[[K1:[0-9]+]] = extractvalue %m3x2 %[[M32]], 0, 0, 0
// CHECK-NEXT:    extractelement <2 x float> %[[K1]], i32 1
// CHECK-NEXT:    %[[K2:[0-9]+]] = extractvalue %m3x2 %[[M32]], 0, 1, 0
// CHECK-NEXT:    extractelement <2 x float> %[[K2]], i32 0
// CHECK-NEXT:    %[[K3:[0-9]+]] = extractvalue %m3x2 %[[M32]], 0, 1, 0
// CHECK-NEXT:    extractelement <2 x float> %[[K3]], i32 1
// S(b, vec3(a, 1.0), n): the members at their elements (vec3 first).
// CHECK:         %[[X:[0-9]+]] = insertvalue <{ <3 x float>, float, i32 }> undef, float %{{[0-9]+}}, 1
// CHECK:         %[[Y:[0-9]+]] = insertvalue <{ <3 x float>, float, i32 }> %[[X]], <3 x float> %{{[0-9]+}}, 0
// CHECK:         insertvalue <{ <3 x float>, float, i32 }> %[[Y]], i32 %{{[0-9]+}}, 2
// CHECK:         %[[E0:[0-9]+]] = insertvalue [3 x { float }] undef, float %{{[0-9]+}}, 0, 0
// CHECK-NEXT:    %[[E1:[0-9]+]] = insertvalue [3 x { float }] %[[E0]], float 2.000000e+00, 1, 0
// CHECK-NEXT:    insertvalue [3 x { float }] %[[E1]], float %{{[0-9]+}}, 2, 0
// CHECK:         ret void
