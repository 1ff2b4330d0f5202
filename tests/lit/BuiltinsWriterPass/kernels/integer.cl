// Integer built-ins, and the common max and clamp on integers.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z3absi: OpenCLIntegerBuiltins[0] "abs" CL_abs integer
// CHECK-NEXT: pending _Z8abs_diffii: OpenCLIntegerBuiltins[1] "abs_diff" CL_abs_diff integer
// CHECK-NEXT: pending _Z7add_satjj: OpenCLIntegerBuiltins[2] "add_sat" CL_add_sat integer
// CHECK-NEXT: pending _Z4haddii: OpenCLIntegerBuiltins[21] "hadd" CL_hadd integer
// CHECK-NEXT: pending _Z3clzj: OpenCLIntegerBuiltins[23] "clz" CL_clz integer
// CHECK-NEXT: pending _Z8popcounti: OpenCLIntegerBuiltins[32] "popcount" CL_popcount integer
// CHECK-NEXT: pending _Z5mad24iii: OpenCLIntegerBuiltins[25] "mad24" CL_mad24 integer
// CHECK-NEXT: pending _Z6mul_hijj: OpenCLIntegerBuiltins[28] "mul_hi" CL_mul_hi integer
// CHECK-NEXT: pending _Z6rotateii: OpenCLIntegerBuiltins[30] "rotate" CL_rotate integer
// CHECK-NEXT: pending _Z8upsamplest: OpenCLIntegerBuiltins[33] "upsample" CL_upsample integer
// CHECK-NEXT: pending _Z3maxii: OpenCLCommonBuiltins[25] "max" CL_max common
// CHECK-NEXT: pending _Z5clampiii: OpenCLCommonBuiltins[1] "clamp" CL_clamp common
// CHECK-NEXT: pending _Z7sub_satDv4_iS_: OpenCLIntegerBuiltins[31] "sub_sat" CL_sub_sat integer
kernel void integers(global int *p, global uint *u, global int4 *v) {
  int a = p[0], b = p[1];
  uint c = u[0], d = u[1];
  p[2] = abs(a) + abs_diff(a, b) + add_sat(c, d) + hadd(a, b) + clz(c) + popcount(a);
  p[3] = mad24(a, b, a) + mul_hi(c, d) + rotate(a, b);
  p[4] = upsample((short)a, (ushort)b) + max(a, b) + clamp(a, 0, 255);
  v[1] = sub_sat(v[0], v[1]);
}
