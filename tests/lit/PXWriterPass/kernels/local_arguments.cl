// A __local argument: its accesses go to the shared local buffer, at the
// offset the kernel gives the argument.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void scratch_copy(global float *data, local float *scratch, int lid) {
  scratch[lid & 31] = data[lid];
  data[lid + 1] = scratch[31 - (lid & 31)];
}
