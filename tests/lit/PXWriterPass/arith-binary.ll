; Two-operand arithmetic and logic: one instruction per operation on
; 32-bit values; narrow shifts kept within their width; 64-bit integers as
; component pairs; precise unless contraction is allowed.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "arith"
; CHECK: label
; CHECK-NEXT: add 0:[[ADD:[0-9]+]].x(t4), 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: sub{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: mul{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: shl{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: lshr{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: ashr{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: and{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: or{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: xor{{.*}}, 2:0.xxxx(t4), 2:1.xxxx(t4)
;   i16 shl: shifted into an unsigned scratch, then masked into the result.
; CHECK-NEXT: shl 0:[[T16:[0-9]+]].x(t5), 2:2.xxxx(t6), 15:0x3.xxxx(t6)
; CHECK-NEXT: and 0:{{[0-9]+}}.x(t6), 0:[[T16]].xxxx(t5), 15:0xffff.xxxx(t5)
;   i8 ashr: sign-extended to a word first.
; CHECK-NEXT: mov 0:[[W8:[0-9]+]].x(t4), 2:3.xxxx(t9)
; CHECK-NEXT: ashr {{.*}}(t9), 0:[[W8]].xxxx(t4), 15:0x2.xxxx(t9)
;   not of a truth value is a select; of a vector of them a xor.
; CHECK-NEXT: sel{{.*}}, 2:4.xxxx(t4), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: xor{{.*}}, 2:5.xyxy(t4), 15:0x1.xxxx(t4)
;   fadd without contract is precise, fmul contract is not; fneg subtracts
;   from -0.0.
; CHECK-NEXT: add {{.*}}(t0), [[Y:2:[0-9]+]].xxxx(t0), [[X:2:[0-9]+]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: mul {{.*}}(t0), [[Y]].xxxx(t0), [[X]].xxxx(t0){{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}
; CHECK-NEXT: sub {{.*}}(t0), 15:0x80000000.xxxx(t0), [[Y]].xxxx(t0) {{.*}}precise
;   64-bit: add, ashr and mul through the pair emitter, and/or/xor directly.
; CHECK-NEXT: add64 0:[[P:[0-9]+]].x(t4), 0:[[P]].y^0x2(t4), [[V:2:[0-9]+]].xxxx(t4), [[V]].yyyy(t4), [[W:2:[0-9]+]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: and 0:{{[0-9]+}}.xy^0x2(t4), [[V]].xyxy(t4), [[W]].xyxy(t4)
; CHECK-NEXT: ashr64{{.*}},{{.*}}, [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: mul64{{.*}},{{.*}}, [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: sub64{{.*}},{{.*}}, [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: ret
define spir_kernel void @arith(i32 %a, i32 %b, i16 %h, i8 %c, i1 %t, <2 x i1> %tv, float %x, float %y, i64 %w, i64 %v) {
  %add = add i32 %a, %b
  %sub = sub i32 %a, %b
  %mul = mul i32 %a, %b
  %shl = shl i32 %a, %b
  %lshr = lshr i32 %a, %b
  %ashr = ashr i32 %a, %b
  %and = and i32 %a, %b
  %or = or i32 %a, %b
  %xor = xor i32 %a, %b
  %shl16 = shl i16 %h, 3
  %ashr8 = ashr i8 %c, 2
  %not = xor i1 %t, true
  %notv = xor <2 x i1> %tv, <i1 true, i1 true>
  %fadd = fadd float %y, %x
  %fmul = fmul contract float %y, %x
  %fneg = fneg float %y
  %add64 = add i64 %v, %w
  %and64 = and i64 %v, %w
  %ashr64 = ashr i64 %v, %w
  %mul64 = mul i64 %v, %w
  %sub64 = sub i64 %v, %w
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
