; Kernels are marked with the work-item queries they reach through calls,
; all marks sharing one node.
; RUN: %pxopt -passes=markup-used-ids -S %s | FileCheck %s
target triple = "zyt64"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z14get_local_sizej(i32)
declare i64 @_Z23get_enqueued_local_sizej(i32)
declare i32 @_Z12get_work_dimv()
declare i32 @_Z18get_sub_group_sizev()
declare i64 @_Z12get_local_idj(i32)

define i64 @helper() {
  %g = call i64 @_Z13get_global_idj(i32 0)
  ret i64 %g
}

; Through a helper, and both local-size queries as one mark.
; CHECK: define spir_kernel void @through_helper() !uses_global_id [[ONE:![0-9]+]] !uses_local_size [[ONE]] {
define spir_kernel void @through_helper() {
  %a = call i64 @helper()
  %b = call i64 @_Z14get_local_sizej(i32 0)
  %c = call i64 @_Z23get_enqueued_local_sizej(i32 0)
  ret void
}

; A sub-group built-in and the work dimension.
; CHECK: define spir_kernel void @subgroups() !uses_work_dim [[ONE]] !uses_subgroup_functions [[ONE]] {
define spir_kernel void @subgroups() {
  %a = call i32 @_Z18get_sub_group_sizev()
  %b = call i32 @_Z12get_work_dimv()
  ret void
}

; Reaching no query: no mark. A query function that no kernel reaches marks
; nothing either.
; CHECK: define spir_kernel void @none() {
define spir_kernel void @none() {
  ret void
}

define i64 @unused() {
  %l = call i64 @_Z12get_local_idj(i32 0)
  ret i64 %l
}

; CHECK: [[ONE]] = !{i32 1}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
