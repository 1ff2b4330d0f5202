; Modules without combined image-sampler globals, or whose sampling calls
; name none of them, are left alone.
; RUN: %pxopt -passes=sampler-index-propagation -S %s | FileCheck %s
; RUN: sed -e 's/^;GLOBAL //' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck %s
; CHECK-NOT: SamplerOffset
target triple = "zyt64"

%samplerImagePair_s2d = type { i32, i32 }
%sampler.arg = type { i32, i32, i32 }
;GLOBAL @single = global %samplerImagePair_s2d zeroinitializer
;GLOBAL @keep = global i8* bitcast (%samplerImagePair_s2d* @single to i8*)

declare i32 @"VEM::GetSamplerIndex"(i8*, i32)
declare <4 x float> @"VEM::Sample._s2d"(%sampler.arg, <2 x float>)

define <4 x float> @main(<2 x float> %c) {
  %i = call i32 @"VEM::GetSamplerIndex"(i8* null, i32 0)
  %s = insertvalue %sampler.arg undef, i32 %i, 2
  %r = call <4 x float> @"VEM::Sample._s2d"(%sampler.arg %s, <2 x float> %c)
  ret <4 x float> %r
}
