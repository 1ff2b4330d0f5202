; memcpy becomes loads ("CpyLoad") and stores of the widest unit that both
; alignments and the length allow, in batches of at most 64 bytes with the
; loads first; a batch's first access has the block's alignment only in
; the first batch. Run-time lengths loop in "memcpy_loop"; memcpy.inline is
; expanded the same way.
; RUN: %pxopt -passes=zyt-llvm-intrinsic-lower -S %s | FileCheck %s
target triple = "zyt64"

; 200 bytes at alignment 4: three batches of 16 i32 units, then 2.
; CHECK-LABEL: define void @two_hundred(
; CHECK-COUNT-16: load i32, i32* {{.*}}, align 4
; CHECK-COUNT-16: store i32 {{.*}}, align 4
; CHECK-COUNT-16: load i32, i32* {{.*}}, align 4
; CHECK-COUNT-16: store i32 {{.*}}, align 4
; CHECK-COUNT-16: load i32, i32* {{.*}}, align 4
; CHECK-COUNT-16: store i32 {{.*}}, align 4
; CHECK:      [[A:%CpyLoad[0-9]+]] = load i32, i32* %Offset{{[0-9]+}}, align 4
; CHECK:      [[B:%CpyLoad[0-9]+]] = load i32, i32* %Offset{{[0-9]+}}, align 4
; CHECK-NEXT: {{%.*}} = getelementptr i32, i32* %2, i32 48
; CHECK-NEXT: store i32 [[A]]
; CHECK:      store i32 [[B]]
; CHECK-NEXT: ret void
define void @two_hundred(i8* %d, i8* %s) {
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* align 4 %d, i8* align 8 %s, i64 200, i1 false)
  ret void
}

; 32 bytes at alignment 16: two <4 x i32> units, the second at the unit's
; own alignment; the volatile flag and the call's metadata go along.
; CHECK-LABEL: define void @vectors(
; CHECK-NEXT: %1 = bitcast i8 addrspace(1)* %s to <4 x i32> addrspace(1)*
; CHECK-NEXT: %2 = bitcast i8* %d to <4 x i32>*
; CHECK-NEXT: %CpyLoad = load volatile <4 x i32>, <4 x i32> addrspace(1)* %1, align 16, !tbaa.struct !0
; CHECK-NEXT: %Offset = getelementptr <4 x i32>, <4 x i32> addrspace(1)* %1, i32 1
; CHECK-NEXT: %CpyLoad1 = load volatile <4 x i32>, <4 x i32> addrspace(1)* %Offset, align 16, !tbaa.struct !0
; CHECK-NEXT: store volatile <4 x i32> %CpyLoad, <4 x i32>* %2, align 16, !tbaa.struct !0
; CHECK-NEXT: %Offset2 = getelementptr <4 x i32>, <4 x i32>* %2, i32 1
; CHECK-NEXT: store volatile <4 x i32> %CpyLoad1, <4 x i32>* %Offset2, align 16, !tbaa.struct !0
; CHECK-NEXT: ret void
define void @vectors(i8* %d, i8 addrspace(1)* %s) {
  call void @llvm.memcpy.p0i8.p1i8.i32(i8* align 16 %d, i8 addrspace(1)* align 16 %s, i32 32, i1 true), !tbaa.struct !0
  ret void
}

; No alignment known: a byte loop, skipped at run time for a length of 0.
; CHECK-LABEL: define void @run_time(
; CHECK:      [[TEST:%.*]] = icmp sgt i64 %n, 0
; CHECK-NEXT: br i1 [[TEST]], label %memcpy_loop, label %entry_continued
; CHECK:      memcpy_loop:
; CHECK-NEXT:   %bytesCopied = phi i64
; CHECK-NEXT:   %offset = phi i64
; CHECK-NEXT:   %offset1 = getelementptr i8, i8* %s, i64 %offset
; CHECK-NEXT:   %offset2 = getelementptr i8, i8* %d, i64 %offset
; CHECK-NEXT:   %CpyLoad = load i8, i8* %offset1, align 1
; CHECK-NEXT:   store i8 %CpyLoad, i8* %offset2, align 1
; CHECK:        add i64 %bytesCopied, 1
; CHECK:        br i1 {{.*}}, label %memcpy_loop, label %entry_continued
define void @run_time(i8* %d, i8* %s, i64 %n) {
entry:
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %d, i8* align 4 %s, i64 %n, i1 false)
  ret void
}

; CHECK-LABEL: define void @inline_copy(
; CHECK-NEXT: %1 = bitcast i8* %s to i16*
; CHECK-NEXT: %2 = bitcast i8* %d to i16*
; CHECK-NEXT: %CpyLoad = load i16, i16* %1, align 2
; CHECK-NEXT: store i16 %CpyLoad, i16* %2, align 2
; CHECK-NEXT: ret void
define void @inline_copy(i8* %d, i8* %s) {
  call void @llvm.memcpy.inline.p0i8.p0i8.i64(i8* align 2 %d, i8* align 2 %s, i64 2, i1 false)
  ret void
}

; CHECK-LABEL: define void @empty(
; CHECK-NEXT: ret void
define void @empty(i8* %d, i8* %s) {
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* align 4 %d, i8* align 4 %s, i64 0, i1 false)
  ret void
}

; CHECK-NOT: declare {{.*}}@llvm.memcpy
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
declare void @llvm.memcpy.p0i8.p1i8.i32(i8*, i8 addrspace(1)*, i32, i1)
declare void @llvm.memcpy.inline.p0i8.p0i8.i64(i8*, i8*, i64, i1)
!0 = !{i64 0, i64 4, !1}
!1 = !{!"int", !2}
!2 = !{!"tbaa root"}

