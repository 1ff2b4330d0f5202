; Read-only buffer arguments of kernels are read through one
; "spillToConstant" cast and marked noalias, unless a written argument may
; alias them.
; RUN: %pxopt -passes=promote-read-only-args -S %s | FileCheck %s
target triple = "zyt64"

%opencl.image2d_ro_t = type opaque

; Arguments marked noalias alias nothing: each is promoted on its own.
; CHECK-LABEL: define spir_kernel void @restricted(float addrspace(1)* noalias %out, float addrspace(1)* noalias %in, float addrspace(1)* noalias %passed, float addrspace(1)* noalias %cmp, %opencl.image2d_ro_t addrspace(1)* %img, float* noalias byval(float) %priv, float* %plain)
; CHECK-NEXT:    %spillToConstant1 = addrspacecast float* %priv to float addrspace(2)*
; CHECK-NEXT:    %spillToConstant = addrspacecast float addrspace(1)* %in to float addrspace(2)*
; CHECK-NEXT:    %p = getelementptr float, float addrspace(2)* %spillToConstant, i64 1
; CHECK-NEXT:    %a = load float, float addrspace(2)* %p
; CHECK:         call void @read_only_callee(float addrspace(1)* %passed)
; CHECK:         %c = icmp eq float addrspace(1)* %cmp, %out
; CHECK:         %e = load float, float addrspace(2)* %spillToConstant1
define spir_kernel void @restricted(float addrspace(1)* noalias %out, float addrspace(1)* noalias %in, float addrspace(1)* noalias %passed, float addrspace(1)* noalias %cmp, %opencl.image2d_ro_t addrspace(1)* %img, float* byval(float) %priv, float* %plain) {
  %p = getelementptr float, float addrspace(1)* %in, i64 1
  %a = load float, float addrspace(1)* %p
  call void @read_only_callee(float addrspace(1)* %passed)
  %c = icmp eq float addrspace(1)* %cmp, %out
  %d = load float, float addrspace(1)* %cmp
  call void @use_image(%opencl.image2d_ro_t addrspace(1)* %img)
  %e = load float, float* %priv
  %f = load float, float* %plain
  %s = fadd float %a, %d
  %s2 = fadd float %s, %e
  %s3 = fadd float %s2, %f
  store float %s3, float addrspace(1)* %out
  ret void
}

define internal void @read_only_callee(float addrspace(1)* %p) {
  %v = load float, float addrspace(1)* %p
  ret void
}

declare void @use_image(%opencl.image2d_ro_t addrspace(1)*)

; Two read-only arguments that may alias each other move together; none
; moves when a written argument may alias them (one buffer passed twice,
; once written).
; CHECK-LABEL: define spir_kernel void @aliasing_readers(float addrspace(1)* noalias %a, float addrspace(1)* noalias %b)
; CHECK-LABEL: define spir_kernel void @aliasing_writer(float addrspace(1)* %in, float addrspace(1)* %out)
; CHECK-NOT:     spillToConstant
; CHECK-LABEL: define spir_kernel void @one_fails(float addrspace(1)* %a, float addrspace(1)* %b, i1 %c)
; CHECK-NOT:     spillToConstant
; CHECK-LABEL: define spir_func void @not_a_kernel(
; CHECK-NOT:     spillToConstant
define spir_kernel void @aliasing_readers(float addrspace(1)* %a, float addrspace(1)* %b) {
  %x = load float, float addrspace(1)* %a
  %y = load float, float addrspace(1)* %b
  ret void
}

define spir_kernel void @aliasing_writer(float addrspace(1)* %in, float addrspace(1)* %out) {
  %x = load float, float addrspace(1)* %in
  store float %x, float addrspace(1)* %out
  %y = load float, float addrspace(1)* %in
  store float %y, float addrspace(1)* %out
  ret void
}

define spir_kernel void @one_fails(float addrspace(1)* %a, float addrspace(1)* %b, i1 %c) {
  %x = load float, float addrspace(1)* %a
  %s = select i1 %c, float addrspace(1)* %a, float addrspace(1)* %b
  %y = load float, float addrspace(1)* %s
  ret void
}

define spir_func void @not_a_kernel(float addrspace(1)* %a) {
  %x = load float, float addrspace(1)* %a
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
