; Samples the pass leaves as they are: a combined image and sampler that is
; a constant, an argument, or an instruction computed from no instruction
; (its first operand an argument or a constant); a call of an emulation
; already made; a call that does not name a sampling function although it
; passes one; and calls of functions that only look like samples
; ("VEM::SampleLOD" is a level-of-detail query). No module-level
; declaration is added for any of them.
; RUN: %pxopt -passes=filter-emulation-for-vulkan -S %s > %t
; RUN: FileCheck %s --input-file=%t
; RUN: FileCheck %s --input-file=%t --check-prefix=NONE
target triple = "zyt64"

%image_s2d = type { i32 }
%sampler_s = type { i32 }
%sampledImage_s2d = type { %image_s2d, %sampler_s }

@pairs = global [2 x %sampledImage_s2d] zeroinitializer

declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d, <2 x float>)
declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.FilterEmu."(%sampledImage_s2d, <2 x float>)
declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.MinMaxFilter."(%sampledImage_s2d, <2 x float>)
declare <2 x float> @"_Z14VEM::SampleLODP16sampledImage_s2d"(%sampledImage_s2d, <2 x float>)
declare <4 x float> @takesSampler(<4 x float> (%sampledImage_s2d, <2 x float>)*, %sampledImage_s2d)

; NONE-NOT: ifF32Fmt
; NONE-NOT: VEM::ImageFmt
; NONE-NOT: VEM::SamplerMinMaxEn
; NONE-NOT: splitBB

; CHECK-LABEL: define <4 x float> @kept(
; CHECK-NEXT: %c = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d zeroinitializer, <2 x float> %uv)
; CHECK-NEXT: %a = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %arg, <2 x float> %uv)
; CHECK-NEXT: %fromGlobal = load %sampledImage_s2d, %sampledImage_s2d* getelementptr
; CHECK-NEXT: %g = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %fromGlobal, <2 x float> %uv)
; CHECK-NEXT: %fromArgument = load %sampledImage_s2d, %sampledImage_s2d* %p
; CHECK-NEXT: %l = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %fromArgument, <2 x float> %uv)
define <4 x float> @kept(%sampledImage_s2d %arg, %sampledImage_s2d* %p, <2 x float> %uv) {
  %c = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d zeroinitializer, <2 x float> %uv)
  %a = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %arg, <2 x float> %uv)
  %fromGlobal = load %sampledImage_s2d, %sampledImage_s2d* getelementptr ([2 x %sampledImage_s2d], [2 x %sampledImage_s2d]* @pairs, i32 0, i32 1)
  %g = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %fromGlobal, <2 x float> %uv)
  %fromArgument = load %sampledImage_s2d, %sampledImage_s2d* %p
  %l = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %fromArgument, <2 x float> %uv)
  %r1 = fadd <4 x float> %c, %a
  %r2 = fadd <4 x float> %g, %l
  %r = fadd <4 x float> %r1, %r2
  ret <4 x float> %r
}

; CHECK-LABEL: define <4 x float> @notSamples(
; CHECK-NEXT: %q = getelementptr %sampledImage_s2d, %sampledImage_s2d* %p, i32 1
; CHECK-NEXT: %pair = load %sampledImage_s2d, %sampledImage_s2d* %q
; CHECK-NEXT: %e = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.FilterEmu."(%sampledImage_s2d %pair, <2 x float> %uv)
; CHECK-NEXT: %m = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.MinMaxFilter."(%sampledImage_s2d %pair, <2 x float> %uv)
; CHECK-NEXT: %lod = call <2 x float> @"_Z14VEM::SampleLODP16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %uv)
; CHECK-NEXT: %passed = call <4 x float> @takesSampler(<4 x float> (%sampledImage_s2d, <2 x float>)* @"_Z12VEM::Sample.P16sampledImage_s2d", %sampledImage_s2d %pair)
define <4 x float> @notSamples(%sampledImage_s2d* %p, <2 x float> %uv) {
  %q = getelementptr %sampledImage_s2d, %sampledImage_s2d* %p, i32 1
  %pair = load %sampledImage_s2d, %sampledImage_s2d* %q
  %e = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.FilterEmu."(%sampledImage_s2d %pair, <2 x float> %uv)
  %m = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.MinMaxFilter."(%sampledImage_s2d %pair, <2 x float> %uv)
  %lod = call <2 x float> @"_Z14VEM::SampleLODP16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %uv)
  %passed = call <4 x float> @takesSampler(<4 x float> (%sampledImage_s2d, <2 x float>)* @"_Z12VEM::Sample.P16sampledImage_s2d", %sampledImage_s2d %pair)
  %s1 = fadd <4 x float> %e, %m
  %s2 = fadd <4 x float> %s1, %passed
  ret <4 x float> %s2
}
