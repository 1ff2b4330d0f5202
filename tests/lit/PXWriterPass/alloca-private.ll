; Private arrays: one whose accesses all land on whole words takes the
; frame's word index; one read by bytes takes its byte address (frame
; shifted left by 2); each advances the frame by its size in words. A
; pointer's high word is 0.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
; RUN: python3 %S/Inputs/alloca-blocks.py 255 | %pxopt -passes=px-writer -polyvex-listing - | FileCheck %s --check-prefix=BLOCKS255
; RUN: python3 %S/Inputs/alloca-blocks.py 256 | not %pxopt -passes=px-writer -polyvex-listing - | FileCheck %s --check-prefix=BLOCKS256
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "frame"
; CHECK: mov 0:[[F:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: label
;   [16 x i32] with constant indices: word units.
; CHECK-NEXT: mov 0:[[W:[0-9]+]].x(t4), 0:[[F]].xxxx(t4)
; CHECK-NEXT: mov 0:[[W]].y^0x2(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: add 0:[[F]].x(t4), 0:[[F]].xxxx(t4), 15:0x10.xxxx(t4)
;   [6 x i8] read by bytes: byte units, two words.
; CHECK-NEXT: shl 0:[[B:[0-9]+]].x(t4), 0:[[F]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:[[B]].y^0x2(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: add 0:[[F]].x(t4), 0:[[F]].xxxx(t4), 15:0x2.xxxx(t4)
;   Element 3 of the word array: three words on.
; CHECK-NEXT: mov 0:[[E:[0-9]+]].x(t4), 0:[[W]].xxxx(t4)
; CHECK-NEXT: add 0:[[E]].x(t4), 0:[[E]].xxxx(t4), 15:0x3.xxxx(t4)
; CHECK-NEXT: mov 14:0.x(t5 i6:[[E]]), 2:1.xxxx(t5)
;   A private pointer as a 64-bit integer is 0.
; CHECK: mov 0:[[X:[0-9]+]].x(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[X]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: st.g
define spir_kernel void @frame(i64 addrspace(1)* %out, i32 %v) {
  %words = alloca [16 x i32], align 4
  %bytes = alloca [6 x i8], align 4
  %e = getelementptr [16 x i32], [16 x i32]* %words, i32 0, i32 3
  store i32 %v, i32* %e, align 4
  %b = getelementptr [6 x i8], [6 x i8]* %bytes, i32 0, i32 1
  store i8 1, i8* %b, align 1
  %x = ptrtoint [6 x i8]* %bytes to i64
  store i64 %x, i64 addrspace(1)* %out
  ret void
}

; Read-only arrays take private blocks 1 to 255: the 255th is read from its
; block; with a 256th the kernel gets no record.
; BLOCKS255: record 0 kernel "blocks255"
; BLOCKS255: mov 0:{{[0-9]+}}.x(t4), 14:0.xxxx(t4 b255 i6:{{[0-9]+}})
; BLOCKS255-NEXT: st.g
; BLOCKS256: record 0 empty

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
