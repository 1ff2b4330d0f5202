; Shuffles that keep a temporary's elements in order, or take a run of them,
; are views of its register and write nothing; other shuffles move each
; result word. Element reads from a temporary are views too; an insertion
; updates a single-use temporary in place and copies any other aggregate
; first.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "shuffles"
; CHECK: label
; CHECK-NEXT: add 0:[[V:[0-9]+]].xyzw^0x6(t0), [[IN:2:[0-9]+]].xyzw(t0), [[IN]].xyzw(t0)
;   %id and %sub write nothing; the identity of an argument is a move.
; CHECK-NEXT: mov 0:{{[0-9]+}}.xyzw^0x6(t0), [[IN]].xyzw(t0)
;   %gen: <3, 4, undef, 0>.
; CHECK-NEXT: mov 0:[[G:[0-9]+]].x(t0), 0:[[V]].wwww(t0)
; CHECK-NEXT: mov 0:[[G]].y^0x2(t0), [[IN]].xxxx(t0)
; CHECK-NEXT: mov 0:[[G]].z^0x4(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov 0:[[G]].w^0x6(t0), 0:[[V]].xxxx(t0)
;   Swapping two 64-bit elements moves both words of each.
; CHECK-NEXT: add64 0:[[W:[0-9]+]].x(t4)
; CHECK-NEXT: add64 0:[[W]].z^0x4(t4)
; CHECK-NEXT: mov 0:[[S:[0-9]+]].x(t4), 0:[[W]].zzzz(t4)
; CHECK-NEXT: mov 0:[[S]].y^0x2(t4), 0:[[W]].wwww(t4)
; CHECK-NEXT: mov 0:[[S]].z^0x4(t4), 0:[[W]].xxxx(t4)
; CHECK-NEXT: mov 0:[[S]].w^0x6(t4), 0:[[W]].yyyy(t4)
;   %e2 is a view; element 1 of the i64 vector takes two moves.
; CHECK-NEXT: mov 0:[[E:[0-9]+]].x(t4), 0:[[W]].zzzz(t4)
; CHECK-NEXT: mov 0:[[E]].y^0x2(t4), 0:[[W]].wwww(t4)
;   %v has other uses: copied, then element 0 written.
; CHECK-NEXT: mov 0:[[INS:[0-9]+]].xyzw^0x6(t0), 0:[[V]].xyzw(t0)
; CHECK-NEXT: mov 0:[[INS]].x(t0), 0:[[V]].zzzz(t0)
;   %single has one use: written in place.
; CHECK-NEXT: add 0:[[SINGLE:[0-9]+]].xyzw^0x6(t0)
; CHECK-NEXT: mov 0:[[SINGLE]].w^0x6(t0), 15:0x3f800000.xxxx(t0)
;   An element of constant data is moved from its immediate.
; CHECK-NEXT: mov 0:[[K:[0-9]+]].x(t4), 15:0x7.xxxx(t4)
; CHECK-NEXT: mov 0:[[AGG:[0-9]+]].xy^0x2(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov 0:[[AGG]].x(t4), 0:[[K]].xxxx(t4)
; CHECK-NEXT: ret
define spir_kernel void @shuffles(<4 x float> %in, <2 x i64> %w, <4 x i32> %u) {
  %v = fadd <4 x float> %in, %in
  %id = shufflevector <4 x float> %v, <4 x float> undef, <4 x i32> <i32 0, i32 1, i32 undef, i32 3>
  %arg = shufflevector <4 x float> %in, <4 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  %sub = shufflevector <4 x float> %v, <4 x float> undef, <2 x i32> <i32 2, i32 3>
  %gen = shufflevector <4 x float> %v, <4 x float> %in, <4 x i32> <i32 3, i32 4, i32 undef, i32 0>
  %w2 = add <2 x i64> %w, %w
  %wswap = shufflevector <2 x i64> %w2, <2 x i64> undef, <2 x i32> <i32 1, i32 0>
  %e2 = extractelement <4 x float> %v, i32 2
  %e64 = extractelement <2 x i64> %w2, i32 1
  %ins = insertelement <4 x float> %v, float %e2, i32 0
  %single = fadd <4 x float> %in, %in
  %inplace = insertelement <4 x float> %single, float 1.0, i32 3
  %k = extractelement <4 x i32> <i32 5, i32 6, i32 7, i32 8>, i32 2
  %agg = insertvalue { i32, float } undef, i32 %k, 0
  %m = extractvalue { i32, float } %agg, 0
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
