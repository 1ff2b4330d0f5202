// One kernel through our compile and through stock clang and the SPIR-V
// translator: after import both carry our memory_order and memory_scope
// numbers (acquire 1, release 2, acq_rel 3, seq_cst 4; sub_group 1,
// work_group 2, device 3, all_svm_devices 4).
// RUN: %pxc %s -cl-std=CL2.0 -o %t.ours.bc
// RUN: llvm-dis %t.ours.bc -o - | FileCheck %s
// RUN: clang -cc1 -triple spir64 -cl-std=CL2.0 -finclude-default-header -fdeclare-opencl-builtins \
// RUN:   -emit-llvm-bc -O0 -o %t.bc %s
// RUN: llvm-spirv-14 %t.bc -o %t.spv
// RUN: %pxc %t.spv -x spirv -o %t.spirv.bc
// RUN: llvm-dis %t.spirv.bc -o - | FileCheck %s

// CHECK: call {{.*}}@_Z20atomic_load_explicit{{[^(]*}}({{.*}}, i32 {{(noundef )?}}1, i32 {{(noundef )?}}3)
// CHECK: call {{.*}}@_Z21atomic_store_explicit{{[^(]*}}({{.*}}, i32 {{(noundef )?}}2, i32 {{(noundef )?}}2)
// CHECK: call {{.*}}@_Z25atomic_fetch_add_explicit{{[^(]*}}({{.*}}, i32 {{(noundef )?}}4, i32 {{(noundef )?}}4)
// CHECK: call {{.*}}@_Z25atomic_fetch_min_explicit{{[^(]*}}({{.*}}, i32 {{(noundef )?}}0, i32 {{(noundef )?}}1)
// CHECK: call {{.*}}@_Z39atomic_compare_exchange_strong_explicit{{[^(]*}}({{.*}}, i32 {{(noundef )?}}3, i32 {{(noundef )?}}1, i32 {{(noundef )?}}0)
// CHECK: call {{.*}}@_Z22atomic_work_item_fence{{[^(]*}}(i32 {{(noundef )?}}2, i32 {{(noundef )?}}4, i32 {{(noundef )?}}3)
// CHECK: call {{.*}}@_Z18work_group_barrierj12memory_scope(i32 {{(noundef )?}}1, i32 {{(noundef )?}}2)
// CHECK: call {{.*}}@_Z17sub_group_barrierj12memory_scope(i32 {{(noundef )?}}1, i32 {{(noundef )?}}1)
kernel void k(global atomic_int *a, global int *o) {
  int x = atomic_load_explicit(a, memory_order_acquire, memory_scope_device);
  atomic_store_explicit(a, x, memory_order_release, memory_scope_work_group);
  int y = atomic_fetch_add_explicit(a, 1, memory_order_seq_cst, memory_scope_all_svm_devices);
  int z = atomic_fetch_min_explicit(a, 1, memory_order_relaxed, memory_scope_sub_group);
  int e = 0;
  atomic_compare_exchange_strong_explicit(a, &e, 3, memory_order_acq_rel, memory_order_acquire,
                                          memory_scope_work_item);
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_seq_cst, memory_scope_device);
  work_group_barrier(CLK_LOCAL_MEM_FENCE, memory_scope_work_group);
  sub_group_barrier(CLK_LOCAL_MEM_FENCE, memory_scope_sub_group);
  o[0] = x + y + z + e;
}
