; Temporaries through which arguments pass are replaced by the location
; they copy from or to, when alias analysis allows: in-out and out copies
; always, in copies only into a readonly parameter. A temporary passed
; twice to one call, a copy with a store to the source in between, a
; volatile copy and a temporary used by a second call stay.
; RUN: %pxopt -passes=arg-copy-prop -S %s | FileCheck %s
target triple = "zyt64"

@x = internal global [4 x float] zeroinitializer
@y = internal global [4 x float] zeroinitializer

; The helpers touch only what their arguments point to.
declare void @update([4 x float]*) argmemonly nounwind
declare void @read([4 x float]* readonly) argmemonly nounwind
declare void @pair([4 x float]*, [4 x float]*) argmemonly nounwind

; CHECK-LABEL: define void @in_out(
; CHECK-NEXT: call void @update([4 x float]* @x)
; CHECK-NEXT: ret void
define void @in_out() {
  %t = alloca [4 x float]
  %v = load [4 x float], [4 x float]* @x
  store [4 x float] %v, [4 x float]* %t
  call void @update([4 x float]* %t)
  %w = load [4 x float], [4 x float]* %t
  store [4 x float] %w, [4 x float]* @x
  ret void
}

; CHECK-LABEL: define void @out_only(
; CHECK-NEXT: call void @update([4 x float]* @y)
; CHECK-NEXT: ret void
define void @out_only() {
  %t = alloca [4 x float]
  call void @update([4 x float]* %t)
  %w = load [4 x float], [4 x float]* %t
  store [4 x float] %w, [4 x float]* @y
  ret void
}

; CHECK-LABEL: define void @in_only(
; CHECK-NEXT: call void @read([4 x float]* @x)
; CHECK-NEXT: %t2 = alloca [4 x float]
; CHECK:      call void @update([4 x float]* %t2)
define void @in_only() {
  %t = alloca [4 x float]
  %v = load [4 x float], [4 x float]* @x
  store [4 x float] %v, [4 x float]* %t
  call void @read([4 x float]* %t)
  %t2 = alloca [4 x float]
  %v2 = load [4 x float], [4 x float]* @x
  store [4 x float] %v2, [4 x float]* %t2
  call void @update([4 x float]* %t2)
  ret void
}

; CHECK-LABEL: define void @kept(
; CHECK: call void @pair([4 x float]* %twice, [4 x float]* %twice)
; CHECK: call void @update([4 x float]* %between)
; CHECK: call void @update([4 x float]* %volatile)
; CHECK: call void @update([4 x float]* %shared)
; CHECK: call void @update([4 x float]* %shared)
define void @kept() {
  %twice = alloca [4 x float]
  %v = load [4 x float], [4 x float]* @x
  store [4 x float] %v, [4 x float]* %twice
  call void @pair([4 x float]* %twice, [4 x float]* %twice)
  %w = load [4 x float], [4 x float]* %twice
  store [4 x float] %w, [4 x float]* @x

  %between = alloca [4 x float]
  %b = load [4 x float], [4 x float]* @y
  store [4 x float] %b, [4 x float]* %between
  store [4 x float] zeroinitializer, [4 x float]* @y
  call void @update([4 x float]* %between)
  %bw = load [4 x float], [4 x float]* %between
  store [4 x float] %bw, [4 x float]* @y

  %volatile = alloca [4 x float]
  call void @update([4 x float]* %volatile)
  %vw = load volatile [4 x float], [4 x float]* %volatile
  store [4 x float] %vw, [4 x float]* @y

  %shared = alloca [4 x float]
  call void @update([4 x float]* %shared)
  call void @update([4 x float]* %shared)
  %sw = load [4 x float], [4 x float]* %shared
  store [4 x float] %sw, [4 x float]* @y
  ret void
}
