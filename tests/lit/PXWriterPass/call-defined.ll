; Calls of defined functions: the actual arguments move into the callee's
; own argument registers, op 139 names the callee's opening label, and a
; used result moves out of the callee's return register. Each callee is
; written once, after the kernel, however often it is called.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "caller"
; CHECK: label 9:0.xxxx(t0)
; CHECK-NEXT: mov 0:[[A:[0-9]+]].x(t4), [[X:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mov 0:[[B:[0-9]+]].x(t0), [[F:2:[0-9]+]].xxxx(t0)
; CHECK-NEXT: call 9:[[STORE2:[0-9]+]].xxxx(t0)
; CHECK-NEXT: mov 0:[[A]].x(t4), 15:0x7.xxxx(t4)
; CHECK-NEXT: mov 0:[[B]].x(t0), [[F]].xxxx(t0)
; CHECK-NEXT: call 9:[[STORE2]].xxxx(t0)
;   %t = twice(x): argument, call, result.
; CHECK-NEXT: mov 0:[[TA:[0-9]+]].x(t4), [[X]].xxxx(t4)
; CHECK-NEXT: call 9:[[TWICE:[0-9]+]].xxxx(t0)
; CHECK-NEXT: mov 0:[[T:[0-9]+]].x(t4), 0:[[RET:[0-9]+]].xxxx(t4)
;   %u = twice(%t), used.
; CHECK-NEXT: mov 0:[[TA]].x(t4), 0:[[T]].xxxx(t4)
; CHECK-NEXT: call 9:[[TWICE]].xxxx(t0)
; CHECK-NEXT: mov 0:[[U:[0-9]+]].x(t4), 0:[[RET]].xxxx(t4)
;   An unused result is not moved.
; CHECK-NEXT: mov 0:[[TA]].x(t4), 15:0x1.xxxx(t4)
; CHECK-NEXT: call 9:[[TWICE]].xxxx(t0)
;   64-bit argument and result: both words.
; CHECK-NEXT: mov 0:{{[0-9]+}}.xy^0x2(t4), {{2:[0-9]+}}.xyxy(t4)
; CHECK-NEXT: call 9:[[WIDE:[0-9]+]].xxxx(t0)
; CHECK-NEXT: mov 0:[[V:[0-9]+]].xy^0x2(t4), 0:[[WRET:[0-9]+]].xyxy(t4)
; CHECK-NEXT: add{{.*}}, 0:[[U]].xxxx(t4), 15:0x1.xxxx(t4)
; CHECK-NEXT: add64{{.*}}, 0:[[V]].xxxx(t4), 0:[[V]].yyyy(t4)
; CHECK-NEXT: ret
;   The callees, in first-call order, each returning through its register.
; CHECK-NEXT: func 9:[[STORE2]].xxxx(t0)
; CHECK-NEXT: label
; CHECK-NEXT: ret
; CHECK-NEXT: func 9:[[TWICE]].xxxx(t0)
; CHECK-NEXT: label
; CHECK-NEXT: add 0:[[SUM:[0-9]+]].x(t4), 0:[[TA]].xxxx(t4), 0:[[TA]].xxxx(t4)
; CHECK-NEXT: mov 0:[[RET]].x(t4), 0:[[SUM]].xxxx(t4)
; CHECK-NEXT: ret
; CHECK-NEXT: func 9:[[WIDE]].xxxx(t0)
; CHECK-NEXT: label
; CHECK-NEXT: mov 0:[[WRET]].xy^0x2(t4), 0:{{[0-9]+}}.xyxy(t4)
; CHECK-NEXT: ret
; CHECK-NOT: func
define internal void @store2(i32 %a, float %b) {
  ret void
}
define internal i32 @twice(i32 %a) {
  %r = add i32 %a, %a
  ret i32 %r
}
define internal i64 @wide(i64 %a) {
  ret i64 %a
}
define spir_kernel void @caller(i32 %x, float %f, i64 %w) {
  call void @store2(i32 %x, float %f)
  call void @store2(i32 7, float %f)
  %t = call i32 @twice(i32 %x)
  %u = call i32 @twice(i32 %t)
  %unused = call i32 @twice(i32 1)
  %v = call i64 @wide(i64 %w)
  %sum = add i32 %u, 1
  %vv = add i64 %v, 1
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
