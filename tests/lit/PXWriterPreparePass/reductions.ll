; Vector reductions are expanded into element operations. LLVM expands a
; floating-point minimum or maximum only without NaNs; one with NaNs stays
; and reaches the intrinsic translation.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s --implicit-check-not='call {{.*}}@llvm.vector.reduce'
target triple = "zyt64"

; CHECK-LABEL: define i32 @sum(
; CHECK: shufflevector <4 x i32> %v
; CHECK: add <4 x i32>
; CHECK: extractelement <4 x i32>
; CHECK: ret i32
define i32 @sum(<4 x i32> %v) {
  %s = call i32 @llvm.vector.reduce.add.v4i32(<4 x i32> %v)
  ret i32 %s
}

; CHECK-LABEL: define float @fmax(
; CHECK: extractelement <2 x float>
; CHECK: ret float
define float @fmax(<2 x float> %v) {
  %m = call nnan float @llvm.vector.reduce.fmax.v2f32(<2 x float> %v)
  ret float %m
}

declare i32 @llvm.vector.reduce.add.v4i32(<4 x i32>)
declare float @llvm.vector.reduce.fmax.v2f32(<2 x float>)
