; A fragment shader's interface variables: the input in a class-8 register,
; the outputs in class-9 registers (kind 6), the located one at location 6
; (register 1, lanes z and w). The record reports the registers as
; resources and the output slots 0-3, 6 and 7.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

@colour = addrspace(15) global <4 x float> zeroinitializer
@_I4mask = addrspace(15) global <2 x float> zeroinitializer
@uv = addrspace(14) global <2 x float> zeroinitializer

declare <4 x float> @"VEM::GetFragCoord"()

; CHECK-LABEL: record 0 kernel "glsl_main"
; CHECK: 0 "colour" bank 0 kind 6 reg 0 array 0 components 4/4 start 0
; CHECK: 1 "_I4mask" bank 0 kind 6 reg 1 array 0 components 2/2 start 6
; CHECK: 2 "uv" bank 0 kind 1 reg 0 array 0 components 2/2 start 0
; CHECK: outputs 8 slots, 1 mask words
; CHECK-NEXT: mask 0x000000cf
; CHECK: mov 0:[[UV:[0-9]+]].x(t0), 1:0.xxxx(t0)
; CHECK-NEXT: mov 0:[[UV]].y{{.*}}(t0), 1:0.yyyy(t0)
; CHECK-NEXT: mov 0:[[C:[0-9]+]].xyzw{{.*}}(t0), 7:14.xyzw(t0)
; CHECK-NEXT: mov 6:0.x(t0), 0:[[C]].xxxx(t0)
; CHECK: mov 6:1.z{{.*}}(t0), 0:[[UV]].xxxx(t0)
; CHECK-NEXT: mov 6:1.w{{.*}}(t0), 0:[[UV]].yyyy(t0)
define void @glsl_main() {
  %uv = load <2 x float>, <2 x float> addrspace(14)* @uv
  %c = call <4 x float> @"VEM::GetFragCoord"()
  store <4 x float> %c, <4 x float> addrspace(15)* @colour
  store <2 x float> %uv, <2 x float> addrspace(15)* @_I4mask
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!mask = !{!1}
!1 = !{!"0", !"0", !{!{!"63", !"6"}}}
