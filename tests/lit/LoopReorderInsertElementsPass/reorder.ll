; In a loop, an invariant element inserted after a varying one is inserted
; first, straight into the chain's source vector.
; RUN: %pxopt -passes='loop(loop-reorder-insert-elements)' -S %s | FileCheck %s
target triple = "zyt64"

; Varying lane 0 then invariant lane 1: invariant first.
; CHECK-LABEL: define void @pair(
; CHECK:       loop:
; CHECK:         [[I:%.*]] = insertelement <2 x float> undef, float %inv, i32 1
; CHECK-NEXT:    [[V:%.*]] = insertelement <2 x float> [[I]], float %var, i32 0
; CHECK-NEXT:    store <2 x float> [[V]], <2 x float> addrspace(1)* %out
define void @pair(<2 x float> addrspace(1)* %out, float %inv, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %var = sitofp i32 %i to float
  %a = insertelement <2 x float> undef, float %var, i32 0
  %b = insertelement <2 x float> %a, float %inv, i32 1
  store <2 x float> %b, <2 x float> addrspace(1)* %out
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A longer chain, varying lanes 0 and 2 with invariant lanes 1 and 3: the
; restarts move both invariant lanes in front of both varying ones.
; CHECK-LABEL: define void @chain(
; CHECK:       loop:
; CHECK:         [[A:%.*]] = insertelement <4 x float> undef, float %inv, i32 1
; CHECK-NEXT:    [[B:%.*]] = insertelement <4 x float> [[A]], float %inv, i32 3
; CHECK-NEXT:    [[C:%.*]] = insertelement <4 x float> [[B]], float %var, i32 0
; CHECK-NEXT:    [[D:%.*]] = insertelement <4 x float> [[C]], float %var, i32 2
; CHECK-NEXT:    store <4 x float> [[D]]
define void @chain(<4 x float> addrspace(1)* %out, float %inv, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %var = sitofp i32 %i to float
  %a = insertelement <4 x float> undef, float %var, i32 0
  %b = insertelement <4 x float> %a, float %inv, i32 1
  %c = insertelement <4 x float> %b, float %var, i32 2
  %d = insertelement <4 x float> %c, float %inv, i32 3
  store <4 x float> %d, <4 x float> addrspace(1)* %out
  %i1 = add i32 %i, 1
  %cc = icmp slt i32 %i1, %n
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}

; Left alone: two invariant or two varying inserts, equal lanes, a variable
; lane, and an inner insert outside the loop.
; CHECK-LABEL: define void @untouched(
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    %var = sitofp i32 %i to float
; CHECK-NEXT:    %a = insertelement <2 x float> undef, float %inv, i32 0
; CHECK-NEXT:    %b = insertelement <2 x float> %a, float %inv, i32 1
; CHECK-NEXT:    %c = insertelement <2 x float> undef, float %var, i32 0
; CHECK-NEXT:    %d = insertelement <2 x float> %c, float %var, i32 1
; CHECK-NEXT:    %e = insertelement <2 x float> %c, float %inv, i32 0
; CHECK-NEXT:    %f = insertelement <2 x float> %c, float %inv, i32 %n
; CHECK-NEXT:    %g = insertelement <2 x float> %outside, float %inv, i32 1
define void @untouched(<2 x float> addrspace(1)* %out, float %inv, float %w, i32 %n) {
entry:
  %outside = insertelement <2 x float> undef, float %w, i32 0
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %var = sitofp i32 %i to float
  %a = insertelement <2 x float> undef, float %inv, i32 0
  %b = insertelement <2 x float> %a, float %inv, i32 1
  %c = insertelement <2 x float> undef, float %var, i32 0
  %d = insertelement <2 x float> %c, float %var, i32 1
  %e = insertelement <2 x float> %c, float %inv, i32 0
  %f = insertelement <2 x float> %c, float %inv, i32 %n
  %g = insertelement <2 x float> %outside, float %inv, i32 1
  store volatile <2 x float> %b, <2 x float> addrspace(1)* %out
  store volatile <2 x float> %d, <2 x float> addrspace(1)* %out
  store volatile <2 x float> %e, <2 x float> addrspace(1)* %out
  store volatile <2 x float> %f, <2 x float> addrspace(1)* %out
  store volatile <2 x float> %g, <2 x float> addrspace(1)* %out
  %i1 = add i32 %i, 1
  %cc = icmp slt i32 %i1, %n
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}
