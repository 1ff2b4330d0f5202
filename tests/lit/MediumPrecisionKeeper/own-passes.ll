; The program's own passes set and clear the mark on purpose: a mark the
; special-case precision pass takes off a normalisation stays off, through
; that pass and through the stock passes after it.
; RUN: %pxopt -passes='special-case-precision,instcombine,early-cse' -S %s | FileCheck %s
; RUN: %pxopt -passes='special-case-precision,instcombine,early-cse' -keep-medium-precision=false -S %s | FileCheck %s
target triple = "zyt64"

declare float @llvm.zyt.dot.v3f32(<3 x float>, <3 x float>)
declare float @llvm.zyt.rsqrt.f32(float)

; CHECK-LABEL: define void @stored(
; CHECK: %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT: %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK: fmul float {{.*}}, !mediumPrecision
define void @stored(<3 x float> addrspace(14)* %in, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

!0 = !{}
