// A sampler argument is located through the kernel's sampler bindings, not
// its operands; a sampler local copied from a program-scope sampler lives
// in private memory. Both carry their locations in the second kernel
// written, as the first kernel's variables do.
// RUN: %pxc --debug-info %s | FileCheck %s

// CHECK-LABEL: kernel "copy"
// CHECK-DAG:   tag 0x5 0x3="i" {{.*}}0x2=location3 0x49->
// CHECK-LABEL: kernel "smooth"
// CHECK-DAG:   tag 0x5 0x3="edge" {{.*}}0x2=location3 0x49->
// CHECK-DAG:   tag 0x34 0x3="s" {{.*}}0x2=location4 0x49->

constant sampler_t smp = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

kernel void copy(global int *out, int i) {
  out[i] = i * 3;
}

kernel void smooth(read_only image2d_t src, sampler_t edge, global float4 *out) {
  sampler_t s = smp;
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  out[p.x] = read_imagef(src, s, p) + read_imagef(src, edge, p + (int2)(1, 0));
}
