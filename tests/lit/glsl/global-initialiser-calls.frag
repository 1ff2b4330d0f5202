// A global-scope variable initialised with a call of a user function (one
// defined after main too) gets its value at the start of main, before the
// body, and so does every one declared after it, in declaration order; a
// postfix step in an initialiser takes effect there.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
uniform float u;
float first = u;
vec2 pair();
float g = pair().y;
int k = int(pair()[0]);
float h = g + u;
int n = k++;
out vec4 color;
void main() { color = vec4(g, float(k), h, float(n)) + vec4(first); }
vec2 pair() { return vec2(3.0, 2.0); }

// CHECK-LABEL: define void @glsl_main()
// CHECK:       %[[U:[0-9]+]] = load float, float addrspace(10)* @[[UNIFORM:_I9v[0-9a-f]+]]
// CHECK-NEXT:  store float %[[U]], float* %[[FIRST:_I9v[0-9a-f]+]]
// CHECK-NEXT:  %[[PAIR:[0-9]+]] = call {{.*}}<2 x float> @pair(
// CHECK-NEXT:  %[[Y:[0-9]+]] = extractelement <2 x float> %[[PAIR]], i32 1
// CHECK-NEXT:  store float %[[Y]], float* %[[G:_I9v[0-9a-f]+]]
// CHECK-NEXT:  %[[PAIR2:[0-9]+]] = call {{.*}}<2 x float> @pair(
// CHECK-NEXT:  %[[X:[0-9]+]] = extractelement <2 x float> %[[PAIR2]], i32 0
// CHECK-NEXT:  %[[XI:[0-9]+]] = fptosi float %[[X]] to i32
// CHECK-NEXT:  store i32 %[[XI]], i32* %[[K:_I9v[0-9a-f]+]]
// CHECK-NEXT:  load float, float* %[[G]]
// CHECK-NEXT:  load float, float addrspace(10)* @[[UNIFORM]]
// CHECK-NEXT:  fadd
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[H:_I9v[0-9a-f]+]]
// CHECK-NEXT:  %[[OLD:[0-9]+]] = load i32, i32* %[[K]]
// CHECK-NEXT:  store i32 %[[OLD]], i32* %[[N:_I9v[0-9a-f]+]]
// CHECK-NEXT:  %[[CURRENT:[0-9]+]] = load i32, i32* %[[K]]
// CHECK-NEXT:  %[[RAISED:[0-9]+]] = add i32 %[[CURRENT]], 1
// CHECK-NEXT:  store i32 %[[RAISED]], i32* %[[K]]
// CHECK-NEXT:  load float, float* %[[G]]
// CHECK:       ret void
