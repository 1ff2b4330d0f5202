; i24 and i48 values loaded, stored and compared are rebuilt on <3 x i8>
; and <3 x i16>: pointers are cast ("legalisePtrBitCast"), loads and
; stores keep their alignment and volatility, equality joins element
; compares with and/or, and an ordering is decided by the most
; significant differing element. Legal widths, i33 included, stay.
; RUN: %pxopt -passes=legalise-types -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @copy24(
; CHECK-NEXT: [[S:%.*]] = bitcast i8* %src to <3 x i8>*
; CHECK-NEXT: [[D:%.*]] = bitcast i8* %dst to <3 x i8>*
; CHECK-NEXT: %legaliseLoad = load <3 x i8>, <3 x i8>* [[S]], align 1
; CHECK-NEXT: store volatile <3 x i8> %legaliseLoad, <3 x i8>* [[D]], align 1
; CHECK-NEXT: ret void
define void @copy24(i8* %src, i8* %dst) {
  %s = bitcast i8* %src to i24*
  %d = bitcast i8* %dst to i24*
  %v = load i24, i24* %s, align 1
  store volatile i24 %v, i24* %d, align 1
  ret void
}

; An i48 load aligned to 2 stays aligned to 2.
; CHECK-LABEL: define i1 @compare(
; CHECK:      %legaliseLoad = load <3 x i16>, <3 x i16>* %{{.*}}, align 2
; CHECK:      [[E0:%.*]] = icmp eq i16 %{{.*}}, -25924
; CHECK-NEXT: [[A0:%.*]] = and i1 true, [[E0]]
; CHECK:      [[E1:%.*]] = icmp eq i16 %{{.*}}, 22136
; CHECK-NEXT: [[A1:%.*]] = and i1 [[A0]], [[E1]]
; CHECK:      [[E2:%.*]] = icmp eq i16 %{{.*}}, 4660
; CHECK-NEXT: [[EQ:%legaliseICmp.*]] = and i1 [[A1]], [[E2]]
; CHECK:      [[L0:%.*]] = icmp ult i16 %{{.*}}, -5
; CHECK:      [[L1:%.*]] = icmp ult i16 [[X1:%.*]], -1
; CHECK-NEXT: [[S1:%.*]] = icmp eq i16 [[X1]], -1
; CHECK-NEXT: [[C1:%.*]] = select i1 [[S1]], i1 [[L0]], i1 [[L1]]
; CHECK:      [[L2:%.*]] = icmp slt i16 [[X2:%.*]], -1
; CHECK-NEXT: [[S2:%.*]] = icmp eq i16 [[X2]], -1
; CHECK-NEXT: [[LT:%legaliseICmp.*]] = select i1 [[S2]], i1 [[C1]], i1 [[L2]]
; CHECK-NEXT: %r = and i1 [[EQ]], [[LT]]
define i1 @compare(i8* %p, i48 %unused) {
  %q = bitcast i8* %p to i48*
  %v = load i48, i48* %q, align 2
  %eq = icmp eq i48 %v, 20015998343868
  %lt = icmp slt i48 %v, -5
  %r = and i1 %eq, %lt
  ret i1 %r
}

; CHECK-LABEL: define i64 @legal(
; CHECK-NEXT: %w = zext i33 %x to i64
; CHECK-NEXT: ret i64 %w
define i64 @legal(i33 %x) {
  %w = zext i33 %x to i64
  ret i64 %w
}
