// clang 14 keeps two marks per extension, supported and enabled. What a
// program can observe: sub-group, sub-group query and dot-product built-ins
// come from clang's table, which looks at the macros only, so they need no
// pragma in any version and a "disable" pragma does not take them away; a
// pragma for a supported extension is silent. Only half variables wait for
// their extension's pragma. clang 14 knows cl_khr_subgroups from OpenCL C
// 2.0 on: before that its pragma warns, though the macro and the built-ins
// are there.
// RUN: %pxc -c %s -cl-std=CL1.2 -DSUBGROUPS -DDOT 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL1.1 -DSUBGROUPS -DDOT 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL2.0 -DSUBGROUPS -DQUERIES -DDOT 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL3.0 -DSUBGROUPS -DQUERIES -DDOT 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL2.0 -DENABLE -DSUBGROUPS 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL1.2 -DENABLE -DSUBGROUPS 2>&1 | FileCheck %s --check-prefix=BEFORE20
// RUN: %pxc -c %s -cl-std=CL3.0 -DDISABLE -DSUBGROUPS -DQUERIES 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc -c %s -cl-std=CL1.2 -DHALF_ENABLED -DHALF 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: not %pxc -c %s -cl-std=CL1.2 -DHALF 2>&1 | FileCheck %s --check-prefix=HALF
// RUN: %pxc -c %s -cl-std=CL1.2 -DUNKNOWN 2>&1 | FileCheck %s --check-prefix=UNKNOWN
// QUIET-NOT: {{.}}
// HALF: error: declaring variable of type '__private half' is not allowed
// BEFORE20: warning: unsupported OpenCL extension 'cl_khr_subgroups' - ignoring
// UNKNOWN: warning: unknown OpenCL extension 'cl_khr_no_such_thing' - ignoring

#ifdef ENABLE
#pragma OPENCL EXTENSION cl_khr_subgroups : enable
#endif
#ifdef DISABLE
#pragma OPENCL EXTENSION cl_khr_subgroups : disable
#endif
#ifdef HALF_ENABLED
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#endif
#ifdef UNKNOWN
#pragma OPENCL EXTENSION cl_khr_no_such_thing : enable
#endif

kernel void k(global uint *p, uchar4 a, uchar4 b, global half *h) {
#ifdef SUBGROUPS
  p[0] = sub_group_reduce_add(1u) + get_sub_group_size();
  sub_group_barrier(CLK_LOCAL_MEM_FENCE);
#endif
#ifdef QUERIES
  p[1] = get_kernel_max_sub_group_size_for_ndrange(ndrange_1D(64), ^{ p[2] = 1; });
#endif
#ifdef DOT
  p[3] = dot(a, b) + dot_4x8packed_uu_uint(1u, 2u);
#endif
#ifdef HALF
  half x = h[0];
  h[1] = x;
#endif
}
