; cmpxchg writes the loaded value into the result's first words and its
; success flag (1 or 0: the loaded value equals the expected one) into the
; word after them; 64-bit values take opcode 252; local memory 264 on the
; element the word index selects. Atomic loads keep their order and scope.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

@lv = internal addrspace(3) global [8 x i32] undef, align 4

; CHECK-LABEL: record 0 kernel "exchange"
; CHECK: atom.g.cmpxchg 0:[[C:[0-9]+]].x(t4), [[G:2:[0-9]+]].yyyy(t4), [[G]].xxxx(t4), [[V:2:[0-9]+]].xxxx(t4), [[I:2:[0-9]+]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5) flags 0x1100/
; CHECK-NEXT: eq 0:[[C]].y^0x2(t4), 0:[[C]].xxxx(t4), [[V]].xxxx(t4)
; CHECK-NEXT: sel 0:[[C]].y^0x2(t4), 0:[[C]].yyyy(t4), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 0:[[C]].yyyy
; CHECK-NEXT: st.g
;   64-bit: acquire (0x20) at system scope; the flag is unused.
; CHECK-NEXT: atom64.g.cmpxchg 0:{{[0-9]+}}.xy^0x2(t4), [[G64:2:[0-9]+]].yyyy(t4), [[G64]].xxxx(t4), [[W:2:[0-9]+]].xyxy(t4), 15:0x0.xxxx(t4), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5) flags 0x1020/
; CHECK-NEXT: mad.p 0:[[L:[0-9]+]].x(t4)
; CHECK-NEXT: lshr 0:[[X:[0-9]+]].x(t5), 0:[[L]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: atom.l.cmpxchg 0:{{[0-9]+}}.x(t4), 20:0.xxxx(t4 i6:[[X]]), [[V]].xxxx(t4), [[I]].xxxx(t4) flags 0x900/
;   Atomic loads: global through opcode 217, local through 327.
; CHECK-NEXT: ld.g{{.*}}, [[G]].yyyy(t4), [[G]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x3.xxxx(t5), 15:0x1.xxxx(t5), {{.*}} flags 0x1020/
; CHECK-NEXT: l.xfer{{.*}}, 20:0.xxxx(t4), 0:[[L]].xxxx(t4), 15:0x1.xxxx(t5) flags 0x1020/
; CHECK-NEXT: ret
define spir_kernel void @exchange(i32 addrspace(1)* %g, i64 addrspace(1)* %g64, i32 %v, i64 %w, i32 %i) {
  %c = cmpxchg i32 addrspace(1)* %g, i32 %v, i32 %i seq_cst seq_cst
  %cf = extractvalue { i32, i1 } %c, 1
  %cz = zext i1 %cf to i32
  store i32 %cz, i32 addrspace(1)* %g
  %c64 = cmpxchg i64 addrspace(1)* %g64, i64 %w, i64 0 acquire monotonic
  %l = getelementptr [8 x i32], [8 x i32] addrspace(3)* @lv, i32 0, i32 %i
  %lc = cmpxchg i32 addrspace(3)* %l, i32 %v, i32 %i syncscope("work_group") seq_cst seq_cst
  %al = load atomic i32, i32 addrspace(1)* %g acquire, align 4
  %ll = load atomic i32, i32 addrspace(3)* %l acquire, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
