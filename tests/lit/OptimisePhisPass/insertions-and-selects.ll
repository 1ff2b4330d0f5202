; Two insertions into one vector at one lane become one insertion of a
; select on the branch condition; strict integer compare-selects become the
; target's minimum and maximum.
; RUN: %pxopt -passes=optimise-phis -S %s | FileCheck %s
target triple = "zyt64"

; A diamond: each arm inserts its own float into lane 2.
; CHECK-LABEL: define <4 x float> @diamond(
; CHECK:       join:
; CHECK-NEXT:    %PhiOptSelect = select i1 %c, float %a, float %b
; CHECK-NEXT:    %PhiOptInsert = insertelement <4 x float> %v, float %PhiOptSelect, i32 2
; CHECK-NEXT:    ret <4 x float> %PhiOptInsert
define <4 x float> @diamond(<4 x float> %v, float %a, float %b, i1 %c) {
entry:
  br i1 %c, label %then, label %else
then:
  %i0 = insertelement <4 x float> %v, float %a, i32 2
  br label %join
else:
  %i1 = insertelement <4 x float> %v, float %b, i32 2
  br label %join
join:
  %p = phi <4 x float> [ %i1, %else ], [ %i0, %then ]
  ret <4 x float> %p
}

; A triangle: the insertion of the branch-taken path lies in the branching
; block itself; the true edge goes to %then, whose insertion must win.
; CHECK-LABEL: define <4 x float> @triangle(
; CHECK:       join:
; CHECK-NEXT:    %PhiOptSelect = select i1 %c, float %a, float %b
define <4 x float> @triangle(<4 x float> %v, float %a, float %b, i1 %c) {
entry:
  %ib = insertelement <4 x float> %v, float %b, i32 2
  br i1 %c, label %then, label %join
then:
  %ia = insertelement <4 x float> %v, float %a, i32 2
  br label %join
join:
  %p = phi <4 x float> [ %ib, %entry ], [ %ia, %then ]
  ret <4 x float> %p
}

; Reached through a switch: no two-way branch to select on; left alone.
; CHECK-LABEL: define <4 x float> @through_switch(
; CHECK:       join:
; CHECK-NEXT:    %p = phi <4 x float>
define <4 x float> @through_switch(<4 x float> %v, float %a, float %b, i32 %k) {
entry:
  switch i32 %k, label %else [i32 0, label %then]
then:
  %i0 = insertelement <4 x float> %v, float %a, i32 2
  br label %join
else:
  %i1 = insertelement <4 x float> %v, float %b, i32 2
  br label %join
join:
  %p = phi <4 x float> [ %i0, %then ], [ %i1, %else ]
  ret <4 x float> %p
}

; CHECK-LABEL: define i32 @min_max(
; CHECK:         %Min = call i32 @llvm.zyt.min.i32(i32 %b, i32 %a)
; CHECK:         %Max = call i32 @llvm.zyt.umax.i32(i32 %b, i32 %a)
; CHECK:         %Min1 = call i32 @llvm.zyt.umin.i32(i32 %b, i32 %a)
; CHECK:         %Max2 = call i32 @llvm.zyt.max.i32(i32 %b, i32 %a)
; CHECK:         %ge = icmp sge i32 %a, %b
; CHECK-NEXT:    %keep1 = select i1 %ge, i32 %b, i32 %a
; CHECK-NEXT:    %swapped = select i1 %gt, i32 %a, i32 %b
; CHECK-NEXT:    %r1 = add i32 %Min, %Max
define i32 @min_max(i32 %a, i32 %b) {
  %gt = icmp sgt i32 %a, %b
  %smin = select i1 %gt, i32 %b, i32 %a
  %ult = icmp ult i32 %a, %b
  %umax = select i1 %ult, i32 %b, i32 %a
  %ugt = icmp ugt i32 %a, %b
  %umin = select i1 %ugt, i32 %b, i32 %a
  %slt = icmp slt i32 %a, %b
  %smax = select i1 %slt, i32 %b, i32 %a
  %ge = icmp sge i32 %a, %b
  %keep1 = select i1 %ge, i32 %b, i32 %a
  %swapped = select i1 %gt, i32 %a, i32 %b
  %r1 = add i32 %smin, %umax
  %r2 = add i32 %r1, %umin
  %r3 = add i32 %r2, %smax
  %r4 = add i32 %r3, %keep1
  %r5 = add i32 %r4, %swapped
  ret i32 %r5
}

; Vectors of integers take the overload of their type.
; CHECK-LABEL: define <2 x i16> @vector_min(
; CHECK:         %Min = call <2 x i16> @llvm.zyt.min.v2i16(<2 x i16> %b, <2 x i16> %a)
define <2 x i16> @vector_min(<2 x i16> %a, <2 x i16> %b) {
  %gt = icmp sgt <2 x i16> %a, %b
  %m = select <2 x i1> %gt, <2 x i16> %b, <2 x i16> %a
  ret <2 x i16> %m
}
