; A SPIR 1.2 module through the driver: the kernel list becomes the
; kernel's calling convention and metadata, frem a built-in call, and the
; program's own version node stays.
; RUN: %pxc %s -x spir -o %t.bc
; RUN: llvm-dis %t.bc -o - | FileCheck %s
; RUN: not %pxc %s -x spir -foo 2>&1 | FileCheck %s --check-prefix=LEFTOVER
; RUN: not %pxc --zyt %s -x spir 2>&1 | FileCheck %s --check-prefix=WIDTH

; CHECK: define spir_kernel void @k(float addrspace(1)* %p) #0 !kernel_arg_addr_space [[AS:![0-9]+]] !kernel_arg_access_qual [[AQ:![0-9]+]] !kernel_arg_type [[TY:![0-9]+]] !kernel_arg_type_qual [[TQ:![0-9]+]] !kernel_arg_name [[NM:![0-9]+]] !reqd_work_group_size [[WG:![0-9]+]]
; CHECK: %r = call float @_Z4fremf(float %x, float 2.000000e+00)
; CHECK-NOT: opencl.kernels
; CHECK: !opencl.ocl.version = !{[[V:![0-9]+]]}
; CHECK-DAG: [[AS]] = !{i32 1}
; CHECK-DAG: [[AQ]] = !{!"none"}
; CHECK-DAG: [[TY]] = !{!"float*"}
; CHECK-DAG: [[TQ]] = !{!""}
; CHECK-DAG: [[NM]] = !{!"p"}
; CHECK-DAG: [[WG]] = !{i32 64, i32 1, i32 1}
; CHECK-DAG: [[V]] = !{i32 1, i32 1}
; LEFTOVER: Unhandled command line options:  -foo
; WIDTH: Unsupported SPIR version.

target datalayout = "e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-f64:64:64-v16:16:16-v24:32:32-v32:32:32-v48:64:64-v64:64:64-v96:128:128-v128:128:128-v192:256:256-v256:256:256-v512:512:512-v1024:1024:1024"
target triple = "spir64-unknown-unknown"

define spir_func void @k(float addrspace(1)* %p) {
  %x = load float, float addrspace(1)* %p
  %r = frem float %x, 2.0
  store float %r, float addrspace(1)* %p
  ret void
}

!opencl.kernels = !{!0}
!opencl.spir.version = !{!7}
!opencl.ocl.version = !{!8}

!0 = !{void (float addrspace(1)*)* @k, !1, !2, !3, !4, !5, !6}
!1 = !{!"kernel_arg_addr_space", i32 1}
!2 = !{!"kernel_arg_access_qual", !"none"}
!3 = !{!"kernel_arg_type", !"float*"}
!4 = !{!"kernel_arg_type_qual", !""}
!5 = !{!"kernel_arg_name", !"p"}
!6 = !{!"reqd_work_group_size", i32 64, i32 1, i32 1}
!7 = !{i32 1, i32 2}
!8 = !{i32 1, i32 1}
