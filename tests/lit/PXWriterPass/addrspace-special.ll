; Address space 37: a store writes one word per component (opcode 349), the
; address advancing by 4 bytes from the pointer for each further word; a
; load reads the whole value with one opcode 348. A constant of one
; repeated word is one immediate, and it is stored to every word too.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "space37"
; CHECK: sp.st [[P:2:[0-9]+]].xxxx(t4), [[P]].yyyy(t4), [[V:2:[0-9]+]].xxxx(t0)
; CHECK-NEXT: add.p 0:[[A1:[0-9]+]].x(t4), 0:[[A1]].y^0x2(t4), [[P]].xxxx(t4), [[P]].yyyy(t4), 15:0x4.xxxx(t5)
; CHECK-NEXT: sp.st 0:[[A1]].xxxx(t4), 0:[[A1]].yyyy(t4), [[V]].yyyy(t0)
; CHECK-NEXT: add.p 0:[[A2:[0-9]+]].x(t4){{.*}}, [[P]].xxxx(t4), [[P]].yyyy(t4), 15:0x8.xxxx(t5)
; CHECK-NEXT: sp.st 0:[[A2]].xxxx(t4), 0:[[A2]].yyyy(t4), [[V]].zzzz(t0)
; CHECK-NEXT: add.p 0:[[A3:[0-9]+]].x(t4){{.*}}, [[P]].xxxx(t4), [[P]].yyyy(t4), 15:0xc.xxxx(t5)
; CHECK-NEXT: sp.st 0:[[A3]].xxxx(t4), 0:[[A3]].yyyy(t4), [[V]].wwww(t0)
; CHECK-NEXT: sp.ld.blk 0:[[L:[0-9]+]].xyzw{{.*}}(t0), [[P]].xxxx(t4), [[P]].yyyy(t4)
; CHECK-NEXT: sp.st [[P]].xxxx(t4), [[P]].yyyy(t4), 0:[[L]].xxxx(t0)
define spir_kernel void @space37(<4 x float> addrspace(37)* %p, <4 x float> %v) {
  store <4 x float> %v, <4 x float> addrspace(37)* %p, align 16
  %l = load <4 x float>, <4 x float> addrspace(37)* %p, align 16
  store <4 x float> %l, <4 x float> addrspace(37)* %p, align 16
  ret void
}

; CHECK-LABEL: record 1 kernel "space37splat"
; CHECK: sp.st [[S:2:[0-9]+]].xxxx(t4), [[S]].yyyy(t4), 15:0x3f800000.xxxx(t0)
; CHECK-NEXT: add.p 0:[[B1:[0-9]+]].x(t4){{.*}}, [[S]].xxxx(t4), [[S]].yyyy(t4), 15:0x4.xxxx(t5)
; CHECK-NEXT: sp.st 0:[[B1]].xxxx(t4), 0:[[B1]].yyyy(t4), 15:0x3f800000.xxxx(t0)
; CHECK-NEXT: add.p 0:[[B2:[0-9]+]].x(t4){{.*}}, [[S]].xxxx(t4), [[S]].yyyy(t4), 15:0x8.xxxx(t5)
; CHECK-NEXT: sp.st 0:[[B2]].xxxx(t4), 0:[[B2]].yyyy(t4), 15:0x3f800000.xxxx(t0)
; CHECK-NOT: sp.st
define spir_kernel void @space37splat(<3 x float> addrspace(37)* %p) {
  store <3 x float> <float 1.0, float 1.0, float 1.0>, <3 x float> addrspace(37)* %p, align 16
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
