; A convert_ call reaches the conversion translation through the compute
; call dispatcher: convert_int_sat(float) is one saturating move.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "conv"
; CHECK: mov [[C:0:[0-9]+]].x(t4 f0x3), 2:1.xxxx(t0)
; CHECK-NEXT: st.g {{.*}} [[C]].xxxx(t4)
declare i32 @_Z15convert_int_satf(float)
define spir_kernel void @conv(i32 addrspace(1)* %out, float %f) {
  %c = call i32 @_Z15convert_int_satf(float %f)
  store i32 %c, i32 addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
