; Functions reached from several kernels get one copy per later kernel,
; named after the function and the kernel; each kernel calls its own.
; RUN: %pxopt -passes=unique-function-calls -S %s | FileCheck %s
; Two runs give the same text.
; RUN: %pxopt -passes=unique-function-calls -S %s > %t.1
; RUN: %pxopt -passes=unique-function-calls -S %s > %t.2
; RUN: cmp %t.1 %t.2
target triple = "zyt64"

declare i64 @_Z13get_global_idj(i32)

define i64 @g() {
  %x = call i64 @_Z13get_global_idj(i32 0)
  ret i64 %x
}

; The original f still calls g.
; CHECK-LABEL: define i64 @f()
; CHECK-NEXT:    call i64 @g()
define i64 @f() {
  %x = call i64 @g()
  ret i64 %x
}

define i64 @only_b() {
  ret i64 1
}

; The first kernel keeps f and g.
; CHECK-LABEL: define spir_kernel void @a(
; CHECK-NEXT:    call i64 @f()
define spir_kernel void @a() {
  %x = call i64 @f()
  ret void
}

; The second calls its copy of f, which calls its copy of g; a function only
; it reaches is not copied.
; CHECK-LABEL: define spir_kernel void @b(
; CHECK-NEXT:    call i64 @fb()
; CHECK-NEXT:    call i64 @only_b()
define spir_kernel void @b() {
  %x = call i64 @f()
  %y = call i64 @only_b()
  ret void
}

; b's copy of f calls b's copy of g; declarations are never copied.
; CHECK-LABEL: define i64 @fb()
; CHECK-NEXT:    call i64 @gb()
; CHECK-LABEL: define i64 @gb()
; CHECK-NEXT:    call i64 @_Z13get_global_idj(i32 0)
; CHECK-NOT:   define {{.*}}@only_bb
; CHECK-NOT:   _Z13get_global_idjb

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
