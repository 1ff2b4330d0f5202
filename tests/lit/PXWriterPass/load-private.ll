; Loads from private memory held in register arrays: a word-aligned word is
; one move; a narrow value whose byte position is known only at run time is
; shifted out of its word by (address & 3) * 8 and masked; a struct with a
; narrow member is loaded as words and unpacked member by member.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "loads"
; The array is only read: a private block of its own, address 0.
; CHECK: mov 0:[[A:[0-9]+]].xy^0x2(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: add.p 0:[[P:[0-9]+]].x(t4), 0:[[P]].y^0x2(t4), 0:[[A]].xxxx(t4), 0:[[A]].yyyy(t4), 2:0.xxxx(t4)
;   i16 at a run-time byte position, alignment 2.
; CHECK-NEXT: lshr 0:[[I:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:[[Q:[0-9]+]].x(t5), 14:0.xxxx(t5 b1 i6:[[I]])
; CHECK-NEXT: and 0:[[R:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x3.xxxx(t5)
; CHECK-NEXT: shl 0:[[S:[0-9]+]].x(t5), 0:[[R]].xxxx(t5), 15:0x3.xxxx(t5)
; CHECK-NEXT: lshr 0:[[Q]].x(t5), 0:[[Q]].xxxx(t5), 0:[[S]].xxxx(t5)
; CHECK-NEXT: and 0:[[X:[0-9]+]].x(t6), 0:[[Q]].xxxx(t5), 15:0xffff.xxxx(t5)
; CHECK-NEXT: lshr 0:{{[0-9]+}}.x(t6), 0:[[X]].xxxx(t6), 15:0x0.xxxx(t5)
; CHECK-NEXT: and {{.*}} 15:0xffff.xxxx(t5)
;   i32 at byte 4, alignment 4: one move.
; CHECK-NEXT: add.p 0:[[P4:[0-9]+]].x(t4){{.*}} 15:0x4.xxxx(t4)
; CHECK-NEXT: lshr 0:[[I4:[0-9]+]].x(t5), 0:[[P4]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:{{[0-9]+}}.x(t4), 14:0.xxxx(t4 b1 i6:[[I4]])
;   { i8, i32 }: two words, member 0 shifted by 0 and masked with 0xff,
;   member 1 (at byte 4) moved.
; CHECK-NEXT: lshr 0:[[IS:[0-9]+]].x(t5), 0:[[A]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:[[W:[0-9]+]].x({{.*}}), 14:0.xxxx({{.*}} b1 i6:[[IS]])
; CHECK-NEXT: lshr 0:[[IS1:[0-9]+]].x(t5), 0:[[A]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:[[W]].y^0x2({{.*}}), 14:0.yyyy({{.*}} b1 i6:[[IS1]])
; CHECK-NEXT: lshr 0:[[U:[0-9]+]].x({{.*}}), 0:[[W]].xxxx({{.*}}), 15:0x0.xxxx(t5)
; CHECK-NEXT: and 0:[[U]].x({{.*}}), 0:[[U]].xxxx({{.*}}), 15:0xff.xxxx(t5)
; CHECK-NEXT: mov 0:[[U]].y^0x2({{.*}}), 0:[[W]].yyyy({{.*}})
; CHECK-NEXT: ret
define spir_kernel void @loads(i32 %i) {
  %bytes = alloca [16 x i8], align 4
  %p = getelementptr [16 x i8], [16 x i8]* %bytes, i32 0, i32 %i
  %h = bitcast i8* %p to i16*
  %a = load i16, i16* %h, align 2
  %p4 = getelementptr [16 x i8], [16 x i8]* %bytes, i32 0, i32 4
  %w4 = bitcast i8* %p4 to i32*
  %b = load i32, i32* %w4, align 4
  %s = bitcast [16 x i8]* %bytes to { i8, i32 }*
  %c = load { i8, i32 }, { i8, i32 }* %s, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
