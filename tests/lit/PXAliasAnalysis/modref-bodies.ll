; Calls of defined functions: with the module's two promises, a callee
; touches a location only through a pointer parameter in its address space
; or a direct use; without them, anything.
; RUN: %pxopt -passes=aa-eval -aa-pipeline=px-aa -print-all-alias-modref-info %s 2>&1 | FileCheck %s
; RUN: sed -e '/^!ModRef/d' %s | %pxopt -passes=aa-eval -aa-pipeline=px-aa -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=NOPROMISE
target triple = "zyt64"

@shared = addrspace(3) global i32 0
@other = addrspace(3) global i32 0

define void @uses_shared() {
  store i32 1, i32 addrspace(3)* @shared
  ret void
}

define void @takes_global(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}

; CHECK-LABEL: Function: caller
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* @shared <-> call void @uses_shared()
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* @other <-> call void @uses_shared()
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* @other <-> call void @takes_global
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %g <-> call void @takes_global
; NOPROMISE-LABEL: Function: caller
; NOPROMISE-DAG: Both ModRef: Ptr: i32 addrspace(3)* @other <-> call void @uses_shared()
; NOPROMISE-DAG: Both ModRef: Ptr: i32 addrspace(3)* @other <-> call void @takes_global
define spir_kernel void @caller(i32 addrspace(1)* %g) {
  load i32, i32 addrspace(3)* @shared
  load i32, i32 addrspace(3)* @other
  load i32, i32 addrspace(1)* %g
  call void @uses_shared()
  call void @takes_global(i32 addrspace(1)* %g)
  ret void
}

!ModRef.NoAddressSpaceCast = !{}
!ModRef.NoFunctionRetruningPtr = !{}
