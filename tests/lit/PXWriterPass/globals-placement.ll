; Module globals the kernel uses: written private globals at word offsets
; 0 and 4 of private memory (initialisers moved in), a read-only one in a
; private block of its own; a constant table only read stays in the
; constant bank and is read by register index; a program-scope global is
; the data block's base plus its offset (one word with 32-bit pointers).
; An initialiser of bytes or with padding is written as memory lays it out.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem: --check-prefixes=CHECK,PTR64
; RUN: sed -e 's/zyt64/zyt/' %s | %pxopt -passes=px-writer -polyvex-listing - | FileCheck %s --implicit-check-not=problem: --check-prefixes=CHECK,PTR32
target triple = "zyt64"

@w4 = internal global [4 x i32] zeroinitializer, align 4
@w8 = internal global [8 x i32] zeroinitializer, align 4
@ro = internal global [4 x i32] [i32 1, i32 2, i32 3, i32 4], align 4
@tbl = internal addrspace(2) constant [4 x i32] [i32 5, i32 6, i32 7, i32 8], align 4
@pg = addrspace(1) global i32 0, align 4
@bytes = internal global [6 x i8] c"abcdef", align 1

; CHECK-LABEL: record 0 kernel "globals"
; CHECK: mov 0:[[I4:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 14:0.xyzw{{.*}}(t4 i6:[[I4]]), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[I8:[0-9]+]].x(t4), 15:0x4.xxxx(t4)
; CHECK-NEXT: mov 14:0.xyzw{{.*}}(t4 i6:[[I8]]), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 14:1.xyzw{{.*}}(t4 i6:[[I8]]), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[IR:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 14:0.xyzw{{.*}}(t4 b1 i6:[[IR]]), 2:{{[0-9]+}}.xyzw(t4 b18)
; PTR64-NEXT: add.p 0:[[PG:[0-9]+]].x(t4), 0:[[PG]].y^0x2(t4), 2:[[B:[0-9]+]].xxxx(t4 b2), 2:[[B]].yyyy(t4 b2), 15:0x0.xxxx(t4)
; PTR32-NEXT: add 0:[[PG:[0-9]+]].x(t4), 2:{{[0-9]+}}.xxxx(t4 b2), 15:0x0.xxxx(t4)
; CHECK-NEXT: label
;   Element %i of @w8: word 4 + %i of private memory.
; CHECK: mov 0:[[E:[0-9]+]].x(t4), 15:0x4.{{xxxx|xyxy}}(t4)
; CHECK-NEXT: add 0:[[E]].x(t4), 0:[[E]].xxxx(t4), [[I:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mov 14:0.x(t5 i6:[[E]]), 15:0x2.xxxx(t5)
;   @ro from block 1; @tbl from the constant bank.
; CHECK: mov{{.*}}, 14:0.xxxx(t4 b1 i6:{{[0-9]+}})
; CHECK: mov{{.*}}, 2:{{[0-9]+}}.xxxx(t4 b18 i6:{{[0-9]+}})
; PTR64-NEXT: ld.g{{.*}}, 0:[[PG]].yyyy(t4), 0:[[PG]].xxxx(t4),
; PTR32-NEXT: ld.g{{.*}}, 15:0x0.xxxx(t5), 0:[[PG]].xxxx(t4),
define spir_kernel void @globals(i32 addrspace(1)* %out, i32 %i) {
  %a = getelementptr [4 x i32], [4 x i32]* @w4, i32 0, i32 %i
  store i32 1, i32* %a, align 4
  %b = getelementptr [8 x i32], [8 x i32]* @w8, i32 0, i32 %i
  store i32 2, i32* %b, align 4
  %c = getelementptr [4 x i32], [4 x i32]* @ro, i32 0, i32 %i
  %v = load i32, i32* %c, align 4
  %t = getelementptr [4 x i32], [4 x i32] addrspace(2)* @tbl, i32 0, i32 %i
  %u = load i32, i32 addrspace(2)* %t, align 4
  %x = load i32, i32 addrspace(1)* @pg, align 4
  %s = add i32 %v, %u
  %s2 = add i32 %s, %x
  store i32 %s2, i32 addrspace(1)* %out
  ret void
}

; CHECK-LABEL: record 1 kernel "text"
; CHECK: mov 0:[[T:[0-9]+]].x(t5), 15:0x64636261.xxxx(t5)
; CHECK-NEXT: mov 0:[[T]].y^0x2(t5), 15:0x6665.xxxx(t5)
; CHECK-NEXT: lshr 0:[[TI:[0-9]+]].x(t5), 15:0x0.xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 14:0.xy{{.*}}(t5 i6:[[TI]]), 0:[[T]].xyxy(t5)
; CHECK-NEXT: label
define spir_kernel void @text(i32 %i) {
  %p = getelementptr [6 x i8], [6 x i8]* @bytes, i32 0, i32 %i
  store i8 1, i8* %p, align 1
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
