// The range copy an enqueue passes holds only what the enqueue code reads:
// the global and local sizes, the offsets and the non-uniform flag copied
// word by word, and no word of the group counts and partial sizes (the
// enqueue code completes them) nor of the four fields nothing reads. The
// record the range functions fill keeps only the words read too.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls,narrow-range-copies -S %t.bc | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @parent(
// CHECK-NOT: store %struct.ndrange_t
// CHECK: %KernelID = call i32 @"::VEM:GetKernelID"
// CHECK: %[[G0:[0-9]+]] = load i32, i32* %{{[0-9]+}}
// CHECK-NEXT: %[[D0:[0-9]+]] = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range_copy, i32 0, i32 0, i32 0
// CHECK-NEXT: store i32 %[[G0]], i32* %[[D0]]
// CHECK-COUNT-2: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range_copy, i32 0, i32 0, i32 {{[12]}}
// CHECK-COUNT-3: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range_copy, i32 0, i32 1, i32 {{[0-2]}}
// CHECK-COUNT-3: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range_copy, i32 0, i32 2, i32 {{[0-2]}}
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range_copy, i32 0, i32 9
// CHECK-NOT: %range_copy, i32 0, i32 {{[3-8]}}
// CHECK-NOT: udiv i32
// CHECK: %EnqueueResult = call i32 @"::VEM:KernelEnqueue"({{.*}}%struct.ndrange_t* %range_copy,
// The second enqueue's copy is narrowed too.
// CHECK-NOT: store %struct.ndrange_t %{{.*}}, %struct.ndrange_t* %range_copy
// CHECK: call i32 @"::VEM:KernelEnqueue"({{.*}}%struct.ndrange_t* %range_copy{{[0-9]+}},
// CHECK: ret void

// A range kept in a variable and enqueued twice: each copy reads the
// variable's words where the by-value temporary was filled from it.
// CHECK-LABEL: define {{.*}}spir_kernel void @twice(
// CHECK-NOT: llvm.memcpy{{.*}}i64 104
// CHECK-NOT: store %struct.ndrange_t
// CHECK-NOT: %range, i32 0, i32 {{[3-8]}}
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 9
// CHECK: %EnqueueResult = call
// CHECK-NOT: llvm.memcpy{{.*}}i64 104
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 9
// CHECK-NOT: llvm.memcpy{{.*}}i64 104
// CHECK: ret void

kernel void parent(global int *p, int n) {
  void (^fill)(void) = ^{ p[get_global_id(0)] = n; };
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(10, 4), fill);
  size_t offsets[2] = {1, 2}, sizes[2] = {8, 8}, groups[2] = {4, 2};
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_2D(offsets, sizes, groups), fill);
}

kernel void twice(global int *p, int n) {
  ndrange_t range = ndrange_1D(n);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, range, ^{ p[0] = n; });
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, range, ^{ p[1] = n; });
}
