// The log names the file as clang prints it; the exit status is the driver's.
// RUN: not %pxc %s -DBROKEN 2>&1 | FileCheck %s --check-prefix=ERROR
// RUN: %pxc %s -Wall 2>&1 | FileCheck %s --check-prefix=WARN
// RUN: not %pxc %s -D N 4 2>&1 | FileCheck %s --check-prefix=STRAY
// RUN: %pxc %s -o %t.bc && llvm-dis %t.bc -o - | FileCheck %s --check-prefix=IR

// ERROR: pxc-diagnostics.cl:[[@LINE+6]]:{{[0-9]+}}: error: use of undeclared identifier 'q'
// WARN: pxc-diagnostics.cl:[[@LINE+3]]:7: warning: unused variable 'unused'
// STRAY: error: unsupported option '4'
kernel void k(global int *p) {
  int unused;
#ifdef BROKEN
  p[0] = q;
#endif
  p[get_global_id(0)] = 1;
}

// IR: target triple = "zyt64"
// IR: define{{.*}} spir_kernel void @k(i32 addrspace(1)*{{.*}} !kernel_arg_name
