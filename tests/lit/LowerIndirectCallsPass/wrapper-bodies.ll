; Blocks of one layout share a wrapper kernel only when their functions do
; the same: bodies that differ only in a comparison's predicate, or in the
; blocks a phi takes its values from, get wrappers of their own.
; @fifth_invoke repeats @first_invoke and shares its wrapper.
; RUN: %pxopt -passes=lower-indirect-calls -S %s | FileCheck %s

; CHECK-LABEL: define spir_kernel void @parent(
; CHECK-COUNT-5: call i32 @"::VEM:KernelEnqueue
; CHECK-NOT: __enqueue_kernel_basic(
; CHECK: ret void
; CHECK-DAG: define void @"::VEM::EnqueuedKernel"(
; CHECK-DAG: define void @"::VEM::EnqueuedKernel.{{[0-9]+}}"(
; CHECK-DAG: define void @"::VEM::EnqueuedKernel.{{[0-9]+}}"(
; CHECK-DAG: define void @"::VEM::EnqueuedKernel.{{[0-9]+}}"(
; CHECK-NOT: define void @"::VEM::EnqueuedKernel
; RUN: %pxopt -passes=lower-indirect-calls -S %s | grep -c '^define void @"::VEM::EnqueuedKernel' | FileCheck --check-prefix=FOUR %s
; FOUR: {{^}}4{{$}}
; Each wrapper runs the body of its own block.
; RUN: %pxopt -passes=lower-indirect-calls -S %s | FileCheck --check-prefix=CALLS %s
; CALLS-DAG: call void @first_invoke(
; CALLS-DAG: call void @second_invoke(
; CALLS-DAG: call void @third_invoke(
; CALLS-DAG: call void @fourth_invoke(
; CALLS-NOT: call void @fifth_invoke(

target datalayout = "e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64"
target triple = "zyt64"

%opencl.queue_t = type opaque
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%two = type <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>

define spir_kernel void @parent(i32 addrspace(1)* %out, i32 %a) !kernel_arg_addr_space !0 !kernel_arg_access_qual !1 !kernel_arg_type !2 !kernel_arg_base_type !2 !kernel_arg_type_qual !3 !kernel_arg_name !4 {
entry:
  %r = alloca %struct.ndrange_t, align 4
  %q = call %opencl.queue_t* @_Z17get_default_queuev()
  call void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 4 %r, i64 4)

  %tmp1 = alloca %struct.ndrange_t, align 4
  %block1 = alloca %two, align 8
  %r1 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r1, %struct.ndrange_t* %tmp1
  %b1.size = getelementptr inbounds %two, %two* %block1, i32 0, i32 0
  store i32 28, i32* %b1.size
  %b1.align = getelementptr inbounds %two, %two* %block1, i32 0, i32 1
  store i32 8, i32* %b1.align
  %b1.invoke = getelementptr inbounds %two, %two* %block1, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @first_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b1.invoke
  %b1.out = getelementptr inbounds %two, %two* %block1, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b1.out
  %b1.a = getelementptr inbounds %two, %two* %block1, i32 0, i32 4
  store i32 %a, i32* %b1.a
  %b1.generic = addrspacecast %two* %block1 to i8 addrspace(4)*
  %e1 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp1, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @first_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b1.generic)

  %tmp2 = alloca %struct.ndrange_t, align 4
  %block2 = alloca %two, align 8
  %r2 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r2, %struct.ndrange_t* %tmp2
  %b2.size = getelementptr inbounds %two, %two* %block2, i32 0, i32 0
  store i32 28, i32* %b2.size
  %b2.align = getelementptr inbounds %two, %two* %block2, i32 0, i32 1
  store i32 8, i32* %b2.align
  %b2.invoke = getelementptr inbounds %two, %two* %block2, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @second_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b2.invoke
  %b2.out = getelementptr inbounds %two, %two* %block2, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b2.out
  %b2.a = getelementptr inbounds %two, %two* %block2, i32 0, i32 4
  store i32 %a, i32* %b2.a
  %b2.generic = addrspacecast %two* %block2 to i8 addrspace(4)*
  %e2 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp2, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @second_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b2.generic)

  %tmp3 = alloca %struct.ndrange_t, align 4
  %block3 = alloca %two, align 8
  %r3 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r3, %struct.ndrange_t* %tmp3
  %b3.size = getelementptr inbounds %two, %two* %block3, i32 0, i32 0
  store i32 28, i32* %b3.size
  %b3.align = getelementptr inbounds %two, %two* %block3, i32 0, i32 1
  store i32 8, i32* %b3.align
  %b3.invoke = getelementptr inbounds %two, %two* %block3, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @third_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b3.invoke
  %b3.out = getelementptr inbounds %two, %two* %block3, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b3.out
  %b3.a = getelementptr inbounds %two, %two* %block3, i32 0, i32 4
  store i32 %a, i32* %b3.a
  %b3.generic = addrspacecast %two* %block3 to i8 addrspace(4)*
  %e3 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp3, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @third_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b3.generic)

  %tmp4 = alloca %struct.ndrange_t, align 4
  %block4 = alloca %two, align 8
  %r4 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r4, %struct.ndrange_t* %tmp4
  %b4.size = getelementptr inbounds %two, %two* %block4, i32 0, i32 0
  store i32 28, i32* %b4.size
  %b4.align = getelementptr inbounds %two, %two* %block4, i32 0, i32 1
  store i32 8, i32* %b4.align
  %b4.invoke = getelementptr inbounds %two, %two* %block4, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @fourth_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b4.invoke
  %b4.out = getelementptr inbounds %two, %two* %block4, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b4.out
  %b4.a = getelementptr inbounds %two, %two* %block4, i32 0, i32 4
  store i32 %a, i32* %b4.a
  %b4.generic = addrspacecast %two* %block4 to i8 addrspace(4)*
  %e4 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp4, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @fourth_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b4.generic)

  %tmp5 = alloca %struct.ndrange_t, align 4
  %block5 = alloca %two, align 8
  %r5 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r5, %struct.ndrange_t* %tmp5
  %b5.size = getelementptr inbounds %two, %two* %block5, i32 0, i32 0
  store i32 28, i32* %b5.size
  %b5.align = getelementptr inbounds %two, %two* %block5, i32 0, i32 1
  store i32 8, i32* %b5.align
  %b5.invoke = getelementptr inbounds %two, %two* %block5, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @fifth_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b5.invoke
  %b5.out = getelementptr inbounds %two, %two* %block5, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b5.out
  %b5.a = getelementptr inbounds %two, %two* %block5, i32 0, i32 4
  store i32 %a, i32* %b5.a
  %b5.generic = addrspacecast %two* %block5 to i8 addrspace(4)*
  %e5 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp5, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @fifth_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b5.generic)
  ret void
}

declare %opencl.queue_t* @_Z17get_default_queuev()
declare void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 4, i64)
declare i32 @__enqueue_kernel_basic(%opencl.queue_t*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)

; The first two differ only in the predicate, the next two only in the
; blocks of the phi's values.
define internal void @first_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  %c = icmp slt i32 %a, 5
  %v = zext i1 %c to i32
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

define internal void @second_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  %c = icmp sgt i32 %a, 5
  %v = zext i1 %c to i32
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

define internal void @third_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  %c = icmp slt i32 %a, 5
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %v = phi i32 [ 1, %t ], [ 2, %f ]
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

define internal void @fourth_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  %c = icmp slt i32 %a, 5
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %v = phi i32 [ 1, %f ], [ 2, %t ]
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

define internal void @fifth_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  %c = icmp slt i32 %a, 5
  %v = zext i1 %c to i32
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

define spir_kernel void @first_kernel(i8 addrspace(4)* %0) {
entry:
  call void @first_invoke(i8 addrspace(4)* %0)
  ret void
}

define spir_kernel void @second_kernel(i8 addrspace(4)* %0) {
entry:
  call void @second_invoke(i8 addrspace(4)* %0)
  ret void
}

define spir_kernel void @third_kernel(i8 addrspace(4)* %0) {
entry:
  call void @third_invoke(i8 addrspace(4)* %0)
  ret void
}

define spir_kernel void @fourth_kernel(i8 addrspace(4)* %0) {
entry:
  call void @fourth_invoke(i8 addrspace(4)* %0)
  ret void
}

define spir_kernel void @fifth_kernel(i8 addrspace(4)* %0) {
entry:
  call void @fifth_invoke(i8 addrspace(4)* %0)
  ret void
}

!opencl.ocl.version = !{!5}

!0 = !{i32 1, i32 0}
!1 = !{!"none", !"none"}
!2 = !{!"int*", !"int"}
!3 = !{!"", !""}
!4 = !{!"out", !"a"}
!5 = !{i32 2, i32 0}
