; Constants split into elements, element 0 the least significant; an
; argument of illegal width keeps its value through a bitcast at the entry
; (never undef); a phi in a loop is rebuilt once and the old cycle goes; a
; return of an illegal value stays for the writer to report.
; RUN: %pxopt -passes=legalise-types -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @constant(
; CHECK-NEXT: [[P:%.*]] = bitcast i48* %p to <3 x i16>*
; CHECK-NEXT: store <3 x i16> <i16 4660, i16 0, i16 -1>, <3 x i16>* [[P]], align 8
define void @constant(i48* %p) {
  store i48 281470681748020, i48* %p, align 8
  ret void
}

; CHECK-LABEL: define i32 @argument(
; CHECK-NEXT: [[A:%.*]] = bitcast i48 %x to <3 x i16>
; CHECK-NEXT: %legaliseBitcastShuffle = shufflevector <3 x i16> [[A]], <3 x i16> undef, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT: %legaliseBitcast = bitcast <2 x i16> %legaliseBitcastShuffle to i32
; CHECK-NEXT: ret i32 %legaliseBitcast
define i32 @argument(i48 %x) {
  %t = trunc i48 %x to i32
  ret i32 %t
}

; CHECK-LABEL: define i32 @loop(
; CHECK:      loop:
; CHECK-NEXT:   [[P:%.*]] = phi <3 x i8> [ <i8 1, i8 0, i8 0>, %entry ], [ %legaliseAdd, %loop ]
; CHECK-NOT:    phi <3 x i8>
; CHECK:        %legaliseAdd = insertelement <3 x i8>
; CHECK-NOT:  i24
define i32 @loop(i32 %n) {
entry:
  br label %loop
loop:
  %v = phi i24 [ 1, %entry ], [ %v2, %loop ]
  %i = phi i32 [ 0, %entry ], [ %i2, %loop ]
  %v2 = add i24 %v, %v
  %i2 = add i32 %i, 1
  %more = icmp ult i32 %i2, %n
  br i1 %more, label %loop, label %done
done:
  %w = zext i24 %v2 to i32
  ret i32 %w
}

; CHECK-LABEL: define i48 @returned(
; CHECK-NEXT: %s = add i48 %x, 1
; CHECK-NEXT: ret i48 %s
define i48 @returned(i48 %x) {
  %s = add i48 %x, 1
  ret i48 %s
}
