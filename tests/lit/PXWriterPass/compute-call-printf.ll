; printf records: the format's id, then per argument a string's id, or a
; size tag and the value's words (a 64-bit pointer: tag 8 and two words).
; The record's bytes are reserved (op 233) from the buffer of work-item
; values 21-22 and checked against the limit (value 23); a record that does
; not fit is handed back (op 234) and printf answers -1. A format that is
; not a constant string leaves the kernel without a record.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 empty
; CHECK-LABEL: record 1 kernel "prints"
; CHECK: usesGlobalAtomics 1
; CHECK: printfFormats 3
; CHECK-NEXT: 1 "x=%d %s\x0a"
; CHECK-NEXT: 2 "hi"
; CHECK-NEXT: 3 "one"
;   4 + (4 + 4) + 4 + (4 + 8) + 12 = 40 bytes.
; CHECK: mov [[SIZE:0:[0-9]+]].x(t5), 15:0x28.xxxx(t5)
; CHECK-NEXT: atom.g.add [[OFF:0:[0-9]+]].x(t5), [[HI:2:5]].yyyy(t5 b1), [[LO:2:5]].zzzz(t5 b1), [[SIZE]].xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: add.p [[ADDR:0:[0-9]+]].x(t5), [[ADDR]].y^0x2(t5), [[LO]].zzzz(t5 b1), [[HI]].yyyy(t5 b1), [[OFF]].xxxx(t5)
; CHECK-NEXT: add [[END:0:[0-9]+]].x(t5), [[OFF]].xxxx(t5), [[SIZE]].xxxx(t5)
; CHECK-NEXT: ge [[FIT:0:[0-9]+]].x(t5), 2:5.wwww(t5 b1), [[END]].xxxx(t5)
; CHECK-NEXT: if [[FIT]].xxxx(t5)
; CHECK-NEXT: mov [[W:0:[0-9]+]].x(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: mov [[W]].y^0x2(t5), 15:0x4.xxxx(t5)
; CHECK-NEXT: mov [[W]].z^0x4(t5), 2:1.xxxx(t5)
; CHECK-NEXT: mov [[W]].w^0x6(t5), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov [[W2:0:[0-9]+]].x(t5), 15:0x4.xxxx(t5)
; CHECK-NEXT: mov [[W2]].y^0x2(t5), 2:2.xxxx(t5)
; CHECK-NEXT: mov [[W2]].z^0x4(t5), 2:2.yyyy(t5)
; CHECK-NEXT: mov [[W2]].w^0x6(t5), 15:0x8.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 2:3.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 2:3.yyyy(t5)
; CHECK-NEXT: st.g [[ADDR]].yyyy(t5), [[ADDR]].xxxx(t5), 15:0xa.xxxx(t5)
; CHECK-NEXT: mov [[R:0:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: else
; CHECK-NEXT: atom.g.sub [[OFF]].x(t5), [[HI]].yyyy(t5 b1), [[LO]].zzzz(t5 b1), [[SIZE]].xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[R]].x(t4), 15:0xffffffff.xxxx(t4)
; CHECK-NEXT: endif
;   A format alone: 4 bytes, one word.
; CHECK: mov{{.*}}, 15:0x4.xxxx(t5)
; CHECK-NEXT: atom.g.add
; CHECK: mov [[ONE:0:[0-9]+]].x(t5), 15:0x3.xxxx(t5)
; CHECK-NEXT: st.g{{.*}}, 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), [[ONE]].xxxx(t5)
@fmt = private unnamed_addr addrspace(2) constant [9 x i8] c"x=%d %s\0A\00"
@str = private unnamed_addr addrspace(2) constant [3 x i8] c"hi\00"
@only = private unnamed_addr addrspace(2) constant [4 x i8] c"one\00"
declare i32 @printf(i8 addrspace(2)*, ...)
define spir_kernel void @prints(i32 addrspace(1)* %out, i32 %x, <2 x float> %v, i32 addrspace(1)* %p) {
  %f = getelementptr inbounds [9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0
  %s = getelementptr inbounds [3 x i8], [3 x i8] addrspace(2)* @str, i64 0, i64 0
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, i32 %x, i8 addrspace(2)* %s, <2 x float> %v, i32 addrspace(1)* %p)
  store i32 %r, i32 addrspace(1)* %out
  %o = getelementptr inbounds [4 x i8], [4 x i8] addrspace(2)* @only, i64 0, i64 0
  %r2 = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %o)
  ret void
}
define spir_kernel void @badformat(i8 addrspace(2)* %fmt) {
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %fmt)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
