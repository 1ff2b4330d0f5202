; A Vulkan store to the output control points (address space 35) is one
; opcode 290 into the output-control-point register viewed with the
; value's four components.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

declare <4 x float> addrspace(35)* @"VEM::GETOCPBASE"(i32)

; CHECK-LABEL: record 0 kernel "main"
; CHECK: cp.out.base 0:[[B:[0-9]+]].x(t4), 0:[[B]].y{{.*}}
; CHECK-NEXT: cp.out.st 23:0.xyzw{{.*}}(t0), 0:[[B]].xxxx(t4), 0:[[B]].yyyy(t4), 0:{{[0-9]+}}.xyzw(t0)
; CHECK-NEXT: ret
define void @main(i32 %i, <4 x float> %v) {
  %b = call <4 x float> addrspace(35)* @"VEM::GETOCPBASE"(i32 %i)
  store <4 x float> %v, <4 x float> addrspace(35)* %b
  ret void
}

!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!0 = !{void (i32, <4 x float>)* @main, !1}
!1 = !{!"ExeModel", !"TessellationControl"}
