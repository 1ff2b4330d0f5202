; Phis whose incoming values all reduce to one value become that value,
; moved up to a block that dominates the phi when needed; values that must
; not run on every path stay where they are.
; RUN: %pxopt -passes=optimise-phis -S %s | FileCheck %s
target triple = "zyt64"

; Two zero extensions of one value, one per arm, and undef from a third
; predecessor: the first extension moves to the entry block and takes the
; phi's name.
; CHECK-LABEL: define i32 @equal_casts(
; CHECK:       entry:
; CHECK-NEXT:    %x.a = zext i16 %x to i32
; CHECK-NEXT:    switch i32 %sel
; CHECK:       join:
; CHECK-NEXT:    ret i32 %x.a
define i32 @equal_casts(i16 %x, i32 %sel) {
entry:
  switch i32 %sel, label %c [i32 0, label %a
                             i32 1, label %b]
a:
  %x.a = zext i16 %x to i32
  br label %join
b:
  %x.b = zext i16 %x to i32
  br label %join
c:
  br label %join
join:
  %m = phi i32 [ %x.a, %a ], [ %x.b, %b ], [ undef, %c ]
  ret i32 %m
}

; An add on one arm, undef on the other: the add moves to the branching
; block; the phi's name goes to it only when it has none.
; CHECK-LABEL: define i32 @add_on_one_arm(
; CHECK:       entry:
; CHECK-NEXT:    %s = add i32 %x, 7
; CHECK-NEXT:    br i1 %c
; CHECK:       join:
; CHECK-NEXT:    ret i32 %s
define i32 @add_on_one_arm(i32 %x, i1 %c) {
entry:
  br i1 %c, label %then, label %join
then:
  %s = add i32 %x, 7
  br label %join
join:
  %r = phi i32 [ %s, %then ], [ undef, %entry ]
  ret i32 %r
}

; Nested phis over one value and a constant: the constant.
; CHECK-LABEL: define i32 @nested(
; CHECK:       join2:
; CHECK-NEXT:    ret i32 5
define i32 @nested(i1 %c, i1 %d) {
entry:
  br i1 %c, label %a, label %join1
a:
  br label %join1
join1:
  %p = phi i32 [ 5, %a ], [ undef, %entry ]
  br i1 %d, label %b, label %join2
b:
  br label %join2
join2:
  %q = phi i32 [ %p, %join1 ], [ 5, %b ]
  ret i32 %q
}

; Left alone: a value and its bit cast to another type, two different
; loads, a load on one arm (it reads memory), a division by a value that
; may be zero on the other path, and a call that may have effects.
; CHECK-LABEL: define i32 @kept(
; CHECK:       join:
; CHECK-NEXT:    %cast = phi i32 [ %v, %a ], [ %vb, %b ]
; CHECK-NEXT:    %loads = phi i32 [ %l1, %a ], [ %l2, %b ]
; CHECK-NEXT:    %load = phi i32 [ %l1, %a ], [ undef, %b ]
; CHECK-NEXT:    %div = phi i32 [ %q, %a ], [ undef, %b ]
; CHECK-NEXT:    %call = phi i32 [ %k, %a ], [ undef, %b ]
define i32 @kept(i32 %v, float %f, i32* %p1, i32* %p2, i32 %n, i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  %l1 = load i32, i32* %p1
  %q = sdiv i32 100, %n
  %k = call i32 @effect(i32 %v)
  br label %join
b:
  %vb = bitcast float %f to i32
  %l2 = load i32, i32* %p2
  br label %join
join:
  %cast = phi i32 [ %v, %a ], [ %vb, %b ]
  %loads = phi i32 [ %l1, %a ], [ %l2, %b ]
  %load = phi i32 [ %l1, %a ], [ undef, %b ]
  %div = phi i32 [ %q, %a ], [ undef, %b ]
  %call = phi i32 [ %k, %a ], [ undef, %b ]
  %s1 = add i32 %cast, %loads
  %s2 = add i32 %s1, %load
  %s3 = add i32 %s2, %div
  %s4 = add i32 %s3, %call
  ret i32 %s4
}
declare i32 @effect(i32)

; Blocks inside loops are left as they are, phis and selects alike.
; CHECK-LABEL: define i32 @in_loop(
; CHECK:       inner:
; CHECK-NEXT:    %u = phi i32 [ %x, %loop ], [ undef, %then ]
; CHECK:         %min = select i1 %gt, i32 %x, i32 %u
define i32 @in_loop(i32 %x, i32 %n, i1 %c) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %inner ]
  br i1 %c, label %then, label %inner
then:
  br label %inner
inner:
  %u = phi i32 [ %x, %loop ], [ undef, %then ]
  %gt = icmp sgt i32 %u, %x
  %min = select i1 %gt, i32 %x, i32 %u
  %i1 = add i32 %i, %min
  %done = icmp sgt i32 %i1, %n
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %i1
}
