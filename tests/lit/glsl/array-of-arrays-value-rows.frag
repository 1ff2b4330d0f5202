// A constant row index into an array of arrays that is a value (a const
// array, a function's result) selects the whole row: its elements are
// gathered into the row's type, so a compare of two rows looks at every
// element and folds when both are constant. It had read the row's first
// element only: c[0] == d[0] held, c[0] != d[0] did not.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
uniform float u;
const float c[2][3] = float[2][3](float[3](1.0, 2.0, 3.0), float[3](4.0, 5.0, 6.0));
const float d[2][3] = float[2][3](float[3](1.0, 9.0, 3.0), float[3](4.0, 5.0, 6.0));
float[2][3] h() { return float[2][3](float[3](1.0, u, 3.0), float[3](4.0, 5.0, 6.0)); }
out vec4 o;
out float p;
void main() {
  o = vec4(c[0] == d[0] ? 1.0 : 0.0, c[1] == d[1] ? 1.0 : 0.0, c[0] != d[0] ? 1.0 : 0.0, 0.0);
  p = h()[1] == c[0] ? 1.0 : 0.0;
}
// CHECK-LABEL: define void @glsl_main()
// CHECK: store <4 x float> <float 0.000000e+00, float 1.000000e+00, float 1.000000e+00, float 0.000000e+00>
// CHECK: [[H:%[0-9]+]] = call [6 x { float }] @h()
// CHECK: [[E3:%[0-9]+]] = extractvalue [6 x { float }] [[H]], 3
// CHECK-NEXT: [[R0:%[0-9]+]] = insertvalue [3 x { float }] undef, { float } [[E3]], 0
// CHECK-NEXT: [[E4:%[0-9]+]] = extractvalue [6 x { float }] [[H]], 4
// CHECK-NEXT: [[R1:%[0-9]+]] = insertvalue [3 x { float }] [[R0]], { float } [[E4]], 1
// CHECK-NEXT: [[E5:%[0-9]+]] = extractvalue [6 x { float }] [[H]], 5
// CHECK-NEXT: [[ROW:%[0-9]+]] = insertvalue [3 x { float }] [[R1]], { float } [[E5]], 2
// CHECK: extractvalue [3 x { float }] [[ROW]], 0, 0
// CHECK-NEXT: fcmp arcp oeq float %{{[0-9]+}}, 1.000000e+00
// CHECK: extractvalue [3 x { float }] [[ROW]], 1, 0
// CHECK-NEXT: fcmp arcp oeq float %{{[0-9]+}}, 2.000000e+00
// CHECK: extractvalue [3 x { float }] [[ROW]], 2, 0
// CHECK-NEXT: fcmp arcp oeq float %{{[0-9]+}}, 3.000000e+00
