; The GLSL math bodies: one-intrinsic bodies are alwaysinline, "l:" marks
; every instruction of log with mediumPrecision, findMSB of an ivec3 writes
; three unrolled element blocks, findLSB selects -1 for a zero argument,
; mod(vec3, float) calls the scalar mod three times, and quantizeToF16 keeps
; its NaN test under fast-math. A Vulkan module finds the same bodies and
; leaves the OpenCL-only names declared.
; RUN: %pxopt -passes='builtins-writer<fast-math=4294967295>' -S %s | FileCheck %s
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=4294967295>' -S | FileCheck %s --check-prefix=VULKAN
target triple = "zyt64"

; CHECK: define private float @_Z4sqrtf(float %0) #[[INLINE:[0-9]+]]
; CHECK: call fast float @llvm.sqrt.f32(float %0)
; CHECK-LABEL: define private float @"_Z5l:logf"(float %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %0 = call fast float @llvm.log2.f32(float %x) #{{[0-9]+}}, !mediumPrecision
; CHECK-NEXT: %1 = fmul fast float %0, 0x3FE62E4300000000, !mediumPrecision
; CHECK-LABEL: define private <3 x i32> @_Z7findMSBDv3_i(
; CHECK-COUNT-3: call i32 @llvm.zyt.ctlzs.i32(
; CHECK-LABEL: define private i32 @_Z7findLSBi(
; CHECK: %[[B:[0-9]+]] = call i32 @llvm.zyt.flsb.i32(i32 %0)
; CHECK: select i1 %{{[0-9]+}}, i32 -1, i32 %[[B]]
; CHECK-LABEL: define private <3 x float> @_Z3modDv3_ff(
; CHECK-COUNT-3: call {{.*}}float @_Z3modff(
; CHECK-LABEL: define private float @_Z13quantizeToF16f(
; CHECK: %1 = fcmp reassoc ninf nsz arcp contract afn uno float %0, %0
; CHECK: call {{.*}}float @"_Z18VEM::QuantizeToF16f"(float %0)
; CHECK-LABEL: define private float @_Z3modff(
; CHECK: call fast float @llvm.floor.f32(
; CHECK: attributes #[[INLINE]] = { alwaysinline

; VULKAN: define private float @_Z4sqrtf(
; VULKAN: define private <3 x i32> @_Z7findMSBDv3_i(
; VULKAN: declare float @_Z4cbrtf(float)

define void @glsl_main(float %x, <3 x float> %v, <3 x i32> %iv, i32 %i, float* %out) {
  %a = call float @_Z4sqrtf(float %x)
  %b = call float @"_Z5l:logf"(float %a)
  %c = call <3 x i32> @_Z7findMSBDv3_i(<3 x i32> %iv)
  %d = call i32 @_Z7findLSBi(i32 %i)
  %e = call <3 x float> @_Z3modDv3_ff(<3 x float> %v, float %b)
  %f = call float @_Z13quantizeToF16f(float %b)
  %g = call float @_Z4cbrtf(float %f)
  store float %g, float* %out
  ret void
}
declare float @_Z4sqrtf(float)
declare float @"_Z5l:logf"(float)
declare <3 x i32> @_Z7findMSBDv3_i(<3 x i32>)
declare i32 @_Z7findLSBi(i32)
declare <3 x float> @_Z3modDv3_ff(<3 x float>, float)
declare float @_Z13quantizeToF16f(float)
declare float @_Z4cbrtf(float)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
