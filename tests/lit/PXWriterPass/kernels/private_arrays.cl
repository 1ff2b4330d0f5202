// Private arrays indexed at run time, of words and of bytes.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void histogram(global const uchar *in, int n, global int *out) {
  int bins[16];
  for (int i = 0; i < 16; ++i)
    bins[i] = 0;
  for (int i = 0; i < n; ++i)
    bins[in[i] & 15]++;
  for (int i = 0; i < 16; ++i)
    out[i] = bins[i];
}

kernel void private_bytes(global uchar *out, int i) {
  uchar bytes[13];
  for (int k = 0; k < 13; ++k)
    bytes[k] = (uchar)(k * 17);
  bytes[i % 13] = 0xFF;
  out[0] = bytes[(i + 5) % 13];
  out[1] = bytes[3];
}
