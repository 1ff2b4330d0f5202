; The fourteen matrix entries on a GLSL module: every called one gets a
; body, forced inline except determinant and inverse; layout copies read
; their argument through a pointer; an "l:" call marks its arithmetic for
; relaxed precision; products are one multiply and a chain of fmas.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins -S %s 2>&1 | FileCheck %s --implicit-check-not=pending
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s --check-prefix=BODY
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.first
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.second
; RUN: diff %t.first %t.second
target triple = "zyt64"

; CHECK-DAG: define private %m2 @_Z12layoutStd140P3m2p(%m2p* %matArg) #[[INLINE:[0-9]+]]
; CHECK-DAG: define private %m2 @_Z12layoutPackedP3m2p(%m2p* %matArg) #[[INLINE]]
; CHECK-DAG: define private i1 @_Z7compare2m2S_(%m2 %arg0, %m2 %arg1) #[[INLINE]]
; CHECK-DAG: define private i1 @_Z10compareneq2m2S_(%m2 %arg0, %m2 %arg1) #[[INLINE]]
; CHECK-DAG: define private %m2 @_Z4fadd2m2S_(%m2 %0, %m2 %1) #[[INLINE]]
; CHECK-DAG: define private %m2 @_Z4fsub2m2f(%m2 %0, float %1) #[[INLINE]]
; CHECK-DAG: define private <3 x float> @_Z4fmul2m3Dv3_f(%m3 %0, <3 x float> %1) #[[INLINE]]
; CHECK-DAG: define private %m2 @_Z4fdiv2m2f(%m2 %0, float %1) #[[INLINE]]
; CHECK-DAG: define private %m2x3 @_Z9transpose4m3x2(%m3x2 %0) #[[INLINE]]
; CHECK-DAG: define private float @_Z11determinant2m3(%m3 %0) {
; CHECK-DAG: define private %m2 @_Z7inverse2m2(%m2 %0) {
; CHECK-DAG: define private %m2x3 @_Z12outerProductDv3_fDv2_f(<3 x float> %0, <2 x float> %1) #[[INLINE]]
; CHECK-DAG: define private %m2 @_Z14matrixCompMult2m2S_(%m2 %0, %m2 %1) #[[INLINE]]

; Element (0, 0) of a 2-column by 3-column product: a(1,0) * b(0,1) fused
; onto a(0,0) * b(0,0), at relaxed precision.
; BODY-LABEL: define private %m3 @"_Z6l:fmul4m2x34m3x2"(%m2x3 %0, %m3x2 %1)
; BODY: %[[A00:.*]] = extractelement <3 x float> %{{.*}}, i32 0
; BODY: %[[B00:.*]] = extractelement <2 x float> %{{.*}}, i32 0
; BODY: %[[P:.*]] = fmul contract float %[[A00]], %[[B00]], !mediumPrecision
; BODY: %[[A10:.*]] = extractelement <3 x float> %{{.*}}, i32 0
; BODY: %[[B01:.*]] = extractelement <2 x float> %{{.*}}, i32 1
; BODY: call contract float @llvm.fma.f32(float %[[A10]], float %[[B01]], float %[[P]]){{.*}}, !mediumPrecision
; CHECK: attributes #[[INLINE]] = { alwaysinline
%m2 = type { [2 x <2 x float>] }
%m3 = type { [3 x <3 x float>] }
%m2x3 = type { [2 x <3 x float>] }
%m3x2 = type { [3 x <2 x float>] }
%m2p = type { [2 x { <2 x float> }] }

define void @glsl_main(%m2 %a, %m3 %b, %m2x3 %c, %m3x2 %d, %m2p* %blk, <3 x float> %v, float %s) {
  %1 = call %m2 @_Z12layoutStd140P3m2p(%m2p* %blk)
  %2 = call %m2 @_Z12layoutPackedP3m2p(%m2p* %blk)
  %3 = call i1 @_Z7compare2m2S_(%m2 %a, %m2 %a)
  %4 = call i1 @_Z10compareneq2m2S_(%m2 %a, %m2 %a)
  %5 = call %m2 @_Z4fadd2m2S_(%m2 %a, %m2 %a)
  %6 = call %m2 @_Z4fsub2m2f(%m2 %a, float %s)
  %7 = call %m3 @"_Z6l:fmul4m2x34m3x2"(%m2x3 %c, %m3x2 %d)
  %8 = call <3 x float> @_Z4fmul2m3Dv3_f(%m3 %b, <3 x float> %v)
  %9 = call %m2 @_Z4fdiv2m2f(%m2 %a, float %s)
  %10 = call %m2x3 @_Z9transpose4m3x2(%m3x2 %d)
  %11 = call float @_Z11determinant2m3(%m3 %b)
  %12 = call %m2 @_Z7inverse2m2(%m2 %a)
  %13 = call %m2x3 @_Z12outerProductDv3_fDv2_f(<3 x float> %v, <2 x float> zeroinitializer)
  %14 = call %m2 @_Z14matrixCompMult2m2S_(%m2 %a, %m2 %a)
  ret void
}

declare %m2 @_Z12layoutStd140P3m2p(%m2p*)
declare %m2 @_Z12layoutPackedP3m2p(%m2p*)
declare i1 @_Z7compare2m2S_(%m2, %m2)
declare i1 @_Z10compareneq2m2S_(%m2, %m2)
declare %m2 @_Z4fadd2m2S_(%m2, %m2)
declare %m2 @_Z4fsub2m2f(%m2, float)
declare %m3 @"_Z6l:fmul4m2x34m3x2"(%m2x3, %m3x2)
declare <3 x float> @_Z4fmul2m3Dv3_f(%m3, <3 x float>)
declare %m2 @_Z4fdiv2m2f(%m2, float)
declare %m2x3 @_Z9transpose4m3x2(%m3x2)
declare float @_Z11determinant2m3(%m3)
declare %m2 @_Z7inverse2m2(%m2)
declare %m2x3 @_Z12outerProductDv3_fDv2_f(<3 x float>, <2 x float>)
declare %m2 @_Z14matrixCompMult2m2S_(%m2, %m2)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
