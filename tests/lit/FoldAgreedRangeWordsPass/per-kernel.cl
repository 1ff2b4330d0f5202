// An enqueue in a helper several kernels call: once each kernel has its
// own enqueue code and the helper inlined, the range words a kernel's
// enqueues agree on move into its enqueue code, and what they decide
// folds. k1 enqueues 10 items in groups of 4 and divides nothing; k2's
// global size varies, and it divides by its constant local size.
// RUN: %pxc %s -cl-std=CL2.0 | FileCheck %s

// CHECK-LABEL: kernel "k1"
// CHECK-NOT: divrem
// CHECK-LABEL: kernel "k2"
// CHECK: divrem {{.*}}, 15:0x8.xxxx

void helper(global int *p, int n, int l) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(n, l),
                 ^{ p[get_global_id(0)] = n; });
}
kernel void k1(global int *p) { helper(p, 10, 4); }
kernel void k2(global int *p, int n) { helper(p, n, 8); }
