; Samples take their combined image and sampler by pointer: the image and
; the sampler are then the pair's first two members, loaded through it.
; A pointer to an opaque combined type has no members to take and the
; sample stays.
; RUN: %pxopt -passes=filter-emulation-for-vulkan -S %s | FileCheck %s
target triple = "zyt64"

%samplerImagePair_s2d = type { i32, i32 }
%sampler_s2d = type opaque

declare <4 x float> @"_Z40VEM::Sample.Offset.P20samplerImagePair_s2d"(%samplerImagePair_s2d*, <2 x float>, i32) #0
declare <4 x float> @"_Z31VEM::Sample.Offset.P11sampler_s2d"(%sampler_s2d*, <2 x float>, i32) #0

; CHECK-LABEL: define <4 x float> @pair(
; CHECK:      %slot = getelementptr %samplerImagePair_s2d, %samplerImagePair_s2d* %base, i32 %i
; CHECK-NEXT: %image.addr = getelementptr inbounds %samplerImagePair_s2d, %samplerImagePair_s2d* %slot, i32 0, i32 0
; CHECK-NEXT: %image = load i32, i32* %image.addr, align 4
; CHECK-NEXT: %sampler.addr = getelementptr inbounds %samplerImagePair_s2d, %samplerImagePair_s2d* %slot, i32 0, i32 1
; CHECK-NEXT: %sampler = load i32, i32* %sampler.addr, align 4
; CHECK-NEXT: %format = call i32 @"VEM::ImageFmtj"(i32 %image)
; CHECK-NEXT: %minMax = call i32 @"VEM::SamplerMinMaxEnj"(i32 %sampler)
; CHECK-NEXT: br label %ifF32Fmt18
; CHECK:      ifMinMaxEmulation:
; CHECK-NEXT: call <4 x float> @"_Z40VEM::Sample.Offset.P20samplerImagePair_s2d.MinMaxFilter."(%samplerImagePair_s2d* %slot, <2 x float> %uv, i32 0)
; CHECK:      elseIfLinearEmulation:
; CHECK-NEXT: call <4 x float> @"_Z40VEM::Sample.Offset.P20samplerImagePair_s2d.FilterEmu."(%samplerImagePair_s2d* %slot, <2 x float> %uv, i32 0)
; CHECK:      elseNotEmulation:
; CHECK-NEXT: %t = call <4 x float> @"_Z40VEM::Sample.Offset.P20samplerImagePair_s2d"(%samplerImagePair_s2d* %slot, <2 x float> %uv, i32 0)
; CHECK:      splitBB:
; CHECK-NEXT: [[JOIN:%.*]] = phi <4 x float>
; CHECK-NEXT: ret <4 x float> [[JOIN]]
define <4 x float> @pair(%samplerImagePair_s2d** %table, i32 %i, <2 x float> %uv) {
  %base = load %samplerImagePair_s2d*, %samplerImagePair_s2d** %table
  %slot = getelementptr %samplerImagePair_s2d, %samplerImagePair_s2d* %base, i32 %i
  %t = call <4 x float> @"_Z40VEM::Sample.Offset.P20samplerImagePair_s2d"(%samplerImagePair_s2d* %slot, <2 x float> %uv, i32 0) #0
  ret <4 x float> %t
}

; CHECK-LABEL: define <4 x float> @opaque(
; CHECK-NEXT:  %raw = load i8*, i8** %table
; CHECK-NEXT:  %slot = bitcast i8* %raw to %sampler_s2d*
; CHECK-NEXT:  %t = call <4 x float> @"_Z31VEM::Sample.Offset.P11sampler_s2d"(%sampler_s2d* %slot, <2 x float> %uv, i32 0)
; CHECK-NEXT:  ret <4 x float> %t
define <4 x float> @opaque(i8** %table, <2 x float> %uv) {
  %raw = load i8*, i8** %table
  %slot = bitcast i8* %raw to %sampler_s2d*
  %t = call <4 x float> @"_Z31VEM::Sample.Offset.P11sampler_s2d"(%sampler_s2d* %slot, <2 x float> %uv, i32 0) #0
  ret <4 x float> %t
}

attributes #0 = { convergent nounwind readonly }
