; Without a pipe type the module is left alone, pipe built-ins or not.
; RUN: %pxopt -passes=pipe-support -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: call i32 @__write_pipe_2(i8 addrspace(1)* %p, i8 addrspace(4)* %g, i32 4, i32 4)
; CHECK: declare i32 @__write_pipe_2(i8 addrspace(1)*, i8 addrspace(4)*, i32, i32)
define spir_kernel void @k(i8 addrspace(1)* %p) {
  %v = alloca i32
  %g = addrspacecast i32* %v to i8 addrspace(4)*
  %r = call i32 @__write_pipe_2(i8 addrspace(1)* %p, i8 addrspace(4)* %g, i32 4, i32 4)
  ret void
}
declare i32 @__write_pipe_2(i8 addrspace(1)*, i8 addrspace(4)*, i32, i32)
