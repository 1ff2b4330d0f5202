; Target intrinsics with constant arguments fold to what the shader core
; computes: min/max signed or unsigned per element; flsb of 0 is the bit
; width, ftb and ctlzs of 0 (and ctlzs of -1) all ones; rsqrt as IEEE
; reciprocal square root (-0 gives -inf, negatives NaN, +inf gives +0);
; frac is x - floor(x), also for negative values; atan rounded once; dot
; as an exact sum rounded once.
; RUN: %pxopt -passes=zyt-llvm-intrinsic-lower -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @integers(
; CHECK-NEXT: store volatile i32 1, i32* %out
; CHECK-NEXT: store volatile i32 -1, i32* %out
; CHECK-NEXT: store volatile i32 -1, i32* %out
; CHECK-NEXT: store volatile i32 1, i32* %out
; CHECK-NEXT: store volatile <2 x i32> <i32 1, i32 -5>, <2 x i32>* %vout
; CHECK-NEXT: store volatile <2 x i32> <i32 -1, i32 7>, <2 x i32>* %vout
; CHECK-NEXT: store volatile i32 32, i32* %out
; CHECK-NEXT: store volatile i32 3, i32* %out
; CHECK-NEXT: store volatile i32 -1, i32* %out
; CHECK-NEXT: store volatile i32 3, i32* %out
; CHECK-NEXT: store volatile i32 -1, i32* %out
; CHECK-NEXT: store volatile i32 -1, i32* %out
; CHECK-NEXT: store volatile i32 31, i32* %out
; CHECK-NEXT: store volatile i32 31, i32* %out
; CHECK-NEXT: store volatile <2 x i16> <i16 16, i16 0>, <2 x i16>* %hout
; CHECK-NEXT: ret void
define void @integers(i32* %out, <2 x i32>* %vout, <2 x i16>* %hout) {
  %max = call i32 @llvm.zyt.max.i32(i32 -1, i32 1)
  store volatile i32 %max, i32* %out
  %umax = call i32 @llvm.zyt.umax.i32(i32 -1, i32 1)
  store volatile i32 %umax, i32* %out
  %min = call i32 @llvm.zyt.min.i32(i32 -1, i32 1)
  store volatile i32 %min, i32* %out
  %umin = call i32 @llvm.zyt.umin.i32(i32 -1, i32 1)
  store volatile i32 %umin, i32* %out
  %vmax = call <2 x i32> @llvm.zyt.max.v2i32(<2 x i32> <i32 -1, i32 -5>, <2 x i32> <i32 1, i32 -7>)
  store volatile <2 x i32> %vmax, <2 x i32>* %vout
  %vumax = call <2 x i32> @llvm.zyt.umax.v2i32(<2 x i32> <i32 -1, i32 3>, <2 x i32> <i32 1, i32 7>)
  store volatile <2 x i32> %vumax, <2 x i32>* %vout
  %flsb0 = call i32 @llvm.zyt.flsb.i32(i32 0)
  store volatile i32 %flsb0, i32* %out
  %flsb8 = call i32 @llvm.zyt.flsb.i32(i32 8)
  store volatile i32 %flsb8, i32* %out
  %ftb0 = call i32 @llvm.zyt.ftb.i32(i32 0)
  store volatile i32 %ftb0, i32* %out
  %ftb8 = call i32 @llvm.zyt.ftb.i32(i32 8)
  store volatile i32 %ftb8, i32* %out
  %ctlzs0 = call i32 @llvm.zyt.ctlzs.i32(i32 0)
  store volatile i32 %ctlzs0, i32* %out
  %ctlzsm1 = call i32 @llvm.zyt.ctlzs.i32(i32 -1)
  store volatile i32 %ctlzsm1, i32* %out
  %ctlzsm2 = call i32 @llvm.zyt.ctlzs.i32(i32 -2)
  store volatile i32 %ctlzsm2, i32* %out
  %ctlzs1 = call i32 @llvm.zyt.ctlzs.i32(i32 1)
  store volatile i32 %ctlzs1, i32* %out
  %vflsb = call <2 x i16> @llvm.zyt.flsb.v2i16(<2 x i16> <i16 0, i16 1>)
  store volatile <2 x i16> %vflsb, <2 x i16>* %hout
  ret void
}

; CHECK-LABEL: define void @floats(
; CHECK-NEXT: store volatile float 5.000000e-01, float* %out
; CHECK-NEXT: store volatile float 0xFFF8000000000000, float* %out
; CHECK-NEXT: store volatile float 0x7FF0000000000000, float* %out
; CHECK-NEXT: store volatile float 0xFFF0000000000000, float* %out
; CHECK-NEXT: store volatile float 0.000000e+00, float* %out
; CHECK-NEXT: store volatile float 7.500000e-01, float* %out
; CHECK-NEXT: store volatile float 2.500000e-01, float* %out
; CHECK-NEXT: store volatile float 0.000000e+00, float* %out
; CHECK-NEXT: store volatile double 0x7FF8000000000000, double* %dout
; CHECK-NEXT: store volatile float 0x3FE921FB60000000, float* %out
; CHECK-NEXT: store volatile double 0x3FE921FB54442D18, double* %dout
; CHECK-NEXT: store volatile float 3.200000e+01, float* %out
; CHECK-NEXT: store volatile float 1.200000e+01, float* %out
; CHECK-NEXT: ret void
define void @floats(float* %out, double* %dout) {
  %r4 = call float @llvm.zyt.rsqrt.f32(float 4.0)
  store volatile float %r4, float* %out
  %rneg = call float @llvm.zyt.rsqrt.f32(float -4.0)
  store volatile float %rneg, float* %out
  %rzero = call float @llvm.zyt.rsqrt.f32(float 0.0)
  store volatile float %rzero, float* %out
  %rnegzero = call float @llvm.zyt.rsqrt.f32(float -0.0)
  store volatile float %rnegzero, float* %out
  %rinf = call float @llvm.zyt.rsqrt.f32(float 0x7FF0000000000000)
  store volatile float %rinf, float* %out
  %fneg = call float @llvm.zyt.frac.f32(float -1.25)
  store volatile float %fneg, float* %out
  %fpos = call float @llvm.zyt.frac.f32(float 1.25)
  store volatile float %fpos, float* %out
  %fhuge = call float @llvm.zyt.frac.f32(float 0x4500000000000000)
  store volatile float %fhuge, float* %out
  %finf = call double @llvm.zyt.frac.f64(double 0x7FF0000000000000)
  store volatile double %finf, double* %dout
  %atan = call float @llvm.zyt.atan.f32(float 1.0)
  store volatile float %atan, float* %out
  %datan = call double @llvm.zyt.atan.f64(double 1.0)
  store volatile double %datan, double* %dout
  %dot = call float @llvm.zyt.dot.v3f32(<3 x float> <float 1.0, float 2.0, float 3.0>, <3 x float> <float 4.0, float 5.0, float 6.0>)
  store volatile float %dot, float* %out
  %prod = call float @llvm.zyt.dot.f32(float 3.0, float 4.0)
  store volatile float %prod, float* %out
  ret void
}

; CHECK-NOT: declare
declare i32 @llvm.zyt.max.i32(i32, i32)
declare i32 @llvm.zyt.umax.i32(i32, i32)
declare i32 @llvm.zyt.min.i32(i32, i32)
declare i32 @llvm.zyt.umin.i32(i32, i32)
declare <2 x i32> @llvm.zyt.max.v2i32(<2 x i32>, <2 x i32>)
declare <2 x i32> @llvm.zyt.umax.v2i32(<2 x i32>, <2 x i32>)
declare i32 @llvm.zyt.flsb.i32(i32)
declare <2 x i16> @llvm.zyt.flsb.v2i16(<2 x i16>)
declare i32 @llvm.zyt.ftb.i32(i32)
declare i32 @llvm.zyt.ctlzs.i32(i32)
declare float @llvm.zyt.rsqrt.f32(float)
declare float @llvm.zyt.frac.f32(float)
declare double @llvm.zyt.frac.f64(double)
declare float @llvm.zyt.atan.f32(float)
declare double @llvm.zyt.atan.f64(double)
declare float @llvm.zyt.dot.v3f32(<3 x float>, <3 x float>)
declare float @llvm.zyt.dot.f32(float, float)
