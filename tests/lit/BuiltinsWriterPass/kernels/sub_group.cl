// Sub-group queries and collective operations; the collective ones share
// one pattern.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z22get_sub_group_local_idv: OpenCLCommonBuiltins[22] "get_sub_group_local_id" CL_get_sub_group_local_id sub-group
// CHECK-NEXT: pending _Z18get_sub_group_sizev: OpenCLCommonBuiltins[23] "get_sub_group_size" CL_get_sub_group_size sub-group
// CHECK-NEXT: pending _Z22get_max_sub_group_sizev: OpenCLCommonBuiltins[16] "get_max_sub_group_size" CL_get_max_sub_group_size sub-group
// CHECK-NEXT: pending _Z18get_num_sub_groupsv: OpenCLCommonBuiltins[18] "get_num_sub_groups" CL_get_num_sub_groups sub-group
// CHECK-NEXT: pending _Z16get_sub_group_idv: OpenCLCommonBuiltins[21] "get_sub_group_id" CL_get_sub_group_id sub-group
// CHECK-NEXT: pending _Z20sub_group_reduce_addi: OpenCLCommonBuiltins[44] "/^sub_group_(non_uniform_)?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)" CL_sub_group_collective sub-group
// CHECK-NEXT: pending _Z28sub_group_scan_inclusive_maxf: OpenCLCommonBuiltins[44] "/^sub_group_(non_uniform_)?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)" CL_sub_group_collective sub-group
// CHECK-NEXT: pending _Z19sub_group_broadcastij: OpenCLCommonBuiltins[44] "/^sub_group_(non_uniform_)?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)" CL_sub_group_collective sub-group
// CHECK-NEXT: pending _Z13sub_group_anyi: OpenCLCommonBuiltins[44] "/^sub_group_(non_uniform_)?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)" CL_sub_group_collective sub-group
// CHECK-NEXT: pending _Z17sub_group_barrierj: OpenCLCommonBuiltins[40] "sub_group_barrier" CL_sub_group_barrier barrier
kernel void sub_groups(global int *p, global float *f) {
  uint s = get_sub_group_local_id();
  p[s] = get_sub_group_size() + get_max_sub_group_size() + get_num_sub_groups() +
         get_sub_group_id();
  p[s] += sub_group_reduce_add(p[s]);
  f[s] = sub_group_scan_inclusive_max(f[s]);
  p[s] += sub_group_broadcast(p[0], 0) + sub_group_any(p[1]);
  sub_group_barrier(CLK_LOCAL_MEM_FENCE);
}
