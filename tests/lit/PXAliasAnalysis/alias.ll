; The address-space and object rules of the program's alias analysis, alone
; and inside the full stack.
; RUN: %pxopt -passes=aa-eval -aa-pipeline=px-aa -print-all-alias-modref-info %s 2>&1 | FileCheck %s --check-prefix=PX
; RUN: %pxopt -passes=aa-eval -print-all-alias-modref-info %s 2>&1 | FileCheck %s --check-prefix=STACK
target triple = "zyt64"

@ga = addrspace(1) global [4 x i32] zeroinitializer
@gb = addrspace(1) global [4 x i32] zeroinitializer
@gc = addrspace(33) global [4 x i32] zeroinitializer

; Different memories never alias; generic pointers go on to the objects.
; PX-LABEL: Function: spaces
; PX-DAG: NoAlias: i32 addrspace(1)* %g, i32 addrspace(3)* %l
; PX-DAG: MayAlias: i32 addrspace(1)* %g, i32 addrspace(4)* %q
; PX-DAG: MayAlias: i32 addrspace(3)* %l, i32 addrspace(4)* %q
; PX-DAG: NoAlias: i32 addrspace(2)* %c, i32 addrspace(3)* %l
define spir_kernel void @spaces(i32 addrspace(1)* %g, i32 addrspace(3)* %l, i32 addrspace(4)* %q, i32 addrspace(2)* %c) {
  load i32, i32 addrspace(1)* %g
  load i32, i32 addrspace(3)* %l
  load i32, i32 addrspace(4)* %q
  load i32, i32 addrspace(2)* %c
  ret void
}

; Spaces 1 and 33 are one memory: different globals do not alias, the same
; one may.
; PX-LABEL: Function: pair_1_33
; PX-DAG: NoAlias: i32 addrspace(1)* %a, i32 addrspace(33)* %c
; PX-DAG: MayAlias: i32 addrspace(1)* %a, i32 addrspace(33)* %a33
define spir_kernel void @pair_1_33() {
  %a = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 1
  %c = getelementptr [4 x i32], [4 x i32] addrspace(33)* @gc, i64 0, i64 1
  %a33 = addrspacecast i32 addrspace(1)* %a to i32 addrspace(33)*
  load i32, i32 addrspace(1)* %a
  load i32, i32 addrspace(33)* %c
  load i32, i32 addrspace(33)* %a33
  ret void
}

; Two offsets into one global: MayAlias from our analysis (never partial or
; must); the stack's basic analysis sees the distinct offsets.
; PX-LABEL: Function: same_global
; PX-DAG: MayAlias: i32 addrspace(1)* %x, i32 addrspace(1)* %y
; PX-DAG: NoAlias: i32 addrspace(1)* %x, i32 addrspace(1)* %z
; PX-DAG: NoAlias: i32 addrspace(1)* %y, i32 addrspace(1)* %z
; STACK-LABEL: Function: same_global
; STACK: NoAlias: i32 addrspace(1)* %x, i32 addrspace(1)* %y
define spir_kernel void @same_global() {
  %x = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 1
  %y = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 2
  %z = getelementptr [4 x i32], [4 x i32] addrspace(1)* @gb, i64 0, i64 2
  load i32, i32 addrspace(1)* %x
  load i32, i32 addrspace(1)* %y
  load i32, i32 addrspace(1)* %z
  ret void
}

; A kernel argument never points to a program global; a helper's argument
; may, since the caller can pass one.
; PX-LABEL: Function: kernel_arg
; PX: NoAlias: i32 addrspace(1)* %p, i32 addrspace(1)* %x
define spir_kernel void @kernel_arg(i32 addrspace(1)* %p) {
  %x = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 1
  load i32, i32 addrspace(1)* %p
  load i32, i32 addrspace(1)* %x
  ret void
}
; PX-LABEL: Function: helper_arg
; PX: MayAlias: i32 addrspace(1)* %p, i32 addrspace(1)* %x
define void @helper_arg(i32 addrspace(1)* %p) {
  %x = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 1
  load i32, i32 addrspace(1)* %p
  load i32, i32 addrspace(1)* %x
  ret void
}

; Several possible objects: MayAlias.
; PX-LABEL: Function: select_objects
; PX: MayAlias: i32 addrspace(1)* %s, i32 addrspace(1)* %z
define spir_kernel void @select_objects(i1 %c) {
  %x = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ga, i64 0, i64 1
  %z = getelementptr [4 x i32], [4 x i32] addrspace(1)* @gb, i64 0, i64 1
  %s = select i1 %c, i32 addrspace(1)* %x, i32 addrspace(1)* %z
  load i32, i32 addrspace(1)* %s
  load i32, i32 addrspace(1)* %z
  ret void
}
