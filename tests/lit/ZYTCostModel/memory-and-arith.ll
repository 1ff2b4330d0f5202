; Costs of memory and arithmetic in both modes of the cost model.
; RUN: %pxopt -passes=print-zyt-cost %s | FileCheck %s --check-prefix=PLAIN
; RUN: %pxopt -size-aware-costs -passes=print-zyt-cost %s | FileCheck %s --check-prefix=SIZED
target triple = "zyt64"

define void @f(<4 x float> addrspace(1)* %g, float* %p, i64 %a, <4 x i64> %v, <4 x float> %x) {
; PLAIN:  user 4 {{.*}} load <4 x float>, <4 x float> addrspace(1)*
; SIZED:  user 16 {{.*}} load <4 x float>, <4 x float> addrspace(1)*
  %l = load <4 x float>, <4 x float> addrspace(1)* %g
; PLAIN:  user 0 {{.*}} load float, float*
; SIZED:  user 0 {{.*}} load float, float*
  %m = load float, float* %p
; PLAIN:  user 1 {{.*}} store float %m, float*
; SIZED:  user 4 {{.*}} store float %m, float*
  store float %m, float* %p
; PLAIN:  user 1 {{.*}} add i64
; SIZED:  user 2 {{.*}} add i64
  %s = add i64 %a, %a
; PLAIN:  user 1 {{.*}} add <4 x i64>
; SIZED:  user 8 {{.*}} add <4 x i64>
  %w = add <4 x i64> %v, %v
; SIZED:  user 0 {{.*}} shufflevector
  %b = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> zeroinitializer
  ret void
}
