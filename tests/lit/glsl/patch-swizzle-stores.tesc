// A store through a swizzle of a patch output, which every invocation of
// the patch may write, writes each of its lanes alone.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
layout(vertices = 2) out;
layout(location = 0) patch out vec4 pv;
layout(location = 0) in int ii[];
void main() {
  pv.zx = vec2(1.0);
  pv.yw[ii[0]] = 2.0;
  gl_TessLevelOuter[0] = 1.0;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         store float 1.000000e+00, float addrspace(20)* getelementptr ([4 x float], [4 x float] addrspace(20)* bitcast ({{.*}} to [4 x float] addrspace(20)*), i32 0, i32 2)
// CHECK-NEXT:    store float 1.000000e+00, float addrspace(20)* getelementptr ([4 x float], [4 x float] addrspace(20)* bitcast ({{.*}} to [4 x float] addrspace(20)*), i32 0, i32 0)
// CHECK:         %[[LANE:[0-9]+]] = select i1 %{{[0-9]+}}, i32 1, i32 3
// CHECK-NEXT:    %[[AT:[0-9]+]] = getelementptr [4 x float], [4 x float] addrspace(20)* bitcast ({{.*}} to [4 x float] addrspace(20)*), i32 0, i32 %[[LANE]]
// CHECK-NEXT:    store float 2.000000e+00, float addrspace(20)* %[[AT]]
// CHECK-NOT:     store <4 x float>
// CHECK:         ret void
