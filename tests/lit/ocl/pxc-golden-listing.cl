// The whole listing of a finalised kernel that stages data through local
// memory around a barrier: records, input map, hardware code and compile
// log, byte for byte. A change of the output shows here; when it is meant,
// regenerate the file with pxc.
// RUN: %pxc %s > %t
// RUN: diff %S/Inputs/pxc-golden-listing.txt %t

kernel void swap_pairs(global int *out, global const int *in, int i) {
  local int tmp[4];
  tmp[i] = in[i] * 2;
  barrier(CLK_LOCAL_MEM_FENCE);
  out[i] = tmp[3 - i] + tmp[i];
}
