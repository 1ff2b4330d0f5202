; Each constant kernel identifier gets its own copy of the enqueue function
; with the identifier folded in; the calls pass no identifier any more.
; RUN: %pxopt -passes=duplicate-enqueuers -S %s | FileCheck %s

target triple = "zyt64"

declare i32 @"::VEM:GetCtrlStreamSize"(i32)

; The general function stays as it was.
; CHECK: define internal i32 @"::VEM:KernelEnqueue"(
; CHECK-NEXT: call i32 @"::VEM:GetCtrlStreamSize"(i32 %kernelID)
define internal i32 @"::VEM:KernelEnqueue"(i8* %queue, i32 %flags, i32 noundef %kernelID) {
  %size = call i32 @"::VEM:GetCtrlStreamSize"(i32 %kernelID)
  ret i32 %size
}

; The identifier is never read: nothing to specialise.
define internal i32 @"::VEM:KernelEnqueue.1"(i8* %queue, i32 %flags, i32 %kernelID) {
  ret i32 0
}

; CHECK-LABEL: define void @parent(
; CHECK-NEXT: call i32 @"::VEM:KernelEnqueueConstProp"(i8* null, i32 0, i32 undef)
; CHECK-NEXT: call i32 @[[SECOND:"::VEM:KernelEnqueueConstProp\.[0-9]+"]](i8* null, i32 0, i32 undef)
; CHECK-NEXT: call i32 @"::VEM:KernelEnqueueConstProp"(i8* null, i32 1, i32 undef)
; CHECK-NEXT: call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, i32 noundef %id)
; CHECK-NEXT: call i32 @"::VEM:KernelEnqueue.1"(i8* null, i32 0, i32 1)
define void @parent(i32 %id) {
  call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, i32 noundef 1)
  call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, i32 noundef 2)
  call i32 @"::VEM:KernelEnqueue"(i8* null, i32 1, i32 noundef 1)
  ; An identifier known only at run time keeps the general enqueue code.
  call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, i32 noundef %id)
  call i32 @"::VEM:KernelEnqueue.1"(i8* null, i32 0, i32 1)
  ret void
}

; CHECK: define internal i32 @"::VEM:KernelEnqueueConstProp"(i8* %queue, i32 %flags, i32 %kernelID)
; CHECK-NEXT: call i32 @"::VEM:GetCtrlStreamSize"(i32 1)
; CHECK: define internal i32 @[[SECOND]](i8* %queue, i32 %flags, i32 %kernelID)
; CHECK-NEXT: call i32 @"::VEM:GetCtrlStreamSize"(i32 2)
