// The writer at the end of the OpenCL pipeline, optimised and not: a record
// per kernel and the globals that survive, laid out as the data layout
// says. Both pipelines split tally and keep only its used member.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=opencl-pipeline -polyvex-listing -check-program-data | FileCheck %s --implicit-check-not=problem:
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=opencl-pipeline -disable-optimisations -polyvex-listing -check-program-data | FileCheck %s --implicit-check-not=problem:

typedef struct {
  char tag;
  long total;
} Tally;

extern global int slots[4];
global int *cursor = &slots[1];
global Tally tally = {1, 100};
global int slots[4] = {1, 2, 3, 4};

kernel void advance(int i) { cursor = &slots[i & 3]; }

kernel void bump(global int *out) {
  *cursor += out[0];
  tally.total += *cursor;
  out[1] = (int)tally.total + tally.tag;
}

// CHECK: program kernels 2 capacity 2
// CHECK-NEXT: globals 3
// CHECK-NEXT: 0 "cursor" size 8 align 8 offset 0
// CHECK-NEXT: 1 "tally.1" size 8 align 8 offset 8
// CHECK-NEXT: 2 "slots" size 16 align 4 offset 16
// CHECK-NEXT: data 32 bytes
// CHECK-NEXT: 0000: 14 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00
// CHECK-NEXT: 0010: 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00
// CHECK-NEXT: relocations 1 0
// CHECK-NEXT: record 0 kernel "advance" link "advance"
// CHECK: record 1 kernel "bump" link "bump"
// CHECK: program data matches the data layout: 3 globals, 32 bytes, 1 relocations
