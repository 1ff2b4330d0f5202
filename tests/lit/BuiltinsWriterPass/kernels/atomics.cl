// Atomics of both families land in the unanchored patterns; the OpenCL 2.0
// atomics with explicit orders have no entry and stay declared unlisted.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z10atomic_addPU3AS1Vii: OpenCLAtomicBuiltins[0] "/atomi?c?_add" CL_atomic_add atomic
// CHECK-NEXT: pending _Z10atomic_incPU3AS1Vi: OpenCLAtomicBuiltins[9] "/atomi?c?_inc" CL_atomic_inc atomic
// CHECK-NEXT: pending _Z9atom_xchgPU3AS1Vii: OpenCLAtomicBuiltins[6] "/atomi?c?_xchg" CL_atomic_xchg atomic
// CHECK-NEXT: pending _Z14atomic_cmpxchgPU3AS3Vjjj: OpenCLAtomicBuiltins[10] "/atomi?c?_cmpxchg" CL_atomic_cmpxchg atomic
// CHECK-NEXT: pending _Z10atomic_minPU3AS1Vjj: OpenCLAtomicBuiltins[4] "/atomi?c?_min" CL_atomic_min atomic
#pragma OPENCL EXTENSION cl_khr_global_int32_base_atomics : enable
kernel void atomics(global int *p, global uint *u, local uint *l, global atomic_int *a) {
  atomic_add(p, 1);
  atomic_inc(p + 1);
  atom_xchg(p + 2, 7);
  atomic_cmpxchg(l, 0u, 1u);
  atomic_min(u, 3u);
  atomic_fetch_add(a, 1);
}
