// The translator's built-in form follows the program's OpenCL C version:
// a 1.2 program gets the 1.2 built-ins, a 2.0 program keeps its explicit
// 2.0 calls. Kernels keep their calling convention and argument metadata;
// functions take the C convention, barrier cannot be duplicated.
// RUN: clang -cc1 -triple spir64 -cl-std=CL1.2 -finclude-default-header -fdeclare-opencl-builtins \
// RUN:   -emit-llvm-bc -O0 -o %t12.bc %s
// RUN: llvm-spirv-14 %t12.bc -o %t12.spv
// RUN: %pxc %t12.spv -x spirv -o %t12.out.bc
// RUN: llvm-dis %t12.out.bc -o - | FileCheck %s --check-prefixes=CHECK,CL12
// RUN: clang -cc1 -triple spir64 -cl-std=CL2.0 -finclude-default-header -fdeclare-opencl-builtins \
// RUN:   -emit-llvm-bc -O0 -o %t20.bc %s
// RUN: llvm-spirv-14 %t20.bc -o %t20.spv
// RUN: %pxc %t20.spv -x spirv -o %t20.out.bc
// RUN: llvm-dis %t20.out.bc -o - | FileCheck %s --check-prefixes=CHECK,CL20
// A 32-bit device refuses the 64-bit module.
// RUN: not %pxc --zyt %t12.spv -x spirv 2>&1 | FileCheck %s --check-prefix=WIDTH

// CHECK: target triple = "spir64-unknown-unknown"
// CHECK-NOT: spir_func
// CHECK: define void @helper(
// CHECK: define spir_kernel void @k({{.*}} !kernel_arg_addr_space {{.*}} !kernel_arg_name
// CL12: call void @_Z7barrierj(i32 1)
// CL20: call void @_Z18work_group_barrierj12memory_scope(i32 1, i32 2)
// CHECK: call void @helper(
// CL12: declare void @_Z7barrierj(i32) [[BARRIER:#[0-9]+]]
// CL12: attributes [[BARRIER]] = { {{.*}}noduplicate{{.*}} }
// CHECK: !opencl.ocl.version
// WIDTH: Unsupported SPIR version.
void helper(global int *p) { p[1] = 2; }
kernel void k(global int *p) {
  p[0] = 1;
  barrier(CLK_LOCAL_MEM_FENCE);
  helper(p);
}
