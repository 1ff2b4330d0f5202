// A constant sampler with image arguments. The sampler reaches the writer
// as its initializer's value cast to the sampler type: the record's sampler
// table names it as a constant (0x80000000 | 18) at the register slot the
// sample instructions read, and the image words the write reads from the
// second register of an image's descriptor map to that image's argument.
// The runtime loads a constant sampler from the sampler table: its slot has
// no input-map entry (no argument holds it, and none is looked for), while
// a sampler argument's slot maps to that argument.
// RUN: %pxc %s | FileCheck %s --implicit-check-not="lies in no kernel argument" --implicit-check-not="index -1"
// RUN: %pxc %s -DSAMPLER_ARGUMENT | FileCheck %s --check-prefix=ARGUMENT --implicit-check-not="lies in no kernel argument"

// CHECK: kernel 0 blur
// CHECK: samplers 1
// CHECK-NEXT: 0 source 0x80000012 slot [[SLOT:[0-9]+]]
// CHECK: smp.l {{[^,]*}}, {{[^,]*}}, 2:{{[0-9]+}}.xxxx(t0 b2), 2:0.xxxx(t4 b2)
// CHECK: pack.prog {{.*}}, 2:3.yyyy(t4 b2)
// CHECK: input map 9 + 1
// CHECK-NOT: : kind 1 index
// CHECK: kind 3 index 1 sub 5 flag 0
// CHECK: compile log:
// CHECK-EMPTY:

// ARGUMENT: kernel 0 blur
// ARGUMENT: samplers 1
// ARGUMENT-NEXT: 0 source 0x2 slot
// ARGUMENT: input map
// ARGUMENT-NEXT: 0: kind 1 index 2 sub 0 flag 0

#ifdef SAMPLER_ARGUMENT
kernel void blur(read_only image2d_t src, write_only image2d_t dst, sampler_t smp) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, read_imagef(src, smp, p) * 0.5f);
}
#else
constant sampler_t smp = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

kernel void blur(read_only image2d_t src, write_only image2d_t dst) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 c = read_imagef(src, smp, p) + read_imagef(src, smp, p + (int2)(1, 0));
  write_imagef(dst, p, c * 0.5f);
}
#endif
