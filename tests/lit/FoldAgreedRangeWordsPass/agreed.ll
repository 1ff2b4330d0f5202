; A range word every call of one enqueuer stores as the same constant is
; stored by the enqueue code instead, at its start; a word the calls give
; differently, or not as a constant, stays with the calls. An enqueuer with
; a call whose copy is used otherwise, or that is not the generated enqueue
; code, is left as it is.
; RUN: %pxopt -passes=fold-agreed-range-words -S %s | FileCheck %s

target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

; CHECK-LABEL: define i32 @first(
; CHECK: store i32 10, i32* %global0
; CHECK-NOT: store
; CHECK: store i32 %n, i32* %global1
; CHECK-NOT: store
; CHECK: call i32 @"::VEM:KernelEnqueue"
define i32 @first(i32 %n) {
  %copy = alloca %struct.ndrange_t
  %global0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 0
  store i32 10, i32* %global0
  %global1 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 1
  store i32 %n, i32* %global1
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %offset2 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 2, i32 2
  store i32 0, i32* %offset2
  %flag = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 9
  store i32 0, i32* %flag
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define i32 @second(
; CHECK: store i32 8, i32* %global0
; CHECK-NOT: store
; CHECK: store i32 3, i32* %global1
; CHECK-NOT: store
; CHECK: call i32 @"::VEM:KernelEnqueue"
define i32 @second() {
  %copy = alloca %struct.ndrange_t
  %flag = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 9
  store i32 0, i32* %flag
  %offset2 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 2, i32 2
  store i32 0, i32* %offset2
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %global0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 0
  store i32 8, i32* %global0
  %global1 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 1
  store i32 3, i32* %global1
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}

; The words both calls store alike, after the body's stack slots and
; before anything else.
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue"(
; CHECK-NEXT: %slot = alloca i32
; CHECK-NEXT: getelementptr %struct.ndrange_t, %struct.ndrange_t* %2, i32 0, i32 1, i32 0
; CHECK-NEXT: store i32 4,
; CHECK-NEXT: getelementptr %struct.ndrange_t, %struct.ndrange_t* %2, i32 0, i32 2, i32 2
; CHECK-NEXT: store i32 0,
; CHECK-NEXT: getelementptr %struct.ndrange_t, %struct.ndrange_t* %2, i32 0, i32 9
; CHECK-NEXT: store i32 0,
; CHECK-NEXT: store i32 0, i32* %slot
; CHECK-NOT: store i32
; CHECK: ret i32
define internal i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  %slot = alloca i32
  store i32 0, i32* %slot
  %v = load i32, i32* %slot
  ret i32 %v
}

; A copy also passed elsewhere: its enqueuer keeps every word with the
; calls, the agreeing ones too.
; CHECK-LABEL: define i32 @escapes(
; CHECK: store i32 4, i32* %local0
; CHECK-LABEL: define i32 @plain(
; CHECK: store i32 4, i32* %local0
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.1"(
; CHECK-NOT: store
; CHECK: ret i32 0
declare void @other(%struct.ndrange_t*)
define i32 @escapes() {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  call void @other(%struct.ndrange_t* %copy)
  %e = call i32 @"::VEM:KernelEnqueue.1"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}
define i32 @plain() {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.1"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}
define internal i32 @"::VEM:KernelEnqueue.1"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}

declare void @clobber()

; The enqueue code reads a word it now stores itself as that constant, and
; what the constant decides folds: groups of 1 divide nothing. Past a call
; the word is read again.
; CHECK-LABEL: define i32 @groups_of_one_a(
; CHECK-NOT: %local0
; CHECK: call i32 @"::VEM:KernelEnqueue.2"
define i32 @groups_of_one_a(i32 %n) {
  %copy = alloca %struct.ndrange_t
  %global0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 0
  store i32 %n, i32* %global0
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 1, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.2"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}
define i32 @groups_of_one_b() {
  %copy = alloca %struct.ndrange_t
  %global0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 0, i32 0
  store i32 7, i32* %global0
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 1, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.2"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.2"(
; CHECK: store i32 1,
; CHECK: %global = load i32
; CHECK-NOT: load
; CHECK: %sum = add i32 %global, 1
; CHECK-NEXT: store i32 %sum, i32* %slot
; CHECK-NEXT: call void @clobber()
; CHECK-NEXT: %late = load i32
; CHECK-NEXT: ret i32 %late
define internal i32 @"::VEM:KernelEnqueue.2"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %slot = alloca i32
  %g = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 0, i32 0
  %global = load i32, i32* %g
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  %sum = add i32 %global, %local
  %groups = udiv i32 %sum, %local
  store i32 %groups, i32* %slot
  call void @clobber()
  %late = load i32, i32* %l
  ret i32 %late
}

; A function of the program's own under the enqueue code's name.
; CHECK-LABEL: define i32 @not_generated(
; CHECK: store i32 4, i32* %local0
define i32 @not_generated() {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.user"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  ret i32 %e
}
define internal i32 @"::VEM:KernelEnqueue.user"(i8*, i32, %struct.ndrange_t*, i32) {
  ret i32 0
}

; The inliner's lifetime markers on a copy leave its words free to move;
; any other use of the cast keeps them.
declare void @llvm.lifetime.start.p0i8(i64, i8* nocapture)
declare void @llvm.lifetime.end.p0i8(i64, i8* nocapture)
declare void @other_bytes(i8*)
; CHECK-LABEL: define i32 @marked(
; CHECK-NOT: store i32 4
; CHECK: call i32 @"::VEM:KernelEnqueue.marked"
; CHECK: store i32 4, i32* %local0.c
; CHECK: call i32 @"::VEM:KernelEnqueue.cast"
define i32 @marked() {
  %copy = alloca %struct.ndrange_t
  %bytes = bitcast %struct.ndrange_t* %copy to i8*
  call void @llvm.lifetime.start.p0i8(i64 104, i8* %bytes)
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.marked"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  call void @llvm.lifetime.end.p0i8(i64 104, i8* %bytes)
  %copy.c = alloca %struct.ndrange_t
  %bytes.c = bitcast %struct.ndrange_t* %copy.c to i8*
  call void @llvm.lifetime.start.p0i8(i64 104, i8* %bytes.c)
  call void @other_bytes(i8* %bytes.c)
  %local0.c = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.c, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.c
  %e.c = call i32 @"::VEM:KernelEnqueue.cast"(i8* null, i32 0, %struct.ndrange_t* %copy.c, i32 1)
  ret i32 %e
}
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.marked"(
; CHECK-NEXT: getelementptr %struct.ndrange_t, %struct.ndrange_t* %2, i32 0, i32 1, i32 0
; CHECK-NEXT: store i32 4,
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.cast"(
; CHECK-NEXT: ret i32 0
define internal i32 @"::VEM:KernelEnqueue.marked"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
define internal i32 @"::VEM:KernelEnqueue.cast"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}

; Enqueuers the pass cannot see every call of, or whose calls' stores it
; cannot place before the call, keep their words with the calls: one whose
; address is taken, one called through a pointer, one other modules may
; call, one whose call stores a word in another block, one whose call
; stores a word after it.
@taken = global i32 (i8*, i32, %struct.ndrange_t*, i32)* @"::VEM:KernelEnqueue.taken"
; CHECK-LABEL: define i32 @refused(
; CHECK: store i32 4, i32* %local0.t
; CHECK: store i32 4, i32* %local0.p
; CHECK: store i32 4, i32* %local0.x
; CHECK: br label %next
; CHECK: next:
; CHECK-NEXT: store i32 4, i32* %local0.b
; CHECK: call i32 @"::VEM:KernelEnqueue.after"
; CHECK-NEXT: store i32 4, i32* %local0.a
define i32 @refused() {
  %copy.t = alloca %struct.ndrange_t
  %local0.t = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.t, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.t
  %e.t = call i32 @"::VEM:KernelEnqueue.taken"(i8* null, i32 0, %struct.ndrange_t* %copy.t, i32 1)
  %copy.p = alloca %struct.ndrange_t
  %local0.p = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.p, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.p
  %e.p = call i32 bitcast (i32 (i8*, i32, %struct.ndrange_t*, i32)* @"::VEM:KernelEnqueue.pointer" to i32 (i8*, i32, %struct.ndrange_t*, i64)*)(i8* null, i32 0, %struct.ndrange_t* %copy.p, i64 1)
  %copy.x = alloca %struct.ndrange_t
  %local0.x = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.x, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.x
  %e.x = call i32 @"::VEM:KernelEnqueue.external"(i8* null, i32 0, %struct.ndrange_t* %copy.x, i32 1)
  %copy.b = alloca %struct.ndrange_t
  %local0.b = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.b, i32 0, i32 1, i32 0
  %copy.a = alloca %struct.ndrange_t
  %local0.a = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.a, i32 0, i32 1, i32 0
  br label %next
next:
  store i32 4, i32* %local0.b
  br label %call
call:
  %e.b = call i32 @"::VEM:KernelEnqueue.block"(i8* null, i32 0, %struct.ndrange_t* %copy.b, i32 1)
  %e.a = call i32 @"::VEM:KernelEnqueue.after"(i8* null, i32 0, %struct.ndrange_t* %copy.a, i32 1)
  store i32 4, i32* %local0.a
  ret i32 %e.t
}
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.taken"(
; CHECK-NEXT: ret i32 0
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.pointer"(
; CHECK-NEXT: ret i32 0
; CHECK-LABEL: define i32 @"::VEM:KernelEnqueue.external"(
; CHECK-NEXT: ret i32 0
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.block"(
; CHECK-NEXT: ret i32 0
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.after"(
; CHECK-NEXT: ret i32 0
define internal i32 @"::VEM:KernelEnqueue.taken"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
define internal i32 @"::VEM:KernelEnqueue.pointer"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
define i32 @"::VEM:KernelEnqueue.external"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
define internal i32 @"::VEM:KernelEnqueue.block"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}
define internal i32 @"::VEM:KernelEnqueue.after"(i8*, i32, %struct.ndrange_t*, i32) #0 {
  ret i32 0
}

attributes #0 = { noinline "px-finished-body" }
