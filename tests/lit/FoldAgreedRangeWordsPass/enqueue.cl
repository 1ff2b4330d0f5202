// The generated enqueue code of a kernel that enqueues one constant range,
// in the order the pipeline runs the passes before the fold: every word of
// the range moves into the enqueue code, the parent stores none, and the
// group counts and partial sizes fold to constants, with no division left.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes='lower-indirect-calls,narrow-range-copies,function(promote-enqueue-records),fold-agreed-range-words' -S %t.bc | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @parent(
// CHECK-NOT: %range_copy, i32 0
// CHECK: call i32 @"::VEM:KernelEnqueue"({{.*}}%struct.ndrange_t* %range_copy,
// CHECK-NEXT: ret void

// CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue"(
// CHECK: store i32 10,
// CHECK: store i32 4,
// CHECK-NOT: {{udiv|urem}}
// CHECK: ret i32

kernel void parent(global int *p, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(10, 4),
                 ^{ p[get_global_id(0)] = n; });
}
