// Geometric built-ins: the fast_ and plain forms share the native_ handler;
// each called form gets its body.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending \
// RUN:   --implicit-check-not="declare spir_func"
// CHECK-DAG: define private spir_func float @_Z3dotDv4_fS_(
// CHECK-DAG: define private spir_func <3 x float> @_Z5crossDv3_fS_(
// CHECK-DAG: define private spir_func float @_Z6lengthDv3_f(
// CHECK-DAG: define private spir_func float @_Z8distanceDv2_fS_(
// CHECK-DAG: define private spir_func <4 x float> @_Z9normalizeDv4_f(
// CHECK-DAG: define private spir_func float @_Z11fast_lengthDv4_f(
kernel void geometry(global float4 *a, global float3 *b, global float2 *c, global float *out) {
  out[0] = dot(a[0], a[1]);
  b[2] = cross(b[0], b[1]);
  out[1] = length(b[0]) + distance(c[0], c[1]);
  a[2] = normalize(a[0]);
  out[2] = fast_length(a[1]);
}
