; Calls of defined functions under the module's promises: the callee and
; every function it reaches count, and so do uses through constant
; expressions and locations derived from a global.
; RUN: %pxopt -passes=aa-eval -aa-pipeline=px-aa -print-all-alias-modref-info %s 2>&1 | FileCheck %s
target triple = "zyt64"

@arr = addrspace(3) global [4 x i32] zeroinitializer
@deep = addrspace(3) global i32 0
@quiet = addrspace(3) global i32 0
@fp = addrspace(3) global void ()* null

define void @writes_element() {
  store i32 1, i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @arr, i32 0, i32 2)
  ret void
}

define void @writes_deep() {
  store i32 1, i32 addrspace(3)* @deep
  ret void
}

define void @calls_writer() {
  call void @writes_deep()
  ret void
}

declare void @"_Z14VEM::EmitVertexv"()
declare float @llvm.fabs.f32(float)

define void @emits() {
  call void @"_Z14VEM::EmitVertexv"()
  ret void
}

define float @pure(float %x) {
  %a = call float @llvm.fabs.f32(float %x)
  ret float %a
}

define void @calls_through_pointer() {
  %f = load void ()*, void ()* addrspace(3)* @fp
  call void %f()
  ret void
}

; CHECK-LABEL: Function: caller
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %elem <-> call void @writes_element()
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* @quiet <-> call void @writes_element()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* @deep <-> call void @calls_writer()
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* @quiet <-> call void @calls_writer()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* @quiet <-> call void @emits()
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* @quiet <-> %p = call float @pure(float 1.000000e+00)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* @quiet <-> call void @calls_through_pointer()
; An argument may point to any global of its space.
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @calls_writer()
define void @caller(i32 addrspace(3)* %l, i32 %i) {
  %elem = getelementptr [4 x i32], [4 x i32] addrspace(3)* @arr, i32 0, i32 %i
  load i32, i32 addrspace(3)* %elem
  load i32, i32 addrspace(3)* @deep
  load i32, i32 addrspace(3)* @quiet
  load i32, i32 addrspace(3)* %l
  call void @writes_element()
  call void @calls_writer()
  call void @emits()
  %p = call float @pure(float 1.0)
  call void @calls_through_pointer()
  ret void
}

!ModRef.NoAddressSpaceCast = !{}
!ModRef.NoFunctionRetruningPtr = !{}
