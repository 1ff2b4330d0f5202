; LLVM's integer min and max become the target's max, min, umax and umin.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s --implicit-check-not='call {{.*}}@llvm.{{[su](min|max)}}'
target triple = "zyt64"

; CHECK-LABEL: define i32 @bounds(
; CHECK-NEXT: %a = call i32 @llvm.zyt.max.i32(i32 %x, i32 %y)
; CHECK-NEXT: %b = call i32 @llvm.zyt.min.i32(i32 %a, i32 %y)
; CHECK-NEXT: %c = call i32 @llvm.zyt.umax.i32(i32 %b, i32 %y)
; CHECK-NEXT: %d = call i32 @llvm.zyt.umin.i32(i32 %c, i32 %y)
; CHECK-NEXT: ret i32 %d
define i32 @bounds(i32 %x, i32 %y) {
  %a = call i32 @llvm.smax.i32(i32 %x, i32 %y)
  %b = call i32 @llvm.smin.i32(i32 %a, i32 %y)
  %c = call i32 @llvm.umax.i32(i32 %b, i32 %y)
  %d = call i32 @llvm.umin.i32(i32 %c, i32 %y)
  ret i32 %d
}

; CHECK-LABEL: define <2 x i64> @wide(
; CHECK-NEXT: call <2 x i64> @llvm.zyt.max.v2i64(<2 x i64> %x, <2 x i64> %y)
define <2 x i64> @wide(<2 x i64> %x, <2 x i64> %y) {
  %a = call <2 x i64> @llvm.smax.v2i64(<2 x i64> %x, <2 x i64> %y)
  ret <2 x i64> %a
}

declare i32 @llvm.smax.i32(i32, i32)
declare i32 @llvm.smin.i32(i32, i32)
declare i32 @llvm.umax.i32(i32, i32)
declare i32 @llvm.umin.i32(i32, i32)
declare <2 x i64> @llvm.smax.v2i64(<2 x i64>, <2 x i64>)
