// Every OpenCL name of the trigonometric, inverse trigonometric, inverse
// hyperbolic, error and gamma families, on scalars and vectors of float,
// double and half, sincos through private, local and global pointers:
// after the sweeps of the lowering (tan -> ::VEM::RangeReduction, asinh ->
// ::VEM::LogLong_e) nothing stays pending or declared, the module verifies
// and a second run of the pass changes nothing.
// RUN: %pending_builtins -S -o %t.ll 2>&1 | count 0
// RUN: FileCheck %s --input-file=%t.ll --implicit-check-not="declare {{.*}}@_Z"
// RUN: %pxopt -S %t.ll -o %ta.ll
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %t.ll -o %tb.ll
// RUN: diff %ta.ll %tb.ll
// CHECK: define {{.*}}spir_kernel void @trig_float(
// CHECK: define {{.*}}spir_kernel void @trig_double(
// CHECK: define {{.*}}spir_kernel void @trig_half(
// CHECK-DAG: define private { float, i32 } @"_Z21::VEM::RangeReductionf"(
// CHECK-DAG: define private <2 x float> @"_Z16::VEM::LogLong_eff"(
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

kernel void trig_float(global float *p, global float4 *v, global int *s, local float *l) {
  float x = p[0], y = p[1], c;
  float4 a = v[0], b = v[1], c4;
  int4 s4;
  p[2] = tan(x) + sinpi(x) + cospi(x) + tanpi(x) + sincos(x, &c) + c + asin(x) + acos(x) +
         asinpi(x) + acospi(x) + atanpi(x) + atan2(x, y) + atan2pi(x, y) + asinh(x) + acosh(x) +
         atanh(x) + erf(x) + erfc(x) + tgamma(x) + lgamma(x) + lgamma_r(x, s);
  p[3] = sincos(y, l) + sincos(x, p + 4);
  v[2] = tan(a) + sinpi(a) + cospi(a) + tanpi(a) + sincos(a, &c4) + c4 + asin(a) + acos(a) +
         asinpi(a) + acospi(a) + atanpi(a) + atan2(a, b) + atan2pi(a, b) + asinh(a) + acosh(a) +
         atanh(a) + erf(a) + erfc(a) + tgamma(a) + lgamma(a) + lgamma_r(a, &s4);
  s[1] = s4.x;
}

kernel void trig_double(global double *p, global double2 *v, global int *s) {
  double x = p[0], y = p[1], c;
  double2 a = v[0], b = v[1];
  p[2] = tan(x) + sinpi(x) + cospi(x) + tanpi(x) + sincos(x, &c) + c + asin(x) + acos(x) +
         asinpi(x) + acospi(x) + atanpi(x) + atan2(x, y) + atan2pi(x, y) + asinh(x) + acosh(x) +
         atanh(x) + erf(x) + erfc(x) + tgamma(x) + lgamma(x) + lgamma_r(x, s);
  v[2] = tan(a) + asin(a) + atan2(a, b) + asinh(a) + erfc(a) + tgamma(a) + sincos(a, v + 3);
}

kernel void trig_half(global half *p, global half8 *v, global int *s) {
  half x = p[0], y = p[1], c;
  half8 a = v[0];
  p[2] = tan(x) + sinpi(x) + cospi(x) + tanpi(x) + sincos(x, &c) + c + asin(x) + acos(x) +
         asinpi(x) + acospi(x) + atanpi(x) + atan2(x, y) + atan2pi(x, y) + asinh(x) + acosh(x) +
         atanh(x) + erf(x) + erfc(x) + tgamma(x) + lgamma(x) + lgamma_r(x, s);
  v[1] = tan(a) + cospi(a) + acos(a) + atan2(a, a) + acosh(a) + erf(a) + lgamma(a);
}
