; A phi that depends on the invocation and is used after a barrier keeps
; serving its own partition: its value is stored into its slot at the end of
; each iteration and the later partition reads the slot, while the loop
; that computes it, and the store that uses it before the barrier, stay.
; RUN: %pxopt -passes=tess-control-loop -S %s | FileCheck %s

; CHECK-LABEL: define void @main(i32 %n)
; CHECK:       entry:
; CHECK:         %[[SLOT:[0-9]+]] = alloca [2 x float], align 4
; CHECK:       BarrierPartitionHeader:
; CHECK-NEXT:    %id = load i32, i32* %"VEM::LocalInvocationId"
; CHECK:         %x = load float, float addrspace(18)* %p
; CHECK:       loop:
; CHECK-NEXT:    %k = phi i32 [ 0, %BarrierPartitionHeader ], [ %k.next, %body ]
; CHECK-NEXT:    %sum = phi float [ 0.000000e+00, %BarrierPartitionHeader ], [ %sum.next, %body ]
; CHECK:       body:
; CHECK-NEXT:    %sum.next = fadd float %sum, %x
; CHECK:       after:
; CHECK-NEXT:    %twice = fmul float %sum, 2.000000e+00
; CHECK-NEXT:    %q = getelementptr [2 x float], [2 x float] addrspace(18)* @out, i32 0, i32 %id
; CHECK-NEXT:    store float %twice, float addrspace(18)* %q
; CHECK-NEXT:    %[[I:[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId"
; CHECK-NEXT:    %[[OUT:[0-9]+]] = getelementptr inbounds [2 x float], [2 x float]* %[[SLOT]], i32 0, i32 %[[I]]
; CHECK-NEXT:    store float %sum, float* %[[OUT]]
; CHECK:       BarrierPartitionHeader1:
; CHECK-NEXT:    %[[J:[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId"
; CHECK-NEXT:    %[[IN:[0-9]+]] = getelementptr inbounds [2 x float], [2 x float]* %[[SLOT]], i32 0, i32 %[[J]]
; CHECK-NEXT:    %[[SUM:[0-9]+]] = load float, float* %[[IN]]
; CHECK:         %plus = fadd float %[[SUM]], 1.000000e+00
target triple = "zyt64"
@"VEM::InvocationId" = external addrspace(23) global i32
@in = external addrspace(18) global [2 x float]
@out = external addrspace(18) global [2 x float]

define void @main(i32 %n) {
entry:
  %id = load i32, i32 addrspace(23)* @"VEM::InvocationId"
  %p = getelementptr [2 x float], [2 x float] addrspace(18)* @in, i32 0, i32 %id
  %x = load float, float addrspace(18)* %p
  br label %loop

loop:
  %k = phi i32 [ 0, %entry ], [ %k.next, %body ]
  %sum = phi float [ 0.0, %entry ], [ %sum.next, %body ]
  %more = icmp slt i32 %k, %n
  br i1 %more, label %body, label %after

body:
  %sum.next = fadd float %sum, %x
  %k.next = add i32 %k, 1
  br label %loop

after:
  %twice = fmul float %sum, 2.0
  %q = getelementptr [2 x float], [2 x float] addrspace(18)* @out, i32 0, i32 %id
  store float %twice, float addrspace(18)* %q
  call void @"VEM::TessBarrier"()
  %id2 = load i32, i32 addrspace(23)* @"VEM::InvocationId"
  %r = getelementptr [2 x float], [2 x float] addrspace(18)* @out, i32 0, i32 %id2
  %plus = fadd float %sum, 1.0
  store float %plus, float addrspace(18)* %r
  ret void
}
declare void @"VEM::TessBarrier"()
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void (i32)* @main}
!1 = !{!"2"}
