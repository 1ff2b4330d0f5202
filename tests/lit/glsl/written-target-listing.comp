// A compound assignment to a buffer element at ++i: i is raised once, and
// the element is read and written at one address.
// RUN: %pxc %s | FileCheck %s
#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data { float values[8]; int last; };
void main() {
  int i = last;
  values[++i] += 1.0;
  last = i;
}

// CHECK:      ld.g [[LAST:0:[0-9]+]].x(t4)
// CHECK-NEXT: add [[I:0:[0-9]+]].x(t4), [[LAST]].xxxx(t4), 15:0x1.xxxx(t4)
// CHECK-NEXT: mad.p [[AT:0:[0-9]+]].x(t4), {{.*}}, [[I]].xxxx(t4), 15:0x4.xxxx(t4),
// CHECK-NEXT: ld.g [[OLD:0:[0-9]+]].x(t0), [[AT]].yyyy(t4), [[AT]].xxxx(t4),
// CHECK-NEXT: add [[NEW:0:[0-9]+]].x(t0), [[OLD]].xxxx(t0), 15:0x3f800000.xxxx(t0)
// CHECK-NEXT: st.g [[AT]].yyyy(t4), [[AT]].xxxx(t4), {{.*}}, [[NEW]].xxxx(t0),
// CHECK-NEXT: st.g {{.*}}, [[I]].xxxx(t4),
// CHECK-NEXT: ret
