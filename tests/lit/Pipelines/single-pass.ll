; Any pass of the program runs alone by its class name.
; RUN: %pxopt -passes=GLSLHWErratumWorkAroundPass -S %s | FileCheck %s
; RUN: %pxopt -passes='function(loop(LoopReorderInsertElementsPass))' -S %s | FileCheck %s
; RUN: %pxopt -passes=BuiltinsWriterPass,PXWriterPass -S %s | FileCheck %s
; RUN: not %pxopt -passes=NoSuchPass %s 2>&1 | FileCheck %s --check-prefix=BAD
target triple = "zyt64"
; CHECK: define spir_kernel void @k
; BAD: pxopt: unknown pass name 'NoSuchPass'
define spir_kernel void @k(i32 addrspace(1)* %p) {
  store i32 0, i32 addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
