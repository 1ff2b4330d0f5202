// The OpenCL 2.0 atomic library as atomic instructions: orderings and
// scopes per row, signedness of min and max, the xor fallback, flags and
// compare-exchange (floats through 32-bit integers), and orders that are
// invalid for a load, a store or a failed exchange weakened to valid ones.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: llvm-dis %t.bc -o - | %pxopt -passes=atomic-func-support -S | FileCheck %s

// CHECK-LABEL: define {{.*}}@orders_and_scopes(
// CHECK: store i32 5, i32 addrspace(4)* {{%.*}}, align 4
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} seq_cst, align 4
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} acquire, align 4
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} syncscope("work_group") acquire, align 4
// CHECK: store atomic i32 {{%.*}}, i32 addrspace(4)* {{%.*}} seq_cst, align 4
// CHECK: store atomic i32 {{%.*}}, i32 addrspace(4)* {{%.*}} syncscope("singlethread") release, align 4
// CHECK: atomicrmw add i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} seq_cst, align 4
// CHECK: atomicrmw add i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} syncscope("work_group") monotonic, align 4
// CHECK: atomicrmw sub i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} syncscope("work_group") acq_rel, align 4
// CHECK: atomicrmw or i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} seq_cst, align 4
// CHECK: atomicrmw and i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} release, align 4
// CHECK: atomicrmw xchg i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} syncscope("all_svm_devices") seq_cst, align 4
// CHECK: atomicrmw xor i32 addrspace(4)* {{%.*}}, i32 {{[^ ]+}} seq_cst, align 4
// CHECK-NOT: call {{.*}}@_Z{{[0-9]+}}atomic_
// CHECK: ret void
kernel void orders_and_scopes(global atomic_int *a, global int *out) {
  atomic_init(a, 5);
  int v = atomic_load(a);
  v += atomic_load_explicit(a, memory_order_acquire);
  v += atomic_load_explicit(a, memory_order_acquire, memory_scope_work_group);
  atomic_store(a, v);
  atomic_store_explicit(a, v, memory_order_release, memory_scope_work_item);
  v += atomic_fetch_add(a, 1);
  v += atomic_fetch_add_explicit(a, 2, memory_order_relaxed, memory_scope_sub_group);
  v += atomic_fetch_sub_explicit(a, 3, memory_order_acq_rel, memory_scope_work_group);
  v += atomic_fetch_or_explicit(a, 4, memory_order_seq_cst, memory_scope_device);
  v += atomic_fetch_and_explicit(a, 5, memory_order_release);
  v += atomic_exchange_explicit(a, 6, memory_order_seq_cst, memory_scope_all_svm_devices);
  v += atomic_fetch_xor(a, 7);
  out[0] = v;
}

// CHECK-LABEL: define {{.*}}@min_max(
// CHECK: atomicrmw min i32 addrspace(4)*
// CHECK: atomicrmw umin i32 addrspace(4)*
// CHECK: atomicrmw max i32 addrspace(4)*
// CHECK: atomicrmw umax i32 addrspace(4)*
kernel void min_max(global atomic_int *s, global atomic_uint *u, global int *out) {
  out[0] = atomic_fetch_min(s, 1) + atomic_fetch_min(u, 1u) + atomic_fetch_max(s, 2) +
           atomic_fetch_max(u, 2u);
}

// CHECK-LABEL: define {{.*}}@flags(
// CHECK: [[OLD:%.*]] = atomicrmw xchg i32 addrspace(4)* {{%.*}}, i32 1 seq_cst, align 4
// CHECK: %flag_bitcast = trunc i32 [[OLD]] to i1
// CHECK: atomicrmw xchg i32 addrspace(4)* {{%.*}}, i32 1 syncscope("work_group") acquire, align 4
// CHECK: store atomic i32 0, i32 addrspace(4)* {{%.*}} release, align 4
kernel void flags(global atomic_flag *f, global int *out) {
  out[0] = atomic_flag_test_and_set(f);
  out[1] = atomic_flag_test_and_set_explicit(f, memory_order_acquire, memory_scope_work_group);
  atomic_flag_clear_explicit(f, memory_order_release);
}

