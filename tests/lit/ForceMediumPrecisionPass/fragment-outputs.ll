; Every floating-point value behind a fragment output (address space
; 15) is marked "mediumPrecision", its fast-math flags kept, as long as
; every contribution comes from resources (10), fragment inputs (14),
; constants, arguments and calls of functions that are not private. An
; operation that is marked already ends the walk. A load from any other
; memory or a private call anywhere in the walk leaves the whole module
; unmarked.
; RUN: split-file %s %t
; RUN: %pxopt -passes=force-medium-precision -S %t/marks.ll | FileCheck %s
; RUN: %pxopt -passes=force-medium-precision -S %t/global-load.ll | FileCheck %s --check-prefix=NONE
; RUN: %pxopt -passes=force-medium-precision -S %t/private-call.ll | FileCheck %s --check-prefix=NONE
; RUN: %pxopt -passes=force-medium-precision -S %t/constant.ll | FileCheck %s --check-prefix=NONE
; NONE-NOT: !mediumPrecision

;--- marks.ll
target triple = "zyt64"

; CHECK-LABEL: define void @main(
; CHECK-NEXT: %a = load float, float addrspace(14)* %in, align 4, !mediumPrecision !0
; CHECK-NEXT: %b = load float, float addrspace(10)* %res, align 4, !mediumPrecision !0
; CHECK-NEXT: %m = fmul nnan float %a, %b, !mediumPrecision !0
; CHECK-NEXT: %k = call float @library(float %m, float %x), !mediumPrecision !0
; CHECK-NEXT: %before = fadd float %a, 1.000000e+00{{$}}
; CHECK-NEXT: %marked = fadd float %before, 2.000000e+00, !mediumPrecision !0
; CHECK-NEXT: %c = fcmp olt float %k, %marked, !mediumPrecision !0
; CHECK-NEXT: %sel = select i1 %c, float %k, float %marked, !mediumPrecision !0
; CHECK-NEXT: %v = insertelement <2 x float> undef, float %sel, i32 0{{$}}
; CHECK-NEXT: %e = extractelement <2 x float> %v, i32 0{{$}}
; CHECK-NEXT: %i = fptosi float %e to i32{{$}}
; CHECK-NEXT: %f = sitofp i32 %i to float, !mediumPrecision !0
; CHECK-NEXT: %unused = fmul float %a, %a{{$}}
; CHECK-NEXT: store float %f, float addrspace(15)* %out, align 4{{$}}
define void @main(float addrspace(14)* %in, float addrspace(10)* %res, float %x,
                  float addrspace(15)* %out, float addrspace(15)* %out2) {
  %a = load float, float addrspace(14)* %in
  %b = load float, float addrspace(10)* %res
  %m = fmul nnan float %a, %b
  %k = call float @library(float %m, float %x)
  %before = fadd float %a, 1.0
  %marked = fadd float %before, 2.0, !mediumPrecision !0
  %c = fcmp olt float %k, %marked
  %sel = select i1 %c, float %k, float %marked
  %v = insertelement <2 x float> undef, float %sel, i32 0
  %e = extractelement <2 x float> %v, i32 0
  %i = fptosi float %e to i32
  %f = sitofp i32 %i to float
  %unused = fmul float %a, %a
  store float %f, float addrspace(15)* %out
  store float 1.0, float addrspace(15)* %out2
  ret void
}
declare float @library(float, float)
!0 = !{}

;--- global-load.ll
target triple = "zyt64"
define void @main(float addrspace(14)* %in, float addrspace(1)* %buf,
                  float addrspace(15)* %out, float addrspace(15)* %out2) {
  %a = load float, float addrspace(14)* %in
  %m = fmul float %a, %a
  store float %m, float addrspace(15)* %out
  %g = load float, float addrspace(1)* %buf
  %n = fadd float %a, %g
  store float %n, float addrspace(15)* %out2
  ret void
}

;--- private-call.ll
target triple = "zyt64"
define void @main(float addrspace(14)* %in, float addrspace(15)* %out) {
  %a = load float, float addrspace(14)* %in
  %h = call float @helper(float %a)
  %m = fmul float %h, %a
  store float %m, float addrspace(15)* %out
  ret void
}
define private float @helper(float %v) {
  %r = fadd float %v, 1.0
  ret float %r
}

;--- constant.ll
target triple = "zyt64"
define void @main(float addrspace(15)* %out) {
  %unrelated = fadd float 1.0, 2.0
  store float 1.0, float addrspace(15)* %out
  ret void
}
