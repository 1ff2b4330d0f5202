; A switch opens with its selector, then one arm per case in case order
; (the low 32 bits of the case value), the default arm, and the end; the
; phi copies of each edge sit in its arm. unreachable is op 189.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "switches"
; CHECK: label 9:0.xxxx(t0)
; CHECK-NEXT: switch [[X:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: case 15:0x1.xxxx(t5)
; CHECK-NEXT: br 9:[[ONE:[0-9]+]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: case 15:0x7.xxxx(t5)
; CHECK-NEXT: br 9:[[SEVEN:[0-9]+]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: default
; CHECK-NEXT: br 9:[[OTHER:[0-9]+]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: endswitch
; CHECK-NEXT: label 9:[[ONE]].xxxx(t0)
; CHECK-NEXT: mov 0:[[T:[0-9]+]].x(t4), 15:0xa.xxxx(t4)
; CHECK-NEXT: mov 0:[[V:[0-9]+]].x(t4), 0:[[T]].xxxx(t4)
; CHECK-NEXT: br 9:[[JOIN:[0-9]+]].xxxx(t0)
; CHECK: label 9:[[OTHER]].xxxx(t0)
;   A 64-bit selector: the switch on the low word, the high word tested in
;   the arm, and the default destination when it differs.
; CHECK-NEXT: switch [[BIG:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: case 15:0x2.xxxx(t5)
; CHECK-NEXT: eq 0:[[SAME:[0-9]+]].x(t5), [[BIG]].yyyy(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: if 0:[[SAME]].xxxx(t5)
; CHECK-NEXT: br 9:[[DEAD:[0-9]+]].xxxx(t0)
; CHECK-NEXT: endif
; CHECK-NEXT: mov 0:[[T:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[V]].x(t4), 0:[[T]].xxxx(t4)
; CHECK-NEXT: br 9:[[JOIN]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: default
; CHECK-NEXT: mov 0:[[T:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[V]].x(t4), 0:[[T]].xxxx(t4)
; CHECK-NEXT: br 9:[[JOIN]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: endswitch
; CHECK-NEXT: label 9:[[DEAD]].xxxx(t0)
; CHECK-NEXT: unreachable
;   A switch without cases: the default arm alone.
; CHECK-NEXT: label 9:[[JOIN]].xxxx(t0)
; CHECK-NEXT: switch 0:[[V]].xxxx(t4)
; CHECK-NEXT: default
; CHECK-NEXT: br 9:[[DONE:[0-9]+]].xxxx(t0)
; CHECK-NEXT: endcase
; CHECK-NEXT: endswitch
; CHECK-NEXT: label 9:[[DONE]].xxxx(t0)
; CHECK-NEXT: ret
define spir_kernel void @switches(i32 %x, i64 %big) {
entry:
  switch i32 %x, label %other [
    i32 1, label %one
    i32 7, label %seven
  ]
one:
  br label %join
seven:
  br label %join
other:
  switch i64 %big, label %join [
    i64 4294967298, label %dead
  ]
dead:
  unreachable
join:
  %v = phi i32 [ 10, %one ], [ 70, %seven ], [ 0, %other ]
  switch i32 %v, label %done []
done:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
