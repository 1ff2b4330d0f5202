// Copies into local memory that the compiler turns into block copies: a
// cooperative copy of one element per work-item under a required
// work-group size, a coefficient table copied asynchronously behind a
// barrier, and a tiled matrix multiply whose unrolled inner loop reads
// interleaved columns of a local tile.

#define GROUP 64
#define TAPS 16

__attribute__((reqd_work_group_size(GROUP, 1, 1)))
kernel void reverse_tiles(global const float *in, global float *out) {
  local float tile[GROUP];
  int lid = get_local_id(0);
  int group = get_group_id(0);
  tile[lid] = in[group * GROUP + lid];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[group * GROUP + lid] = tile[GROUP - 1 - lid];
}

__attribute__((reqd_work_group_size(16, 16, 1)))
kernel void filter_rows(global const float *taps, global const float *in, global float *out,
                        int width) {
  local float coefficients[TAPS];
  event_t copied = async_work_group_copy(coefficients, taps, TAPS, 0);
  wait_group_events(1, &copied);
  barrier(CLK_LOCAL_MEM_FENCE);
  int x = get_global_id(0), y = get_global_id(1);
  float sum = 0.0f;
  for (int k = 0; k < TAPS; ++k)
    sum += coefficients[k] * in[y * width + min(x + k, width - 1)];
  out[y * width + x] = sum;
}

// Each work-item computes two adjacent columns of C; B's tile interleaves
// them, so the inner loop is two dot products over B[2k] and B[2k + 1].
#define K 8
kernel void matmul_pairs(global const float *a, global const float *b, global float2 *c,
                         int n) {
  local float tile[2 * K * 16];
  int lid = get_local_id(0);
  int row = get_global_id(1);
  for (int i = lid; i < 2 * K * 16; i += get_local_size(0))
    tile[i] = b[i];
  barrier(CLK_LOCAL_MEM_FENCE);
  float ak[K];
  for (int k = 0; k < K; ++k)
    ak[k] = a[row * K + k];
  local const float *bt = tile + 2 * K * lid;
  float c0 = 0.0f, c1 = 0.0f;
  c0 = fma(ak[0], bt[0], c0);
  c1 = fma(ak[0], bt[1], c1);
  c0 = fma(ak[1], bt[2], c0);
  c1 = fma(ak[1], bt[3], c1);
  c0 = fma(ak[2], bt[4], c0);
  c1 = fma(ak[2], bt[5], c1);
  c0 = fma(ak[3], bt[6], c0);
  c1 = fma(ak[3], bt[7], c1);
  c0 = fma(ak[4], bt[8], c0);
  c1 = fma(ak[4], bt[9], c1);
  c0 = fma(ak[5], bt[10], c0);
  c1 = fma(ak[5], bt[11], c1);
  c0 = fma(ak[6], bt[12], c0);
  c1 = fma(ak[6], bt[13], c1);
  c0 = fma(ak[7], bt[14], c0);
  c1 = fma(ak[7], bt[15], c1);
  c[row * n + get_global_id(0)] = (float2)(c0, c1);
}
