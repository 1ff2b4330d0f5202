// Work-item queries, barriers and events get their bodies; the classic
// barrier has no entry (the writer translates it) and stays declared
// unlisted.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending
// CHECK-DAG: define private spir_func i64 @_Z13get_global_idj(
// CHECK-DAG: define private spir_func i64 @_Z12get_local_idj(
// CHECK-DAG: define private spir_func i64 @_Z12get_group_idj(
// CHECK-DAG: define private spir_func i64 @_Z14get_local_sizej(
// CHECK-DAG: define private spir_func i64 @_Z23get_enqueued_local_sizej(
// CHECK-DAG: define private spir_func i64 @_Z14get_num_groupsj(
// CHECK-DAG: define private spir_func i64 @_Z15get_global_sizej(
// CHECK-DAG: define private spir_func i64 @_Z17get_global_offsetj(
// CHECK-DAG: define private spir_func i32 @_Z12get_work_dimv(
// CHECK-DAG: define private spir_func i64 @_Z20get_global_linear_idv(
// CHECK-DAG: define private spir_func i64 @_Z19get_local_linear_idv(
// CHECK-DAG: define private spir_func void @_Z18work_group_barrierj(
// CHECK-DAG: declare spir_func void @_Z7barrierj(
kernel void work_items(global size_t *out) {
  out[0] = get_global_id(0) + get_local_id(1) + get_group_id(2);
  out[1] = get_local_size(0) + get_enqueued_local_size(0) + get_num_groups(0);
  out[2] = get_global_size(1) + get_global_offset(1) + get_work_dim();
  out[3] = get_global_linear_id() + get_local_linear_id();
  barrier(CLK_LOCAL_MEM_FENCE);
  work_group_barrier(CLK_GLOBAL_MEM_FENCE);
}
