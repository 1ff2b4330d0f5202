; Calls are inlined where a two-operand arithmetic instruction of the callee
; reads only parameters that are constant at the call.
; RUN: %pxopt -passes=inline-analysis -S %s | FileCheck %s
target triple = "zyt64"

define internal i32 @scale(i32 %a, i32 %b) {
  %m = mul i32 %a, 3
  %r = add i32 %m, %b
  ret i32 %r
}

define internal float @both(float %a, float %b) {
  %p = fmul float %a, %b
  ret float %p
}

define internal i32 @through_cast(i16 %a) {
  %w = zext i16 %a to i32
  %r = add i32 %w, 1
  ret i32 %r
}

define internal i32 @eight(i32 %a, i32 %b, i32 %c, i32 %d, i32 %e, i32 %f, i32 %g, i32 %h) {
  %r = mul i32 %a, 5
  ret i32 %r
}

; CHECK-LABEL: define void @calls(
; The first argument constant: inlined (the multiply folds).
; CHECK-NEXT:    [[R:%.*]] = add i32 6, %x
; CHECK-NEXT:    store volatile i32 [[R]], i32* %out
; No argument constant: the call stays.
; CHECK-NEXT:    %k = call i32 @scale(i32 %x, i32 %x)
; CHECK-NEXT:    store volatile i32 %k, i32* %out
; Only the second argument constant: the add reads no other parameter, so
; the call is inlined as well.
; CHECK-NEXT:    %m.i = mul i32 %x, 3
; CHECK-NEXT:    %r.i = add i32 %m.i, 1
; CHECK-NEXT:    store volatile i32 %r.i, i32* %out
; Both operands of the product must be constant.
; CHECK-NEXT:    %f1 = call float @both(float 1.000000e+00, float %y)
; CHECK-NEXT:    store volatile float %f1, float* %fout
; CHECK-NEXT:    store volatile float 2.000000e+00, float* %fout
; A parameter reaching arithmetic only through a cast, and a call of eight
; arguments: never inlined here.
; CHECK-NEXT:    %c = call i32 @through_cast(i16 4)
; CHECK:         %e = call i32 @eight(i32 1,
define void @calls(i32 %x, float %y, i32* %out, float* %fout) {
  %i = call i32 @scale(i32 2, i32 %x)
  store volatile i32 %i, i32* %out
  %k = call i32 @scale(i32 %x, i32 %x)
  store volatile i32 %k, i32* %out
  %k2 = call i32 @scale(i32 %x, i32 1)
  store volatile i32 %k2, i32* %out
  %f1 = call float @both(float 1.0, float %y)
  store volatile float %f1, float* %fout
  %f2 = call float @both(float 1.0, float 2.0)
  store volatile float %f2, float* %fout
  %c = call i32 @through_cast(i16 4)
  store volatile i32 %c, i32* %out
  %e = call i32 @eight(i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8)
  store volatile i32 %e, i32* %out
  ret void
}
