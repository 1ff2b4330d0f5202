; Only declarations count: with the float sine defined here, a float
; product finds no sine of its type and is not offered, although double
; declarations exist. Without any sine declaration the module is unchanged.
; RUN: %pxopt -passes=simplify-trigonometric-expressions -S %s | FileCheck %s
; RUN: sed -e '/native_sind/d' %s | %pxopt -passes=simplify-trigonometric-expressions -S \
; RUN:   | FileCheck %s
target triple = "zyt64"

declare double @_Z10native_sind(double)
declare double @_Z10native_cosd(double)
declare float @_Z10native_cosf(float)

define float @_Z10native_sinf(float %x) {
  ret float %x
}

; CHECK-LABEL: define float @product(
; CHECK-NEXT: %x = fadd float %a, 1.000000e+00
; CHECK-NEXT: %s = call fast float @_Z10native_sinf(float %x)
; CHECK-NEXT: %c = call fast float @_Z10native_cosf(float %x)
; CHECK-NEXT: %p = fmul fast float %s, %c
define float @product(float %a) {
  %x = fadd float %a, 1.0
  %s = call fast float @_Z10native_sinf(float %x)
  %c = call fast float @_Z10native_cosf(float %x)
  %p = fmul fast float %s, %c
  ret float %p
}
