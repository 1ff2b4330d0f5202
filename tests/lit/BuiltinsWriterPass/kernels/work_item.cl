// Work-item queries, barriers and events; the classic barrier has no entry
// (the writer translates it) and stays declared unlisted.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z13get_global_idj: OpenCLCommonBuiltins[6] "get_global_id" CL_get_global_id work-item
// CHECK-NEXT: pending _Z12get_local_idj: OpenCLCommonBuiltins[13] "get_local_id" CL_get_local_id work-item
// CHECK-NEXT: pending _Z12get_group_idj: OpenCLCommonBuiltins[10] "get_group_id" CL_get_group_id work-item
// CHECK-NEXT: pending _Z14get_local_sizej: OpenCLCommonBuiltins[15] "get_local_size" CL_get_local_size work-item
// CHECK-NEXT: pending _Z23get_enqueued_local_sizej: OpenCLCommonBuiltins[5] "get_enqueued_local_size" CL_get_enqueued_local_size work-item
// CHECK-NEXT: pending _Z14get_num_groupsj: OpenCLCommonBuiltins[17] "get_num_groups" CL_get_num_groups work-item
// CHECK-NEXT: pending _Z15get_global_sizej: OpenCLCommonBuiltins[9] "get_global_size" CL_get_global_size work-item
// CHECK-NEXT: pending _Z17get_global_offsetj: OpenCLCommonBuiltins[8] "get_global_offset" CL_get_global_offset work-item
// CHECK-NEXT: pending _Z12get_work_dimv: OpenCLCommonBuiltins[24] "get_work_dim" CL_get_work_dim work-item
// CHECK-NEXT: pending _Z20get_global_linear_idv: OpenCLCommonBuiltins[7] "get_global_linear_id" CL_get_global_linear_id work-item
// CHECK-NEXT: pending _Z19get_local_linear_idv: OpenCLCommonBuiltins[14] "get_local_linear_id" CL_get_local_linear_id work-item
// CHECK-NEXT: pending _Z18work_group_barrierj: OpenCLCommonBuiltins[51] "work_group_barrier" CL_work_group_barrier barrier
kernel void work_items(global size_t *out) {
  out[0] = get_global_id(0) + get_local_id(1) + get_group_id(2);
  out[1] = get_local_size(0) + get_enqueued_local_size(0) + get_num_groups(0);
  out[2] = get_global_size(1) + get_global_offset(1) + get_work_dim();
  out[3] = get_global_linear_id() + get_local_linear_id();
  barrier(CLK_LOCAL_MEM_FENCE);
  work_group_barrier(CLK_GLOBAL_MEM_FENCE);
}
