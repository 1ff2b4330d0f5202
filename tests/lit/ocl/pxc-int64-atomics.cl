// The 32-bit atom_ functions keep their overloads and names under every
// language version; a 64-bit one, whose extension the device lacks, fails
// naming the extension instead of as an ambiguous call.
// RUN: %pxc %s -cl-std=CL1.1 -c -o %t11.bc
// RUN: llvm-dis %t11.bc -o - | FileCheck %s
// RUN: %pxc %s -cl-std=CL1.2 -c -o %t12.bc
// RUN: llvm-dis %t12.bc -o - | FileCheck %s
// RUN: %pxc %s -cl-std=CL2.0 -c -o %t20.bc
// RUN: llvm-dis %t20.bc -o - | FileCheck %s
// RUN: not %pxc %s -DBASE64 -cl-std=CL1.1 -c -o %t.bc 2>&1 | FileCheck %s --check-prefix=BASE64
// RUN: not %pxc %s -DBASE64 -c -o %t.bc 2>&1 | FileCheck %s --check-prefix=BASE64
// RUN: not %pxc %s -DEXT64 -cl-std=CL1.1 -c -o %t.bc 2>&1 | FileCheck %s --check-prefix=EXT64
// RUN: not %pxc %s -DEXT64 -c -o %t.bc 2>&1 | FileCheck %s --check-prefix=EXT64

// CHECK-DAG: call {{.*}}i32 @_Z8atom_addPU8CLglobalVii(
// CHECK-DAG: call {{.*}}i32 @_Z8atom_incPU7CLlocalVj(
// CHECK-DAG: call {{.*}}i32 @_Z12atom_cmpxchgPU8CLglobalViii(
// CHECK-DAG: call {{.*}}i32 @_Z8atom_maxPU7CLlocalVjj(
// CHECK-DAG: call {{.*}}i32 @_Z8atom_xorPU8CLglobalVii(
// BASE64: error: 'atom_add' is unavailable: the cl_khr_int64_base_atomics extension is not supported
// BASE64-NOT: ambiguous
// EXT64: error: 'atom_min' is unavailable: the cl_khr_int64_extended_atomics extension is not supported
// EXT64-NOT: ambiguous
kernel void k(global int *g, local uint *l, global long *g64, local ulong *l64) {
  atom_add(g, 1);
  atom_inc(l);
  atom_cmpxchg(g, 1, 2);
  atom_max(l, 3u);
  atom_xor(g, 4);
#ifdef BASE64
  atom_add(g64, 1L);
#endif
#ifdef EXT64
  atom_min(l64, 1UL);
#endif
}
