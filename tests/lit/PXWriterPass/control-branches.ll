; Blocks in order, each opened by its label; phi copies on every edge into a
; block with phis, before the branch of that edge, all incoming values read
; before any phi is written; a single conditional branch when neither
; target has phis, the two-armed form otherwise.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "branches"
; CHECK: 1: label 9:0.xxxx(t0)
;   x != 0 branches on x itself, x == 0 on x with the targets exchanged.
; CHECK-NEXT: ne{{.*}}, [[X:2:[0-9]+]].xxxx(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: br.cond [[X]].xxxx(t4), 9:[[A:[0-9]+]].xxxx(t0), 9:[[B:[0-9]+]].xxxx(t0)
; CHECK-NEXT: label 9:[[A]].xxxx(t0)
; CHECK-NEXT: eq
; CHECK-NEXT: br.cond [[X]].xxxx(t4), 9:[[C8:[0-9]+]].xxxx(t0), 9:[[B]].xxxx(t0)
; CHECK-NEXT: label 9:[[C8]].xxxx(t0)
;   An i8 compare is widened into an unsigned word before the branch; the
;   loop's phis take the two-armed form.
; CHECK-NEXT: lt 0:[[S:[0-9]+]].x(t9), {{.*}}(t9), 15:0x5.xxxx(t9)
; CHECK-NEXT: mov 0:[[N:[0-9]+]].x(t5), 0:[[S]].xxxx(t10)
; CHECK-NEXT: if 0:[[N]].xxxx(t5)
; CHECK-NEXT: mov 0:[[T0:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[T1:[0-9]+]].x(t4), 15:0x1.xxxx(t4)
; CHECK-NEXT: mov 0:[[T2:[0-9]+]].x(t4), [[NARG:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mov 0:[[K:[0-9]+]].x(t4), 0:[[T2]].xxxx(t4)
; CHECK-NEXT: mov 0:[[J:[0-9]+]].x(t4), 0:[[T1]].xxxx(t4)
; CHECK-NEXT: mov 0:[[I:[0-9]+]].x(t4), 0:[[T0]].xxxx(t4)
; CHECK-NEXT: br 9:[[LOOP:[0-9]+]].xxxx(t0)
; CHECK-NEXT: else
; CHECK-NEXT: br 9:[[B]].xxxx(t0)
; CHECK-NEXT: endif
; CHECK-NEXT: label 9:[[LOOP]].xxxx(t0)
;   A 64-bit test against zero compares both halves; the back edge swaps i
;   and j through temporaries and copies nothing for k, which keeps its
;   own register.
; CHECK-NEXT: eq64 0:[[W0:[0-9]+]].x(t4), [[W:2:[0-9]+]].xxxx(t4), [[W]].yyyy(t4), 15:0x0.xxxx(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: if 0:[[W0]].xxxx(t4)
; CHECK-NEXT: mov 0:[[TJ:[0-9]+]].x(t4), 0:[[J]].xxxx(t4)
; CHECK-NEXT: mov 0:[[TI:[0-9]+]].x(t4), 0:[[I]].xxxx(t4)
; CHECK-NEXT: mov 0:[[J]].x(t4), 0:[[TI]].xxxx(t4)
; CHECK-NEXT: mov 0:[[I]].x(t4), 0:[[TJ]].xxxx(t4)
; CHECK-NEXT: br 9:[[LOOP]].xxxx(t0)
; CHECK-NEXT: else
; CHECK-NEXT: br 9:[[B]].xxxx(t0)
; CHECK-NEXT: endif
; CHECK-NEXT: label 9:[[B]].xxxx(t0)
; CHECK-NEXT: ret
define spir_kernel void @branches(i32 %x, i8 %c, i64 %w, i32 %n) {
entry:
  %z = icmp ne i32 %x, 0
  br i1 %z, label %a, label %b
a:
  %e = icmp eq i32 %x, 0
  br i1 %e, label %b, label %c8
c8:
  %s = icmp slt i8 %c, 5
  br i1 %s, label %loop, label %b
loop:
  %i = phi i32 [ 0, %c8 ], [ %j, %loop ]
  %j = phi i32 [ 1, %c8 ], [ %i, %loop ]
  %k = phi i32 [ %n, %c8 ], [ %k, %loop ]
  %w0 = icmp eq i64 %w, 0
  br i1 %w0, label %loop, label %b
b:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
