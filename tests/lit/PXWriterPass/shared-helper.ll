; A helper called by two kernels is written into each kernel's record in
; that kernel's own registers: temporaries and labels are numbered per
; kernel, so the helper's records differ between the two, and one kernel's
; records cannot stand in for the other's.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

define internal i32 @shared(i32 %a) #0 {
  %h0 = add i32 %a, 1
  %h1 = mul i32 %h0, 7
  ret i32 %h1
}

; CHECK-LABEL: record 0 kernel "k0"
; CHECK:      mov 0:1.x(t4), 2:1.xxxx(t4)
; CHECK-NEXT: call 9:1.xxxx(t0)
; CHECK:      func 9:1.xxxx(t0)
; CHECK-NEXT: label 9:2.xxxx(t0)
; CHECK-NEXT: add 0:3.x(t4), 0:1.xxxx(t4), 15:0x1.xxxx(t4)
; CHECK-NEXT: mul 0:4.x(t4), 0:3.xxxx(t4), 15:0x7.xxxx(t4)
; CHECK-NEXT: mov 0:0.x(t4), 0:4.xxxx(t4)
; CHECK-NEXT: ret
define spir_kernel void @k0(i32 addrspace(1)* %out, i32 %x) {
  %r = call i32 @shared(i32 %x)
  store i32 %r, i32 addrspace(1)* %out, align 4
  ret void
}

; The second kernel takes two temporaries of its own first: the helper's
; argument, return and temporaries come after them.
; CHECK-LABEL: record 1 kernel "k1"
; CHECK:      mov 0:3.x(t4), 0:1.xxxx(t4)
; CHECK-NEXT: call 9:1.xxxx(t0)
; CHECK:      func 9:1.xxxx(t0)
; CHECK-NEXT: label 9:2.xxxx(t0)
; CHECK-NEXT: add 0:6.x(t4), 0:3.xxxx(t4), 15:0x1.xxxx(t4)
; CHECK-NEXT: mul 0:7.x(t4), 0:6.xxxx(t4), 15:0x7.xxxx(t4)
; CHECK-NEXT: mov 0:2.x(t4), 0:7.xxxx(t4)
; CHECK-NEXT: ret
define spir_kernel void @k1(i32 addrspace(1)* %out, i32 %x, i32 %y) {
  %s = mul i32 %x, %y
  %t = add i32 %s, %y
  %r = call i32 @shared(i32 %t)
  %u = add i32 %r, %s
  store i32 %u, i32 addrspace(1)* %out, align 4
  ret void
}

attributes #0 = { noinline }

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
