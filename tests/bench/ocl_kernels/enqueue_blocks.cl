// OpenCL 2.0 device-side enqueue with blocks: a recursive subdivision, a
// child kernel with local memory, and events between enqueued blocks. Before
// 2.0 the file keeps only its plain kernels.

kernel void fill_range(global int *data, int begin, int end, int value) {
  for (int i = begin + get_global_id(0); i < end; i += get_global_size(0))
    data[i] = value;
}

#if defined(__OPENCL_C_VERSION__) && __OPENCL_C_VERSION__ >= 200

kernel void subdivide(global int *data, int begin, int end, int depth) {
  if (depth == 0 || end - begin < 64) {
    for (int i = begin; i < end; ++i)
      data[i] = depth;
    return;
  }
  int mid = begin + (end - begin) / 2;
  queue_t q = get_default_queue();
  ndrange_t one = ndrange_1D(1);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, one,
                 ^{ subdivide(data, begin, mid, depth - 1); });
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, one,
                 ^{ subdivide(data, mid, end, depth - 1); });
}

kernel void parent_with_local(global float *in, global float *out, uint n) {
  queue_t q = get_default_queue();
  size_t lsize = 64;
  ndrange_t range = ndrange_1D(n, lsize);
  void (^child)(local void *) = ^(local void *scratch) {
    local float *s = (local float *)scratch;
    size_t lid = get_local_id(0);
    s[lid] = in[get_global_id(0)];
    work_group_barrier(CLK_LOCAL_MEM_FENCE);
    out[get_global_id(0)] = s[(lid + 1) % get_local_size(0)];
  };
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, range, child,
                 (uint)(lsize * sizeof(float)));
}

kernel void chained(global int *a, global int *b, int n) {
  queue_t q = get_default_queue();
  clk_event_t first, second;
  ndrange_t range = ndrange_1D(n);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, range, 0, NULL, &first,
                 ^{ a[get_global_id(0)] *= 2; });
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, range, 1, &first, &second,
                 ^{ b[get_global_id(0)] = a[get_global_id(0)] + 1; });
  release_event(first);
  release_event(second);
}

kernel void sizes(global uint *out) {
  void (^block)(void) = ^{ out[1] = 7; };
  out[0] = get_kernel_work_group_size(block);
  out[2] = get_kernel_preferred_work_group_size_multiple(block);
  const size_t dims[2] = {16, 16};
  ndrange_t r = ndrange_2D(dims);
  out[3] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, r, block);
}

#endif
