// A tessellation-control shader with two barriers becomes one invocation
// that runs each region between barriers for the patch's four vertices in
// turn ("BarrierPartitionHeader" loops over the invocation counter, which
// the first pipeline unrolls here). gl_InvocationID reads the counter, so
// each vertex's own loop, its output and the value it carries across the
// barriers ("own") are computed once per invocation; the if on
// gl_InvocationID == 0 runs once. Its loads carry the range [0, 5) of
// the declared four vertices.
// RUN: %pxc %s --patch-size=4 --print-ir=translation | FileCheck %s --check-prefix=IR
// RUN: %pxc %s --patch-size=4 --print-ir=first-pipeline | FileCheck %s
// RUN: %pxc %s --patch-size=4
#version 430
layout(vertices = 4) out;
uniform int n;
in vec4 pos[];
out vec4 tpos[];
patch out float total;
void main() {
  float own = 0.0;
  for (int k = 0; k < n; ++k)
    own += pos[gl_InvocationID][k & 3];
  tpos[gl_InvocationID] = pos[gl_InvocationID] * own;
  barrier();
  float s = 0.0;
  for (int i = 0; i < 4; ++i)
    s += tpos[i].x;
  if (gl_InvocationID == 0) {
    total = s;
    gl_TessLevelOuter[0] = s;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
    gl_TessLevelOuter[3] = 1.0;
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelInner[1] = 1.0;
  }
  barrier();
  gl_out[gl_InvocationID].gl_Position = tpos[gl_InvocationID] + vec4(total + own);
}

// IR-LABEL: define void @glsl_main()
// IR:       load i32, i32* @_I9{{v[0-9a-f]+}}, align 4, !range ![[RANGE:[0-9]+]]
// IR:       call void @"VEM::TessBarrier"()
// IR:       icmp eq i32 %{{[0-9]+}}, 0
// IR:       call void @"VEM::TessBarrier"()
// IR:       ![[RANGE]] = !{i32 0, i32 5}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:  BarrierPartitionHeader:
// CHECK:         %[[OWN:[0-9]+]] = alloca [4 x float]
// CHECK:         call [68 x i32] addrspace(5)* @"VEM::GETICPBASE"(i32 0)
// CHECK:         %[[SUM0:.*]] = phi float [ 0.000000e+00, %BarrierPartitionHeader ]
// CHECK:         %[[T0:[0-9]+]] = fmul {{.*}}<4 x float>
// CHECK-NEXT:    call [20 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 0)
// CHECK:         store <4 x float> %[[T0]]
// CHECK-NEXT:    %[[OWN0:[0-9]+]] = getelementptr inbounds [4 x float], [4 x float]* %[[OWN]], i32 0, i32 0
// CHECK-NEXT:    store float %[[SUM0]], float* %[[OWN0]]
// CHECK:         call [68 x i32] addrspace(5)* @"VEM::GETICPBASE"(i32 1)
// CHECK:         call [20 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 1)
// CHECK:         call [68 x i32] addrspace(5)* @"VEM::GETICPBASE"(i32 2)
// CHECK:         call [20 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 2)
// CHECK:         call [68 x i32] addrspace(5)* @"VEM::GETICPBASE"(i32 3)
// CHECK:         %[[SUM3:.*]] = phi float [ 0.000000e+00, %BarrierPartitionHeader.3 ]
// CHECK:         call [20 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 3)
// CHECK:         %[[OWN3:[0-9]+]] = getelementptr inbounds [4 x float], [4 x float]* %[[OWN]], i32 0, i32 3
// CHECK-NEXT:    store float %[[SUM3]], float* %[[OWN3]]
// The patch-wide sum and the levels are written once.
// CHECK:         store float %[[TOTAL:[0-9]+]], float addrspace(20)* @_I9{{v[0-9a-f]+}}
// CHECK-NOT:     store float %[[TOTAL]], float addrspace(20)* @_I9
// CHECK:         load float, float* %{{[0-9]+}}
// CHECK:         call [20 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 3)
// CHECK:         ret void
// CHECK-NOT:     TessBarrier
// CHECK-NOT:     load i32, i32* @_I9
