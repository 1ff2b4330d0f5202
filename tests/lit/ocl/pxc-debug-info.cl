// Kernels built with debug information carry their debug records, and every
// instruction the record of its scope; the same build gives the same
// records. Without the request's debug bit there are none.
// RUN: %pxc --debug-info %s > %t.1
// RUN: %pxc --debug-info %s > %t.2
// RUN: diff %t.1 %t.2
// RUN: FileCheck %s < %t.1
// RUN: %pxc %s | FileCheck %s --check-prefix=PLAIN

// CHECK-LABEL: kernel "first"
// CHECK:       debug
// The compile unit first, then the entries in number order.
// CHECK-NEXT:  1 parent 0 tag 0x11 0x3="BuildGroup_0" {{.*}}0x13=21
// CHECK-DAG:   tag 0x28 0x3="BLUE" 0x1c=4294967295
// Parameters and variables name the registers that hold them; a typedef
// of a structure or union is described by the structure.
// CHECK-DAG:   tag 0x5 0x3="out" {{.*}}0x3b=57 0x2=location3
// CHECK-DAG:   tag 0x5 0x3="p" {{.*}}0x2=location{{[0-9]}} 0x49->[[PAIR:[0-9]+]]
// CHECK-DAG:   [[PAIR]] parent 1 tag 0x13 {{.*}}0x3b=47 0xb=8
// CHECK-DAG:   parent [[PAIR]] tag 0xd 0x3="c" {{.*}}0xb=4
// CHECK-DAG:   parent [[PAIR]] tag 0xd 0x3="i" {{.*}}0xb=4 0x38=4
// CHECK-DAG:   tag 0x5 0x3="m" {{.*}}0x49->[[MIX:[0-9]+]]
// CHECK-DAG:   [[MIX]] parent 1 tag 0x17 {{.*}}0xb=4
// An array of char takes a register per element.
// CHECK-DAG:   tag 0x1 0x3b=0 0xb=16 0x49->{{[0-9]+}} 0x2e=32
// CHECK-DAG:   tag 0x2e 0x3="first" {{.*}}0x3b=57 0x27=1 0x3f=1
// The helper inlined at its call, under the abstract subprogram.
// CHECK-DAG:   tag 0x1d 0x31->[[SCALE:[0-9]+]] 0x58="BuildGroup_0" 0x59=63
// CHECK-DAG:   [[SCALE]] parent {{[0-9]+}} tag 0x2e 0x3="scale" {{.*}}0x3b=52 {{.*}}0x20=1
// CHECK-DAG:   tag 0x34 0x3="k" {{.*}}0x3b=61
// CHECK:       insts
// CHECK-NEXT:  0: {{.*}} scope {{[1-9][0-9]*}}
// CHECK-LABEL: kernel "second"
// CHECK:       debug
// CHECK-NEXT:  1 parent 0 tag 0x11
// CHECK-DAG:   [[SECOND:[0-9]+]] parent {{[0-9]+}} tag 0x2e 0x3="second"
// CHECK-DAG:   [[BLOCK:[0-9]+]] parent [[SECOND]] tag 0xb {{.*}}0x3b=69
// CHECK-DAG:   parent [[BLOCK]] tag 0x34 0x3="w" {{.*}}0x2=location3
// CHECK-DAG:   parent [[BLOCK]] tag 0x1d {{.*}}0x59=70
// CHECK:       insts
// CHECK-NEXT:  0: {{.*}} scope [[SECOND]]

// PLAIN: debug none
// PLAIN-NOT: scope
// PLAIN: debug none

typedef struct { char c; int i; } pair_t;
typedef union { char c; float d; } mix_t;
enum colour { RED, GREEN = 5, BLUE = -1 };
typedef const int cint;

static inline int scale(int v, int f) {
  int r = v * f;
  return r;
}

kernel void first(global int *out, local int *tmp, pair_t p, mix_t m) {
  int arr[4] = {1, 2, 3, 4};
  char bytes[4] = {1, 2, 3, 4};
  enum colour c = GREEN;
  cint k = 3;
  size_t id = get_global_id(0);
  tmp[id] = scale(p.i, k) + arr[id & 3] + bytes[id & 3] + c + (int)m.d;
  out[id] = tmp[id];
}

kernel void second(global float *out, constant float *in) {
  size_t id = get_global_id(0);
  {
    int w = scale((int)id, 2);
    out[id] = in[id] * w;
  }
}
