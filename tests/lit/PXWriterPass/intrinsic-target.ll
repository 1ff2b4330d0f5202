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
; CHECK: op 155
; CHECK-NEXT: op 304 dest [[K:0:[0-9]+]].x(t5) src [[A:2:[0-9]+]].xxxx(t5), [[A]].yyyy(t5), [[B:2:[0-9]+]].xxxx(t5), [[B]].yyyy(t5) flags 0x0/0x0
; CHECK-NEXT: op 63 dest {{.*}} src [[K]].xxxx(t5), [[B]].xxxx(t5), [[A]].xxxx(t5)
; CHECK-NEXT: op 63 dest {{.*}} src [[K]].xxxx(t5), [[B]].yyyy(t5), [[A]].yyyy(t5)
  %mx = call i64 @llvm.zyt.umax.i64(i64 %a, i64 %b)
; CHECK-NEXT: op 190 dest [[C:0:[0-9]+]].w^0x6(t0) src 15:0x0.xxxx(t0)
; CHECK-NEXT: op 27 dest [[C]].xyz(t0)
  %cr = call <4 x float> @llvm.zyt.cross.v4f32(<4 x float> %v, <4 x float> %w)
; CHECK-NEXT: op 7 dest {{.*}}, 15:0x0.xxxx(t0)
  %dt = call float @llvm.zyt.dot.v2f32(<2 x float> %h, <2 x float> %h)
; CHECK-NEXT: op 200 dest [[Q:0:[0-9]+]].xyzw{{.*}}, 15:0x1.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: op 190 dest [[P:0:[0-9]+]].x(t4) src [[Q]].xxxx(t4)
; CHECK-NEXT: op 200 dest [[Q]].xyzw
; CHECK-NEXT: op 190 dest [[P]].y^0x2(t4) src [[Q]].xxxx(t4)
  %pk = call <2 x i32> @llvm.zyt.pack.v2i32(<8 x float> %e, i32 8)
; CHECK-NEXT: op 190 dest [[W:0:[0-9]+]].xyzw^0x6(t4) src [[PW:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: op 198 dest [[U:0:[0-9]+]].xyzw^0x6(t0) src [[W]].xyzw(t4), 15:0x1.xxxx(t0)
; CHECK-NEXT: op 190 dest [[W]].xyzw^0x6(t4) src [[PW]].yyyy(t4)
; CHECK-NEXT: op 198 dest 0:{{[0-9]+}}.xyzw^0x6(t0) src [[W]].xyzw(t4)
  %up = call <8 x float> @llvm.zyt.unpack.v8f32(<2 x i32> %p, i32 8)
; CHECK-NEXT: op 190 dest {{.*}} src 15:0x80000000.xxxx(t4)
  %br = call i32 @llvm.zyt.bitrev.i32(i32 1)
; CHECK-NEXT: op 5 dest {{.*}}(t0 f0x1)
; CHECK-NEXT: op 5 dest {{.*}}(t4 f0x3)
  %mf = call float @llvm.zyt.madsat.f32(float %x, float %x, float %x)
  %mi = call i32 @llvm.zyt.madsat.i32(i32 %i, i32 %j, i32 %i)
; CHECK-NEXT: op 90 dest {{.*}} src 15:0x8.xxxx(t4), [[J:2:[0-9]+]].xxxx(t4), [[I:2:[0-9]+]].xxxx(t4)
  %bf = call i32 @llvm.zyt.ibfe.i32(i32 %i, i32 %j, i32 8)
  %g = call i32 @llvm.zyt.ugetgroupid(i32 1)
; CHECK-NEXT: op 291
; CHECK-NEXT: op 301
; CHECK-NEXT: op 190
; CHECK-NEXT: op 190
; CHECK-NEXT: op 71 {{.*}} 15:0x80000000.xxxx(t5)
; CHECK-NEXT: op 63 {{.*}} 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: op 63 {{.*}} 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: op 190 dest [[CARRY:0:[0-9]+]].x(t5) src 15:0x0.xxxx(t5)
;   Each of the four words: sum, carry in, carry out, word of the result.
; CHECK-NEXT: op 224 dest [[Y:0:[0-9]+]].x(t5) dest2
; CHECK-NEXT: op 224 dest [[Y]].x(t5) dest2 {{.*}} src [[Y]].xxxx(t5), [[CARRY]].xxxx(t5)
; CHECK-NEXT: op 0 dest [[CARRY]].x(t5)
; CHECK-NEXT: op 190 dest [[R:0:[0-9]+]].x(t5) src [[Y]].xxxx(t5)
;   The high two words are the result.
; CHECK: op 190 dest [[R]].w^0x6(t5) src [[Y]].xxxx(t5)
; CHECK-NEXT: op 190 dest {{.*}}.x(t5) src [[R]].zzzz(t5)
; CHECK-NEXT: op 190 dest {{.*}}.y^0x2(t5) src [[R]].wwww(t5)
  %mh = call i64 @llvm.zyt.umadh.i64(i64 %a, i64 %b, i64 %a)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
