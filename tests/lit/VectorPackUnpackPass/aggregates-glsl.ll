; GLSL and Vulkan: structure loads are split too, nested structures at
; once, byte-array members by the next round.
; RUN: %pxopt -passes=vector-pack-unpack -S %s | FileCheck %s
target triple = "zyt64"

%inner = type { i32, float }
%outer = type { %inner, [2 x i8], [2 x i32] }

; CHECK-LABEL: define void @nested(
; CHECK:         %ExplodeLdPtr = getelementptr %outer, %outer* %p, i32 0, i32 0
; CHECK-NEXT:    %ExplodeLdPtr1 = getelementptr %inner, %inner* %ExplodeLdPtr, i32 0, i32 0
; CHECK-NEXT:    load i32, i32* %ExplodeLdPtr1, align 4
; CHECK:         load float
; CHECK:         load i8, i8* %ExplodeArrayLdPtr, align 4
; CHECK:         load i8, i8* %ExplodeArrayLdPtr{{[0-9]+}}, align 1
; CHECK:         load [2 x i32], [2 x i32]*
; CHECK-NOT:     load %outer
; CHECK:         ret void
define void @nested(%outer* %p, %outer* %q) {
  %v = load %outer, %outer* %p, align 4
  store %outer %v, %outer* %q, align 4
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
