; The target's own functions: the local pointer of the interleaved and the
; matrix dot products becomes a word index (op 76) addressing its buffer
; in words (scale 4); the "_bt" form sets the matrix product's last
; source; the 8-float result takes components 0 and 4.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "target"
; CHECK: lshr [[Q:0:[0-9]+]].x(t5), [[LF:0:[0-9]+]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: dp.il {{.*}}(t0), [[A:2:5]].xyzw(t0), 20:0.xxxx(t0 i6:{{[0-9]+}} x4), [[A]].xyzw(t0), 15:0x4.xxxx(t5)
; CHECK: lshr{{.*}},{{.*}}, 15:0x2.xxxx(t5)
; CHECK-NEXT: mma.h [[M:0:[0-9]+]].x(t0), {{0:[0-9]+}}.x(t0), [[A]].xyzw(t0), [[A]].xyzw(t0), 20:0.xxxx(t4 i6:{{[0-9]+}} x4), [[B:2:6]].xyxy(t4), [[B]].xyxy(t4), 15:0x1.xxxx(t5)
; CHECK: bitil{{.*}}, [[B]].xyxy(t4), [[B]].xyxy(t4)
declare float @__builtin_VEM_interleavedDotF(<4 x float>, float addrspace(3)*, <4 x float>)
declare <8 x float> @__builtin_VEM_dotF16_m2k4n4_accF32_bt(<4 x float>, <4 x float>, <2 x i32>, <2 x i32>, i32 addrspace(3)*)
declare <2 x i32> @__builtin_VEM_bit_interleave(<2 x i32>, <2 x i32>)
define spir_kernel void @target(float addrspace(1)* %out, <8 x float> addrspace(1)* %o8, <2 x i32> addrspace(1)* %o2, float addrspace(3)* %lf, i32 addrspace(3)* %li, <4 x float> %a, <2 x i32> %b) {
  %d = call float @__builtin_VEM_interleavedDotF(<4 x float> %a, float addrspace(3)* %lf, <4 x float> %a)
  store float %d, float addrspace(1)* %out
  %m = call <8 x float> @__builtin_VEM_dotF16_m2k4n4_accF32_bt(<4 x float> %a, <4 x float> %a, <2 x i32> %b, <2 x i32> %b, i32 addrspace(3)* %li)
  store <8 x float> %m, <8 x float> addrspace(1)* %o8
  %bi = call <2 x i32> @__builtin_VEM_bit_interleave(<2 x i32> %b, <2 x i32> %b)
  store <2 x i32> %bi, <2 x i32> addrspace(1)* %o2
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
