; Conversions are moves between operands of the right data types, with
; the high word of 64-bit results built from the sign or zero; narrowing
; masks to the width unless a shift already brought the bits down;
; bitcasts between element sizes shift and mask or shift and or.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "converts"
; CHECK: label
;   sitofp / uitofp: converting moves from the signed / unsigned word.
; CHECK-NEXT: mov.rte {{.*}}(t0), [[I:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mov.rte {{.*}}(t0), [[I]].xxxx(t5)
; CHECK-NEXT: mov {{.*}}(t4), [[F:2:[0-9]+]].xxxx(t0)
;   zext i1 to i64: the truth value, then 0.
; CHECK-NEXT: mov 0:[[ZB:[0-9]+]].x(t5), [[B:2:[0-9]+]].xxxx(t5)
; CHECK-NEXT: mov 0:[[ZB]].y^0x2(t5), 15:0x0.xxxx(t5)
;   sext i1 to i16 selects the 16-bit all-ones.
; CHECK-NEXT: sel {{.*}}(t6), [[B]].xxxx(t4), 15:0xffff.xxxx(t5), 15:0x0.xxxx(t5)
;   sext i8 to i64: extend into a word, spread its sign over the high word.
; CHECK-NEXT: mov 0:[[E:[0-9]+]].x(t4), [[C:2:[0-9]+]].xxxx(t9)
; CHECK-NEXT: and 0:[[SIGN:[0-9]+]].x(t5), 0:[[E]].xxxx(t4), 15:0x80000000.xxxx(t5)
; CHECK-NEXT: sel 0:[[HIGH:[0-9]+]].x(t5), 0:[[SIGN]].xxxx(t5), 15:0xffffffff.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[SC:[0-9]+]].x(t4), 0:[[E]].xxxx(t4)
; CHECK-NEXT: mov 0:[[SC]].y^0x2(t4), 0:[[HIGH]].xxxx(t5)
;   sext i32 to i64.
; CHECK-NEXT: and 0:[[SIGN:[0-9]+]].x(t5), [[I]].xxxx(t4), 15:0x80000000.xxxx(t5)
; CHECK-NEXT: sel 0:[[HIGH:[0-9]+]].x(t5), 0:[[SIGN]].xxxx(t5), 15:0xffffffff.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[SI:[0-9]+]].x(t4), [[I]].xxxx(t4)
; CHECK-NEXT: mov 0:[[SI]].y^0x2(t4), 0:[[HIGH]].xxxx(t5)
;   zext i32 to i64.
; CHECK-NEXT: mov 0:[[ZI:[0-9]+]].x(t5), [[I]].xxxx(t5)
; CHECK-NEXT: mov 0:[[ZI]].y^0x2(t5), 15:0x0.xxxx(t5)
;   zext i8 to i32: one typed move.
; CHECK-NEXT: mov {{.*}}(t5), [[C]].xxxx(t10)
;   trunc (lshr x, 24) to i8 is the shift's result; trunc to i8 masks; a
;   64-bit source keeps its low word.
; CHECK-NEXT: lshr
; CHECK-NEXT: and {{.*}}(t10), [[I]].xxxx(t5), 15:0xff.xxxx(t5)
; CHECK-NEXT: and {{.*}}(t7), [[W:2:[0-9]+]].xxxx(t5), 15:0xffff.xxxx(t5)
;   <4 x i8> to i32: one shift by 0, then three shift / or pairs.
; CHECK-NEXT: shl 0:[[BC:[0-9]+]].x(t9), [[V4:2:[0-9]+]].xxxx(t9), 15:0x0.xxxx(t5)
; CHECK-NEXT: shl 0:[[Q:[0-9]+]].x(t5), [[V4]].yyyy(t9), 15:0x8.xxxx(t5)
; CHECK-NEXT: or 0:[[BC]].x(t9), 0:[[BC]].xxxx(t9), 0:[[Q]].xxxx(t5)
; CHECK-NEXT: shl 0:[[Q]].x(t5), [[V4]].zzzz(t9), 15:0x10.xxxx(t5)
; CHECK-NEXT: or 0:[[BC]].x(t9)
; CHECK-NEXT: shl 0:[[Q]].x(t5), [[V4]].wwww(t9), 15:0x18.xxxx(t5)
; CHECK-NEXT: or 0:[[BC]].x(t9)
;   i32 to <2 x i16>: shift by 0 and 16, mask 0xFFFF.
; CHECK-NEXT: lshr 0:[[BS:[0-9]+]].x(t4), [[I]].xxxx(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: and 0:[[BS]].x(t4), 0:[[BS]].xxxx(t4), 15:0xffff.xxxx(t5)
; CHECK-NEXT: lshr 0:[[BS]].y^0x2(t4), [[I]].xxxx(t4), 15:0x10.xxxx(t5)
; CHECK-NEXT: and 0:[[BS]].y^0x2(t4), 0:[[BS]].yyyy(t4), 15:0xffff.xxxx(t5)
;   fpext through the half-to-float unpack, fptrunc per component.
; CHECK-NEXT: mov 0:[[Q:[0-9]+]].x(t1), {{2:[0-9]+}}.xxxx(t1)
; CHECK-NEXT: unpack {{.*}}(t0), 0:[[Q]].xxxx(t1), 15:0x9.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov 0:[[P:[0-9]+]].x(t0), [[F]].xxxx(t0)
; CHECK-NEXT: halfpack.seed 0:[[H:[0-9]+]].x(t1)
; CHECK-NEXT: pack 0:[[H]].x(t1), 0:[[P]].xxxx(t0), 15:0x9.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov {{.*}}(t1), 0:[[H]].xxxx(t1)
;   inttoptr to a 64-bit global pointer: both words; from a 32-bit integer
;   the high word is 0.
; CHECK-NEXT: mov 0:[[IP:[0-9]+]].x(t4), [[W]].xxxx(t4)
; CHECK-NEXT: mov 0:[[IP]].y^0x2(t4), [[W]].yyyy(t4)
; CHECK-NEXT: mov 0:[[IP:[0-9]+]].x(t4), [[I]].xxxx(t4)
; CHECK-NEXT: mov 0:[[IP]].y^0x2(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: ret
define spir_kernel void @converts(i32 %i, float %f, i1 %b, i8 %c, half %h, <4 x i8> %v4, i64 %w, i16 %s) {
  %sf = sitofp i32 %i to float
  %uf = uitofp i32 %i to float
  %fs = fptosi float %f to i32
  %zb = zext i1 %b to i64
  %sb = sext i1 %b to i16
  %sc = sext i8 %c to i64
  %si = sext i32 %i to i64
  %zi = zext i32 %i to i64
  %zc = zext i8 %c to i32
  %sh = lshr i32 %i, 24
  %tr = trunc i32 %sh to i8
  %tm = trunc i32 %i to i8
  %tw = trunc i64 %w to i16
  %bc = bitcast <4 x i8> %v4 to i32
  %bs = bitcast i32 %i to <2 x i16>
  %fx = fpext half %h to float
  %ft = fptrunc float %f to half
  %ip = inttoptr i64 %w to i32 addrspace(1)*
  %ip32 = inttoptr i32 %i to i32 addrspace(1)*
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
