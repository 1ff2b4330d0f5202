; Lifetime marks, stack save and restore and traps mean nothing on the
; target: the calls go with what only they used (the restore of a dropped
; save, the cast feeding a lifetime mark), and so do their declarations
; once no call is left. A declaration that keeps a call stays.
; RUN: %pxopt -passes=zyt-llvm-intrinsic-lower -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @k(
; CHECK-NEXT:  %slot = alloca [4 x i32]
; CHECK-NEXT:  %kept = bitcast [4 x i32]* %slot to i8*
; CHECK-NEXT:  call void @use(i8* %kept)
; CHECK-NEXT:  ret void
define void @k() {
  %slot = alloca [4 x i32]
  %p = bitcast [4 x i32]* %slot to i8*
  call void @llvm.lifetime.start.p0i8(i64 16, i8* %p)
  %saved = call i8* @llvm.stacksave()
  %kept = bitcast [4 x i32]* %slot to i8*
  call void @use(i8* %kept)
  call void @llvm.stackrestore(i8* %saved)
  call void @llvm.lifetime.end.p0i8(i64 16, i8* %p)
  call void @llvm.trap()
  ret void
}

; CHECK-LABEL: define i32 @not_constant(
; CHECK: call i32 @llvm.zyt.max.i32(i32 %x, i32 1)
define i32 @not_constant(i32 %x) {
  %m = call i32 @llvm.zyt.max.i32(i32 %x, i32 1)
  ret i32 %m
}

; CHECK-NOT: declare {{.*}}@llvm.lifetime
; CHECK-NOT: declare {{.*}}@llvm.stack
; CHECK-NOT: declare {{.*}}@llvm.trap
; CHECK: declare i32 @llvm.zyt.max.i32(i32, i32)
declare void @use(i8*)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)
declare i8* @llvm.stacksave()
declare void @llvm.stackrestore(i8*)
declare void @llvm.trap()
declare i32 @llvm.zyt.max.i32(i32, i32)
