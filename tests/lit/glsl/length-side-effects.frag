// length() of an explicitly sized array is a constant, but the array's
// expression still runs for its side effects: an increment in an index
// of an array of arrays, a call returning an array (also in an array
// size), and the index of an array of buffer blocks whose runtime-sized
// member's length is read at run time. A compound assignment, which
// translates its target twice, still runs its index's effects once. A
// global-scope variable's first value runs its call too, when main begins.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s | FileCheck %s --check-prefix=LISTING
#version 430
layout(std430, binding = 0) buffer Runtime { float data[]; } runtime[2];
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
uniform int start;
out vec4 color;
float rows[3][2];
float[4] counted() {
  calls++;
  return values;
}
int fromGlobalScope = counted().length();
void main() {
  int i = start;
  int k = rows[i++].length();
  k += counted().length();
  k += runtime[i++].data.length();
  float sized[counted().length()];
  sized[0] = float(k);
  sized[rows[i++].length()] += 1.0;
  color = vec4(sized[0], float(i), float(fromGlobalScope), 0.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      call [4 x { float }] @counted(
// CHECK-NEXT: store i32 4, i32* %[[GLOBAL:[_A-Za-z0-9]+]]
// CHECK-NOT:  @counted(
// CHECK:      %[[START:[0-9]+]] = load i32, i32 addrspace(10)* @{{.*}}
// CHECK:      %[[NEXT:[0-9]+]] = add i32 %[[START]], 1
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK:      %[[LENGTH:[0-9]+]] = call i32 @"VEM::UAlength"({{.*}}, i32 %[[NEXT]])
// CHECK-NEXT: %[[K:[0-9]+]] = add i32 6, %[[LENGTH]]
// CHECK-NEXT: %[[LAST:[0-9]+]] = add i32 %[[NEXT]], 1
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK:      sitofp i32 %[[K]] to float
// CHECK:      %[[FINAL:[0-9]+]] = add i32 %[[LAST]], 1
// CHECK-NOT:  add i32 %[[FINAL]], 1
// CHECK:      sitofp i32 %[[FINAL]] to float
// CHECK:      ret void

// The three calls reach the listing: the counter is read, raised by 3 and
// written back.
// LISTING:      ld.g [[COUNT:0:[0-9]+]].x(t4)
// LISTING:      add [[SUM:0:[0-9]+]].x(t4), [[COUNT]].xxxx(t4), 15:0x3.xxxx(t4)
// LISTING-NEXT: st.g {{.*}}, [[SUM]].xxxx(t4),
