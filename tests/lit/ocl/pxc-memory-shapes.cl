// Word runs, byte vectors and run-time lanes through the OpenCL pipeline:
// bursts, word accesses and a lane slot, verified after every pass.
// RUN: %pxc -c %s -o %t.bc
// RUN: llvm-dis %t.bc -o - | %retarget64 | %pxopt -passes='opencl-pipeline<no-writer>' -S | FileCheck %s
// RUN: %pxc %s -o %t.exe.bc 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET

// QUIET-NOT: {{.}}
// CHECK-LABEL: define {{.*}} @k(
// CHECK-DAG:     %LowerDynIndexAlloca = alloca <4 x i32>
// CHECK-DAG:     %burstLoad = load [4 x i32]
// CHECK-DAG:     store [4 x i32] %BurstPack
// CHECK-DAG:     %RawLoad = load i32
// CHECK-DAG:     %RawUnpack{{[0-9]*}} = lshr i32 %RawLoad, 24
kernel void k(global int *out, global const int *in, global uchar4 *b, int i) {
  int s = in[0] * i + in[1] * (1 + i) + in[2] * (2 + i) + in[3] * (3 + i);
  out[4 * i] = s;
  out[4 * i + 1] = s + 1;
  out[4 * i + 2] = s + 2;
  out[4 * i + 3] = s + 3;
  uchar4 v = b[i];
  b[i + 1] = v + v;
  int4 w = (int4)(s, 1, 2, 3);
  w[i & 3] = 7;
  out[i] = w[(i + 1) & 3];
}
