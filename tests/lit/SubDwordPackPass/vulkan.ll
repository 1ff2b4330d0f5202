; Resource globals with members narrower than a word become word arrays;
; their reads become word loads, shifts and truncations.
; RUN: %pxopt -passes=sub-dword-pack -S %s | FileCheck %s
target triple = "zyt64"

%mixed = type { i8, i16, half, i32 }
%small = type { i8, i16 }

; Three shorts (48 bits): two words, the initial value repacked.
; CHECK: @shorts = addrspace(12) global [2 x i32] [i32 131073, i32 3]
; CHECK: @bytes = addrspace(14) global [2 x i32] undef
; CHECK: @mixed = addrspace(13) global [3 x i32] zeroinitializer
; CHECK: @small = addrspace(13) global [1 x i32] [i32 458757]
; CHECK: @halves16 = addrspace(14) global [2 x i32] zeroinitializer
; CHECK: @words = addrspace(12) global [2 x i32]
; CHECK: @private = addrspace(1) global [2 x i16]
@shorts = addrspace(12) global [3 x i16] [i16 1, i16 2, i16 3]
@bytes = addrspace(14) global [8 x i8] undef
@mixed = addrspace(13) global %mixed zeroinitializer
@small = addrspace(13) global %small { i8 5, i16 7 }
@halves16 = addrspace(14) global [4 x i16] zeroinitializer
@words = addrspace(12) global [2 x i32] [i32 1, i32 2]
@private = addrspace(1) global [2 x i16] zeroinitializer

; A short at byte 4: word 1 unshifted. One at a run-time index: the word
; index and the byte position come from the index.
; CHECK-LABEL: define i16 @short_at(
; CHECK:         getelementptr i32, i32 addrspace(12)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(12)* @shorts, i32 0, i32 0), i64 1
; CHECK-NEXT:    [[W:%.*]] = load i32
; CHECK-NEXT:    trunc i32 [[W]] to i16
; CHECK:         lshr i64 [[OFF:%.*]], 2
; CHECK:         and i64 [[OFF]], 3
; CHECK:         lshr i32
; CHECK-NOT:     @shorts
; CHECK:         ret i16
define i16 @short_at(i64 %i) {
  %p = getelementptr [3 x i16], [3 x i16] addrspace(12)* @shorts, i64 0, i64 2
  %a = load i16, i16 addrspace(12)* %p
  %q = getelementptr [3 x i16], [3 x i16] addrspace(12)* @shorts, i64 0, i64 %i
  %b = load i16, i16 addrspace(12)* %q
  %s = add i16 %a, %b
  ret i16 %s
}

; A short at byte 6: word 1 shifted by 16. A half: 16 bits cast to half.
; CHECK-LABEL: define half @members(
; CHECK:         getelementptr i32, i32 addrspace(14)* {{.*}}, i32 1
; CHECK-NEXT:    [[W:%.*]] = load i32
; CHECK-NEXT:    [[S:%.*]] = lshr i32 [[W]], 16
; CHECK-NEXT:    trunc i32 [[S]] to i16
; CHECK:         [[H:%.*]] = trunc i32 {{.*}} to i16
; CHECK-NEXT:    bitcast i16 [[H]] to half
define half @members() {
  %p = getelementptr [4 x i16], [4 x i16] addrspace(14)* @halves16, i32 0, i32 3
  %s = load i16, i16 addrspace(14)* %p
  %h = getelementptr %mixed, %mixed addrspace(13)* @mixed, i32 0, i32 2
  %v = load half, half addrspace(13)* %h
  %x = sitofp i16 %s to half
  %r = fadd half %x, %v
  ret half %r
}

; A structure of a byte and a short: two word loads, shifts by 0 and 16.
; A global read directly: a cast of the words.
; CHECK-LABEL: define i16 @structures(
; CHECK:         [[B:%.*]] = trunc i32 {{.*}} to i8
; CHECK-NEXT:    [[S0:%.*]] = insertvalue %small undef, i8 [[B]], 0
; CHECK:         lshr i32 {{.*}}, 16
; CHECK:         insertvalue %small [[S0]], i16
; CHECK:         load %mixed, %mixed addrspace(13)* bitcast ([3 x i32] addrspace(13)* @mixed to %mixed addrspace(13)*)
define i16 @structures() {
  %p = getelementptr %small, %small addrspace(13)* @small, i32 0
  %v = load %small, %small addrspace(13)* %p
  %m = load %mixed, %mixed addrspace(13)* @mixed
  %a = extractvalue %small %v, 1
  %b = extractvalue %mixed %m, 1
  %s = add i16 %a, %b
  ret i16 %s
}

!SPV.API.talq = !{}
