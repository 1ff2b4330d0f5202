; Funnel shifts of widths other than 32 bits become two shifts and an or,
; with the unshifted operand selected when the amount is 0 modulo the
; width; 32-bit ones stay for the intrinsic translation.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i16 @fshl16(
; CHECK-NEXT: [[S:%.*]] = urem i16 %c, 16
; CHECK-NEXT: [[R:%.*]] = sub i16 16, [[S]]
; CHECK-NEXT: [[HI:%.*]] = shl i16 %a, [[S]]
; CHECK-NEXT: [[LO:%.*]] = lshr i16 %b, [[R]]
; CHECK-NEXT: [[OR:%.*]] = or i16 [[HI]], [[LO]]
; CHECK-NEXT: [[Z:%.*]] = icmp eq i16 [[S]], 0
; CHECK-NEXT: [[SEL:%.*]] = select i1 [[Z]], i16 %a, i16 [[OR]]
; CHECK-NEXT: ret i16 [[SEL]]
define i16 @fshl16(i16 %a, i16 %b, i16 %c) {
  %r = call i16 @llvm.fshl.i16(i16 %a, i16 %b, i16 %c)
  ret i16 %r
}

; CHECK-LABEL: define i64 @fshr64(
; CHECK-NEXT: [[S:%.*]] = urem i64 %c, 64
; CHECK-NEXT: [[R:%.*]] = sub i64 64, [[S]]
; CHECK-NEXT: [[HI:%.*]] = shl i64 %a, [[R]]
; CHECK-NEXT: [[LO:%.*]] = lshr i64 %b, [[S]]
; CHECK-NEXT: [[OR:%.*]] = or i64 [[HI]], [[LO]]
; CHECK-NEXT: [[Z:%.*]] = icmp eq i64 [[S]], 0
; CHECK-NEXT: select i1 [[Z]], i64 %b, i64 [[OR]]
define i64 @fshr64(i64 %a, i64 %b, i64 %c) {
  %r = call i64 @llvm.fshr.i64(i64 %a, i64 %b, i64 %c)
  ret i64 %r
}

; CHECK-LABEL: define i32 @fshl32(
; CHECK-NEXT: call i32 @llvm.fshl.i32(i32 %a, i32 %a, i32 5)
define i32 @fshl32(i32 %a) {
  %r = call i32 @llvm.fshl.i32(i32 %a, i32 %a, i32 5)
  ret i32 %r
}

declare i16 @llvm.fshl.i16(i16, i16, i16)
declare i64 @llvm.fshr.i64(i64, i64, i64)
declare i32 @llvm.fshl.i32(i32, i32, i32)
