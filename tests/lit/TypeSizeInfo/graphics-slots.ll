; Slots and bytes under the graphics layout, and the error channel for an
; address space outside the target's table.
; RUN: not %pxopt -passes=print-type-sizes %s 2> %t.err | FileCheck %s
; RUN: FileCheck --check-prefix=ERR %s < %t.err

target datalayout = "e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-v24:8:8-v32:8:8-v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64"
target triple = "zyt64"

%sampler_s2d = type opaque

; CHECK: three-element vectors: 3 slots
; CHECK: pointer slots: 0:2 1:2 2:2 3:2 4:2 5:2 33:5 34:2 35:2 36:2 37:2
; CHECK: @vecs: [4 x <3 x float>] dwords=12 store=48 alloc=48 align=4
@vecs = global [4 x <3 x float>] zeroinitializer
; CHECK: @buf: [8 x i32] addrspace(10)* dwords=8
@buf = global [8 x i32] addrspace(10)* null
; CHECK: @samplers: [3 x %sampler_s2d*] dwords=3
@samplers = global [3 x %sampler_s2d*] zeroinitializer
; CHECK: @res: i8 addrspace(33)* dwords=5
@res = global i8 addrspace(33)* null
; CHECK: @bad: i32 addrspace(16)* dwords=1
@bad = global i32 addrspace(16)* null
; CHECK: f %a: { i64, double, <2 x i32> } dwords=6 store=24 alloc=24 align=8
; ERR: error: Unknown address space.

define void @f() {
  %a = alloca { i64, double, <2 x i32> }
  ret void
}
