; Address-space casts: to a generic pointer from local memory with the tag
; 2 (opcode 221), from global memory by the address words (222); from a
; generic pointer with the target's tag (223). A pair whose spaces hold
; addresses alike is a move; any other pair fails the compile. ptrtoint
; moves the low word, or both words into a 64-bit integer.
; RUN: split-file %s %t
; RUN: %pxopt -passes=px-writer -polyvex-listing %t/casts.ll | FileCheck %s --implicit-check-not=problem:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/unlike.ll 2>&1 | FileCheck %s --check-prefix=UNLIKE

; CHECK-LABEL: record 0 kernel "casts"
; CHECK: mad.p 0:[[L:[0-9]+]].x(t4)
; CHECK-NEXT: to.gen 0:[[LG:[0-9]+]].x(t4), 0:[[LG]].y^0x2(t4), 15:0x2.xxxx(t5), 15:0x0.xxxx(t5), 0:[[L]].xyxy(t4)
; CHECK-NEXT: g.to.gen 0:[[GG:[0-9]+]].x(t4), 0:[[GG]].y^0x2(t4), [[G:2:[0-9]+]].yyyy(t4), [[G]].xxxx(t4)
; CHECK-NEXT: from.gen 0:[[QG:[0-9]+]].x(t4), 0:[[QG]].y^0x2(t4), 15:0x3.xxxx(t5), [[Q:2:[0-9]+]].yyyy(t4), [[Q]].xxxx(t4)
;   Local to global: both byte addresses of two words.
; CHECK-NEXT: mov 0:[[LL:[0-9]+]].xy^0x2(t4), 0:[[L]].xyxy(t4)
; CHECK-NEXT: st.gen 0:[[LG]].yyyy(t4), 0:[[LG]].xxxx(t4),
; CHECK-NEXT: st.gen 0:[[GG]].yyyy(t4), 0:[[GG]].xxxx(t4),
; CHECK-NEXT: st.g 0:[[QG]].yyyy(t4), 0:[[QG]].xxxx(t4),
; CHECK-NEXT: st.g 0:[[LL]].yyyy(t4), 0:[[LL]].xxxx(t4),
;   ptrtoint to i64 and to i32.
; CHECK-NEXT: mov 0:[[PI:[0-9]+]].x(t5), [[G]].xxxx(t5)
; CHECK-NEXT: mov 0:[[PI]].y^0x2(t5), [[G]].yyyy(t5)
; CHECK-NEXT: mov 0:{{[0-9]+}}.x(t4), [[G]].xxxx(t4)
; CHECK-NEXT: st.g {{.*}} 0:[[PI]].xyxy(t4)

; UNLIKE: error: Internal error: an addrspacecast from address space 33 to 3 in function "unlike".

;--- casts.ll
target triple = "zyt64"

@lv = internal addrspace(3) global [8 x i32] undef, align 4

define spir_kernel void @casts(i32 addrspace(1)* %g, i32 %i, i32 addrspace(4)* %q, i64 addrspace(1)* %out) {
  %l = getelementptr [8 x i32], [8 x i32] addrspace(3)* @lv, i32 0, i32 %i
  %lg = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %gg = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %qg = addrspacecast i32 addrspace(4)* %q to i32 addrspace(1)*
  %ll = addrspacecast i32 addrspace(3)* %l to i32 addrspace(1)*
  store i32 2, i32 addrspace(4)* %lg
  store i32 3, i32 addrspace(4)* %gg
  store i32 4, i32 addrspace(1)* %qg
  store i32 5, i32 addrspace(1)* %ll
  %pi = ptrtoint i32 addrspace(1)* %g to i64
  %pj = ptrtoint i32 addrspace(1)* %g to i32
  store i64 %pi, i64 addrspace(1)* %out
  store i32 %pj, i32 addrspace(1)* %g
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- unlike.ll
target triple = "zyt64"

define spir_kernel void @unlike(i32 addrspace(33)* %d, i32 addrspace(1)* %out) {
  %c = addrspacecast i32 addrspace(33)* %d to i32 addrspace(3)*
  %v = load i32, i32 addrspace(3)* %c, align 4
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
