// An element of a swizzle of a row-major buffer matrix's column at a
// computed index goes to the copy's column, and from there to the one row
// the index chose: one float store into the buffer, as for a single
// component, where the rest of the column stays unwritten.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
layout(local_size_x = 1) in;
layout(std430) buffer C {
  layout(row_major) mat4 rm;
  int i;
};
void main() {
  rm[1].zx[i] = 5.0;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         store float 5.000000e+00, float* %{{[0-9]+}}
// CHECK:         %[[ROW:[0-9]+]] = select i1 %{{[0-9]+}}, i32 2, i32 0
// CHECK:         getelementptr inbounds %m4x4, %m4x4 addrspace(1)* {{.*}}, i32 0, i32 0, i32 %[[ROW]], i32 0
// CHECK:         store float %{{[0-9]+}}, float addrspace(1)*
// CHECK-NOT:     store
// CHECK:         ret void
