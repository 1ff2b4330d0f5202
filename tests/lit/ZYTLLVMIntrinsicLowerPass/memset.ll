; memset becomes stores of the widest unit that the alignment and the
; length allow; the byte is widened ("widenMemSetTy") and repeated by
; shift-or steps. The first store has the call's alignment, later ones the
; unit's. Run-time lengths, and constant ones above 4 KiB, loop in
; "memset_loop" after a signed test of the length; loop stores are only as
; aligned as both the block and the unit.
; RUN: %pxopt -passes=zyt-llvm-intrinsic-lower -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @sixteen_aligned(
; CHECK-NEXT: %1 = bitcast i8* %p to <4 x i32>*
; CHECK-NEXT: %widenMemSetTy = zext i8 0 to i32
; CHECK-NEXT: %2 = shl i32 %widenMemSetTy, 8
; CHECK-NEXT: %3 = or i32 %2, %widenMemSetTy
; CHECK-NEXT: %4 = shl i32 %widenMemSetTy, 16
; CHECK-NEXT: %5 = or i32 %4, %3
; CHECK-NEXT: %6 = shl i32 %widenMemSetTy, 24
; CHECK-NEXT: %7 = or i32 %6, %5
; CHECK-NEXT: %8 = insertelement <4 x i32> undef, i32 %7, i64 0
; CHECK:      %11 = insertelement <4 x i32> %10, i32 %7, i64 3
; CHECK-NEXT: store <4 x i32> %11, <4 x i32>* %1, align 16
; CHECK-NEXT: ret void
define void @sixteen_aligned(i8* %p) {
  call void @llvm.memset.p0i8.i64(i8* align 16 %p, i8 0, i64 16, i1 false)
  ret void
}

; CHECK-LABEL: define void @six_bytes(
; CHECK:      store volatile i16 {{%.*}}, i16* %1, align 4
; CHECK-NEXT: %Offset = getelementptr i16, i16* %1, i32 1
; CHECK-NEXT: store volatile i16 {{.*}}, i16* %Offset, align 2
; CHECK-NEXT: %Offset1 = getelementptr i16, i16* %1, i32 2
; CHECK-NEXT: store volatile i16 {{.*}}, i16* %Offset1, align 2
; CHECK-NEXT: ret void
define void @six_bytes(i8* %p, i8 %v) {
  call void @llvm.memset.p0i8.i32(i8* align 4 %p, i8 %v, i32 6, i1 true)
  ret void
}

; CHECK-LABEL: define void @empty(
; CHECK-NEXT: ret void
define void @empty(i8* %p) {
  call void @llvm.memset.p0i8.i32(i8* align 4 %p, i8 1, i32 0, i1 false)
  ret void
}

; The length is a multiple of 4 and the block 16-aligned: i32 units whose
; loop stores claim 4 bytes, not 16.
; CHECK-LABEL: define void @run_time(
; CHECK:      entry:
; CHECK:        %bytes = shl i32 %n, 2
; CHECK:        [[TEST:%.*]] = icmp sgt i32 %bytes, 0
; CHECK-NEXT:   br i1 [[TEST]], label %memset_loop, label %entry_continued
; CHECK:      memset_loop:
; CHECK-NEXT:   %bytesCopied = phi i32 [ 0, %entry ], [ [[NEXT:%.*]], %memset_loop ]
; CHECK-NEXT:   %offset = phi i32 [ 0, %entry ], [ [[STEP:%.*]], %memset_loop ]
; CHECK-NEXT:   %offset1 = getelementptr i32, i32* %{{.*}}, i32 %offset
; CHECK-NEXT:   store i32 %{{.*}}, i32* %offset1, align 4
; CHECK-NEXT:   [[STEP]] = add i32 %offset, 1
; CHECK-NEXT:   [[NEXT]] = add i32 %bytesCopied, 4
; CHECK-NEXT:   [[MORE:%.*]] = icmp ugt i32 %bytes, [[NEXT]]
; CHECK-NEXT:   br i1 [[MORE]], label %memset_loop, label %entry_continued
; CHECK:      entry_continued:
; CHECK-NEXT:   ret void
define void @run_time(i8* %p, i32 %n) {
entry:
  %bytes = shl i32 %n, 2
  call void @llvm.memset.p0i8.i32(i8* align 16 %p, i8 7, i32 %bytes, i1 false)
  ret void
}

; A constant mebibyte is not unrolled.
; CHECK-LABEL: define void @mebibyte(
; CHECK: memset_loop:
; CHECK: store <16 x i32>
; CHECK-NOT: store
; CHECK: ret void
define void @mebibyte(i8* %p) {
  call void @llvm.memset.p0i8.i64(i8* align 64 %p, i8 0, i64 1048576, i1 false)
  ret void
}

; CHECK-NOT: declare {{.*}}@llvm.memset
declare void @llvm.memset.p0i8.i64(i8*, i8, i64, i1)
declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i1)
