// A local-memory size that differs between the enqueues of one block stays
// a size the enqueue code is given; no local array is made for it.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s

// CHECK-NOT: EnqueueLocalMem
// CHECK: call i32 @"::VEM:KernelEnqueue"({{.*}}, i64 256)
// CHECK: call i32 @"::VEM:KernelEnqueue"({{.*}}, i64 512)
// CHECK-NOT: EnqueueLocalMem
kernel void twice(global int *p) {
  queue_t q = get_default_queue();
  void (^b)(local void *) = ^(local void *s) { p[0] = ((local int *)s)[0]; };
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64), b, 256u);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64), b, 512u);
}
