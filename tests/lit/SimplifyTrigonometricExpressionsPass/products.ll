; Fast products of native sine and cosine results of one value become a
; halved sine of the doubled value, whichever side the cosine is on (the
; product and the cosine call are left without uses for later clean-up), and
; every product of a function is handled: the run sweeps again after each
; rewrite. A cosine call without fast-math flags brings no candidate.
; RUN: %pxopt -passes=simplify-trigonometric-expressions -S %s | FileCheck %s
target triple = "zyt64"

declare float @_Z10native_sinf(float)
declare float @_Z10native_cosf(float)
declare double @_Z10native_sind(double)
declare double @_Z10native_cosd(double)

; CHECK-LABEL: define float @both_orders(
; CHECK:      %[[D1:.*]] = fmul fast float %x, 2.000000e+00
; CHECK-NEXT: %s = call fast float @_Z10native_sinf(float %[[D1]])
; CHECK-NEXT: %[[H1:.*]] = fdiv fast float %s, 2.000000e+00
; CHECK:      %[[D2:.*]] = fmul fast float %y, 2.000000e+00
; CHECK-NEXT: %t = call fast float @_Z10native_sinf(float %[[D2]])
; CHECK-NEXT: %[[H2:.*]] = fdiv fast float %t, 2.000000e+00
; CHECK:      %sum = fadd float %[[H1]], %[[H2]]
define float @both_orders(float %a, float %b) {
  %x = fadd float %a, 1.0
  %s = call fast float @_Z10native_sinf(float %x)
  %c = call fast float @_Z10native_cosf(float %x)
  %p = fmul fast float %s, %c
  %y = fadd float %b, 1.0
  %t = call fast float @_Z10native_sinf(float %y)
  %d = call fast float @_Z10native_cosf(float %y)
  %q = fmul fast float %d, %t
  %sum = fadd float %p, %q
  ret float %sum
}

; CHECK-LABEL: define float @slow_cosine(
; CHECK: %p = fmul fast float %s, %c
define float @slow_cosine(float %a) {
  %x = fadd float %a, 1.0
  %s = call fast float @_Z10native_sinf(float %x)
  %c = call float @_Z10native_cosf(float %x)
  %p = fmul fast float %s, %c
  ret float %p
}

; CHECK-LABEL: define double @doubles(
; CHECK: call fast double @_Z10native_sind(double %
; CHECK-NEXT: [[H:%.*]] = fdiv fast double
; CHECK: ret double [[H]]
define double @doubles(double %a) {
  %x = fadd double %a, 1.0
  %s = call fast double @_Z10native_sind(double %x)
  %c = call fast double @_Z10native_cosd(double %x)
  %p = fmul fast double %s, %c
  ret double %p
}
