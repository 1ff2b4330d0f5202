; Integer compares: the predicate picks the opcode, the signedness of the
; operands and their order; 64-bit operands compare as word pairs, one
; result per element. A mask that a user needs as 1 / 0 is normalised,
; one used by a sext or as a select condition stays. Selects of 64-bit
; values select each word.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "icmps"
; CHECK: label
;   sgt: b < a, signed.
; CHECK-NEXT: lt 0:[[SGT:[0-9]+]].x(t4), [[B:2:[0-9]+]].xxxx(t4), [[A:2:[0-9]+]].xxxx(t4)
;   ult: a < b, unsigned.
; CHECK-NEXT: lt 0:[[ULT:[0-9]+]].x(t5), [[A]].xxxx(t5), [[B]].xxxx(t5)
;   uge on i64: four sources, then 1 / 0 for the zext.
; CHECK-NEXT: ge64 0:[[UGE:[0-9]+]].x(t5), [[W:2:[0-9]+]].xxxx(t5), [[W]].yyyy(t5), [[V:2:[0-9]+]].xxxx(t5), [[V]].yyyy(t5)
; CHECK-NEXT: sel 0:[[UGE]].x(t5), 0:[[UGE]].xxxx(t5), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 0:[[UGE]].xxxx(t5)
;   ne on <2 x i64>: one compare per element.
; CHECK-NEXT: ne64 0:[[NE:[0-9]+]].x(t4), [[P:2:[0-9]+]].xxxx(t4), [[P]].yyyy(t4), [[Q:2:[0-9]+]].xxxx(t4), [[Q]].yyyy(t4)
; CHECK-NEXT: ne64 0:[[NE]].y^0x2(t4), [[P]].zzzz(t4), [[P]].wwww(t4), [[Q]].zzzz(t4), [[Q]].wwww(t4)
;   sext of the raw sgt mask.
; CHECK-NEXT: sel{{.*}}, 0:[[SGT]].xxxx(t4), 15:0xffffffff.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: sel{{.*}}, 0:[[ULT]].xxxx(t4), [[A]].xxxx(t4), [[B]].xxxx(t4)
;   i64 select on one condition: both words.
; CHECK-NEXT: sel 0:[[S:[0-9]+]].x(t4), [[C:2:[0-9]+]].xxxx(t4), [[W]].xxxx(t4), [[V]].xxxx(t4)
; CHECK-NEXT: sel 0:[[S]].y^0x2(t4), [[C]].xxxx(t4), [[W]].yyyy(t4), [[V]].yyyy(t4)
;   <2 x i64> select: element k's condition for words 2k and 2k + 1.
; CHECK-NEXT: sel 0:[[S:[0-9]+]].x(t4), 0:[[NE]].xxxx(t4), [[P]].xxxx(t4), [[Q]].xxxx(t4)
; CHECK-NEXT: sel 0:[[S]].y^0x2(t4), 0:[[NE]].xxxx(t4), [[P]].yyyy(t4), [[Q]].yyyy(t4)
; CHECK-NEXT: sel 0:[[S]].z^0x4(t4), 0:[[NE]].yyyy(t4), [[P]].zzzz(t4), [[Q]].zzzz(t4)
; CHECK-NEXT: sel 0:[[S]].w^0x6(t4), 0:[[NE]].yyyy(t4), [[P]].wwww(t4), [[Q]].wwww(t4)
; CHECK-NEXT: ret
define spir_kernel void @icmps(i32 %a, i32 %b, i64 %w, i64 %v, <2 x i64> %p, <2 x i64> %q, i1 %c) {
  %sgt = icmp sgt i32 %a, %b
  %ult = icmp ult i32 %a, %b
  %uge = icmp uge i64 %w, %v
  %z = zext i1 %uge to i32
  %vne = icmp ne <2 x i64> %p, %q
  %s = sext i1 %sgt to i32
  %sel = select i1 %ult, i32 %a, i32 %b
  %sel64 = select i1 %c, i64 %w, i64 %v
  %selv = select <2 x i1> %vne, <2 x i64> %p, <2 x i64> %q
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
