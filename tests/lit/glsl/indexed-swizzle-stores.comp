// An element of a swizzle of a buffer vector at a computed index writes
// one lane, the one of the swizzle's lanes the index chose (masked to the
// two lanes), through an element pointer of the vector seen as
// [4 x float]: the other lanes of v, which other invocations may write,
// are never written.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
layout(local_size_x = 1) in;
layout(std430) buffer Data {
  vec4 v;
  int i;
};
void main() {
  v.zx[i] = 7.0;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[I:[0-9]+]] = load i32
// CHECK:         %[[MASKED:[0-9]+]] = and i32 %[[I]], 1
// CHECK-NEXT:    %[[FIRST:[0-9]+]] = icmp eq i32 %[[MASKED]], 0
// CHECK-NEXT:    %[[LANE:[0-9]+]] = select i1 %[[FIRST]], i32 2, i32 0
// CHECK-NEXT:    %[[AT:[0-9]+]] = getelementptr [4 x float], [4 x float] addrspace(1)* bitcast ({{.*}} to [4 x float] addrspace(1)*), i32 0, i32 %[[LANE]]
// CHECK-NEXT:    store float 7.000000e+00, float addrspace(1)* %[[AT]]
// CHECK-NOT:     store <4 x float>
// CHECK:         ret void
