; GLSL and Vulkan modules: "l:" marks a relaxed call, found by the plain
; entries and by the "^(l:)?" patterns; "isnan" has no GLSL entry, and "not",
; the vector relations and the sub-group operations have no Vulkan one: those
; stay declared unlisted. asin (the OpenCL body), the texture, matrix and
; relational ones, smoothstep and the sub-group reduction get their bodies.
; RUN: %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins -S %s | FileCheck %s --check-prefix=GLSL --implicit-check-not=pending
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins -S | FileCheck %s --check-prefix=VULKAN --implicit-check-not=pending
target triple = "zyt64"
%m2 = type { [2 x <2 x float>] }
%sampler_s2d = type opaque

; GLSL: define void @glsl_main(
; GLSL-DAG: define private float @"_Z6l:asinf"(
; GLSL-DAG: declare i1 @_Z5isnanf(float)
; GLSL-DAG: define private %m2 @"_Z11l:transpose2m2"(
; GLSL-DAG: define private <4 x float> @"_Z12l:textureLodP11sampler_s2dDv2_ff"(
; GLSL-DAG: define private <4 x float> @"_Z12l:texelFetchP11sampler_s2dDv2_ii"(
; GLSL-DAG: define private <2 x i1> @_Z3notDv2_b(
; GLSL-DAG: define private i1 @_Z5isinff(
; GLSL-DAG: define private <2 x i1> @_Z11greaterThanDv2_fS_(
; GLSL-DAG: define private float @_Z10smoothstepfff(
; GLSL-DAG: define private float @"_Z24VEM::subgroup_reduce_addf"(

; VULKAN: define void @glsl_main(
; VULKAN-DAG: define private float @"_Z6l:asinf"(
; VULKAN-DAG: declare <2 x i1> @_Z3notDv2_b(<2 x i1>)
; VULKAN-DAG: declare <2 x i1> @_Z11greaterThanDv2_fS_(<2 x float>, <2 x float>)
; VULKAN-DAG: define private %m2 @"_Z11l:transpose2m2"(
; VULKAN-DAG: define private <4 x float> @"_Z12l:textureLodP11sampler_s2dDv2_ff"(
; VULKAN-DAG: define private <4 x float> @"_Z12l:texelFetchP11sampler_s2dDv2_ii"(
; VULKAN-DAG: define private i1 @_Z5isinff(
; VULKAN-DAG: define private i1 @_Z5isnanf(
; VULKAN-DAG: declare float @"_Z24VEM::subgroup_reduce_addf"(float)
; VULKAN-DAG: define private float @_Z10smoothstepfff(

define void @glsl_main(float %x, <2 x float> %v, %m2 %m, %sampler_s2d* %s, <2 x i32> %ip) {
  %t = call %m2 @"_Z11l:transpose2m2"(%m2 %m)
  %b = call <4 x float> @"_Z12l:textureLodP11sampler_s2dDv2_ff"(%sampler_s2d* %s, <2 x float> %v, float %x)
  %f4 = call <4 x float> @"_Z12l:texelFetchP11sampler_s2dDv2_ii"(%sampler_s2d* %s, <2 x i32> %ip, i32 0)
  %c = call float @"_Z6l:asinf"(float %x)
  %g2 = call <2 x i1> @_Z11greaterThanDv2_fS_(<2 x float> %v, <2 x float> %v)
  %n2 = call <2 x i1> @_Z3notDv2_b(<2 x i1> %g2)
  %e = call i1 @_Z5isinff(float %c)
  %f = call i1 @_Z5isnanf(float %c)
  %g = select i1 %e, float %c, float %x
  %h = call float @_Z10smoothstepfff(float %g, float %g, float %g)
  %i = call float @"_Z24VEM::subgroup_reduce_addf"(float %h)
  ret void
}

declare %m2 @"_Z11l:transpose2m2"(%m2)
declare <4 x float> @"_Z12l:textureLodP11sampler_s2dDv2_ff"(%sampler_s2d*, <2 x float>, float)
declare <4 x float> @"_Z12l:texelFetchP11sampler_s2dDv2_ii"(%sampler_s2d*, <2 x i32>, i32)
declare float @"_Z6l:asinf"(float)
declare <2 x i1> @_Z3notDv2_b(<2 x i1>)
declare i1 @_Z5isinff(float)
declare i1 @_Z5isnanf(float)
declare <2 x i1> @_Z11greaterThanDv2_fS_(<2 x float>, <2 x float>)
declare float @_Z10smoothstepfff(float, float, float)
declare float @"_Z24VEM::subgroup_reduce_addf"(float)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
