; memmove is expanded as well: up to 64 constant bytes load everything
; before storing; anything longer copies unit by unit upwards, or
; downwards when the destination lies above the source.
; RUN: %pxopt -passes=zyt-llvm-intrinsic-lower -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @short(
; CHECK-COUNT-3: load i32
; CHECK-COUNT-3: store i32
; CHECK-NEXT: ret void
define void @short(i8* %d, i8* %s) {
  call void @llvm.memmove.p0i8.p0i8.i32(i8* align 4 %d, i8* align 4 %s, i32 12, i1 false)
  ret void
}

; CHECK-LABEL: define void @run_time(
; CHECK:        [[UNITS:%.*]] = udiv i32 %n, 1
; CHECK:        br i1 {{.*}}, label %memmove_direction, label %entry_continued
; CHECK:      memmove_direction:
; CHECK-NEXT:   [[DOWN:%.*]] = icmp ugt i8* %d, %s
; CHECK-NEXT:   br i1 [[DOWN]], label %memmove_backward, label %memmove_forward
; CHECK:      memmove_forward:
; CHECK-NEXT:   %offset = phi i32 [ 0, %memmove_direction ], [ [[UP:%.*]], %memmove_forward ]
; CHECK:        %CpyLoad = load i8
; CHECK-NEXT:   store i8 %CpyLoad
; CHECK-NEXT:   [[UP]] = add i32 %offset, 1
; CHECK-NEXT:   [[MORE:%.*]] = icmp ult i32 [[UP]], [[UNITS]]
; CHECK-NEXT:   br i1 [[MORE]], label %memmove_forward, label %entry_continued
; CHECK:      memmove_backward:
; CHECK-NEXT:   %remaining = phi i32 [ [[UNITS]], %memmove_direction ], [ %offset{{[0-9]+}}, %memmove_backward ]
; CHECK-NEXT:   %offset{{[0-9]+}} = sub i32 %remaining, 1
; CHECK:        load i8
; CHECK:        store i8
; CHECK:        br i1 {{.*}}, label %memmove_backward, label %entry_continued
define void @run_time(i8* %d, i8* %s, i32 %n) {
entry:
  call void @llvm.memmove.p0i8.p0i8.i32(i8* %d, i8* %s, i32 %n, i1 false)
  ret void
}

; CHECK-NOT: declare {{.*}}@llvm.memmove
declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i1)
