// Program-scope globals of an OpenCL 2.0 program laid out as the data layout
// lays their types out: members at their struct offsets with zeroed
// padding, three-element vectors in four slots, bools a byte each in
// arrays, pointers as slots holding a block offset, also when they refer to
// a global placed after them. pxopt's -check-program-data compares every
// global and byte with the DataLayout's answers and every relocation with
// the pointer slots, for 64-bit and 32-bit pointers.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes="function(mem2reg),px-writer" -polyvex-listing -check-program-data 2>&1 | FileCheck %s --implicit-check-not=problem:
// RUN: %clang_cl32 -disable-O0-optnone -cl-std=CL2.0 %s | %retarget32 | %pxopt -passes="function(mem2reg),px-writer" -polyvex-listing -check-program-data 2>&1 | FileCheck %s --check-prefix=P32 --implicit-check-not=problem:

typedef struct {
  char tag;   // padding after it up to the int
  int count;  // at 4
  short mark; // at 8, then tail padding up to 12
} Padded;

typedef struct {
  int3 lanes;     // 16 bytes, the last four padding
  global int *at; // a pointer member
} WithPointer;

typedef struct __attribute__((packed)) {
  char tag;
  global int *at; // at 1, unaligned
} Packed;

extern global int later[4];
extern global Padded table[2];

global Padded one = {1, 2, 3};
global bool flags[5] = {true, false, true, true, false};
global int3 v3 = (int3)(7, 8, 9);
global int *forward = &later[2];
global WithPointer wp = {(int3)(4, 5, 6), &later[1]};
global int *member = &table[1].count;
global int later[4] = {10, 11, 12, 13};
global Padded table[2] = {{4, 5, 6}, {7, 8, 9}};
global Packed backward = {3, &later[3]};
constant int limit = 3;
constant int *global to_constant = &limit;
int *to_generic = &later[0];
global long wide = 0x1122334455667788;
global float3 f3 = (float3)(1.0f, 2.0f, 3.0f);
global int zeros[3];

kernel void use(global int *out) {
  out[0] = one.count + flags[2] + v3.y + *forward + wp.lanes.x + *wp.at + *member + *backward.at +
           *to_constant + *to_generic +
           (int)wide + (int)f3.z + zeros[1] + table[0].mark;
}

// The layout, most strictly aligned first (module order among equals).
// CHECK: warning: the pointer at byte 80 of the program-scope data refers to @limit, which has no place in that data; it stays null
// CHECK: program kernels 1 capacity 1
// CHECK-NEXT: globals 14
// CHECK-NEXT: 0 "v3" size 12 align 16 offset 0
// CHECK-NEXT: 1 "wp" size 32 align 16 offset 16
// CHECK-NEXT: 2 "f3" size 12 align 16 offset 48
// CHECK-NEXT: 3 "forward" size 8 align 8 offset 64
// CHECK-NEXT: 4 "member" size 8 align 8 offset 72
// CHECK-NEXT: 5 "to_constant" size 8 align 8 offset 80
// CHECK-NEXT: 6 "to_generic" size 8 align 8 offset 88
// CHECK-NEXT: 7 "wide" size 8 align 8 offset 96
// CHECK-NEXT: 8 "one" size 12 align 4 offset 104
// CHECK-NEXT: 9 "later" size 16 align 4 offset 116
// CHECK-NEXT: 10 "table" size 24 align 4 offset 132
// CHECK-NEXT: 11 "zeros" size 12 align 4 offset 156
// CHECK-NEXT: 12 "flags" size 5 align 1 offset 168
// CHECK-NEXT: 13 "backward" size 9 align 1 offset 173
// CHECK-NEXT: data 182 bytes
// v3 with its fourth lane zero; wp: its lanes, padding, wp.at = later + 4 = 120
// CHECK-NEXT: 0000: 07 00 00 00 08 00 00 00 09 00 00 00 00 00 00 00
// CHECK-NEXT: 0010: 04 00 00 00 05 00 00 00 06 00 00 00 00 00 00 00
// CHECK-NEXT: 0020: 78 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
// f3; forward = later + 8 = 124, member = table + 16 = 148
// CHECK-NEXT: 0030: 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00
// CHECK-NEXT: 0040: 7c 00 00 00 00 00 00 00 94 00 00 00 00 00 00 00
// to_constant null (limit is no program-scope data), to_generic = later
// CHECK-NEXT: 0050: 00 00 00 00 00 00 00 00 74 00 00 00 00 00 00 00
// wide; one: 1, three bytes of padding, 2, 3, two bytes of padding
// CHECK-NEXT: 0060: 88 77 66 55 44 33 22 11 01 00 00 00 02 00 00 00
// CHECK-NEXT: 0070: 03 00 00 00 0a 00 00 00 0b 00 00 00 0c 00 00 00
// CHECK-NEXT: 0080: 0d 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00
// CHECK-NEXT: 0090: 07 00 00 00 08 00 00 00 09 00 00 00 00 00 00 00
// flags a byte each; backward packed: 3, then later + 12 = 128 at 174
// CHECK-NEXT: 00a0: 00 00 00 00 00 00 00 00 01 00 01 01 00 03 80 00
// CHECK-NEXT: 00b0: 00 00 00 00 00 00
// CHECK-NEXT: relocations 5 32 64 72 88 174
// CHECK: record 0 kernel "use" link "use"
// CHECK: 0: func 9:-1
// CHECK: ret
// CHECK: program data matches the data layout: 14 globals, 182 bytes, 5 relocations

// With 32-bit pointers the slots are four bytes.
// P32: warning: the pointer at byte 132 of the program-scope data refers to @limit
// P32: globals 14
// P32: 6 "forward" size 4 align 4 offset 100
// P32: 13 "backward" size 5 align 1 offset 157
// P32: data 162 bytes
// P32: 0060: 0d 00 00 00 5c 00 00 00
// P32: 0090: 00 00 00 00 00 00 00 00 01 00 01 01 00 03 60 00
// P32-NEXT: 00a0: 00 00
// P32-NEXT: relocations 5 32 100 128 136 158
// P32: program data matches the data layout: 14 globals, 162 bytes, 5 relocations
