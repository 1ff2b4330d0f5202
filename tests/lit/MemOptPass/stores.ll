; Word stores to global memory become one store of a word array at the
; last store of each run; what may read or order their memory in between
; closes the run.
; RUN: %pxopt -passes=mem-opt -S %s | FileCheck %s
target triple = "zyt64"

@other = internal addrspace(1) global i32 0
@flag = internal addrspace(3) global i32 0

; Words 0 to 2, the float through a bitcast; offsets 0 and 2 stay apart.
; CHECK-LABEL: define void @three_words(
; CHECK:         %BurstPack = insertvalue [3 x i32] undef, i32 %a, 0
; CHECK-NEXT:    [[F:%.*]] = bitcast float %f to i32
; CHECK-NEXT:    %BurstPack1 = insertvalue [3 x i32] %BurstPack, i32 [[F]], 1
; CHECK-NEXT:    %BurstPack2 = insertvalue [3 x i32] %BurstPack1, i32 %c, 2
; CHECK-NEXT:    %castBurst = bitcast i32 addrspace(1)* %p to [3 x i32] addrspace(1)*
; CHECK-NEXT:    store [3 x i32] %BurstPack2, [3 x i32] addrspace(1)* %castBurst, align 8, !tag
; CHECK-NEXT:    store i32 %a, i32 addrspace(1)* %r, align 4
; CHECK-NEXT:    %r2 = getelementptr
; CHECK-NEXT:    store i32 %c, i32 addrspace(1)* %r2, align 4
; CHECK-NEXT:    ret void
define void @three_words(i32 addrspace(1)* %p, i32 addrspace(1)* noalias %r, i32 %a, float %f, i32 %c) {
  store i32 %a, i32 addrspace(1)* %p, align 8, !tag !0
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %fq = bitcast i32 addrspace(1)* %q1 to float addrspace(1)*
  store float %f, float addrspace(1)* %fq, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  store i32 %c, i32 addrspace(1)* %q2, align 4
  store i32 %a, i32 addrspace(1)* %r, align 4
  %r2 = getelementptr i32, i32 addrspace(1)* %r, i64 2
  store i32 %c, i32 addrspace(1)* %r2, align 4
  ret void
}

; Two stores to one word: the later value wins and both stores go.
; CHECK-LABEL: define void @same_word_twice(
; CHECK:         %BurstPack = insertvalue [2 x i32] undef, i32 %late, 0
; CHECK-NEXT:    %BurstPack1 = insertvalue [2 x i32] %BurstPack, i32 %b, 1
; CHECK-NEXT:    %castBurst =
; CHECK-NEXT:    store [2 x i32] %BurstPack1
; CHECK-NEXT:    ret void
define void @same_word_twice(i32 addrspace(1)* %p, i32 %early, i32 %b, i32 %late) {
  store i32 %early, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %b, i32 addrspace(1)* %q1, align 4
  store i32 %late, i32 addrspace(1)* %p, align 4
  ret void
}

; A load of a stored word closes the run before it, even through a generic
; pointer.
; CHECK-LABEL: define i32 @read_between(
; CHECK:         store [2 x i32]
; CHECK:         %x = load i32, i32 addrspace(4)* %g
; CHECK:         store [2 x i32]
; CHECK-NEXT:    ret i32 %x
define i32 @read_between(i32 addrspace(1)* %p, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %v, i32 addrspace(1)* %q1, align 4
  %g = addrspacecast i32 addrspace(1)* %q1 to i32 addrspace(4)*
  %x = load i32, i32 addrspace(4)* %g, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  store i32 %v, i32 addrspace(1)* %q2, align 4
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  store i32 %v, i32 addrspace(1)* %q3, align 4
  ret i32 %x
}

; An atomic on the same memory, a fence, a sequentially consistent atomic
; elsewhere and an ordinary call each keep the stores apart.
; CHECK-LABEL: define void @kept_apart(
; CHECK-NOT:     BurstPack
; CHECK:         ret void
define void @kept_apart(i32 addrspace(1)* %p, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %o1 = atomicrmw add i32 addrspace(1)* %q1, i32 1 monotonic
  store i32 %v, i32 addrspace(1)* %q1, align 4
  fence acq_rel
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  store i32 %v, i32 addrspace(1)* %q2, align 4
  %o2 = atomicrmw add i32 addrspace(3)* @flag, i32 1 seq_cst
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  store i32 %v, i32 addrspace(1)* %q3, align 4
  call void @opaque()
  %q4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  store i32 %v, i32 addrspace(1)* %q4, align 4
  ret void
}

; A monotonic atomic on other memory and an image built-in do not.
; CHECK-LABEL: define void @not_kept_apart(
; CHECK:         atomicrmw add i32 addrspace(3)* @flag
; CHECK-NEXT:    call void @_Z12write_imagef
; CHECK:         store [3 x i32]
; CHECK-NEXT:    ret void
define void @not_kept_apart(i32 addrspace(1)* noalias %p, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p, align 4
  %o = atomicrmw add i32 addrspace(3)* @flag, i32 1 monotonic
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %v, i32 addrspace(1)* %q1, align 4
  call void @_Z12write_imagef(i32 %v)
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  store i32 %v, i32 addrspace(1)* %q2, align 4
  ret void
}

; A store to memory that may be the same as a pending run's closes it:
; %p and %q may be one buffer.
; CHECK-LABEL: define void @maybe_same_buffer(
; CHECK-NOT:     BurstPack
; CHECK:         ret void
define void @maybe_same_buffer(i32 addrspace(1)* %p, i32 addrspace(1)* %q, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p, align 4
  store i32 0, i32 addrspace(1)* %q, align 4
  %p1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 %v, i32 addrspace(1)* %p1, align 4
  ret void
}

; Words of one buffer through different run-time indices: p[j] may be
; p[i], so the run p[i], p[i + 1] cannot move past it; a store to other
; memory in between does not matter.
; CHECK-LABEL: define void @indices_between(
; CHECK-NOT:     BurstPack
; CHECK:       other:
; CHECK:         store [2 x i32]
; CHECK-NEXT:    ret void
define void @indices_between(i32 addrspace(1)* %p, i32 addrspace(1)* noalias %r, i32 %i, i32 %j) {
  %pi = getelementptr i32, i32 addrspace(1)* %p, i32 %i
  store i32 1, i32 addrspace(1)* %pi, align 4
  %pj = getelementptr i32, i32 addrspace(1)* %p, i32 %j
  store i32 2, i32 addrspace(1)* %pj, align 4
  %i1 = add i32 %i, 1
  %pi1 = getelementptr i32, i32 addrspace(1)* %p, i32 %i1
  store i32 3, i32 addrspace(1)* %pi1, align 4
  br label %other
other:
  store i32 1, i32 addrspace(1)* %pi, align 4
  store i32 2, i32 addrspace(1)* %r, align 4
  store i32 3, i32 addrspace(1)* %pi1, align 4
  ret void
}

; Atomic, volatile and local stores never join a run.
; CHECK-LABEL: define void @never_merged(
; CHECK-NOT:     BurstPack
; CHECK:         ret void
define void @never_merged(i32 addrspace(1)* %p, i32 addrspace(3)* %l, i32 %v) {
  store atomic i32 %v, i32 addrspace(1)* %p monotonic, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store volatile i32 %v, i32 addrspace(1)* %q1, align 4
  store i32 %v, i32 addrspace(3)* %l, align 4
  %l1 = getelementptr i32, i32 addrspace(3)* %l, i64 1
  store i32 %v, i32 addrspace(3)* %l1, align 4
  ret void
}

declare void @opaque()
declare void @_Z12write_imagef(i32)

!opencl.ocl.version = !{!1}
!0 = !{!"t"}
!1 = !{i32 2, i32 0}
