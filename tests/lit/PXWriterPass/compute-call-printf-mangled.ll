; printf declared with its mangled name (as the built-in declarations of
; the OpenCL front end give it) numbers its format strings like plain
; printf, so its records are written.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "mangled"
; CHECK: printfFormats 1
; CHECK-NEXT: 1 "n=%d\x0a"
; CHECK: atom.g.add
; CHECK: mov{{.*}}, 15:0x1.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 15:0x4.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 2:0.xxxx(t5)
@.str = private unnamed_addr addrspace(2) constant [6 x i8] c"n=%d\0A\00", align 1
declare i32 @_Z6printfPU10CLconstantcz(i8 addrspace(2)*, ...)
define spir_kernel void @mangled(i32 %n) {
  %r = call i32 (i8 addrspace(2)*, ...) @_Z6printfPU10CLconstantcz(i8 addrspace(2)* getelementptr inbounds ([6 x i8], [6 x i8] addrspace(2)* @.str, i64 0, i64 0), i32 %n)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
