// A compatibility shader writing gl_ClipVertex clips against the user
// planes the tool gives as a driver does (gl_MaxClipPlanes of them): each
// clip slot holds the vertex's distance to its plane where the plane mask
// enables the plane, and 1.0 where not.
// RUN: %pxc %s --output-slots | FileCheck %s
#version 120
uniform vec4 u;
void main() {
  gl_Position = u;
  gl_ClipVertex = u;
}
// CHECK-COUNT-8: dp4
// CHECK-NOT: dp4
// CHECK: output slots
// CHECK: key 66 count 1 first {{[0-9]+}} write 0x1 used 0x1 code 4
// CHECK: key 73 count 1 first {{[0-9]+}} write 0x1 used 0x1 code 4
// CHECK-NOT: key 74
