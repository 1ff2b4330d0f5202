; Only a copy that nothing but its own word accesses and the generated enqueue
; code reads is narrowed: one passed elsewhere too, read after the call, or
; passed to a function that only has the enqueue code's name keeps its
; whole-record store. A record that is no load is copied by its elements.
; RUN: %pxopt -passes=narrow-range-copies -S %s | FileCheck %s

target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

define internal i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
declare void @other(%struct.ndrange_t*)
declare void @clobber()
@g = global %struct.ndrange_t* null
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
; A function of the program's own under the enqueue code's name.
declare i32 @"::VEM:KernelEnqueue.user"(i8*, i32, %struct.ndrange_t*, i32)

attributes #0 = { noinline "px-finished-body" }

; CHECK-LABEL: define i32 @escapes(
; CHECK: store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
define i32 @escapes(%struct.ndrange_t* %r) {
  %copy = alloca %struct.ndrange_t
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  call void @other(%struct.ndrange_t* %copy)
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define i32 @read_after(
; CHECK: store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
define i32 @read_after(%struct.ndrange_t* %r) {
  %copy = alloca %struct.ndrange_t
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  %slot = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 6, i32 0
  %w = load i32, i32* %slot
  %sum = add i32 %e, %w
  ret i32 %sum
}

; A word written before any read is not copied; one read first is, even of
; a field the enqueue code leaves alone. The group counts and partial sizes
; the enqueue code completes itself are not copied.
; CHECK-LABEL: define i32 @by_value(
; CHECK-NOT: store %struct.ndrange_t
; CHECK: extractvalue %struct.ndrange_t %v, 0, 0
; CHECK-NOT: extractvalue %struct.ndrange_t %v, 2, 0
; CHECK: extractvalue %struct.ndrange_t %v, 2, 1
; CHECK-NOT: extractvalue %struct.ndrange_t %v, {{[3-5]}}
; CHECK: extractvalue %struct.ndrange_t %v, 6, 2
; CHECK-NOT: extractvalue %struct.ndrange_t %v, {{[3-578]}}
; CHECK: extractvalue %struct.ndrange_t %v, 9
; CHECK-NOT: extractvalue
; CHECK: store i32 7, i32* %offset
define i32 @by_value(%struct.ndrange_t %v) {
  %copy = alloca %struct.ndrange_t
  store %struct.ndrange_t %v, %struct.ndrange_t* %copy
  %offset = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 2, i32 0
  store i32 7, i32* %offset
  %late = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 6, i32 2
  %w = load i32, i32* %late
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 %w, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; A record loaded before a store to its source is taken apart where the
; copy is stored, so the words are those loaded.
; CHECK-LABEL: define i32 @source_changed(
; CHECK: %whole = load %struct.ndrange_t, %struct.ndrange_t* %r
; CHECK: store i32 9, i32* %first
; CHECK: extractvalue %struct.ndrange_t %whole, 0, 0
; CHECK-NOT: store %struct.ndrange_t
define i32 @source_changed(%struct.ndrange_t* %r) {
  %copy = alloca %struct.ndrange_t
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %r
  %first = getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 0, i32 0
  store i32 9, i32* %first
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define i32 @not_generated(
; CHECK: store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
define i32 @not_generated(%struct.ndrange_t* %r) {
  %copy = alloca %struct.ndrange_t
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %r
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue.user"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; A copy taken from a by-value temporary reads the record the temporary was
; filled from, which then holds only the words read: the enqueue code's
; fields and the word read before the call.
; CHECK-LABEL: define i32 @through_temporary(
; CHECK-NOT: memcpy
; CHECK-NOT: store %struct.ndrange_t
; CHECK-NOT: %r, i32 0, i32 {{[3-578]}}
; CHECK: %r, i32 0, i32 6, i32 2
; CHECK-NOT: %r, i32 0, i32 {{[3-578]}}
; CHECK: store i32 8, i32* %slot
; CHECK-NOT: memcpy
; CHECK-NOT: %r, i32 0, i32 {{[3-578]}}
; CHECK: %r, i32 0, i32 6, i32 2
; CHECK-NEXT: load i32
; CHECK-NOT: %r, i32 0, i32 {{[3-578]}}
; CHECK: %e = call
define i32 @through_temporary(i32 %n) {
  %copy = alloca %struct.ndrange_t
  %r = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  %other = alloca i32
  store %struct.ndrange_t { [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], i32 0, i32 0 }, %struct.ndrange_t* %r
  %field = getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 0, i32 0
  %slot = getelementptr i32, i32* %field, i32 0
  store i32 8, i32* %slot
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %r to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  store i32 %n, i32* %other
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %tmp
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %late = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 6, i32 2
  %w = load i32, i32* %late
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 %w, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; A temporary whose source is written after it was filled keeps its copy,
; and the source its whole record.
; CHECK-LABEL: define i32 @source_written(
; CHECK: store %struct.ndrange_t zeroinitializer, %struct.ndrange_t* %r
; CHECK: call void @llvm.memcpy
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %tmp, i32 0, i32 0, i32 0
define i32 @source_written(i32 %n) {
  %copy = alloca %struct.ndrange_t
  %r = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  store %struct.ndrange_t zeroinitializer, %struct.ndrange_t* %r
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %r to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  %slot = getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 0, i32 0
  store i32 %n, i32* %slot
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %tmp
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; The same when a call between the fill and the use may write the source (its
; address escaped), a store through a loaded pointer may, or the source is
; written in a loop after a fill before it.
; CHECK-LABEL: define i32 @call_between(
; CHECK: call void @llvm.memcpy
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %tmp, i32 0, i32 0, i32 0
define i32 @call_between(i32 %n) {
  %copy = alloca %struct.ndrange_t
  %r = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  store %struct.ndrange_t zeroinitializer, %struct.ndrange_t* %r
  store %struct.ndrange_t* %r, %struct.ndrange_t** @g
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %r to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  call void @clobber()
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %tmp
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define i32 @store_other(
; CHECK: call void @llvm.memcpy
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %tmp, i32 0, i32 0, i32 0
define i32 @store_other(i32 %n, i32** %pp) {
  %copy = alloca %struct.ndrange_t
  %r = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  store %struct.ndrange_t zeroinitializer, %struct.ndrange_t* %r
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %r to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  %p = load i32*, i32** %pp
  store i32 %n, i32* %p
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %tmp
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define i32 @loop(
; CHECK: call void @llvm.memcpy
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %tmp, i32 0, i32 0, i32 0
define i32 @loop(i32 %n) {
entry:
  %copy = alloca %struct.ndrange_t
  %r = alloca %struct.ndrange_t
  %tmp = alloca %struct.ndrange_t
  store %struct.ndrange_t zeroinitializer, %struct.ndrange_t* %r
  %to = bitcast %struct.ndrange_t* %tmp to i8*
  %from = bitcast %struct.ndrange_t* %r to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %to, i8* %from, i64 104, i1 false)
  br label %body
body:
  %i = phi i32 [0, %entry], [%i1, %body]
  %slot = getelementptr %struct.ndrange_t, %struct.ndrange_t* %r, i32 0, i32 0, i32 0
  store i32 %i, i32* %slot
  %whole = load %struct.ndrange_t, %struct.ndrange_t* %tmp
  store %struct.ndrange_t %whole, %struct.ndrange_t* %copy
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  %i1 = add i32 %i, 1
  %c = icmp ult i32 %i1, %n
  br i1 %c, label %body, label %exit
exit:
  ret i32 %e
}
