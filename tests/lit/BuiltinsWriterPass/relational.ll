; The OpenCL relational bodies: one comparison each, lanes widened by sign
; extension (vectors) or zero extension (scalars); isinf, isnan and isfinite
; fold under the no-infinities and no-NaNs flags (fast-math=6), the others
; do not. A built-in whose signature its body cannot serve stays declared
; and fails the compile.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s --check-prefix=PLAIN
; RUN: %pxopt -passes='builtins-writer<fast-math=6>' -S %s | FileCheck %s --check-prefix=FAST
; RUN: sed -e 's/^;BAD //' %s | not %pxopt -passes=builtins-writer -S 2>&1 | FileCheck %s --check-prefix=BAD
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.first
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.second
; RUN: diff %t.first %t.second
target triple = "zyt64"

; PLAIN-LABEL: define private i32 @_Z13islessgreaterff(float %x, float %y)
; PLAIN-NEXT: entry:
; PLAIN-NEXT: %0 = fcmp contract one float %x, %y
; PLAIN-NEXT: %1 = zext i1 %0 to i32
; PLAIN-NEXT: ret i32 %1
; PLAIN-LABEL: define private <4 x i32> @_Z10isnotequalDv4_fS_(<4 x float> %x, <4 x float> %y)
; PLAIN: fcmp contract une <4 x float> %x, %y
; PLAIN-NEXT: sext <4 x i1> %{{.*}} to <4 x i32>
; PLAIN: define private i32 @_Z5isinff(float %x) #[[INLINE:[0-9]+]]
; PLAIN: call contract float @llvm.fabs.f32(float %x)
; PLAIN: fcmp contract ogt float %{{.*}}, 0x47EFFFFFE0000000
; PLAIN-LABEL: define private i32 @_Z5isnanf(float %src)
; PLAIN: fcmp contract uno float %src, %src
; PLAIN-LABEL: define private <2 x i64> @_Z7signbitDv2_d(<2 x double> %x)
; PLAIN: and <2 x i64> %{{.*}}, <i64 -9223372036854775808, i64 -9223372036854775808>
; PLAIN: define private i32 @_Z3anyDv2_i(<2 x i32> %x) #[[INLINE]]
; PLAIN-LABEL: define private <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float> %x, <4 x i32> %mask)
; PLAIN: and <4 x i32> %mask, <i32 3, i32 3, i32 3, i32 3>
; PLAIN-LABEL: define private <2 x float> @_Z8shuffle2Dv2_fS_Dv2_j(<2 x float> %x, <2 x float> %y, <2 x i32> %mask)
; PLAIN: and <2 x i32> %mask, <i32 3, i32 3>
; PLAIN: IfBranch:
; PLAIN: ElseBranch:
; PLAIN: attributes #[[INLINE]] = { alwaysinline

; FAST-LABEL: define private i32 @_Z5isinff(float %x)
; FAST-NEXT: entry:
; FAST-NEXT: ret i32 0
; FAST-LABEL: define private i32 @_Z5isnanf(float %src)
; FAST-NEXT: entry:
; FAST-NEXT: ret i32 0
; FAST-LABEL: define private i32 @_Z8isfinitef(float %x)
; FAST-NEXT: entry:
; FAST-NEXT: ret i32 1
; FAST-LABEL: define private i32 @_Z8isnormalf(float %x)
; FAST: and i32

; BAD: Internal error: the built-in _Z6selectfff is still without a body
define spir_kernel void @k(float %a, <4 x float> %v, <2 x double> %d, <2 x i32> %i, <4 x i32> %m, <2 x float> %w, <2 x i32> %wm) {
  %1 = call i32 @_Z13islessgreaterff(float %a, float %a)
  %2 = call <4 x i32> @_Z10isnotequalDv4_fS_(<4 x float> %v, <4 x float> %v)
  %3 = call i32 @_Z5isinff(float %a)
  %4 = call i32 @_Z5isnanf(float %a)
  %5 = call <2 x i64> @_Z7signbitDv2_d(<2 x double> %d)
  %6 = call i32 @_Z3anyDv2_i(<2 x i32> %i)
  %7 = call <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float> %v, <4 x i32> %m)
  %8 = call <2 x float> @_Z8shuffle2Dv2_fS_Dv2_j(<2 x float> %w, <2 x float> %w, <2 x i32> %wm)
  %9 = call i32 @_Z8isfinitef(float %a)
  %10 = call i32 @_Z8isnormalf(float %a)
;BAD  %11 = call float @_Z6selectfff(float %a, float %a, float %a)
  ret void
}

declare i32 @_Z13islessgreaterff(float, float)
declare <4 x i32> @_Z10isnotequalDv4_fS_(<4 x float>, <4 x float>)
declare i32 @_Z5isinff(float)
declare i32 @_Z5isnanf(float)
declare <2 x i64> @_Z7signbitDv2_d(<2 x double>)
declare i32 @_Z3anyDv2_i(<2 x i32>)
declare <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float>, <4 x i32>)
declare <2 x float> @_Z8shuffle2Dv2_fS_Dv2_j(<2 x float>, <2 x float>, <2 x i32>)
declare i32 @_Z8isfinitef(float)
declare i32 @_Z8isnormalf(float)
;BAD declare float @_Z6selectfff(float, float, float)

!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
