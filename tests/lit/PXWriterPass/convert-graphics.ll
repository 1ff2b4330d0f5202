; In graphics modules fptrunc asks for rounding 2, and a compare marked
; "mediumPrecision" writes a half result.
; RUN: %pxopt -features=VK -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "glsl_main"
; CHECK: lt 0:[[C:[0-9]+]].x(t1), 0:[[V:[0-9]+]].xxxx(t0), 0:[[V]].yyyy(t0) {{.*}}precise
; CHECK-NEXT: mov 0:[[P:[0-9]+]].x(t0), 0:[[V]].xxxx(t0)
; CHECK-NEXT: halfpack.seed 0:[[H:[0-9]+]].x(t1)
; CHECK-NEXT: pack 0:[[H]].x(t1), 0:[[P]].xxxx(t0), 15:0x9.xxxx(t0), 15:0x0.xxxx(t0), 15:0x2.xxxx(t0)
; CHECK-NEXT: mov {{.*}}(t1), 0:[[H]].xxxx(t1)
; CHECK-NEXT: sel{{.*}}, 0:[[C]].xxxx(t5), 0:[[V]].xxxx(t0), 0:[[V]].yyyy(t0)
@out = global <4 x float> zeroinitializer
define void @glsl_main() {
  %v = load <4 x float>, <4 x float>* @out
  %a = extractelement <4 x float> %v, i32 0
  %b = extractelement <4 x float> %v, i32 1
  %c = fcmp olt float %a, %b, !mediumPrecision !1
  %h = fptrunc float %a to half
  %s = select i1 %c, float %a, float %b
  %w = insertelement <4 x float> %v, float %s, i32 2
  store <4 x float> %w, <4 x float>* @out
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!1 = !{}
