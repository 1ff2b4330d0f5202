; A sampling coordinate clamped to [0, size - 1], size from the texture,
; becomes the coordinate itself, for scalars and vectors alike.
; RUN: %pxopt -passes=pre-serialization-module-update -S %s | FileCheck %s
;
; Any other lower bound or offset, a size from elsewhere, or a stage that
; the simplification does not cover leaves the clamp.
; RUN: sed -e 's/max.v2i32(<2 x i32> %c, <2 x i32> zeroinitializer)/max.v2i32(<2 x i32> %c, <2 x i32> <i32 1, i32 1>)/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
; RUN: sed -e 's/<i32 -1, i32 -1>/<i32 -1, i32 -2>/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
; RUN: sed -e 's/call <2 x i32> @"VEM::SampleDim._s2d"/call <2 x i32> @other/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
; RUN: sed -e 's/"Fragment"/"Geometry"/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
target triple = "zyt64"

%sampler.arg = type { i32, i32, i32 }

declare <2 x i32> @llvm.zyt.max.v2i32(<2 x i32>, <2 x i32>)
declare <2 x i32> @llvm.zyt.min.v2i32(<2 x i32>, <2 x i32>)
declare i32 @llvm.zyt.max.i32(i32, i32)
declare i32 @llvm.zyt.min.i32(i32, i32)
declare <2 x i32> @"VEM::SampleDim._s2d"(%sampler.arg)
declare <2 x i32> @other(%sampler.arg)
declare i32 @"VEM::SampleDim._s1d"(%sampler.arg)
declare <4 x float> @"VEM::Sample.Fetch._s2d"(%sampler.arg, <2 x i32>)
declare <4 x float> @"VEM::Sample.Fetch._s1d"(%sampler.arg, i32)

; CHECK-LABEL: define <4 x float> @glsl_main(
; CHECK: call <4 x float> @"VEM::Sample.Fetch._s2d"(%sampler.arg %s, <2 x i32> %c)
; CHECK: call <4 x float> @"VEM::Sample.Fetch._s1d"(%sampler.arg %s, i32 %x)
; KEEP: call <4 x float> @"VEM::Sample.Fetch._s2d"(%sampler.arg %s, <2 x i32> %clamped)
define <4 x float> @glsl_main(%sampler.arg %s, <2 x i32> %c, i32 %x) {
  %size = call <2 x i32> @"VEM::SampleDim._s2d"(%sampler.arg %s)
  %last = add <2 x i32> %size, <i32 -1, i32 -1>
  %low = call <2 x i32> @llvm.zyt.max.v2i32(<2 x i32> %c, <2 x i32> zeroinitializer)
  %clamped = call <2 x i32> @llvm.zyt.min.v2i32(<2 x i32> %low, <2 x i32> %last)
  %r = call <4 x float> @"VEM::Sample.Fetch._s2d"(%sampler.arg %s, <2 x i32> %clamped)
  %size1 = call i32 @"VEM::SampleDim._s1d"(%sampler.arg %s)
  %last1 = add i32 %size1, -1
  %low1 = call i32 @llvm.zyt.max.i32(i32 %x, i32 0)
  %clamped1 = call i32 @llvm.zyt.min.i32(i32 %low1, i32 %last1)
  %r1 = call <4 x float> @"VEM::Sample.Fetch._s1d"(%sampler.arg %s, i32 %clamped1)
  %sum = fadd <4 x float> %r, %r1
  ret <4 x float> %sum
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
