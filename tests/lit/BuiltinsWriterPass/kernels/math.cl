// Math, relational and common built-ins; the half_ and plain forms that
// share a handler with another entry name that handler. sqrt, mad, log2,
// fmax, native_exp, pow, sincos and the relational and common ones get
// their bodies; nothing is pending.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending
// CHECK-DAG: define private spir_func float @_Z6sincosfPU3AS4f(
// CHECK-DAG: define private spir_func float @_Z4sqrtf(
// CHECK-DAG: define private spir_func float @_Z3madfff(
// CHECK-DAG: define private spir_func float @_Z4log2f(
// CHECK-DAG: define private spir_func float @_Z4fmaxff(
// CHECK-DAG: define private spir_func float @_Z10native_expf(
// CHECK-DAG: define private spir_func float @_Z3powff(
// CHECK-DAG: define private spir_func i32 @_Z5isnanf(
// CHECK-DAG: define private spir_func float @_Z6selectffi(
// CHECK-DAG: define private spir_func float @_Z3mixfff(
// CHECK-DAG: define private spir_func float @_Z10smoothstepfff(
kernel void math(global float *p) {
  float x = p[0], c;
  p[1] = sqrt(x) + native_exp(x) + pow(x, 2.0f) + mad(x, x, 1.0f) + log2(x);
  p[2] = sincos(x, &c) + c;
  p[3] = isnan(x) ? 0.0f : select(x, 1.0f, (int)x);
  p[4] = mix(x, 1.0f, 0.5f) + smoothstep(0.0f, 1.0f, x) + fmax(x, 0.0f);
}
