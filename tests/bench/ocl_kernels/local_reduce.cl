// Work-group reductions and scans in local memory, a tiled matrix transpose
// and a local histogram merged with global atomics.

#define TILE 16

kernel void reduce_sum(global const float *in, global float *partial, local float *scratch,
                       uint n) {
  uint gid = get_global_id(0);
  uint lid = get_local_id(0);
  uint group = get_local_size(0);
  float acc = 0.0f;
  for (uint i = gid; i < n; i += get_global_size(0))
    acc += in[i];
  scratch[lid] = acc;
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint stride = group / 2; stride > 0; stride >>= 1) {
    if (lid < stride)
      scratch[lid] += scratch[lid + stride];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (lid == 0)
    partial[get_group_id(0)] = scratch[0];
}

kernel void scan_inclusive(global const int *in, global int *out, local int *tmp) {
  uint lid = get_local_id(0);
  uint gid = get_global_id(0);
  uint n = get_local_size(0);
  tmp[lid] = in[gid];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint offset = 1; offset < n; offset <<= 1) {
    int v = lid >= offset ? tmp[lid - offset] : 0;
    barrier(CLK_LOCAL_MEM_FENCE);
    tmp[lid] += v;
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  out[gid] = tmp[lid];
}

kernel void transpose(global const float *in, global float *out, uint width, uint height) {
  local float tile[TILE][TILE + 1];
  uint x = get_group_id(0) * TILE + get_local_id(0);
  uint y = get_group_id(1) * TILE + get_local_id(1);
  if (x < width && y < height)
    tile[get_local_id(1)][get_local_id(0)] = in[y * width + x];
  barrier(CLK_LOCAL_MEM_FENCE);
  x = get_group_id(1) * TILE + get_local_id(0);
  y = get_group_id(0) * TILE + get_local_id(1);
  if (x < height && y < width)
    out[y * height + x] = tile[get_local_id(0)][get_local_id(1)];
}

kernel void histogram256(global const uchar *data, uint n, global uint *bins) {
  local uint localBins[256];
  for (uint i = get_local_id(0); i < 256; i += get_local_size(0))
    localBins[i] = 0;
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint i = get_global_id(0); i < n; i += get_global_size(0))
    atomic_add(&localBins[data[i]], 1u);
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint i = get_local_id(0); i < 256; i += get_local_size(0))
    if (localBins[i])
      atomic_add(&bins[i], localBins[i]);
}

kernel void stencil_1d(global const float *in, global float *out, local float *halo, uint n) {
  int lid = get_local_id(0);
  int gid = get_global_id(0);
  int size = get_local_size(0);
  halo[lid + 1] = gid < n ? in[gid] : 0.0f;
  if (lid == 0)
    halo[0] = gid > 0 ? in[gid - 1] : 0.0f;
  if (lid == size - 1)
    halo[size + 1] = gid + 1 < n ? in[gid + 1] : 0.0f;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (gid < n)
    out[gid] = 0.25f * halo[lid] + 0.5f * halo[lid + 1] + 0.25f * halo[lid + 2];
  mem_fence(CLK_GLOBAL_MEM_FENCE);
}

kernel void copy_async(global const float4 *in, global float4 *out, local float4 *buf) {
  size_t base = get_group_id(0) * get_local_size(0);
  event_t e = async_work_group_copy(buf, in + base, get_local_size(0), 0);
  wait_group_events(1, &e);
  buf[get_local_id(0)] *= 2.0f;
  barrier(CLK_LOCAL_MEM_FENCE);
  e = async_work_group_copy(out + base, buf, get_local_size(0), 0);
  wait_group_events(1, &e);
}
