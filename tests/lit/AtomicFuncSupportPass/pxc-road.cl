// Kernels calling the C11 atomics build through the whole OpenCL road and
// are written, each with its listing.
// RUN: %pxc %s -cl-std=CL2.0 | FileCheck %s

// CHECK-DAG: kernel {{[0-9]+}} counters
// CHECK-DAG: kernel {{[0-9]+}} flags_and_exchange
kernel void counters(global atomic_int *counter, global atomic_uint *u, global int *out) {
  int old = atomic_fetch_add_explicit(counter, 1, memory_order_acq_rel, memory_scope_device);
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_release, memory_scope_work_group);
  int expected = old + 1;
  atomic_compare_exchange_strong(counter, &expected, expected + 10);
  out[get_global_id(0)] = old + (int)atomic_fetch_max(u, 3u) + atomic_load(counter);
}

kernel void flags_and_exchange(global atomic_flag *f, global atomic_int *a, global int *out) {
  int set = atomic_flag_test_and_set_explicit(f, memory_order_acquire, memory_scope_work_group);
  atomic_flag_clear(f);
  int expected = 0;
  int swapped = atomic_compare_exchange_weak(a, &expected, 5);
  atomic_store_explicit(a, atomic_exchange(a, 7) + set, memory_order_release);
  out[0] = swapped + expected;
}
