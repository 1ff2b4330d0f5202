// Before every return of main a vertex shader writes the clip distances
// the application enabled (the mask bit of each plane, 1.0 for a disabled
// one) and, in desktop GLSL, keeps its point size alive once; the three
// primitive-id variables are anchored in every vertex shader, and
// gl_InstanceID comes from the hardware's instance number.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
in vec4 pos;
out float gl_ClipDistance[3];
void main() {
  gl_Position = pos * float(gl_InstanceID);
  gl_ClipDistance[0] = pos.x;
  gl_ClipDistance[1] = pos.y;
  gl_ClipDistance[2] = pos.z;
  if (pos.w > 1.0)
    return;
  gl_PointSize = 2.0;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       call void @"VEM::AnchorPtr{{[.0-9]*}}"(i32 addrspace(10)* @_I9[[BASE:v[0-9a-f]+]], i32 addrspace(12)* @_I9[[IN:v[0-9a-f]+]], i32 addrspace(13)* @_I9[[OUT:v[0-9a-f]+]])
// CHECK-NEXT:  call void @"VEM::AnchorPtr{{[.0-9]*}}"(float addrspace(10)* {{.*}}, i32 addrspace(10)* {{.*}}, float addrspace(13)* @_I9[[SIZE:v[0-9a-f]+]], float addrspace(13)* {{.*}})
// CHECK-NOT:   AnchorPtr
// CHECK:       %[[N:[0-9]+]] = load i32, i32 addrspace(12)* @_I9[[HW:v[0-9a-f]+]]
// CHECK-NEXT:  store i32 %[[N]], i32* %[[INSTANCE:.*]],
// CHECK:       load i32, i32* %[[INSTANCE]]
// Each return: three planes, masks 1, 2 and 4.
// CHECK:       load i32, i32 addrspace(10)* @_I9[[MASK:v[0-9a-f]+]]
// CHECK-NEXT:  load float, float addrspace(13)* getelementptr inbounds ([3 x { float }], [3 x { float }] addrspace(13)* @_I9[[DIST:v[0-9a-f]+]], i32 0, i32 0, i32 0)
// CHECK-NEXT:  and i32 %{{[0-9]+}}, 1
// CHECK-NEXT:  icmp ne i32 %{{[0-9]+}}, 0
// CHECK-NEXT:  select {{.*}}, float 1.000000e+00
// CHECK:       and i32 %{{[0-9]+}}, 2
// CHECK:       and i32 %{{[0-9]+}}, 4
// CHECK:       store float %{{[0-9]+}}, float addrspace(13)* getelementptr inbounds ([3 x { float }], [3 x { float }] addrspace(13)* @_I9{{v[0-9a-f]+}}, i32 0, i32 2, i32 0)
// CHECK-NEXT:  ret void
// CHECK:       store float 2.000000e+00, float addrspace(13)* @_I9[[SIZE]]
// CHECK:       load i32, i32 addrspace(10)* @_I9[[MASK]]
// CHECK:       and i32 %{{[0-9]+}}, 4
// CHECK:       store float
// CHECK-NEXT:  ret void
