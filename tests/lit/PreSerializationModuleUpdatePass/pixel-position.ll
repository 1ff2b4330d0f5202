; Sampling at the integer pixel position samples at level 0 with the float
; x and y of the fragment coordinate; the new call keeps the old one's mark.
; RUN: %pxopt -passes=pre-serialization-module-update -S %s | FileCheck %s
;
; Without the getter in the module, or from another vector, nothing changes.
; RUN: sed -e '/^declare .*GetFragCoord/d' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
; RUN: sed -e 's/<4 x float>\* @gl_FragCoord$/<4 x float>* @other/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck --check-prefix=KEEP %s
target triple = "zyt64"

@gl_FragCoord = global <4 x float> zeroinitializer
@other = global <4 x float> zeroinitializer

declare <4 x float> @"VEM::GetFragCoord"()
declare <4 x float> @"VEM::Sample.Fetch._s2d"(i32, <2 x i32>, i32, float)

; CHECK-LABEL: define <4 x float> @glsl_main(
; CHECK: %f = load <4 x float>, <4 x float>* @gl_FragCoord
; CHECK: [[XY:%.*]] = shufflevector <4 x float> %f, <4 x float> undef, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT: [[R:%.*]] = call <4 x float> @"VEM::Sample.Fetch._s2d.NN.LOD."(i32 %s, <2 x float> [[XY]], i32 3, float 0.000000e+00), !mediumPrecision
; CHECK-NEXT: ret <4 x float> [[R]]
; CHECK: declare <4 x float> @"VEM::Sample.Fetch._s2d.NN.LOD."(i32, <2 x float>, i32, float) #[[A:[0-9]+]]
; CHECK: attributes #[[A]] = { nounwind readonly }
; KEEP: call <4 x float> @"VEM::Sample.Fetch._s2d"(i32 %s, <2 x i32> %c, i32 3, float 2.000000e+00)
define <4 x float> @glsl_main(i32 %s) {
  %f = load <4 x float>, <4 x float>* @gl_FragCoord
  %x = extractelement <4 x float> %f, i32 0
  %y = extractelement <4 x float> %f, i32 1
  %ix = fptosi float %x to i32
  %iy = fptosi float %y to i32
  %c0 = insertelement <2 x i32> undef, i32 %ix, i32 0
  %c = insertelement <2 x i32> %c0, i32 %iy, i32 1
  %r = call <4 x float> @"VEM::Sample.Fetch._s2d"(i32 %s, <2 x i32> %c, i32 3, float 2.0), !mediumPrecision !0
  ret <4 x float> %r
}

!glsl.shader_type = !{!1}
!0 = !{}
!1 = !{!"Fragment"}
