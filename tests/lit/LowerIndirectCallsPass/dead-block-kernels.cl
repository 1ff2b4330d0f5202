// Once every enqueue of a block calls its wrapper, the block's kernel and
// the enqueue built-ins are gone; the block function stays, called from
// the wrapper's copy of the block kernel's body. A block kernel whose
// address is only asked about (the kernel query) is not enqueued here and
// stays.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s --implicit-check-not=__enqueue_kernel --implicit-check-not="@__parent_block_invoke_kernel("

// CHECK: define internal void @__parent_block_invoke(
// CHECK: define {{.*}}spir_kernel void @__parent_block_invoke_2_kernel(
// CHECK: define void @"::VEM::EnqueuedKernel"(
// CHECK: call {{.*}}void @__parent_block_invoke(
kernel void parent(global int *p, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4), ^{ p[n] = n; });
  p[1] = get_kernel_work_group_size(^{ p[n] = 2; });
}
