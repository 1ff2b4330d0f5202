; A module without doubles comes out as it went in.
; RUN: %pxopt -passes=double-support -S %s > %t
; RUN: %pxopt -S %s | diff - %t
target triple = "zyt64"

define float @f(float %a, float %b) {
  %s = fadd float %a, %b
  %c = fcmp olt float %s, %a
  %r = select i1 %c, float %s, float %b
  ret float %r
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
