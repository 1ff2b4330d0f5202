// A sampler array passed to a function as a row of a larger array is
// built element by element, but its indices are evaluated once: s[i++]
// increments i once and every element comes from row k, and s[next()]
// calls next once and every element comes from the row it returns.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
uniform sampler2D s[4][3];
uniform int k;
out vec4 o;
int calls = 0;
int next() { calls += 1; return k + calls; }
vec4 f(sampler2D p[3]) { return texture(p[2], vec2(0.5)) + texture(p[1], vec2(0.25)); }
void main() {
  int i = k;
  o = f(s[i++]);
  o += f(s[next()]);
  o.x += float(i) + float(calls);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[K:[0-9]+]] = load i32, i32 addrspace(10)* @_I9
// CHECK-NEXT:    %[[I:[0-9]+]] = add i32 %[[K]], 1
// CHECK-NEXT:    %[[R0:[0-9]+]] = mul i32 %[[K]], 3
// CHECK-NEXT:    add i32 %[[R0]], 0
// CHECK-NOT:     i32 %[[I]],
// CHECK:         %[[R1:[0-9]+]] = mul i32 %[[K]], 3
// CHECK-NEXT:    add i32 %[[R1]], 1
// CHECK-NOT:     i32 %[[I]],
// CHECK:         %[[R2:[0-9]+]] = mul i32 %[[K]], 3
// CHECK-NEXT:    add i32 %[[R2]], 2
// CHECK-NOT:     i32 %[[I]],
// CHECK:         call {{.*}} @f([3 x
// CHECK:         %[[N:[0-9]+]] = call i32 @next(
// CHECK-NEXT:    %[[N0:[0-9]+]] = mul i32 %[[N]], 3
// CHECK-NEXT:    add i32 %[[N0]], 0
// CHECK-NOT:     @next(
// CHECK:         %[[N1:[0-9]+]] = mul i32 %[[N]], 3
// CHECK-NEXT:    add i32 %[[N1]], 1
// CHECK-NOT:     @next(
// CHECK:         %[[N2:[0-9]+]] = mul i32 %[[N]], 3
// CHECK-NEXT:    add i32 %[[N2]], 2
// CHECK-NOT:     @next(
// CHECK:         call {{.*}} @f([3 x
// CHECK-NOT:     @next(
// CHECK:         sitofp i32 %[[I]] to float
