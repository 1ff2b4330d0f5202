; Two-operand arithmetic and logic: one instruction per operation on
; 32-bit values; narrow shifts kept within their width; 64-bit integers as
; component pairs; precise unless contraction is allowed.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "arith"
; CHECK: op 155
; CHECK-NEXT: op 0 dest 0:[[ADD:[0-9]+]].x(t4) src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 3 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 4 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 72 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 76 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 73 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 71 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 75 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
; CHECK-NEXT: op 77 dest {{.*}} src 2:0.xxxx(t4), 2:1.xxxx(t4)
;   i16 shl: shifted into an unsigned scratch, then masked into the result.
; CHECK-NEXT: op 72 dest 0:[[T16:[0-9]+]].x(t5) src 2:2.xxxx(t6), 15:0x3.xxxx(t6)
; CHECK-NEXT: op 71 dest 0:{{[0-9]+}}.x(t6) src 0:[[T16]].xxxx(t5), 15:0xffff.xxxx(t5)
;   i8 ashr: sign-extended to a word first.
; CHECK-NEXT: op 190 dest 0:[[W8:[0-9]+]].x(t4) src 2:3.xxxx(t9)
; CHECK-NEXT: op 73 dest {{.*}}(t9) src 0:[[W8]].xxxx(t4), 15:0x2.xxxx(t9)
;   not of a truth value is a select; of a vector of them a xor.
; CHECK-NEXT: op 63 dest {{.*}} src 2:4.xxxx(t4), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: op 77 dest {{.*}} src 2:5.xyxy(t4), 15:0x1.xxxx(t4)
;   fadd without contract is precise, fmul contract is not; fneg subtracts
;   from -0.0.
; CHECK-NEXT: op 0 dest {{.*}}(t0) src [[Y:2:[0-9]+]].xxxx(t0), [[X:2:[0-9]+]].xxxx(t0) {{.*}}precise 1
; CHECK-NEXT: op 4 dest {{.*}}(t0) src [[Y]].xxxx(t0), [[X]].xxxx(t0) {{.*}}precise 0
; CHECK-NEXT: op 3 dest {{.*}}(t0) src 15:0x80000000.xxxx(t0), [[Y]].xxxx(t0) {{.*}}precise 1
;   64-bit: add, ashr and mul through the pair emitter, and/or/xor directly.
; CHECK-NEXT: op 2 dest 0:[[P:[0-9]+]].x(t4) dest2 0:[[P]].y^0x2(t4) src [[V:2:[0-9]+]].xxxx(t4), [[V]].yyyy(t4), [[W:2:[0-9]+]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: op 71 dest 0:{{[0-9]+}}.xy^0x2(t4) src [[V]].xyxy(t4), [[W]].xyxy(t4)
; CHECK-NEXT: op 295 dest {{.*}} dest2 {{.*}} src [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: op 291 dest {{.*}} dest2 {{.*}} src [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: op 292 dest {{.*}} dest2 {{.*}} src [[V]].xxxx(t4), [[V]].yyyy(t4), [[W]].xxxx(t4), [[W]].yyyy(t4)
; CHECK-NEXT: op 140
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
