; In GLSL modules a load spanning several registers reads an array of
; one-member packed structs, and a store writes one back.
; RUN: %pxopt -passes=new-lower-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

@halves = addrspace(12) global [8 x i16] zeroinitializer

; CHECK-LABEL: define i32 @word_from_halves(
; CHECK:         %LoadArrBitcast = bitcast i16 addrspace(12)* %pointer_in_regs to [2 x <{ i16 }>] addrspace(12)*
; CHECK:         %SrcArrLoaded = load [2 x <{ i16 }>], [2 x <{ i16 }>] addrspace(12)* %LoadArrBitcast
; CHECK:         %SrcElemShl = shl i32 %SrcElemExtended{{[0-9]+}}, 16
define i32 @word_from_halves(i32 %i) {
  %b = bitcast [8 x i16] addrspace(12)* @halves to i32 addrspace(12)*
  %p = getelementptr i32, i32 addrspace(12)* %b, i32 %i
  %v = load i32, i32 addrspace(12)* %p
  ret i32 %v
}

; CHECK-LABEL: define void @word_to_halves(
; CHECK:         %SrcArrBitcast = bitcast i16 addrspace(12)* %pointer_in_regs to [2 x <{ i16 }>] addrspace(12)*
; CHECK:         store [2 x <{ i16 }>] {{%.*}}, [2 x <{ i16 }>] addrspace(12)* %SrcArrBitcast
define void @word_to_halves(i32 %i, i32 %v) {
  %b = bitcast [8 x i16] addrspace(12)* @halves to i32 addrspace(12)*
  %p = getelementptr i32, i32 addrspace(12)* %b, i32 %i
  store i32 %v, i32 addrspace(12)* %p
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
