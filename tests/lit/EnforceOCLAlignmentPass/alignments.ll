; Parameter alignments on kernels and helpers, and accesses raised to their
; ABI alignment.
; RUN: %pxopt -passes=enforce-ocl-alignment -S %s | FileCheck %s

target triple = "zyt64"

%opaque = type opaque
%pair = type { i32, double }

; CHECK-LABEL: define spir_kernel void @kernel_params(
; CHECK-SAME: <4 x float> addrspace(1)* align 128 %v
; CHECK-SAME: i32 addrspace(1)* align 4 %preset
; CHECK-SAME: [3 x i32] addrspace(1)* align 128 %arr
; CHECK-SAME: %opaque addrspace(1)* %op
; CHECK-SAME: void ()* %fn
; CHECK-SAME: i32 %scalar
define spir_kernel void @kernel_params(<4 x float> addrspace(1)* %v, i32 addrspace(1)* align 4 %preset,
                                       [3 x i32] addrspace(1)* %arr, %opaque addrspace(1)* %op,
                                       void ()* %fn, i32 %scalar) {
  ret void
}

; CHECK-LABEL: define void @helper_params(
; CHECK-SAME: <4 x float> addrspace(1)* align 16 %v
; CHECK-SAME: [3 x i32] addrspace(1)* align 4 %arr
; CHECK-SAME: [2 x [3 x i8]]* align 1 %nested
; CHECK-SAME: %pair* align 8 %s
; CHECK-SAME: i16 addrspace(3)* align 2 %h
; CHECK-SAME: %opaque* %op
define void @helper_params(<4 x float> addrspace(1)* %v, [3 x i32] addrspace(1)* %arr,
                           [2 x [3 x i8]]* %nested, %pair* %s, i16 addrspace(3)* %h, %opaque* %op) {
  ret void
}

; CHECK-LABEL: define void @accesses(
; CHECK: load <4 x float>, <4 x float> addrspace(1)* %p, align 16
; CHECK: load <4 x float>, <4 x float> addrspace(1)* %p, align 32
; CHECK: load i64, i64* %q, align 8
; CHECK: store <4 x float> %a, <4 x float> addrspace(1)* %p, align 16
; CHECK: store <4 x float> %b, <4 x float> addrspace(1)* %p, align 64
; CHECK: store i8 1, i8* %c, align 1
define void @accesses(<4 x float> addrspace(1)* align 4 %p, i64* align 4 %q, i8* %c) {
  %a = load <4 x float>, <4 x float> addrspace(1)* %p, align 4
  %b = load <4 x float>, <4 x float> addrspace(1)* %p, align 32
  %x = load i64, i64* %q, align 4
  store <4 x float> %a, <4 x float> addrspace(1)* %p, align 1
  store <4 x float> %b, <4 x float> addrspace(1)* %p, align 64
  store i8 1, i8* %c, align 1
  ret void
}

; A declaration keeps its parameters as they are.
; CHECK: declare void @declared(i32*)
declare void @declared(i32* %p)
