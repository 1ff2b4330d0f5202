; Blocks share a wrapper kernel only when everything the wrapper is made
; from agrees. @second_invoke does what @first_invoke does, but its literal
; has one more capture: it gets a wrapper of its own, and its enqueue is
; lowered too. @third_invoke does the same on the same layout as the first
; and shares its wrapper.
; RUN: %pxopt -passes=lower-indirect-calls -S %s | FileCheck %s
; RUN: %pxc %s -cl-std=CL2.0 2>&1 | FileCheck --check-prefix=BUILD %s

; CHECK-LABEL: define spir_kernel void @parent(
; CHECK: %KernelID = call i32 @"::VEM:GetKernelID"(void (i32 addrspace(1)*, i32)* @"::VEM::EnqueuedKernel")
; CHECK: call i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* null, i32 0, %struct.ndrange_t* %range_copy, i32 %KernelID, i32 addrspace(1)* %out, i32 %a)
; CHECK: %KernelID{{[0-9]+}} = call i32 @"::VEM:GetKernelID.{{[0-9]+}}"(void (i32 addrspace(1)*, i32, i32)* @"::VEM::EnqueuedKernel.{{[0-9]+}}")
; CHECK: call i32 @"::VEM:KernelEnqueue.{{[0-9]+}}"(%opencl.queue_t* null, i32 0, %struct.ndrange_t* %range_copy{{[0-9]+}}, i32 %KernelID{{[0-9]+}}, i32 addrspace(1)* %out, i32 %a, i32 %b)
; CHECK: %KernelID{{[0-9]+}} = call i32 @"::VEM:GetKernelID"(void (i32 addrspace(1)*, i32)* @"::VEM::EnqueuedKernel")
; CHECK: call i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* null
; CHECK-NOT: __enqueue_kernel_basic(
; CHECK: ret void
; CHECK: define void @"::VEM::EnqueuedKernel"(i32 addrspace(1)* %0, i32 %1)
; CHECK: define void @"::VEM::EnqueuedKernel.{{[0-9]+}}"(i32 addrspace(1)* %0, i32 %1, i32 %2)
; CHECK-NOT: define void @"::VEM::EnqueuedKernel

; BUILD-DAG: kernel {{[0-9]+}} parent{{$}}
; BUILD-DAG: kernel {{[0-9]+}} ::VEM::EnqueuedKernel{{$}}
; BUILD-DAG: kernel {{[0-9]+}} ::VEM::EnqueuedKernel.{{[0-9]+}}{{$}}
; BUILD-NOT: was not written

target datalayout = "e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64"
target triple = "zyt64"

%opencl.queue_t = type opaque
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
%two = type <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>
%three = type <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32, i32 }>

define spir_kernel void @parent(i32 addrspace(1)* %out, i32 %a, i32 %b) !kernel_arg_addr_space !0 !kernel_arg_access_qual !1 !kernel_arg_type !2 !kernel_arg_base_type !2 !kernel_arg_type_qual !3 !kernel_arg_name !4 {
entry:
  %r = alloca %struct.ndrange_t, align 4
  %tmp1 = alloca %struct.ndrange_t, align 4
  %tmp2 = alloca %struct.ndrange_t, align 4
  %tmp3 = alloca %struct.ndrange_t, align 4
  %block1 = alloca %two, align 8
  %block2 = alloca %three, align 8
  %block3 = alloca %two, align 8
  %q = call %opencl.queue_t* @_Z17get_default_queuev()
  call void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 4 %r, i64 4)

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

  %r2 = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %r2, %struct.ndrange_t* %tmp2
  %b2.size = getelementptr inbounds %three, %three* %block2, i32 0, i32 0
  store i32 32, i32* %b2.size
  %b2.align = getelementptr inbounds %three, %three* %block2, i32 0, i32 1
  store i32 8, i32* %b2.align
  %b2.invoke = getelementptr inbounds %three, %three* %block2, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @second_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %b2.invoke
  %b2.out = getelementptr inbounds %three, %three* %block2, i32 0, i32 3
  store i32 addrspace(1)* %out, i32 addrspace(1)** %b2.out
  %b2.a = getelementptr inbounds %three, %three* %block2, i32 0, i32 4
  store i32 %a, i32* %b2.a
  %b2.b = getelementptr inbounds %three, %three* %block2, i32 0, i32 5
  store i32 %b, i32* %b2.b
  %b2.generic = addrspacecast %three* %block2 to i8 addrspace(4)*
  %e2 = call i32 @__enqueue_kernel_basic(%opencl.queue_t* %q, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp2, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @second_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %b2.generic)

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
  ret void
}

declare %opencl.queue_t* @_Z17get_default_queuev()
declare void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 4, i64)
declare i32 @__enqueue_kernel_basic(%opencl.queue_t*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)

; The three block functions have one body; it reads the first layout.
define internal void @first_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  store i32 %a, i32 addrspace(1)* %out
  ret void
}

define internal void @second_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  store i32 %a, i32 addrspace(1)* %out
  ret void
}

define internal void @third_invoke(i8 addrspace(4)* %desc) {
entry:
  %block = bitcast i8 addrspace(4)* %desc to %two addrspace(4)*
  %a.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 4
  %a = load i32, i32 addrspace(4)* %a.addr
  %out.addr = getelementptr inbounds %two, %two addrspace(4)* %block, i32 0, i32 3
  %out = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %out.addr
  store i32 %a, i32 addrspace(1)* %out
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

!opencl.ocl.version = !{!5}

!0 = !{i32 1, i32 0, i32 0}
!1 = !{!"none", !"none", !"none"}
!2 = !{!"int*", !"int", !"int"}
!3 = !{!"", !"", !""}
!4 = !{!"out", !"a", !"b"}
!5 = !{i32 2, i32 0}
