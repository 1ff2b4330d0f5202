; Functions no entry point reaches go once nothing uses them; a function used
; only by such functions goes with them. Intrinsic declarations stay, and so
; does a function a global still refers to.
; RUN: %pxopt -passes=remove-dead-functions -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: @table = global void ()* @in_table
@table = global void ()* @in_table

; CHECK-LABEL: define void @glsl_main()
define void @glsl_main() {
  call void @live()
  ret void
}

; CHECK-LABEL: define internal void @live()
define internal void @live() {
  call void @live_leaf()
  ret void
}
; CHECK-LABEL: define internal void @live_leaf()
define internal void @live_leaf() {
  ret void
}

; A callee ahead of its dead caller goes in a later scan.
; CHECK-NOT: @early_callee
define internal void @early_callee() {
  ret void
}

; CHECK-NOT: @dead_caller
define void @dead_caller() {
  call void @dead_callee()
  call void @early_callee()
  call void @llvm.zyt.unused.f32(float 0.0)
  %x = call float @llvm.fabs.f32(float 1.0)
  ret void
}
; CHECK-NOT: @dead_callee
define internal void @dead_callee() {
  call void @dead_declared()
  ret void
}
; CHECK-NOT: @dead_declared
declare void @dead_declared()

; CHECK-LABEL: define void @in_table()
define void @in_table() {
  ret void
}

; CHECK: declare void @llvm.zyt.unused.f32(float)
; CHECK: declare float @llvm.fabs.f32(float)
; CHECK: declare void @llvm.zyt.never_called()
declare void @llvm.zyt.unused.f32(float)
declare float @llvm.fabs.f32(float)
declare void @llvm.zyt.never_called()

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
