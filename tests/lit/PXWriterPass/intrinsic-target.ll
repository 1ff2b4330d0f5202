; The target's intrinsics: a 64-bit unsigned maximum by compare and two
; selects, cross with component 3 zeroed first, a two-element dot with the
; immediate 0 as third source, packing and unpacking with 8-bit elements,
; a constant bit reverse folded, madsat's destination flags by type, a
; field extract with its sources reversed, a constant group id bound with
; no instruction, and the 128-bit carry chain of a 64-bit umadh.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"
declare i64 @llvm.zyt.umax.i64(i64, i64)
declare <4 x float> @llvm.zyt.cross.v4f32(<4 x float>, <4 x float>)
declare float @llvm.zyt.dot.v2f32(<2 x float>, <2 x float>)
declare <2 x i32> @llvm.zyt.pack.v2i32(<8 x float>, i32)
declare <8 x float> @llvm.zyt.unpack.v8f32(<2 x i32>, i32)
declare i32 @llvm.zyt.bitrev.i32(i32)
declare float @llvm.zyt.madsat.f32(float, float, float)
declare i32 @llvm.zyt.madsat.i32(i32, i32, i32)
declare i32 @llvm.zyt.ibfe.i32(i32, i32, i32)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i64 @llvm.zyt.umadh.i64(i64, i64, i64)
define spir_kernel void @k(i64 %a, i64 %b, <4 x float> %v, <4 x float> %w, <2 x float> %h, <8 x float> %e, <2 x i32> %p, float %x, i32 %i, i32 %j, i64 addrspace(1)* %o) {
entry:
; CHECK-LABEL: record 0 kernel "k"
; CHECK: label
; CHECK-NEXT: lt64 [[K:0:[0-9]+]].x(t5), [[A:2:[0-9]+]].xxxx(t5), [[A]].yyyy(t5), [[B:2:[0-9]+]].xxxx(t5), [[B]].yyyy(t5){{( precise)?( aux| scope| line|$)}}
; CHECK-NEXT: sel{{.*}}, [[K]].xxxx(t5), [[B]].xxxx(t5), [[A]].xxxx(t5)
; CHECK-NEXT: sel{{.*}}, [[K]].xxxx(t5), [[B]].yyyy(t5), [[A]].yyyy(t5)
  %mx = call i64 @llvm.zyt.umax.i64(i64 %a, i64 %b)
; CHECK-NEXT: mov [[C:0:[0-9]+]].w^0x6(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: cross [[C]].xyz(t0)
  %cr = call <4 x float> @llvm.zyt.cross.v4f32(<4 x float> %v, <4 x float> %w)
; CHECK-NEXT: dp2a{{.*}}, 15:0x0.xxxx(t0)
  %dt = call float @llvm.zyt.dot.v2f32(<2 x float> %h, <2 x float> %h)
; CHECK-NEXT: pack [[Q:0:[0-9]+]].xyzw{{.*}}, 15:0x1.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov [[P:0:[0-9]+]].x(t4), [[Q]].xxxx(t4)
; CHECK-NEXT: pack [[Q]].xyzw
; CHECK-NEXT: mov [[P]].y^0x2(t4), [[Q]].xxxx(t4)
  %pk = call <2 x i32> @llvm.zyt.pack.v2i32(<8 x float> %e, i32 8)
; CHECK-NEXT: mov [[W:0:[0-9]+]].xyzw^0x6(t4), [[PW:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: unpack [[U:0:[0-9]+]].xyzw^0x6(t0), [[W]].xyzw(t4), 15:0x1.xxxx(t0)
; CHECK-NEXT: mov [[W]].xyzw^0x6(t4), [[PW]].yyyy(t4)
; CHECK-NEXT: unpack 0:{{[0-9]+}}.xyzw^0x6(t0), [[W]].xyzw(t4)
  %up = call <8 x float> @llvm.zyt.unpack.v8f32(<2 x i32> %p, i32 8)
; CHECK-NEXT: mov{{.*}}, 15:0x80000000.xxxx(t4)
  %br = call i32 @llvm.zyt.bitrev.i32(i32 1)
; CHECK-NEXT: mad {{.*}}(t0 f0x1)
; CHECK-NEXT: mad {{.*}}(t4 f0x3)
  %mf = call float @llvm.zyt.madsat.f32(float %x, float %x, float %x)
  %mi = call i32 @llvm.zyt.madsat.i32(i32 %i, i32 %j, i32 %i)
; CHECK-NEXT: bfe.s{{.*}}, 15:0x8.xxxx(t4), [[J:2:[0-9]+]].xxxx(t4), [[I:2:[0-9]+]].xxxx(t4)
  %bf = call i32 @llvm.zyt.ibfe.i32(i32 %i, i32 %j, i32 8)
  %g = call i32 @llvm.zyt.ugetgroupid(i32 1)
; CHECK-NEXT: mul64
; CHECK-NEXT: mulhi64
; CHECK-NEXT: mov
; CHECK-NEXT: mov
; CHECK-NEXT: and {{.*}} 15:0x80000000.xxxx(t5)
; CHECK-NEXT: sel {{.*}} 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: sel {{.*}} 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[CARRY:0:[0-9]+]].x(t5), 15:0x0.xxxx(t5)
;   Each of the four words: sum, carry in, carry out, word of the result.
; CHECK-NEXT: addc [[Y:0:[0-9]+]].x(t5), 
; CHECK-NEXT: addc [[Y]].x(t5),{{.*}}, [[Y]].xxxx(t5), [[CARRY]].xxxx(t5)
; CHECK-NEXT: add [[CARRY]].x(t5)
; CHECK-NEXT: mov [[R:0:[0-9]+]].x(t5), [[Y]].xxxx(t5)
;   The high two words are the result.
; CHECK: mov [[R]].w^0x6(t5), [[Y]].xxxx(t5)
; CHECK-NEXT: mov {{.*}}.x(t5), [[R]].zzzz(t5)
; CHECK-NEXT: mov {{.*}}.y^0x2(t5), [[R]].wwww(t5)
  %mh = call i64 @llvm.zyt.umadh.i64(i64 %a, i64 %b, i64 %a)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
