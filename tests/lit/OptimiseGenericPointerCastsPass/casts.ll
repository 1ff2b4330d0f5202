; Casts to the generic space whose pointer reaches one kind of memory give
; way to the concrete pointer; casts whose pointer may reach two kinds stay.
; RUN: %pxopt -passes=optimise-generic-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

@table = addrspace(1) global [4 x i32] zeroinitializer
@words = internal addrspace(3) global [4 x i32] undef

; CHECK-LABEL: define i32 @only_loaded(
; CHECK-NOT:     addrspacecast
; CHECK:         %q = getelementptr i32, i32 addrspace(1)* %p, i64 1
; CHECK:         %v = load i32, i32 addrspace(1)* %q
define i32 @only_loaded(i32 addrspace(1)* %p) {
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %q = getelementptr i32, i32 addrspace(4)* %g, i64 1
  %v = load i32, i32 addrspace(4)* %q
  ret i32 %v
}

; A comparison with a pointer into local memory reaches two kinds.
; CHECK-LABEL: define i1 @compared_with_local(
; CHECK:         %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
; CHECK:         %c = icmp eq i32 addrspace(4)* %g, %l
define i1 @compared_with_local(i32 addrspace(1)* %p) {
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %l = addrspacecast i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @words, i32 0, i32 1) to i32 addrspace(4)*
  %c = icmp eq i32 addrspace(4)* %g, %l
  ret i1 %c
}

declare i32 addrspace(4)* @pass_through(i32 addrspace(4)*)

; A generic pointer returned by a call and used further keeps the cast.
; CHECK-LABEL: define i32 @through_call(
; CHECK:         %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
; CHECK:         %r = call i32 addrspace(4)* @pass_through(i32 addrspace(4)* %g)
define i32 @through_call(i32 addrspace(1)* %p) {
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %r = call i32 addrspace(4)* @pass_through(i32 addrspace(4)* %g)
  %v = load i32, i32 addrspace(4)* %r
  ret i32 %v
}

; A global is never null, whether or not its cast goes.
; CHECK-LABEL: define i1 @global_not_null(
; CHECK-NOT:     icmp
; CHECK:         ret i1 false
define i1 @global_not_null() {
  %g = addrspacecast [4 x i32] addrspace(1)* @table to [4 x i32] addrspace(4)*
  %c = icmp eq [4 x i32] addrspace(4)* %g, null
  ret i1 %c
}

; CHECK-LABEL: define i1 @global_cast_kept(
; CHECK:         %g = addrspacecast [4 x i32] addrspace(1)* @table to [4 x i32] addrspace(4)*
; CHECK:         %m = select i1 %c, [4 x i32] addrspace(4)* %g, [4 x i32] addrspace(4)* %l
; CHECK-NOT:     icmp
; CHECK:         ret i1 true
define i1 @global_cast_kept(i1 %c) {
  %g = addrspacecast [4 x i32] addrspace(1)* @table to [4 x i32] addrspace(4)*
  %l = addrspacecast [4 x i32] addrspace(3)* @words to [4 x i32] addrspace(4)*
  %m = select i1 %c, [4 x i32] addrspace(4)* %g, [4 x i32] addrspace(4)* %l
  store [4 x i32] addrspace(4)* %m, [4 x i32] addrspace(4)* addrspace(1)* null
  %n = icmp ne [4 x i32] addrspace(4)* %g, null
  ret i1 %n
}

; In the successor that the branch on the select's condition enters only
; when the select picked the cast, a cast back to the pointer's own type is
; the pointer; a cast into another concrete space names no memory of the
; pointer and is null.
; CHECK-LABEL: define i32 @guarded(
; CHECK:       then:
; CHECK:         %back = addrspacecast i32 addrspace(4)* %g to i32 addrspace(3)*
; CHECK-NEXT:    %a = load i32, i32 addrspace(3)* %p
; CHECK-NEXT:    %b = load i32, i32 addrspace(1)* null
define i32 @guarded(i32 addrspace(3)* %p, i32 addrspace(1)* %gp, i1 %c) {
entry:
  %g = addrspacecast i32 addrspace(3)* %p to i32 addrspace(4)*
  %q = addrspacecast i32 addrspace(1)* %gp to i32 addrspace(4)*
  %s = select i1 %c, i32 addrspace(4)* %g, i32 addrspace(4)* %q
  store i32 addrspace(4)* %s, i32 addrspace(4)* addrspace(1)* null
  br i1 %c, label %then, label %else
then:
  %back = addrspacecast i32 addrspace(4)* %g to i32 addrspace(3)*
  %other = addrspacecast i32 addrspace(4)* %g to i32 addrspace(1)*
  %a = load i32, i32 addrspace(3)* %back
  %b = load i32, i32 addrspace(1)* %other
  %sum = add i32 %a, %b
  ret i32 %sum
else:
  ret i32 0
}

; A cast to a concrete space of a generic pointer is not considered.
; CHECK-LABEL: define i32 @from_generic(
; CHECK:         %c = addrspacecast i32 addrspace(4)* %p to i32 addrspace(1)*
define i32 @from_generic(i32 addrspace(4)* %p) {
  %c = addrspacecast i32 addrspace(4)* %p to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %c
  ret i32 %v
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
