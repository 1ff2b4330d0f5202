// Sizes and alignments of the scalar types and pointers on both triples: a
// wrong one makes an array of negative size. Without fp64 the type double
// cannot be named; an unsuffixed literal is a float even with fp64.
// RUN: %pxc -c %s -cl-std=CL1.2 -DBITS=64 -DDOUBLE=4
// RUN: %pxc -c %s -cl-std=CL2.0 -DBITS=64 -DDOUBLE=4
// RUN: %pxc --fp64 %s -cl-std=CL1.2 -DBITS=64 -DDOUBLE=8
// RUN: %pxc --fp64 %s -cl-std=CL3.0 -DBITS=64 -DDOUBLE=8
// RUN: %pxc --zyt %s -cl-std=CL1.1 -DBITS=32 -DDOUBLE=4
// RUN: %pxc --zyt %s -cl-std=CL2.0 -DBITS=32 -DDOUBLE=4
// RUN: %pxc --zyt --fp64 %s -cl-std=CL1.2 -DBITS=32 -DDOUBLE=8
// RUN: %pxc --zyt --fp64 %s -cl-std=CL3.0 -DBITS=32 -DDOUBLE=8
// RUN: not %pxc -c %s -DBITS=64 -DDOUBLE=4 -DNAME_DOUBLE 2>&1 | FileCheck %s
// RUN: not %pxc --zyt %s -cl-std=CL3.0 -DBITS=32 -DDOUBLE=4 -DNAME_DOUBLE 2>&1 | FileCheck %s
// CHECK: error: use of type 'double' requires cl_khr_fp64

#define CHECK(Name, Condition) typedef char Name[(Condition) ? 1 : -1]

CHECK(size_t_size, sizeof(size_t) * 8 == BITS);
CHECK(ptrdiff_t_size, sizeof(ptrdiff_t) * 8 == BITS);
CHECK(intptr_t_size, sizeof(intptr_t) * 8 == BITS && sizeof(uintptr_t) * 8 == BITS);
CHECK(global_pointer, sizeof(global int *) * 8 == BITS);
CHECK(local_pointer, sizeof(local int *) * 8 == BITS);
CHECK(constant_pointer, sizeof(constant int *) * 8 == BITS);
CHECK(private_pointer, sizeof(private int *) * 8 == BITS);
CHECK(pointer_alignment, __alignof__(global int *) * 8 == BITS);
#if __OPENCL_VERSION__ >= 200
CHECK(generic_pointer, sizeof(int *) * 8 == BITS);
#endif

CHECK(char_size, sizeof(char) == 1 && sizeof(uchar) == 1);
CHECK(short_size, sizeof(short) == 2 && __alignof__(short) == 2);
CHECK(int_size, sizeof(int) == 4 && __alignof__(int) == 4);
CHECK(long_size, sizeof(long) == 8 && __alignof__(long) == 8);
CHECK(float_size, sizeof(float) == 4 && __alignof__(float) == 4);
CHECK(half_size, sizeof(half) == 2 && __alignof__(half) == 2);
CHECK(literal_size, sizeof(1.0) == 4 && sizeof(1.0f) == 4);
#if DOUBLE == 8 || defined(NAME_DOUBLE)
CHECK(double_size, sizeof(double) == 8 && __alignof__(double) == 8);
#endif
CHECK(float4_size, sizeof(float4) == 16 && __alignof__(float4) == 16);
CHECK(int3_size, sizeof(int3) == 16);

kernel void k(global int *p) { p[0] = sizeof(size_t); }
