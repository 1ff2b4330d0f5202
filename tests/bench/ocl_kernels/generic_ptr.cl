// Generic pointers (OpenCL 2.0): one helper serving global, local and private
// data, address-space casts and tests, and program-scope globals. Before
// 2.0 the helpers are written once per address space.

#if defined(__OPENCL_C_VERSION__) && __OPENCL_C_VERSION__ >= 200
#define GENERIC_POINTERS 1
global int hitCount = 0;
global float lut[4] = {0.0f, 0.25f, 0.5f, 1.0f};
#endif

#ifdef GENERIC_POINTERS
float sum3(const float *p) { return p[0] + p[1] + p[2]; }

void scale(float *p, int n, float s) {
  for (int i = 0; i < n; ++i)
    p[i] *= s;
}

int where(float *p) {
  if (to_global(p))
    return 1;
  if (to_local(p))
    return 2;
  if (to_private(p))
    return 3;
  return 0;
}
#else
float sum3(global const float *p) { return p[0] + p[1] + p[2]; }
float sum3_local(local const float *p) { return p[0] + p[1] + p[2]; }
float sum3_private(const float *p) { return p[0] + p[1] + p[2]; }
void scale(global float *p, int n, float s) {
  for (int i = 0; i < n; ++i)
    p[i] *= s;
}
#endif

kernel void mixed_sums(global float *g, local float *l, global float *out) {
  float priv[3] = {1.0f, 2.0f, 3.0f};
  size_t lid = get_local_id(0);
  l[lid] = g[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
#ifdef GENERIC_POINTERS
  float s = sum3(g) + sum3(l) + sum3(priv);
  scale(priv, 3, s);
  out[get_global_id(0)] = priv[0] + where(g) + where(l) + where(priv);
  atomic_fetch_add((volatile global atomic_int *)&hitCount, 1);
  out[0] += lut[lid & 3];
#else
  float s = sum3(g) + sum3_local(l) + sum3_private(priv);
  scale(out, 1, s);
  out[get_global_id(0)] += priv[0];
#endif
}

#ifdef GENERIC_POINTERS
kernel void generic_atomics(global atomic_int *counter, global int *out) {
  int old = atomic_fetch_add_explicit(counter, 1, memory_order_acq_rel, memory_scope_device);
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_release, memory_scope_work_group);
  int expected = old + 1;
  atomic_compare_exchange_strong(counter, &expected, expected + 10);
  out[get_global_id(0)] = old + work_group_reduce_add(old);
}
#endif
