; The mod/ref rule for calls: barriers and fences by the memory they order,
; the built-in class table, bodies under the module's promises, and
; constant memory.
; RUN: %pxopt -passes=aa-eval -aa-pipeline=px-aa -print-all-alias-modref-info %s 2>&1 | FileCheck %s
target triple = "zyt64"

@cg = addrspace(2) constant i32 7
@tab = addrspace(1) constant [8 x i32] zeroinitializer

declare void @_Z7barrierj(i32)
declare void @_Z9mem_fencej(i32)
declare void @"_Z14VEM::AnchorPtrPU3AS1i"(i32 addrspace(1)*)
declare void @"_Z13VEM::Atomic_.iPU3AS1i"(i32 addrspace(1)*)
declare void @"_Z14VEM::AnchorValPi"(i32*)
declare void @"_Z14VEM::EmitVertexv"()
declare void @unknown_builtin()
declare void @llvm.zyt.fence(i32)
declare void @opaque()

; CHECK-LABEL: Function: fences
; CHECK-DAG: NoModRef: Ptr: i32* %priv <-> call void @_Z7barrierj(i32 1)
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(1)* %g <-> call void @_Z7barrierj(i32 1)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @_Z7barrierj(i32 1)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %g <-> call void @_Z9mem_fencej(i32 2)
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* %l <-> call void @_Z9mem_fencej(i32 2)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @_Z7barrierj(i32 3)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @_Z7barrierj(i32 %flags)
define spir_kernel void @fences(i32 addrspace(1)* %g, i32 addrspace(3)* %l, i32 %flags) {
  %priv = alloca i32
  store i32 0, i32* %priv
  store i32 0, i32 addrspace(1)* %g
  store i32 0, i32 addrspace(3)* %l
  call void @_Z7barrierj(i32 1)
  call void @_Z9mem_fencej(i32 2)
  call void @_Z7barrierj(i32 3)
  call void @_Z7barrierj(i32 %flags)
  ret void
}

; CHECK-LABEL: Function: classes
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(1)* %g <-> call void @"_Z14VEM::AnchorPtrPU3AS1i"
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %g <-> call void @"_Z13VEM::Atomic_.iPU3AS1i"
; CHECK-DAG: NoModRef: Ptr: i32 addrspace(3)* %l <-> call void @"_Z13VEM::Atomic_.iPU3AS1i"
; CHECK-DAG: Both ModRef: Ptr: i32* %a <-> call void @"_Z14VEM::AnchorValPi"(i32* %a)
; CHECK-DAG: NoModRef: Ptr: i32* %b <-> call void @"_Z14VEM::AnchorValPi"(i32* %a)
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @"_Z14VEM::EmitVertexv"()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @unknown_builtin()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(3)* %l <-> call void @llvm.zyt.fence(i32 0)
define spir_kernel void @classes(i32 addrspace(1)* %g, i32 addrspace(3)* %l) {
  %a = alloca i32
  %b = alloca i32
  store i32 0, i32* %a
  store i32 0, i32* %b
  store i32 0, i32 addrspace(1)* %g
  store i32 0, i32 addrspace(3)* %l
  call void @"_Z14VEM::AnchorPtrPU3AS1i"(i32 addrspace(1)* %g)
  call void @"_Z13VEM::Atomic_.iPU3AS1i"(i32 addrspace(1)* %g)
  call void @"_Z14VEM::AnchorValPi"(i32* %a)
  call void @"_Z14VEM::EmitVertexv"()
  call void @unknown_builtin()
  call void @llvm.zyt.fence(i32 0)
  ret void
}

; An indirect call may touch anything.
; CHECK-LABEL: Function: indirect
; CHECK: Both ModRef: Ptr: i32 addrspace(1)* %g <-> call void %fp()
define spir_kernel void @indirect(i32 addrspace(1)* %g, void ()* %fp) {
  store i32 0, i32 addrspace(1)* %g
  call void %fp()
  ret void
}

; Constant memory: space 2, constant globals, noalias read-only kernel
; arguments, looked up through at most 6 steps.
; CHECK-LABEL: Function: constant_memory
; CHECK-DAG: Just Ref: Ptr: i32 addrspace(1)* %ro <-> call void @opaque()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %rw <-> call void @opaque()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %ra <-> call void @opaque()
; CHECK-DAG: Just Ref: Ptr: i32 addrspace(2)* @cg <-> call void @opaque()
; CHECK-DAG: Just Ref: Ptr: i32 addrspace(1)* %t6 <-> call void @opaque()
; CHECK-DAG: Both ModRef: Ptr: i32 addrspace(1)* %t7 <-> call void @opaque()
define spir_kernel void @constant_memory(i32 addrspace(1)* noalias readonly %ro, i32 addrspace(1)* noalias %rw, i32 addrspace(1)* readonly %ra) {
  %t1 = getelementptr [8 x i32], [8 x i32] addrspace(1)* @tab, i64 0, i64 1
  %t2 = getelementptr i32, i32 addrspace(1)* %t1, i64 1
  %t3 = getelementptr i32, i32 addrspace(1)* %t2, i64 1
  %t4 = getelementptr i32, i32 addrspace(1)* %t3, i64 1
  %t5 = getelementptr i32, i32 addrspace(1)* %t4, i64 1
  %t6 = getelementptr i32, i32 addrspace(1)* %t5, i64 1
  %t7 = getelementptr i32, i32 addrspace(1)* %t6, i64 0
  load i32, i32 addrspace(1)* %ro
  load i32, i32 addrspace(1)* %rw
  load i32, i32 addrspace(1)* %ra
  load i32, i32 addrspace(2)* @cg
  load i32, i32 addrspace(1)* %t6
  load i32, i32 addrspace(1)* %t7
  call void @opaque()
  ret void
}

; The same attributes on a helper's argument: not constant.
; CHECK-LABEL: Function: helper_readonly
; CHECK: Both ModRef: Ptr: i32 addrspace(1)* %ro <-> call void @opaque()
define void @helper_readonly(i32 addrspace(1)* noalias readonly %ro) {
  load i32, i32 addrspace(1)* %ro
  call void @opaque()
  ret void
}
