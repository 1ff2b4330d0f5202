// Loads and stores of 8- and 16-bit values in global memory, at odd
// offsets and as vectors of bytes.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void bytes_and_shorts(global char *c, global ushort *s, int i) {
  char v = c[i];
  c[i + 1] = (char)(v * 3);
  s[i] = (ushort)(s[i + 1] + (uchar)v);
  c[i + 3] = (char)(s[i] >> 8);
}

kernel void byte_vectors(global uchar4 *v, global uchar *flat, int i) {
  uchar4 x = v[i];
  v[i + 1] = x.wzyx + (uchar4)(1, 2, 3, 4);
  flat[3] = x.y ^ x.z;
}
