// Atomics of both families land in the unanchored patterns and get their
// bodies; the OpenCL 2.0 atomics with explicit orders have no entry and stay
// declared unlisted.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending
// CHECK-DAG: define private spir_func i32 @_Z10atomic_addPU3AS1Vii(
// CHECK-DAG: define private spir_func i32 @_Z10atomic_incPU3AS1Vi(
// CHECK-DAG: define private spir_func i32 @_Z9atom_xchgPU3AS1Vii(
// CHECK-DAG: define private spir_func i32 @_Z14atomic_cmpxchgPU3AS3Vjjj(
// CHECK-DAG: define private spir_func i32 @_Z10atomic_minPU3AS1Vjj(
// CHECK-DAG: declare spir_func i32 @_Z16atomic_fetch_addPU3AS4VU7_Atomicii(
#pragma OPENCL EXTENSION cl_khr_global_int32_base_atomics : enable
kernel void atomics(global int *p, global uint *u, local uint *l, global atomic_int *a) {
  atomic_add(p, 1);
  atomic_inc(p + 1);
  atom_xchg(p + 2, 7);
  atomic_cmpxchg(l, 0u, 1u);
  atomic_min(u, 3u);
  atomic_fetch_add(a, 1);
}
