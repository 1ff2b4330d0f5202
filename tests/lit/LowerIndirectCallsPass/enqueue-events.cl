// The forms with events take the block from further along; the events
// stay with the parent and never reach the enqueue code.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @chain(
// CHECK: %EnqueueResult = call i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* null, i32 0, %struct.ndrange_t* %range_copy, i32 %KernelID, i32 addrspace(1)* %{{.*}})
// CHECK-NOT: __enqueue_kernel
// CHECK: ret void
kernel void chain(global int *p) {
  clk_event_t done;
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4), 0, 0, &done,
                 ^{ p[0] = 1; });
  release_event(done);
}
