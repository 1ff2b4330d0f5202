; A kernel's by-value aggregates are copied into private slots at the
; kernel's start; the kernel then works on the copies.
; RUN: %pxopt -passes=replace-byval-args -S %s | FileCheck %s
target triple = "zyt64"

%struct.Pair = type { i32, float }
%struct.Big = type { [4 x i32] }

; Two byval parameters: two copies in parameter order, before the block's
; former first instruction; the other parameters are left alone.
; CHECK-LABEL: define spir_kernel void @two(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %ByValArgAlloca = alloca %struct.Pair, align 4
; CHECK-NEXT:    %ArgLoad = load %struct.Pair, %struct.Pair* %a, align 4
; CHECK-NEXT:    store %struct.Pair %ArgLoad, %struct.Pair* %ByValArgAlloca, align 4
; CHECK-NEXT:    %ByValArgAlloca1 = alloca %struct.Big, align 4
; CHECK-NEXT:    %ArgLoad2 = load %struct.Big, %struct.Big* %b, align 4
; CHECK-NEXT:    store %struct.Big %ArgLoad2, %struct.Big* %ByValArgAlloca1, align 4
; CHECK-NEXT:    %pa = getelementptr %struct.Pair, %struct.Pair* %ByValArgAlloca, i32 0, i32 0
; CHECK-NEXT:    %pb = getelementptr %struct.Big, %struct.Big* %ByValArgAlloca1, i32 0, i32 0, i32 3
; CHECK:         store i32 %y, i32 addrspace(1)* %out
define spir_kernel void @two(%struct.Pair* byval(%struct.Pair) %a, i32 addrspace(1)* %out, %struct.Big* byval(%struct.Big) %b, %struct.Pair addrspace(1)* byval(%struct.Pair) %far) {
entry:
  %pa = getelementptr %struct.Pair, %struct.Pair* %a, i32 0, i32 0
  %pb = getelementptr %struct.Big, %struct.Big* %b, i32 0, i32 0, i32 3
  %x = load i32, i32* %pa
  %y = load i32, i32* %pb
  %s = add i32 %x, %y
  store i32 %y, i32 addrspace(1)* %out
  ret void
}

; Not a kernel: unchanged.
; CHECK-LABEL: define void @helper(
; CHECK-NEXT:    %p = getelementptr %struct.Pair, %struct.Pair* %a, i32 0, i32 0
define void @helper(%struct.Pair* byval(%struct.Pair) %a) {
  %p = getelementptr %struct.Pair, %struct.Pair* %a, i32 0, i32 0
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
