; getelementptr on memory pointers counts bytes: whole elements by
; multiply-add of the index and the element size, structure members by
; their offset, the low word of a 64-bit index and the 32-bit value inside a
; sext; all-zero indices add nothing, and the result shares the base's
; register.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

%S = type { i32, [2 x float], i8 }

; CHECK-LABEL: record 0 kernel "steps"
; CHECK: label
;   %m: one whole %S (16 bytes), member 1 (4 bytes on), element %i (4 bytes each).
; CHECK-NEXT: mad.p 0:[[M:[0-9]+]].x(t4), 0:[[M]].y^0x2(t4), 15:0x1.xxxx(t4), 15:0x10.xxxx(t4), [[G:2:[0-9]+]].xxxx(t4), [[G]].yyyy(t4)
; CHECK-NEXT: add.p 0:[[M]].x(t4), 0:[[M]].y^0x2(t4), 0:[[M]].xxxx(t4), 0:[[M]].yyyy(t4), 15:0x4.xxxx(t4)
; CHECK-NEXT: mad.p 0:[[M]].x(t4), 0:[[M]].y^0x2(t4), [[I:2:[0-9]+]].xxxx(t4), 15:0x4.xxxx(t4), 0:[[M]].xxxx(t4), 0:[[M]].yyyy(t4)
;   %n: a 64-bit index steps by its low word.
; CHECK-NEXT: mad.p 0:[[N:[0-9]+]].x(t4), 0:[[N]].y^0x2(t4), [[J:2:[0-9]+]].xxxx(t4), 15:0x10.xxxx(t4), [[G]].xxxx(t4), [[G]].yyyy(t4)
;   %k: sext of a 32-bit index steps by the 32-bit value; member 2 is 12 bytes on.
; CHECK: mad.p 0:[[K:[0-9]+]].x(t4), 0:[[K]].y^0x2(t4), [[I]].xxxx(t4), 15:0x10.xxxx(t4), [[G]].xxxx(t4), [[G]].yyyy(t4)
; CHECK-NEXT: add.p 0:[[K]].x(t4), 0:[[K]].y^0x2(t4), 0:[[K]].xxxx(t4), 0:[[K]].yyyy(t4), 15:0xc.xxxx(t4)
; CHECK: st.g 0:[[K]].yyyy(t4), 0:[[K]].xxxx(t4),
; CHECK-NEXT: st.g 0:[[M]].yyyy(t4), 0:[[M]].xxxx(t4),
;   %z (all zero) is the base itself.
; CHECK-NEXT: st.g [[G]].yyyy(t4), [[G]].xxxx(t4),
; CHECK-NEXT: st.g 0:[[N]].yyyy(t4), 0:[[N]].xxxx(t4),
; CHECK-NEXT: ret
define spir_kernel void @steps(%S addrspace(1)* %g, i32 %i, i64 %j) {
  %z = getelementptr %S, %S addrspace(1)* %g, i32 0, i32 0
  %m = getelementptr %S, %S addrspace(1)* %g, i32 1, i32 1, i32 %i
  %n = getelementptr %S, %S addrspace(1)* %g, i64 %j
  %e = sext i32 %i to i64
  %k = getelementptr %S, %S addrspace(1)* %g, i64 %e, i32 2
  store i8 0, i8 addrspace(1)* %k
  store float 0.0, float addrspace(1)* %m
  store i32 0, i32 addrspace(1)* %z
  %nn = getelementptr %S, %S addrspace(1)* %n, i32 0, i32 0
  store i32 1, i32 addrspace(1)* %nn
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
