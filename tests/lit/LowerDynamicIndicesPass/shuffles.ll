; shuffle and shuffle2 with constant masks become vector shuffles whose
; lanes wrap as the built-ins define.
; RUN: %pxopt -passes=lower-dynamic-indices -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define <4 x float> @masks(
; CHECK-NEXT:    %a = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
; CHECK-NEXT:    %b = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> zeroinitializer
; CHECK-NEXT:    %c = shufflevector <4 x float> %x, <4 x float> undef, <4 x i32> <i32 1, i32 3, i32 0, i32 2>
; CHECK-NEXT:    %d = shufflevector <4 x float> %x, <4 x float> %y, <4 x i32> <i32 7, i32 0, i32 5, i32 2>
; CHECK-NEXT:    %e = call <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float> %x, <4 x i8> %m)
define <4 x float> @masks(<4 x float> %x, <4 x float> %y, <4 x i8> %m) {
  %a = call <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float> %x, <4 x i8> <i8 3, i8 2, i8 1, i8 0>)
  %b = call <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float> %x, <4 x i8> zeroinitializer)
  %c = call <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float> %x, <4 x i8> <i8 5, i8 7, i8 4, i8 254>)
  %d = call <4 x float> @_Z8shuffle2Dv4_fS_Dv4_j(<4 x float> %x, <4 x float> %y, <4 x i32> <i32 7, i32 8, i32 13, i32 -6>)
  %e = call <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float> %x, <4 x i8> %m)
  %s1 = fadd <4 x float> %a, %b
  %s2 = fadd <4 x float> %c, %d
  %s3 = fadd <4 x float> %s1, %s2
  %s4 = fadd <4 x float> %s3, %e
  ret <4 x float> %s4
}

; CHECK-LABEL: define <4 x float> @nothing(
; CHECK-NEXT:    ret <4 x float> %x
define <4 x float> @nothing(<4 x float> %x) {
  ret <4 x float> %x
}

declare <4 x float> @_Z7shuffleDv4_fDv4_h(<4 x float>, <4 x i8>)
declare <4 x float> @_Z8shuffle2Dv4_fS_Dv4_j(<4 x float>, <4 x float>, <4 x i32>)
