// Program-scope variables a kernel uses are among its debug records, under
// the compile unit, with their locations: the constant table in registers
// (form 3), the global variable at its memory address (form 4).
// RUN: %pxc --debug-info %s -cl-std=CL2.0 | FileCheck %s

// CHECK:      debug
// CHECK-NEXT: 1 parent 0 tag 0x11
// CHECK-NEXT: 2 parent 1 tag 0x34 0x3="table" {{.*}}0x3b=13 0x2=location3 0x49->[[ARRAY:[0-9]+]]
// CHECK-NEXT: [[ARRAY]] parent 1 tag 0x1 0x3b=0 0xb=16
// CHECK:      parent 1 tag 0x34 0x3="counter" {{.*}}0x3b=14 0x2=location4
// CHECK:      tag 0x2e 0x3="use"

constant int table[4] = {1, 2, 3, 4};
global int counter = 0;

kernel void use(global int *out, int i) {
  out[i] = table[i & 3] + counter;
  counter = i;
}
