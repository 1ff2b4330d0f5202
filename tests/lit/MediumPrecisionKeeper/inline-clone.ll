; Inlining clones the callee's instructions with their metadata: the mark
; stays on the clones with and without the keeper, also on a returned
; value that takes the place of an unmarked call (no merge of twins).
; RUN: %pxopt -passes=inline -S %s | FileCheck %s
; RUN: %pxopt -passes=inline -keep-medium-precision=false -S %s | FileCheck %s
target triple = "zyt64"

define internal float @scale(float %x) {
  %m = fmul float %x, 3.0, !mediumPrecision !0
  %a = fadd float %m, 1.0
  ret float %a
}

; CHECK-LABEL: define float @caller(
; CHECK-NEXT: %m.i = fmul float %x, 3.000000e+00, !mediumPrecision
; CHECK-NEXT: %a.i = fadd float %m.i, 1.000000e+00{{$}}
; CHECK-NEXT: %m.i1 = fmul float %y, 3.000000e+00, !mediumPrecision
; CHECK: %t.i = call float @llvm.fma.f32(float %x, float %y, float 1.000000e+00), !mediumPrecision
define float @caller(float %x, float %y) {
  %p = call float @scale(float %x)
  %q = call float @scale(float %y)
  %f = call float @fused(float %x, float %y)
  %r = fadd float %p, %q
  %s = fadd float %r, %f
  ret float %s
}

declare float @llvm.fma.f32(float, float, float)

define internal float @fused(float %x, float %y) {
  %t = call float @llvm.fma.f32(float %x, float %y, float 1.0), !mediumPrecision !0
  ret float %t
}

!0 = !{}
