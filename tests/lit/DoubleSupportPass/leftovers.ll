; Double operations the emulation has no body for fail the compile through
; its error channel, each named once per function, also on the OpenCL road
; without the writer: a double intrinsic without a row and a call that only
; float math serves.
; RUN: not %pxopt -passes=double-support %s 2>&1 | FileCheck %s
; RUN: not %pxopt -passes='opencl-pipeline<no-writer>' -emulate-double-precision %s 2>&1 | FileCheck %s
; The run still ends: the declarations stay declared.
target triple = "zyt64"

; CHECK-DAG: error: the 64-bit floating-point call of llvm.pow.f64 is not supported yet (in k)
; CHECK-DAG: error: the 64-bit floating-point call of llvm.exp2.f64 is not supported yet (in k)
define spir_kernel void @k(double addrspace(1)* %p) {
  %x = load double, double addrspace(1)* %p
  %a = call double @llvm.pow.f64(double %x, double %x)
  %b = call double @llvm.exp2.f64(double %a)
  %c = call double @llvm.exp2.f64(double %b)
  store double %c, double addrspace(1)* %p
  ret void
}

declare double @llvm.pow.f64(double, double)
declare double @llvm.exp2.f64(double)

!opencl.ocl.version = !{!0}
!opencl.kernels = !{!1}
!0 = !{i32 2, i32 0}
!1 = !{void (double addrspace(1)*)* @k}
