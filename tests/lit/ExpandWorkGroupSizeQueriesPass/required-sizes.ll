; Local-id queries get ranges or constants from the required work-group
; size of the kernels that reach them; enqueued local sizes become
; constants.
; RUN: %pxopt -passes=expand-work-group-size-queries -S %s | FileCheck %s
target triple = "zyt64"

declare i64 @_Z12get_local_idj(i32)
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32)

; 64 x 1 x 1: dimension 0 below 64, dimension 1 is 0, dimension 3 is 0
; (OpenCL's answer past the last dimension), a computed one below 64.
; CHECK-LABEL: define spir_kernel void @k64(
; CHECK-NEXT:    %x = call i64 @_Z12get_local_idj(i32 0), !range [[R64:![0-9]+]]
; CHECK-NEXT:    %v = call i64 @_Z12get_local_idj(i32 %d), !range [[R64]]
; CHECK-NEXT:    %x32 = call i32 @llvm.zyt.ugetlocalid(i32 0), !range [[R64_32:![0-9]+]]
; CHECK-NEXT:    store volatile i64 %x, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 0, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 0, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 %v, i64 addrspace(1)* %out
define spir_kernel void @k64(i64 addrspace(1)* %out, i32 %d) !reqd_work_group_size !1 {
  %x = call i64 @_Z12get_local_idj(i32 0)
  %y = call i64 @_Z12get_local_idj(i32 1)
  %w = call i64 @_Z12get_local_idj(i32 3)
  %v = call i64 @_Z12get_local_idj(i32 %d)
  %x32 = call i32 @llvm.zyt.ugetlocalid(i32 0)
  store volatile i64 %x, i64 addrspace(1)* %out
  store volatile i64 %y, i64 addrspace(1)* %out
  store volatile i64 %w, i64 addrspace(1)* %out
  store volatile i64 %v, i64 addrspace(1)* %out
  ret void
}

; 8 x 8 x 2: the enqueued size of a computed dimension is read from the
; sizes (1 past the third dimension); constant dimensions are constants.
; CHECK-LABEL: define spir_kernel void @k882(
; CHECK-NEXT:    [[IN:%.*]] = icmp ult i32 %d, 3
; CHECK-NEXT:    [[LANE:%.*]] = select i1 [[IN]], i32 %d, i32 3
; CHECK-NEXT:    %GetLocalSize = extractelement <4 x i64> <i64 8, i64 8, i64 2, i64 1>, i32 [[LANE]]
; CHECK-NEXT:    store volatile i64 %GetLocalSize, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 2, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 1, i64 addrspace(1)* %out
define spir_kernel void @k882(i64 addrspace(1)* %out, i32 %d) !reqd_work_group_size !2 {
  %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 %d)
  %z = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 2)
  %w = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 5)
  store volatile i64 %s, i64 addrspace(1)* %out
  store volatile i64 %z, i64 addrspace(1)* %out
  store volatile i64 %w, i64 addrspace(1)* %out
  ret void
}

; Without a required size: [0, 1024) and [1, 1025).
; CHECK-LABEL: define spir_kernel void @free(
; CHECK-NEXT:    %x = call i64 @_Z12get_local_idj(i32 1), !range [[R1024:![0-9]+]]
; CHECK-NEXT:    %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0), !range [[R1025:![0-9]+]]
define spir_kernel void @free(i64 addrspace(1)* %out) {
  %x = call i64 @_Z12get_local_idj(i32 1)
  %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0)
  store volatile i64 %x, i64 addrspace(1)* %out
  store volatile i64 %s, i64 addrspace(1)* %out
  ret void
}

; A helper reached from kernels of 64 x 1 x 1 and 16 x 4 x 1: the widest
; range of each dimension and no constant, since they disagree.
; CHECK-LABEL: define spir_func void @shared(
; CHECK-NEXT:    %x = call i64 @_Z12get_local_idj(i32 0), !range [[R64]]
; CHECK-NEXT:    %y = call i64 @_Z12get_local_idj(i32 1), !range [[R4:![0-9]+]]
; CHECK-NEXT:    %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0), !range [[R65:![0-9]+]]
define spir_func void @shared(i64 addrspace(1)* %out) {
  %x = call i64 @_Z12get_local_idj(i32 0)
  %y = call i64 @_Z12get_local_idj(i32 1)
  %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0)
  store volatile i64 %x, i64 addrspace(1)* %out
  store volatile i64 %y, i64 addrspace(1)* %out
  store volatile i64 %s, i64 addrspace(1)* %out
  ret void
}
define spir_kernel void @wide(i64 addrspace(1)* %out) !reqd_work_group_size !1 {
  call spir_func void @shared(i64 addrspace(1)* %out)
  ret void
}
define spir_kernel void @square(i64 addrspace(1)* %out) !reqd_work_group_size !3 {
  call spir_func void @shared(i64 addrspace(1)* %out)
  ret void
}

; CHECK-DAG: [[R64]] = !{i64 0, i64 64}
; CHECK-DAG: [[R64_32]] = !{i32 0, i32 64}
; CHECK-DAG: [[R1024]] = !{i64 0, i64 1024}
; CHECK-DAG: [[R1025]] = !{i64 1, i64 1025}
; CHECK-DAG: [[R4]] = !{i64 0, i64 4}
; CHECK-DAG: [[R65]] = !{i64 1, i64 65}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 64, i32 1, i32 1}
!2 = !{i32 8, i32 8, i32 2}
!3 = !{i32 16, i32 4, i32 1}
