// A struct argument matches a struct parameter whatever storage the
// argument's variable has (a local, a global, a uniform struct), as it does
// for glslangValidator. The callee takes an in struct by pointer to a copy
// made in the caller's entry block; a uniform's layout is converted member
// by member on the way.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
struct S { float a; vec2 b; };
uniform S u;
S g;
layout(location = 0) out vec4 o;
float f(S s) { return s.a + s.b.y; }
float h(in S s, float k) { return s.a * k; }
void main() {
  S t = S(1.0, vec2(2.0, 3.0));
  g = t;
  o = vec4(f(t), f(u), h(g, 2.0), f(S(4.0, vec2(5.0))));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-COUNT-4: alloca <{
// CHECK:         call {{.*}}float @f(<{ {{.*}} }>* %{{[0-9]+}}
// CHECK:         call {{.*}}float @f(<{ {{.*}} }>* %{{[0-9]+}}
// CHECK:         call {{.*}}float @h(<{ {{.*}} }>* %{{[0-9]+}}, float 2.000000e+00
// CHECK:         call {{.*}}float @f(<{ {{.*}} }>* %{{[0-9]+}}
// CHECK:         ret void
// CHECK: define private float @f(<{ {{.*}} }>* %0
// CHECK: define private float @h(<{ {{.*}} }>* %0, float %1
