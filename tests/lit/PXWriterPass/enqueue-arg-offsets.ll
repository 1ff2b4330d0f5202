; Where an enqueued kernel's argument word lands before the kernel has a
; record: the argument words of all enqueued kernels lie one after another
; in "EnqueuedKernelArguments" (here registers 68-74 of bank 3), and the
; query reads the word of the named kernel's argument. first asks for word
; 1 of argument 1 of second: 4 words of first, 1 of second's argument 0,
; then 1: register 74. A kernel whose child has a record but no compiled
; code, with nothing to compile it, gets no record.
; RUN: not %pxopt -passes=px-writer -polyvex-listing -verbose-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "first"
; CHECK: inputRanges bank 3: 9 {{.*}} 68-75
; CHECK: st.g{{.*}}, 2:18.zzzz(t4 b3), 15:0x0
; CHECK-LABEL: record 1 kernel "second"
; CHECK-LABEL: record 2 empty
declare i32 @"::VEM:GetArgSharedOffset"(i32, i32, i32)
define spir_kernel void @first(i32 addrspace(1)* %out, i64 %b) {
  %o = call i32 @"::VEM:GetArgSharedOffset"(i32 1, i32 1, i32 1)
  store i32 %o, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @second(i32 %a, i64 %b) {
  ret void
}
define spir_kernel void @third(i32 addrspace(1)* %out) {
  %o = call i32 @"::VEM:GetArgSharedOffset"(i32 1, i32 1, i32 1)
  store i32 %o, i32 addrspace(1)* %out
  ret void
}
!opencl.enqueued_kernels = !{!1, !2}
!1 = !{void (i32 addrspace(1)*, i64)* @first}
!2 = !{void (i32, i64)* @second}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
