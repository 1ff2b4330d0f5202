; GLSL word globals are a packed structure around the word array: word
; addresses take a leading zero.
; RUN: %pxopt -passes=sub-dword-pack -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: @shorts = addrspace(12) global <{ [2 x i32] }> <{ [2 x i32] [i32 131073, i32 3] }>
@shorts = addrspace(12) global [3 x i16] [i16 1, i16 2, i16 3]

; CHECK-LABEL: define i16 @at(
; CHECK:         getelementptr [2 x i32], [2 x i32] addrspace(12)* getelementptr inbounds (<{ [2 x i32] }>, <{ [2 x i32] }> addrspace(12)* @shorts, i32 0, i32 0), i32 0, i32
define i16 @at(i32 %i) {
  %q = getelementptr [3 x i16], [3 x i16] addrspace(12)* @shorts, i32 0, i32 %i
  %b = load i16, i16 addrspace(12)* %q
  ret i16 %b
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
