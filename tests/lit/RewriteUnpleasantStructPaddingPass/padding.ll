; Byte-array padding between 32-bit members becomes 32-bit words with the
; same layout; uses that would see the old type leave the type alone.
; RUN: %pxopt -passes=rewrite-unpleasant-struct-padding -S %s | FileCheck %s
target triple = "zyt64"

%Pad4 = type { float, [4 x i8], float }
%Pad8 = type { float, [8 x i8], float }
%Global = type { i32, [4 x i8], i32 }
%Zeroed = type { i32, [4 x i8], i32 }
%Touched = type { float, [4 x i8], float }
%ByteFirst = type { i8, [3 x i8], float }
%Uniform = type { float, float, float, float }
%Whole = type { float, [4 x i8], float }
%Kernel = type { float, [4 x i8], i32 }

; CHECK-DAG: %[[PAD4:Pad4\.[0-9]+]] = type { float, i32, float }
; CHECK-DAG: %[[PAD8:Pad8\.[0-9]+]] = type { float, [2 x i32], float }
; CHECK-DAG: %[[GLOBAL:Global\.[0-9]+]] = type { i32, i32, i32 }
; CHECK-DAG: %[[KERNEL:Kernel\.[0-9]+]] = type { float, i32, i32 }

; CHECK-DAG: @global = addrspace(1) global %[[GLOBAL]] { i32 1, i32 undef, i32 3 }, align 4
; CHECK-DAG: @zeroed = addrspace(1) global %Zeroed zeroinitializer
@global = addrspace(1) global %Global { i32 1, [4 x i8] undef, i32 3 }, align 4
@zeroed = addrspace(1) global %Zeroed zeroinitializer

; CHECK-LABEL: define float @stack(
; CHECK:         [[A:%.*]] = alloca %[[PAD4]], align 4
; CHECK:         [[B:%.*]] = alloca [2 x %[[PAD8]]], align 4
; CHECK:         %t = alloca %Touched
; CHECK:         %w = alloca %Whole
; CHECK:         %u = alloca %Uniform
; CHECK:         %f = alloca %ByteFirst
; CHECK:         %pa = getelementptr %[[PAD4]], %[[PAD4]]* [[A]], i32 0, i32 2
; CHECK:         %pb = getelementptr [2 x %[[PAD8]]], [2 x %[[PAD8]]]* [[B]], i32 0, i32 1, i32 2
; CHECK:         %pg = getelementptr %[[GLOBAL]], %[[GLOBAL]] addrspace(1)* @global, i32 0, i32 2
define float @stack() {
  %a = alloca %Pad4, align 4
  %b = alloca [2 x %Pad8], align 4
  %t = alloca %Touched
  %w = alloca %Whole
  %u = alloca %Uniform
  %f = alloca %ByteFirst
  %pa = getelementptr %Pad4, %Pad4* %a, i32 0, i32 2
  store float 1.0, float* %pa
  %va = load float, float* %pa
  %pb = getelementptr [2 x %Pad8], [2 x %Pad8]* %b, i32 0, i32 1, i32 2
  %vb = load float, float* %pb
  %pt = getelementptr %Touched, %Touched* %t, i32 0, i32 1, i32 2
  store i8 0, i8* %pt
  %pw = getelementptr %Whole, %Whole* %w, i32 0, i32 0
  %vw = load %Whole, %Whole* %w
  %pu = getelementptr %Uniform, %Uniform* %u, i32 0, i32 1
  %pf = getelementptr %ByteFirst, %ByteFirst* %f, i32 0, i32 2
  %pg = getelementptr %Global, %Global addrspace(1)* @global, i32 0, i32 2
  %vg = load i32, i32 addrspace(1)* %pg
  %pz = getelementptr %Zeroed, %Zeroed addrspace(1)* @zeroed, i32 0, i32 2
  %s = fadd float %va, %vb
  ret float %s
}

; A kernel taking a pointer to a rewritable structure is recreated under its
; name (after the other functions); a call of it from another function moves
; to the new one.
; CHECK-LABEL: define void @caller(i8 addrspace(1)* %raw)
; CHECK-NEXT:    [[CAST:%.*]] = bitcast i8 addrspace(1)* %raw to %[[KERNEL]] addrspace(1)*
; CHECK-NEXT:    call spir_kernel void @kernel(%[[KERNEL]] addrspace(1)* [[CAST]])
; CHECK-NEXT:    ret void
; CHECK-LABEL: define spir_kernel void @kernel(
; CHECK-SAME:    %[[KERNEL]] addrspace(1)* %k)
; CHECK-NEXT:    %p = getelementptr %[[KERNEL]], %[[KERNEL]] addrspace(1)* %k, i32 0, i32 2
define spir_kernel void @kernel(%Kernel addrspace(1)* %k) {
  %p = getelementptr %Kernel, %Kernel addrspace(1)* %k, i32 0, i32 2
  store i32 1, i32 addrspace(1)* %p
  ret void
}

define void @caller(i8 addrspace(1)* %raw) {
  %k = bitcast i8 addrspace(1)* %raw to %Kernel addrspace(1)*
  call spir_kernel void @kernel(%Kernel addrspace(1)* %k)
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
