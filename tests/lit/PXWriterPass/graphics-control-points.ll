; Control points of a tessellation control shader: a load of a control-point
; array moves its address into the control-point index and reads the array
; a register at a time (opcode 284); a six-component store through the
; output control points' base goes in three two-component pieces (opcode
; 290), the address advancing by 8 bytes between them. The control-point
; index is temporary 0, which no other value of the shader gets.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem: \
; RUN:   --implicit-check-not='{{: [a-z.]+ 0:0\.[xyzw]+\(t[0-46-9]}}'
target triple = "zyt64"

@points = addrspace(19) global [3 x <4 x float>] zeroinitializer

declare <6 x float> addrspace(5)* @"VEM::GETOCPBASE"(i32)

; CHECK-LABEL: record 0 kernel "glsl_main"
; CHECK: mad 0:[[A:[1-9][0-9]*]].x(t4)
; CHECK-NEXT: mov 0:0.x(t5), 0:[[A]].xxxx(t4)
; CHECK-NEXT: cp.ld 0:{{[0-9]+}}.xyzw{{.*}}(t0), 22:0.xxxx(t0), 22:0.xyzw(t0 i6:0)
; CHECK: cp.out.base 0:[[B:[0-9]+]].x(t4), 0:[[B]].y{{.*}}, 22:0.xxxx(t0 i6:0)
; CHECK-NEXT: cp.out.st 23:0.xyzw{{.*}}(t0), 0:[[B]].xxxx(t4), 0:[[B]].yyyy(t4), 0:[[V:[0-9]+]].xyxy(t0)
; CHECK-NEXT: add.p 0:[[B2:[0-9]+]].x(t4){{.*}}, 0:[[B]].xxxx(t4), 0:[[B]].yyyy(t4), 15:0x8.xxxx(t5)
; CHECK-NEXT: cp.out.st 23:0.xyzw{{.*}}(t0), 0:[[B2]].xxxx(t4), 0:[[B2]].yyyy(t4), 0:[[V]].zwzw(t0)
; CHECK-NEXT: add.p 0:[[B3:[0-9]+]].x(t4){{.*}}, 0:[[B2]].xxxx(t4), 0:[[B2]].yyyy(t4), 15:0x8.xxxx(t5)
; CHECK-NEXT: cp.out.st 23:0.xyzw{{.*}}(t0), 0:[[B3]].xxxx(t4), 0:[[B3]].yyyy(t4), 0:{{[0-9]+}}.xyxy(t0)
; CHECK-NEXT: ret
define void @glsl_main(i32 %i, <6 x float> %v) {
  %p = getelementptr [3 x <4 x float>], [3 x <4 x float>] addrspace(19)* @points, i32 0, i32 %i
  %l = load <4 x float>, <4 x float> addrspace(19)* %p
  %b = call <6 x float> addrspace(5)* @"VEM::GETOCPBASE"(i32 %i)
  store <6 x float> %v, <6 x float> addrspace(5)* %b
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"TessellationControl"}
