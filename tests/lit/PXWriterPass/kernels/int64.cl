// 64-bit integers: carries, shifts by variable amounts, division, compares
// and mixed widths.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void mix64(global long *out, long a, ulong b, int c) {
  out[0] = a + (long)b;
  out[1] = a * c - (long)(b >> 3);
  out[2] = a < (long)b ? a / (c | 1) : (long)(b % 7);
  out[3] = (ulong)a > b;
  out[4] = (long)c + (uint)c;
}

kernel void shifts64(global ulong *out, ulong v, int s) {
  out[0] = v << (s & 63);
  out[1] = v >> (s & 63);
  out[2] = (ulong)((long)v >> (s & 63));
  out[3] = (v << 32) | (v >> 32);
}
