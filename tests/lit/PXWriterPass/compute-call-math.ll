; Derivatives, fast rounding, integer abs, the native_/half_ subset and
; memory fences. abs takes its signedness from the last parameter code
; (j unsigned, i and l signed); 64-bit abs writes one pair per op 298.
; half_divide scales both operands by 0.25 when the divisor is huge and the
; dividend not tiny. A fence orders the memories its constant flags name,
; all three when the flags are not constant. A native_ name outside the
; fourteen that reach the writer leaves its kernel without a record.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "math"
; CHECK: log2 [[A:0:[0-9]+]].x(t0), [[F:2:4]].xxxx(t0)
; CHECK-NEXT: div [[A]].x(t0), [[A]].xxxx(t0), 15:0x3fb8aa3b.xxxx(t0)
; CHECK: log2 [[B:0:[0-9]+]].x(t0), [[F]].xxxx(t0)
; CHECK-NEXT: div [[B]].x(t0), [[B]].xxxx(t0), 15:0x40549a78.xxxx(t0)
;   Sine first, cosine second.
; CHECK: sincos [[SIN:0:[0-9]+]].xy^0x2(t0),{{.*}}, 2:6.xyxy(t0)
; CHECK: st.g {{.*}} [[SIN]].xyxy(t0)
; CHECK: sincos{{.*}}, [[COS:0:[0-9]+]].x(t0), [[F]].xxxx(t0)
; CHECK: st.g {{.*}} [[COS]].xxxx(t0)
; CHECK: sincos [[SN:0:[0-9]+]].x(t0), [[CS:0:[0-9]+]].x(t0), [[F]].xxxx(t0)
; CHECK-NEXT: div{{.*}}, [[SN]].xxxx(t0), [[CS]].xxxx(t0)
;   half_divide(f, g).
; CHECK: abs [[SX:0:[0-9]+]].x(t0), [[F]].xxxx(t0)
; CHECK-NEXT: abs [[SY:0:[0-9]+]].x(t0), [[G:2:5]].xxxx(t0)
; CHECK-NEXT: lt [[BIG:0:[0-9]+]].x(t0), 15:0x7e800000.xxxx(t0), [[SY]].xxxx(t0)
; CHECK-NEXT: lt [[SMALL:0:[0-9]+]].x(t0), 15:0x1000000.xxxx(t0), [[SX]].xxxx(t0)
; CHECK-NEXT: and [[BOTH:0:[0-9]+]].x(t0), [[BIG]].xxxx(t0), [[SMALL]].xxxx(t0)
; CHECK-NEXT: sel [[SC:0:[0-9]+]].x(t0), [[BOTH]].xxxx(t0), 15:0x3e800000.xxxx(t0), 15:0x3f800000.xxxx(t0)
; CHECK-NEXT: mul [[SXS:0:[0-9]+]].x(t0), [[F]].xxxx(t0), [[SC]].xxxx(t0)
; CHECK-NEXT: mul [[SYS:0:[0-9]+]].x(t0), [[G]].xxxx(t0), [[SC]].xxxx(t0)
; CHECK-NEXT: rcp [[SYS]].x(t0), [[SYS]].xxxx(t0)
; CHECK-NEXT: mul{{.*}}, [[SXS]].xxxx(t0), [[SYS]].xxxx(t0)
;   abs of int, of uint, of long2.
; CHECK: abs{{.*}}, [[I:2:7]].xxxx(t4)
; CHECK-NEXT: st.g
; CHECK-NEXT: abs{{.*}}, [[I]].xxxx(t5)
; CHECK: abs64 [[L:0:[0-9]+]].x(t4), [[L]].y^0x2(t4), 2:8.xxxx(t4), 2:8.yyyy(t4)
; CHECK-NEXT: abs64 [[L]].z^0x4(t4), [[L]].w^0x6(t4), 2:8.zzzz(t4), 2:8.wwww(t4)
;   Local and global for the constant 3; all three for a variable.
; CHECK: fence flags 0x301100/0x0
; CHECK-NEXT: fence flags 0x701100/0x0
; CHECK-NEXT: ddx.fine{{.*}}, [[F]].xxxx(t0)
; CHECK: round.fast{{.*}}, [[F]].xxxx(t0)

; CHECK-LABEL: record 1 empty

declare float @_Z10native_logf(float)
declare float @_Z12native_log10f(float)
declare float @_Z11native_log2f(float)
declare <2 x float> @_Z10native_sinDv2_f(<2 x float>)
declare float @_Z10native_cosf(float)
declare float @_Z10native_tanf(float)
declare float @_Z11half_divideff(float, float)
declare float @_Z13native_divideff(float, float)
declare float @_Z10half_recipf(float)
declare float @_Z10native_expf(float)
declare i32 @_Z3absi(i32)
declare i32 @_Z3absj(i32)
declare <2 x i64> @_Z3absDv2_l(<2 x i64>)
declare void @_Z9mem_fencej(i32)
declare void @_Z14read_mem_fencej(i32)
declare float @"::VEM:DSXF"(float)
declare float @"VEM::fast_round"(float)
define spir_kernel void @math(float addrspace(1)* %out, <2 x float> addrspace(1)* %v, i32 addrspace(1)* %io, <2 x i64> addrspace(1)* %lo, float %f, float %g, <2 x float> %vf, i32 %i, <2 x i64> %l) {
entry:
  %a = call float @_Z10native_logf(float %f)
  store volatile float %a, float addrspace(1)* %out
  %b = call float @_Z12native_log10f(float %f)
  store volatile float %b, float addrspace(1)* %out
  %c = call <2 x float> @_Z10native_sinDv2_f(<2 x float> %vf)
  store volatile <2 x float> %c, <2 x float> addrspace(1)* %v
  %d = call float @_Z10native_cosf(float %f)
  store volatile float %d, float addrspace(1)* %out
  %e = call float @_Z10native_tanf(float %f)
  store volatile float %e, float addrspace(1)* %out
  %h = call float @_Z11half_divideff(float %f, float %g)
  store volatile float %h, float addrspace(1)* %out
  %ia = call i32 @_Z3absi(i32 %i)
  store volatile i32 %ia, i32 addrspace(1)* %io
  %ua = call i32 @_Z3absj(i32 %i)
  store volatile i32 %ua, i32 addrspace(1)* %io
  %la = call <2 x i64> @_Z3absDv2_l(<2 x i64> %l)
  store volatile <2 x i64> %la, <2 x i64> addrspace(1)* %lo
  call void @_Z9mem_fencej(i32 3)
  call void @_Z14read_mem_fencej(i32 %i)
  %dx = call float @"::VEM:DSXF"(float %f)
  store volatile float %dx, float addrspace(1)* %out
  %fr = call float @"VEM::fast_round"(float %f)
  store volatile float %fr, float addrspace(1)* %out
  ret void
}
define spir_kernel void @unlisted(float addrspace(1)* %out, float %f) {
  %e = call float @_Z10native_expf(float %f)
  store float %e, float addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
