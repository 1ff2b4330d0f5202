; Shift pairs that sign-extend become sext of a trunc (only for 8, 16 and
; 32-bit parts); a 64-bit (x shl 32) + y shifted right by 32 becomes a
; 32-bit sum; extracts of just-inserted elements take the element, and an
; insertion overwritten at the same index is skipped; masks of shift
; amounts that cover the whole range go.
; RUN: %pxopt -passes=eliminate-spurious-opts -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @sign_extension(
; CHECK-NEXT: [[LOW:%.*]] = trunc i32 %x to i16
; CHECK-NEXT: %r = sext i16 [[LOW]] to i32
; CHECK-NEXT: %t = shl i32 %x, 24
; CHECK-NEXT: %u = ashr i32 %t, 24
define i32 @sign_extension(i32 %x) {
  %s = shl i32 %x, 16
  %r = ashr i32 %s, 16
  %t = shl i32 %x, 24
  %u = ashr i32 %t, 24
  %sum = add i32 %r, %u
  ret i32 %sum
}

; CHECK-LABEL: define i64 @split_add(
; CHECK-NEXT: [[X:%.*]] = trunc i64 %x to i32
; CHECK-NEXT: [[YH:%.*]] = lshr i64 %y, 32
; CHECK-NEXT: [[Y:%.*]] = trunc i64 [[YH]] to i32
; CHECK-NEXT: [[S:%.*]] = add i32 [[X]], [[Y]]
; CHECK-NEXT: %z = zext i32 [[S]] to i64
; CHECK:      %w = sext i32 {{%.*}} to i64
; CHECK-NEXT: %r = add i64 %z, %w
define i64 @split_add(i64 %x, i64 %y) {
  %s = shl i64 %x, 32
  %a = add i64 %s, %y
  %z = lshr i64 %a, 32
  %w = ashr i64 %a, 32
  %r = add i64 %z, %w
  ret i64 %r
}

; CHECK-LABEL: define <4 x float> @chains(
; CHECK-NEXT: %keep = insertelement <4 x float> %v, float %b, i64 1
; CHECK-NEXT: %over = insertelement <4 x float> %keep, float %c, i64 2
; CHECK-NEXT: %sum = fadd float %a, %a
; CHECK-NEXT: %r = insertelement <4 x float> %over, float %sum, i64 0
define <4 x float> @chains(<4 x float> %v, float %a, float %b, float %c) {
  %keep = insertelement <4 x float> %v, float %b, i64 1
  %first = insertelement <4 x float> %keep, float %a, i64 2
  %e = extractelement <4 x float> %first, i64 2
  %over = insertelement <4 x float> %first, float %c, i64 2
  %sum = fadd float %e, %e
  %r = insertelement <4 x float> %over, float %sum, i64 0
  ret <4 x float> %r
}

; CHECK-LABEL: define i32 @masks(
; CHECK:      %a = shl i32 %x, %y
; CHECK-NEXT: %m15 = and i32 %y, 15
; CHECK-NEXT: %b = lshr i32 %x, %m15
; CHECK:      %c = ashr i32 %x, %y
define i32 @masks(i32 %x, i32 %y) {
  %m31 = and i32 %y, 31
  %a = shl i32 %x, %m31
  %m15 = and i32 %y, 15
  %b = lshr i32 %x, %m15
  %m63 = and i32 %y, 63
  %c = ashr i32 %x, %m63
  %ab = or i32 %a, %b
  %r = or i32 %ab, %c
  ret i32 %r
}

; CHECK-LABEL: define <2 x i64> @vector_mask(
; CHECK:      %r = shl <2 x i64> %x, %y
define <2 x i64> @vector_mask(<2 x i64> %x, <2 x i64> %y) {
  %m = and <2 x i64> %y, <i64 63, i64 127>
  %r = shl <2 x i64> %x, %m
  ret <2 x i64> %r
}
