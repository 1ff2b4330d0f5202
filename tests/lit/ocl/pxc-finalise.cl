// An executable: every kernel finalised, with its input map and compile log.
// RUN: %pxc %s > %t.1
// RUN: %pxc %s > %t.2
// RUN: diff %t.1 %t.2
// RUN: FileCheck %s < %t.1
// RUN: %pxc --verbose %s | FileCheck %s --check-prefix=VERBOSE
// RUN: not %pxc %s -DUNWRITTEN 2>&1 | FileCheck %s --check-prefix=UNWRITTEN
// A kernel the back end refuses: the error says why, as the kernel's log does.
// RUN: env KLD_STANDIN_FAIL_COMPILE=1 not %pxc %s 2>&1 | FileCheck %s --check-prefix=REFUSED
// REFUSED: pxc: kernel 0 was not finalised (status 2): Compile failed on request (test switch).
// REFUSED: pxc: kernel 1 was not finalised (status 2): Compile failed on request (test switch).

// CHECK: kernel 0 empty
// CHECK: input map 0 + 0
// CHECK: kernel 1 scale
// CHECK: hwProgram compiled
// The hardware code read back holds the same records; --verbose lists them.
// CHECK: insts [[N:[0-9]+]]
// CHECK: hardware code {{[0-9]+}} bytes, [[N]] records
// VERBOSE: insts [[N:[0-9]+]]
// VERBOSE: hardware code {{[0-9]+}} bytes, [[N]] records
// VERBOSE-NEXT: insts [[N]]
// CHECK: input map {{[0-9]+}} + 0
// The pointer's two words, the factor and the index.
// CHECK-DAG: kind 1 index 0 sub 0 flag 0
// CHECK-DAG: kind 1 index 0 sub 1 flag 0
// CHECK-DAG: kind 1 index 1 sub 0 flag 0
// CHECK-DAG: kind 1 index 2 sub 0 flag 0
// CHECK: compile log:

// UNWRITTEN: Kernel trig was not written: {{.*}}helper

kernel void scale(global int *data, int factor, int i) { data[i] *= factor; }
kernel void empty() {}
#ifdef UNWRITTEN
float helper(float);
kernel void trig(global float *p) { p[0] = helper(p[1]); }
#endif
