// A construct the compiler does not translate yet is a limitation, reported
// apart from internal errors: at its source line (pxc asks clang for line
// tables, which the listing of a build that succeeds does not show) and
// with the built-in named as the source spells it; pxc exits 2.
// RUN: %status 2 %pxc -cl-std=CL2.0 %s 2>&1 | FileCheck %s -DFILE=%s --implicit-check-not="Internal error"
// CHECK: error: [[FILE]]:10: get_image_num_mip_levels (ocl_image2d_ro) is not supported yet (in kernel levels)
#pragma OPENCL EXTENSION cl_khr_mipmap_image : enable

kernel void levels(read_only image2d_t img, global int *p) {
  p[0] = get_image_num_mip_levels(img);
}
