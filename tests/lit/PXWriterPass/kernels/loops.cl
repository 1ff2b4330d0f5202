// Loops with phis, nested loops and an early exit, through the writer.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void prefix_rows(global int *data, int width, int row) {
  int sum = 0;
  for (int i = 0; i < width; ++i) {
    sum += data[row * width + i];
    data[row * width + i] = sum;
  }
}

kernel void triangle(global uint *out, uint n) {
  uint total = 0;
  for (uint i = 0; i < n; ++i)
    for (uint j = 0; j <= i; ++j)
      total += i ^ j;
  out[0] = total;
}

kernel void find_first(global const int *data, int n, int wanted, global int *at) {
  int i = 0;
  do {
    if (data[i] == wanted)
      break;
    ++i;
  } while (i < n);
  *at = i < n ? i : -1;
}
