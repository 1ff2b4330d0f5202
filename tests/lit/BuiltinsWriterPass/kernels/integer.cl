// Integer built-ins, and the common max and clamp on integers, get their
// bodies.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending \
// RUN:   --implicit-check-not="declare spir_func"
// CHECK-DAG: define private spir_func i32 @_Z3absi(
// CHECK-DAG: define private spir_func i32 @_Z8abs_diffii(
// CHECK-DAG: define private spir_func i32 @_Z7add_satjj(
// CHECK-DAG: define private spir_func i32 @_Z4haddii(
// CHECK-DAG: define private spir_func i32 @_Z3clzj(
// CHECK-DAG: define private spir_func i32 @_Z8popcounti(
// CHECK-DAG: define private spir_func i32 @_Z5mad24iii(
// CHECK-DAG: define private spir_func i32 @_Z6mul_hijj(
// CHECK-DAG: define private spir_func i32 @_Z6rotateii(
// CHECK-DAG: define private spir_func i32 @_Z8upsamplest(
// CHECK-DAG: define private spir_func i32 @_Z3maxii(
// CHECK-DAG: define private spir_func i32 @_Z5clampiii(
// CHECK-DAG: define private spir_func <4 x i32> @_Z7sub_satDv4_iS_(
kernel void integers(global int *p, global uint *u, global int4 *v) {
  int a = p[0], b = p[1];
  uint c = u[0], d = u[1];
  p[2] = abs(a) + abs_diff(a, b) + add_sat(c, d) + hadd(a, b) + clz(c) + popcount(a);
  p[3] = mad24(a, b, a) + mul_hi(c, d) + rotate(a, b);
  p[4] = upsample((short)a, (ushort)b) + max(a, b) + clamp(a, 0, 255);
  v[1] = sub_sat(v[0], v[1]);
}
