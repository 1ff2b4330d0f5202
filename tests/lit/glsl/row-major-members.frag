// Row-major matrices selected as members of named block instances: the
// member is stored transposed ("m3x2" for a mat2x3), so a read goes through
// "_Z9transpose" of the stored shape, a write through a second transpose
// back, and an index first transposes the whole matrix into an entry
// alloca. The front end makes every block matrix highp, so a member written
// mediump is transposed at high precision too. After the first pipeline the
// transposes and layout calls have bodies and are inlined away.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=PIPE
// RUN: %pxc %s
#version 310 es
precision mediump float;
layout(std430, row_major) buffer R {
  vec4 pad;
  mat2x3 rm;
} r;
layout(std140, row_major) uniform U {
  mediump mat2x3 um;
} u;
uniform int i;
layout(location = 0) out vec4 color;
void main() {
  mat2x3 t = r.rm;
  color = vec4(t[0] + u.um[1] + r.rm[i], 1.0);
  r.rm = t;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[T:_I9v[0-9a-f]+]] = alloca %m2x3
// CHECK-NEXT:    %[[UCOPY:[0-9]+]] = alloca %m2x3
// CHECK-NEXT:    %[[RCOPY:[0-9]+]] = alloca %m2x3
// CHECK:         %[[STORED:[0-9]+]] = load %m3x2, %m3x2 addrspace(1)* getelementptr inbounds ({{.*}} @_I9[[R:v[0-9a-f]+]], i32 0, i32 1)
// CHECK-NEXT:    %[[READ:[0-9]+]] = tail call %m2x3 @_Z9transpose4m3x2(%m3x2 %[[STORED]])
// The mediump local takes the highp value column by column.
// CHECK-NEXT:    extractvalue %m2x3 %[[READ]], 0, 0, 0, !mediumPrecision
// CHECK:         store %m2x3 %{{[0-9]+}}, %m2x3* %[[T]]
// CHECK:         %[[U140:[0-9]+]] = load %m3x2std140, %m3x2std140 addrspace(10)*
// CHECK-NEXT:    %[[UPLAIN:[0-9]+]] = tail call %m3x2 @_Z12layoutStd43010m3x2std140(%m3x2std140 %[[U140]])
// CHECK-NEXT:    %[[UREAD:[0-9]+]] = tail call %m2x3 @_Z9transpose4m3x2(%m3x2 %[[UPLAIN]])
// CHECK-NEXT:    store %m2x3 %[[UREAD]], %m2x3* %[[UCOPY]]
// CHECK-NEXT:    getelementptr %m2x3, %m2x3* %[[UCOPY]], i32 0, i32 0, i32 1, i32 0
// CHECK:         %[[I:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:    %[[AGAIN:[0-9]+]] = load %m3x2, %m3x2 addrspace(1)* getelementptr inbounds ({{.*}} @_I9[[R]], i32 0, i32 1)
// CHECK-NEXT:    %[[RREAD:[0-9]+]] = tail call %m2x3 @_Z9transpose4m3x2(%m3x2 %[[AGAIN]])
// CHECK-NEXT:    store %m2x3 %[[RREAD]], %m2x3* %[[RCOPY]]
// CHECK-NEXT:    getelementptr %m2x3, %m2x3* %[[RCOPY]], i32 0, i32 0, i32 %[[I]], i32 0
// CHECK:         load %m2x3, %m2x3* %[[T]]
// CHECK:         %[[WRITE:[0-9]+]] = tail call %m3x2 @_Z9transpose4m2x3(%m2x3 %{{[0-9]+}})
// CHECK-NEXT:    store %m3x2 %[[WRITE]], %m3x2 addrspace(1)* getelementptr inbounds ({{.*}} @_I9[[R]], i32 0, i32 1)
// CHECK-NEXT:    ret void
// CHECK-NOT:     l:transpose

// PIPE-NOT: transpose
// PIPE-NOT: layoutStd
