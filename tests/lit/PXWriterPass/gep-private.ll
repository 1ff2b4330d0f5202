; getelementptr on private register arrays counts 32-bit words: a member
; adds its offset in words, a constant index its element's words, a
; variable index is added (one-word elements) or multiplied by the
; element's words; a step that adds nothing copies the base.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; { i32, [3 x i64], float }: 40 bytes, member 1 at byte 8, member 2 at 32.
%T = type { i32, [3 x i64], float }

; CHECK-LABEL: record 0 kernel "words"
; CHECK: mov 0:[[A:[0-9]+]].xy{{.*}}(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov 0:[[M:[0-9]+]].x(t4), 0:[[A]].xxxx(t4)
; CHECK-NEXT: add 0:[[M]].x(t4), 0:[[M]].xxxx(t4), 15:0xa.xxxx(t4)
; CHECK-NEXT: add 0:[[M]].x(t4), 0:[[M]].xxxx(t4), 15:0x2.xxxx(t4)
; CHECK-NEXT: mad 0:[[M]].x(t4), 15:0x2.xxxx(t4), [[I:2:[0-9]+]].xxxx(t4), 0:[[M]].xxxx(t4)
; CHECK-NEXT: mov 14:0.x(t5 i6:[[M]])
; CHECK-NEXT: mov 14:0.y{{.*}}(t5 i6:[[M]])
; CHECK-NEXT: mov 0:[[F:[0-9]+]].x(t4), 0:[[A]].xxxx(t4)
; CHECK-NEXT: mad 0:[[F]].x(t4), 15:0xa.xxxx(t4), [[I]].xxxx(t4), 0:[[F]].xxxx(t4)
; CHECK-NEXT: add 0:[[F]].x(t4), 0:[[F]].xxxx(t4), 15:0x8.xxxx(t4)
; CHECK-NEXT: mov 14:0.x(t5 i6:[[F]]), 15:0x3f800000.xxxx(t5)
;   Words of the read-only array's element for %j, one word each.
; CHECK: mov 0:[[R:[0-9]+]].x(t4), 0:{{[0-9]+}}.xxxx(t4)
; CHECK-NEXT: add 0:[[R]].x(t4), 0:[[R]].xxxx(t4), [[J:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mov{{.*}}, 14:0.xxxx(t4 b1 i6:[[R]])
define spir_kernel void @words(i64 addrspace(1)* %out, i32 %i, i32 %j) {
  %a = alloca [2 x %T], align 8
  %m = getelementptr [2 x %T], [2 x %T]* %a, i32 0, i32 1, i32 1, i32 %i
  store i64 5, i64* %m, align 8
  %f = getelementptr [2 x %T], [2 x %T]* %a, i32 0, i32 %i, i32 2
  store float 1.0, float* %f, align 4
  %v = load i64, i64* %m, align 8
  store i64 %v, i64 addrspace(1)* %out
  %ro = alloca [4 x i32], align 4
  %re = getelementptr [4 x i32], [4 x i32]* %ro, i32 0, i32 %j
  %rv = load i32, i32* %re, align 4
  %rz = zext i32 %rv to i64
  store i64 %rz, i64 addrspace(1)* %out
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
