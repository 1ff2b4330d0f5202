// Local arrays shared by a group, with 32-, 16- and 8-bit elements.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void reverse_tile(global float *data, int lid) {
  local float tile[32];
  local float other[32];
  tile[lid & 31] = data[lid];
  other[lid & 31] = tile[31 - (lid & 31)];
  data[lid] = other[lid & 31] + tile[lid & 31];
}

kernel void local_bytes(global short *out, int i) {
  local short halves[8];
  local char chars[8];
  halves[i & 7] = (short)i;
  chars[(i + 1) & 7] = (char)-i;
  out[0] = halves[i & 7] + chars[(i + 1) & 7];
}
