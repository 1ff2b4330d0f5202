; Division: fdiv multiplies by the reciprocal (1.0 / x is the reciprocal
; alone); a half division without reciprocal freedom rescales both
; operands by 0.25 when the reciprocal fails its range test. Integer
; division and remainder: one instruction, or one per 64-bit element.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "divisions"
; CHECK: label
; CHECK-NEXT: rcp 0:[[Q:[0-9]+]].x(t0), [[B:2:[0-9]+]].xxxx(t0)
; CHECK-NEXT: mul 0:[[Q]].x(t0), [[A:2:[0-9]+]].xxxx(t0), 0:[[Q]].xxxx(t0)
; CHECK-NEXT: rcp{{.*}}, [[B]].xxxx(t0)
; CHECK-NEXT: rcp 0:[[HR:[0-9]+]].xy^0x2(t1), [[G:2:[0-9]+]].xyxy(t1)
; CHECK-NEXT: mul 0:[[HR]].xy^0x2(t1), [[H:2:[0-9]+]].xyxy(t1), 0:[[HR]].xyxy(t1)
; CHECK-NEXT: rcp 0:[[D:[0-9]+]].xy^0x2(t1), [[G]].xyxy(t1)
; CHECK-NEXT: abs 0:[[T:[0-9]+]].x(t1), 0:[[D]].xxxx(t1)
; CHECK-NEXT: if 0:[[T]].xxxx(t1)
; CHECK-NEXT: mul 0:[[D]].x(t1), [[H]].xxxx(t1), 0:[[D]].xxxx(t1)
; CHECK-NEXT: else
; CHECK-NEXT: mul 0:[[T]].x(t1), [[H]].xxxx(t1), 15:0x3e800000.xxxx(t0)
; CHECK-NEXT: mul 0:[[D]].x(t1), [[G]].xxxx(t1), 15:0x3e800000.xxxx(t0)
; CHECK-NEXT: rcp 0:[[D]].x(t1), 0:[[D]].xxxx(t1)
; CHECK-NEXT: mul 0:[[D]].x(t1), 0:[[D]].xxxx(t1), 0:[[T]].xxxx(t1)
; CHECK-NEXT: endif
; CHECK-NEXT: abs 0:[[T]].x(t1), 0:[[D]].yyyy(t1)
; CHECK-NEXT: if
; CHECK-NEXT: mul 0:[[D]].y^0x2(t1), [[H]].yyyy(t1), 0:[[D]].yyyy(t1)
; CHECK-NEXT: else
; CHECK-NEXT: mul 0:[[T]].x(t1), [[H]].yyyy(t1), 15:0x3e800000.xxxx(t0)
; CHECK-NEXT: mul 0:[[D]].y^0x2(t1), [[G]].yyyy(t1), 15:0x3e800000.xxxx(t0)
; CHECK-NEXT: rcp 0:[[D]].y^0x2(t1)
; CHECK-NEXT: mul 0:[[D]].y^0x2(t1)
; CHECK-NEXT: endif
; CHECK-NEXT: div {{.*}}(t4), [[X:2:[0-9]+]].xxxx(t4), [[Y:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: div {{.*}}(t7), {{.*}}(t7), 15:0x3.xxxx(t7)
;   urem: the quotient to a scratch register, the remainder second.
; CHECK-NEXT: divrem 0:{{[0-9]+}}.x(t5), 0:{{[0-9]+}}.x(t5), [[X]].xxxx(t5), [[Y]].xxxx(t5)
; CHECK-NEXT: div64 0:[[WD:[0-9]+]].x(t4), 0:[[WD]].y^0x2(t4), [[W:2:[0-9]+]].xxxx(t4), [[W]].yyyy(t4), [[V:2:[0-9]+]].xxxx(t4), [[V]].yyyy(t4)
; CHECK-NEXT: div64 0:[[WD]].z^0x4(t4), 0:[[WD]].w^0x6(t4), [[W]].zzzz(t4), [[W]].wwww(t4), [[V]].zzzz(t4), [[V]].wwww(t4)
; CHECK-NEXT: rem64 0:[[WR:[0-9]+]].x(t4), 0:[[WR]].y^0x2(t4)
; CHECK-NEXT: rem64 0:[[WR]].z^0x4(t4), 0:[[WR]].w^0x6(t4)
; CHECK-NEXT: ret
define spir_kernel void @divisions(float %a, float %b, <2 x half> %h, <2 x half> %g, i32 %x, i32 %y, <2 x i64> %w, <2 x i64> %v, i16 %s) {
  %q = fdiv float %a, %b
  %r = fdiv float 1.0, %b
  %hr = fdiv arcp <2 x half> %h, %g
  %hq = fdiv <2 x half> %h, %g
  %sd = sdiv i32 %x, %y
  %ud = udiv i16 %s, 3
  %ur = urem i32 %x, %y
  %wd = sdiv <2 x i64> %w, %v
  %wr = srem <2 x i64> %w, %v
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
