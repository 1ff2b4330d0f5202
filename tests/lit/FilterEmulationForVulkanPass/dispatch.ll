; A sample whose combined image and sampler is loaded becomes a run-time
; dispatch: the image's format picks the emulated formats, the sampler's
; min/max flag picks between the two emulations, and every old use reads
; the phi that joins the three samples. The call keeps its arguments,
; attributes and metadata in each copy.
; RUN: %pxopt -passes=filter-emulation-for-vulkan -S %s | FileCheck %s
target triple = "zyt64"

%image_s2d = type { i32 }
%sampler_s = type { i32 }
%sampledImage_s2d = type { %image_s2d, %sampler_s }

declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d, <2 x float>) #0

; CHECK-LABEL: define <4 x float> @one(
; CHECK:       entry:
; CHECK-NEXT:    %slot = getelementptr [4 x %sampledImage_s2d], [4 x %sampledImage_s2d]* %table, i32 0, i32 %i
; CHECK-NEXT:    %pair = load %sampledImage_s2d, %sampledImage_s2d* %slot
; CHECK-NEXT:    %scaled = fmul <2 x float> %uv, <float 2.000000e+00, float 2.000000e+00>
; CHECK-NEXT:    %image = extractvalue %sampledImage_s2d %pair, 0
; CHECK-NEXT:    %sampler = extractvalue %sampledImage_s2d %pair, 1
; CHECK-NEXT:    %format = call i32 @"VEM::ImageFmt9image_s2d"(%image_s2d %image)
; CHECK-NEXT:    %minMax = call i32 @"VEM::SamplerMinMaxEn9sampler_s"(%sampler_s %sampler)
; CHECK-NEXT:    br label %ifF32Fmt18
; CHECK:       ifF32Fmt18:
; CHECK-NEXT:    [[C18:%.*]] = icmp eq i32 %format, 18
; CHECK-NEXT:    br i1 [[C18]], label %ifMinMaxEn, label %ifF32Fmt34
; CHECK:       ifF32Fmt34:
; CHECK-NEXT:    [[C34:%.*]] = icmp eq i32 %format, 34
; CHECK-NEXT:    br i1 [[C34]], label %ifMinMaxEn, label %ifF32Fmt50
; CHECK:       ifF32Fmt50:
; CHECK-NEXT:    [[C50:%.*]] = icmp eq i32 %format, 50
; CHECK-NEXT:    br i1 [[C50]], label %ifMinMaxEn, label %ifF32Fmt47
; CHECK:       ifF32Fmt47:
; CHECK-NEXT:    [[C47:%.*]] = icmp eq i32 %format, 47
; CHECK-NEXT:    br i1 [[C47]], label %ifMinMaxEn, label %elseNotEmulation
; CHECK:       ifMinMaxEn:
; CHECK-NEXT:    [[M:%.*]] = icmp eq i32 %minMax, 1
; CHECK-NEXT:    br i1 [[M]], label %ifMinMaxEmulation, label %elseIfLinearEmulation
; CHECK:       ifMinMaxEmulation:
; CHECK-NEXT:    [[MINMAX:%.*]] = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.MinMaxFilter."(%sampledImage_s2d %pair, <2 x float> %scaled) #0, !SamplerOffset ![[OFF:[0-9]+]]
; CHECK-NEXT:    br label %splitBB
; CHECK:       elseIfLinearEmulation:
; CHECK-NEXT:    [[LINEAR:%.*]] = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.FilterEmu."(%sampledImage_s2d %pair, <2 x float> %scaled) #0, !SamplerOffset ![[OFF]]
; CHECK-NEXT:    br label %splitBB
; CHECK:       elseNotEmulation:
; CHECK-NEXT:    %t = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %scaled) #0, !SamplerOffset ![[OFF]]
; CHECK-NEXT:    br label %splitBB
; CHECK:       splitBB:
; CHECK-NEXT:    [[JOIN:%.*]] = phi <4 x float> [ [[MINMAX]], %ifMinMaxEmulation ], [ [[LINEAR]], %elseIfLinearEmulation ], [ %t, %elseNotEmulation ]
; CHECK-NEXT:    %r = fadd <4 x float> [[JOIN]], [[JOIN]]
; CHECK-NEXT:    ret <4 x float> %r
define <4 x float> @one([4 x %sampledImage_s2d]* %table, i32 %i, <2 x float> %uv) {
entry:
  %slot = getelementptr [4 x %sampledImage_s2d], [4 x %sampledImage_s2d]* %table, i32 0, i32 %i
  %pair = load %sampledImage_s2d, %sampledImage_s2d* %slot
  %scaled = fmul <2 x float> %uv, <float 2.0, float 2.0>
  %t = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %scaled) #0, !SamplerOffset !0
  %r = fadd <4 x float> %t, %t
  ret <4 x float> %r
}

; Two samples of one image type in one block: each gets its own dispatch
; (the later call of the use list first), the other one inside the first
; one's join block, and both call the same query declarations.
; CHECK-LABEL: define <4 x float> @two(
; CHECK:       call i32 @"VEM::ImageFmt9image_s2d"
; CHECK:       %a = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"
; CHECK:       {{^}}splitBB{{[0-9]+}}:
; CHECK-NEXT:  [[FIRST:%.*]] = phi <4 x float> {{.*}} [ %a, %elseNotEmulation{{[0-9]+}} ]
; CHECK-NEXT:  %image = extractvalue %sampledImage_s2d %pair, 0
; CHECK:       %format = call i32 @"VEM::ImageFmt9image_s2d"(%image_s2d %image)
; CHECK:       {{^}}splitBB:
; CHECK-NEXT:  [[SECOND:%.*]] = phi <4 x float> {{.*}} [ %b, %elseNotEmulation ]
; CHECK-NEXT:  %r = fadd <4 x float> [[FIRST]], [[SECOND]]
define <4 x float> @two(%sampledImage_s2d* %p, <2 x float> %uv) {
  %q = getelementptr %sampledImage_s2d, %sampledImage_s2d* %p, i32 1
  %pair = load %sampledImage_s2d, %sampledImage_s2d* %q
  %a = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %uv) #0
  %b = call <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d"(%sampledImage_s2d %pair, <2 x float> %uv) #0
  %r = fadd <4 x float> %a, %b
  ret <4 x float> %r
}

; One declaration per query and per emulation, the emulations with the
; sample's attributes, the queries nounwind and readonly.
; CHECK:     declare i32 @"VEM::ImageFmt9image_s2d"(%image_s2d) #[[QUERY:[0-9]+]]
; CHECK:     declare i32 @"VEM::SamplerMinMaxEn9sampler_s"(%sampler_s) #[[QUERY]]
; CHECK:     declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.MinMaxFilter."(%sampledImage_s2d, <2 x float>) #0
; CHECK:     declare <4 x float> @"_Z12VEM::Sample.P16sampledImage_s2d.FilterEmu."(%sampledImage_s2d, <2 x float>) #0
; CHECK-NOT: declare
; CHECK:     attributes #0 = { convergent nounwind readonly }
; CHECK:     attributes #[[QUERY]] = { nounwind readonly }

attributes #0 = { convergent nounwind readonly }
!0 = !{!"7"}
