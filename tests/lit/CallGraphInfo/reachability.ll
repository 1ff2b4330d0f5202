; Functions each function reaches, breadth-first, and the call trees that
; use each global, through constants and globals referring to each other.
; RUN: %pxopt -passes=print-callgraph-info %s | FileCheck %s

; CHECK: @k reaches: @g @h @leaf @ext{{$}}
; CHECK-NEXT: @g reaches: @h @leaf @ext{{$}}
; CHECK-NEXT: @h reaches:{{$}}
; CHECK-NEXT: @leaf reaches: @ext{{$}}
; CHECK-NEXT: @self reaches:{{$}}
; CHECK-NEXT: @reader reaches:{{$}}
; CHECK-NEXT: @a used within the call tree of: @reader{{$}}
; CHECK-NEXT: @b used within the call tree of: @reader{{$}}
; CHECK-NEXT: @c used within the call tree of:{{$}}
; CHECK-NEXT: @counter used within the call tree of: @k @g{{$}}
; CHECK-NEXT: @table used within the call tree of: @k{{$}}

target triple = "zyt64"

%node = type { %node addrspace(1)* }

; Program-scope globals pointing at each other (OpenCL 2.0).
@a = addrspace(1) global %node { %node addrspace(1)* @b }
@b = addrspace(1) global %node { %node addrspace(1)* @a }
@c = addrspace(1) global %node { %node addrspace(1)* @c }
@counter = addrspace(1) global i32 0
@table = global void ()* @h

declare void @ext()

define spir_kernel void @k() {
  call void @g()
  call void @h()
  %fp = load void ()*, void ()** @table
  call void %fp()
  ret void
}

define void @g() {
  call void @h()
  call void @leaf()
  %v = load i32, i32 addrspace(1)* @counter
  ret void
}

define void @h() {
  ret void
}

define void @leaf() {
  call void @ext()
  ret void
}

define void @self() {
  call void @self()
  ret void
}

define spir_kernel void @reader(%node addrspace(1)* addrspace(1)* %out) {
  store %node addrspace(1)* @b, %node addrspace(1)* addrspace(1)* %out
  ret void
}
