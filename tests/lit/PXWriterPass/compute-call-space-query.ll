; The run-time space query of the generic-pointer conversions: a pointer
; whose cast from a named space the function shows answers that space (1
; global, 3 local); one generic at run time, whose operand carries no
; space, leaves its kernel without a record rather than answer wrong.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; The built-in bodies declare the query under its mangled name (records go
; by kernel name).
; CHECK-LABEL: record 0 kernel "mangled"
; CHECK: mov {{0:[0-9]+}}.x(t4), 15:0x3.xxxx(t5)
; CHECK-LABEL: record 1 kernel "spaces"
; CHECK: g.to.gen
; CHECK-NEXT: mov [[A:0:[0-9]+]].x(t4), 15:0x1.xxxx(t5)
; CHECK-NEXT: st.g {{.*}} [[A]].xxxx(t4)
; CHECK-NEXT: to.gen
; CHECK-NEXT: mov [[B:0:[0-9]+]].x(t4), 15:0x3.xxxx(t5)
; CHECK-NEXT: st.g {{.*}} [[B]].xxxx(t4)
; CHECK-LABEL: record 2 empty
declare i32 @"::VEM:GetPointerAddressSpace"(i8 addrspace(4)*) readnone
define spir_kernel void @spaces(i32 addrspace(1)* %out, i8 addrspace(1)* %g, i8 addrspace(3)* %l) {
  %gg = addrspacecast i8 addrspace(1)* %g to i8 addrspace(4)*
  %a = call i32 @"::VEM:GetPointerAddressSpace"(i8 addrspace(4)* %gg)
  store volatile i32 %a, i32 addrspace(1)* %out
  %lg = addrspacecast i8 addrspace(3)* %l to i8 addrspace(4)*
  %b = call i32 @"::VEM:GetPointerAddressSpace"(i8 addrspace(4)* %lg)
  store volatile i32 %b, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @unknown(i32 addrspace(1)* %out, i8 addrspace(4)* %p) {
  %a = call i32 @"::VEM:GetPointerAddressSpace"(i8 addrspace(4)* %p)
  store volatile i32 %a, i32 addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
declare i32 @"_Z28::VEM:GetPointerAddressSpacePU9CLgenerich"(i8 addrspace(4)*) readnone
define spir_kernel void @mangled(i32 addrspace(1)* %out, i8 addrspace(3)* %l) {
  %lg = addrspacecast i8 addrspace(3)* %l to i8 addrspace(4)*
  %a = call i32 @"_Z28::VEM:GetPointerAddressSpacePU9CLgenerich"(i8 addrspace(4)* %lg)
  store volatile i32 %a, i32 addrspace(1)* %out
  ret void
}
