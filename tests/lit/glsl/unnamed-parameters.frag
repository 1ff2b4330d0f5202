// A parameter without a name still takes its argument: the function keeps
// every parameter, in order, and the body reads only the named ones.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
uniform float u;
out vec4 o;
float pick(float, float b, float) { return b * 2.0; }
void main() { o = vec4(pick(u, u + 1.0, 3.0)); }

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[A:[0-9]+]] = load float
// CHECK:         %[[B:[0-9]+]] = fadd {{.*}}float %{{[0-9]+}}, 1.000000e+00
// CHECK-NEXT:    call {{.*}}float @pick(float %[[A]], float %[[B]], float 3.000000e+00)
// CHECK:       define private float @pick(float %0, float %1, float %2)
// CHECK-NEXT:    fmul {{.*}}float %1, 2.000000e+00
