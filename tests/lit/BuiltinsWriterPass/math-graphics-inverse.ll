; The GLSL inverse functions: asin, acos and atan2 share the OpenCL bodies
; (clamped under no-NaNs), asinh, acosh and atanh are the formulas on log,
; acosh and atanh always inlined; the "l:" forms get bodies too. A Vulkan
; module finds the same bodies. Nothing stays pending.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins -S %s 2>&1 | FileCheck %s --implicit-check-not=pending
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=4294967295>' -print-pending-builtins -S 2>&1 | FileCheck %s --check-prefix=VULKAN --implicit-check-not=pending
target triple = "zyt64"

; CHECK-LABEL: define private float @_Z4asinf(float %src) {
; CHECK-NOT: llvm.minnum
; CHECK: call contract float @llvm.fabs.f32(
; CHECK: fcmp contract ogt float
; CHECK-LABEL: define private <2 x float> @_Z4acosDv2_f(
; CHECK-LABEL: define private float @_Z5atan2ff(
; CHECK: %atanRet = alloca float
; CHECK: define private float @"_Z7l:atan2ff"(
; CHECK: fdiv contract float {{.*}} !mediumPrecision
; CHECK-LABEL: define private float @_Z5asinhf(float %src) {
; CHECK: call {{.*}}float @_Z3logf(
; CHECK: define private float @_Z5acoshf(float %src) #[[INLINE:[0-9]+]]
; CHECK: define private float @_Z5atanhf(float %src) #[[INLINE]]
; CHECK: fdiv contract float
; CHECK: define private half @"_Z7l:acoshDh"(half %src) #[[INLINE]]
; CHECK: %floatSrc = alloca float
; CHECK: attributes #[[INLINE]] = { alwaysinline }

; VULKAN-LABEL: define private float @_Z4asinf(float %src)
; VULKAN: call fast float @llvm.minnum.f32(
; VULKAN: call fast float @llvm.maxnum.f32(
; VULKAN: define private float @_Z5asinhf(
; VULKAN: define private float @_Z5atanhf(

define void @glsl_main(float %x, <2 x float> %v, half %h, float* %out) {
  %a = call float @_Z4asinf(float %x)
  %b = call <2 x float> @_Z4acosDv2_f(<2 x float> %v)
  %b0 = extractelement <2 x float> %b, i32 0
  %c = call float @_Z5atan2ff(float %a, float %b0)
  %d = call float @"_Z7l:atan2ff"(float %c, float %x)
  %e = call float @_Z5asinhf(float %d)
  %f = call float @_Z5acoshf(float %e)
  %g = call float @_Z5atanhf(float %f)
  %hh = call half @"_Z7l:acoshDh"(half %h)
  %hf = fpext half %hh to float
  %s = fadd float %g, %hf
  store float %s, float* %out
  ret void
}
declare float @_Z4asinf(float)
declare <2 x float> @_Z4acosDv2_f(<2 x float>)
declare float @_Z5atan2ff(float, float)
declare float @"_Z7l:atan2ff"(float, float)
declare float @_Z5asinhf(float)
declare float @_Z5acoshf(float)
declare float @_Z5atanhf(float)
declare half @"_Z7l:acoshDh"(half)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
