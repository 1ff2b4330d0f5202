; Any pass of the program runs alone by its name in the pass table; the
; class name is no pass name.
; RUN: %pxopt -passes=glsl-hw-erratum-work-around -S %s | FileCheck %s
; RUN: %pxopt -passes='function(loop(loop-reorder-insert-elements))' -S %s | FileCheck %s
; RUN: %pxopt -passes=builtins-writer,px-writer -S %s | FileCheck %s
; RUN: not %pxopt -passes=NoSuchPass %s 2>&1 | FileCheck %s --check-prefix=BAD
; RUN: not %pxopt -passes=PXWriterPass %s 2>&1 | FileCheck %s --check-prefix=CLASS
target triple = "zyt64"
; CHECK: define spir_kernel void @k
; BAD: pxopt: unknown pass name 'NoSuchPass'
; CLASS: pxopt: unknown pass name 'PXWriterPass'
define spir_kernel void @k(i32 addrspace(1)* %p) {
  store i32 0, i32 addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