// The call's result is the success flag; the old value is written back to
// the expected location only on failure.
// CHECK-LABEL: define {{.*}}@exchange_float(
// CHECK: [[OBJ:%legaliseAtomPtrTy[0-9]*]] = bitcast float addrspace(4)* {{%.*}} to i32 addrspace(4)*
// CHECK: [[EXP:%legaliseAtomPtrTy[0-9]*]] = bitcast float addrspace(4)* {{%.*}} to i32 addrspace(4)*
// CHECK: %legaliseDesire = bitcast float {{%.*}} to i32
// CHECK: [[LOADED:%atomic_load[0-9]*]] = load i32, i32 addrspace(4)* [[EXP]], align 4
// CHECK: [[PAIR:%.*]] = cmpxchg i32 addrspace(4)* [[OBJ]], i32 [[LOADED]], i32 %legaliseDesire seq_cst seq_cst, align 4
// CHECK: %cmpxchg_oldVal = extractvalue { i32, i1 } [[PAIR]], 0
// CHECK: [[OK:%cmpxchg_success]] = extractvalue { i32, i1 } [[PAIR]], 1
// CHECK: [[FAILED:%.*]] = xor i1 [[OK]], true
// CHECK: br i1 [[FAILED]], label %[[THEN:[^,]+]], label %[[TAIL:.+]]
// CHECK: [[THEN]]:
// CHECK: store i32 %cmpxchg_oldVal, i32 addrspace(4)* [[EXP]], align 4
// CHECK: br label %[[TAIL]]
// CHECK: [[TAIL]]:
// CHECK: zext i1 [[OK]]
kernel void exchange_float(global atomic_float *a, global float *e, global int *out) {
  float expected = *e;
  out[0] = atomic_compare_exchange_strong(a, &expected, expected + 1.0f);
  *e = expected;
}

// CHECK-LABEL: define {{.*}}@exchange_weak(
// CHECK: cmpxchg weak i32 addrspace(4)* {{%.*}}, i32 {{%.*}}, i32 {{[^ ]+}} syncscope("work_group") acq_rel acquire, align 4
// CHECK: extractvalue { i32, i1 } {{%.*}}, 1
kernel void exchange_weak(global atomic_int *a, global int *out) {
  int expected = 0;
  out[0] = atomic_compare_exchange_weak_explicit(a, &expected, 1, memory_order_acq_rel,
                                                 memory_order_acquire, memory_scope_work_group);
  out[1] = expected;
}

// Orders the source may ask for but an instruction may not carry.
// CHECK-LABEL: define {{.*}}@invalid_orders(
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} monotonic, align 4
// CHECK: load atomic i32, i32 addrspace(4)* {{%.*}} acquire, align 4
// CHECK: store atomic i32 {{%.*}}, i32 addrspace(4)* {{%.*}} monotonic, align 4
// CHECK: store atomic i32 {{%.*}}, i32 addrspace(4)* {{%.*}} release, align 4
// CHECK: cmpxchg i32 addrspace(4)* {{%.*}}, i32 {{%.*}}, i32 {{[^ ]+}} release monotonic, align 4
// CHECK: cmpxchg i32 addrspace(4)* {{%.*}}, i32 {{%.*}}, i32 {{[^ ]+}} acq_rel acquire, align 4
kernel void invalid_orders(global atomic_int *a, global int *out) {
  int v = atomic_load_explicit(a, memory_order_release);
  v += atomic_load_explicit(a, memory_order_acq_rel);
  atomic_store_explicit(a, v, memory_order_acquire);
  atomic_store_explicit(a, v, memory_order_acq_rel);
  int e = 0;
  v += atomic_compare_exchange_strong_explicit(a, &e, 1, memory_order_release,
                                               memory_order_release);
  v += atomic_compare_exchange_strong_explicit(a, &e, 1, memory_order_acq_rel,
                                               memory_order_acq_rel);
  out[0] = v;
}

// Calls the pass does not know stay.
// CHECK-LABEL: define {{.*}}@unknown_stays(
// CHECK: call {{.*}}@_Z22atomic_work_item_fence
kernel void unknown_stays() {
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_release, memory_scope_work_group);
}
