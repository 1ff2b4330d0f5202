; Asynchronous copies of constant tables into local memory at the start of a
; kernel move, with their address arithmetic, into the kernel's
; coefficient-update task; the barrier that only fenced them goes.
; RUN: %pxopt -passes=coeff-opt -S %s | FileCheck %s
; RUN: %pxopt -passes=coeff-opt -coefficient-update -S %s | FileCheck %s --check-prefix=FORCED
target triple = "zyt64"

@weights = internal addrspace(3) global [64 x float] undef
@bias = internal addrspace(3) global [16 x float] undef

declare i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)*, float addrspace(2)*, i32)
declare i32 @llvm.zyt.asynccopy.p3f32.p1f32(float addrspace(3)*, float addrspace(1)*, i32)
declare void @_Z7barrierj(i32)

; CHECK-LABEL: define spir_kernel void @two_tables(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    call void @__VEM_CoefficientUpdateTask_two_tables(float addrspace(2)* %w, float addrspace(2)* %b, i32 0, float addrspace(1)* null)
; CHECK-NEXT:    %x = load float, float addrspace(3)* getelementptr
; CHECK-NEXT:    store float %x, float addrspace(1)* %out
; CHECK-NEXT:    ret void
define spir_kernel void @two_tables(float addrspace(2)* %w, float addrspace(2)* %b, i32 %layer, float addrspace(1)* %out) !reqd_work_group_size !1 {
entry:
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
  %bl = getelementptr [16 x float], [16 x float] addrspace(3)* @bias, i32 0, i32 0
  %bo = getelementptr float, float addrspace(2)* %b, i32 16
  %c2 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %bl, float addrspace(2)* %bo, i32 16)
  call void @_Z7barrierj(i32 1)
  %x = load float, float addrspace(3)* getelementptr ([16 x float], [16 x float] addrspace(3)* @bias, i32 0, i32 3)
  store float %x, float addrspace(1)* %out
  ret void
}

