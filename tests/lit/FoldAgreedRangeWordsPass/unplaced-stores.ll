; A store into the range copy that the record's layout does not place (a
; variable index, an element past its field's end, a negative index, a
; whole array) may write any word, an agreed one too: its enqueuer keeps
; every word with the calls. In the enqueue code such a store ends what
; is read as a constant.
; RUN: %pxopt -passes=fold-agreed-range-words -S %s | FileCheck %s

target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

; The calls that agree alone; the last enqueuer's calls all do, and its
; word moves.
; CHECK-LABEL: define i32 @agrees(
; CHECK: store i32 4, i32* %local0
; CHECK: store i32 4, i32* %local0.v
; CHECK: store i32 4, i32* %local0.p
; CHECK: store i32 4, i32* %local0.n
; CHECK-NOT: store
; CHECK: ret i32 %e
define i32 @agrees() {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue.v"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  %copy.v = alloca %struct.ndrange_t
  %local0.v = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.v, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.v
  %e.v = call i32 @"::VEM:KernelEnqueue.p"(i8* null, i32 0, %struct.ndrange_t* %copy.v, i32 1)
  %copy.p = alloca %struct.ndrange_t
  %local0.p = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.p, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.p
  %e.p = call i32 @"::VEM:KernelEnqueue.n"(i8* null, i32 0, %struct.ndrange_t* %copy.p, i32 1)
  %copy.n = alloca %struct.ndrange_t
  %local0.n = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.n, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.n
  %e.n = call i32 @"::VEM:KernelEnqueue.w"(i8* null, i32 0, %struct.ndrange_t* %copy.n, i32 1)
  %copy.w = alloca %struct.ndrange_t
  %local0.w = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.w, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.w
  %e.w = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy.w, i32 1)
  ret i32 %e
}

; The call that agrees too, but also stores a word the layout does not
; place: a variable element (%i may be 0 and write the agreed word), an
; element past the end of the offsets (where the local size begins), a
; negative one, the whole array.
; CHECK-LABEL: define i32 @unplaced(
; CHECK-COUNT-4: store i32 4, i32* %local0
; CHECK-NOT: store i32 4,
; CHECK: ret i32 %e
define i32 @unplaced(i32 %i, i32 %v) {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %var = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 %i
  store i32 %v, i32* %var
  %e = call i32 @"::VEM:KernelEnqueue.v"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)

  %copy.p = alloca %struct.ndrange_t
  %local0.p = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.p, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.p
  %past = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.p, i32 0, i32 0, i32 3
  store i32 %v, i32* %past
  %e.p = call i32 @"::VEM:KernelEnqueue.p"(i8* null, i32 0, %struct.ndrange_t* %copy.p, i32 1)

  %copy.n = alloca %struct.ndrange_t
  %local0.n = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.n, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.n
  %neg = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.n, i32 0, i32 2, i32 -3
  store i32 %v, i32* %neg
  %e.n = call i32 @"::VEM:KernelEnqueue.n"(i8* null, i32 0, %struct.ndrange_t* %copy.n, i32 1)

  %copy.w = alloca %struct.ndrange_t
  %local0.w = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.w, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.w
  %whole = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.w, i32 0, i32 1
  store [3 x i32] zeroinitializer, [3 x i32]* %whole
  %e.w = call i32 @"::VEM:KernelEnqueue.w"(i8* null, i32 0, %struct.ndrange_t* %copy.w, i32 1)
  ret i32 %e
}

; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.v"(
; CHECK-NOT: store
; CHECK: ret i32
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.p"(
; CHECK-NOT: store
; CHECK: ret i32
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.n"(
; CHECK-NOT: store
; CHECK: ret i32
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.w"(
; CHECK-NOT: store
; CHECK: ret i32
define internal i32 @"::VEM:KernelEnqueue.v"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}
define internal i32 @"::VEM:KernelEnqueue.p"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}
define internal i32 @"::VEM:KernelEnqueue.n"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}
define internal i32 @"::VEM:KernelEnqueue.w"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}

; Both calls agree on the local size, which moves; the enqueue code then
; writes it again past the end of the global size, or through the whole
; array, before reading it: that read keeps its load.
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue"(
; CHECK: store i32 4,
; CHECK: store i32 9, i32* %past
; CHECK: %local = load i32, i32* %l
; CHECK: ret i32 %local
define internal i32 @"::VEM:KernelEnqueue"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %past = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 0, i32 3
  store i32 9, i32* %past
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}
; CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.a"(
; CHECK: store i32 4,
; CHECK: store [3 x i32] zeroinitializer, [3 x i32]* %whole
; CHECK: %local = load i32, i32* %l
; CHECK: ret i32 %local
define internal i32 @"::VEM:KernelEnqueue.a"(i8*, i32, %struct.ndrange_t* %nd, i32) #0 {
  %whole = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1
  store [3 x i32] zeroinitializer, [3 x i32]* %whole
  %l = getelementptr %struct.ndrange_t, %struct.ndrange_t* %nd, i32 0, i32 1, i32 0
  %local = load i32, i32* %l
  ret i32 %local
}
define i32 @second() {
  %copy = alloca %struct.ndrange_t
  %local0 = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy, i32 0, i32 1, i32 0
  store i32 4, i32* %local0
  %e = call i32 @"::VEM:KernelEnqueue"(i8* null, i32 0, %struct.ndrange_t* %copy, i32 1)
  %copy.a = alloca %struct.ndrange_t
  %local0.a = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.a, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.a
  %e.a = call i32 @"::VEM:KernelEnqueue.a"(i8* null, i32 0, %struct.ndrange_t* %copy.a, i32 1)
  %copy.b = alloca %struct.ndrange_t
  %local0.b = getelementptr %struct.ndrange_t, %struct.ndrange_t* %copy.b, i32 0, i32 1, i32 0
  store i32 4, i32* %local0.b
  %e.b = call i32 @"::VEM:KernelEnqueue.a"(i8* null, i32 0, %struct.ndrange_t* %copy.b, i32 1)
  ret i32 %e
}

attributes #0 = { noinline "px-finished-body" }
