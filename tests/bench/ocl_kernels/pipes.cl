// OpenCL 2.0 pipes: a producer and a consumer over a pipe of structs, the
// reservation forms, and work-group reservations. Before 2.0 the file keeps
// only its plain staging kernel.

typedef struct {
  int key;
  float value;
} Record;

kernel void stage_records(global const int *keys, global const float *values,
                          global Record *out) {
  size_t i = get_global_id(0);
  out[i].key = keys[i];
  out[i].value = values[i];
}

#if defined(__OPENCL_C_VERSION__) && __OPENCL_C_VERSION__ >= 200

kernel void producer(global const Record *in, write_only pipe Record out) {
  size_t i = get_global_id(0);
  Record r = in[i];
  if (r.key >= 0)
    write_pipe(out, &r);
}

kernel void consumer(read_only pipe Record in, global float *sums, global int *count) {
  Record r;
  if (read_pipe(in, &r) == 0) {
    atomic_fetch_add_explicit((volatile global atomic_int *)count, 1, memory_order_relaxed);
    sums[r.key & 1023] += r.value;
  }
}

kernel void producer_reserved(global const int *in, write_only pipe int out) {
  reserve_id_t id = reserve_write_pipe(out, 4);
  if (is_valid_reserve_id(id)) {
    for (uint i = 0; i < 4; ++i) {
      int v = in[get_global_id(0) * 4 + i];
      write_pipe(out, id, i, &v);
    }
    commit_write_pipe(out, id);
  }
}

kernel void consumer_group(read_only pipe int in, global int *out) {
  reserve_id_t id = work_group_reserve_read_pipe(in, get_local_size(0));
  if (is_valid_reserve_id(id)) {
    int v;
    read_pipe(in, id, get_local_id(0), &v);
    out[get_global_id(0)] = v;
    work_group_commit_read_pipe(in, id);
  }
}

kernel void pipe_info(read_only pipe float in, global uint *info) {
  info[0] = get_pipe_num_packets(in);
  info[1] = get_pipe_max_packets(in);
}

#endif
