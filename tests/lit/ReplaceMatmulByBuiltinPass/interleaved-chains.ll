; Interleaved fma chains over a local array, the unrolled inner loop of a
; tiled matrix multiply, become calls of the interleaved dot product.
; RUN: %pxopt -passes=replace-matmul-by-builtin -S %s | FileCheck %s
target triple = "zyt64"

declare spir_func float @_Z3fmafff(float, float, float)

; Eight pairs, the shared values lanes of one vector: one call whose lanes
; replace the two chain ends; the chains are gone.
; CHECK-LABEL: define spir_func void @pairs8(
; CHECK-NOT:     @_Z3fmafff
; CHECK:         [[S0:%.*]] = insertelement <8 x float> {{%.*}}, float %a0, i64 0
; CHECK:         [[S:%.*]] = insertelement <8 x float> {{%.*}}, float %a7, i64 7
; CHECK-NEXT:    [[R:%.*]] = call <2 x float> @__builtin_VEM_interleavedDotF8(<8 x float> [[S]], float addrspace(3)* %cp0, <2 x float> {{%.*}})
; CHECK-NEXT:    [[L0:%.*]] = extractelement <2 x float> [[R]], i64 0
; CHECK-NEXT:    [[L1:%.*]] = extractelement <2 x float> [[R]], i64 1
; CHECK-NEXT:    store float [[L0]], float addrspace(1)* %out
; CHECK-NEXT:    %out1 = getelementptr
; CHECK-NEXT:    store float [[L1]], float addrspace(1)* %out1

define spir_func void @pairs8(<8 x float> %av, [64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %a0 = extractelement <8 x float> %av, i32 0
  %fi0 = add i32 %base, 1
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  %a1 = extractelement <8 x float> %av, i32 1
  %ci1 = add i32 %base, 2
  %fi1 = add i32 %base, 3
  %cp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci1
  %cb1 = load float, float addrspace(3)* %cp1
  %fp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi1
  %fb1 = load float, float addrspace(3)* %fp1
  %c1 = call spir_func float @_Z3fmafff(float %a1, float %cb1, float %c0)
  %f1 = call spir_func float @_Z3fmafff(float %a1, float %fb1, float %f0)
  %a2 = extractelement <8 x float> %av, i32 2
  %ci2 = add i32 %base, 4
  %fi2 = add i32 %base, 5
  %cp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci2
  %cb2 = load float, float addrspace(3)* %cp2
  %fp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi2
  %fb2 = load float, float addrspace(3)* %fp2
  %c2 = call spir_func float @_Z3fmafff(float %a2, float %cb2, float %c1)
  %f2 = call spir_func float @_Z3fmafff(float %a2, float %fb2, float %f1)
  %a3 = extractelement <8 x float> %av, i32 3
  %ci3 = add i32 %base, 6
  %fi3 = add i32 %base, 7
  %cp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci3
  %cb3 = load float, float addrspace(3)* %cp3
  %fp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi3
  %fb3 = load float, float addrspace(3)* %fp3
  %c3 = call spir_func float @_Z3fmafff(float %a3, float %cb3, float %c2)
  %f3 = call spir_func float @_Z3fmafff(float %a3, float %fb3, float %f2)
  %a4 = extractelement <8 x float> %av, i32 4
  %ci4 = add i32 %base, 8
  %fi4 = add i32 %base, 9
  %cp4 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci4
  %cb4 = load float, float addrspace(3)* %cp4
  %fp4 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi4
  %fb4 = load float, float addrspace(3)* %fp4
  %c4 = call spir_func float @_Z3fmafff(float %a4, float %cb4, float %c3)
  %f4 = call spir_func float @_Z3fmafff(float %a4, float %fb4, float %f3)
  %a5 = extractelement <8 x float> %av, i32 5
  %ci5 = add i32 %base, 10
  %fi5 = add i32 %base, 11
  %cp5 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci5
  %cb5 = load float, float addrspace(3)* %cp5
  %fp5 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi5
  %fb5 = load float, float addrspace(3)* %fp5
  %c5 = call spir_func float @_Z3fmafff(float %a5, float %cb5, float %c4)
  %f5 = call spir_func float @_Z3fmafff(float %a5, float %fb5, float %f4)
  %a6 = extractelement <8 x float> %av, i32 6
  %ci6 = add i32 %base, 12
  %fi6 = add i32 %base, 13
  %cp6 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci6
  %cb6 = load float, float addrspace(3)* %cp6
  %fp6 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi6
  %fb6 = load float, float addrspace(3)* %fp6
  %c6 = call spir_func float @_Z3fmafff(float %a6, float %cb6, float %c5)
  %f6 = call spir_func float @_Z3fmafff(float %a6, float %fb6, float %f5)
  %a7 = extractelement <8 x float> %av, i32 7
  %ci7 = add i32 %base, 14
  %fi7 = add i32 %base, 15
  %cp7 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci7
  %cb7 = load float, float addrspace(3)* %cp7
  %fp7 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi7
  %fb7 = load float, float addrspace(3)* %fp7
  %c7 = call spir_func float @_Z3fmafff(float %a7, float %cb7, float %c6)
  %f7 = call spir_func float @_Z3fmafff(float %a7, float %fb7, float %f6)
  store float %c7, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f7, float addrspace(1)* %out1
  ret void
}

; Twenty pairs, the shared values read from a private array: sixteen pairs,
; then the four that follow.
; CHECK-LABEL: define spir_func void @pairs20(
; CHECK:         [[R16:%.*]] = call <2 x float> @__builtin_VEM_interleavedDotF16(<16 x float> {{%.*}}, float addrspace(3)* %cp0,
; CHECK:         [[R4:%.*]] = call <2 x float> @__builtin_VEM_interleavedDotF4(<4 x float> {{%.*}}, float addrspace(3)* %cp16,
; CHECK-NOT:     @_Z3fmafff
; CHECK:         ret void

define spir_func void @pairs20([64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %a = alloca [32 x float]
  %ap0 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 0
  %a0 = load float, float* %ap0
  %fi0 = add i32 %base, 1
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  %ap1 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 1
  %a1 = load float, float* %ap1
  %ci1 = add i32 %base, 2
  %fi1 = add i32 %base, 3
  %cp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci1
  %cb1 = load float, float addrspace(3)* %cp1
  %fp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi1
  %fb1 = load float, float addrspace(3)* %fp1
  %c1 = call spir_func float @_Z3fmafff(float %a1, float %cb1, float %c0)
  %f1 = call spir_func float @_Z3fmafff(float %a1, float %fb1, float %f0)
  %ap2 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 2
  %a2 = load float, float* %ap2
  %ci2 = add i32 %base, 4
  %fi2 = add i32 %base, 5
  %cp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci2
  %cb2 = load float, float addrspace(3)* %cp2
  %fp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi2
  %fb2 = load float, float addrspace(3)* %fp2
  %c2 = call spir_func float @_Z3fmafff(float %a2, float %cb2, float %c1)
  %f2 = call spir_func float @_Z3fmafff(float %a2, float %fb2, float %f1)
  %ap3 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 3
  %a3 = load float, float* %ap3
  %ci3 = add i32 %base, 6
  %fi3 = add i32 %base, 7
  %cp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci3
  %cb3 = load float, float addrspace(3)* %cp3
  %fp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi3
  %fb3 = load float, float addrspace(3)* %fp3
  %c3 = call spir_func float @_Z3fmafff(float %a3, float %cb3, float %c2)
  %f3 = call spir_func float @_Z3fmafff(float %a3, float %fb3, float %f2)
  %ap4 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 4
  %a4 = load float, float* %ap4
  %ci4 = add i32 %base, 8
  %fi4 = add i32 %base, 9
  %cp4 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci4
  %cb4 = load float, float addrspace(3)* %cp4
  %fp4 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi4
  %fb4 = load float, float addrspace(3)* %fp4
  %c4 = call spir_func float @_Z3fmafff(float %a4, float %cb4, float %c3)
  %f4 = call spir_func float @_Z3fmafff(float %a4, float %fb4, float %f3)
  %ap5 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 5
  %a5 = load float, float* %ap5
  %ci5 = add i32 %base, 10
  %fi5 = add i32 %base, 11
  %cp5 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci5
  %cb5 = load float, float addrspace(3)* %cp5
  %fp5 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi5
  %fb5 = load float, float addrspace(3)* %fp5
  %c5 = call spir_func float @_Z3fmafff(float %a5, float %cb5, float %c4)
  %f5 = call spir_func float @_Z3fmafff(float %a5, float %fb5, float %f4)
  %ap6 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 6
  %a6 = load float, float* %ap6
  %ci6 = add i32 %base, 12
  %fi6 = add i32 %base, 13
  %cp6 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci6
  %cb6 = load float, float addrspace(3)* %cp6
  %fp6 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi6
  %fb6 = load float, float addrspace(3)* %fp6
  %c6 = call spir_func float @_Z3fmafff(float %a6, float %cb6, float %c5)
  %f6 = call spir_func float @_Z3fmafff(float %a6, float %fb6, float %f5)
  %ap7 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 7
  %a7 = load float, float* %ap7
  %ci7 = add i32 %base, 14
  %fi7 = add i32 %base, 15
  %cp7 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci7
  %cb7 = load float, float addrspace(3)* %cp7
  %fp7 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi7
  %fb7 = load float, float addrspace(3)* %fp7
  %c7 = call spir_func float @_Z3fmafff(float %a7, float %cb7, float %c6)
  %f7 = call spir_func float @_Z3fmafff(float %a7, float %fb7, float %f6)
  %ap8 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 8
  %a8 = load float, float* %ap8
  %ci8 = add i32 %base, 16
  %fi8 = add i32 %base, 17
  %cp8 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci8
  %cb8 = load float, float addrspace(3)* %cp8
  %fp8 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi8
  %fb8 = load float, float addrspace(3)* %fp8
  %c8 = call spir_func float @_Z3fmafff(float %a8, float %cb8, float %c7)
  %f8 = call spir_func float @_Z3fmafff(float %a8, float %fb8, float %f7)
  %ap9 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 9
  %a9 = load float, float* %ap9
  %ci9 = add i32 %base, 18
  %fi9 = add i32 %base, 19
  %cp9 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci9
  %cb9 = load float, float addrspace(3)* %cp9
  %fp9 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi9
  %fb9 = load float, float addrspace(3)* %fp9
  %c9 = call spir_func float @_Z3fmafff(float %a9, float %cb9, float %c8)
  %f9 = call spir_func float @_Z3fmafff(float %a9, float %fb9, float %f8)
  %ap10 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 10
  %a10 = load float, float* %ap10
  %ci10 = add i32 %base, 20
  %fi10 = add i32 %base, 21
  %cp10 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci10
  %cb10 = load float, float addrspace(3)* %cp10
  %fp10 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi10
  %fb10 = load float, float addrspace(3)* %fp10
  %c10 = call spir_func float @_Z3fmafff(float %a10, float %cb10, float %c9)
  %f10 = call spir_func float @_Z3fmafff(float %a10, float %fb10, float %f9)
  %ap11 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 11
  %a11 = load float, float* %ap11
  %ci11 = add i32 %base, 22
  %fi11 = add i32 %base, 23
  %cp11 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci11
  %cb11 = load float, float addrspace(3)* %cp11
  %fp11 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi11
  %fb11 = load float, float addrspace(3)* %fp11
  %c11 = call spir_func float @_Z3fmafff(float %a11, float %cb11, float %c10)
  %f11 = call spir_func float @_Z3fmafff(float %a11, float %fb11, float %f10)
  %ap12 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 12
  %a12 = load float, float* %ap12
  %ci12 = add i32 %base, 24
  %fi12 = add i32 %base, 25
  %cp12 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci12
  %cb12 = load float, float addrspace(3)* %cp12
  %fp12 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi12
  %fb12 = load float, float addrspace(3)* %fp12
  %c12 = call spir_func float @_Z3fmafff(float %a12, float %cb12, float %c11)
  %f12 = call spir_func float @_Z3fmafff(float %a12, float %fb12, float %f11)
  %ap13 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 13
  %a13 = load float, float* %ap13
  %ci13 = add i32 %base, 26
  %fi13 = add i32 %base, 27
  %cp13 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci13
  %cb13 = load float, float addrspace(3)* %cp13
  %fp13 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi13
  %fb13 = load float, float addrspace(3)* %fp13
  %c13 = call spir_func float @_Z3fmafff(float %a13, float %cb13, float %c12)
  %f13 = call spir_func float @_Z3fmafff(float %a13, float %fb13, float %f12)
  %ap14 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 14
  %a14 = load float, float* %ap14
  %ci14 = add i32 %base, 28
  %fi14 = add i32 %base, 29
  %cp14 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci14
  %cb14 = load float, float addrspace(3)* %cp14
  %fp14 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi14
  %fb14 = load float, float addrspace(3)* %fp14
  %c14 = call spir_func float @_Z3fmafff(float %a14, float %cb14, float %c13)
  %f14 = call spir_func float @_Z3fmafff(float %a14, float %fb14, float %f13)
  %ap15 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 15
  %a15 = load float, float* %ap15
  %ci15 = add i32 %base, 30
  %fi15 = add i32 %base, 31
  %cp15 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci15
  %cb15 = load float, float addrspace(3)* %cp15
  %fp15 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi15
  %fb15 = load float, float addrspace(3)* %fp15
  %c15 = call spir_func float @_Z3fmafff(float %a15, float %cb15, float %c14)
  %f15 = call spir_func float @_Z3fmafff(float %a15, float %fb15, float %f14)
  %ap16 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 16
  %a16 = load float, float* %ap16
  %ci16 = add i32 %base, 32
  %fi16 = add i32 %base, 33
  %cp16 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci16
  %cb16 = load float, float addrspace(3)* %cp16
  %fp16 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi16
  %fb16 = load float, float addrspace(3)* %fp16
  %c16 = call spir_func float @_Z3fmafff(float %a16, float %cb16, float %c15)
  %f16 = call spir_func float @_Z3fmafff(float %a16, float %fb16, float %f15)
  %ap17 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 17
  %a17 = load float, float* %ap17
  %ci17 = add i32 %base, 34
  %fi17 = add i32 %base, 35
  %cp17 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci17
  %cb17 = load float, float addrspace(3)* %cp17
  %fp17 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi17
  %fb17 = load float, float addrspace(3)* %fp17
  %c17 = call spir_func float @_Z3fmafff(float %a17, float %cb17, float %c16)
  %f17 = call spir_func float @_Z3fmafff(float %a17, float %fb17, float %f16)
  %ap18 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 18
  %a18 = load float, float* %ap18
  %ci18 = add i32 %base, 36
  %fi18 = add i32 %base, 37
  %cp18 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci18
  %cb18 = load float, float addrspace(3)* %cp18
  %fp18 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi18
  %fb18 = load float, float addrspace(3)* %fp18
  %c18 = call spir_func float @_Z3fmafff(float %a18, float %cb18, float %c17)
  %f18 = call spir_func float @_Z3fmafff(float %a18, float %fb18, float %f17)
  %ap19 = getelementptr [32 x float], [32 x float]* %a, i32 0, i32 19
  %a19 = load float, float* %ap19
  %ci19 = add i32 %base, 38
  %fi19 = add i32 %base, 39
  %cp19 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci19
  %cb19 = load float, float addrspace(3)* %cp19
  %fp19 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi19
  %fb19 = load float, float addrspace(3)* %fp19
  %c19 = call spir_func float @_Z3fmafff(float %a19, float %cb19, float %c18)
  %f19 = call spir_func float @_Z3fmafff(float %a19, float %fb19, float %f18)
  store float %c19, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f19, float addrspace(1)* %out1
  ret void
}

; Left alone: one pair; shared values read from local memory as well; a
; partner that reads the same word; a store into the local array between
; the first read and the chain ends, which the call would otherwise miss.
; CHECK-LABEL: define spir_func void @single(
; CHECK-COUNT-2: call spir_func float @_Z3fmafff
; CHECK-LABEL: define spir_func void @shared_local(
; CHECK-COUNT-8: call spir_func float @_Z3fmafff
; CHECK-LABEL: define spir_func void @same_word(
; CHECK-COUNT-8: call spir_func float @_Z3fmafff
; CHECK-LABEL: define spir_func void @store_between(
; CHECK-COUNT-8: call spir_func float @_Z3fmafff
; CHECK-NOT:   call {{.*}}@__builtin_VEM_interleavedDot

define spir_func void @single(<8 x float> %av, [64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %a0 = extractelement <8 x float> %av, i32 0
  %fi0 = add i32 %base, 1
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  store float %c0, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f0, float addrspace(1)* %out1
  ret void
}
define spir_func void @shared_local([64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %ap0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 40
  %a0 = load float, float addrspace(3)* %ap0
  %fi0 = add i32 %base, 1
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  %ap1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 41
  %a1 = load float, float addrspace(3)* %ap1
  %ci1 = add i32 %base, 2
  %fi1 = add i32 %base, 3
  %cp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci1
  %cb1 = load float, float addrspace(3)* %cp1
  %fp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi1
  %fb1 = load float, float addrspace(3)* %fp1
  %c1 = call spir_func float @_Z3fmafff(float %a1, float %cb1, float %c0)
  %f1 = call spir_func float @_Z3fmafff(float %a1, float %fb1, float %f0)
  %ap2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 42
  %a2 = load float, float addrspace(3)* %ap2
  %ci2 = add i32 %base, 4
  %fi2 = add i32 %base, 5
  %cp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci2
  %cb2 = load float, float addrspace(3)* %cp2
  %fp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi2
  %fb2 = load float, float addrspace(3)* %fp2
  %c2 = call spir_func float @_Z3fmafff(float %a2, float %cb2, float %c1)
  %f2 = call spir_func float @_Z3fmafff(float %a2, float %fb2, float %f1)
  %ap3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 43
  %a3 = load float, float addrspace(3)* %ap3
  %ci3 = add i32 %base, 6
  %fi3 = add i32 %base, 7
  %cp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci3
  %cb3 = load float, float addrspace(3)* %cp3
  %fp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi3
  %fb3 = load float, float addrspace(3)* %fp3
  %c3 = call spir_func float @_Z3fmafff(float %a3, float %cb3, float %c2)
  %f3 = call spir_func float @_Z3fmafff(float %a3, float %fb3, float %f2)
  store float %c3, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f3, float addrspace(1)* %out1
  ret void
}
define spir_func void @same_word(<8 x float> %av, [64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %a0 = extractelement <8 x float> %av, i32 0
  %fi0 = add i32 %base, 0
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  %a1 = extractelement <8 x float> %av, i32 1
  %ci1 = add i32 %base, 2
  %fi1 = add i32 %base, 2
  %cp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci1
  %cb1 = load float, float addrspace(3)* %cp1
  %fp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi1
  %fb1 = load float, float addrspace(3)* %fp1
  %c1 = call spir_func float @_Z3fmafff(float %a1, float %cb1, float %c0)
  %f1 = call spir_func float @_Z3fmafff(float %a1, float %fb1, float %f0)
  %a2 = extractelement <8 x float> %av, i32 2
  %ci2 = add i32 %base, 4
  %fi2 = add i32 %base, 4
  %cp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci2
  %cb2 = load float, float addrspace(3)* %cp2
  %fp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi2
  %fb2 = load float, float addrspace(3)* %fp2
  %c2 = call spir_func float @_Z3fmafff(float %a2, float %cb2, float %c1)
  %f2 = call spir_func float @_Z3fmafff(float %a2, float %fb2, float %f1)
  %a3 = extractelement <8 x float> %av, i32 3
  %ci3 = add i32 %base, 6
  %fi3 = add i32 %base, 6
  %cp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci3
  %cb3 = load float, float addrspace(3)* %cp3
  %fp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi3
  %fb3 = load float, float addrspace(3)* %fp3
  %c3 = call spir_func float @_Z3fmafff(float %a3, float %cb3, float %c2)
  %f3 = call spir_func float @_Z3fmafff(float %a3, float %fb3, float %f2)
  store float %c3, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f3, float addrspace(1)* %out1
  ret void
}
define spir_func void @store_between(<8 x float> %av, [64 x float] addrspace(3)* %B, i32 %base, float %x0, float %x1, float addrspace(1)* %out) {
entry:
  %a0 = extractelement <8 x float> %av, i32 0
  %fi0 = add i32 %base, 1
  %cp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %base
  %cb0 = load float, float addrspace(3)* %cp0
  %fp0 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi0
  %fb0 = load float, float addrspace(3)* %fp0
  %c0 = call spir_func float @_Z3fmafff(float %a0, float %cb0, float %x0)
  %f0 = call spir_func float @_Z3fmafff(float %a0, float %fb0, float %x1)
  %a1 = extractelement <8 x float> %av, i32 1
  %ci1 = add i32 %base, 2
  %fi1 = add i32 %base, 3
  %cp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci1
  %cb1 = load float, float addrspace(3)* %cp1
  %fp1 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi1
  %fb1 = load float, float addrspace(3)* %fp1
  store float 0.0, float addrspace(3)* %cp0
  %c1 = call spir_func float @_Z3fmafff(float %a1, float %cb1, float %c0)
  %f1 = call spir_func float @_Z3fmafff(float %a1, float %fb1, float %f0)
  %a2 = extractelement <8 x float> %av, i32 2
  %ci2 = add i32 %base, 4
  %fi2 = add i32 %base, 5
  %cp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci2
  %cb2 = load float, float addrspace(3)* %cp2
  %fp2 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi2
  %fb2 = load float, float addrspace(3)* %fp2
  %c2 = call spir_func float @_Z3fmafff(float %a2, float %cb2, float %c1)
  %f2 = call spir_func float @_Z3fmafff(float %a2, float %fb2, float %f1)
  %a3 = extractelement <8 x float> %av, i32 3
  %ci3 = add i32 %base, 6
  %fi3 = add i32 %base, 7
  %cp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %ci3
  %cb3 = load float, float addrspace(3)* %cp3
  %fp3 = getelementptr [64 x float], [64 x float] addrspace(3)* %B, i32 0, i32 %fi3
  %fb3 = load float, float addrspace(3)* %fp3
  %c3 = call spir_func float @_Z3fmafff(float %a3, float %cb3, float %c2)
  %f3 = call spir_func float @_Z3fmafff(float %a3, float %fb3, float %f2)
  store float %c3, float addrspace(1)* %out
  %out1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %f3, float addrspace(1)* %out1
  ret void
}

; CHECK: declare <2 x float> @__builtin_VEM_interleavedDotF8(<8 x float>, float addrspace(3)*, <2 x float>)
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
