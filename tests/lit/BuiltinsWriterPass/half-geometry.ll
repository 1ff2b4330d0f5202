; Half operands: faceforward and reflect take the half dot product and stay
; in half; refract widens to float, computes there and narrows its result.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define private <2 x half> @_Z11faceforwardDv2_DhS_S_(
; CHECK: call contract half @llvm.zyt.doth.f16.v2f16(<2 x half> %Nref, <2 x half> %I)
; CHECK: fcmp contract olt half
; CHECK: fneg contract <2 x half> %N
; CHECK-LABEL: define private <2 x half> @_Z7reflectDv2_DhS_(
; CHECK: call contract half @llvm.zyt.doth.f16.v2f16(<2 x half> %N, <2 x half> %I)
; CHECK-LABEL: define private <2 x half> @_Z7refractDv2_DhS_Dh(
; CHECK: fpext <2 x half> %I to <2 x float>
; CHECK: call contract float @llvm.zyt.dot.f32.v2f32(
; CHECK: call contract float @llvm.sqrt.f32(
; CHECK: fptrunc <2 x float> %{{.*}} to <2 x half>
define void @glsl_main(<2 x half> %a, half %e) {
  %f = call <2 x half> @_Z11faceforwardDv2_DhS_S_(<2 x half> %a, <2 x half> %a, <2 x half> %a)
  %r = call <2 x half> @_Z7reflectDv2_DhS_(<2 x half> %a, <2 x half> %a)
  %t = call <2 x half> @_Z7refractDv2_DhS_Dh(<2 x half> %a, <2 x half> %a, half %e)
  ret void
}
declare <2 x half> @_Z11faceforwardDv2_DhS_S_(<2 x half>, <2 x half>, <2 x half>)
declare <2 x half> @_Z7reflectDv2_DhS_(<2 x half>, <2 x half>)
declare <2 x half> @_Z7refractDv2_DhS_Dh(<2 x half>, <2 x half>, half)
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
