// fp64 kernels through the OpenCL pipeline with the emulation (what pxc
// --fp64 runs), verifier-clean after every pass and without a double
// instruction or double intrinsic left: arithmetic, compares, conversions
// to and from int, long, float and half, and the sqrt, fma, floor, fract
// and mix built-ins. The writer is left out; pxc --fp64 adds it.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes='opencl-pipeline<no-writer>' -emulate-double-precision -S | FileCheck %s
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes='opencl-pipeline<no-writer>' -emulate-double-precision -disable-optimisations -S | FileCheck %s
// CHECK-LABEL: define {{.*}}spir_kernel void @arith(
// CHECK-NOT: {{(fadd|fsub|fmul|fdiv|frem|fneg|fcmp) .*double}}
// CHECK-NOT: {{(fptosi|fptoui|sitofp|uitofp|fptrunc|fpext) .*double}}
// CHECK-NOT: {{declare .*double.* @llvm[.]}}

#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

kernel void arith(global double *d, global int *i, global long *l, global float *f,
                  global half *h) {
  double a = d[0], b = d[1];
  d[2] = a + b;
  d[3] = a - b;
  d[4] = a * b;
  d[5] = a / b;
  d[6] = -a;
  i[0] = (a < b) + (a == b) * 2 + (a >= b) * 4 + (a != b) * 8;
  i[1] = (int)a;
  l[0] = (long)b;
  d[7] = (double)i[2] + (double)l[1] + (double)(uint)i[3];
  f[0] = (float)a;
  d[8] = (double)f[1];
  h[0] = (half)b;
  d[16] = (double)h[1];
  d[9] = sqrt(a);
  d[10] = fma(a, b, d[11]);
  d[12] = floor(a);
  double whole;
  d[13] = fract(a, &whole);
  d[14] = whole;
  d[15] = mix(a, b, 0.25);
}
