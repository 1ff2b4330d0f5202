// Every OpenCL name of the exponential, power, hyperbolic, log1p, cbrt and
// hypot families, on scalars and vectors of float, double and half: after
// the sweeps of the lowering (pow -> ::VEM::PowCommon -> ::VEM::LogLong_2)
// nothing stays pending or declared, the module verifies and a second run
// of the pass changes nothing.
// RUN: %pending_builtins -S -o %t.ll 2>&1 | count 0
// RUN: FileCheck %s --input-file=%t.ll --implicit-check-not="declare {{.*}}@_Z"
// RUN: %pxopt -S %t.ll -o %ta.ll
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %t.ll -o %tb.ll
// RUN: diff %ta.ll %tb.ll
// CHECK: define {{.*}}spir_kernel void @powexp_float(
// CHECK: define {{.*}}spir_kernel void @powexp_double(
// CHECK: define {{.*}}spir_kernel void @powexp_half(
// CHECK-DAG: define private float @"_Z16::VEM::PowCommonff"(
// CHECK-DAG: define private <2 x float> @"_Z16::VEM::LogLong_2ff"(
// CHECK-DAG: define private <2 x float> @"_Z16::VEM::LogLong_eff"(
// CHECK-DAG: define private float @"_Z19::VEM::Exp_common_efi"(
// CHECK-DAG: define private float @"_Z20::VEM::Exp_common_10fi"(
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

kernel void powexp_float(global float *p, global float4 *v, global int *q, global int4 *q4) {
  float x = p[0], y = p[1];
  float4 a = v[0], b = v[1];
  int n = q[0];
  int4 n4 = q4[0];
  p[2] = exp(x) + exp10(x) + expm1(x) + native_exp(x) + half_exp(x) + native_exp10(x) +
         half_exp10(x) + pow(x, y) + powr(x, y) + pown(x, n) + rootn(x, n) + native_powr(x, y) +
         half_powr(x, y);
  p[3] = sinh(x) + cosh(x) + tanh(x) + log1p(x) + cbrt(x) + hypot(x, y);
  v[2] = exp(a) + exp10(a) + expm1(a) + native_exp(a) + half_exp(a) + pow(a, b) + powr(a, b) +
         pown(a, n4) + rootn(a, n4) + native_powr(a, b) + sinh(a) + cosh(a) + tanh(a) +
         log1p(a) + cbrt(a) + hypot(a, b);
}

kernel void powexp_double(global double *p, global double2 *v, global int2 *q) {
  double x = p[0], y = p[1];
  double2 a = v[0], b = v[1];
  p[2] = exp(x) + exp10(x) + expm1(x) + pow(x, y) + powr(x, y) + pown(x, 3) + rootn(x, 3) +
         sinh(x) + cosh(x) + tanh(x) + log1p(x) + cbrt(x) + hypot(x, y);
  v[2] = exp(a) + pow(a, b) + pown(a, q[0]) + hypot(a, b) + tanh(a);
}

kernel void powexp_half(global half *p, global half8 *v) {
  half x = p[0], y = p[1];
  half8 a = v[0];
  p[2] = exp(x) + exp10(x) + expm1(x) + pow(x, y) + powr(x, y) + pown(x, 3) + rootn(x, 3) +
         sinh(x) + cosh(x) + tanh(x) + log1p(x) + cbrt(x) + hypot(x, y) + native_powr(x, y);
  v[1] = exp(a) + tanh(a) + hypot(a, a);
}
