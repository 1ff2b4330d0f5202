// OpenCL helpers that reinterpret the private storage their generic pointer
// reaches, through the OpenCL pipeline up to the writer (verified after
// every pass): their accesses read and write whole registers.
// RUN: %clang_cl -cl-std=CL2.0 -disable-O0-optnone %s | %retarget64 | %pxopt -passes='opencl-pipeline<no-writer>' -S | FileCheck %s

// CHECK-LABEL: define {{.*}}i32 @read_byte(i32 addrspace(4)*
// CHECK:         %SrcArrLoaded = load i32, i32 addrspace(4)* %LoadArrBitcast
// CHECK:         %offsetIntoSrc = urem i32
__attribute__((noinline)) int read_byte(const int *p, int k) { return ((const char *)p)[k]; }

// CHECK-LABEL: define {{.*}}void @store_short(i32 addrspace(4)*
// CHECK:         %ReconstructionRegister = load i32, i32 addrspace(4)* %pointer_in_regs
// CHECK:         %mask = xor i32
// CHECK:         store i32 {{%.*}}, i32 addrspace(4)* %pointer_in_regs
// CHECK-NOT:     store i16
__attribute__((noinline)) void store_short(int *p, int k, short v) { ((short *)p)[k] = v; }

// The pointer is one of two private arrays, chosen at run time: the helpers
// keep their generic parameter (no variant names one object).
kernel void k(global int *out, global const int *in, int i) {
  int a[4], b[4];
  for (int j = 0; j < 4; ++j) {
    a[j] = in[j];
    b[j] = in[j + 4];
  }
  int *p = (i & 1) ? a : b;
  store_short(p, i * 2 + 1, (short)i);
  out[i] = read_byte(p, i * 3 + 1);
}
