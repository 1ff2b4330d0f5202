; Reinterpreted loads and stores of objects in resource address spaces
; become accesses of whole registers of the object.
; RUN: %pxopt -passes=new-lower-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

@words = addrspace(14) global [4 x i32] [i32 1, i32 2, i32 3, i32 4]
@halves = addrspace(14) global [8 x i16] zeroinitializer
@floats = addrspace(14) global [8 x float] zeroinitializer

; A byte at offset 3 of a word: bits 24 to 31 of register 0.
; CHECK-LABEL: define i8 @byte_at_3(
; CHECK:         %pointer_in_regs = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 0
; CHECK:         %SrcArrLoaded = load i32, i32 addrspace(14)* %LoadArrBitcast, align 4, !tag [[TAG:![0-9]+]]
; CHECK:         [[HIGH:%.*]] = lshr i32 %SrcArrLoaded, 24
; CHECK:         [[BYTE:%.*]] = trunc i32 [[HIGH]] to i8
; CHECK-NEXT:    ret i8 [[BYTE]]
define i8 @byte_at_3() {
  %b = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 3
  %v = load i8, i8 addrspace(14)* %p, align 1, !tag !0
  ret i8 %v
}

; A byte at an unknown offset: shifted out at run time.
; CHECK-LABEL: define i8 @byte_at(
; CHECK:         %offset_for_reg = lshr i32 %i, 2
; CHECK:         %pointer_in_regs = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 %offset_for_reg
; CHECK:         %SrcArrLoaded = load i32
; CHECK:         %offsetIntoSrc = urem i32 %i, 4
; CHECK:         %shiftAmount = mul i32 %offsetIntoSrc, 8
; CHECK:         lshr i32 %SrcArrLoaded, %shiftAmount
define i8 @byte_at(i32 %i) {
  %b = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 %i
  %v = load i8, i8 addrspace(14)* %p
  ret i8 %v
}

; A long from 16-bit storage: four registers, the first lowest.
; CHECK-LABEL: define i64 @long_from_halves(
; CHECK-NOT:     %OffsetInBytes
; CHECK:         %OffsetInRegs = mul i32 %i, 4
; CHECK:         %pointer_in_regs = getelementptr [8 x i16], [8 x i16] addrspace(14)* @halves, i32 0, i32 %OffsetInRegs
; CHECK:         %LoadArrBitcast = bitcast i16 addrspace(14)* %pointer_in_regs to [4 x i16] addrspace(14)*
; CHECK:         %SrcArrLoaded = load [4 x i16], [4 x i16] addrspace(14)* %LoadArrBitcast
; CHECK:         %SrcElemExtended = zext i16
; CHECK:         %SrcElemShl = shl i64 %SrcElemExtended{{[0-9]+}}, 16
; CHECK:         shl i64 %SrcElemExtended{{[0-9]+}}, 48
define i64 @long_from_halves(i32 %i) {
  %b = bitcast [8 x i16] addrspace(14)* @halves to i64 addrspace(14)*
  %p = getelementptr i64, i64 addrspace(14)* %b, i32 %i
  %v = load i64, i64 addrspace(14)* %p
  ret i64 %v
}

; A 16-bit store at a run-time position of a word: the register is read,
; its half cleared and merged, and written back. The position is the
; element index, also when a constant step was added to the offset.
; CHECK-LABEL: define void @short_store(
; CHECK:         [[REG:%ReconstructionRegister[0-9]*]] = load i32, i32 addrspace(14)* [[ADDR:%pointer_in_regs[0-9]*]]
; CHECK:         urem i32 %i, 2
; CHECK:         [[BITS:%OffsetInBits[0-9]*]] = shl i32 {{%.*}}, 3
; CHECK:         [[MASK:%mask[0-9]*]] = xor i32 {{%.*}}, -1
; CHECK:         [[KEPT:%.*]] = and i32 [[REG]], [[MASK]]
; CHECK:         [[NEW:%.*]] = or i32 [[KEPT]],
; CHECK:         store i32 [[NEW]], i32 addrspace(14)* [[ADDR]]
; CHECK:         %originalOffset = udiv i32 {{%.*}}, 2
; CHECK-NOT:     store i16
; CHECK:         ret void
define void @short_store(i32 %i, i16 %v) {
  %b = bitcast [4 x i32] addrspace(14)* @words to i16 addrspace(14)*
  %p = getelementptr i16, i16 addrspace(14)* %b, i32 %i
  store i16 %v, i16 addrspace(14)* %p
  %q = getelementptr i16, i16 addrspace(14)* %p, i32 1
  store i16 %v, i16 addrspace(14)* %q
  ret void
}

; Compatible accesses stay: a float4 through a byte pointer of a float
; array, an int through a float pointer.
; CHECK-LABEL: define <4 x float> @compatible(
; CHECK-NEXT:    %b = bitcast [8 x float] addrspace(14)* @floats to i8 addrspace(14)*
; CHECK-NEXT:    %c = bitcast i8 addrspace(14)* %b to <4 x float> addrspace(14)*
; CHECK-NEXT:    %v = load <4 x float>, <4 x float> addrspace(14)* %c
; CHECK-NEXT:    %w = bitcast [8 x float] addrspace(14)* @floats to i32 addrspace(14)*
; CHECK-NEXT:    store i32 7, i32 addrspace(14)* %w
; CHECK-NEXT:    ret <4 x float> %v
define <4 x float> @compatible() {
  %b = bitcast [8 x float] addrspace(14)* @floats to i8 addrspace(14)*
  %c = bitcast i8 addrspace(14)* %b to <4 x float> addrspace(14)*
  %v = load <4 x float>, <4 x float> addrspace(14)* %c
  %w = bitcast [8 x float] addrspace(14)* @floats to i32 addrspace(14)*
  store i32 7, i32 addrspace(14)* %w
  ret <4 x float> %v
}

; A float4 at a byte offset of a float array: same registers, only the
; address is rebuilt.
; CHECK-LABEL: define <4 x float> @float4_at_byte_offset(
; CHECK:         %BufferPrimitiveCast = bitcast [8 x float] addrspace(14)* @floats to i32 addrspace(14)*
; CHECK:         %pointer_in_regs = getelementptr i32, i32 addrspace(14)* %BufferPrimitiveCast, i32 4
; CHECK:         %BufferCompatibleCastBack = bitcast i32 addrspace(14)* %pointer_in_regs to <4 x float> addrspace(14)*
; CHECK:         load <4 x float>, <4 x float> addrspace(14)* %BufferCompatibleCastBack
define <4 x float> @float4_at_byte_offset() {
  %b = bitcast [8 x float] addrspace(14)* @floats to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 16
  %c = bitcast i8 addrspace(14)* %p to <4 x float> addrspace(14)*
  %v = load <4 x float>, <4 x float> addrspace(14)* %c
  ret <4 x float> %v
}

; Offsets through a phi and a select: parallel phis and selects of offsets.
; CHECK-LABEL: define i8 @phi_and_select(
; CHECK:       join:
; CHECK-NEXT:    [[OFF:%.*]] = phi i32 [ 0, %entry ], [ 5, %then ]
; CHECK:         [[SEL:%.*]] = select i1 %c, i32 [[OFF]], i32 2
; CHECK:         %offsetIntoSrc = urem i32 [[SEL]], 4
define i8 @phi_and_select(i1 %c) {
entry:
  %b = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  br i1 %c, label %then, label %join
then:
  %p1 = getelementptr i8, i8 addrspace(14)* %b, i32 5
  br label %join
join:
  %p = phi i8 addrspace(14)* [ %b, %entry ], [ %p1, %then ]
  %two = getelementptr i8, i8 addrspace(14)* %b, i32 2
  %s = select i1 %c, i8 addrspace(14)* %p, i8 addrspace(14)* %two
  %v = load i8, i8 addrspace(14)* %s
  ret i8 %v
}

; Pointers outside the candidate spaces are left alone.
; CHECK-LABEL: define i8 @global_space(
; CHECK-NEXT:    %b = bitcast [4 x i32] addrspace(1)* @plain to i8 addrspace(1)*
; CHECK-NEXT:    %p = getelementptr i8, i8 addrspace(1)* %b, i32 3
; CHECK-NEXT:    %v = load i8, i8 addrspace(1)* %p
@plain = addrspace(1) global [4 x i32] zeroinitializer
define i8 @global_space() {
  %b = bitcast [4 x i32] addrspace(1)* @plain to i8 addrspace(1)*
  %p = getelementptr i8, i8 addrspace(1)* %b, i32 3
  %v = load i8, i8 addrspace(1)* %p
  ret i8 %v
}

; CHECK: [[TAG]] = !{!"tag"}
!0 = !{!"tag"}
!opencl.ocl.version = !{!1}
!1 = !{i32 2, i32 0}
