// Every argument descriptor against the kernel-argument metadata clang
// writes for it: address spaces, access and type qualifiers, type and
// argument names, kinds, and the sizes of scalars and vector elements.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 -cl-kernel-arg-info -cl-ext=+cl_khr_fp64 %s | %retarget64 > %t.ll
// RUN: %pxopt -passes=function(mem2reg),px-writer -polyvex-listing %t.ll > %t.listing
// RUN: python3 %S/Inputs/check_kernel_args.py %t.ll %t.listing

typedef struct {
  int a;
  float b;
  long c;
} S;

kernel void pointers(global int *g, constant float *c, local int *l,
                     global const volatile int *restrict r, S s) {}

kernel void scalars(char c, uchar uc, short s, uint u, long l, ulong ul, float f, double d) {}

kernel void vectors(float3 f3, int4 i4, long2 l2, double3 d3, char16 c16, uint8 u8) {}

kernel void images(read_only image1d_t a, write_only image1d_buffer_t b,
                   read_only image1d_array_t c, read_only image2d_t d,
                   read_write image2d_array_t e, read_only image3d_t f, sampler_t s) {}

kernel void queues(queue_t q, global int *p) {}

kernel void used(global float4 *out, read_only image2d_t img, local int *scratch, int i) {
  out[i] = (float4)(i);
}
