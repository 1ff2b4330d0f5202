// A store through a swizzle of a shared vector, at a computed index or
// not, writes each of its lanes alone, through an element pointer of the
// vector seen as [4 x float]: the lanes other invocations write are never
// written back.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
layout(local_size_x = 2) in;
shared vec4 s;
void main() {
  s.zx[gl_LocalInvocationIndex] = 1.0;
  s.yw = vec2(2.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[LANE:[0-9]+]] = select i1 %{{[0-9]+}}, i32 2, i32 0
// CHECK-NEXT:    %[[AT:[0-9]+]] = getelementptr [4 x float], [4 x float] addrspace(3)* bitcast ({{.*}} to [4 x float] addrspace(3)*), i32 0, i32 %[[LANE]]
// CHECK-NEXT:    store float 1.000000e+00, float addrspace(3)* %[[AT]]
// CHECK:         store float 2.000000e+00, float addrspace(3)* getelementptr ([4 x float], [4 x float] addrspace(3)* bitcast ({{.*}} to [4 x float] addrspace(3)*), i32 0, i32 1)
// CHECK-NEXT:    store float 2.000000e+00, float addrspace(3)* getelementptr ([4 x float], [4 x float] addrspace(3)* bitcast ({{.*}} to [4 x float] addrspace(3)*), i32 0, i32 3)
// CHECK-NOT:     store <4 x float>
// CHECK:         ret void
