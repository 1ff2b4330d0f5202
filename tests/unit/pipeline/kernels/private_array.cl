kernel void sort8(global int *data) {
  int v[8];
  int base = get_global_id(0) * 8;
  for (int i = 0; i < 8; ++i)
    v[i] = data[base + i];
  for (int i = 1; i < 8; ++i) {
    int k = v[i], j = i - 1;
    while (j >= 0 && v[j] > k) {
      v[j + 1] = v[j];
      --j;
    }
    v[j + 1] = k;
  }
  for (int i = 0; i < 8; ++i)
    data[base + i] = v[i];
}

kernel void dynamic_index(global int *out, int k) {
  int table[4] = {3, 1, 4, 1};
  out[get_global_id(0)] = table[k & 3];
}
