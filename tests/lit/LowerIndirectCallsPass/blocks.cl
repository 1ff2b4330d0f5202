// From OpenCL C 2.0: the block addresses become identifiers, the
// kernel query of a block folds to 32 and ndrange_2D becomes field stores.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @parent(
// CHECK-NOT: call void @_Z10ndrange_2D
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 1, i32 0
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 3, i32 0
// CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 0, i32 0
// CHECK: store i8 addrspace(4)* addrspacecast (i8* inttoptr (i64 1 to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %block.invoke
// CHECK: call i32 @"::VEM:KernelEnqueue"(
// CHECK-NOT: call i32 @__get_kernel_work_group_size_impl
// CHECK: store i32 32, i32 addrspace(1)*
// CHECK: declare i32 @__get_kernel_work_group_size_impl({{.*}}) #[[QUERY:[0-9]+]]
// CHECK: attributes #[[QUERY]] = { {{.*}}readnone
kernel void parent(global int *p, int n) {
  queue_t q = get_default_queue();
  size_t g[2] = {n, 4};
  size_t l[2] = {2, 2};
  ndrange_t r = ndrange_2D(g, l);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, r, ^{ p[n] = n; });
  p[1] = get_kernel_work_group_size(^{ p[n] = 2; });
}
