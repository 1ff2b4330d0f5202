; Without entry points every function but intrinsics is a candidate; those
; still in use stay.
; RUN: %pxopt -passes=remove-dead-functions -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-NOT: define
; CHECK: declare float @llvm.sqrt.f32(float)
define void @a() {
  call void @b()
  ret void
}
define void @b() {
  ret void
}
declare float @llvm.sqrt.f32(float)

!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
