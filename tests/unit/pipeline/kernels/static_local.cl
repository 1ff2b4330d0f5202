kernel void transpose_tile(global const float *in, global float *out, int n) {
  local float tile[16][17];
  int x = get_local_id(0), y = get_local_id(1);
  int gx = get_group_id(0) * 16, gy = get_group_id(1) * 16;
  tile[y][x] = in[(gy + y) * n + gx + x];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[(gx + y) * n + gy + x] = tile[x][y];
}
