; Stack aggregates filled once with a constant and otherwise only read
; become reads of a "constTable" in constant memory, one per constant.
; RUN: %pxopt -passes=alloca-promote-read-only -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: @constTable = private addrspace(2) constant [4 x float] [float 1.000000e+00, float 2.000000e+00, float 3.000000e+00, float 4.000000e+00], align 16
; CHECK: @constTable.1 = private addrspace(2) constant [4 x float] zeroinitializer, align 4

; CHECK-LABEL: define float @same_constant(
; CHECK-NOT:     alloca
; CHECK:         %pa = getelementptr [4 x float], [4 x float] addrspace(2)* @constTable, i32 0, i32 %i
; CHECK:         %a = load float, float addrspace(2)* %pa
; CHECK:         %pb = getelementptr [4 x float], [4 x float] addrspace(2)* @constTable, i32 0, i32 %i
; CHECK:         %pc = getelementptr [4 x float], [4 x float] addrspace(2)* @constTable.1, i32 0, i32 %i
define float @same_constant(i32 %i) {
  %ta = alloca [4 x float], align 16
  %tb = alloca [4 x float], align 4
  %tc = alloca [4 x float], align 4
  %unused = alloca [4 x float], align 4
  store [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0], [4 x float]* %ta
  store [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0], [4 x float]* %tb
  store [4 x float] zeroinitializer, [4 x float]* %tc
  store [4 x float] zeroinitializer, [4 x float]* %unused
  %pa = getelementptr [4 x float], [4 x float]* %ta, i32 0, i32 %i
  %a = load float, float* %pa, align 16
  %pb = getelementptr [4 x float], [4 x float]* %tb, i32 0, i32 %i
  %b = load float, float* %pb
  %pc = getelementptr [4 x float], [4 x float]* %tc, i32 0, i32 %i
  %c = load float, float* %pc
  %s1 = fadd float %a, %b
  %s2 = fadd float %s1, %c
  ret float %s2
}

declare void @use([4 x float]*)

; Not promoted: stored twice, stored through an element, a value that is
; not constant, passed to a call, outside the entry block.
; CHECK-LABEL: define float @kept(
; CHECK-COUNT-5: alloca [4 x float]
define float @kept(float %x, i1 %c) {
entry:
  %twice = alloca [4 x float]
  %element = alloca [4 x float]
  %dynamic = alloca [4 x float]
  %called = alloca [4 x float]
  store [4 x float] zeroinitializer, [4 x float]* %twice
  store [4 x float] zeroinitializer, [4 x float]* %twice
  store [4 x float] zeroinitializer, [4 x float]* %element
  %e = getelementptr [4 x float], [4 x float]* %element, i32 0, i32 1
  store float %x, float* %e
  %v = insertvalue [4 x float] zeroinitializer, float %x, 0
  store [4 x float] %v, [4 x float]* %dynamic
  store [4 x float] zeroinitializer, [4 x float]* %called
  call void @use([4 x float]* %called)
  br label %later
later:
  %late = alloca [4 x float]
  store [4 x float] zeroinitializer, [4 x float]* %late
  %p1 = getelementptr [4 x float], [4 x float]* %twice, i32 0, i32 1
  %r1 = load float, float* %p1
  %p2 = getelementptr [4 x float], [4 x float]* %dynamic, i32 0, i32 1
  %r2 = load float, float* %p2
  %p3 = getelementptr [4 x float], [4 x float]* %late, i32 0, i32 1
  %r3 = load float, float* %p3
  %s1 = fadd float %r1, %r2
  %s2 = fadd float %s1, %r3
  ret float %s2
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
