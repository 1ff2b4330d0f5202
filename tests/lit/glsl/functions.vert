// Functions that main never calls produce nothing; main is glsl_main,
// void(), noinline, with its returns.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
void unused() {
  return;
}
void alsoUnused() {
  unused();
}
void main() {
  return;
}

// CHECK-NOT: define
// CHECK: define void @glsl_main() #[[MAIN:[0-9]+]] {
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(i32 addrspace(10)* {{.*}}, i32 addrspace(12)* {{.*}}, i32 addrspace(13)* {{.*}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(float addrspace(10)* {{.*}}, i32 addrspace(10)* {{.*}}, float addrspace(13)* {{.*}}, float addrspace(13)* {{.*}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(13)* {{.*}})
// CHECK-NEXT:   ret void
// CHECK-EMPTY:
// CHECK-NEXT: {{[0-9]+}}: {{.*}}No predecessors!
// CHECK-NEXT:   ret void
// CHECK-NEXT: }
// CHECK-NOT: define
// CHECK: attributes #[[MAIN]] = { noinline }
