; A flag-test block holds only an i1 phi and a conditional branch on it;
; arriving from the block before it in a chain, the phi is false. Every
; block of a chain then branches straight to the false successor of the
; chain's last block, whose phis take the last block's values. Blocks that
; lost a predecessor fold their single-input phis.
; RUN: %pxopt -passes=repeated-if-rewrite -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @single(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %no, label %other
; CHECK:       flag:
; CHECK-NEXT:    br i1 %d, label %yes, label %no
; CHECK:       no:
; CHECK-NEXT:    %r = phi i32 [ %v, %flag ], [ %v, %entry ]
define i32 @single(i1 %c, i1 %d, i32 %v) {
entry:
  br i1 %c, label %flag, label %other
other:
  br label %flag
flag:
  %f = phi i1 [ false, %entry ], [ %d, %other ]
  br i1 %f, label %yes, label %no
yes:
  ret i32 1
no:
  %r = phi i32 [ %v, %flag ]
  ret i32 %r
}

; CHECK-LABEL: define i32 @chain(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %done, label %sides
; CHECK:       b1:
; CHECK-NEXT:    br i1 %x1, label %t1, label %done
; CHECK:       b2:
; CHECK-NEXT:    br i1 %x2, label %t2, label %done
; CHECK:       b3:
; CHECK-NEXT:    br i1 %x3, label %t3, label %done
; CHECK:       done:
; CHECK-NEXT:    %r = phi i32 [ %v, %b3 ], [ %v, %entry ], [ %v, %b1 ], [ %v, %b2 ]
define i32 @chain(i1 %c, i1 %x1, i1 %x2, i1 %x3, i32 %v) {
entry:
  br i1 %c, label %b1, label %sides
sides:
  switch i32 %v, label %side1 [ i32 1, label %side2
                                i32 2, label %side3 ]
side1:
  br label %b1
side2:
  br label %b2
side3:
  br label %b3
b1:
  %f1 = phi i1 [ false, %entry ], [ %x1, %side1 ]
  br i1 %f1, label %t1, label %b2
b2:
  %f2 = phi i1 [ false, %b1 ], [ %x2, %side2 ]
  br i1 %f2, label %t2, label %b3
b3:
  %f3 = phi i1 [ false, %b2 ], [ %x3, %side3 ]
  br i1 %f3, label %t3, label %done
t1:
  ret i32 1
t2:
  ret i32 2
t3:
  ret i32 3
done:
  %r = phi i32 [ %v, %b3 ]
  ret i32 %r
}

; Not flag tests: a phi with a second use, a third instruction, a flag that
; is not false from the block before, a phi of three values. Nothing moves.
; CHECK-LABEL: define void @disqualified(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %used_twice, label %extra
; CHECK:       extra:
; CHECK-NEXT:    %f2 = phi i1 [ false, %entry ], [ %x, %sidetwo ]
; CHECK:       not_false:
; CHECK-NEXT:    %f3 = phi i1 [ true, %used_twice ], [ %x, %sidetwo ]
; CHECK:       three:
; CHECK-NEXT:    %f4 = phi i1 [ %x, %used_twice ], [ false, %extra ], [ %x, %not_false ]
define void @disqualified(i1 %c, i1 %x, i1* %p) {
entry:
  br i1 %c, label %used_twice, label %extra
side:
  br i1 %x, label %used_twice, label %sidetwo
sidetwo:
  br i1 %x, label %extra, label %not_false
used_twice:
  %f1 = phi i1 [ false, %entry ], [ %x, %side ]
  store i1 %f1, i1* %p
  br i1 %f1, label %three, label %not_false
extra:
  %f2 = phi i1 [ false, %entry ], [ %x, %sidetwo ]
  %n = xor i1 %x, true
  br i1 %f2, label %out, label %three
not_false:
  %f3 = phi i1 [ true, %used_twice ], [ %x, %sidetwo ]
  br i1 %f3, label %out, label %three
three:
  %f4 = phi i1 [ %x, %used_twice ], [ false, %extra ], [ %x, %not_false ]
  br i1 %f4, label %out, label %out
out:
  ret void
}

; A chain that runs into itself, and a block that already branches to the
; target with another value for its phi, are left alone.
; CHECK-LABEL: define void @loop(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %b1, label %out
; CHECK:       b1:
; CHECK-NEXT:    %f1 = phi i1 [ false, %entry ], [ false, %b2 ]
; CHECK:       b2:
; CHECK-NEXT:    %f2 = phi i1 [ false, %b1 ], [ %x, %side ]
define void @loop(i1 %c, i1 %x) {
entry:
  br i1 %c, label %b1, label %out
side:
  br label %b2
b1:
  %f1 = phi i1 [ false, %entry ], [ false, %b2 ]
  br i1 %f1, label %out, label %b2
b2:
  %f2 = phi i1 [ false, %b1 ], [ %x, %side ]
  br i1 %f2, label %out, label %b1
out:
  ret void
}

; CHECK-LABEL: define i32 @target_disagrees(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %done, label %flag
; CHECK:       flag:
; CHECK-NEXT:    %f = phi i1 [ false, %entry ], [ %x, %side ]
define i32 @target_disagrees(i1 %c, i1 %x) {
entry:
  br i1 %c, label %done, label %flag
side:
  br label %flag
flag:
  %f = phi i1 [ false, %entry ], [ %x, %side ]
  br i1 %f, label %yes, label %done
yes:
  ret i32 0
done:
  %r = phi i32 [ 1, %entry ], [ 2, %flag ]
  ret i32 %r
}
