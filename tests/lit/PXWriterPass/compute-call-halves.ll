; The half-precision pseudo-calls, packing and the constant spill address.
; __GetFakeHalf widens each component (op 198 with format 9) after
; clearing the result; of an fptrunc it takes the float itself.
; __GetTrueHalf packs each float (op 353, then op 200 with format 9).
; packToHalf passes 1 as the float 1 for its constant third argument;
; spillToConstant adds its offset to the two-word address (op 1).
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "halves"
; CHECK: mov [[R:0:[0-9]+]].x(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov [[E:0:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: mov [[H:0:[0-9]+]].x(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov [[E]].x(t4), 2:3.xxxx(t4)
; CHECK-NEXT: unpack [[H]].x(t0), [[E]].xxxx(t4), 15:0x9.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov [[R]].x(t0), [[H]].xxxx(t0)
; CHECK: mov [[X:0:[0-9]+]].x(t0), [[V:2:4]].xxxx(t0)
; CHECK-NEXT: halfpack.seed [[P:0:[0-9]+]].x(t4)
; CHECK-NEXT: pack [[P]].x(t4), [[X]].xxxx(t0), 15:0x9.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0)
; CHECK-NEXT: mov [[T:0:[0-9]+]].x(t4), [[P]].xxxx(t4)
; CHECK-NEXT: mov{{.*}}, [[V]].yyyy(t0)
; CHECK-NEXT: halfpack.seed
; CHECK-NEXT: pack
; CHECK-NEXT: mov [[T]].y^0x2(t4)
;   Of an fptrunc (itself translated first): the float, no widening.
; CHECK: pack {{.*}}(t1)
; CHECK: mov [[D:0:[0-9]+]].x(t0), [[F:2:5]].xxxx(t0)
; CHECK-NEXT: st.g {{.*}} [[D]].xxxx(t0)
; CHECK-NEXT: pack{{.*}}, [[F]].xxxx(t0), [[F]].xxxx(t0), 15:0x1.xxxx(t0), [[F]].xxxx(t0)
; CHECK: add.p [[S:0:[0-9]+]].x(t4), [[S]].y^0x2(t4), 2:6.xxxx(t4), 2:6.yyyy(t4), 2:3.xxxx(t4)
; CHECK-NEXT: ld.g{{.*}}, [[S]].yyyy(t4), [[S]].xxxx(t4)
declare float @__GetFakeHalf(i32)
declare <2 x i32> @__GetTrueHalf(<2 x float>)
declare float @__GetFakeHalf.trunc(half)
declare i32 @"::VEM:packToHalf"(float, float, i32, float)
declare i8 addrspace(2)* @"::VEM:spillToConstant"(i8 addrspace(2)*, i32)
define spir_kernel void @halves(float addrspace(1)* %out, <2 x i32> addrspace(1)* %o2, i32 addrspace(1)* %oi, i32 %h, <2 x float> %v, float %f, i8 addrspace(2)* %c) {
  %a = call float @__GetFakeHalf(i32 %h)
  store volatile float %a, float addrspace(1)* %out
  %b = call <2 x i32> @__GetTrueHalf(<2 x float> %v)
  store volatile <2 x i32> %b, <2 x i32> addrspace(1)* %o2
  %t = fptrunc float %f to half
  %d = call float @__GetFakeHalf.trunc(half %t)
  store volatile float %d, float addrspace(1)* %out
  %p = call i32 @"::VEM:packToHalf"(float %f, float %f, i32 1, float %f)
  store volatile i32 %p, i32 addrspace(1)* %oi
  %s = call i8 addrspace(2)* @"::VEM:spillToConstant"(i8 addrspace(2)* %c, i32 %h)
  %sv = load volatile i8, i8 addrspace(2)* %s
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
