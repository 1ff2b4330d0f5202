; Only a function that calls the generated enqueue code has its stack
; records split into values: one that calls nothing, or only a function
; with the enqueue code's name, keeps its allocas as they were.
; RUN: %pxopt -passes=promote-enqueue-records -S %s | FileCheck %s

target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

define internal void @"::VEM:KernelEnqueue"(%struct.ndrange_t*, i32) #0 {
  ret void
}
; Functions of the program's own under the enqueue code's name: one
; declared, one with a body that is not the generated one.
declare void @"::VEM:KernelEnqueue.user"(%struct.ndrange_t*, i32)
define void @"::VEM:KernelEnqueue.defined"(%struct.ndrange_t*, i32) {
  ret void
}

attributes #0 = { noinline "px-finished-body" }

; The filled record becomes values; the copy passed to the call stays.
; CHECK-LABEL: define void @enqueues(
; CHECK-NOT: %range = alloca
; CHECK: %copy = alloca %struct.ndrange_t
; CHECK: store i32 %n, i32* %copy.size
; CHECK: call void @"::VEM:KernelEnqueue"(%struct.ndrange_t* %copy, i32 %n)
define void @enqueues(i32 %n) {
  %range = alloca %struct.ndrange_t
  %copy = alloca %struct.ndrange_t
  %range.size = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 0, i32 0
  store i32 %n, i32* %range.size
  %w = load i32, i32* %range.size
  %copy.size = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 0
  store i32 %w, i32* %copy.size
  call void @"::VEM:KernelEnqueue"(%struct.ndrange_t* %copy, i32 %w)
  ret void
}

; CHECK-LABEL: define i32 @no_enqueue(
; CHECK: %range = alloca %struct.ndrange_t
define i32 @no_enqueue(i32 %n) {
  %range = alloca %struct.ndrange_t
  %range.size = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 0, i32 0
  store i32 %n, i32* %range.size
  %w = load i32, i32* %range.size
  ret i32 %w
}

; CHECK-LABEL: define void @user_named(
; CHECK: %range = alloca %struct.ndrange_t
define void @user_named(i32 %n) {
  %range = alloca %struct.ndrange_t
  %copy = alloca %struct.ndrange_t
  %range.size = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 0, i32 0
  store i32 %n, i32* %range.size
  %w = load i32, i32* %range.size
  call void @"::VEM:KernelEnqueue.user"(%struct.ndrange_t* %copy, i32 %w)
  ret void
}

; CHECK-LABEL: define void @user_defined(
; CHECK: %range = alloca %struct.ndrange_t
define void @user_defined(i32 %n) {
  %range = alloca %struct.ndrange_t
  %copy = alloca %struct.ndrange_t
  %range.size = getelementptr %struct.ndrange_t, %struct.ndrange_t* %range, i32 0, i32 0, i32 0
  store i32 %n, i32* %range.size
  %w = load i32, i32* %range.size
  call void @"::VEM:KernelEnqueue.defined"(%struct.ndrange_t* %copy, i32 %w)
  ret void
}
