// Sub-group queries and collective operations get their bodies; the
// collective ones share one pattern.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending \
// RUN:   --implicit-check-not="declare spir_func"
// CHECK-DAG: define private spir_func i32 @_Z22get_sub_group_local_idv(
// CHECK-DAG: define private spir_func i32 @_Z18get_sub_group_sizev(
// CHECK-DAG: define private spir_func i32 @_Z22get_max_sub_group_sizev(
// CHECK-DAG: define private spir_func i32 @_Z18get_num_sub_groupsv(
// CHECK-DAG: define private spir_func i32 @_Z16get_sub_group_idv(
// CHECK-DAG: define private spir_func i32 @_Z20sub_group_reduce_addi(
// CHECK-DAG: define private spir_func float @_Z28sub_group_scan_inclusive_maxf(
// CHECK-DAG: define private spir_func i32 @_Z19sub_group_broadcastij(
// CHECK-DAG: define private spir_func i32 @_Z13sub_group_anyi(
// CHECK-DAG: define private spir_func void @_Z17sub_group_barrierj(
kernel void sub_groups(global int *p, global float *f) {
  uint s = get_sub_group_local_id();
  p[s] = get_sub_group_size() + get_max_sub_group_size() + get_num_sub_groups() +
         get_sub_group_id();
  p[s] += sub_group_reduce_add(p[s]);
  f[s] = sub_group_scan_inclusive_max(f[s]);
  p[s] += sub_group_broadcast(p[0], 0) + sub_group_any(p[1]);
  sub_group_barrier(CLK_LOCAL_MEM_FENCE);
}
