// One kernel through our OpenCL C compile and through stock clang and the
// SPIR-V translator: after import both lower to the same atomic
// instructions, with the same orderings and scopes.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.ours.bc
// RUN: llvm-dis %t.ours.bc -o - | %pxopt -passes=atomic-func-support -S | FileCheck %s
// RUN: clang -cc1 -triple spir64 -cl-std=CL2.0 -finclude-default-header -fdeclare-opencl-builtins \
// RUN:   -emit-llvm-bc -O0 -o %t.bc %s
// RUN: llvm-spirv-14 %t.bc -o %t.spv
// RUN: %pxc %t.spv -x spirv -o %t.spirv.bc
// RUN: llvm-dis %t.spirv.bc -o - | %pxopt -passes=atomic-func-support -S | FileCheck %s

// CHECK-LABEL: define {{.*}}@k(
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} acquire, align 4
// CHECK: store atomic i32 {{%.*}}, i32 addrspace(4)* {{%.*}} syncscope("work_group") release, align 4
// CHECK: atomicrmw add i32 addrspace(4)* {{%.*}}, i32 1 syncscope("all_svm_devices") seq_cst, align 4
// CHECK: atomicrmw min i32 addrspace(4)* {{%.*}}, i32 1 syncscope("work_group") monotonic, align 4
// CHECK: cmpxchg i32 addrspace(4)* {{%.*}}, i32 {{%.*}}, i32 3 syncscope("singlethread") acq_rel acquire, align 4
kernel void k(global atomic_int *a, global int *o) {
  int x = atomic_load_explicit(a, memory_order_acquire, memory_scope_device);
  atomic_store_explicit(a, x, memory_order_release, memory_scope_work_group);
  int y = atomic_fetch_add_explicit(a, 1, memory_order_seq_cst, memory_scope_all_svm_devices);
  int z = atomic_fetch_min_explicit(a, 1, memory_order_relaxed, memory_scope_sub_group);
  int e = 0;
  int s = atomic_compare_exchange_strong_explicit(a, &e, 3, memory_order_acq_rel,
                                                  memory_order_acquire, memory_scope_work_item);
  o[0] = x + y + z + e + s;
}
