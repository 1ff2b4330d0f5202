; Each region between "VEM::TessBarrier" calls becomes a loop over the
; invocations, counted by "VEM::LocalInvocationId" from 0 to the output
; patch size (the test at the end, so N = 1 runs once). The invocation
; index reads the counter. Values that depend on it and cross a barrier
; live in one slot per invocation (an i1 in an i32); other values crossing
; keep the last iteration's value. Every stack variable becomes an array
; with one element per invocation.
; RUN: split-file %s %t
; RUN: %pxopt -passes=tess-control-loop -S %t/no-barrier.ll | FileCheck %s --check-prefix=ONE
; RUN: %pxopt -passes=tess-control-loop -S %t/two-partitions.ll | FileCheck %s --check-prefix=TWO
; RUN: %pxopt -passes=tess-control-loop -S %t/decorated.ll | FileCheck %s --check-prefix=DEC

;--- no-barrier.ll
target triple = "zyt64"
@"VEM::InvocationId" = external addrspace(23) global i32
@out = external addrspace(18) global [3 x float]

; ONE-LABEL: define void @main()
; ONE-NEXT:  entry:
; ONE-NEXT:    %tmp = alloca [3 x float], align 4
; ONE-NEXT:    %"VEM::LocalInvocationId" = alloca i32, align 4
; ONE-NEXT:    store i32 0, i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    br label %BarrierPartitionHeader
; ONE:       BarrierPartitionHeader:
; ONE-NEXT:    %id = load i32, i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    %f = sitofp i32 %id to float
; ONE-NEXT:    [[I1:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    [[A1:%[0-9]+]] = getelementptr inbounds [3 x float], [3 x float]* %tmp, i32 0, i32 [[I1]]
; ONE-NEXT:    store float %f, float* [[A1]], align 4
; ONE-NEXT:    [[I2:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    [[A2:%[0-9]+]] = getelementptr inbounds [3 x float], [3 x float]* %tmp, i32 0, i32 [[I2]]
; ONE-NEXT:    %v = load float, float* [[A2]], align 4
; ONE-NEXT:    %p = getelementptr [3 x float], [3 x float] addrspace(18)* @out, i32 0, i32 %id
; ONE-NEXT:    store float %v, float addrspace(18)* %p, align 4
; ONE-NEXT:    [[I3:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    [[NEXT:%[0-9]+]] = add i32 [[I3]], 1
; ONE-NEXT:    store i32 [[NEXT]], i32* %"VEM::LocalInvocationId", align 4
; ONE-NEXT:    [[MORE:%[0-9]+]] = icmp ult i32 [[NEXT]], 3
; ONE-NEXT:    br i1 [[MORE]], label %BarrierPartitionHeader, label %BarrierPartitionExit
; ONE:       BarrierPartitionExit:
; ONE-NEXT:    ret void
define void @main() {
entry:
  %tmp = alloca float
  %id = load i32, i32 addrspace(23)* @"VEM::InvocationId"
  %f = sitofp i32 %id to float
  store float %f, float* %tmp
  %v = load float, float* %tmp
  %p = getelementptr [3 x float], [3 x float] addrspace(18)* @out, i32 0, i32 %id
  store float %v, float addrspace(18)* %p
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void ()* @main}
!1 = !{!"3"}

;--- two-partitions.ll
target triple = "zyt64"
@"VEM::InvocationId" = external addrspace(23) global i32
@out = external addrspace(18) global [4 x i32]
@ubo = external addrspace(10) global i32
declare void @"VEM::TessBarrier"()

; %id, %twice and %odd cross the barrier and depend on the invocation; %u
; crosses and does not. A loop after the barrier starts from a value of
; the first partition.
; TWO-LABEL: define void @main()
; TWO-NEXT:  entry:
; TWO-NEXT:    %"VEM::LocalInvocationId" = alloca i32, align 4
; TWO-NEXT:    [[ID_SLOT:%[0-9]+]] = alloca [4 x i32], align 4
; TWO-NEXT:    [[TWICE_SLOT:%[0-9]+]] = alloca [4 x i32], align 4
; TWO-NEXT:    [[ODD_SLOT:%[0-9]+]] = alloca [4 x i32], align 4
; TWO-NEXT:    store i32 0, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    br label %BarrierPartitionHeader
; TWO:       BarrierPartitionHeader:
; TWO-NEXT:    %id = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    %twice = mul i32 %id, 2
; TWO-NEXT:    %odd = icmp ne i32 %twice, 0
; TWO-NEXT:    %u = load i32, i32 addrspace(10)* @ubo, align 4
; TWO-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[ID_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    store i32 %id, i32* [[A]], align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[TWICE_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    store i32 %twice, i32* [[A]], align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[ODD_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    [[WIDE:%[0-9]+]] = zext i1 %odd to i32
; TWO-NEXT:    store i32 [[WIDE]], i32* [[A]], align 4
; TWO-NEXT:    [[NEXT:%[0-9]+]] = add i32 [[I]], 1
; TWO-NEXT:    store i32 [[NEXT]], i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[MORE:%[0-9]+]] = icmp ult i32 [[NEXT]], 4
; TWO-NEXT:    br i1 [[MORE]], label %BarrierPartitionHeader, label %BarrierPartitionExit
; TWO:       BarrierPartitionExit:
; TWO-NEXT:    br label %afterBarrier
; TWO:       afterBarrier:
; TWO-NEXT:    store i32 0, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    br label %BarrierPartitionHeader1
; TWO:       BarrierPartitionHeader1:
; TWO-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[ID_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    [[ID:%[0-9]+]] = load i32, i32* [[A]], align 4
; TWO-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[TWICE_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    [[TWICE:%[0-9]+]] = load i32, i32* [[A]], align 4
; TWO-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32]* [[ODD_SLOT]], i32 0, i32 [[I]]
; TWO-NEXT:    [[WIDE:%[0-9]+]] = load i32, i32* [[A]], align 4
; TWO-NEXT:    [[ODD:%[0-9]+]] = trunc i32 [[WIDE]] to i1
; TWO-NEXT:    br label %loop
; TWO:       loop:
; TWO-NEXT:    %k = phi i32 [ [[TWICE]], %BarrierPartitionHeader1 ], [ %k1, %loop ]
; TWO-NEXT:    %sum = add i32 %k, %u
; TWO-NEXT:    %sel = select i1 [[ODD]], i32 %sum, i32 0
; TWO-NEXT:    %p = getelementptr [4 x i32], [4 x i32] addrspace(18)* @out, i32 0, i32 [[ID]]
; TWO:         br i1 %again, label %loop, label %done
; TWO:       done:
; TWO-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; TWO-NEXT:    [[NEXT:%[0-9]+]] = add i32 [[I]], 1
; TWO:         br i1 {{%[0-9]+}}, label %BarrierPartitionHeader1, label %BarrierPartitionExit2
; TWO:       BarrierPartitionExit2:
; TWO-NEXT:    ret void
; TWO-NOT:     TessBarrier(
define void @main() {
entry:
  %id = load i32, i32 addrspace(23)* @"VEM::InvocationId"
  %twice = mul i32 %id, 2
  %odd = icmp ne i32 %twice, 0
  %u = load i32, i32 addrspace(10)* @ubo
  call void @"VEM::TessBarrier"()
  br label %loop
loop:
  %k = phi i32 [ %twice, %entry ], [ %k1, %loop ]
  %sum = add i32 %k, %u
  %sel = select i1 %odd, i32 %sum, i32 0
  %p = getelementptr [4 x i32], [4 x i32] addrspace(18)* @out, i32 0, i32 %id
  store i32 %sel, i32 addrspace(18)* %p
  %k1 = add i32 %k, 1
  %again = icmp ult i32 %k1, 8
  br i1 %again, label %loop, label %done
done:
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void ()* @main}
!1 = !{!"4"}

;--- decorated.ll
target triple = "zyt64"
@_I3gid = external addrspace(23) global i32
declare void @"VEM::TessBarrier"()
declare void @use(i32*, i32)

; The index found by its decoration (128); N = 1; a stack variable whose
; address a phi takes gets that address at the end of the incoming block.
; DEC-LABEL: define void @main(i1 %c)
; DEC-NEXT:  entry:
; DEC-NEXT:    %a = alloca [1 x i32], align 4
; DEC-NEXT:    %b = alloca [1 x i32], align 4
; DEC:         [[MORE:%[0-9]+]] = icmp ult i32 {{%[0-9]+}}, 1
; DEC:       left:
; DEC-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; DEC-NEXT:    [[A:%[0-9]+]] = getelementptr inbounds [1 x i32], [1 x i32]* %a, i32 0, i32 [[I]]
; DEC-NEXT:    br label %join
; DEC:       right:
; DEC-NEXT:    [[I:%[0-9]+]] = load i32, i32* %"VEM::LocalInvocationId", align 4
; DEC-NEXT:    [[B:%[0-9]+]] = getelementptr inbounds [1 x i32], [1 x i32]* %b, i32 0, i32 [[I]]
; DEC-NEXT:    br label %join
; DEC:       join:
; DEC-NEXT:    %p = phi i32* [ [[A]], %left ], [ [[B]], %right ]
; DEC-NEXT:    %id = load i32, i32* %"VEM::LocalInvocationId", align 4
; DEC-NEXT:    call void @use(i32* %p, i32 %id)
define void @main(i1 %c) {
entry:
  %a = alloca i32
  %b = alloca i32
  call void @"VEM::TessBarrier"()
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %p = phi i32* [ %a, %left ], [ %b, %right ]
  %id = load i32, i32 addrspace(23)* @_I3gid
  call void @use(i32* %p, i32 %id)
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!gid = !{!2}
!0 = !{void (i1)* @main}
!1 = !{!"1"}
!2 = !{!"128", !"0", !3}
!3 = !{}
