; Stores into private register arrays through byte addresses: a narrow
; value at a run-time byte position is merged into its word with a mask
; shifted by (address & 3) * 8; at a word-aligned address the mask is fixed;
; an under-aligned word goes in two 16-bit pieces, the second shifted down
; by 16 and written two bytes on.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "stores"
; CHECK: add.p 0:[[P:[0-9]+]].x(t4), 0:[[P]].y^0x2(t4),{{.*}}, 2:0.xxxx(t4)
;   i8, alignment 1, byte position known at run time.
; CHECK-NEXT: and 0:[[C:[0-9]+]].x(t9), 2:1.xxxx(t9), 15:0xff.xxxx(t5)
; CHECK-NEXT: lshr 0:[[I:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: and 0:[[D:[0-9]+]].x(t5), 0:[[C]].xxxx(t5), 15:0xff.xxxx(t5)
; CHECK-NEXT: and 0:[[Q:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x3.xxxx(t5)
; CHECK-NEXT: shl 0:[[S:[0-9]+]].x(t5), 0:[[Q]].xxxx(t5), 15:0x3.xxxx(t5)
; CHECK-NEXT: shl 0:[[M:[0-9]+]].x(t5), 15:0xff.xxxx(t5), 0:[[S]].xxxx(t5)
; CHECK-NEXT: not 0:[[M]].x(t5), 0:[[M]].xxxx(t5)
; CHECK-NEXT: and 0:[[K:[0-9]+]].x(t5), 14:0.xxxx(t5 i6:[[I]]), 0:[[M]].xxxx(t5)
; CHECK-NEXT: shl 0:[[D]].x(t5), 0:[[D]].xxxx(t5), 0:[[S]].xxxx(t5)
; CHECK-NEXT: or 14:0.x(t5 i6:[[I]]), 0:[[K]].xxxx(t5), 0:[[D]].xxxx(t5)
;   i8 at byte 4, alignment 4: the mask is fixed.
; CHECK-NEXT: add.p 0:[[P4:[0-9]+]].x(t4){{.*}} 15:0x4.xxxx(t4)
; CHECK-NEXT: and {{.*}} 15:0xff.xxxx(t5)
; CHECK-NEXT: lshr 0:[[I4:[0-9]+]].x(t5), 0:[[P4]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: and 0:[[D4:[0-9]+]].x(t5){{.*}} 15:0xff.xxxx(t5)
; CHECK-NEXT: and 14:0.x(t5 i6:[[I4]]), 14:0.xxxx(t5 i6:[[I4]]), 15:0xffffff00.xxxx(t5)
; CHECK-NEXT: or 14:0.x(t5 i6:[[I4]]), 14:0.xxxx(t5 i6:[[I4]]), 0:[[D4]].xxxx(t5)
;   i32, alignment 2: two 16-bit pieces at bytes 0 and 2.
; CHECK: and {{.*}} 2:2.xxxx(t5), 15:0xffff.xxxx(t5)
; CHECK: or 14:0.x
; CHECK-NEXT: lshr 0:[[HI:[0-9]+]].x(t5), 2:2.xxxx(t5), 15:0x10.xxxx(t5)
; CHECK-NEXT: add 0:[[A2:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: lshr 0:[[A2]].x(t5), 0:[[A2]].xxxx(t5), 15:0x2.xxxx(t5)
; CHECK-NEXT: and {{.*}} 0:[[HI]].xxxx(t5), 15:0xffff.xxxx(t5)
; CHECK-NEXT: add 0:[[B2:[0-9]+]].x(t5), 0:[[P]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: and 0:[[B2]].x(t5), 0:[[B2]].xxxx(t5), 15:0x3.xxxx(t5)
; CHECK: or 14:0.x(t5 i6:[[A2]])
; CHECK-NEXT: ret
define spir_kernel void @stores(i32 %i, i8 %c, i32 %w) {
  %bytes = alloca [16 x i8], align 4
  %p = getelementptr [16 x i8], [16 x i8]* %bytes, i32 0, i32 %i
  store i8 %c, i8* %p, align 1
  %p4 = getelementptr [16 x i8], [16 x i8]* %bytes, i32 0, i32 4
  store i8 %c, i8* %p4, align 4
  %wp = bitcast i8* %p to i32*
  store i32 %w, i32* %wp, align 2
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
