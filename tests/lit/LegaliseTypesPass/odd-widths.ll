; Integers whose width is no whole number of bytes are widened to the next
; whole byte with their value zero-extended: results that may carry bits
; above the width are masked (add, sub, mul, shl, trunc, sext, loads),
; signed operations extend the sign first; a function where such a value
; meets an instruction without a rule (a return) is left as it was.
; RUN: %pxopt -passes=legalise-types -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @remainder(
; CHECK-NEXT: [[T:%.*]] = trunc i32 %x to i8
; CHECK-NEXT: [[TM:%.*]] = and i8 [[T]], 3
; CHECK-NEXT: [[N:%.*]] = sub i8 0, [[TM]]
; CHECK-NEXT: [[NM:%.*]] = and i8 [[N]], 3
; CHECK-NEXT: [[W:%.*]] = zext i8 [[NM]] to i32
; CHECK-NEXT: ret i32 [[W]]
define i32 @remainder(i32 %x) {
  %t = trunc i32 %x to i2
  %n = sub nuw i2 0, %t
  %w = zext i2 %n to i32
  ret i32 %w
}

; CHECK-LABEL: define i32 @bitwise(
; CHECK-NEXT: [[T:%.*]] = trunc i32 %x to i16
; CHECK-NEXT: [[TM:%.*]] = and i16 [[T]], 4095
; CHECK-NEXT: [[O:%.*]] = or i16 [[TM]], 2048
; CHECK-NEXT: [[S:%.*]] = lshr i16 [[O]], 3
; CHECK-NEXT: [[W:%.*]] = zext i16 [[S]] to i32
; CHECK-NEXT: ret i32 [[W]]
define i32 @bitwise(i32 %x) {
  %t = trunc i32 %x to i12
  %o = or i12 %t, -2048
  %s = lshr i12 %o, 3
  %w = zext i12 %s to i32
  ret i32 %w
}

; CHECK-LABEL: define i32 @signed(
; CHECK:      [[A:%.*]] = and i8 {{%.*}}, 15
; CHECK:      [[B:%.*]] = and i8 {{%.*}}, 15
; CHECK-NEXT: [[AL:%.*]] = shl i8 [[A]], 4
; CHECK-NEXT: [[AS:%.*]] = ashr i8 [[AL]], 4
; CHECK-NEXT: [[BL:%.*]] = shl i8 [[B]], 4
; CHECK-NEXT: [[BS:%.*]] = ashr i8 [[BL]], 4
; CHECK-NEXT: [[Q:%.*]] = sdiv i8 [[AS]], [[BS]]
; CHECK-NEXT: [[QM:%.*]] = and i8 [[Q]], 15
; CHECK-NEXT: [[QL:%.*]] = shl i8 [[QM]], 4
; CHECK-NEXT: [[QS:%.*]] = ashr i8 [[QL]], 4
; CHECK-NEXT: [[R:%.*]] = ashr i8 [[QS]], 1
; CHECK-NEXT: [[RM:%.*]] = and i8 [[R]], 15
; CHECK:      [[C:%.*]] = icmp slt i8 {{%.*}}, {{%.*}}
; CHECK-NEXT: [[S:%.*]] = select i1 [[C]], i8 [[RM]], i8 13
; CHECK-NEXT: [[SL:%.*]] = shl i8 [[S]], 4
; CHECK-NEXT: [[SS:%.*]] = ashr i8 [[SL]], 4
; CHECK-NEXT: [[W:%.*]] = sext i8 [[SS]] to i32
; CHECK-NEXT: ret i32 [[W]]
define i32 @signed(i32 %x, i32 %y) {
  %a = trunc i32 %x to i4
  %b = trunc i32 %y to i4
  %q = sdiv i4 %a, %b
  %r = ashr i4 %q, 1
  %c = icmp slt i4 %r, %b
  %s = select i1 %c, i4 %r, i4 -3
  %w = sext i4 %s to i32
  ret i32 %w
}

; CHECK-LABEL: define void @memory(
; CHECK:      [[V:%.*]] = load i16, i16* {{%.*}}, align 2
; CHECK-NEXT: [[VM:%.*]] = and i16 [[V]], 4095
; CHECK-NEXT: [[M:%.*]] = mul i16 [[VM]], 3
; CHECK-NEXT: [[MM:%.*]] = and i16 [[M]], 4095
; CHECK:      store i16 [[MM]], i16* {{%.*}}, align 2
; CHECK-NOT:  i12
; CHECK:      ret void
define void @memory(i12* %p, i12* %q) {
  %v = load i12, i12* %p, align 2
  %m = mul i12 %v, 3
  store i12 %m, i12* %q, align 2
  ret void
}

; CHECK-LABEL: define i32 @loop(
; CHECK:      [[ACC:%.*]] = phi i8 [ 1, %entry ], [ [[NEXT:%.*]], %loop ]
; CHECK-NEXT: [[SHL:%.*]] = shl i8 [[ACC]], 1
; CHECK-NEXT: [[NEXT]] = and i8 [[SHL]], 7
; CHECK:      exit:
; CHECK-NEXT: [[W:%.*]] = zext i8 [[NEXT]] to i32
define i32 @loop(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi i3 [ 1, %entry ], [ %acc.next, %loop ]
  %acc.next = shl i3 %acc, 1
  %i.next = add i32 %i, 1
  %done = icmp eq i32 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  %w = zext i3 %acc.next to i32
  ret i32 %w
}

; CHECK-LABEL: define i12 @returned(
; CHECK-NEXT: %t = trunc i32 %x to i12
; CHECK-NEXT: %s = add i12 %t, 1
; CHECK-NEXT: ret i12 %s
define i12 @returned(i32 %x) {
  %t = trunc i32 %x to i12
  %s = add i12 %t, 1
  ret i12 %s
}
