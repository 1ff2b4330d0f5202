; Texel fetches whose integer coordinate is converted from floats call the
; ".fCoord" variant with the float coordinate (the conversions go with the
; old call); ".NN" and ".LOD" are added only where the name lacks them,
; right after "VEM::Sample" (the length in front of the name stays as it
; was). Coordinates from doubles or from integer arithmetic, and buffer and
; cube-array samplers, stay.
; RUN: %pxopt -passes=simplify-glsl-lib-functions -S %s | FileCheck %s
target triple = "zyt64"

%sampler_s2d = type opaque
%sampler_sb = type opaque
%sampler_IcA = type opaque

declare <4 x float> @"_Z41VEM::Sample.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d*, <2 x i32>, i32)
declare <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d*, i32, i32)
declare <4 x float> @"_Z44VEM::Sample.NN.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d*, i32, i32)
declare <4 x float> @"_Z36VEM::Sample.texelFetch.P10sampler_sb"(%sampler_sb*, i32, i32)
declare <4 x float> @"_Z36VEM::Sample.ImageLoad.P11sampler_IcA"(%sampler_IcA*, i32, i32)

; CHECK-LABEL: define <4 x float> @vector(
; CHECK:      [[X:%.*]] = insertelement <2 x float> undef, float %u, i32 0
; CHECK-NEXT: [[XY:%.*]] = insertelement <2 x float> [[X]], float %v, i32 1
; CHECK-NEXT: %t = call <4 x float> @"_Z41VEM::Sample.fCoord.NN.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, <2 x float> [[XY]], i32 0)
define <4 x float> @vector(%sampler_s2d* %s, float %u, float %v) {
  %iu = fptosi float %u to i32
  %iv = fptoui float %v to i32
  %c0 = insertelement <2 x i32> undef, i32 %iu, i64 0
  %c1 = insertelement <2 x i32> %c0, i32 %iv, i64 1
  %t = call <4 x float> @"_Z41VEM::Sample.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, <2 x i32> %c1, i32 0)
  ret <4 x float> %t
}

; CHECK-LABEL: define <4 x float> @names(
; CHECK-NEXT: %a = call <4 x float> @"_Z37VEM::Sample.fCoord.NN.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, float %u, i32 1)
; CHECK-NEXT: %b = call <4 x float> @"_Z44VEM::Sample.fCoord.NN.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, float %u, i32 2)
define <4 x float> @names(%sampler_s2d* %s, float %u) {
  %iu = fptosi float %u to i32
  %a = call <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %iu, i32 1)
  %b = call <4 x float> @"_Z44VEM::Sample.NN.LOD.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %iu, i32 2)
  %r = fadd <4 x float> %a, %b
  ret <4 x float> %r
}

; CHECK-LABEL: define <4 x float> @kept(
; CHECK: call <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %id, i32 0)
; CHECK: call <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %sum, i32 0)
; CHECK: call <4 x float> @"_Z36VEM::Sample.texelFetch.P10sampler_sb"(%sampler_sb* %b, i32 %iu, i32 0)
; CHECK: call <4 x float> @"_Z36VEM::Sample.ImageLoad.P11sampler_IcA"(%sampler_IcA* %c, i32 %iu, i32 0)
define <4 x float> @kept(%sampler_s2d* %s, %sampler_sb* %b, %sampler_IcA* %c, double %d, float %u) {
  %id = fptosi double %d to i32
  %t1 = call <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %id, i32 0)
  %iu = fptosi float %u to i32
  %sum = add i32 %iu, 1
  %t2 = call <4 x float> @"_Z37VEM::Sample.texelFetch.P11sampler_s2d"(%sampler_s2d* %s, i32 %sum, i32 0)
  %t3 = call <4 x float> @"_Z36VEM::Sample.texelFetch.P10sampler_sb"(%sampler_sb* %b, i32 %iu, i32 0)
  %t4 = call <4 x float> @"_Z36VEM::Sample.ImageLoad.P11sampler_IcA"(%sampler_IcA* %c, i32 %iu, i32 0)
  %r1 = fadd <4 x float> %t1, %t2
  %r2 = fadd <4 x float> %t3, %t4
  %r = fadd <4 x float> %r1, %r2
  ret <4 x float> %r
}