; The store between the copies and the barrier needs the barrier: the
; copies move, the barrier stays. The copy's result is read: zero.
; CHECK-LABEL: define spir_kernel void @store_keeps_barrier(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    call void @__VEM_CoefficientUpdateTask_store_keeps_barrier(
; CHECK-NEXT:    store i32 0, i32 addrspace(1)* %flag
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
define spir_kernel void @store_keeps_barrier(float addrspace(2)* %w, i32 addrspace(1)* %flag) !reqd_work_group_size !1 {
entry:
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
  store i32 %c1, i32 addrspace(1)* %flag
  call void @_Z7barrierj(i32 1)
  ret void
}

; A barrier fencing global memory as well orders more than the copies.
; A forced run still gives the kernel its task, which needs no argument.
; CHECK-LABEL: define spir_kernel void @global_fence(
; CHECK-NEXT:  entry:
; FORCED-LABEL: define spir_kernel void @global_fence(
; FORCED-NEXT:  entry:
; FORCED-NEXT:    call void @__VEM_CoefficientUpdateTask_global_fence(float addrspace(2)* null)
; FORCED-NEXT:    %wl = getelementptr
; CHECK-NEXT:    %wl = getelementptr
; CHECK-NEXT:    %c1 = call i32 @llvm.zyt.asynccopy
; CHECK-NEXT:    call void @_Z7barrierj(i32 2)
define spir_kernel void @global_fence(float addrspace(2)* %w) !reqd_work_group_size !1 {
entry:
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
  call void @_Z7barrierj(i32 2)
  ret void
}

; The source address comes from global memory read after a global store:
; it may differ from what the kernel's start would read. Nothing moves.
; CHECK-LABEL: define spir_kernel void @address_after_global_write(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    store i32 1
; CHECK-NEXT:    %n = load i32
; CHECK:         call i32 @llvm.zyt.asynccopy
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
define spir_kernel void @address_after_global_write(float addrspace(2)* %w, i32 addrspace(1)* %p) !reqd_work_group_size !1 {
entry:
  store i32 1, i32 addrspace(1)* %p
  %n = load i32, i32 addrspace(1)* %p
  %src = getelementptr float, float addrspace(2)* %w, i32 %n
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %src, i32 64)
  call void @_Z7barrierj(i32 1)
  ret void
}

; Run ahead of the kernel, the copy would be overwritten by the kernel's own
; store into the table, and copying from global memory after a global write
; would read other data: both copies stay.
; CHECK-LABEL: define spir_kernel void @local_write_first(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    store float 0.0
; CHECK-NEXT:    %wl = getelementptr
; CHECK-NEXT:    %c1 = call i32 @llvm.zyt.asynccopy
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
define spir_kernel void @local_write_first(float addrspace(2)* %w) !reqd_work_group_size !1 {
entry:
  store float 0.0, float addrspace(3)* getelementptr ([64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 63)
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
  call void @_Z7barrierj(i32 1)
  ret void
}
; CHECK-LABEL: define spir_kernel void @global_source_after_write(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    store float 1.0
; CHECK-NEXT:    %c1 = call i32 @llvm.zyt.asynccopy
define spir_kernel void @global_source_after_write(float addrspace(1)* %g) !reqd_work_group_size !1 {
entry:
  store float 1.0, float addrspace(1)* %g
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p1f32(float addrspace(3)* getelementptr ([64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0), float addrspace(1)* %g, i32 64)
  call void @_Z7barrierj(i32 1)
  ret void
}

; 8 x 8 x 1 is 64 work-items: left alone unless forced, and then it gets
; its task, and its copy moves.
; CHECK-LABEL: define spir_kernel void @small_group(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %wl = getelementptr
; FORCED-LABEL: define spir_kernel void @small_group(
; FORCED-NEXT:  entry:
; FORCED-NEXT:    call void @__VEM_CoefficientUpdateTask_small_group(float addrspace(2)* %w)
; FORCED-NEXT:    ret void
define spir_kernel void @small_group(float addrspace(2)* %w) !reqd_work_group_size !2 {
entry:
  %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
  %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
  call void @_Z7barrierj(i32 1)
  ret void
}

; The tasks take the kernels' parameters and hold the copies in order, one
; task per kernel that moved something.
; CHECK-LABEL: define void @__VEM_CoefficientUpdateTask_store_keeps_barrier(
; CHECK-LABEL: define void @__VEM_CoefficientUpdateTask_two_tables(
; CHECK-SAME:    float addrspace(2)* %w, float addrspace(2)* %b, i32 %layer, float addrspace(1)* %out) #[[NOINLINE:[0-9]+]] {
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %wl = getelementptr [64 x float], [64 x float] addrspace(3)* @weights, i32 0, i32 0
; CHECK-NEXT:    %c1 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %wl, float addrspace(2)* %w, i32 64)
; CHECK-NEXT:    %bl = getelementptr [16 x float], [16 x float] addrspace(3)* @bias, i32 0, i32 0
; CHECK-NEXT:    %bo = getelementptr float, float addrspace(2)* %b, i32 16
; CHECK-NEXT:    %c2 = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %bl, float addrspace(2)* %bo, i32 16)
; CHECK-NEXT:    ret void
; CHECK-NOT:   define {{.*}}@__VEM_CoefficientUpdateTask_
; CHECK:       attributes #[[NOINLINE]] = { noinline }
; CHECK:       !__VEM_CoefficientUpdateTasks = !{![[T1:[0-9]+]], ![[T2:[0-9]+]]}
; CHECK:       ![[T2]] = !{void (float addrspace(2)*, float addrspace(2)*, i32, float addrspace(1)*)* @two_tables, void (float addrspace(2)*, float addrspace(2)*, i32, float addrspace(1)*)* @__VEM_CoefficientUpdateTask_two_tables}
; FORCED: = !{void (float addrspace(2)*)* @small_group, void (float addrspace(2)*)* @__VEM_CoefficientUpdateTask_small_group}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 16, i32 16, i32 1}
!2 = !{i32 8, i32 8, i32 1}
