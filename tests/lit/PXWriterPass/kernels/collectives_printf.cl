// Work-group functions, a strided copy into local memory, a sub-group
// reduction and printf in one kernel, from source through the pipeline.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void real(global int *out, global const int *in, local int *tile, global float *f) {
  size_t l = get_local_id(0);
  int v = in[get_global_id(0)];
  int s = work_group_reduce_add(v);
  int m = work_group_scan_inclusive_max(v);
  int b = work_group_broadcast(v, 0);
  int a = work_group_any(v > 3);
  event_t e = async_work_group_strided_copy(tile, in, 16, 2, 0);
  wait_group_events(1, &e);
  int sg = sub_group_reduce_add(v) + get_sub_group_local_id();
  float fr = work_group_reduce_min(f[l]);
  printf("v=%d s=%d %d\n", v, s, (int)fr);
  out[get_global_id(0)] = s + m + b + a + tile[l] + sg;
}
