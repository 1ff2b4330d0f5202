; The image-write and position facts go to the flag word: a compute module
; writing at its local id and a vertex module writing w through a constant
; expression come out unchanged.
; RUN: %pxopt -passes=pre-serialization-module-update -S %s | FileCheck %s
; RUN: sed -e 's/"Vertex"/"GLCompute"/' %s | %pxopt -passes=pre-serialization-module-update -S - | FileCheck %s
target triple = "zyt64"

@gl_Position = global <4 x float> zeroinitializer

declare i32 @llvm.zyt.ugetlocalid(i32)
declare void @"VEM::TexWrite_2D"(i32, <2 x i32>, <4 x float>)

; CHECK-LABEL: define void @glsl_main(
; CHECK-NEXT: %v = insertelement <4 x float> %a, float 1.000000e+00, i32 3
; CHECK-NEXT: store <4 x float> %v, <4 x float>* @gl_Position
; CHECK-NEXT: store float 5.000000e-01, float* getelementptr (<4 x float>, <4 x float>* @gl_Position, i32 0, i32 3)
; CHECK-NEXT: %l0 = call i32 @llvm.zyt.ugetlocalid(i32 0)
; CHECK-NEXT: %e = insertelement <3 x i32> undef, i32 %l0, i32 0
; CHECK-NEXT: %c = shufflevector <3 x i32> %e, <3 x i32> undef, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT: call void @"VEM::TexWrite_2D"(i32 0, <2 x i32> %c, <4 x float> zeroinitializer)
; CHECK-NEXT: ret void
define void @glsl_main(<4 x float> %a) {
  %v = insertelement <4 x float> %a, float 1.0, i32 3
  store <4 x float> %v, <4 x float>* @gl_Position
  store float 0.5, float* getelementptr (<4 x float>, <4 x float>* @gl_Position, i32 0, i32 3)
  %l0 = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %e = insertelement <3 x i32> undef, i32 %l0, i32 0
  %c = shufflevector <3 x i32> %e, <3 x i32> undef, <2 x i32> <i32 0, i32 1>
  call void @"VEM::TexWrite_2D"(i32 0, <2 x i32> %c, <4 x float> zeroinitializer)
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
