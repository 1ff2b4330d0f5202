// A __local argument. Until the kernel writer gives __local arguments their
// buffers, the writer refuses every access through one ("a local-memory
// access whose buffer is unknown").
// XFAIL: *
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void scratch_copy(global float *data, local float *scratch, int lid) {
  scratch[lid & 31] = data[lid];
  data[lid + 1] = scratch[31 - (lid & 31)];
}
