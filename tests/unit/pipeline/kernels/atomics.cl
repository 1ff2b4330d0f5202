kernel void histogram(global const uchar *in, global volatile int *bins, int n) {
  int i = get_global_id(0);
  if (i < n)
    atomic_inc(&bins[in[i]]);
}

kernel void max_value(global const int *in, global atomic_int *result) {
  atomic_fetch_max_explicit(result, in[get_global_id(0)], memory_order_relaxed,
                            memory_scope_device);
}
