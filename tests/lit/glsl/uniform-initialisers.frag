// A uniform declared with a constant initialiser gets that value as the
// initialiser of its global, marked externally_initialized: the value is a
// default the application may replace before a draw, so the first pipeline
// keeps every load of it rather than folding the default in. A uniform
// without one stays an external declaration.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=PIPE
// RUN: %pxc %s
#version 430
struct S {
  float a;
  int b;
};
uniform float g = 1.5;
uniform vec2 w = vec2(1.0, 2.0);
uniform bool on = true;
uniform mat2 m = mat2(1.0, 2.0, 3.0, 4.0);
uniform float arr[2] = float[2](5.0, 6.0);
uniform S s = S(7.0, 8);
uniform float plain;
layout(location = 0) out vec4 color;
void main() {
  color = vec4(g + plain, w, arr[1]) * m[1].x;
  if (on)
    color.x = s.a + float(s.b);
}

// CHECK-DAG: @_I9[[G:v[0-9a-f]+]] = addrspace(10) externally_initialized constant float 1.500000e+00
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = addrspace(10) externally_initialized constant <2 x float> <float 1.000000e+00, float 2.000000e+00>
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = addrspace(10) externally_initialized constant i32 -1
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = addrspace(10) externally_initialized constant %m2x2 { [2 x { <2 x float> }] [{ <2 x float> } { <2 x float> <float 1.000000e+00, float 2.000000e+00> }, { <2 x float> } { <2 x float> <float 3.000000e+00, float 4.000000e+00> }] }
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = addrspace(10) externally_initialized constant [2 x { float }] [{ float } { float 5.000000e+00 }, { float } { float 6.000000e+00 }]
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = addrspace(10) externally_initialized constant <{ float, i32 }> <{ float 7.000000e+00, i32 8 }>
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = external addrspace(10) constant float{{$}}
// CHECK-LABEL: define void @glsl_main()
// CHECK-NOT: store {{.*}}addrspace(10)*
// CHECK: load float, float addrspace(10)* @_I9[[G]]
// CHECK-NOT: store {{.*}}addrspace(10)*
// CHECK: ret void

// PIPE-LABEL: define void @glsl_main()
// PIPE-NOT:    {{[1-8]}}.000000e+00
// PIPE:        load float, float addrspace(10)* @_I9{{v[0-9a-f]+}}, align 4
// PIPE-NEXT:   load float, float addrspace(10)* @_I9{{v[0-9a-f]+}}, align 4
// PIPE-NEXT:   fadd
// PIPE-NEXT:   load <2 x float>, <2 x float> addrspace(10)*
// PIPE-NOT:    {{[1-8]}}.000000e+00
// PIPE:        load i32, i32 addrspace(10)*
// PIPE-NOT:    {{[1-8]}}.000000e+00
// PIPE:        ret void
