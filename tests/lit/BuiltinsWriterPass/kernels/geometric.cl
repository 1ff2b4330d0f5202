// Geometric built-ins: the fast_ and plain forms share the native_ handler.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z3dotDv4_fS_: OpenCLGeometricBuiltins[4] "dot" CL_dot geometric
// CHECK-NEXT: pending _Z5crossDv3_fS_: OpenCLGeometricBuiltins[3] "cross" CL_cross geometric
// CHECK-NEXT: pending _Z6lengthDv3_f: OpenCLGeometricBuiltins[6] "length" CL_native_length geometric
// CHECK-NEXT: pending _Z8distanceDv2_fS_: OpenCLGeometricBuiltins[5] "distance" CL_native_distance geometric
// CHECK-NEXT: pending _Z9normalizeDv4_f: OpenCLGeometricBuiltins[7] "normalize" CL_native_normalize geometric
// CHECK-NEXT: pending _Z11fast_lengthDv4_f: OpenCLGeometricBuiltins[10] "fast_length" CL_native_length geometric
kernel void geometry(global float4 *a, global float3 *b, global float2 *c, global float *out) {
  out[0] = dot(a[0], a[1]);
  b[2] = cross(b[0], b[1]);
  out[1] = length(b[0]) + distance(c[0], c[1]);
  a[2] = normalize(a[0]);
  out[2] = fast_length(a[1]);
}
