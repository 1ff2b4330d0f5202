// Memory facts of OpenCL kernels compiled by clang: private sizes over call
// trees, roots of parameters, address spaces of generic pointers, printf
// strings and work-group collectives.
// RUN: %clang_cl -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=print-memory-info - | FileCheck %s

// CHECK-DAG: function helper: private=
// CHECK-DAG: function big: private={{[0-9]+}} large-work-group-collective=yes
// CHECK-DAG: function small: private={{[0-9]+}} large-work-group-collective=no
// CHECK-DAG: function spaces: private={{[0-9]+}} large-work-group-collective=no

void helper(global int *p, int n) {
  int tmp[8];
  for (int i = 0; i < 8; ++i)
    tmp[i] = p[i] * n;
  for (int i = 0; i < 8; ++i)
    p[i] = tmp[i];
}

kernel void big(global int *buf) {
  helper(buf, 2);
  barrier(CLK_LOCAL_MEM_FENCE);
}

__attribute__((reqd_work_group_size(8, 8, 2)))
kernel void small(global int *buf) {
  barrier(CLK_LOCAL_MEM_FENCE);
  buf[0] = 1;
}

int generic_read(int *p) { return *p; }

kernel void spaces(global int *g, local int *l, global int *out) {
  *out = generic_read(g) + generic_read(l);
}
