; LLVM's intrinsics with expansions of their own: the precise flag of the
; table path, whole-operand copysign, the 16-bit byte swap, a 64-bit
; leading-zero count over both words, narrow counts on the zero-extended
; or bounded word, a constant funnel shift taken modulo 32, the overflow
; forms, and saturating adds of 64-bit and 32-bit elements.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"
declare float @llvm.fma.f32(float, float, float)
declare <4 x float> @llvm.copysign.v4f32(<4 x float>, <4 x float>)
declare i16 @llvm.bswap.i16(i16)
declare i64 @llvm.ctlz.i64(i64, i1)
declare i8 @llvm.cttz.i8(i8, i1)
declare i8 @llvm.ctlz.i8(i8, i1)
declare i32 @llvm.fshl.i32(i32, i32, i32)
declare {i32, i1} @llvm.usub.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.smul.with.overflow.i32(i32, i32)
declare <2 x i64> @llvm.sadd.sat.v2i64(<2 x i64>, <2 x i64>)
declare i32 @llvm.uadd.sat.i32(i32, i32)
define spir_kernel void @k(float %x, float %y, <4 x float> %v, <4 x float> %w, i16 %h, i64 %l, i8 %b, i32 %a, i32 %c, <2 x i64> %p, <2 x i64> %q, i32 addrspace(1)* %o) {
entry:
; CHECK-LABEL: record 0 kernel "k"
; CHECK: label
;   fma: precise unless both reassociation and contraction are allowed.
; CHECK-NEXT: mad {{.*}} precise
; CHECK-NEXT: mad {{.*}}{{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}
  %f0 = call float @llvm.fma.f32(float %x, float %y, float %x)
  %f1 = call reassoc contract float @llvm.fma.f32(float %x, float %y, float %x)
;   copysign: three instructions on the whole vector.
; CHECK-NEXT: and [[Q:0:[0-9]+]].xyzw{{.*}},{{.*}}, 15:0x7fffffff.xxxx(t5)
; CHECK-NEXT: and [[D:0:[0-9]+]].xyzw{{.*}},{{.*}}, 15:0x80000000.xxxx(t5)
; CHECK-NEXT: or [[D]].xyzw{{.*}}, [[Q]].xyzw(t5), [[D]].xyzw(t0)
  %cs = call <4 x float> @llvm.copysign.v4f32(<4 x float> %v, <4 x float> %w)
;   bswap of 16 bits: four instructions.
; CHECK-NEXT: shl
; CHECK-NEXT: lshr
; CHECK-NEXT: or
; CHECK-NEXT: and {{.*}} 15:0xffff.xxxx(t5)
  %bs = call i16 @llvm.bswap.i16(i16 %h)
;   ctlz of 64 bits: the high word's count, else 32 plus the low word's.
; CHECK-NEXT: mov [[L:0:[0-9]+]].y^0x2(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: if [[A:2:[0-9]+]].yyyy(t4)
; CHECK-NEXT: clz [[L]].x(t4), [[A]].yyyy(t4)
; CHECK-NEXT: else
; CHECK-NEXT: clz [[L]].x(t4), [[A]].xxxx(t4)
; CHECK-NEXT: add [[L]].x(t4), [[L]].xxxx(t4), 15:0x20.xxxx(t4)
; CHECK-NEXT: endif
  %lz = call i64 @llvm.ctlz.i64(i64 %l, i1 false)
;   cttz of 8 bits: ones above the value bound the count to 8.
; CHECK-NEXT: or [[T:0:[0-9]+]].x(t5),{{.*}}, 15:0xffffff00.xxxx(t5)
; CHECK-NEXT: lsb{{.*}}, [[T]].xxxx(t5)
  %tz = call i8 @llvm.cttz.i8(i8 %b, i1 false)
;   ctlz of 8 bits: counted on the zero-extended word, less 24.
; CHECK-NEXT: and [[Z:0:[0-9]+]].x(t5),{{.*}}, 15:0xff.xxxx(t5)
; CHECK-NEXT: clz [[C:0:[0-9]+]].x(t9), [[Z]].xxxx(t5)
; CHECK-NEXT: sub [[C]].x(t9), [[C]].xxxx(t9), 15:0x18.xxxx(t5)
  %lz8 = call i8 @llvm.ctlz.i8(i8 %b, i1 false)
;   fshl by the constant 37 shifts by 5; the result is the high word.
; CHECK-NEXT: shl64 0:{{[0-9]+}}.x(t4),{{.*}}, [[LO:2:[0-9]+]].xxxx(t4), [[HI:2:[0-9]+]].xxxx(t4), 15:0x5.xxxx(t4), 15:0x0.xxxx(t4)
  %fs = call i32 @llvm.fshl.i32(i32 %a, i32 %c, i32 37)
;   usub.with.overflow: the difference and an unsigned borrow.
; CHECK-NEXT: sub [[U:0:[0-9]+]].x(t5)
; CHECK-NEXT: lt [[U]].y^0x2(t5)
; CHECK-NEXT: sel [[U]].y^0x2(t5), [[U]].yyyy(t5), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5)
  %us = call {i32, i1} @llvm.usub.with.overflow.i32(i32 %a, i32 %c)
;   smul.with.overflow: set when the high word is not the low word's sign.
; CHECK-NEXT: mul32x2 [[M:0:[0-9]+]].x(t4), [[M]].y^0x2(t4)
; CHECK-NEXT: ashr [[S:0:[0-9]+]].x(t4), [[M]].xxxx(t4), 15:0x1f.xxxx(t5)
; CHECK-NEXT: xor [[M]].y^0x2(t4), [[M]].yyyy(t4), [[S]].xxxx(t4)
; CHECK-NEXT: sel [[M]].y^0x2(t4)
  %sm = call {i32, i1} @llvm.smul.with.overflow.i32(i32 %a, i32 %c)
;   sadd.sat of two 64-bit elements: one whole sequence per element.
; CHECK-NEXT: add64 {{.*}} [[P:2:[0-9]+]].xxxx(t4), [[P]].yyyy(t4)
; CHECK-COUNT-9: {{: (xor|and|lt|sel) }}
; CHECK-NEXT: add64 {{.*}} [[P]].zzzz(t4), [[P]].wwww(t4)
; CHECK-COUNT-9: {{: (xor|and|lt|sel) }}
  %ss = call <2 x i64> @llvm.sadd.sat.v2i64(<2 x i64> %p, <2 x i64> %q)
;   uadd.sat of 32 bits: one saturating add.
; CHECK-NEXT: add {{.*}}(t5 f0x3)
  %ua = call i32 @llvm.uadd.sat.i32(i32 %a, i32 %c)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
