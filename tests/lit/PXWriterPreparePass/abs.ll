; llvm.abs becomes compare, negation and select, at every width.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s --implicit-check-not='call {{.*}}@llvm.abs'
target triple = "zyt64"

; CHECK-LABEL: define i32 @abs32(
; CHECK-NEXT: [[NEG:%.*]] = icmp slt i32 %x, 0
; CHECK-NEXT: [[SUB:%.*]] = sub i32 0, %x
; CHECK-NEXT: [[SEL:%.*]] = select i1 [[NEG]], i32 [[SUB]], i32 %x
; CHECK-NEXT: ret i32 [[SEL]]
define i32 @abs32(i32 %x) {
  %a = call i32 @llvm.abs.i32(i32 %x, i1 false)
  ret i32 %a
}

; CHECK-LABEL: define i64 @abs64(
; CHECK-NEXT: [[NEG:%.*]] = icmp slt i64 %x, 0
; CHECK-NEXT: [[SUB:%.*]] = sub i64 0, %x
; CHECK-NEXT: select i1 [[NEG]], i64 [[SUB]], i64 %x
define i64 @abs64(i64 %x) {
  %a = call i64 @llvm.abs.i64(i64 %x, i1 true)
  ret i64 %a
}

; CHECK-LABEL: define <2 x i16> @abs_vector(
; CHECK-NEXT: [[NEG:%.*]] = icmp slt <2 x i16> %x, zeroinitializer
; CHECK-NEXT: [[SUB:%.*]] = sub <2 x i16> zeroinitializer, %x
; CHECK-NEXT: select <2 x i1> [[NEG]], <2 x i16> [[SUB]], <2 x i16> %x
define <2 x i16> @abs_vector(<2 x i16> %x) {
  %a = call <2 x i16> @llvm.abs.v2i16(<2 x i16> %x, i1 false)
  ret <2 x i16> %a
}

declare i32 @llvm.abs.i32(i32, i1)
declare i64 @llvm.abs.i64(i64, i1)
declare <2 x i16> @llvm.abs.v2i16(<2 x i16>, i1)
