; Lanes chosen at run time go through a stack slot per vector type, or a
; constant global for constant data.
; RUN: %pxopt -passes=lower-dynamic-indices -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: @DynExtractElemConstant = internal addrspace(2) constant <4 x float> <float 1.000000e+00, float 2.000000e+00, float 3.000000e+00, float 4.000000e+00>

; Two reads of one vector in one block: one store. The lane is masked to
; the slot.
; CHECK-LABEL: define float @two_reads(
; CHECK-NEXT:    %LowerDynIndexAlloca = alloca <4 x float>
; CHECK-NEXT:    %v = fadd <4 x float> %v0, %v0
; CHECK-NEXT:    store <4 x float> %v, <4 x float>* %LowerDynIndexAlloca
; CHECK-NEXT:    [[VIEW:%.*]] = bitcast <4 x float>* %LowerDynIndexAlloca to [4 x float]*
; CHECK-NEXT:    [[I:%.*]] = and i32 %i, 3
; CHECK-NEXT:    [[P:%.*]] = getelementptr [4 x float], [4 x float]* [[VIEW]], i32 0, i32 [[I]]
; CHECK-NEXT:    %a = load float, float* [[P]]
; CHECK-NEXT:    [[VIEW2:%.*]] = bitcast <4 x float>* %LowerDynIndexAlloca to [4 x float]*
; CHECK-NEXT:    [[J:%.*]] = and i64 %j, 3
; CHECK-NEXT:    [[P2:%.*]] = getelementptr [4 x float], [4 x float]* [[VIEW2]], i64 0, i64 [[J]]
; CHECK-NEXT:    %b = load float, float* [[P2]]
define float @two_reads(<4 x float> %v0, i32 %i, i64 %j) {
  %v = fadd <4 x float> %v0, %v0
  %a = extractelement <4 x float> %v, i32 %i
  %b = extractelement <4 x float> %v, i64 %j
  %s = fadd float %a, %b
  ret float %s
}

; In another block the vector is stored again; a write goes to the lane
; and the whole vector is read back; a read after the write sees it.
; CHECK-LABEL: define <4 x float> @write_then_read(
; CHECK:       entry:
; CHECK:         store <4 x float> %v
; CHECK:         store float %x, float*
; CHECK-NEXT:    %w = load <4 x float>, <4 x float>* %LowerDynIndexAlloca
; CHECK-NOT:     store <4 x float>
; CHECK:         %r = load float
; CHECK:       next:
; CHECK-NEXT:    store <4 x float> %v
define <4 x float> @write_then_read(<4 x float> %v0, float %x, i32 %i, i32 %k) {
entry:
  %v = fadd <4 x float> %v0, %v0
  %w = insertelement <4 x float> %v, float %x, i32 %i
  %r = extractelement <4 x float> %w, i32 %k
  br label %next
next:
  %s = extractelement <4 x float> %v, i32 %k
  %t = fadd float %r, %s
  %u = insertelement <4 x float> %w, float %t, i32 0
  ret <4 x float> %u
}

; A read before a write of the same vector shares its store; a read of
; the vector after the write needs the vector stored again.
; CHECK-LABEL: define float @read_then_write(
; CHECK:         store <4 x float> %v,
; CHECK:         %a = load float
; CHECK-NOT:     store <4 x float>
; CHECK:         store float %x
; CHECK-NEXT:    %w = load <4 x float>
; CHECK-NEXT:    store <4 x float> %v,
; CHECK:         %d = load float
; CHECK-NEXT:    store <4 x float> %w,
; CHECK:         %c = load float
define float @read_then_write(<4 x float> %v0, float %x, i32 %i) {
  %v = fadd <4 x float> %v0, %v0
  %a = extractelement <4 x float> %v, i32 %i
  %w = insertelement <4 x float> %v, float %x, i32 %i
  %d = extractelement <4 x float> %v, i32 %i
  %c = extractelement <4 x float> %w, i32 %i
  %s = fadd float %a, %c
  %t = fadd float %s, %d
  ret float %t
}

; Constant data is read from constant memory; zeros go through the slot.
; Three lanes are clamped, not masked.
; CHECK-LABEL: define float @constants(
; CHECK-NOT:     store <4 x float> <float 1
; CHECK:         bitcast <4 x float> addrspace(2)* @DynExtractElemConstant to [4 x float] addrspace(2)*
; CHECK:         %a = load float, float addrspace(2)*
; CHECK:         store <4 x float> zeroinitializer
; CHECK:         call i32 @llvm.umin.i32(i32 %i, i32 2)
; CHECK:         %c = load i32, i32*
define float @constants(i32 %i, <3 x i32> %three) {
  %a = extractelement <4 x float> <float 1.0, float 2.0, float 3.0, float 4.0>, i32 %i
  %b = extractelement <4 x float> zeroinitializer, i32 %i
  %c = extractelement <3 x i32> %three, i32 %i
  %cf = sitofp i32 %c to float
  %s = fadd float %a, %b
  %t = fadd float %s, %cf
  ret float %t
}

; Constant lanes are left alone.
; CHECK-LABEL: define float @constant_lane(
; CHECK-NEXT:    %a = extractelement <4 x float> %v, i32 2
; CHECK-NEXT:    ret float %a
define float @constant_lane(<4 x float> %v) {
  %a = extractelement <4 x float> %v, i32 2
  ret float %a
}
