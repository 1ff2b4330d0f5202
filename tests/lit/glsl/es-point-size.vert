// GLSL ES limits the point size to 511.0 before every return of main. The
// value limited is the one the shader left there, loaded afresh at the
// return: a read of gl_PointSize before the shader's last write must not
// be what is stored back.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 310 es
in vec4 pos;
void main() {
  float before = gl_PointSize;
  gl_Position = pos * before;
  if (pos.x > 0.0) {
    gl_PointSize = 600.0;
    return;
  }
  gl_PointSize = 3.0;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       load float, float addrspace(13)* @_I9[[SIZE:v[0-9a-f]+]]
// CHECK:       store float 6.000000e+02, float addrspace(13)* @_I9[[SIZE]]
// CHECK-NEXT:  %[[V:[0-9]+]] = load float, float addrspace(13)* @_I9[[SIZE]]
// CHECK-NEXT:  %[[SMALL:[0-9]+]] = fcmp {{.*}}olt float %[[V]], 5.110000e+02
// CHECK-NEXT:  %[[C:[0-9]+]] = select {{.*}}i1 %[[SMALL]], float %[[V]], float 5.110000e+02
// CHECK-NEXT:  store float %[[C]], float addrspace(13)* @_I9[[SIZE]]
// CHECK-NEXT:  ret void
// CHECK:       store float 3.000000e+00, float addrspace(13)* @_I9[[SIZE]]
// CHECK-NEXT:  %[[W:[0-9]+]] = load float, float addrspace(13)* @_I9[[SIZE]]
// CHECK-NEXT:  fcmp {{.*}}olt float %[[W]], 5.110000e+02
// CHECK:       ret void
// No point-size anchor in GLSL ES.
// CHECK-NOT:   AnchorPtr{{.*}}float addrspace(13)* @_I9[[SIZE]]
